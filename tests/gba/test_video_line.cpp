/*
 * Checks how one scanline is made: which renderer the registers select, which layer ends up in
 * front, and how the finished line reaches the screen buffer. Most tests write tiles, maps,
 * palettes and registers through the fixture's helpers, draw with renderLine and then read back
 * mixed pixels or the running affine state. CopyLayouts instead fills lineMixBuffer by hand and
 * sets VCOUNT itself, so it exercises the copy alone.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "gba/machine_setup.h"
#include "gba/video_backgrounds.h"
#include "video_test_support.h"

namespace {

class VideoLine : public VideoTest {
protected:
    // A 16-colour tile n (1-15) whose pixels are all index n, and a map row of it.
    static void solidTile(u32 charBase, int n) {
        // A halfword holds four 4-bit pixels, so 0x1111 * n repeats n in all four: n = 3 gives
        // 0x3333. Above 15 the digits would carry into each other.
        for (u32 i = 0; i < 32; i += 2)
            vramHalf(charBase + u32(n) * 32 + i, u16(0x1111 * n));
    }
    static void fillMap(u32 screenBase, int tile) {
        for (int i = 0; i < 32 * 32; i++)
            vramHalf(screenBase + u32(i) * 2, u16(tile));
    }
    // Text background bg showing tile `tile` from char base 0 everywhere, at a priority.
    static void textBackground(int bg, int tile, int priority) {
        // Each background gets its own 0x800-byte map, from 0xC000 for BG0 to 0xD800 for BG3,
        // clear of the low tiles and of the sprite tiles at 0x10000.
        const u32 screenBlock = 24 + u32(bg);
        fillMap(screenBlock * 0x800, tile);
        io(0x08 + 2 * u32(bg), u16(screenBlock << 8 | u32(priority)));
    }
};

} // namespace

TEST_F(VideoLine, RendererChoice) {
    struct Case {
        u16 dispcnt;
        u16 bldmod;
        u8 sfxOff;
        LineRenderer expected;
    };
    const Case cases[] = {
        {0x0000, 0x0000, 0, gbaRenderMode0Plain},   {0x0001, 0x0040, 0, gbaRenderMode1Effects},
        {0x2002, 0x0000, 0, gbaRenderMode2Windows}, {0x4003, 0x00C0, 0, gbaRenderMode3Windows},
        {0x8004, 0x0000, 0, gbaRenderMode4Windows}, {0x0005, 0x0080, 0, gbaRenderMode5Effects},
        {0x2005, 0x0080, 1, gbaRenderMode5Plain},   {0x0003, 0x003F, 0, gbaRenderMode3Plain},
    };
    for (const Case& c : cases) {
        // The other two inputs are set first, because the DISPCNT write makes the choice. Windows
        // win over effects (0x4003 with 0x00C0), and disableSfx = 1 gives the plain renderer even
        // with a window bit set (0x2005).
        disableSfx = c.sfxOff;
        io(0x50, c.bldmod);
        io(0, c.dispcnt);
        EXPECT_EQ(gbaLineRenderer, c.expected) << std::hex << c.dispcnt << " " << c.bldmod;
    }
    disableSfx = 0;
    io(0x50, 0);
    // Mode 4 puts a known renderer in place, so that modes 6 and 7 can be seen to leave it alone.
    io(0, 0x0004);
    io(0, 0x0006);
    EXPECT_EQ(gbaLineRenderer, gbaRenderMode4Plain) << "mode 6 keeps the previous renderer";
    io(0, 0x0007);
    EXPECT_EQ(gbaLineRenderer, gbaRenderMode4Plain);
}

TEST_F(VideoLine, ForcedBlankIsWhiteAndFreezesTheAffinePoint) {
    io(0x20, 0x100);
    io(0x22, 0x40); // PB: the point would move on every drawn line
    display(0x0401);
    renderLine(0);
    renderLine(1);
    const int x = bg2CurrentX;
    display(0x0481);
    renderLine(2);
    for (int i = 0; i < 240; i++)
        ASSERT_EQ(mixed(i), 0x7FFF) << i;
    EXPECT_EQ(bg2CurrentX, x);
    EXPECT_EQ(lastRenderedLine, 2);
}

TEST_F(VideoLine, FrontPixelByDepthKey) {
    hideSprites();
    palette(0, rgb(1, 1, 1));
    for (int n = 1; n <= 4; n++) {
        solidTile(0, n);
        // The red level tells which background won: 4, 8, 12 or 16 for BG0 to BG3.
        palette(n, rgb(n * 4, 0, 0));
    }
    objPalette(1, rgb(0, 31, 0));
    for (u32 i = 0; i < 32; i += 2)
        vramHalf(0x10000 + i, 0x1111);
    struct Case {
        const char* name;
        u16 dispcnt;
        int priorities[4];  // BG0-BG3
        int spritePriority; // -1: none
        u16 expected;
    };
    const Case cases[] = {
        {"nothing drawn: backdrop", 0x0000, {0, 0, 0, 0}, -1, rgb(1, 1, 1)},
        {"BG0 and BG2 at priority 0: BG0", 0x0500, {0, 0, 0, 0}, -1, rgb(4, 0, 0)},
        {"smaller priority wins", 0x0F00, {3, 2, 1, 2}, -1, rgb(12, 0, 0)},
        {"equal priority: lower number", 0x0C00, {0, 0, 1, 1}, -1, rgb(12, 0, 0)},
        {"sprite over equal background", 0x1100, {1, 0, 0, 0}, 1, rgb(0, 31, 0)},
        {"background 0 over sprite 1", 0x1100, {0, 0, 0, 0}, 1, rgb(4, 0, 0)},
        {"mode 1 never shows BG3", 0x0801, {0, 0, 0, 0}, -1, rgb(1, 1, 1)},
    };
    for (const Case& c : cases) {
        for (int bg = 0; bg < 4; bg++)
            textBackground(bg, bg + 1, c.priorities[bg]);
        // 0x0200 in attribute 0 hides the sprite, so the shifted -1 in attribute 2 has no effect.
        sprite(0, c.spritePriority < 0 ? 0x0200 : 0, 0, u16(c.spritePriority << 10));
        io(0x50, 0);
        display(0);
        display(c.dispcnt);
        renderLine(0);
        EXPECT_EQ(mixed(4), c.expected) << c.name;
    }
}

TEST_F(VideoLine, BitmapModesShowOnlyBg2) {
    // Text backgrounds set up in tile memory never show in modes 3-5.
    solidTile(0, 1);
    palette(1, rgb(31, 0, 0));
    textBackground(0, 1, 0);
    palette(0, rgb(0, 0, 9));
    // Mode 3 with only BG0 enabled, so the backdrop must show.
    display(0x0103);
    renderLine(0);
    EXPECT_EQ(mixed(0), rgb(0, 0, 9));
    // A direct-colour halfword with bit 15 is shown as without it.
    vramHalf(0, 0x8000 | rgb(3, 4, 5));
    display(0x0403);
    renderLine(0);
    EXPECT_EQ(mixed(0) & 0x7FFF, rgb(3, 4, 5));
    buildColorLookup(16, 11, 6, 0);
    gbaCopyLineToScreen();
    u16 a, b;
    std::memcpy(&a, screenBuffer + 242 * 2, 2);
    EXPECT_EQ(a, colorLookup16[rgb(3, 4, 5)]);
    EXPECT_EQ(colorLookup16[0x8000 | rgb(3, 4, 5)], colorLookup16[rgb(3, 4, 5)]);
    std::memcpy(&b, screenBuffer + (242 + 240) * 2, 2);
    EXPECT_EQ(b, 0) << "pixel 240 of a 16-bit row";
}

TEST_F(VideoLine, CopyLayouts) {
    // The largest value is 239 * 37 = 8843, so the mask cuts nothing and every pixel differs. The
    // 0x06 in the top byte is not colour and must not affect the lookup.
    for (int x = 0; x < 240; x++)
        lineMixBuffer[x] = 0x06000000u | u32(x * 37 & 0x7FFF);
    VCOUNT = 159;
    buildColorLookup(16, 11, 6, 0);
    std::memset(screenBuffer, 0xEE, kGbaScreenBytes);
    gbaCopyLineToScreen();
    for (int x = 0; x < 240; x++) {
        u16 v;
        std::memcpy(&v, screenBuffer + (160 * 242 + x) * 2, 2);
        ASSERT_EQ(v, colorLookup16[x * 37 & 0x7FFF]) << x;
    }
    EXPECT_EQ(screenBuffer[(160 * 242 + 241) * 2], 0xEE) << "pixel 241 is never written";

    buildColorLookup(32, 19, 11, 3);
    gbaCopyLineToScreen();
    for (int x = 0; x < 240; x++) {
        u32 v;
        std::memcpy(&v, screenBuffer + (160 * 241 + x) * 4, 4);
        ASSERT_EQ(v, colorLookup32[x * 37 & 0x7FFF]) << x;
    }

    buildColorLookup(24, 0, 8, 16);
    VCOUNT = 10;
    gbaCopyLineToScreen();
    for (int x = 0; x < 240; x++) {
        const u32 c = colorLookup32[x * 37 & 0x7FFF];
        const u8* p = screenBuffer + 10 * 720 + x * 3;
        ASSERT_EQ(p[0] | p[1] << 8 | p[2] << 16, int(c & 0xFFFFFF)) << x;
    }
    // Another depth writes nothing.
    std::memset(screenBuffer, 0xEE, kGbaScreenBytes);
    screenBitsPerPixel = 8;
    gbaCopyLineToScreen();
    EXPECT_EQ(screenBuffer[10 * 720], 0xEE);
}

TEST_F(VideoLine, ResetClearsTheRunningAffineState) {
    io(0x22, 0x40);
    display(0x0401);
    renderLine(0);
    renderLine(100);
    // These two checks make sure there is something to clear, or the zeros after the reset would
    // prove nothing.
    ASSERT_NE(bg2CurrentX, 0);
    ASSERT_EQ(lastRenderedLine, 100);
    gbaReset();
    EXPECT_EQ(bg2CurrentX, 0);
    EXPECT_EQ(lastRenderedLine, 0);
    EXPECT_EQ(gbaLineRenderer, gbaRenderMode0Plain);
}
