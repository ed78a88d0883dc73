#include <gtest/gtest.h>

#include "gba/video_backgrounds.h"
#include "video_test_support.h"

namespace {

// Palette entry i holds colour i, so a drawn pixel names its palette index.
class VideoBackgrounds : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        hideSprites();
        for (int i = 0; i < 256; i++)
            palette(i, u16(i));
    }
    // 256-colour tile t at a char base with every pixel index value.
    static void solidTile256(u32 charBase, int t, int value) {
        for (u32 i = 0; i < 64; i += 2)
            vramHalf(charBase + u32(t) * 64 + i, u16(value * 0x101));
    }
    static u32 bg(int n, int x) { return bgLineBuffers[n][x]; }
    static u16 bgColor(int n, int x) { return u16(bgLineBuffers[n][x] & 0xFFFF); }
};

} // namespace

TEST_F(VideoBackgrounds, TextWideMapScrollsIntoTheRightBlock) {
    // 512 x 256, 256 colours, screen base 28: left block entry c -> tile c, right -> 32 + c.
    for (int t = 0; t < 64; t++)
        solidTile256(0, t, t + 1);
    for (int c = 0; c < 32; c++) {
        vramHalf(0xE000 + u32(c) * 2, u16(c));
        vramHalf(0xE800 + u32(c) * 2, u16(32 + c));
    }
    io(0x08, 0x4000 | 0x1C00 | 0x80);
    io(0x10, 500);
    display(0x0100);
    renderLine(0);
    EXPECT_EQ(bgColor(0, 0), 63) << "background column 500: right block entry 30";
    EXPECT_EQ(bgColor(0, 3), 63);
    EXPECT_EQ(bgColor(0, 4), 64) << "column 504: entry 31";
    EXPECT_EQ(bgColor(0, 11), 64);
    EXPECT_EQ(bgColor(0, 12), 1) << "column 0 of the left block";
    EXPECT_EQ(bg(0, 12) >> 24, 0x01u) << "background bit, priority 0";
}

TEST_F(VideoBackgrounds, TextTallMapsReadTheNextBlocks) {
    for (int t = 0; t < 4; t++)
        solidTile256(0, t, t + 1);
    for (int block = 0; block < 4; block++)
        for (int i = 0; i < 32 * 32; i++)
            vramHalf(0x8000 + u32(block) * 0x800 + u32(i) * 2, u16(block));
    struct Case {
        u16 size;
        int vofs;
        int expected; // tile + 1
    };
    const Case cases[] = {{0x8000, 0, 1}, {0x8000, 256, 2}, {0xC000, 256, 3}, {0x0000, 256, 1}};
    for (const Case& c : cases) {
        io(0x08, u16(c.size | 0x1000 | 0x80));
        io(0x12, u16(c.vofs));
        display(0x0100);
        renderLine(0);
        EXPECT_EQ(bgColor(0, 0), c.expected) << std::hex << c.size << " " << c.vofs;
    }
}

TEST_F(VideoBackgrounds, TextTileDecoding) {
    // 16-colour tile 1: row 0 texels 0..7 = 0,1,2,...,7 (texel 0 transparent).
    vramHalf(0x4020, 0x3210);
    vramHalf(0x4022, 0x7654);
    // Entries: tile 1 palette 2, then tile 1 flipped horizontally.
    vramHalf(0xF800, 0x2001);
    vramHalf(0xF802, 0x2401);
    io(0x0A, 0x1F04 | 2); // BG1: char base 1, screen base 31, priority 2
    display(0x0200);
    renderLine(0);
    EXPECT_EQ(bgLineBuffers[1][0], kTransparentPixel);
    EXPECT_EQ(bgLineBuffers[1][1], 0x05000000u | 33);
    EXPECT_EQ(bgColor(1, 7), 39);
    EXPECT_EQ(bgColor(1, 8), 39) << "flipped";
    EXPECT_EQ(bgLineBuffers[1][15], kTransparentPixel);
}

TEST_F(VideoBackgrounds, TextTilesPastBackgroundVideoRamAreTransparent) {
    struct Case {
        bool colors256;
        int charBase;
        u16 tile;
        bool shown;
    };
    // The tile's first byte at 0x10000 or above lies in sprite video RAM.
    const Case cases[] = {
        {false, 3, 511, true}, {false, 3, 512, false}, {false, 2, 1023, true},
        {true, 3, 255, true},  {true, 3, 256, false},  {true, 2, 511, true},
        {true, 2, 512, false}, {true, 0, 1023, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.colors256 << " base " << c.charBase << " tile " << c.tile);
        const u32 tileBytes = c.colors256 ? 64 : 32;
        const u32 at = u32(c.charBase) * 0x4000 + c.tile * tileBytes;
        for (u32 i = 0; i < tileBytes; i += 2)
            vramHalf(at + i, c.colors256 ? 0x0505 : 0x5555);
        vramHalf(0xF800, c.tile);
        io(0x08, u16(0x1F00 | c.charBase << 2 | (c.colors256 ? 0x80 : 0)));
        display(0x0100);
        renderLine(0);
        if (c.shown)
            EXPECT_EQ(bgColor(0, 0), 5);
        else
            EXPECT_EQ(bg(0, 0), kTransparentPixel);
        EXPECT_EQ(bg(0, 7), bg(0, 0)) << "the whole tile alike";
        for (u32 i = 0; i < tileBytes; i += 2)
            vramHalf(at + i, 0);
    }
}

TEST_F(VideoBackgrounds, ProgramWithTilesInSpriteVideoRamShowsTheBackdrop) {
    loadProgramFile("bg_obj_tiles.gba");
    ASSERT_TRUE(runToBreakpoint(10));
    activeLayers = u16(DISPCNT & userLayerMask);
    gbaSelectLineRenderer();
    renderLine(40);
    for (int x = 0; x < 240; x += 8) {
        SCOPED_TRACE(x);
        EXPECT_EQ(mixed(x), x < 128 ? rgb(31, 31, 31) : rgb(31, 0, 0));
    }
}

// A text background line must hold, pixel by pixel, what the map, tiles and palette give
// at each scrolled position: random scenes over every size, colour depth, flip, scroll,
// character base (tiles running into sprite video RAM) and mosaic. Every third scene's
// maps are runs of one entry, as real maps are, which the drawing repeats row by row.
TEST_F(VideoBackgrounds, TextLinesMatchThePixelByPixelLookup) {
    u32 seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    u32 runSeed = 7;
    auto nextRun = [&runSeed] {
        runSeed = runSeed * 1664525u + 1013904223u;
        return runSeed >> 8;
    };
    auto vram16 = [](u32 offset) { return u32(readLe16(vramBuffer + offset)); };
    for (int scene = 0; scene < 24; scene++) {
        // Tile rows often empty or partly transparent; maps with random flips and banks.
        for (u32 offset = 0; offset < 0x10000; offset += 2) {
            const u32 r = next();
            vramHalf(offset, r % 4 == 0 ? 0 : r % 4 == 1 ? u16(r & 0x0F0F) : u16(next()));
        }
        for (int i = 0; i < 256; i++)
            palette(i, u16(next() & 0x7FFF));
        const u16 control = u16(next() & (scene < 16 ? 0xFFBF : 0xFFFF));
        const u16 hofs = u16(next() & 0x1FF);
        const u16 vofs = u16(next() & 0x1FF);
        io(0x4C, u16(next() & 0xFF));
        const u32 width = (control & 0x4000) ? 512 : 256;
        const u32 height = (control & 0x8000) ? 512 : 256;
        const u32 charOffset = ((control >> 2) & 3) * 0x4000;
        const u32 screenBase = ((control >> 8) & 0x1F) * 0x800;
        const bool colors256 = control & 0x80;
        const bool mosaic = control & 0x40;
        const u32 mosaicH = (MOSAIC & 0xF) + 1;
        const u32 mosaicV = ((MOSAIC >> 4) & 0xF) + 1;
        if (scene % 3 == 2) {
            // Runs of 1 to 40 entries over the four screen blocks, crossing block edges.
            for (u32 at = screenBase; at < screenBase + 0x2000;) {
                const u32 r = nextRun();
                const u16 entry = r % 3 == 0 ? 0 : u16(nextRun());
                for (u32 n = 1 + (r >> 4) % 40; n && at < screenBase + 0x2000; n--, at += 2)
                    vramHalf(at, entry);
            }
        }
        for (int line = 0; line < 160; line += 3) {
            VCOUNT = u16(line);
            u32 drawn[240];
            const bool opaque = gbaDrawTextBackground(control, hofs, vofs, drawn);
            bool anyOpaque = false;
            for (u32 x = 0; x < 240; x++) {
                const u32 sx = mosaic ? x - x % mosaicH : x;
                const u32 sy = mosaic ? line - line % mosaicV : u32(line);
                const u32 bx = (hofs + sx) & (width - 1);
                const u32 by = (vofs + sy) & (height - 1);
                const u32 block = (bx >> 8) + (by >> 8) * (width == 512 ? 2 : 1);
                const u32 entry = vram16(screenBase + block * 0x800 + ((by & 255) >> 3) * 64 +
                                         ((bx & 255) >> 3) * 2);
                const u32 tile = entry & 0x3FF;
                const u32 tx = (entry & 0x400) ? 7 - (bx & 7) : bx & 7;
                const u32 ty = (entry & 0x800) ? 7 - (by & 7) : by & 7;
                u32 index, color;
                if (charOffset + tile * (colors256 ? 64 : 32) >= 0x10000) {
                    index = 0;
                } else if (colors256) {
                    index = vramBuffer[charOffset + tile * 64 + ty * 8 + tx];
                } else {
                    index = (vramBuffer[charOffset + tile * 32 + ty * 4 + tx / 2] >> (tx & 1) * 4) &
                            0xF;
                }
                if (colors256)
                    color = readLe16(pramBuffer + index * 2);
                else
                    color = readLe16(pramBuffer + ((entry >> 12) * 16 + index) * 2);
                const u32 expected =
                    index ? color | u32(control & 3) << 25 | 0x01000000 : kTransparentPixel;
                anyOpaque |= index != 0;
                ASSERT_EQ(drawn[x], expected)
                    << "scene " << scene << " control " << std::hex << control << std::dec
                    << " line " << line << " x " << x;
            }
            if (mosaic)
                EXPECT_TRUE(opaque || !anyOpaque) << "scene " << scene << " line " << line;
            else
                EXPECT_EQ(opaque, anyOpaque) << "scene " << scene << " line " << line;
        }
    }
}

TEST_F(VideoBackgrounds, HorizontalMosaic) {
    for (int x = 0; x < 240; x++)
        vramHalf(u32(x) * 2, u16(x + 1));
    io(0x0C, 0x40);
    struct Case {
        u16 mosaic;
        int x;
        int expected;
    };
    const Case cases[] = {{3, 0, 1}, {3, 3, 1}, {3, 4, 5}, {3, 7, 5}, {3, 239, 237}, {0, 3, 4}};
    for (const Case& c : cases) {
        io(0x4C, c.mosaic);
        display(0x0403);
        renderLine(0);
        EXPECT_EQ(bgColor(2, c.x), c.expected) << c.mosaic << " " << c.x;
    }
}

namespace {
// Mode 1 BG2, 128 x 128, char base 1, screen base 16: map byte = tile column + 1 and tile
// n all index n, so a pixel names its source tile column.
class VideoAffine : public VideoBackgrounds {
protected:
    void SetUp() override {
        VideoBackgrounds::SetUp();
        for (int t = 1; t <= 16; t++)
            solidTile256(0x4000, t, t);
        for (int row = 0; row < 16; row++)
            for (int c = 0; c < 16; c += 2)
                vramHalf(0x8000 + u32(row) * 16 + u32(c), u16((c + 1) | (c + 2) << 8));
    }
    static void referenceX(int value) {
        io(0x28, u16(value));
        io(0x2A, u16(u32(value) >> 16));
    }
};
} // namespace

TEST_F(VideoAffine, NegativeStartAndWrap) {
    struct Case {
        u16 control;
        int x;
        int pixel;
        int expected; // -1: transparent
    };
    const Case cases[] = {
        {0x1004, -8 * 256, 0, -1}, {0x1004, -8 * 256, 7, -1}, {0x1004, -8 * 256, 8, 1},
        {0x1004, 0, 127, 16},      {0x1004, 0, 128, -1},      {0x3004, 0, 128, 1},
        {0x3004, -8 * 256, 0, 16}, {0x3004, 0, 239, 14},
    };
    for (const Case& c : cases) {
        io(0x0C, c.control);
        referenceX(c.x);
        display(0x0401);
        renderLine(0);
        if (c.expected < 0)
            EXPECT_EQ(bg(2, c.pixel), kTransparentPixel) << std::hex << c.control << " " << c.pixel;
        else
            EXPECT_EQ(bgColor(2, c.pixel), c.expected) << std::hex << c.control << " " << c.pixel;
    }
}

TEST_F(VideoAffine, ReferencePointAdvancesAndReloads) {
    io(0x0C, 0x3004);
    referenceX(0);
    io(0x22, 8 * 256); // PB: eight pixels to the right per line
    display(0x0401);
    renderLine(0);
    EXPECT_EQ(bgColor(2, 0), 1);
    renderLine(1);
    EXPECT_EQ(bgColor(2, 0), 2);
    // A reference write takes effect on the next drawn line exactly, without PB.
    referenceX(3 * 8 * 256);
    renderLine(2);
    EXPECT_EQ(bgColor(2, 0), 4);
    renderLine(3);
    EXPECT_EQ(bgColor(2, 0), 5);
    // A smaller VCOUNT is a new frame: the registers are reloaded.
    renderLine(1);
    EXPECT_EQ(bgColor(2, 0), 4);
}

TEST_F(VideoBackgrounds, BitmapPagesAndExtents) {
    vramHalf(0, 0x0201);      // mode 4 page 0: indices 1, 2
    vramHalf(0xA000, 0x0003); // page 1: 3, then 0 (transparent)
    vramHalf(0xA000 + 159 * 2, 0x1234);
    display(0x0404);
    renderLine(0);
    EXPECT_EQ(bgColor(2, 0), 1);
    EXPECT_EQ(bgColor(2, 1), 2);
    display(0x0414);
    renderLine(0);
    EXPECT_EQ(bgColor(2, 0), 3);
    EXPECT_EQ(bg(2, 1), kTransparentPixel);
    // Mode 5 page 1 from 0xA000: 160 x 128, transparent beyond it.
    display(0x0415);
    renderLine(0);
    EXPECT_EQ(bgColor(2, 159), 0x1234);
    EXPECT_EQ(bg(2, 160), kTransparentPixel);
    for (int line = 1; line <= 127; line++)
        renderLine(line); // the running point steps one source line per drawn line
    EXPECT_NE(bg(2, 0), kTransparentPixel);
    renderLine(128);
    EXPECT_EQ(bg(2, 0), kTransparentPixel);
}
