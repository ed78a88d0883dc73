/*
 * Doubles a picture in both directions by comparing each pixel with its four direct neighbours, so
 * slanted edges come out in finer steps and no new colours are mixed. The exported filters walk
 * the source rows and call a row scaler twice for each, the second time with the rows above and
 * below exchanged. Of the two row scalers, mmxPathsEnabled decides which one runs. Nothing is kept
 * between calls.
 */
#include "filters/filter_scale2x.h"

#include "filters/filter_framework.h"

namespace {

template <typename P>
void scaleRow(P* out, const P* above, const P* row, const P* below, int width) {
    for (int x = 0; x < width; x++) {
        const P e = row[x];
        const P b = above[x];
        const P h = below[x];
        const P d = x > 0 ? row[x - 1] : e;
        const P f = x + 1 < width ? row[x + 1] : e;
        // A matching opposite pair means a line or a flat area, which stays as it is. With b = d =
        // 2 and e = f = h = 1 the left output is 2 and the right one 1.
        if (b != h && d != f) {
            out[2 * x] = d == b ? d : e;
            out[2 * x + 1] = b == f ? f : e;
        } else {
            out[2 * x] = e;
            out[2 * x + 1] = e;
        }
    }
}

// Branch-free over whole rows so the compiler can vectorise it; same pixels as scaleRow.
template <typename P>
void scaleRowSelect(P* out, const P* above, const P* row, const P* below, int width) {
    // The end columns are done outside the loop and read row[1], so widths 0 and 1 go to scaleRow,
    // which handles both.
    if (width < 2) {
        scaleRow(out, above, row, below, width);
        return;
    }
    auto one = [&](int x, P d, P f) {
        const P e = row[x];
        const P b = above[x];
        const bool edge = b != below[x] && d != f;
        out[2 * x] = edge && d == b ? d : e;
        out[2 * x + 1] = edge && b == f ? f : e;
    };
    one(0, row[0], row[1]);
    for (int x = 1; x + 1 < width; x++)
        one(x, row[x - 1], row[x + 1]);
    one(width - 1, row[width - 2], row[width - 1]);
}

template <typename P, void (*plain)(P*, const P*, const P*, const P*, int),
          void (*vector)(P*, const P*, const P*, const P*, int)>
void filterScale2x(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    auto rowAt = [&](int y) { return reinterpret_cast<const P*>(src + y * long(srcPitch)); };
    for (int y = 0; y < height; y++) {
        // Clamping makes the first and last rows their own outer neighbours; a picture one row
        // high uses row 0 for all three.
        const P* above = rowAt(y > 0 ? y - 1 : 0);
        const P* below = rowAt(y + 1 < height ? y + 1 : height - 1);
        P* top = reinterpret_cast<P*>(dst + 2 * y * long(dstPitch));
        P* bottom = reinterpret_cast<P*>(dst + (2 * y + 1) * long(dstPitch));
        auto run = mmxPathsEnabled ? vector : plain;
        run(top, above, rowAt(y), below, width);
        run(bottom, below, rowAt(y), above, width);
    }
}

} // namespace

void scale2xRow16(u16* out, const u16* above, const u16* row, const u16* below, int width) {
    scaleRow(out, above, row, below, width);
}

void scale2xRow32(u32* out, const u32* above, const u32* row, const u32* below, int width) {
    scaleRow(out, above, row, below, width);
}

void scale2xRowMmx16(u16* out, const u16* above, const u16* row, const u16* below, int width) {
    scaleRowSelect(out, above, row, below, width);
}

void scale2xRowMmx32(u32* out, const u32* above, const u32* row, const u32* below, int width) {
    scaleRowSelect(out, above, row, below, width);
}

void filterScale2x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                     int height) {
    filterScale2x<u16, scale2xRow16, scale2xRowMmx16>(src, srcPitch, dst, dstPitch, width, height);
}

void filterScale2x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width,
                     int height) {
    filterScale2x<u32, scale2xRow32, scale2xRowMmx32>(src, srcPitch, dst, dstPitch, width, height);
}
