/*
 * Checks the per-pixel arithmetic under the filters with single colours and no picture. The 16-bit
 * helpers take bare pixel values, so a test first selects the format through useScreenFormat or
 * setUpHqMasks, and that global choice governs the checks below it until the next call. Expected
 * values are worked out per channel and rounded down, so a carry between neighbouring channels
 * shows as a wrong constant.
 */
#include "filter_fixture.h"
#include "filters/filter_2xsai.h"
#include "filters/filter_simple.h"
#include "filters/hq_pixels.h"

namespace {

using FilterArith = FilterTest;

TEST_F(FilterArith, SaiAveragesAreExactPerChannelAndRoundDown) {
    const struct {
        int format;
        // In 565, 0x0821 is one in each channel, so its average with 0 floors to 0. Red 0xF800
        // with blue 0x001F gives 15 and 15, or 0x780F, and three reds to one blue give 23 and 7,
        // or 0xB807.
        u32 a, b, c, d, pair, four, threeToOne;
    } cases[] = {
        // 565 white and black: red and blue 31, green 63.
        {565, 0xFFFF, 0x0000, 0xFFFF, 0xFFFF, 0x7BEF, 0xBDF7, 0xBDF7},
        {565, 0x0821, 0x0821, 0x0821, 0x0821, 0x0821, 0x0821, 0x0821},
        {565, 0x0821, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000},
        {565, 0xF800, 0x001F, 0xF800, 0xF800, 0x780F, 0xB807, 0xB807},
        {555, 0x7FFF, 0x0000, 0x7FFF, 0x7FFF, 0x3DEF, 0x5EF7, 0x5EF7},
        {32, rgb32(31, 31, 31), 0, rgb32(31, 31, 31), rgb32(31, 31, 31), 0x7C7C7C, 0xBABABA,
         0xBABABA},
        {32, rgb32(3, 2, 1), rgb32(1, 2, 3), rgb32(0, 0, 0), rgb32(0, 0, 0), rgb32(2, 2, 2),
         rgb32(1, 1, 1), rgb32(2, 2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        useScreenFormat(c.format);
        EXPECT_EQ(averagePixelPair(c.a, c.b), c.pair);
        EXPECT_EQ(averagePixelPair(c.b, c.a), c.pair);
        EXPECT_EQ(averagePixelPair(c.a, c.a), c.a);
        // Four-way average of (a, b, c, d) with c = d = a in most rows: 3:1 of a, b.
        EXPECT_EQ(averageFourPixels(c.a, c.b, c.c, c.d), c.four);
        EXPECT_EQ(mixThreeToOne(c.a, c.b), averageFourPixels(c.a, c.a, c.a, c.b));
        // The two columns describe the same mix only when c and d equal a, so the other rows leave
        // the 3:1 constant out.
        if (c.c == c.a && c.d == c.a) {
            EXPECT_EQ(mixThreeToOne(c.a, c.b), c.threeToOne);
        }
    }
}

TEST_F(FilterArith, SimpleHalvingKeepsEveryChannelApart) {
    useScreenFormat(565);
    EXPECT_EQ(quarterPixel16(0xFFFF), 0x39E7u);
    EXPECT_EQ(halfPixel16(0xFFFF), 0x7BEFu);
    // The top red bit of a pixel survives the pair sum (it used to be carried out of a
    // 32-bit word holding two pixels).
    EXPECT_EQ(halfSumPixels16(0xFFFF, 0xFFFF), 0xF7DEu);
    // Each half is floored before the sum, 15 + 15 = 30 on red, while the mean adds back the low
    // bit both pixels share and returns 31.
    EXPECT_EQ(halfSumPixels16(0xF800, 0xF800), 0xF000u);
    EXPECT_EQ(meanPixels16(0xF800, 0xF800), 0xF800u);
    EXPECT_EQ(meanPixels16(0x0821, 0x0000), 0x0000u);
    EXPECT_EQ(meanPixels16(0xFFFF, 0x0000), 0x7BEFu);
    useScreenFormat(555);
    EXPECT_EQ(quarterPixel16(0x7FFF), 0x1CE7u);
    EXPECT_EQ(meanPixels16(0x7FFF, 0x7FFF), 0x7FFFu);
    useScreenFormat(32);
    // A blended 32-bit pixel may have low channel bits set: halving stays per byte.
    const struct {
        u32 p, half, quarter;
    } cases[] = {
        {0x000101FC, 0x0000007E, 0x0000003F},
        {0x00F8F8F8, 0x007C7C7C, 0x003E3E3E},
        {0x00070707, 0x00030303, 0x00010101},
    };
    // For 0x000101FC an unmasked shift would move the middle byte's 1 into the low byte and give
    // 0xFE there instead of 0x7E.
    for (const auto& c : cases) {
        EXPECT_EQ(halfPixel32(c.p), c.half) << std::hex << c.p;
        EXPECT_EQ(quarterPixel32(c.p), c.quarter) << std::hex << c.p;
    }
    EXPECT_EQ(meanPixels32(rgb32(31, 0, 30), rgb32(1, 0, 0)), rgb32(16, 0, 15));
}

TEST_F(FilterArith, HqColourTestBounds) {
    auto c32 = [](u32 r, u32 g, u32 b) { return r << 16 | g << 8 | b; };
    const struct {
        u32 pixel;
        // The first six rows pair up around limits: a channel sum of 192 passes and 193 differs,
        // red minus blue passes at 28 and not at 29, and green alone passes at 24 and not at 25.
        int differs;
    } againstBlack[] = {
        {c32(64, 64, 64), 0}, {c32(65, 64, 64), 1}, {c32(28, 14, 0), 0}, {c32(29, 15, 0), 1},
        {c32(0, 24, 0), 0},   {c32(0, 25, 0), 1},   {c32(7, 7, 7), 0},
    };
    for (const auto& c : againstBlack) {
        EXPECT_EQ(hqPixelsDiffer32(c.pixel, 0), c.differs) << std::hex << c.pixel;
        EXPECT_EQ(hqPixelsDiffer32(0, c.pixel), c.differs) << std::hex << c.pixel;
    }
    EXPECT_EQ(hqPixelsDiffer32(0xFF000000, 0), 0);
    setUpHqMasks(16);
    EXPECT_EQ(hqPixelsDiffer16(0x0020, 0x0000), 0); // the lowest green bit alone
    EXPECT_EQ(hqPixelsDiffer16(0x0000, 0x3800), 1);
    EXPECT_EQ(hqPixelsDiffer16(0x0000, 0x0800), 0);
    setUpHqMasks(15);
    EXPECT_EQ(hqPixelsDiffer16(0x8000, 0x0000), 0);           // bit 15 of 555
    EXPECT_EQ(hqPixelsDiffer16(0x1C00 | 0x20000, 0x0000), 1); // 56 on red; high bits ignored

    // The 3x test: the same rule on packed values, in either order.
    EXPECT_EQ(packYuvLike32(0), 0x8080u);
    // The top field is a quarter of the channel sum, 3 * 248 / 4 = 186; a grey leaves the two
    // lower bytes at their midpoint 0x80.
    EXPECT_EQ(packYuvLike32(0xF8F8F8), (186u << 16) | 0x8080u);
    const u32 pixels[] = {0, 0xF8F8F8, 0x080000, 0x000800, 0x400000, 0x003800, 0x00F800, 0x282828};
    for (u32 a : pixels)
        for (u32 b : pixels)
            EXPECT_EQ(hq3xPixelsDiffer32(a, b), hq3xPixelsDiffer32(b, a));
    EXPECT_FALSE(hq3xPixelsDiffer32(0x000000, 0x080000)); // one step in one byte
    EXPECT_FALSE(hq3xPixelsDiffer32(0x000000, 0x000008));
    setUpHqMasks(16);
    EXPECT_EQ(hq3xPixelsDiffer16(0x1234, 0x1234), 0);
}

TEST_F(FilterArith, HqMixesFloorEachChannel) {
    setUpHqMasks(15);
    EXPECT_EQ(hqMix31_16(0x7FFF, 0), 0x5EF7u);
    EXPECT_EQ(hqMix211_16(0xFFFF, 0xFFFF, 0xFFFF), 0x7FFFu); // bit 15 cleared in 555
    setUpHqMasks(16);
    const u32 white = 0xFFFF;
    // The mixes run while this table is initialised, so the 565 masks must already be set. The
    // digits in a name act as weights over their sum: 14:1:1 of white and two blacks gives 31 * 14
    // / 16 = 27 on red and 63 * 14 / 16 = 55 on green.
    const struct {
        u32 got, want;
    } cases16[] = {
        {hqMix31_16(white, 0), 0xBDF7},         // 23, 47, 23
        {hqMix211_16(white, 0, 0), 0x7BEF},     // 15, 31, 15
        {hqMix611_16(white, 0, 0), 0xBDF7},     // 23, 47, 23
        {hqMix1411_16(white, 0, 0), 0xDEFB},    // 27, 55, 27
        {hqMix332_16(0, 0, white), 0x39E7},     // 7, 15, 7
        {hqMix521_16(white, 0, white), 0xBDF7}, // 6/8 of white: 23, 47, 23
        {hq3xMix71_16(white, 0), 0xDEFB},       // 27, 55, 27
        {hq3xMix277_16(0, white, white), 0xDEFB}, {hq3xMix11_16(white, 0), 0x7BEF},
    };
    for (const auto& c : cases16)
        EXPECT_EQ(c.got, c.want) << std::hex << c.got;
    // 255 * 3 / 4 floors to 191, or 0xBF, and hqMix31_32 returns a zero top byte even when the
    // input's is set.
    const struct {
        u32 got, want;
    } cases32[] = {
        {hqMix31_32(0xFFFFFFFF, 0), 0xBFBFBF},
        {hqMix211_32(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFF},
        {hqMix332_32(0x080808, 0x080808, 0), 0x060606},
        {hq3xMix31_32(0xF8F8F8, 0), 0xBABABA},
        {hq3xMix71_32(0xFFFFFFFF, 0), 0xDFDFDFDF}, // the top byte mixes too
        {hq3xMix277_32(0, 0xF8F8F8, 0xF8F8F8), 0xD9D9D9},
        {hq3xMix211_32(0xF8F8F8, 0, 0), 0x7C7C7C},
        {hq3xMix11_32(0xF8F8F8, 0x080808), 0x808080},
    };
    for (const auto& c : cases32)
        EXPECT_EQ(c.got, c.want) << std::hex << c.got;
}

} // namespace
