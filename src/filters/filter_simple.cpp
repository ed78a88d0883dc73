/*
 * Enlarges pictures by 2, 3 or 4 by writing a block of output pixels for each source pixel, and
 * holds the arithmetic that darkens and mixes packed pixels without unpacking them. The exported
 * filters pick a pixel type and scale for shared templates. The arithmetic relies on the shared
 * pixelLowBitMask, which must match the pixel format before a filter runs. Motion blur and the
 * 16-bit 2x pixelate also keep the previous frame in delta, so they need the same buffer from one
 * frame to the next.
 */
#include "filters/filter_simple.h"

#include "filters/filter_framework.h"
#include "filters/filter_pixels.h"

// The bit shifted out of each channel is cleared, or it would land in the channel below. With a
// mask of 0x0821, 0xFFFF gives 0x7BEF: channels 31, 63, 31 become 15, 31, 15.
u32 halfPixel16(u32 p) {
    return (p & 0xFFFF) >> 1 & (~pixelLowBitMask & 0xFFFF) >> 1;
}

// A shift by two pushes two bits out of each channel, so both places are cleared. With a mask of
// 0x0821, 0xFFFF gives 0x39E7, channels 7, 15 and 7.
u32 quarterPixel16(u32 p) {
    return ((p & 0xFFFF) >> 2) & ~(pixelLowBitMask >> 2 | pixelLowBitMask >> 1) & 0x3FFF;
}

// Halving two odd channels loses 1 in total and the last term puts it back: 5 and 7 give 2 + 3 + 1
// = 6. An odd and an even channel round down, so 5 and 4 give 4. The sum stays inside its channel,
// as 31 and 31 give 31.
u32 meanPixels16(u32 a, u32 b) {
    return halfPixel16(a) + halfPixel16(b) + (a & b & pixelLowBitMask);
}

// Without the correction two odd channels come out one low: 5 and 7 give 5.
u32 halfSumPixels16(u32 a, u32 b) {
    return halfPixel16(a) + halfPixel16(b);
}

u32 halfPixel32(u32 p) {
    return (p >> 1) & 0x7F7F7F7F & ~pixelLowBitMask >> 1;
}

// The fixed mask keeps bits inside their byte. The other two clear both fraction bits when a
// channel's low bit sits higher up in the byte.
u32 quarterPixel32(u32 p) {
    return (p >> 2) & 0x3F3F3F3F & ~pixelLowBitMask >> 1 & ~pixelLowBitMask >> 2;
}

u32 meanPixels32(u32 a, u32 b) {
    return halfPixel32(a) + halfPixel32(b) + (a & b & pixelLowBitMask);
}

u32 halfSumPixels32(u32 a, u32 b) {
    return halfPixel32(a) + halfPixel32(b);
}

namespace {

// Lets the templates choose the arithmetic by pixel type; there is no general definition, so
// another type fails to compile.
template <typename P> struct Ops;

template <> struct Ops<u16> {
    static u32 half(u32 p) { return halfPixel16(p); }
    static u32 quarter(u32 p) { return quarterPixel16(p); }
    static u32 mean(u32 a, u32 b) { return meanPixels16(a, b); }
    static u32 halfSum(u32 a, u32 b) { return halfSumPixels16(a, b); }
};

template <> struct Ops<u32> {
    static u32 half(u32 p) { return halfPixel32(p); }
    static u32 quarter(u32 p) { return quarterPixel32(p); }
    static u32 mean(u32 a, u32 b) { return meanPixels32(a, b); }
    static u32 halfSum(u32 a, u32 b) { return halfSumPixels32(a, b); }
};

// Writes one scale x scale block whose cell (i, j) is pick(i, j) ? p : q.
template <typename P, int scale, typename Pick>
void storeBlock(u8* dst, u32 dstPitch, int x, int y, P p, P q, Pick pick) {
    for (int j = 0; j < scale; j++) {
        // Pitches count bytes, not pixels. At scale 3 the 16-bit pixel (3, 2) fills output rows 6
        // to 8 from byte 18.
        u8* out = dst + (y * scale + j) * long(dstPitch) + x * scale * long(sizeof(P));
        for (int i = 0; i < scale; i++)
            storePixel<P>(out + i * sizeof(P), pick(i, j) ? p : q);
    }
}

template <typename P, int scale>
void filterSimple(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const P p = pixelAt<P>(src, srcPitch, x, y);
            storeBlock<P, scale>(dst, dstPitch, x, y, p, p, [](int, int) { return true; });
        }
}

// The cells of the block's top row and left column are darkened to a quarter; at 2x the
// top-left cell keeps the pixel instead.
template <typename P, int scale> void pixelateBlock(u8* dst, u32 dstPitch, int x, int y, P p) {
    const P q = P(Ops<P>::quarter(p));
    // At 2x cell (0, 0) alone keeps p and the other three get q; at 3x four of nine cells keep it,
    // at 4x nine of sixteen.
    storeBlock<P, scale>(dst, dstPitch, x, y, p, q, [](int i, int j) {
        return scale == 2 ? i == 0 && j == 0 : i > 0 && j > 0;
    });
}

template <typename P, int scale>
void filterPixelate(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixelateBlock<P, scale>(dst, dstPitch, x, y, pixelAt<P>(src, srcPitch, x, y));
}

// srcPitch must leave room for one pixel after the width, since the right neighbour is read
// without a check.
template <typename P>
void filterTvMode(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    using O = Ops<P>;
    for (int y = 0; y < height; y++) {
        u8* top = dst + 2 * y * long(dstPitch);
        u8* bottom = top + dstPitch;
        for (int x = 0; x < width; x++) {
            // The last column's right neighbour is the row's first padding pixel.
            const u32 p = pixelAt<P>(src, srcPitch, x, y);
            const u32 t = O::halfSum(p, pixelAt<P>(src, srcPitch, x + 1, y));
            storePixel<P>(top + 2 * x * sizeof(P), P(p));
            storePixel<P>(top + (2 * x + 1) * sizeof(P), P(t));
            // A half plus a quarter gives the lower row about three quarters of the upper one: a
            // channel of 31 becomes 15 + 7 = 22.
            storePixel<P>(bottom + 2 * x * sizeof(P), P(O::half(p) + O::half(O::half(p))));
            storePixel<P>(bottom + (2 * x + 1) * sizeof(P), P(O::half(t) + O::half(O::half(t))));
        }
    }
}

template <typename P>
void filterScanlines(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const P p = pixelAt<P>(src, srcPitch, x, y);
            // The lower row is written as 0 rather than skipped, so old contents of dst do not
            // show through.
            storeBlock<P, 2>(dst, dstPitch, x, y, p, P(0), [](int, int j) { return j == 0; });
        }
}

template <typename P>
void filterMotionBlur(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height) {
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const long at = y * long(srcPitch) + x * long(sizeof(P));
            const P p = loadPixel<P>(src + at);
            const P m = P(Ops<P>::mean(p, loadPixel<P>(delta + at)));
            // The old pixel has to be read before this store. Keeping the unmixed p instead of m
            // limits the trace of a picture to one frame; storing m would let it fade over many.
            storePixel<P>(delta + at, p);
            storeBlock<P, 2>(dst, dstPitch, x, y, m, m, [](int, int) { return true; });
        }
}

// Pairs are compared as 32-bit words; the pair after the last one is the row's padding,
// compared but never stored, so the last pair is redrawn every frame.
void pixelate2xSkipping16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                          int height) {
    for (int y = 0; y < height; y++) {
        const u8* s = src + y * long(srcPitch);
        u8* d = delta + y * long(srcPitch);
        for (int k = 0; 2 * k < width; k++) {
            const u32 pair = loadPixel<u32>(s + 4 * k);
            // Pairs are stored left to right, so delta still holds the old right-hand pair here: a
            // change in pair 5 alone redraws pairs 4 and 5. A skipped pair leaves dst alone, so
            // dst must still hold the previous output.
            if (pair == loadPixel<u32>(d + 4 * k) &&
                loadPixel<u32>(s + 4 * k + 4) == loadPixel<u32>(d + 4 * k + 4))
                continue;
            storePixel<u32>(d + 4 * k, pair);
            // With an odd width the last pair has one pixel beyond the picture, and the bound
            // keeps it out of dst.
            for (int i = 0; i < 2 && 2 * k + i < width; i++)
                pixelateBlock<u16, 2>(dst, dstPitch, 2 * k + i, y,
                                      loadPixel<u16>(s + 4 * k + 2 * i));
        }
    }
}

} // namespace

// The unnamed argument is the delta buffer, unused here but kept so that the filters share one
// argument order.
void filterSimple2x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterSimple<u16, 2>(src, srcPitch, dst, dstPitch, width, height);
}
void filterSimple2x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterSimple<u32, 2>(src, srcPitch, dst, dstPitch, width, height);
}
void filterSimple3x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterSimple<u16, 3>(src, srcPitch, dst, dstPitch, width, height);
}
void filterSimple3x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterSimple<u32, 3>(src, srcPitch, dst, dstPitch, width, height);
}
void filterSimple4x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterSimple<u16, 4>(src, srcPitch, dst, dstPitch, width, height);
}
void filterSimple4x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                      int height) {
    filterSimple<u32, 4>(src, srcPitch, dst, dstPitch, width, height);
}
void filterPixelate2x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    pixelate2xSkipping16(src, srcPitch, delta, dst, dstPitch, width, height);
}
void filterPixelate2x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPixelate<u32, 2>(src, srcPitch, dst, dstPitch, width, height);
}
void filterPixelate3x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPixelate<u16, 3>(src, srcPitch, dst, dstPitch, width, height);
}
void filterPixelate3x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPixelate<u32, 3>(src, srcPitch, dst, dstPitch, width, height);
}
void filterPixelate4x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPixelate<u16, 4>(src, srcPitch, dst, dstPitch, width, height);
}
void filterPixelate4x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterPixelate<u32, 4>(src, srcPitch, dst, dstPitch, width, height);
}
void filterTvMode16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                    int height) {
    filterTvMode<u16>(src, srcPitch, dst, dstPitch, width, height);
}
void filterTvMode32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                    int height) {
    filterTvMode<u32>(src, srcPitch, dst, dstPitch, width, height);
}
void filterScanlines16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                       int height) {
    filterScanlines<u16>(src, srcPitch, dst, dstPitch, width, height);
}
void filterScanlines32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                       int height) {
    filterScanlines<u32>(src, srcPitch, dst, dstPitch, width, height);
}
// delta is laid out with srcPitch too and must reach the end of the last source row. A delta of
// zeros makes the first frame half as bright.
void filterMotionBlur16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterMotionBlur<u16>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void filterMotionBlur32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height) {
    filterMotionBlur<u32>(src, srcPitch, delta, dst, dstPitch, width, height);
}
