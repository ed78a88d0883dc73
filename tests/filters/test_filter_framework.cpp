/*
 * Checks the tables and shared state the filters depend on: lookup by number, name and depth, the
 * masks derived from the screen format, and the delta buffer. The depth is global and set by
 * buildColorLookup, which has to run before setUpFilterMasks or the masks describe the previous
 * display. The delta buffer lets some filters skip what the last frame already drew, so it is
 * refilled with 0xFF when a filter is chosen, the surface is recreated or the output size changes.
 */
#include <cstring>

#include "filter_fixture.h"
#include "filters/hq_pixels.h"
#include "gba/video_line.h"

namespace {

using FilterFramework = FilterTest;

TEST_F(FilterFramework, RegistryKnowsEveryKindByNumberAndName) {
    const struct {
        int kind;
        const char* key;
        int scale;
    } cases[] = {
        {0, "none", 1},        {1, "tvmode", 2},     {2, "2xsai", 2},         {3, "super2xsai", 2},
        {4, "supereagle", 2},  {5, "pixelate2x", 2}, {6, "motionblur", 2},    {7, "scale2x", 2},
        {8, "simple2x", 2},    {9, "bilinear", 2},   {10, "bilinearplus", 2}, {11, "scanlines", 2},
        {12, "hq2xs", 2},      {13, "hq2x", 2},      {14, "lq2x", 2},         {15, "hq3xs", 3},
        {16, "hq3x", 3},       {17, "simple3x", 3},  {18, "simple4x", 4},     {19, "pixelate3x", 3},
        {20, "pixelate4x", 4},
    };
    // A new filter kind stops the build here until it has a row; the rows list the numbers 0 to 20
    // in order.
    static_assert(std::size(cases) == kImageFilterKinds);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(imageFilterInfo(c.kind).key, c.key);
        EXPECT_EQ(imageFilterScale(c.kind), c.scale);
        EXPECT_EQ(findImageFilter(c.key), c.kind);
        const bool some = c.kind != FILTER_NONE;
        EXPECT_EQ(imageFilterFunction(c.kind, 16) != nullptr, some);
        EXPECT_EQ(imageFilterFunction(c.kind, 32) != nullptr, some);
        EXPECT_EQ(imageFilterFunction(c.kind, 24), nullptr);
    }
    // Names match whatever their case, and an unknown, empty or null name gives -1 rather than the
    // number of a real filter.
    EXPECT_EQ(findImageFilter("HQ3x"), FILTER_HQ3X);
    EXPECT_EQ(findImageFilter("hq4x"), -1);
    EXPECT_EQ(findImageFilter(""), -1);
    EXPECT_EQ(findImageFilter(nullptr), -1);
    // A stored value out of range reads as none.
    EXPECT_EQ(imageFilterInfo(21).kind, FILTER_NONE);
    EXPECT_EQ(imageFilterInfo(-1).kind, FILTER_NONE);
    EXPECT_EQ(imageFilterFunction(99, 32), nullptr);

    // The key motionblur also names image filter 6; blenders have their own lookup, so the two do
    // not collide.
    EXPECT_EQ(findFrameBlend("smart"), BLEND_SMART);
    EXPECT_EQ(findFrameBlend("motionblur"), BLEND_MOTION_BLUR);
    EXPECT_EQ(frameBlendFunction(BLEND_NONE, 32), nullptr);
    EXPECT_NE(frameBlendFunction(BLEND_SMART, 16), nullptr);
    EXPECT_EQ(frameBlendFunction(BLEND_SMART, 24), nullptr);
    EXPECT_EQ(frameBlendInfo(3).kind, BLEND_NONE);
}

TEST_F(FilterFramework, MaskSetUpFollowsTheDepthAndFormat) {
    const struct {
        int depth, format;
        // At 16 bits the half masks clear the lowest bit of each channel and the quarter masks the
        // lowest two, repeated for two pixels per word. For 565 that is 0xFFFF - 0x0821 = 0xF7DE
        // and 0xFFFF - 0x1863 = 0xE79C.
        u32 half, halfLow, quarter, quarterLow, lowBit;
        int hqFormat;
        u32 hqRedBlue, hqGreen;
    } cases[] = {
        {16, 565, 0xF7DEF7DE, 0x08210821, 0xE79CE79C, 0x18631863, 0x0821, 16, 0xF81F, 0x07E0},
        {16, 555, 0x7BDE7BDE, 0x04210421, 0x739C739C, 0x0C630C63, 0x0421, 15, 0x7C1F, 0x03E0},
        // At 32 bits the format argument does not matter.
        {32, 565, 0xFEFEFE, 0x010101, 0xFCFCFC, 0x030303, 0, 32, 0xFF00FF, 0xFF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Starting each case from the 565 masks gives the 32-bit row known MMX masks to find
        // unchanged.
        buildColorLookup(16, 11, 6, 0); // a 16-bit display ran before
        ASSERT_TRUE(setUpFilterMasks(565));
        const u64 blendMasks565 = mmxBlendMasks[0];
        buildColorLookup(c.depth, 19, 11, 3);
        ASSERT_TRUE(setUpFilterMasks(c.format));
        EXPECT_EQ(saiHalfMask, c.half);
        EXPECT_EQ(saiHalfLowBits, c.halfLow);
        EXPECT_EQ(saiQuarterMask, c.quarter);
        EXPECT_EQ(saiQuarterLowBits, c.quarterLow);
        EXPECT_EQ(halfMaskPair[0], c.half);
        EXPECT_EQ(halfMaskPair[1], c.half);
        EXPECT_EQ(pixelLowBitMask, c.lowBit);
        EXPECT_EQ(hqPixelFormat, c.hqFormat);
        EXPECT_EQ(hqRedBlueMask, c.hqRedBlue);
        EXPECT_EQ(hqGreenMask, c.hqGreen);
        if (c.depth == 16)
            EXPECT_EQ(mmxBlendMasks[0], u64(c.half) << 32 | c.half);
        else
            EXPECT_EQ(mmxBlendMasks[0], blendMasks565); // left as it was
    }
    // Unknown formats and depths change nothing.
    buildColorLookup(16, 11, 6, 0);
    // This call must succeed first, since the refused ones are judged by the 565 masks still being
    // in place afterwards.
    ASSERT_TRUE(setUpFilterMasks(565));
    EXPECT_FALSE(setUpFilterMasks(444));
    buildColorLookup(24, 19, 11, 3);
    EXPECT_FALSE(setUpFilterMasks(565));
    EXPECT_EQ(pixelLowBitMask, 0x0821u);
    EXPECT_EQ(saiHalfMask, 0xF7DEF7DEu);
    EXPECT_EQ(loadMmxBlendMasks(32), 1);
    // Zero means loaded: entry 3 now holds 0x0C63, the two lowest bits of each 555 channel, four
    // times over.
    EXPECT_EQ(loadMmxBlendMasks(555), 0);
    EXPECT_EQ(mmxBlendMasks[3], 0x0C630C630C630C63ull);
}

TEST_F(FilterFramework, FilterChoiceFillsTheDeltaBufferForEveryFilter) {
    std::vector<u8> d(kFilterDeltaBytes, 0);
    ImageFilterChoice c = chooseImageFilterFor(FILTER_NONE, 32, 240, 160, true, d.data());
    EXPECT_EQ(c.fn, nullptr);
    EXPECT_EQ(c.outputWidth, 240);
    EXPECT_EQ(d[0], 0);

    c = chooseImageFilterFor(FILTER_HQ3X, 16, 160, 144, true, d.data());
    EXPECT_EQ(c.fn, imageFilterFunction(FILTER_HQ3X, 16));
    EXPECT_EQ(c.scale, 3);
    EXPECT_EQ(c.outputWidth, 480);
    EXPECT_EQ(c.outputHeight, 432);
    EXPECT_EQ(d[0], 0xFF);
    EXPECT_EQ(d[kFilterDeltaBytes - 1], 0xFF);

    // No filter at 24 bits or in the modes that do not filter.
    EXPECT_EQ(chooseImageFilterFor(FILTER_2XSAI, 24, 240, 160, true, d.data()).fn, nullptr);
    c = chooseImageFilterFor(FILTER_2XSAI, 32, 240, 160, false, d.data());
    EXPECT_EQ(c.fn, nullptr);
    EXPECT_EQ(c.outputWidth, 240);
}

TEST_F(FilterFramework, DeltaRefillsWhenTheTargetIsRecreatedOrResized) {
    std::vector<u8> d(kFilterDeltaBytes, 0);
    chooseImageFilterFor(FILTER_PIXELATE_2X, 16, 240, 160, true, d.data());
    const struct {
        // Each step depends on the one before it, because noteFilterTarget compares with the size
        // it last knew, at first the 240 * 2 by 160 * 2 of the choice above.
        int w, h;
        bool recreated, fills;
    } steps[] = {
        {480, 320, false, false}, // the size the choice filled for
        {480, 320, true, true},   // a new surface holds none of the old output
        {480, 320, false, false}, {320, 288, false, true}, // the output size changed
        {320, 288, false, false},
    };
    for (const auto& s : steps) {
        // Clearing only the first bytes is enough, as d[0] alone tells whether the step refilled
        // the buffer.
        std::memset(d.data(), 0, 16);
        noteFilterTarget(d.data(), s.w, s.h, s.recreated);
        EXPECT_EQ(d[0] == 0xFF, s.fills) << s.w << "x" << s.h << " " << s.recreated;
    }
}

} // namespace
