/*
 * Triples a picture by comparing each pixel with its eight neighbours and choosing a rule for each
 * cell of a 3 x 3 output block. filter3x gathers the window, patternOf makes an eight-bit pattern
 * of it, kCellCodes gives each cell's rule, and evaluateCell blends the pixels. Two rule tables,
 * one for the top-left corner and one for the top edge, serve eight cells by renaming window
 * slots, and the centre cell copies the pixel. The brightnessRule parameter selects the HQ3xS way
 * of comparing.
 */
#include "filters/filter_pixels.h"
#include "filters/hq_filters.h"
#include "filters/hq_pixels.h"

namespace {

// Row = pattern bits 7-4 (w9, w8, w7, w6), column = bits 3-0 (w4, w3, w2, w1).
constexpr const char* kCornerRules[16] = {
    "BBALBBALAUKCAUHG", "BBAMBBAMAUCCAUAC", "BBALBBALAUHGAUEF", "BBAMBBAMAUECAUAF",
    "BBALBBALANCCANEC", "BBALBBALAUECAUEC", "BBALBBALANACANAF", "BBALBBAMAUECANAF",
    "BBALBBALAUKCAUHG", "BBALBBALAUECAUEC", "BBALBBALAUHGAUEF", "BBALBBALAUEGAUAF",
    "BBALBBALAUECAUEG", "BBALBBALAUECAUAC", "BBALBBALAUECAUAF", "BBALBBALAUACAUAF",
};

// The rules of the top middle cell. They use lower-case codes and the corner rules upper-case
// ones, so a single switch in evaluateCell can serve both tables without a clash.
constexpr const char* kEdgeRules[16] = {
    "aaccaaccaappaarr", "aaqsaaqsaacpaaqc", "aaccaaccaattaacc", "aaqsaaqsaacpaaqc",
    "aaccaaccaappaacp", "aaqcaaqqaacpaaqc", "aaccaaccaacpaacc", "aaccaaqsaacpaaqp",
    "aaccaaccaappaarr", "aaucaaucaacpaaqc", "aaccaaccaattaacc", "aaucaaucaactaauc",
    "aaccaaccaacpaacr", "aaccaaqcaacpaaqq", "aaccaaccaacpaacc", "aaccaaqcaacpaaqc",
};

// Window slots 0-8 are w1-w9 (w5, the pixel itself, is slot 4). Pattern bit k belongs to
// slot k for k < 4 and to slot k + 1 above.
constexpr int slotOfBit(int bit) {
    return bit < 4 ? bit : bit + 1;
}
// Valid for neighbour slots only; slot 4 would give bit 3, which is w4. Each renaming keeps 4 in
// place, so makeCellCodes never passes it.
constexpr int bitOfSlot(int slot) {
    return slot < 4 ? slot : slot - 1;
}

// Per cell (row-major; the centre is always w5): the base table (0 corner, 1 edge) and the
// slot the cell reads in place of each base slot.
struct Renaming {
    // -1 marks the centre cell, which uses neither table.
    int base;
    int slot[9];
};
constexpr Renaming kCells[9] = {
    {0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // c00
    {1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // c01
    {0, {2, 1, 0, 5, 4, 3, 8, 7, 6}},  // c02: mirror left to right
    {1, {0, 3, 6, 1, 4, 7, 2, 5, 8}},  // c10: mirror on the main diagonal
    {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, // c11: w5
    {1, {2, 5, 8, 1, 4, 7, 0, 3, 6}},  // c12: quarter turn clockwise
    {0, {6, 7, 8, 3, 4, 5, 0, 1, 2}},  // c20: mirror top to bottom
    {1, {6, 7, 8, 3, 4, 5, 0, 1, 2}},  // c21: mirror top to bottom
    {0, {8, 7, 6, 5, 4, 3, 2, 1, 0}},  // c22: half turn
};

struct CellCodes {
    char code[9][256];
};

constexpr CellCodes makeCellCodes() {
    CellCodes t{};
    for (int cell = 0; cell < 9; cell++)
        for (int p = 0; p < 256; p++) {
            if (kCells[cell].base < 0) {
                // Code 0 matches no case in evaluateCell, so the centre cell falls to the default
                // and returns w5.
                t.code[cell][p] = 0;
                continue;
            }
            // Collects the pattern as the base cell would see it. If only w6 differs, the pattern
            // is 0x10; for c12, base slot 1 reads slot 5, so base becomes 0x02. Row 0, column 2 of
            // the edge rules is 'c', and the cell on the side of w6 keeps the pixel unchanged.
            int base = 0;
            for (int bit = 0; bit < 8; bit++)
                if (p >> bitOfSlot(kCells[cell].slot[slotOfBit(bit)]) & 1) base |= 1 << bit;
            const char* const* table = kCells[cell].base == 0 ? kCornerRules : kEdgeRules;
            t.code[cell][p] = table[base >> 4][base & 15];
        }
    return t;
}

// Filled at compile time and indexed by cell in row-major order, then by the pattern before
// renaming.
constexpr CellCodes kCellCodes = makeCellCodes();

template <typename P> struct Arith;

// mix31 and mix211 are the functions the 2x enlarger uses at 16 bits as well, so a change to them
// affects both sizes.
template <> struct Arith<u16> {
    static u32 mix31(u32 a, u32 b) { return hqMix31_16(a, b); }
    static u32 mix71(u32 a, u32 b) { return hq3xMix71_16(a, b); }
    static u32 mix11(u32 a, u32 b) { return hq3xMix11_16(a, b); }
    static u32 mix211(u32 a, u32 b, u32 c) { return hqMix211_16(a, b, c); }
    static u32 mix277(u32 a, u32 b, u32 c) { return hq3xMix277_16(a, b, c); }
    static bool differ(u32 a, u32 b) { return hq3xPixelsDiffer16(a, b) != 0; }
    static int brightness(u32 c) {
        const int lo = int(c & 0x1F) << 3;
        // The shifts scale each channel in place: in 565 pure green, 0x07E0, becomes 0xFC and
        // counts 252 * 3 = 756. The 555 line shifts red and green one bit less and keeps five bits
        // of green, which gives 744.
        if (hqPixelFormat == 16) return (int((c >> 8) & 0xF8) + int((c >> 3) & 0xFC)) * 3 + lo * 2;
        return (int((c >> 7) & 0xF8) + int((c >> 2) & 0xF8)) * 3 + lo * 2;
    }
};

template <> struct Arith<u32> {
    static u32 mix31(u32 a, u32 b) { return hq3xMix31_32(a, b); }
    static u32 mix71(u32 a, u32 b) { return hq3xMix71_32(a, b); }
    static u32 mix11(u32 a, u32 b) { return hq3xMix11_32(a, b); }
    static u32 mix211(u32 a, u32 b, u32 c) { return hq3xMix211_32(a, b, c); }
    static u32 mix277(u32 a, u32 b, u32 c) { return hq3xMix277_32(a, b, c); }
    static bool differ(u32 a, u32 b) { return hq3xPixelsDiffer32(a, b); }
    static int brightness(u32 c) {
        return (int((c >> 16) & 0xF8) + int((c >> 8) & 0xF8)) * 3 + int(c & 0xF8) * 2;
    }
};

// The D tests of one source pixel, made at most once each. Every test the tables name is
// between two edge neighbours (w2, w4, w6, w8) that touch.
template <typename P, bool brightnessRule> struct PairTests {
    // Points at the caller's window, so an object is good for one source pixel only; the
    // remembered answers would be wrong for the next window.
    const u32* w;
    int known = 0, result = 0;
    bool differ(int s, int t) {
        if constexpr (brightnessRule) return false; // HQ3xS: the pair counts as alike
        // The four touching pairs give the separate bits 1, 2, 8 and 16. Opposite neighbours must
        // not be asked for: slots 1 and 7 would share a bit with 3 and 5, and one pair would get
        // the other's answer.
        const int key = 1 << ((s + t) / 2 - 2);     // slots 1+3, 1+5, 3+7, 5+7
        if (!(known & key)) {
            // known records that the test was made and result how it ended, so an "alike" answer
            // is remembered too and isn't computed again.
            known |= key;
            if (Arith<P>::differ(w[s], w[t])) result |= key;
        }
        return result & key;
    }
};

template <typename P, bool brightnessRule>
u32 evaluateCell(char code, const u32* w, const int* r, PairTests<P, brightnessRule>& d) {
    using A = Arith<P>;
    // w1, w2 and w4 are named as the base cell sees them. For c22 the half turn makes them slots
    // 8, 7 and 5, so code 'A' mixes the pixel with its lower-right neighbour.
    const u32 w5 = w[4], w1 = w[r[0]], w2 = w[r[1]], w4 = w[r[3]];
    // The pair tests take slot numbers and not colours, because PairTests derives its key from
    // them.
    const int s2 = r[1], s4 = r[3], s6 = r[5], s8 = r[7];
    switch (code) {
    case 'A': return A::mix31(w5, w1);
    case 'B': return A::mix211(w5, w2, w4);
    case 'L': return A::mix31(w5, w4);
    case 'U': return A::mix31(w5, w2);
    case 'C': return d.differ(s2, s4) ? w5 : A::mix277(w5, w2, w4);
    case 'E': return d.differ(s2, s4) ? A::mix31(w5, w1) : A::mix211(w5, w2, w4);
    case 'F': return d.differ(s2, s4) ? w5 : A::mix211(w5, w2, w4);
    case 'G': return d.differ(s2, s4) ? w5 : A::mix11(w2, w4);
    case 'H': return d.differ(s2, s4) ? A::mix31(w5, w1) : A::mix11(w2, w4);
    case 'K': return d.differ(s2, s4) ? A::mix31(w5, w1) : A::mix277(w5, w2, w4);
    // 'M' and 'N' test a pair that reaches past the corner, w2 with w6 or w4 with w8, while the
    // other corner tests compare w2 with w4.
    case 'M': return d.differ(s2, s6) ? A::mix31(w5, w4) : A::mix211(w5, w2, w4);
    case 'N': return d.differ(s4, s8) ? A::mix31(w5, w2) : A::mix211(w5, w2, w4);
    case 'a': return A::mix31(w5, w2);
    case 'p': return d.differ(s2, s4) ? w5 : A::mix71(w5, w2);
    case 'q': return d.differ(s2, s6) ? w5 : A::mix71(w5, w2);
    // 'r' and 't' differ only in the order of the arguments to mix31, as do 's' and 'u' below.
    case 'r': return d.differ(s2, s4) ? w5 : A::mix31(w2, w5);
    case 's': return d.differ(s2, s6) ? w5 : A::mix31(w2, w5);
    case 't': return d.differ(s2, s4) ? w5 : A::mix31(w5, w2);
    case 'u': return d.differ(s2, s6) ? w5 : A::mix31(w5, w2);
    default: // 'c' and the centre
        return w5;
    }
}

template <typename P, bool brightnessRule> int patternOf(const u32* w) {
    int pattern = 0;
    if constexpr (brightnessRule) {
        int l[9];
        int hi = 0, lo = 999999;
        for (int i = 0; i < 9; i++) {
            l[i] = Arith<P>::brightness(w[i]);
            hi = l[i] > hi ? l[i] : hi;
            lo = l[i] < lo ? l[i] : lo;
        }
        // The cut-off is 7/16 of the brightness range over all nine pixels. A range of 20 gives
        // 140 >> 4 = 8 and goes on; a range of 16 gives 7 and returns pattern 0, which still
        // blends the corners by 'B' and the edges by 'a'.
        const int t = ((hi - lo) * 7) >> 4;
        if (t <= 7) return 0;
        for (int bit = 0; bit < 8; bit++) {
            const int diff = l[slotOfBit(bit)] - l[4];
            if (diff > t || -diff > t) pattern |= 1 << bit;
        }
    } else if constexpr (sizeof(P) == 4) {
        // The centre is converted once for all eight comparisons, and a neighbour equal to it
        // skips its own conversion.
        const u32 centre = packYuvLike32(w[4]);
        for (int bit = 0; bit < 8; bit++) {
            const u32 n = w[slotOfBit(bit)];
            if (n != w[4] && hq3xPackedDiffer(packYuvLike32(n), centre)) pattern |= 1 << bit;
        }
    } else {
        for (int bit = 0; bit < 8; bit++)
            if (hq3xPixelsDiffer16(w[slotOfBit(bit)], w[4])) pattern |= 1 << bit;
    }
    return pattern;
}

// readsAround: the window at the picture's edges reads the pixels stored around it (16-bit
// HQ3xS) instead of repeating the edge rows and columns.
template <typename P, bool brightnessRule, bool readsAround>
void filter3x(const u8* src, u32 srcPitch, u8* dst, u32 dstPitch, int width, int height) {
    if (height <= 0) return;
    const long px = long(sizeof(P));
    for (int j = 0; j < height; j++) {
        const u8* row = src + j * long(srcPitch);
        // Without readsAround, an offset of 0 on the first and last rows makes all three window
        // rows read the row itself, not just the one that would lie outside the picture.
        const long offset = readsAround || (j > 0 && j < height - 1) ? long(srcPitch) : 0;
        for (int i = 0; i < width; i++) {
            const u8* at = row + i * px;
            u32 w[9];
            for (int r = 0; r < 3; r++) {
                // offset is a signed long, so r = 0 steps back one row; multiplying by the
                // unsigned srcPitch directly would wrap.
                const u8* line = at + (r - 1) * offset;
                w[3 * r + 1] = loadPixel<P>(line);
                w[3 * r] = readsAround || i > 0 ? loadPixel<P>(line - px) : w[3 * r + 1];
                w[3 * r + 2] =
                    readsAround || i < width - 1 ? loadPixel<P>(line + px) : w[3 * r + 1];
            }
            // A window of one colour: every cell is the pixel itself.
            bool uniform = sizeof(P) == 2 ? hqMixesKeep16(w[4]) : hqMixesKeep32(w[4]);
            for (int k = 0; k < 9 && uniform; k++)
                uniform = w[k] == w[4];
            if (uniform) {
                for (int r = 0; r < 3; r++) {
                    u8* out = dst + (3 * j + r) * long(dstPitch) + 3 * i * px;
                    for (int c = 0; c < 3; c++)
                        storePixel<P>(out + c * px, P(w[4]));
                }
                continue;
            }
            const int pattern = patternOf<P, brightnessRule>(w);
            // Created anew for each source pixel and passed by reference, so the nine cells share
            // its answers.
            PairTests<P, brightnessRule> d{w};
            for (int cell = 0; cell < 9; cell++) {
                const u32 v = evaluateCell<P, brightnessRule>(kCellCodes.code[cell][pattern], w,
                                                              kCells[cell].slot, d);
                // Cell 5 of the pixel at i = 10, j = 2 goes to output row 7, column 32.
                u8* out = dst + (3 * j + cell / 3) * long(dstPitch) + (3 * i + cell % 3) * px;
                storePixel<P>(out, P(v));
            }
        }
    }
}

} // namespace

// Uses the low eight bits of the pattern and takes it as the top-left cell sees it; hq3xCellCode
// applies the renaming for the other cells.
char hq3xCornerCode(int pattern) {
    return kCornerRules[(pattern >> 4) & 15][pattern & 15];
}

char hq3xEdgeCode(int pattern) {
    return kEdgeRules[(pattern >> 4) & 15][pattern & 15];
}

// Returns 0 for a cell outside 0-8 and also for the centre, cell 4, so 0 doesn't by itself mean a
// bad argument.
char hq3xCellCode(int cell, int pattern) {
    return cell >= 0 && cell < 9 ? kCellCodes.code[cell][pattern & 255] : 0;
}

// The 3x filters ignore the delta buffer and write the whole output on each call.
void filterHq3x16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter3x<u16, false, false>(src, srcPitch, dst, dstPitch, width, height);
}
void filterHq3x32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter3x<u32, false, false>(src, srcPitch, dst, dstPitch, width, height);
}
// Needs readable memory around the picture: a row above and a row below, and one pixel on either
// side of every row it reads.
void filterHq3xS16(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter3x<u16, true, true>(src, srcPitch, dst, dstPitch, width, height);
}
// Unlike the 16-bit form it repeats the edge pixels, so the two depths can differ along the
// picture's border.
void filterHq3xS32(const u8* src, u32 srcPitch, u8*, u8* dst, u32 dstPitch, int width, int height) {
    filter3x<u32, true, false>(src, srcPitch, dst, dstPitch, width, height);
}
