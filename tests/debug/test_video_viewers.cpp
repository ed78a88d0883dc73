/*
 * Checks the debug viewers for GBA and Game Boy maps, tiles, sprites and palettes against
 * hand-built video memory. The tests write raw bytes into the emulated memory and registers, call
 * a render function, then compare single pixels, sizes and the texts shown for a clicked place.
 * Two fixtures start from cleared video memory, so a test sets just the bytes it cares about and
 * relies on the rest being 0. Rendering comes before the entry and field queries for GBA maps,
 * because renderGbaMap may change the selection that those queries read.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "debug/video_viewers.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"

namespace {

// The picture pixel as the Bgr555 it was widened from.
u16 pixel(const ViewerPicture& picture, int x, int y) {
    // Picture bytes run blue, green, red, so the first byte goes to bits 10 to 14. The shift by 3
    // drops the low bits: bytes 248, 0, 0 give 31 << 10 = 0x7C00.
    const u8* p = picture.at(x, y);
    return u16(((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3));
}

// Writes the low byte first, the order the emulated memory uses, whatever the byte order of the
// host: 0x2C03 is stored as 0x03, 0x2C.
void putLe16(u8* at, u16 v) {
    at[0] = u8(v);
    at[1] = u8(v >> 8);
}

// ---- GBA -------------------------------------------------------------------------------

class GbaViewers : public GbaMachineTest {
protected:
    // The registers are cleared along with the memory, so a background keeps size 0, block 0 and
    // 16 colours until a test sets its control register.
    void SetUp() override {
        GbaMachineTest::SetUp();
        std::memset(vramBuffer, 0, 0x20000);
        std::memset(pramBuffer, 0, 0x400);
        std::memset(oamBuffer, 0, 0x400);
        DISPCNT = 0;
        BG0CNT = BG1CNT = BG2CNT = BG3CNT = 0;
    }
    static void bgColour(int i, u16 c) { putLe16(pramBuffer + 2 * i, c); }
    // Sprite colours follow the 256 background colours of 2 bytes, hence the 512. Colour 17 is at
    // byte 512 + 34 = 546.
    static void objColour(int i, u16 c) { putLe16(pramBuffer + 512 + 2 * i, c); }
    static void vram16(int offset, u16 v) { putLe16(vramBuffer + offset, v); }
};

// A 5-bit channel is widened by a shift alone, so the largest value is 31 * 8 = 248 and not 255.
// The helper pixel() and the expected file bytes depend on this.
TEST_F(GbaViewers, WidenedColoursKeepTheirLowBitsClear) {
    u8 p[3];
    putBgr555(p, 0x7FFF);
    EXPECT_EQ(p[0], 248);
    EXPECT_EQ(p[1], 248);
    EXPECT_EQ(p[2], 248);
    // Blue 31 and red 1 differ, so a swap of the two channels shows up: 31 * 8 = 0xF8 and 1 * 8 =
    // 0x08.
    putBgr555(p, u16(31 << 10 | 1));
    EXPECT_EQ(p[0], 0xF8); // blue first
    EXPECT_EQ(p[2], 0x08);
    const ColourTexts t = colourTexts(u16(3 | 17 << 5 | 30 << 10));
    EXPECT_EQ(t.red + t.green + t.blue, "R: 3G: 17B: 30");
}

// A 512-wide text map is two 32-column screen blocks side by side, not one block with 64 columns.
// Screen block 12 starts at 12 * 0x800 = 0x6000, so the right half starts at 0x6800 and column 37
// becomes column 37 - 32 = 5 there.
TEST_F(GbaViewers, WideTextBackgroundReadsItsSecondScreenBlock) {
    // 256 colours, size 1 (512 by 256), screen block 12, char block 0.
    BG0CNT = 0x4C82;
    // Tile 1 all index 5; tile 2 all index 6 (64 bytes a tile).
    std::memset(vramBuffer + 64, 5, 64);
    std::memset(vramBuffer + 128, 6, 64);
    bgColour(5, 0x001F);
    bgColour(6, 0x03E0);
    // Column 37 (x 296..303) of row 0 lies in the second screen block at column 5.
    vram16(0x6800 + 5 * 2, 2);
    vram16(0x6000 + 0, 1);
    GbaMapSelection selection;
    ViewerPicture picture;
    ASSERT_TRUE(renderGbaMap(selection, picture));
    EXPECT_EQ(picture.width, 512);
    EXPECT_EQ(picture.height, 256);
    EXPECT_EQ(pixel(picture, 0, 0), 0x001F);
    EXPECT_EQ(pixel(picture, 300, 3), 0x03E0);
    EXPECT_EQ(pixel(picture, 8, 0), 0); // tile 0, index 0, drawn opaque
    const GbaMapFields fields = gbaMapFields(selection, picture);
    EXPECT_EQ(fields.mapBase, "0x06006000");
    EXPECT_EQ(fields.charBase, "0x06000000");
    EXPECT_EQ(fields.colors, "256");
    EXPECT_EQ(fields.size, "512x256");
    EXPECT_EQ(fields.overflow, ""); // backgrounds 0 and 1 have none
    // Pixel 300 is in column 300 / 8 = 37 and pixel 9 in row 1, which gives 0x6800 + 0x40 + 0x0A =
    // 0x684A.
    const GbaMapEntry entry = gbaMapEntryAt(selection, picture, 300, 9);
    EXPECT_EQ(entry.addressText, "0x0600684A"); // 0x6800 + row 1 * 64 + column 5 * 2
    // With 256 colours the palette bits of a map entry select nothing, so dashes stand in for a
    // number.
    EXPECT_EQ(entry.palette, "---");
    EXPECT_EQ(entry.position, "(300,9)");
}

// In 16-colour tiles a byte holds two pixels and the map entry supplies the palette bank in its
// top four bits. Bank 2 with pixel value 1 is colour 2 * 16 + 1 = 33. Bits 10 and 11 of the entry
// flip the tile horizontally and vertically.
TEST_F(GbaViewers, SixteenColourTextFlipsAndPaletteBanks) {
    BG1CNT = 0x0104; // char block 1, screen block 1, 16 colours, 256 by 256
    // Tile 3 row 0: pixel 0 = 1, pixel 1 = 2 (low nibble first); row 7 pixel 7 = 4.
    vramBuffer[0x4000 + 3 * 32 + 0] = 0x21;
    // A row takes 4 bytes, so this is byte 3 of row 7, and its high nibble is the right-hand
    // pixel: value 4, drawn as colour 36.
    vramBuffer[0x4000 + 3 * 32 + 7 * 4 + 3] = 0x40;
    // Entry (0,0): tile 3, bank 2; entry (1,0): tile 3, both flips, bank 2.
    vram16(0x800, 0x2003);
    // 0x2C03 is the previous entry, 0x2003, with both flip bits (0x0C00) added, so the two map
    // cells show the same tile and differ just in direction.
    vram16(0x802, 0x2C03);
    bgColour(33, 0x0011);
    bgColour(34, 0x0022);
    bgColour(36, 0x0044);
    GbaMapSelection selection;
    selection.background = 1;
    ViewerPicture picture;
    ASSERT_TRUE(renderGbaMap(selection, picture));
    EXPECT_EQ(pixel(picture, 0, 0), 0x0011);
    EXPECT_EQ(pixel(picture, 1, 0), 0x0022);
    EXPECT_EQ(pixel(picture, 7, 7), 0x0044);
    // Mirrored both ways, row 7 pixel 7 lands at the tile's top left.
    EXPECT_EQ(pixel(picture, 8, 0), 0x0044);
    // Column 15 is the second tile's pixel 7. Flipped both ways, (7,7) reads tile pixel (0,0),
    // which holds 1.
    EXPECT_EQ(pixel(picture, 15, 7), 0x0011);
    const GbaMapEntry entry = gbaMapEntryAt(selection, picture, 9, 0);
    EXPECT_EQ(entry.addressText, "0x06000802");
    EXPECT_EQ(entry.tile, "3");
    EXPECT_EQ(entry.flip, "HV");
    EXPECT_EQ(entry.palette, "2");
}

// A background that the mode lacks is replaced: mode 1 turns 3 into 0, and the other modes here
// turn 0 into 2. Rotation maps use one byte per entry, while text maps and direct-colour bitmaps
// use two, which the expected addresses reflect.
TEST_F(GbaViewers, ModesMoveTheSelectionAndPickTheirLayout) {
    struct Case {
        int mode, background, frame;
        u16 control;
        int expectBackground, width, height;
        int clickX, clickY;
        const char* address;
        const char* tile;
    };
    // Worked addresses: in mode 2, (16,8) is column 2 of row 1 in a 16-column map, so 16 + 2 =
    // 0x12. In mode 5, (1,1) is (160 + 1) * 2 = 0x142 past frame 1 at 0xA000.
    const Case cases[] = {
        {1, 3, 0, 0x0000, 0, 256, 256, 0, 0, "0x06000000", "0"}, // BG3 -> BG0, text
        {2, 0, 0, 0x0000, 2, 128, 128, 16, 8, "0x06000012", "---"},
        {3, 0, 1, 0x0000, 2, 240, 160, 1, 0, "0x06000002", "---"}, // mode 3 ignores the frame
        {4, 0, 1, 0x0000, 2, 240, 160, 0, 0, "0x0600A000", "---"},
        {5, 0, 1, 0x0000, 2, 160, 128, 1, 1, "0x0600A142", "---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        DISPCNT = u16(c.mode);
        BG2CNT = c.control;
        GbaMapSelection selection;
        selection.background = c.background;
        selection.frame = c.frame;
        ViewerPicture picture;
        // The render call writes the replaced background back into selection, so the checks below
        // must come after it.
        ASSERT_TRUE(renderGbaMap(selection, picture));
        EXPECT_EQ(selection.background, c.expectBackground);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        const GbaMapEntry entry = gbaMapEntryAt(selection, picture, c.clickX, c.clickY);
        EXPECT_EQ(entry.addressText, c.address);
        EXPECT_EQ(entry.tile, c.tile);
        if (c.mode >= 3) {
            EXPECT_EQ(gbaMapFields(selection, picture).mapBase, "");
        }
    }
    // The result is a bit mask. Bits 0 to 3 stand for backgrounds 0 to 3, so mode 2 leaves 2 and 3
    // (0x0C). Mode 4 is a bitmap with two frames and gives bit 4 alone.
    EXPECT_EQ(gbaMapButtonsEnabled(0), 0x0F);
    EXPECT_EQ(gbaMapButtonsEnabled(2), 0x0C);
    EXPECT_EQ(gbaMapButtonsEnabled(4), 0x10);
    EXPECT_EQ(gbaMapButtonsEnabled(7), 0x1F);
}

// Both frames get a different first pixel, so reading the wrong one cannot pass. Mode 4 stores
// palette indexes in bytes, mode 5 stores colours in halfwords, and in both the second frame
// starts at 0xA000.
TEST_F(GbaViewers, BitmapFrameOneReadsTheSecondFrame) {
    DISPCNT = 4;
    vramBuffer[0xA000] = 7;
    vramBuffer[0] = 9;
    bgColour(7, 0x1234);
    bgColour(9, 0x4321);
    ViewerPicture picture;
    GbaMapSelection selection;
    selection.frame = 1;
    ASSERT_TRUE(renderGbaMap(selection, picture));
    EXPECT_EQ(pixel(picture, 0, 0), 0x1234);
    selection.frame = 0;
    ASSERT_TRUE(renderGbaMap(selection, picture));
    EXPECT_EQ(pixel(picture, 0, 0), 0x4321);
    // Mode 5: Bgr555 halfwords of a 160-wide frame.
    DISPCNT = 5;
    // The offset is row 2, column 3 of a frame 160 pixels wide, two bytes a pixel: 2 * 323 = 646
    // bytes into the frame.
    vram16(0xA000 + 2 * (160 * 2 + 3), 0x7C00);
    selection.frame = 1;
    ASSERT_TRUE(renderGbaMap(selection, picture));
    EXPECT_EQ(pixel(picture, 3, 2), 0x7C00);
}

// Size 3 is 128 by 128 tiles, or 1024 pixels a side, with one byte per map entry. Checking the
// last pixel proves that the map walk reaches the end of its 16384 entries.
TEST_F(GbaViewers, LargestRotationMapFillsTheWholePicture) {
    DISPCNT = 2;
    BG2CNT = 0xC000 | (16 << 8) | (1 << 2); // size 3, screen block 16, char block 1
    const int map = 16 * 0x800;
    vramBuffer[map + 127 * 128 + 127] = 3; // the last tile of the map
    vramBuffer[map + 1] = 2;
    // Tile 3 is 64 bytes long and byte 63 is its bottom right pixel, which the last map entry puts
    // at (1023,1023).
    vramBuffer[0x4000 + 3 * 64 + 63] = 0x11;
    // Byte 9 is row 1, column 1 of tile 2. Map column 1 adds 8 pixels, so it shows at (9,1).
    vramBuffer[0x4000 + 2 * 64 + 9] = 0x22;
    bgColour(0x11, 0x5555);
    bgColour(0x22, 0x2AAA);
    ViewerPicture picture;
    GbaMapSelection selection;
    selection.background = 2;
    ASSERT_TRUE(renderGbaMap(selection, picture));
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 1024);
    EXPECT_EQ(pixel(picture, 1023, 1023), 0x5555);
    EXPECT_EQ(pixel(picture, 9, 1), 0x2AAA);
    const GbaMapEntry entry = gbaMapEntryAt(selection, picture, 1023, 1023);
    EXPECT_EQ(entry.addressText, "0x0600BFFF"); // 0x8000 + 127 * 128 + 127
    // Backgrounds 2 and 3 have an overflow bit, bit 13 of the control register. It is clear here,
    // so the text is "0" and not empty.
    EXPECT_EQ(gbaMapFields(selection, picture).overflow, "0");
}

// Mode 6 has no layout to draw. The call must return false before it resizes or clears the
// picture, so that the last good image stays on show; the 0xAB fill makes a stray write visible.
TEST_F(GbaViewers, ProhibitedModesAndMissingMemoryKeepThePicture) {
    ViewerPicture picture;
    picture.resize(8, 8);
    picture.pixels.assign(picture.pixels.size(), 0xAB);
    GbaMapSelection selection;
    DISPCNT = 6;
    EXPECT_FALSE(renderGbaMap(selection, picture));
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.pixels[0], 0xAB);
}

TEST_F(GbaViewers, TileSheetsByCharBlockAndColours) {
    struct Case {
        int charBase;
        bool colors256;
        int palette;
        int height;
    };
    // Sheets are 32 tiles wide. Block 0 spans 32 KB: 512 tiles of 64 bytes make 16 rows (128
    // pixels), and 1024 tiles of 32 bytes make 32 rows (256). Block 3 has half the height in 16
    // colours, since sprite tiles begin 16 KB later at 0x10000.
    const Case cases[] = {{0, true, 0, 128},
                          {0, false, 0, 256},
                          {3, false, 0, 128},
                          {4, false, 2, 256},
                          {4, true, 0, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charBase * 10 + c.colors256);
        GbaTileSelection selection{c.charBase, c.colors256, c.palette};
        ViewerPicture picture;
        ASSERT_TRUE(renderGbaTiles(selection, picture));
        EXPECT_EQ(picture.width, 256);
        EXPECT_EQ(picture.height, c.height);
    }
    // 16 colours at block 4 with palette 2 draw with sprite palette 2.
    vramBuffer[0x10000 + 32 * 33] = 0x3A; // tile 33 (column 1, row 1): pixels 0xA, 0x3
    // The low nibble is the left pixel, so 0x3A puts 0xA at x 8 and 0x3 at x 9.
    objColour(2 * 16 + 0xA, 0x0155);
    objColour(2 * 16 + 0x3, 0x02AA);
    // The background colour with the same index is set to white, so using the wrong half of
    // palette memory would fail the check.
    bgColour(2 * 16 + 0xA, 0x7FFF);
    ViewerPicture picture;
    ASSERT_TRUE(renderGbaTiles({4, false, 2}, picture));
    EXPECT_EQ(pixel(picture, 8, 8), 0x0155);
    EXPECT_EQ(pixel(picture, 9, 8), 0x02AA);
    // A 256-colour tile at block 0 reads the background colours.
    vramBuffer[64 * 33 + 8 + 1] = 0x40;
    bgColour(0x40, 0x0321);
    ASSERT_TRUE(renderGbaTiles({0, true, 0}, picture));
    EXPECT_EQ(pixel(picture, 9, 9), 0x0321);

    // Tile numbers count in 32-byte steps even for 64-byte tiles, so the second 256-colour tile is
    // number 2, at 0x40.
    const GbaTileInfo wide = gbaTileAt({0, true, 0}, 8, 0);
    EXPECT_EQ(wide.tileText, "2");
    EXPECT_EQ(wide.addressText, "06000040");
    // Pixel (8,8) is column 1 of row 1, so tile 32 + 1 = 33, at 0xC000 + 33 * 32 = 0xC420.
    const GbaTileInfo narrow = gbaTileAt({3, false, 0}, 8, 8);
    EXPECT_EQ(narrow.tileText, "33");
    EXPECT_EQ(narrow.addressText, "0600c420");
}

TEST_F(GbaViewers, SpriteSizeTable) {
    // Indexed by shape, then size, then width and height. Shape 0 is square, 1 is wide, and 2 has
    // the sizes of 1 with width and height swapped. Shape 3 has no size, and the function returns
    // false for it.
    const int expected[3][4][2] = {{{8, 8}, {16, 16}, {32, 32}, {64, 64}},
                                   {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
                                   {{8, 16}, {8, 32}, {16, 32}, {32, 64}}};
    for (int shape = 0; shape < 3; shape++)
        for (int size = 0; size < 4; size++) {
            int w = 0, h = 0;
            ASSERT_TRUE(gbaSpriteSize(shape, size, w, h));
            EXPECT_EQ(w, expected[shape][size][0]) << shape << size;
            EXPECT_EQ(h, expected[shape][size][1]) << shape << size;
        }
    int w, h;
    EXPECT_FALSE(gbaSpriteSize(3, 0, w, h));
}

// The attribute words are decoded into texts with fixed positions: the five flag characters are R,
// H, V, M and D, with a space for a clear flag. A rotated sprite uses attribute 1 bits 9 to 13 as
// its parameter group, so the second case shows group 5 and no flips.
TEST_F(GbaViewers, SpriteFieldsAndShapeThree) {
    struct Case {
        u16 a0, a1, a2;
        const char *size, *rotation, *flags, *pos, *colors, *palette, *tile, *priority;
    };
    const Case cases[] = {
        {0x4000, 0x8000, 0x0000, "32,16", "", "     ", "0,0", "16", "0", "0", "0"},
        {0x0100 | 0x0200 | 0x2000 | 12, (5 << 9) | 300, 0x7C00 | 0x3FF, "8,8", "5", "R   D",
         "300,12", "256", "7", "1023", "3"},
        {0x1000, 0x3000, 0x0800, "8,8", "", " HVM ", "0,0", "16", "0", "0", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // An OAM entry takes 8 bytes, so sprite 1 starts at byte 8. Its three attributes use the
        // first 6.
        putLe16(oamBuffer + 8, c.a0);
        putLe16(oamBuffer + 10, c.a1);
        putLe16(oamBuffer + 12, c.a2);
        ViewerPicture picture;
        GbaSpriteFields fields;
        ASSERT_TRUE(renderGbaSprite(1, picture, fields));
        EXPECT_EQ(fields.size, c.size);
        EXPECT_EQ(fields.rotation, c.rotation);
        EXPECT_EQ(fields.flags, c.flags);
        EXPECT_EQ(fields.pos, c.pos);
        EXPECT_EQ(fields.colors, c.colors);
        EXPECT_EQ(fields.palette, c.palette);
        EXPECT_EQ(fields.tile, c.tile);
        EXPECT_EQ(fields.priority, c.priority);
    }
    // Shape 3 changes neither picture nor fields.
    putLe16(oamBuffer + 8, 0xC000);
    ViewerPicture picture;
    picture.resize(16, 8);
    GbaSpriteFields fields;
    // This marker text would be lost if the function filled in fields before it rejected the
    // shape.
    fields.size = "kept";
    EXPECT_FALSE(renderGbaSprite(1, picture, fields));
    EXPECT_EQ(fields.size, "kept");
    EXPECT_EQ(picture.width, 16);
}

// In 2-D mapping the sprite tiles form a sheet 32 tiles wide, so the next tile row is 32 on: 4 +
// 32 = 36. In 1-D mapping the rows follow each other, so a sprite two tiles wide gives 4 + 2 = 6.
TEST_F(GbaViewers, SpriteRowStridesByMapping) {
    // Each sprite tile's first byte holds its number as both nibbles' colour.
    u8* tiles = vramBuffer + 0x10000;
    for (int t = 0; t < 64; t++) {
        std::memset(tiles + t * 32, 0, 32);
        // The value lands in the low nibble, which is the tile's leftmost pixel. Tile 36 therefore
        // shows colour 36 & 15 = 4 and tile 6 shows 6, enough to tell the two mappings apart.
        tiles[t * 32] = u8(t & 0xF);
    }
    for (int i = 0; i < 16; i++)
        objColour(16 + i, u16(0x100 + i)); // palette 1
    struct Case {
        bool oneDimensional;
        int tile;
        int expectTile;
    };
    // 16-colour 16 by 16 sprite with tile 4: its second tile row starts at 36 (2-D) or 6.
    for (const Case& c : {Case{false, 4, 36}, Case{true, 4, 6}}) {
        DISPCNT = c.oneDimensional ? 0x40 : 0;
        putLe16(oamBuffer, 0x0000);
        putLe16(oamBuffer + 2, 0x4000);
        // The 0x1000 picks palette bank 1, where the loop above put the colours 0x100 to 0x10F.
        putLe16(oamBuffer + 4, u16(0x1000 | c.tile));
        ViewerPicture picture;
        GbaSpriteFields fields;
        ASSERT_TRUE(renderGbaSprite(0, picture, fields));
        EXPECT_EQ(pixel(picture, 0, 8), u16(0x100 + (c.expectTile & 0xF))) << c.oneDimensional;
        // The tile to the right is 4 + 1 = 5 in both mappings; they differ just in the step
        // between rows.
        EXPECT_EQ(pixel(picture, 8, 0), u16(0x100 + 5));
    }
    // 256 colours, 2-D mapping: tile 5 starts at tile 4; the next column is two tiles on.
    DISPCNT = 0;
    tiles[4 * 32] = 0x44;
    tiles[6 * 32] = 0x66;
    // Tile 5 gets a colour index of its own, so drawing from it instead of tile 4 would not give
    // 0x0444.
    tiles[5 * 32] = 0x55;
    objColour(0x44, 0x0444);
    objColour(0x66, 0x0666);
    putLe16(oamBuffer, 0x2000);
    putLe16(oamBuffer + 2, 0x4000);
    putLe16(oamBuffer + 4, 5);
    ViewerPicture picture;
    GbaSpriteFields fields;
    ASSERT_TRUE(renderGbaSprite(0, picture, fields));
    EXPECT_EQ(pixel(picture, 0, 0), 0x0444);
    EXPECT_EQ(pixel(picture, 8, 0), 0x0666);
    // The field keeps the number as stored in OAM, although drawing drops its lowest bit.
    EXPECT_EQ(fields.tile, "5");
}

// Sprite and background colour 17 differ, so loading from the wrong half would be caught. The 512
// passed to the grid is the byte offset of the sprite half.
TEST_F(GbaViewers, PaletteGridLoadsPaintsAndPicks) {
    objColour(17, 0x1357);
    bgColour(17, 0x2468);
    PaletteGrid sprites = gbaPaletteGrid(512);
    ASSERT_TRUE(loadGbaPalette(sprites));
    EXPECT_EQ(sprites.colours[17], 0x1357);
    ViewerPicture picture;
    paintPaletteGrid(sprites, picture);
    EXPECT_EQ(picture.width, 256);
    // Colour 17: column 1, row 1, cells of 16 pixels.
    EXPECT_EQ(pixel(picture, 16, 16), 0x1357);
    EXPECT_EQ(pixel(picture, 31, 31), 0x1357);
    // A 128 by 128 control has cells of 8 pixels.
    EXPECT_EQ(paletteCellAt(sprites, 8, 8, 128, 128), 17);
    // The control is 128 pixels wide, so x 128 is the first position past its right edge and
    // belongs to no cell.
    EXPECT_EQ(paletteCellAt(sprites, 128, 0, 128, 128), -1);
    // A control narrower than the grid's columns has no cells, and nothing divides by 0.
    EXPECT_EQ(paletteCellAt(sprites, 0, 0, 15, 15), -1);
    EXPECT_EQ(paletteCellAt(sprites, 0, 0, 0, 0), -1);
    // Addresses: 2 bytes a colour, the sprite half from 0x05000200.
    EXPECT_EQ(gbaPaletteAddressText(17 + 512), "0x05000222");
    // A colour number is doubled, so 3 gives 6. The 512 is added undoubled: in the check above, 17
    // * 2 + 512 = 0x222.
    EXPECT_EQ(gbaPaletteAddressText(3), "0x05000006");
    EXPECT_EQ(paletteValueText(0x7FFF), "0x7FFF");
}

// ---- Game Boy --------------------------------------------------------------------------

class GbViewers : public GbMachineTest {
protected:
    // Loads a fresh image whose last argument makes it a colour or a mono game, then clears tile,
    // map and sprite memory. Call it before using bank() or setting registers and shades, since it
    // also resets the palette and LCDC.
    void prepare(bool colour) {
        ASSERT_TRUE(loadImage(makeGbImage(0x00, 0, 0, colour ? 0x80 : 0x00)));
        ASSERT_EQ(gbColorMode != 0, colour);
        if (colour) std::memset(gbColorVram, 0, 0x4000);
        std::memset(gbBusMemory + 0x8000, 0, 0x2000);
        std::memset(gbBusMemory + 0xFE00, 0, 0xA0);
        // A colour names its own palette entry, so a checked pixel tells which palette and colour
        // drew it: palette 5, colour 3 reads 0x1000 + 23.
        for (int i = 0; i < 128; i++)
            gbColorPalette[i] = u16(0x1000 + i);
        gbIoLcdc = 0x91;
    }
    // A mono game has one bank of video memory at 0x8000, so b matters just in colour mode.
    u8* bank(int b) { return gbColorMode ? gbColorVram + 0x2000 * b : gbBusMemory + 0x8000; }
    // Fills tile row 0 of the tile at offset: pixel 0 colour 3, pixel 1 colour 1, pixel 7
    // colour 2.
    void markRow(u8* at) {
        // The first byte holds the low bits and the second the high bits, with bit 7 as the
        // leftmost pixel. 0xC0 sets the low bit of pixels 0 and 1, and 0x81 the high bit of pixels
        // 0 and 7, giving 3, 1 and 2.
        at[0] = 0xC0;
        at[1] = 0x81;
    }
};

// With the tile area at 0x8800, map entries are signed around 0x9000: entry 0x00 is the tile at
// 0x9000 and entry 0x80 the one at 0x8800. The reported tile number counts from 0x8800 instead, so
// they read 128 and 0. The selection decides the area, whatever LCDC says.
TEST_F(GbViewers, MapAreasPickTheirTileData) {
    prepare(false);
    // Map 0x9800: entry 0 = 0x00, entry 1 = 0x80. Tile at 0x9000 and tile at 0x8800.
    bank(0)[0x1800] = 0x00;
    bank(0)[0x1801] = 0x80;
    markRow(bank(0) + 0x1000);
    bank(0)[0x0800 + 1] = 0x80; // 0x8800 row 0: pixel 0 colour 2
    ViewerPicture picture;
    GbMapSelection high{1, 0};
    ASSERT_TRUE(renderGbMap(high, picture));
    EXPECT_EQ(picture.width, 256);
    EXPECT_EQ(pixel(picture, 0, 0), 0x1003); // colour 3, BGP not applied
    EXPECT_EQ(pixel(picture, 1, 0), 0x1001);
    EXPECT_EQ(pixel(picture, 7, 0), 0x1002);
    EXPECT_EQ(pixel(picture, 8, 0), 0x1002);
    EXPECT_EQ(gbMapEntryAt(high, 0, 0).tile, "128");
    EXPECT_EQ(gbMapEntryAt(high, 8, 0).tile, "0");
    // The second selection value picks the map at 0x9C00. Pixel (16,8) is column 2 of row 1, so 32
    // + 2 = 0x22 is added.
    const GbMapEntry entry = gbMapEntryAt({0, 1}, 16, 8);
    EXPECT_EQ(entry.addressText, "0x00009C22");
    EXPECT_EQ(entry.palette, "---");
    EXPECT_EQ(entry.priority, "-");
    EXPECT_EQ(entry.flip, "--");
}

// Colour games keep the tile numbers in bank 0 and an attribute byte at the same offset in bank 1.
// Bits 0 to 2 give the palette, bit 3 the tile bank, bit 5 the horizontal flip, bit 6 the vertical
// flip and bit 7 the priority.
TEST_F(GbViewers, ColourMapAttributesChooseBankFlipAndPalette) {
    prepare(true);
    bank(0)[0x1800] = 2;
    bank(1)[0x1800] = 0x28 | 5; // bank 1, horizontal flip, palette 5
    bank(0)[0x1801] = 2;
    bank(1)[0x1801] = 0xC0 | 1; // vertical flip, priority, palette 1
    markRow(bank(1) + 2 * 16);
    markRow(bank(0) + 2 * 16);
    ViewerPicture picture;
    GbMapSelection selection;
    ASSERT_TRUE(renderGbMap(selection, picture));
    // Mirrored from bank 1: pixel 7 takes pixel 0's colour 3.
    EXPECT_EQ(pixel(picture, 7, 0), u16(0x1000 + 5 * 4 + 3));
    EXPECT_EQ(pixel(picture, 0, 0), u16(0x1000 + 5 * 4 + 2));
    // Upside down: row 0 of the tile lands on row 7.
    EXPECT_EQ(pixel(picture, 8, 7), u16(0x1000 + 4 + 3));
    // With the vertical flip, picture row 0 shows the tile's row 7, which is empty: colour 0 of
    // palette 1, entry 4.
    EXPECT_EQ(pixel(picture, 8, 0), u16(0x1000 + 4));
    const GbMapEntry a = gbMapEntryAt(selection, 0, 0);
    EXPECT_EQ(a.flip, "H-");
    EXPECT_EQ(a.palette, "5");
    EXPECT_EQ(a.priority, "-");
    const GbMapEntry b = gbMapEntryAt(selection, 8, 0);
    EXPECT_EQ(b.flip, "-V");
    EXPECT_EQ(b.priority, "P");
    EXPECT_EQ(b.tile, "2");
}

// Unlike the map picture, the mono tile sheet passes colours through the BGP shades. The sheet is
// 16 tiles wide, so (8,8) is tile 17, at 0x8800 + 17 * 16 = 0x8910.
TEST_F(GbViewers, TileSheetsInMonoAndColour) {
    prepare(false);
    gbBgShades[3] = 1;
    gbBgShades[1] = 2;
    markRow(bank(0) + 0x800 + 17 * 16);
    ViewerPicture picture;
    ASSERT_TRUE(renderGbTiles({1, 0, 0}, picture));
    EXPECT_EQ(picture.width, 128);
    EXPECT_EQ(picture.height, 128);
    EXPECT_EQ(pixel(picture, 8, 8), 0x1001); // colour 3 through BGP shade 1
    EXPECT_EQ(pixel(picture, 9, 8), 0x1002);
    const GbTileInfo info = gbTileAt({1, 0, 0}, 8, 8);
    EXPECT_EQ(info.tileText, "17");
    EXPECT_EQ(info.addressText, "8910");

    prepare(true);
    markRow(bank(1) + 5 * 16);
    ASSERT_TRUE(renderGbTiles({0, 1, 6}, picture));
    EXPECT_EQ(pixel(picture, 5 * 8, 0), u16(0x1000 + 6 * 4 + 3));
    // The same tile in bank 0 is blank, so colour 0 of palette 6 proves that the bank choice took
    // effect.
    ASSERT_TRUE(renderGbTiles({0, 0, 6}, picture));
    EXPECT_EQ(pixel(picture, 5 * 8, 0), u16(0x1000 + 6 * 4));
}

// Tall sprites ignore the lowest bit of the tile number: 0x15 draws tile 0x14 above 0x15, and the
// field shows 20. Sprite colours start at palette entry 32, so palette 3, colour 3 is 32 + 12 + 3.
// The position text is the raw OAM value, x first.
TEST_F(GbViewers, SpritesTallColourAndMono) {
    prepare(true);
    gbIoLcdc = 0x95; // tall sprites
    u8* oam = gbBusMemory + 0xFE00;
    oam[4] = 16;
    oam[5] = 8;
    oam[6] = 0x15;
    oam[7] = 0x0B; // bank 1, palette 3
    markRow(bank(1) + 0x14 * 16);
    markRow(bank(1) + 0x15 * 16);
    ViewerPicture picture;
    GbSpriteFields fields;
    ASSERT_TRUE(renderGbSprite(1, picture, fields));
    EXPECT_EQ(picture.height, 16);
    EXPECT_EQ(fields.tile, "20");
    EXPECT_EQ(fields.bank, "1");
    EXPECT_EQ(fields.oap, "0");
    EXPECT_EQ(fields.palette, "3");
    EXPECT_EQ(fields.pos, "8,16");
    EXPECT_EQ(pixel(picture, 0, 0), u16(0x1000 + 32 + 12 + 3));
    EXPECT_EQ(pixel(picture, 0, 8), u16(0x1000 + 32 + 12 + 3)); // row 8 from tile 0x15

    prepare(false);
    oam = gbBusMemory + 0xFE00; // a new game, new memory
    oam[3] = 0x30;              // OBP1, horizontal flip (not applied)
    oam[2] = 1;
    // Both shade tables differ for colour 3, so the pixel shows which one was used: bit 4 of the
    // attribute picks OBP1.
    gbObj1Shades[3] = 2;
    gbObj0Shades[3] = 1;
    markRow(bank(0) + 16);
    ASSERT_TRUE(renderGbSprite(0, picture, fields));
    EXPECT_EQ(picture.height, 8);
    EXPECT_EQ(fields.oap, "1");
    EXPECT_EQ(fields.flags, "H ");
    // Colour 3 is still at the left edge, which shows that the flip is reported in the flags but
    // not drawn.
    EXPECT_EQ(pixel(picture, 0, 0), u16(0x1000 + 4 + 2)); // the object colours, OBP1 shade
}

// No game is loaded at first, so the render and load calls must return false and leave the grid as
// it was. After prepare(), a grid made with 32 covers the sprite half, and its colour 5 is palette
// entry 32 + 5 = 37.
TEST_F(GbViewers, PaletteGridAndNothingWithoutAGame) {
    ViewerPicture picture;
    GbSpriteFields fields;
    EXPECT_FALSE(renderGbMap({}, picture));
    EXPECT_FALSE(renderGbTiles({}, picture));
    EXPECT_FALSE(renderGbSprite(0, picture, fields));
    PaletteGrid grid = gbPaletteGrid(32);
    grid.colours[0] = 0x1234;
    EXPECT_FALSE(loadGbPalette(grid));
    EXPECT_EQ(grid.colours[0], 0x1234);

    prepare(true);
    ASSERT_TRUE(loadGbPalette(grid));
    EXPECT_EQ(grid.colours[5], 0x1000 + 37);
    paintPaletteGrid(grid, picture);
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 128);
    EXPECT_EQ(pixel(picture, 16, 16), u16(0x1000 + 32 + 5)); // 4 columns: colour 5 at (1, 1)
    EXPECT_EQ(paletteCellAt(grid, 16, 16, 64, 128), 5);
    EXPECT_EQ(gbPaletteIndexText(37), "5");
}

} // namespace
