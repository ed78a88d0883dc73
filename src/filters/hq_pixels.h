#pragma once

#include "gba/types.h"

// The pixel arithmetic of the hq scalers: colour tests that decide whether two pixels
// count as different and weighted mixes of two or three pixels, for 32-bit pixels (red
// 16-23, green 8-15, blue 0-7) and 16-bit 565 or 555 pixels.

// The 16-bit layout: 15 (555), 16 (565) or 32; set at every display start.
extern int hqPixelFormat;
extern u32 hqRedBlueMask;
extern u32 hqGreenMask;

// Stores format; for 15, 16 and 32 also sets the two masks.
void setUpHqMasks(int format);

// True when every hq mix of copies of c gives c back (so a window of one colour may be
// copied without mixing): a 16-bit pixel within the two masks, a 32-bit one whose top
// byte is clear (the 3x whole-word mixes need the top three bits clear, which this covers).
inline bool hqMixesKeep16(u32 c) {
    return (c & 0xFFFF & ~(hqRedBlueMask | hqGreenMask)) == 0;
}
inline bool hqMixesKeep32(u32 c) {
    return c >> 24 == 0;
}

// 1 when the two pixels count as different: the channel differences, scaled to 8 bits,
// give y = dr + dg + db, u = dr - db, v = 2dg - dr - db, different beyond 192, 28 or 48.
inline int hqPixelsDiffer32(u32 a, u32 b) {
    if (((a ^ b) & 0xF8F8F8) == 0) return 0;
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    const int y = dr + dg + db, u = dr - db, v = 2 * dg - dr - db;
    return (y > 192 || y < -192 || u > 28 || u < -28 || v > 48 || v < -48) ? 1 : 0;
}

inline int hqPixelsDiffer16(u32 a, u32 b) {
    a &= 0xFFFF;
    b &= 0xFFFF;
    if (a == b) return 0;
    const int db = (int(a & 0x1F) - int(b & 0x1F)) * 8;
    int dg, dr;
    if (hqPixelFormat == 16) {
        dg = (int((a >> 5) & 0x3F) - int((b >> 5) & 0x3F)) * 4;
        dr = (int((a >> 11) & 0x1F) - int((b >> 11) & 0x1F)) * 8;
    } else {
        dg = (int((a >> 5) & 0x1F) - int((b >> 5) & 0x1F)) * 8;
        dr = (int((a >> 10) & 0x1F) - int((b >> 10) & 0x1F)) * 8;
    }
    const int y = dr + dg + db, u = dr - db, v = 2 * dg - dr - db;
    return (y > 192 || y < -192 || u > 28 || u < -28 || v > 48 || v < -48) ? 1 : 0;
}

// Weighted means per channel, rounded down; the first argument takes the first weight.
// Two lanes (red with blue, green alone) are summed at once without carrying into each
// other. At 32 bits bits 24-31 of the result are 0, in 555 bit 15.
template <int shift> inline u32 hqLanes32(u32 rb, u32 g) {
    return ((rb & (0xFF00FFu << shift)) | (g & (0xFF00u << shift))) >> shift;
}

template <int shift> inline u32 hqLanes16(u32 rb, u32 g) {
    return ((rb >> shift) & hqRedBlueMask) | ((g >> shift) & hqGreenMask);
}

template <u32 wa, u32 wb, u32 wc, int shift> inline u32 hqMixLanes32(u32 a, u32 b, u32 c) {
    return hqLanes32<shift>((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb + (c & 0xFF00FF) * wc,
                            (a & 0xFF00) * wa + (b & 0xFF00) * wb + (c & 0xFF00) * wc);
}

template <u32 wa, u32 wb, u32 wc, int shift> inline u32 hqMixLanes16(u32 a, u32 b, u32 c) {
    const u32 rb = hqRedBlueMask, g = hqGreenMask;
    return hqLanes16<shift>((a & rb) * wa + (b & rb) * wb + (c & rb) * wc,
                            (a & g) * wa + (b & g) * wb + (c & g) * wc);
}

inline u32 hqMix31_32(u32 a, u32 b) {
    return hqMixLanes32<3, 1, 0, 2>(a, b, 0);
}
inline u32 hqMix31_16(u32 a, u32 b) {
    return hqMixLanes16<3, 1, 0, 2>(a, b, 0);
}
inline u32 hqMix211_32(u32 a, u32 b, u32 c) {
    return hqMixLanes32<2, 1, 1, 2>(a, b, c);
}
inline u32 hqMix211_16(u32 a, u32 b, u32 c) {
    return hqMixLanes16<2, 1, 1, 2>(a, b, c);
}
inline u32 hqMix611_32(u32 a, u32 b, u32 c) {
    return hqMixLanes32<6, 1, 1, 3>(a, b, c);
}
inline u32 hqMix611_16(u32 a, u32 b, u32 c) {
    return hqMixLanes16<6, 1, 1, 3>(a, b, c);
}
inline u32 hqMix1411_32(u32 a, u32 b, u32 c) {
    return hqMixLanes32<14, 1, 1, 4>(a, b, c);
}
inline u32 hqMix1411_16(u32 a, u32 b, u32 c) {
    return hqMixLanes16<14, 1, 1, 4>(a, b, c);
}
inline u32 hqMix332_32(u32 a, u32 b, u32 c) {
    return hqMixLanes32<3, 3, 2, 3>(a, b, c);
}
inline u32 hqMix332_16(u32 a, u32 b, u32 c) {
    return hqMixLanes16<3, 3, 2, 3>(a, b, c);
}
inline u32 hqMix521_32(u32 a, u32 b, u32 c) {
    return hqMixLanes32<5, 2, 1, 3>(a, b, c);
}
inline u32 hqMix521_16(u32 a, u32 b, u32 c) {
    return hqMixLanes16<5, 2, 1, 3>(a, b, c);
}
// The 3x magnifiers' own 16-bit mixes.
inline u32 hq3xMix71_16(u32 a, u32 b) {
    return hqMixLanes16<7, 1, 0, 3>(a, b, 0);
}
inline u32 hq3xMix11_16(u32 a, u32 b) {
    return hqMixLanes16<1, 1, 0, 1>(a, b, 0);
}
inline u32 hq3xMix277_16(u32 a, u32 b, u32 c) {
    return hqMixLanes16<2, 7, 7, 4>(a, b, c);
}

// The 3x magnifiers at 32 bits: 3:1, 2:1:1 and 1:1 over the whole word (exact per channel
// for pixels whose colour bytes have their low bits clear and whose top byte is clear, as
// the machines write them), 7:1 and 2:7:7 per byte, the top byte included.
inline u32 hq3xMix31_32(u32 a, u32 b) {
    return (a * 3 + b) >> 2;
}
inline u32 hq3xMix211_32(u32 a, u32 b, u32 c) {
    return u32(s32(a * 2 + b + c) >> 2);
}
inline u32 hq3xMix11_32(u32 a, u32 b) {
    return u32(s32(a + b) >> 1);
}
u32 hq3xMix71_32(u32 a, u32 b);
u32 hq3xMix277_32(u32 a, u32 b, u32 c);

// The 3x colour test: the 16-bit one is hqPixelsDiffer16; the 32-bit one compares packed
// brightness and two colour differences (Y in bits 16-23, U in 8-15, V in 0-7).
inline int hq3xPixelsDiffer16(u32 a, u32 b) {
    return hqPixelsDiffer16(a, b);
}
inline u32 packYuvLike32(u32 c) {
    const int c0 = int(c & 0xFF), c1 = int((c >> 8) & 0xFF), c2 = int((c >> 16) & 0xFF);
    const int y = (c0 + c1 + c2) >> 2;
    const int u = 128 + ((c0 - c2) >> 2);
    const int v = 128 + ((2 * c1 - c0 - c2) >> 3);
    return u32(y) << 16 | u32(u) << 8 | u32(v);
}
inline bool hq3xPackedDiffer(u32 pa, u32 pb) {
    if (pa == pb) return false;
    auto far = [](u32 x, u32 y, u32 mask, u32 bound) {
        const s64 d = s64(x & mask) - s64(y & mask);
        return (d < 0 ? -d : d) > s64(bound);
    };
    return far(pa, pb, 0xFF0000, 0x300000) || far(pa, pb, 0xFF00, 0x700) || far(pa, pb, 0xFF, 6);
}
inline bool hq3xPixelsDiffer32(u32 a, u32 b) {
    return hq3xPackedDiffer(packYuvLike32(a), packYuvLike32(b));
}
