/*
 * Checks the sprite line drawer: pixel budget, placement, priority, mosaic, the OBJ window and the
 * reuse of sprite lists between lines. Most tests set attributes and texels, call drawLine and
 * read objLineBuffer, whose low halfword is the colour and whose upper bits carry priority and
 * flags. Because the palette maps each index to itself, a colour read back is the texel value that
 * was written. One test goes through renderLine instead, to see sprites composed with a
 * background.
 */
#include <gtest/gtest.h>

#include "gba/video_sprites.h"
#include "video_test_support.h"

namespace {

// Sprite palette entry i holds colour i; 256-colour sprite texels are written with one-
// dimensional mapping from tile 0, texel (tx, ty) of a w-wide sprite holding value(tx, ty).
class VideoSprites : public VideoTest {
protected:
    // The base set-up runs first, then all sprites are hidden so that a test sees just those it
    // places.
    void SetUp() override {
        VideoTest::SetUp();
        hideSprites();
        for (int i = 0; i < 256; i++)
            objPalette(i, u16(i));
    }
    // Tile numbers count 32-byte units while a 256-colour tile takes 64 bytes, so neighbouring 8 x
    // 8 sprites in these tests use tiles 0, 2 and 4.
    template <typename Value> static void texels256(int tile, int w, int h, Value value) {
        const u32 stride = u32(w) / 4;
        for (int ty = 0; ty < h; ty++)
            for (int tx = 0; tx < w; tx++) {
                // Tiles of a sprite follow each other row by row, and stride is the length of one
                // tile row in 32-byte units. Texel (9, 10) of a 16-wide sprite at tile 0: stride
                // 4, so 128 + 64 + 16 + 1 = 209.
                const u32 at = u32(tile) * 32 + u32(ty >> 3) * stride * 32 + u32(tx >> 3) * 64 +
                               u32(ty & 7) * 8 + u32(tx & 7);
                vramByte(0x10000 + at, u8(value(tx, ty)));
            }
    }
    // Calls the sprite drawer directly, so no background or mixing takes part; VCOUNT must be set
    // first because it selects the line.
    static void drawLine(int line) {
        VCOUNT = u16(line);
        gbaDrawSprites();
    }
    static u32 obj(int x) { return objLineBuffer[x]; }
    static u16 objColor(int x) { return u16(objLineBuffer[x] & 0xFFFF); }
};

} // namespace

TEST_F(VideoSprites, BudgetOfTwentyWideSprites) {
    display(0x1040);
    texels256(0, 64, 32, [](int, int) { return 7; });
    for (int s = 0; s < 19; s++)
        sprite(s, 0x6000 | 0, 0xC000 | 0, 0); // 64 x 32, 256 colours, x = 0
    sprite(19, 0x6000, 0xC000 | 100, 0);
    sprite(20, 0x6000, 0xC000 | 180, 0);
    drawLine(0);
    // spriteBudgetLeft[n] is what remains before sprite n is drawn. Nineteen sprites use 19 * 64 =
    // 1216 pixels, which leaves ten for sprite 19: columns 100 to 109.
    EXPECT_EQ(spriteBudgetLeft[19], kSpriteBudget - 19 * 64);
    EXPECT_EQ(objColor(109), 7) << "ten pixels of the twentieth sprite";
    EXPECT_EQ(obj(110), kTransparentPixel);
    EXPECT_EQ(obj(180), kTransparentPixel) << "nothing after";
    // Bit 5 frees the horizontal blank for other use, which gives sprites a different budget;
    // entry 0 shows it before anything is charged.
    display(0x1060);
    drawLine(0);
    EXPECT_EQ(spriteBudgetLeft[0], kSpriteBudgetHBlankFree);
}

TEST_F(VideoSprites, BudgetHoldsAllSmallSprites) {
    display(0x1040);
    texels256(0, 8, 8, [](int, int) { return 5; });
    for (int s = 0; s < 127; s++)
        sprite(s, 0x2000, 0, 0);
    // The 127 sprites before it use only 127 * 8 = 1016 pixels, so the last one is still drawn.
    sprite(127, 0x2000, 200, 0);
    drawLine(0);
    EXPECT_EQ(objColor(200), 5);
    EXPECT_EQ(spriteBudgetLeft[127], kSpriteBudget - 127 * 8);
}

TEST_F(VideoSprites, AffineDoubleSizeCost) {
    display(0x1040);
    spriteParameters(0, 0x100, 0, 0, 0x100);
    sprite(0, 0x2000 | 0x0300, 0x8000, 0); // 32 x 32, double size: a 64-wide field
    drawLine(0);
    // A rotated sprite costs 10 plus two per column of its field, and the field counts doubled: 10
    // + 2 * 64 = 138.
    EXPECT_EQ(spriteBudgetLeft[1], kSpriteBudget - (10 + 2 * 64));
}

TEST_F(VideoSprites, PlacementWrapsAroundTheScreen) {
    display(0x1040);
    texels256(0, 64, 64, [](int tx, int ty) { return 1 + tx + (ty == 63 ? 100 : 0); });
    sprite(0, 0x2000 | 200, 0xC000 | 0, 0); // 64 x 64 at y = 200
    drawLine(7);
    EXPECT_EQ(objColor(0), 101) << "line 7 is the last sprite line 63";
    drawLine(8);
    EXPECT_EQ(obj(0), kTransparentPixel);
    drawLine(199);
    EXPECT_EQ(obj(0), kTransparentPixel);
    texels256(0, 16, 16, [](int tx, int) { return 1 + tx; });
    // Columns wrap at 512, so x = 500 puts the first 12 texel columns off the left edge and the
    // last four on columns 0 to 3.
    sprite(0, 0x2000, 0x4000 | 500, 0); // 16 x 16 at x = 500
    drawLine(0);
    EXPECT_EQ(objColor(0), 13) << "texel column 12 at screen column 0";
    EXPECT_EQ(objColor(3), 16);
    EXPECT_EQ(obj(4), kTransparentPixel);
    sprite(0, 0x2000 | 0xC000, 0xC000 | 50, 0); // shape 3: drawn as 8 x 8
    drawLine(0);
    EXPECT_EQ(objColor(57), 8);
    EXPECT_EQ(obj(58), kTransparentPixel);
    drawLine(8);
    EXPECT_EQ(obj(50), kTransparentPixel);
}

TEST_F(VideoSprites, PriorityAndOrder) {
    display(0x1040);
    texels256(0, 8, 8, [](int, int) { return 1; });
    texels256(2, 8, 8, [](int, int) { return 2; });
    texels256(4, 8, 8, [](int tx, int) { return tx < 4 ? 0 : 3; });
    sprite(0, 0x2000, 0, 2 << 10 | 0);  // priority 2, colour 1
    sprite(1, 0x2000, 2, 2 << 10 | 2);  // same priority, later: behind
    sprite(2, 0x2000, 20, 2 << 10 | 0); // priority 2, colour 1
    sprite(3, 0x2000, 22, 1 << 10 | 2); // later but priority 1: in front
    sprite(4, 0x2000, 40, 2 << 10 | 0);
    sprite(5, 0x2000, 40, 0 << 10 | 4); // transparent left half at priority 0
    drawLine(0);
    EXPECT_EQ(objColor(4), 1);
    EXPECT_EQ(objColor(9), 2);
    EXPECT_EQ(objColor(24), 2);
    // The top byte holds twice the priority here: 2 for priority 1, and 0 for the priority 0 pixel
    // checked next.
    EXPECT_EQ(obj(24) >> 24, 2u);
    // Sprite 5 is transparent at this column, yet its better priority is taken over by the pixel
    // sprite 4 has already drawn.
    EXPECT_EQ(obj(41), 0x00000000u | 1) << "moved to priority 0, colour kept";
    EXPECT_EQ(objColor(45), 3);
    // Modes 3-5 draw only tiles from 512 on.
    display(0x1043);
    drawLine(0);
    EXPECT_EQ(obj(4), kTransparentPixel);
    sprite(0, 0x2000, 0, 512);
    texels256(512, 8, 8, [](int, int) { return 9; });
    drawLine(0);
    EXPECT_EQ(objColor(0), 9);
}

TEST_F(VideoSprites, HorizontalMosaic) {
    display(0x1040);
    // The field holds the block width less one, so 3 means blocks of four columns, each showing
    // its first texel: columns 4 and 5 both show 5.
    io(0x4C, 3 << 8);
    texels256(0, 16, 8, [](int tx, int) { return tx == 6 ? 0 : tx + 1; });
    sprite(0, 0x2000 | 0x1000 | 0x4000, 0, 0); // 16 x 8, mosaic
    drawLine(0);
    for (int x : {0, 1, 2, 3})
        EXPECT_EQ(objColor(x), 1) << x;
    EXPECT_EQ(objColor(4), 5);
    EXPECT_EQ(objColor(5), 5);
    EXPECT_EQ(obj(6), kTransparentPixel) << "a transparent texel is not filled";
    EXPECT_EQ(objColor(8), 9);
}

TEST_F(VideoSprites, ObjWindowCoverage) {
    texels256(0, 8, 8, [](int tx, int) { return tx == 3 ? 1 : 0; });
    sprite(0, 0x2000 | 0x0800, 100, 3 << 10); // OBJ-window sprite at priority 3
    // Bit 15 turns the OBJ window on. Texel 3 is the only opaque one, so only column 103 is
    // marked, and the mark carries no priority.
    display(0x9040);
    drawLine(0);
    gbaDrawObjWindow();
    EXPECT_EQ(objWindowLineBuffer[103], 1u);
    EXPECT_EQ(objWindowLineBuffer[102], kTransparentPixel);
    EXPECT_EQ(obj(103), kTransparentPixel) << "never drawn as colour";
    EXPECT_EQ(spriteBudgetLeft[1], kSpriteBudget - 8) << "charged its clipped width";
    // With the bit off, the call must still clear the marks left from before.
    display(0x1040);
    gbaDrawObjWindow();
    EXPECT_EQ(objWindowLineBuffer[103], kTransparentPixel);
}

TEST_F(VideoSprites, TransparentTexelsLendTheirPriorityInTheComposedLine) {
    // BG0 at priority 1 everywhere (16-colour tile 1, index 1, palette colour 0x1234).
    palette(1, 0x1234);
    for (u32 i = 0; i < 32; i += 2)
        vramHalf(0x20 + i, 0x1111);
    for (int i = 0; i < 32; i++)
        vramHalf(0xE000 + u32(i) * 2, 1);
    io(0x08, 0x1C00 | 1);
    texels256(0, 8, 8, [](int, int) { return 7; });
    texels256(2, 8, 8, [](int, int) { return 0; });
    sprite(0, 0x2000, 0, 2 << 10 | 0); // priority 2: behind BG0
    sprite(1, 0x2000, 40, 3 << 10 | 0);
    display(0x1140);
    renderLine(0);
    EXPECT_EQ(mixed(3), 0x1234);
    sprite(2, 0x2000, 0, 0 << 10 | 2);           // later, transparent, priority 0
    sprite(3, 0x2000 | 0x0C00, 40, 3 << 10 | 0); // mode 3: drawn as a normal sprite
    renderLine(0);
    EXPECT_EQ(mixed(3), 7) << "the earlier sprite's pixels now cover BG0";
    EXPECT_EQ(mixed(43), 0x1234);
    EXPECT_EQ(obj(43) & kSemiTransparentBit, 0u);
}

// The sprites of a line are kept between lines; every way the attributes change (a bus
// write, a direct write as a state load makes, a change on consecutive lines, a change
// of other attributes) must show on the next line drawn.
TEST_F(VideoSprites, LineSpritesFollowEveryAttributeChange) {
    display(0x1040);
    texels256(0, 8, 8, [](int, int) { return 4; });
    texels256(2, 8, 8, [](int, int) { return 6; });
    enum How { kBus, kDirect, kNone };
    const struct {
        int line;
        How how;
        int y; // the sprite's new y, or -1 to hide it
        u16 attr2;
    } steps[] = {
        {0, kBus, 0, 0},      {1, kNone, 0, 0},   {7, kNone, 0, 0},     {8, kNone, 0, 0},
        {9, kBus, 5, 0},      {10, kBus, 8, 0},   {11, kBus, 12, 0},    {12, kNone, 12, 0},
        {19, kNone, 12, 0},   {20, kNone, 12, 0}, {30, kDirect, 28, 0}, {31, kNone, 28, 0},
        {35, kDirect, -1, 0}, {36, kNone, -1, 0}, {40, kBus, 250, 0},   {2, kNone, 250, 0},
        {3, kBus, 250, 2},    {2, kNone, 250, 2}, {159, kBus, 155, 0},  {150, kNone, 155, 0},
    };
    int y = -1;
    u16 attr2 = 0;
    for (const auto& st : steps) {
        if (st.how != kNone) {
            y = st.y;
            attr2 = st.attr2;
            const u16 a0 = y < 0 ? 0x0200 : u16(0x2000 | y);
            if (st.how == kBus) {
                sprite(0, a0, 16, attr2);
            } else {
                // Writing to oamBuffer bypasses the bus, so the drawer has to notice the change
                // without being told by a write.
                writeLe16(oamBuffer, a0);
                writeLe16(oamBuffer + 2, 16);
                writeLe16(oamBuffer + 4, attr2);
            }
        }
        drawLine(st.line);
        const int dy = (st.line - y + 256) & 255;
        const bool covered = y >= 0 && dy < 8;
        EXPECT_EQ(obj(19) != kTransparentPixel, covered) << "line " << st.line << " y " << y;
        if (covered) {
            EXPECT_EQ(objColor(19), attr2 ? 6 : 4) << "line " << st.line;
        }
    }
}
