#include <map>

#include "filter_fixture.h"
#include "filters/hq_filters.h"
#include "filters/hq_pixels.h"

namespace {

using HqFilters = FilterTest;

// The pattern with the given pattern bits exchanged in pairs.
int swapBits(int p, std::initializer_list<std::pair<int, int>> pairs) {
    int out = p;
    for (auto [a, b] : pairs) {
        const int x = (p >> a) & 1, y = (p >> b) & 1;
        out = (out & ~(1 << a) & ~(1 << b)) | (y << a) | (x << b);
    }
    return out;
}

char swapLetters(char c, const char* pairs) {
    for (const char* p = pairs; *p; p += 2) {
        if (c == p[0]) return p[1];
        if (c == p[1]) return p[0];
    }
    return c;
}

TEST_F(HqFilters, TwoXTableCountsAndTransposeSymmetry) {
    std::map<char, int> counts;
    for (int p = 0; p < 256; p++) {
        counts[hq2xRuleCode(p)]++;
        // Exchanging rows and columns (N and W, NE and SW, E and S) keeps the code, with
        // c and d, and i and j, trading places.
        const int t = swapBits(p, {{1, 3}, {2, 5}, {4, 6}});
        EXPECT_EQ(hq2xRuleCode(t), swapLetters(hq2xRuleCode(p), "cdij")) << p;
        if (!(p & 0x0A)) {
            EXPECT_EQ(hq2xRuleCode(p), 'b') << p; // neither N nor W differs
        }
    }
    const std::map<char, int> want = {{'a', 74}, {'b', 64}, {'c', 27}, {'d', 27},
                                      {'e', 20}, {'f', 14}, {'g', 8},  {'h', 6},
                                      {'i', 5},  {'j', 5},  {'k', 4},  {'l', 2}};
    EXPECT_EQ(counts, want);
    for (int p : {0x13, 0x17, 0x33, 0x37, 0x77})
        EXPECT_EQ(hq2xRuleCode(p), 'j');
    for (int p : {0x49, 0x4D, 0x69, 0x6D, 0x7D})
        EXPECT_EQ(hq2xRuleCode(p), 'i');
    // The other pixels read the table through their mirrors: pattern 0x0E.
    EXPECT_EQ(hq2xCellCode(0, 0x0E), 'k');
    EXPECT_EQ(hq2xCellCode(1, 0x0E), 'j'); // looks up 0x13
    EXPECT_EQ(hq2xCellCode(2, 0x0E), 'a'); // 0xC8
    EXPECT_EQ(hq2xCellCode(3, 0x0E), 'b'); // 0x70
}

TEST_F(HqFilters, ThreeXTablesAreSymmetric) {
    for (int p = 0; p < 256; p++) {
        // The corner cell on the main diagonal: w2/w4, w3/w7, w6/w8; L and U, M and N trade.
        const int d = swapBits(p, {{1, 3}, {2, 5}, {4, 6}});
        EXPECT_EQ(hq3xCornerCode(d), swapLetters(hq3xCornerCode(p), "LUMN")) << p;
        // The edge cell left to right: w1/w3, w4/w6, w7/w9; the w4 and w6 tests trade.
        const int m = swapBits(p, {{0, 2}, {3, 4}, {5, 7}});
        EXPECT_EQ(hq3xEdgeCode(m), swapLetters(hq3xEdgeCode(p), "pqrstu")) << p;
        EXPECT_EQ(hq3xCellCode(4, p), 0);
        // The mirrored cells are the base cells of the mirrored pattern.
        EXPECT_EQ(hq3xCellCode(2, p), hq3xCornerCode(m));
        EXPECT_EQ(hq3xCellCode(0, p), hq3xCornerCode(p));
        EXPECT_EQ(hq3xCellCode(3, p), hq3xEdgeCode(d));
    }
}

// A 32-bit 8 x 8 picture of centre colour with the neighbours of (2, 2) given as
// NW N NE / W . E / SW S SE.
ScreenPicture neighbourhood(int format, u32 centre, const u32 (&n)[8]) {
    useScreenFormat(format);
    ScreenPicture p = makeScreenPicture(format, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            p.setPixel(x, y, centre);
    const int at[8][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
    for (int i = 0; i < 8; i++)
        p.setPixel(at[i][0], at[i][1], n[i]);
    return p;
}

u32 cell(const FilterOutput& out, int scale, int i) {
    return out.pixel(2 * scale + i % scale, 2 * scale + i / scale);
}

TEST_F(HqFilters, TwoXWorkedPatterns) {
    const u32 c = 0x808080, k = 0x000000, w = 0xF8F8F8, blue = 0x000008;
    const struct {
        int kind;
        u32 n[8];
        u32 tl, tr, bl, br;
    } cases[] = {
        // 0x0E, N and W alike: k gives 3:3:2 of N, W, C; j 5:2:1 of C, N, E.
        {FILTER_HQ2X, {c, k, k, k, c, c, c, c}, hqMix332_32(k, k, c), hqMix521_32(c, k, c), c, c},
        // 0x0E, N and W different.
        {FILTER_HQ2X, {c, k, k, w, c, c, c, c}, hqMix31_32(c, c), hqMix31_32(c, c), c, c},
        // 0xFF: g gives 14:1:1 where N and W are alike; LQ2x tests them by value.
        {FILTER_HQ2X, {k, k, k, k, k, k, k, k}, hqMix1411_32(c, k, k), 0, 0, 0},
        {FILTER_HQ2XS, {k, k, k, k, k, k, k, k}, hqMix1411_32(c, k, k), 0, 0, 0},
        {FILTER_LQ2X, {k, k, k, k, k, k, k, k}, hqMix1411_32(c, k, k), 0, 0, 0},
        {FILTER_HQ2X, {k, k, k, blue, k, k, k, k}, hqMix1411_32(c, k, blue), 0, 0, 0},
        {FILTER_LQ2X, {k, k, k, blue, k, k, k, k}, c, 0, 0, 0},
        // A neighbour that differs only in bits 24-31 differs for LQ2x (pattern 0x02,
        // a copy of C) but not for HQ2x (pattern 0, a mix, which clears bits 24-31).
        {FILTER_LQ2X,
         {c | 1u << 24, c | 2u << 24, c | 1u << 24, c | 1u << 24, c | 1u << 24, c | 1u << 24,
          c | 1u << 24, c | 1u << 24},
         c | 1u << 24,
         0,
         0,
         0},
        {FILTER_HQ2X,
         {c | 1u << 24, c | 2u << 24, c | 1u << 24, c | 1u << 24, c | 1u << 24, c | 1u << 24,
          c | 1u << 24, c | 1u << 24},
         c,
         0,
         0,
         0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(imageFilterInfo(cs.kind).key);
        ScreenPicture p = neighbourhood(32, cs.n[0] >> 24 ? cs.n[0] : c, cs.n);
        const FilterOutput out = run(cs.kind, p);
        EXPECT_EQ(cell(out, 2, 0), cs.tl);
        if (cs.tr) {
            EXPECT_EQ(cell(out, 2, 1), cs.tr);
        }
        if (cs.bl) {
            EXPECT_EQ(cell(out, 2, 2), cs.bl);
        }
        if (cs.br) {
            EXPECT_EQ(cell(out, 2, 3), cs.br);
        }
    }
}

// In 555 bit 15 carries no colour: copies keep it, mixes clear it.
TEST_F(HqFilters, MixedPixelsLoseTheBitsOutsideTheChannels) {
    useScreenFormat(555);
    const u32 c = 0x8000 | 0x4210, n = 0x8000 | 0x0000;
    ScreenPicture p = neighbourhood(555, c, {c, n, c, c, c, c, c, c});
    const FilterOutput lq = run(FILTER_LQ2X, p), hq = run(FILTER_HQ2X, p);
    EXPECT_EQ(cell(lq, 2, 0), c);                // code a in LQ2x: a copy
    EXPECT_EQ(cell(hq, 2, 0), hqMix31_16(c, c)); // code a: 3:1 of C and NW, a mix
    EXPECT_EQ(cell(hq, 2, 0), 0x4210u);
    // A window of one colour is mixed too (pattern 0, code b): bit 15 goes there as well.
    EXPECT_EQ(hq.pixel(0, 0), 0x4210u);
    EXPECT_EQ(run(FILTER_HQ3X, p).pixel(0, 0), 0x4210u);
}

TEST_F(HqFilters, TwoXSBrightnessThreshold) {
    // C = (0, 0, 8), brightness 16. With (0, 0, 0) at N and (8, 0, 0) at E the range is
    // 24 and the threshold 10: N differs (16), E does not (8): pattern 0x02.
    const u32 c = 0x000008, black = 0, red = 0x080000;
    ScreenPicture p = neighbourhood(32, c, {c, black, c, c, red, c, c, c});
    FilterOutput out = run(FILTER_HQ2XS, p);
    EXPECT_EQ(cell(out, 2, 0), c); // code a: 3:1 of C and NW
    EXPECT_EQ(cell(out, 2, 1), c); // the mirror of 0x02 is 0x02: E took no part
    // A range of 16 is below the threshold whatever the colours: pattern 0, code b.
    p = neighbourhood(32, c, {c, black, c, c, c, c, c, c});
    out = run(FILTER_HQ2XS, p);
    EXPECT_EQ(cell(out, 2, 0), hqMix211_32(c, black, c));
    // The first and last columns see the pixels stored beside the rows, unlike HQ2x:
    // there they are one blue step off, too little to count, but mixed in.
    const u32 grey = 0x808080;
    p = flatPicture(32, 8, 8, 0x808088);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            p.setPixel(x, y, grey);
    const FilterOutput hq = run(FILTER_HQ2X, p), hqs = run(FILTER_HQ2XS, p);
    EXPECT_EQ(hq.pixel(15, 6), grey);
    EXPECT_EQ(hqs.pixel(15, 6), hqMix211_32(grey, grey, 0x808088)); // TR: 2:1:1 of C, N, E
    EXPECT_EQ(hqs.pixel(0, 6), hqMix211_32(grey, grey, 0x808088));  // TL: C, N, W
}

TEST_F(HqFilters, ThreeXWorkedPatterns) {
    const u32 c = 0x808080, k = 0x101010, w = 0xF8F8F8;
    for (bool alike : {true, false}) {
        SCOPED_TRACE(alike);
        // Pattern 10: w2 and w4 different from w5.
        const u32 w4 = alike ? k : w;
        ScreenPicture p = neighbourhood(32, c, {c, k, c, w4, c, c, c, c});
        const FilterOutput hq = run(FILTER_HQ3X, p);
        const u32 want[9] = {
            alike ? hq3xMix277_32(c, k, w4) : hq3xMix31_32(c, c),
            alike ? hq3xMix71_32(c, k) : c,
            hq3xMix31_32(c, c),
            alike ? hq3xMix71_32(c, w4) : c,
            c,
            hq3xMix31_32(c, c),
            hq3xMix31_32(c, c),
            hq3xMix31_32(c, c),
            hq3xMix211_32(c, c, c),
        };
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(cell(hq, 3, i), want[i]) << i;
        // HQ3xS takes every pair as alike.
        const FilterOutput hqs = run(FILTER_HQ3XS, p);
        EXPECT_EQ(cell(hqs, 3, 0), hq3xMix277_32(c, k, w4));
        EXPECT_EQ(cell(hqs, 3, 1), hq3xMix71_32(c, k));
    }
    // Pattern 255: alike edge neighbours blend into the corners, different ones do not.
    const u32 r = 0xF80000, g = 0x00F800, b = 0x0000F8, y = 0xF8F800;
    ScreenPicture p = neighbourhood(32, c, {0, 0, 0, 0, 0, 0, 0, 0});
    FilterOutput out = run(FILTER_HQ3X, p);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(cell(out, 3, i), i % 2 || i == 4 ? c : hq3xMix211_32(c, 0, 0)) << i;
    p = neighbourhood(32, w, {0, r, 0, g, b, 0, y, 0});
    out = run(FILTER_HQ3X, p);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(cell(out, 3, i), w) << i;
}

TEST_F(HqFilters, ThreeXSBrightnessThresholdIn565) {
    // 565 brightness: (red x 8 + green x 4) x 3 + blue x 16; a green step is 12, a blue 16.
    auto px = [](u32 r, u32 g6, u32 b) { return r << 11 | g6 << 5 | b; };
    const u32 c = px(8, 20, 8);
    const u32 plus4 = px(8, 19, 9), minus16 = px(8, 20, 7), plus12 = px(8, 21, 8),
              minus8 = px(7, 20, 9);
    // Range 20, threshold 8: 4 away is alike, 16 away different (pattern 0x08).
    ScreenPicture p = neighbourhood(565, c, {c, plus4, c, minus16, c, c, c, c});
    FilterOutput out = run(FILTER_HQ3XS, p);
    EXPECT_EQ(cell(out, 3, 0), c);                    // corner A: 3:1 of w5, w1
    EXPECT_EQ(cell(out, 3, 1), hqMix31_16(c, plus4)); // edge a
    // 12 away is different, 8 away alike (pattern 0x02).
    p = neighbourhood(565, c, {c, plus12, c, minus8, c, c, c, c});
    out = run(FILTER_HQ3XS, p);
    EXPECT_EQ(cell(out, 3, 0), c);                     // corner A
    EXPECT_EQ(cell(out, 3, 1), c);                     // edge c
    EXPECT_EQ(cell(out, 3, 3), hqMix31_16(c, minus8)); // c10 reads edge a through the mirror
}

TEST_F(HqFilters, ThreeXSAt16BitsReadsAroundThePicture) {
    for (int format : {565, 32}) {
        SCOPED_TRACE(format);
        // Around a white picture, pixels one blue step darker: alike, but mixed in by
        // 16-bit HQ3xS, which reads them; the others repeat the edge rows and columns.
        const u32 white = format == 32 ? 0xF8F8F8 : 0xFFFF;
        const u32 around = format == 32 ? 0xF8F8F0 : 0xFFFE;
        useScreenFormat(format);
        ScreenPicture p = flatPicture(format, 8, 4, around);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                p.setPixel(x, y, white);
        const FilterOutput hq = run(FILTER_HQ3X, p), hqs = run(FILTER_HQ3XS, p);
        EXPECT_EQ(hq.pixel(9, 0), white);
        EXPECT_EQ(hqs.pixel(9, 0) != white, format == 565);
        EXPECT_EQ(hqs.pixel(9, 11) != white, format == 565); // the row after the picture
        EXPECT_EQ(hqs.pixel(9, 6), white);
    }
}

} // namespace
