/*
 * Doubles a picture in both directions by blending each pixel with its right, lower and
 * lower-right neighbours. Source rows are first unpacked into bytes, one triple per pixel, so the
 * blending needs no knowledge of the pixel format, and the results are packed again with the
 * shared colour shifts. Two static row buffers hold the current and the next row and trade places
 * after each line. They are shared by all four filters, so two calls must not run at the same
 * time.
 */
#include "filters/filter_bilinear.h"

#include <cstring>
#include <utility>

#include "filters/filter_pixels.h"
#include "filters/filter_simple.h"
#include "gba/video_line.h"

namespace {

// not saved: scratch rows, refilled from the source on every call
u8 bilinearRowBuffers[2][kBilinearRowTriples * 3];

// Five-bit channels are scaled to 0 to 248. Slots past the width repeat the last pixel, so the
// right edge blends with itself; a width of 0 writes nothing.
template <typename P> void expandRow(const u8* row, int width, u8* buffer, int triples) {
    int t = 0;
    for (; t < width && t < triples; t++) {
        const u32 p = loadPixel<P>(row + t * sizeof(P));
        buffer[3 * t] = u8(((p >> colorShiftRed) & 0x1F) * 8);
        buffer[3 * t + 1] = u8(((p >> colorShiftGreen) & 0x1F) * 8);
        buffer[3 * t + 2] = u8(((p >> colorShiftBlue) & 0x1F) * 8);
    }
    for (; t < triples && t > 0; t++)
        std::memcpy(buffer + 3 * t, buffer + 3 * (t - 1), 3);
}

// Nothing is masked here, so each channel must already be within 0 to 31.
template <typename P> P packChannels(u32 r, u32 g, u32 b) {
    return P((r << colorShiftRed) | (g << colorShiftGreen) | (b << colorShiftBlue));
}

template <typename P, bool plus>
void filterBilinear(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                    int height) {
    // The row buffers hold 321 pixels: wider rows are drawn doubled instead of overrunning.
    if (width + 1 > kBilinearRowTriples) {
        if constexpr (sizeof(P) == 2)
            filterSimple2x16(src, srcPitch, delta, dst, dstPitch, width, height);
        else
            filterSimple2x32(src, srcPitch, delta, dst, dstPitch, width, height);
        return;
    }
    u8* current = bilinearRowBuffers[0];
    u8* next = bilinearRowBuffers[1];
    // Only the first row is loaded ahead; inside the loop each pass expands just the row below.
    expandRow<P>(src, width, current, width + 1);
    for (int y = 0; y < height; y++) {
        // The last row serves as its own lower neighbour, so nothing is read past the picture.
        const u8* nextRow = src + (y + 1 < height ? y + 1 : y) * long(srcPitch);
        expandRow<P>(nextRow, width, next, width + 1);
        u8* top = dst + 2 * y * long(dstPitch);
        u8* bottom = top + dstPitch;
        for (int j = 0; j < width; j++) {
            u32 out[4][3];
            for (int k = 0; k < 3; k++) {
                const u32 c = current[3 * j + k], r = current[3 * j + 3 + k];
                const u32 d = next[3 * j + k], e = next[3 * j + 3 + k];
                // The shifts average and also undo the scaling by 8. With c = 248 and r = 0 the
                // right pixel gets 248 >> 4 = 15; four values of 248 give 992 >> 5 = 31.
                out[0][k] = plus ? ((5 * c + r + d) * 2) >> 7 : c / 8;
                out[1][k] = (c + r) >> 4;
                out[2][k] = (c + d) >> 4;
                out[3][k] = (c + r + d + e) >> 5;
            }
            auto pack = [&](int i) { return packChannels<P>(out[i][0], out[i][1], out[i][2]); };
            storePixel<P>(top + 2 * j * sizeof(P), pack(0));
            storePixel<P>(top + (2 * j + 1) * sizeof(P), pack(1));
            storePixel<P>(bottom + 2 * j * sizeof(P), pack(2));
            storePixel<P>(bottom + (2 * j + 1) * sizeof(P), pack(3));
        }
        // Swapping the pointers makes the row just expanded the current one without copying; the
        // old one is overwritten next.
        std::swap(current, next);
    }
}

} // namespace

// buffer must hold 3 * triples bytes, and with triples below width the rest of the row is ignored.
void expandRowToRgb16(const u8* row, int width, u8* buffer, int triples) {
    expandRow<u16>(row, width, buffer, triples);
}

void expandRowToRgb32(const u8* row, int width, u8* buffer, int triples) {
    expandRow<u32>(row, width, buffer, triples);
}

void filterBilinear16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterBilinear<u16, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

void filterBilinear32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterBilinear<u32, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

// The plus form changes only the top left pixel of each block, which then takes in the right and
// lower neighbours instead of copying the source.
void filterBilinearPlus16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                          int height) {
    filterBilinear<u16, true>(src, srcPitch, delta, dst, dstPitch, width, height);
}

void filterBilinearPlus32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                          int height) {
    filterBilinear<u32, true>(src, srcPitch, delta, dst, dstPitch, width, height);
}
