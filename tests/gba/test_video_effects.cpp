/*
 * Checks colour effects and window logic at two levels. Some tests call the blend, brighten,
 * darken and window helpers directly with worked cases; the blend scene tests set up palette,
 * video RAM and registers, then read the finished pixel of a rendered line. Those need the
 * registers written first, then display(), which settles the renderer, then renderLine(), and only
 * then mixed(). Register and sprite writes last through a test, so later steps build on earlier
 * ones.
 */
#include <gtest/gtest.h>

#include "gba/video_sprites.h"
#include "gba/video_windows.h"
#include "video_test_support.h"

TEST(VideoEffects, ArithmeticPerChannel) {
    struct Case {
        const char* name;
        int kind; // 0 alpha, 1 brighten, 2 darken
        u16 front, second;
        // For alpha, a and b weight front and second in sixteenths; the other two kinds use a
        // alone as their strength.
        u32 a, b;
        u16 expected;
    };
    // Fractions are dropped: alpha 8/8 on green 0 and 31 gives 248 / 16 = 15.5, so 15. Brighten 8
    // moves red 10 by (31 - 10) x 8 / 16 = 10.5, so to 20.
    const Case cases[] = {
        {"alpha 8/8", 0, rgb(31, 0, 10), rgb(31, 31, 0), 8, 8, rgb(31, 15, 5)},
        {"alpha 16/16 clamps", 0, rgb(20, 10, 31), rgb(20, 30, 1), 16, 16, rgb(31, 31, 31)},
        {"alpha 16/16 sums", 0, rgb(3, 10, 7), rgb(4, 5, 6), 16, 16, rgb(7, 15, 13)},
        {"alpha front only", 0, rgb(31, 17, 9), rgb(1, 2, 3), 16, 0, rgb(31, 17, 9)},
        {"alpha truncates", 0, rgb(1, 3, 31), rgb(0, 0, 0), 8, 8, rgb(0, 1, 15)},
        {"brighten 8", 1, rgb(10, 20, 31), 0, 8, 0, rgb(20, 25, 31)},
        {"brighten 16 white", 1, rgb(3, 0, 29), 0, 16, 0, rgb(31, 31, 31)},
        {"brighten 0", 1, rgb(3, 0, 29), 0, 0, 0, rgb(3, 0, 29)},
        {"darken 16 black", 2, rgb(31, 12, 1), 0, 16, 0, rgb(0, 0, 0)},
        {"darken 4", 2, rgb(31, 16, 8), 0, 4, 0, rgb(24, 12, 6)},
    };
    for (const Case& c : cases) {
        u32 got = 0;
        if (c.kind == 0) got = gbaBlendAlpha(c.front, c.second, c.a, c.b);
        if (c.kind == 1) got = gbaBrighten(c.front, c.a);
        if (c.kind == 2) got = gbaDarken(c.front, c.a);
        EXPECT_EQ(got & 0xFFFF, c.expected) << c.name;
    }
    // Bit 15 and the line-pixel flags play no part.
    EXPECT_EQ(gbaBrighten(0x8000 | 0x06000000 | rgb(10, 20, 31), 8) & 0xFFFF, rgb(20, 25, 31));
    // The whole word is compared here. With bit 31 set in the front pixel it comes back unblended,
    // where 8/8 would otherwise give rgb(2, 3, 4).
    EXPECT_EQ(gbaBlendAlpha(0x80000000 | rgb(1, 2, 3), rgb(4, 5, 6), 8, 8),
              0x80000000 | rgb(1, 2, 3));
    // Coefficient fields are five bits wide, so the table caps values above 16, as an index of 20
    // shows.
    EXPECT_EQ(blendCoefficients[20], 16u);
    EXPECT_EQ(blendCoefficients[15], 15u);
}

TEST(VideoEffects, WindowVerticalExtent) {
    struct Case {
        int top, bottom;
        int line;
        bool inside;
    };
    // The bottom line is exclusive, and a top below the bottom wraps: 40/20 covers 0-19 and
    // 40-159. Equal edges differ by position: 100/100 covers neither tested line, while 240/240,
    // past the last visible line, covers both of its own.
    const Case cases[] = {
        {40, 20, 0, true},      {40, 20, 19, true},   {40, 20, 20, false}, {40, 20, 39, false},
        {40, 20, 40, true},     {40, 20, 159, true},  {240, 240, 0, true}, {240, 240, 100, true},
        {100, 100, 100, false}, {100, 100, 0, false}, {10, 50, 9, false},  {10, 50, 10, true},
        {10, 50, 49, true},     {10, 50, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbaWindowCoversLine(u16(c.top << 8 | c.bottom), c.line), c.inside)
            << c.top << "/" << c.bottom << " line " << c.line;
}

namespace {
class VideoWindows : public VideoTest {};
} // namespace

TEST_F(VideoWindows, MaskPrecedenceAndColumns) {
    io(0x40, 200 << 8 | 40); // WIN0H wraps: columns 0-39 and 200-239
    io(0x42, 30 << 8 | 60);  // WIN1H 30-59
    io(0x44, 0 << 8 | 160);
    io(0x46, 0 << 8 | 160);
    io(0x48, 0x0201); // WININ: window 0 BG0, window 1 BG1
    io(0x4A, 0x0804); // WINOUT: outside BG2, OBJ window BG3
    display(0x7000 | 0x100);
    for (u32& px : objWindowLineBuffer)
        px = kTransparentPixel;
    objWindowLineBuffer[100] = 1;
    // Column 35 lies in window 0, window 1 and the OBJ window at once, so it tests the full
    // precedence.
    objWindowLineBuffer[35] = 1;
    u8 mask[240];
    // The mask builder takes no line argument, so the line is set by hand, inside both windows'
    // vertical range.
    VCOUNT = 10;
    gbaBuildWindowLineMask(mask);
    EXPECT_EQ(mask[0], 0x01);
    EXPECT_EQ(mask[35], 0x01) << "window 0 over window 1 and the OBJ window";
    EXPECT_EQ(mask[45], 0x02);
    EXPECT_EQ(mask[100], 0x08);
    EXPECT_EQ(mask[150], 0x04);
    EXPECT_EQ(mask[200], 0x01);
    io(0x40, 50 << 8 | 50); // left = right: no column
    gbaBuildWindowLineMask(mask);
    // With window 0 empty, column 50 falls to window 1 and column 0, covered before by the wrap,
    // to the outside region.
    EXPECT_EQ(mask[50], 0x02);
    EXPECT_EQ(mask[0], 0x04);
}

// A scene of BG0 (colour A, priority 1) over the backdrop (colour B), with a
// semi-transparent 8x8 sprite at column 0 whose colour is S.
class VideoBlendScene : public VideoTest {
protected:
    static constexpr u16 kBg = rgb(31, 0, 10);
    static constexpr u16 kBackdrop = rgb(31, 31, 0);
    static constexpr u16 kSprite = rgb(0, 31, 31);
    void SetUp() override {
        VideoTest::SetUp();
        hideSprites();
        palette(0, kBackdrop);
        palette(1, kBg);
        for (u32 i = 0; i < 32; i += 2)
            vramHalf(0x20 + i, 0x1111); // tile 1: index 1 everywhere
        for (int i = 0; i < 32; i++)
            vramHalf(0xE000 + i * 2, 1); // map row 0 of screen block 28: tile 1
        io(0x08, 0x1C00 | 1);            // BG0: screen base 28, priority 1
        objPalette(1, kSprite);
        for (u32 i = 0; i < 32; i += 2)
            vramHalf(0x10000 + i, 0x1111);
        // EVA and EVB are both 8, and EVY below is 8 too, so each effect works at half strength.
        io(0x52, 8 << 8 | 8);
        io(0x54, 8);
    }
    // Attribute 0 holds the semi-transparent mode and row 0; attribute 2 of zero gives tile 0 at
    // priority 0, in front of BG0.
    void semiTransparentSprite(int x) { sprite(0, 0x0400, u16(x), 0); }
};

TEST_F(VideoBlendScene, EffectsOnTheFrontPixel) {
    struct Case {
        const char* name;
        u16 bldmod;
        u16 layers; // DISPCNT layer bits
        int x;
        u16 expected;
    };
    // Column 20 is clear of the sprite and column 3 is inside it. In BLDMOD, 0x2041 reads as first
    // target BG0, effect 1, second target backdrop. The semi-transparent sprite blends with a
    // second target even under effect 0.
    const Case cases[] = {
        {"no effect", 0x0000, 0x0100, 20, kBg},
        {"alpha BG0 over backdrop", 0x2041, 0x0100, 20, rgb(31, 15, 5)},
        {"alpha, backdrop not second", 0x0141, 0x0100, 20, kBg},
        {"brighten BG0", 0x0081, 0x0100, 20, u16(gbaBrighten(kBg, 8))},
        {"darken BG0 only", 0x00C1, 0x0100, 20, u16(gbaDarken(kBg, 8))},
        {"darken, BG0 not first", 0x00C2, 0x0100, 20, kBg},
        {"backdrop blended with itself", 0x2060, 0x0000, 20, rgb(31, 31, 0)},
        {"semi sprite, effect 0", 0x0100, 0x1100, 3, u16(gbaBlendAlpha(kSprite, kBg, 8, 8))},
        {"semi sprite, no second target, brighten", 0x0090, 0x1100, 3,
         u16(gbaBrighten(kSprite, 8))},
        {"semi sprite, no second target, effect 1", 0x0050, 0x1100, 3, kSprite},
    };
    for (const Case& c : cases) {
        semiTransparentSprite(0);
        io(0x50, c.bldmod);
        display(c.layers);
        renderLine(0);
        EXPECT_EQ(mixed(c.x), c.expected) << c.name;
    }
    // The self-blend of the backdrop with EVA + EVB = 12: c x 12 / 16.
    io(0x52, 6 << 8 | 6);
    io(0x50, 0x2060);
    display(0);
    renderLine(0);
    // 31 x 12 / 16 = 23.25 gives 23; truncating each product separately would give 11 + 11 = 22.
    EXPECT_EQ(mixed(5), rgb(23, 23, 0));
}

TEST_F(VideoBlendScene, WindowEffectBitAndSemiTransparentSprites) {
    semiTransparentSprite(0);
    io(0x40, 0 << 8 | 100); // window 0 columns 0-99
    io(0x44, 0 << 8 | 160);
    io(0x48, 0x0031); // inside: BG0, OBJ, effects
    io(0x4A, 0x0011); // outside: BG0, OBJ, no effects
    io(0x50, 0x00C1); // darken BG0
    display(0x3100);
    renderLine(0);
    EXPECT_EQ(mixed(50), u16(gbaDarken(kBg, 8)));
    EXPECT_EQ(mixed(150), kBg) << "outside the window: no effect";
    // A semi-transparent sprite outside still blends with a second target behind it.
    semiTransparentSprite(150);
    io(0x50, 0x0100);
    display(0x3100);
    renderLine(0);
    EXPECT_EQ(mixed(152), u16(gbaBlendAlpha(kSprite, kBg, 8, 8)));
    // disableSfx: the plain renderer, windows ignored, semi-transparent sprites still blend.
    disableSfx = 1;
    // If windows still applied, this would hide every layer in columns 0-99, and column 50 would
    // show the backdrop instead of BG0.
    io(0x48, 0);
    display(0x3100);
    EXPECT_EQ(gbaLineRenderer, gbaRenderMode0Plain);
    renderLine(0);
    EXPECT_EQ(mixed(50), kBg);
    EXPECT_EQ(mixed(152), u16(gbaBlendAlpha(kSprite, kBg, 8, 8)));
}

TEST_F(VideoBlendScene, ObjWindowNeedsTheSpriteLayer) {
    sprite(0, 0x0800, 100, 0); // OBJ-window sprite over columns 100-107
    // Outside shows BG0 and the OBJ window shows nothing, so a working OBJ window uncovers the
    // backdrop.
    io(0x4A, 0x0001);
    display(0x8100);
    renderLine(0);
    EXPECT_EQ(mixed(103), kBg) << "sprite layer off: no OBJ window";
    display(0x9100);
    renderLine(0);
    EXPECT_EQ(mixed(103), kBackdrop);
    EXPECT_EQ(mixed(99), kBg);
}
