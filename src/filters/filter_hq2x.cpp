/*
 * Doubles a picture by comparing each pixel with its eight neighbours and choosing a blending rule
 * for each of the four output pixels. filter2x picks the rows above and below, kernel gathers a 3
 * x 3 window, patternOf turns the comparisons into eight bits, and evaluate carries out the rule
 * that kCellCodes gives for them. The rules are written for the top-left output pixel; the other
 * three reuse them through mirrored windows. The three modes share this path but differ in how
 * they compare pixels, in some rules and in what they read beside the picture.
 */
#include "filters/filter_pixels.h"
#include "filters/hq_filters.h"
#include "filters/hq_pixels.h"

namespace {

// The code of the top-left pixel: row = pattern bits 7-4 (SE, S, SW, E), column = bits
// 3-0 (W, NE, N, NW).
constexpr const char* kHq2xRules[16] = {
    "bbadbbadacleackh", "bbajbbajaceeacae", "bbadbbadackhacfg", "bbajbbajacfeacag",
    "bbadbbadaieeaife", "bbadbbadacfeacfe", "bbadbbadaiaeaiag", "bbadbbajacfeaiag",
    "bbadbbadacleackh", "bbadbbadacfeacfe", "bbadbbadackhacfg", "bbadbbadacfhacag",
    "bbadbbadacfeacfh", "bbadbbadacfeacae", "bbadbbadacfeacag", "bbadbbadacaeacag",
};

// Window slots: 0 NW, 1 N, 2 NE, 3 W, 4 C, 5 E, 6 SW, 7 S, 8 SE. Pattern bit k belongs to
// slot k for k < 4 and to slot k + 1 above.
constexpr int slotOfBit(int bit) {
    // The centre, slot 4, has no pattern bit, so bit 3 is slot 3 (W) and bit 4 is slot 5 (E).
    return bit < 4 ? bit : bit + 1;
}
// Inverse of slotOfBit. Slot 4 must not be passed, as it would give bit 3, which belongs to W.
// mirrorPattern can't ask for it, because slotOfBit never returns 4 and the mirrors map only 4 to
// 4.
constexpr int bitOfSlot(int slot) {
    return slot < 4 ? slot : slot - 1;
}

// The slot each output pixel reads in place of each base slot (the mirror of its corner).
constexpr int kMirror[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8}, // TL
    {2, 1, 0, 5, 4, 3, 8, 7, 6}, // TR: left and right
    {6, 7, 8, 3, 4, 5, 0, 1, 2}, // BL: top and bottom
    {8, 7, 6, 5, 4, 3, 2, 1, 0}, // BR: half turn
};

// Rewrites a pattern as the top-left rules would see it. If only E differs, the pattern is 0x10;
// for the top-right pixel, base slot W reads slot 5, so bit 3 is set and the result is 0x08. Row
// 0, column 8 of the rules is then 'a', which mixes the centre with the mirrored NW, that is NE.
constexpr int mirrorPattern(int pixel, int pattern) {
    int out = 0;
    for (int bit = 0; bit < 8; bit++)
        if (pattern >> bitOfSlot(kMirror[pixel][slotOfBit(bit)]) & 1) out |= 1 << bit;
    return out;
}

// The first index is the output pixel in the order of kMirror: top-left, top-right, bottom-left,
// bottom-right. The second is the unmirrored pattern.
struct CellCodes {
    char code[4][256];
};

constexpr CellCodes makeCellCodes() {
    CellCodes t{};
    for (int pixel = 0; pixel < 4; pixel++)
        for (int p = 0; p < 256; p++) {
            const int m = mirrorPattern(pixel, p);
            t.code[pixel][p] = kHq2xRules[m >> 4][m & 15];
        }
    return t;
}

// Worked out at compile time, so kernel needs one lookup per output pixel and no mirroring of
// patterns while it draws.
constexpr CellCodes kCellCodes = makeCellCodes();

// Hq compares with Arith's differ, HqS compares brightness against a threshold taken from the
// window, and Lq compares for exact equality.
enum class Mode { Hq, HqS, Lq };

template <typename P> struct Arith;

template <> struct Arith<u16> {
    static u32 differ(u32 a, u32 b) { return u32(hqPixelsDiffer16(a, b)); }
    static u32 mix31(u32 a, u32 b) { return hqMix31_16(a, b); }
    static u32 mix211(u32 a, u32 b, u32 c) { return hqMix211_16(a, b, c); }
    static u32 mix611(u32 a, u32 b, u32 c) { return hqMix611_16(a, b, c); }
    static u32 mix1411(u32 a, u32 b, u32 c) { return hqMix1411_16(a, b, c); }
    static u32 mix332(u32 a, u32 b, u32 c) { return hqMix332_16(a, b, c); }
    static u32 mix521(u32 a, u32 b, u32 c) { return hqMix521_16(a, b, c); }
    // Weighs red, green and blue 3 : 3 : 2 after scaling them to about 0-255. With hqPixelFormat
    // 16, green has six bits and is multiplied by 4, otherwise five bits and 8; white comes to
    // 1996 or 1984.
    static int brightness(u32 c) {
        const int b = int(c & 0x1F) * 8;
        if (hqPixelFormat == 16)
            return 3 * int((c >> 11) & 0x1F) * 8 + 3 * int((c >> 5) & 0x3F) * 4 + 2 * b;
        return 3 * int((c >> 10) & 0x1F) * 8 + 3 * int((c >> 5) & 0x1F) * 8 + 2 * b;
    }
};

template <> struct Arith<u32> {
    static u32 differ(u32 a, u32 b) { return u32(hqPixelsDiffer32(a, b)); }
    static u32 mix31(u32 a, u32 b) { return hqMix31_32(a, b); }
    static u32 mix211(u32 a, u32 b, u32 c) { return hqMix211_32(a, b, c); }
    static u32 mix611(u32 a, u32 b, u32 c) { return hqMix611_32(a, b, c); }
    static u32 mix1411(u32 a, u32 b, u32 c) { return hqMix1411_32(a, b, c); }
    static u32 mix332(u32 a, u32 b, u32 c) { return hqMix332_32(a, b, c); }
    static u32 mix521(u32 a, u32 b, u32 c) { return hqMix521_32(a, b, c); }
    static int brightness(u32 c) {
        // Masking with 0xF8 drops the three low bits of each channel, so white gives 1984, as it
        // does for 555 pixels.
        return 3 * int((c >> 16) & 0xF8) + 3 * int((c >> 8) & 0xF8) + 2 * int(c & 0xF8);
    }
};

// The pair test between two named neighbours: true when they count as different.
template <typename P, Mode mode> bool pairDiffers(u32 a, u32 b) {
    if constexpr (mode == Mode::Hq) return Arith<P>::differ(a, b) != 0;
    if constexpr (mode == Mode::Lq) return a != b;
    // HqS arrives here: its pairs count as alike, so rules 'e' to 'l' take their blending branch.
    return false;
}

// One output pixel: code with the window read through mirror m.
template <typename P, Mode mode> u32 evaluate(char code, const u32* w, const int* m) {
    using A = Arith<P>;
    // The rules name neighbours as seen from the top-left corner. For the bottom-right pixel the
    // half turn makes N read slot 7 and W read slot 5. The centre is the same slot in all four
    // mirrors.
    const u32 C = w[4], NW = w[m[0]], N = w[m[1]], E = w[m[5]], W = w[m[3]], S = w[m[7]];
    // Lq replaces six of the rules: 'a' to 'd' keep the pixel, and 'i' and 'j' blend only when
    // their two neighbours are equal. The remaining codes leave this switch and use the shared
    // rules below.
    if constexpr (mode == Mode::Lq) {
        switch (code) {
        case 'a':
        case 'b':
        case 'c':
        case 'd': return C;
        case 'i': return W != S ? C : A::mix31(C, W);
        case 'j': return N != E ? C : A::mix31(C, N);
        default: break;
        }
    }
    switch (code) {
    case 'a': return A::mix31(C, NW);
    case 'b': return A::mix211(C, N, W);
    case 'c': return A::mix31(C, N);
    case 'd': return A::mix31(C, W);
    case 'e': return pairDiffers<P, mode>(N, W) ? C : A::mix211(C, N, W);
    case 'f': return pairDiffers<P, mode>(N, W) ? A::mix31(C, NW) : A::mix611(C, N, W);
    case 'g': return pairDiffers<P, mode>(N, W) ? C : A::mix1411(C, N, W);
    // Here and in 'k' the two neighbours come first and the centre last, unlike the other
    // three-pixel mixes, so the argument order matters.
    case 'h': return pairDiffers<P, mode>(N, W) ? C : A::mix332(N, W, C);
    case 'i': return pairDiffers<P, mode>(W, S) ? A::mix31(C, N) : A::mix521(C, W, N);
    case 'j': return pairDiffers<P, mode>(N, E) ? A::mix31(C, W) : A::mix521(C, N, W);
    case 'k': return pairDiffers<P, mode>(N, W) ? A::mix31(C, NW) : A::mix332(N, W, C);
    default: // 'l'
        return pairDiffers<P, mode>(N, W) ? A::mix31(C, NW) : A::mix211(C, N, W);
    }
}

template <typename P, Mode mode> int patternOf(const u32* w) {
    int pattern = 0;
    if constexpr (mode == Mode::HqS) {
        int l[9];
        int hi = 0, lo = 1 << 30;
        for (int i = 0; i < 9; i++) {
            l[i] = Arith<P>::brightness(w[i]);
            hi = l[i] > hi ? l[i] : hi;
            lo = l[i] < lo ? l[i] : lo;
        }
        // The threshold is 7/16 of the window's brightness range, centre included. With a range of
        // 100 to 300 it is 1400 >> 4 = 87, so beside a centre of 100 a neighbour of 188 sets its
        // bit and one of 184 doesn't.
        const int t = (7 * (hi - lo)) >> 4;
        // A range of 18 or less ends here, since 7 * 18 >> 4 is 7. Pattern 0 still blends: its
        // rule is 'b' for all four output pixels.
        if (t <= 7) return 0;
        for (int bit = 0; bit < 8; bit++) {
            const int d = l[slotOfBit(bit)] - l[4];
            if (d > t || -d > t) pattern |= 1 << bit;
        }
    } else {
        for (int bit = 0; bit < 8; bit++) {
            const u32 n = w[slotOfBit(bit)];
            const bool differs = mode == Mode::Lq ? n != w[4] : Arith<P>::differ(n, w[4]) != 0;
            if (differs) pattern |= 1 << bit;
        }
    }
    return pattern;
}

// Tells whether the window can skip the rules. Nine equal pixels aren't enough: hqMixesKeep16 or
// hqMixesKeep32 must accept the colour too, otherwise the window takes the full path.
template <typename P> bool uniform(const u32* w) {
    for (int i = 0; i < 9; i++)
        if (w[i] != w[4]) return false;
    return sizeof(P) == 2 ? hqMixesKeep16(w[4]) : hqMixesKeep32(w[4]);
}

// Turns one source row into two output rows. In HqS mode the row and both its neighbours need a
// readable pixel before the first and after the last one; the other modes stay within width.
template <typename P, Mode mode>
void kernel(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below, int width) {
    const u8* rows[3] = {above, row, below};
    for (int x = 0; x < width; x++) {
        u32 w[9];
        for (int r = 0; r < 3; r++) {
            const u8* at = rows[r] + x * long(sizeof(P));
            w[3 * r + 1] = loadPixel<P>(at);
            if constexpr (mode == Mode::HqS) {
                // The pixels stored next to the row, not the edge pixel repeated.
                w[3 * r] = loadPixel<P>(at - sizeof(P));
                w[3 * r + 2] = loadPixel<P>(at + sizeof(P));
            } else {
                // At x = 0 the left column repeats the middle one in each of the three rows, and
                // the last x does the same on the right.
                w[3 * r] = x > 0 ? loadPixel<P>(at - sizeof(P)) : w[3 * r + 1];
                w[3 * r + 2] = x + 1 < width ? loadPixel<P>(at + sizeof(P)) : w[3 * r + 1];
            }
        }
        // This order must match the first index of kMirror and kCellCodes, because the loop below
        // uses one number for all three.
        u8* outs[4] = {top + 2 * x * sizeof(P), top + (2 * x + 1) * sizeof(P),
                       bottom + 2 * x * sizeof(P), bottom + (2 * x + 1) * sizeof(P)};
        // A window of one colour: every rule gives the pixel itself.
        if (uniform<P>(w)) {
            for (u8* out : outs)
                storePixel<P>(out, P(w[4]));
            continue;
        }
        const int pattern = patternOf<P, mode>(w);
        for (int pixel = 0; pixel < 4; pixel++)
            storePixel<P>(outs[pixel],
                          P(evaluate<P, mode>(kCellCodes.code[pixel][pattern], w, kMirror[pixel])));
    }
}

// The first row serves as its own row above and the last as its own row below, in HqS mode as
// well. Source row 3 fills output rows 6 and 7.
template <typename P, Mode mode>
void filter2x(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    for (int y = 0; y < height; y++) {
        const u8* row = src + y * long(srcPitch);
        const u8* above = y > 0 ? row - srcPitch : row;
        const u8* below = y + 1 < height ? row + srcPitch : row;
        u8* top = dst + 2 * y * long(dstPitch);
        kernel<P, mode>(top, top + dstPitch, above, row, below, width);
    }
}

} // namespace

char hq2xRuleCode(int pattern) {
    return kHq2xRules[(pattern >> 4) & 15][pattern & 15];
}

// Both arguments are masked and not checked, so pixel 5 reads as 1 and pattern 256 as 0.
char hq2xCellCode(int pixel, int pattern) {
    return kCellCodes.code[pixel & 3][pattern & 255];
}

// The runXxx functions expose the work for one row: the caller supplies the rows above and below,
// repeated at the picture's edges if need be, and two output rows of 2 x width pixels.
void runHq2xKernel16(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width) {
    kernel<u16, Mode::Hq>(top, bottom, above, row, below, width);
}
void runHq2xKernel32(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width) {
    kernel<u32, Mode::Hq>(top, bottom, above, row, below, width);
}
void runHq2xSKernel16(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                      int width) {
    kernel<u16, Mode::HqS>(top, bottom, above, row, below, width);
}
void runHq2xSKernel32(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                      int width) {
    kernel<u32, Mode::HqS>(top, bottom, above, row, below, width);
}
void runLq2xKernel16(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width) {
    kernel<u16, Mode::Lq>(top, bottom, above, row, below, width);
}
void runLq2xKernel32(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width) {
    kernel<u32, Mode::Lq>(top, bottom, above, row, below, width);
}

// The 2x filters leave the delta buffer unnamed and untouched, and write every output pixel on
// each call.
void filterHq2x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter2x<u16, Mode::Hq>(src, srcPitch, dst, dstPitch, width, height);
}
void filterHq2x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter2x<u32, Mode::Hq>(src, srcPitch, dst, dstPitch, width, height);
}
void filterHq2xS16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter2x<u16, Mode::HqS>(src, srcPitch, dst, dstPitch, width, height);
}
void filterHq2xS32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter2x<u32, Mode::HqS>(src, srcPitch, dst, dstPitch, width, height);
}
void filterLq2x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter2x<u16, Mode::Lq>(src, srcPitch, dst, dstPitch, width, height);
}
void filterLq2x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter2x<u32, Mode::Lq>(src, srcPitch, dst, dstPitch, width, height);
}
