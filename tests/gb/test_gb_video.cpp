/*
 * Draws one Game Boy line at a time and compares its 160 pixels with the colours a scene expects,
 * or checks the counters the renderer keeps. Input goes straight into global state: video memory,
 * OAM, LCD registers and the per-line register logs. The renderer's passes turn these into a row
 * of screenBuffer, which is read back and compared through the colour lookup tables. Order
 * matters: the machine is prepared first, the lookup and tiles follow, and a scene's own changes
 * come last because they override those defaults.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/gb_video.h"
#include "gb_fixture.h"
#include "gba/video_line.h"
#include "services/system.h"

namespace {

// Distinct shades, none of them black, so that a cleared pixel shows.
constexpr u16 kBg[4] = {0x7FFF, 0x001F, 0x03E0, 0x7C00};
constexpr u16 kObj[4] = {0x7C1F, 0x03FF, 0x7FE0, 0x4210};

// Tiles of the scenes: 0 blank, 1-3 solid colours 1-3, 4 only the leftmost pixel in
// colour 3, 5 the right half in colour 1, 6 only bit 6 in colour 1, 7 as 4 on row 0 only.
void writeTiles(u8* vram) {
    // The 0x2000 bytes cover both the tile data and the two maps at 0x1800 and 0x1C00, so map
    // cells have to be written after this call.
    std::memset(vram, 0, 0x2000);
    // Gives all eight rows the same pattern. The low byte holds bit 0 of the colour and the high
    // byte bit 1, with bit 7 leftmost: 0x0F and 0x00 make pixels 4-7 colour 1.
    auto row = [&](int tile, u8 low, u8 high) {
        for (int r = 0; r < 8; r++) {
            vram[tile * 16 + r * 2] = low;
            vram[tile * 16 + r * 2 + 1] = high;
        }
    };
    row(1, 0xFF, 0x00);
    row(2, 0x00, 0xFF);
    row(3, 0xFF, 0xFF);
    row(4, 0x80, 0x80);
    row(5, 0x0F, 0x00);
    row(6, 0x40, 0x00);
    vram[7 * 16] = vram[7 * 16 + 1] = 0x80; // tile 7: row 0's leftmost pixel only
}

void setObject(int index, int y, int x, int tile, int attributes) {
    u8* entry = gbBusMemory + 0xFE00 + index * 4;
    entry[0] = u8(y);
    entry[1] = u8(x);
    entry[2] = u8(tile);
    entry[3] = u8(attributes);
}

struct Scene {
    const char* name;
    bool colour;
    // Runs after the default registers, tiles and maps are in place, so a scene states just what
    // differs from them.
    std::function<void(u8* vram)> setUp;
    // Expected 15-bit colour of each pixel of the line.
    std::function<u16(int x)> expect;
};

class GbRendererTest : public GbMachineTest {
protected:
    // The assertions here return from this function alone, so a caller has to test HasFatalFailure
    // before it goes on.
    void prepare(bool colour) {
        ASSERT_TRUE(loadImage(makeGbImage(0x00, 0, 0, colour ? 0x80 : 0x00)));
        ASSERT_EQ(gbColorMode != 0, colour);
        userLayerMask = 0xFF00;
        std::memset(gbBusMemory + 0xFE00, 0, 0xA0);
        std::memset(gbScyLog, 0, sizeof gbScyLog);
        std::memset(gbScxLog, 0, sizeof gbScxLog);
        // 0xE4 maps colours 0-3 to shades 0-3 unchanged, while 0x1B for OBP1 reverses them, so a
        // mix-up of the two object palettes is visible.
        std::memset(gbBgpLog, 0xE4, sizeof gbBgpLog);
        std::memset(gbObp0Log, 0xE4, sizeof gbObp0Log);
        std::memset(gbObp1Log, 0x1B, sizeof gbObp1Log);
        // In colour mode entries 4-7 are background palette 1 and object palette 0 starts at 32.
        // Filling both places lets mono and colour scenes expect the same kObj values.
        for (int i = 0; i < 4; i++) {
            gbColorPalette[i] = kBg[i];
            gbColorPalette[4 + i] = kObj[i];
            gbColorPalette[32 + i] = kObj[i];
        }
        // LCD on, background on and tile data at 0x8000; objects and the window stay off until a
        // scene sets their bits.
        gbIoLcdc = 0x91;
        gbIoLy = 0;
        gbWindowLine = 0;
        gbWyLatch = 0;
        gbWxLatch = 7;
        gbDoubleSpeed = 0;
    }
    // Valid only after prepare, since loading the image decides gbColorMode and with it which
    // memory the renderer reads.
    u8* vram() { return gbColorMode ? gbColorVram : gbBusMemory + 0x8000; }
    // The timing pass, the line and the objects, then the copy into screenBuffer.
    void drawLine() {
        gbDrawLineObjects(false);
        gbComposeLine();
        // Objects need the composed line: one marked as behind the background shows only where the
        // background has colour 0.
        gbDrawLineObjects(true);
        gbCopyLineToScreen();
    }
    // Follows the buffer layout of the current depth. With 16 or 32 bits a spare row comes first
    // and rows end in two or one padding pixels; 24 bits has neither. For width 160 and no
    // offsets, pixel (5, 0) at 32 bits is index 161 + 5 = 166.
    u32 screenPixel(int x, int y) {
        const int row = y + gbScreenYOffset;
        const int column = x + gbScreenXOffset;
        const int width = gbScreenWidth;
        switch (screenBitsPerPixel) {
        case 16: return reinterpret_cast<u16*>(screenBuffer)[(row + 1) * (width + 2) + column];
        case 24: {
            const u8* p = screenBuffer + (row * width + column) * 3;
            return u32(p[0] | p[1] << 8 | p[2] << 16);
        }
        default: return reinterpret_cast<u32*>(screenBuffer)[(row + 1) * (width + 1) + column];
        }
    }
    // Gives the value screenPixel should read. The mask leaves the three bytes that a 24-bit pixel
    // can hold.
    u32 converted(u16 colour) {
        return screenBitsPerPixel == 16 ? colorLookup16[colour]
                                        : (colorLookup32[colour] & 0xFFFFFF);
    }
};

// Builds the list afresh on each call, also while tests are being registered. The closures
// therefore touch machine state only when they are run.
std::vector<Scene> scenes() {
    std::vector<Scene> s;
    // Window placement; window map 0x9C00 all tile 3 unless the scene says otherwise.
    auto window = [](int wx, int scx, int firstTile) {
        // Captures by value because the returned closure outlives the arguments of this call.
        return [=](u8* vram) {
            std::memset(vram + 0x1800, 2, 0x400); // background: colour 2
            std::memset(vram + 0x1C00, 0, 0x400);
            // Only the first window cell gets firstTile; the others stay blank. Colour 2 therefore
            // marks the background, and colour 0 the window beyond its first tile.
            vram[0x1C00] = u8(firstTile);
            gbIoLcdc = 0x81 | 0x20 | 0x40 | 0x10;
            gbWxLatch = wx;
            std::memset(gbScxLog, scx, sizeof gbScxLog);
        };
    };
    s.push_back({"Wx7StartsAtPixel0", false, window(7, 0, 3),
                 [](int x) { return x < 8 ? kBg[3] : kBg[0]; }});
    // The window starts at WX - 7 = 3, so its first tile covers pixels 3-10.
    s.push_back({"Wx10StartsAtPixel3", false, window(10, 0, 3),
                 [](int x) { return x < 3 ? kBg[2] : (x < 11 ? kBg[3] : kBg[0]); }});
    // WX 3: the first 4 pixels of the first window tile are cut.
    s.push_back({"Wx3CutsTheFirstTile", false, window(3, 0, 5),
                 [](int x) { return x < 4 ? kBg[1] : kBg[0]; }});
    // 167 - 7 = 160 is one past the last pixel, so the background fills the line.
    s.push_back({"Wx167HidesTheWindow", false, window(167, 0, 3), [](int) { return kBg[2]; }});
    // WX 0 with SCX 0 starts the first tile at its bit 6 and clears nothing.
    s.push_back(
        {"Wx0Scx0", false, window(0, 0, 6), [](int x) { return x == 0 ? kBg[1] : kBg[0]; }});
    // WX 0 with SCX 3: first tile from bit 3, then the first five pixels cleared to 0.
    s.push_back({"Wx0Scx3ClearsFivePixels", false, window(0, 3, 5),
                 [](int x) { return x < 5 ? u16(0) : kBg[0]; }});

    // Objects (8x8 unless said otherwise): y 16 puts row 0 on line 0.
    s.push_back({"MonoSmallerXWins", false,
                 [](u8*) {
                     gbIoLcdc = 0x93;
                     setObject(0, 16, 20, 1, 0); // screen x 12-19, colour 1
                     setObject(1, 16, 16, 3, 0); // screen x 8-15, colour 3
                 },
                 [](int x) {
                     // Both objects cover pixels 12-15. On a mono machine the smaller x wins, so
                     // object 1 takes them despite its higher index.
                     return x >= 8 && x < 16 ? kObj[3] : (x >= 16 && x < 20 ? kObj[1] : kBg[0]);
                 }});
    s.push_back({"ColourLowerIndexWins", true,
                 [](u8*) {
                     gbIoLcdc = 0x93;
                     setObject(0, 16, 20, 1, 0);
                     setObject(1, 16, 16, 3, 0);
                 },
                 [](int x) {
                     // The same two objects, but in colour mode the lower index takes pixels 12-15
                     // and leaves object 1 just 8-11.
                     return x >= 12 && x < 20 ? kObj[1] : (x >= 8 && x < 12 ? kObj[3] : kBg[0]);
                 }});
    s.push_back({"TenObjectsPerLine", false,
                 [](u8*) {
                     gbIoLcdc = 0x93;
                     setObject(0, 16, 0, 3, 0); // x 0 is off screen and not counted
                     // These start at pixels 0, 10, up to 100. The tenth ends at 97 and the
                     // eleventh, at 100, is dropped; if object 0 counted, the one at 90 would be
                     // missing too.
                     for (int i = 1; i <= 11; i++)
                         setObject(i, 16, 8 + 10 * (i - 1), 1, 0);
                 },
                 [](int x) { return (x % 10) < 8 && x < 100 ? kObj[1] : kBg[0]; }});
    s.push_back({"Tall8x16UsesTheOddTileBelow", false,
                 [](u8*) {
                     gbIoLcdc = 0x97;
                     gbIoLy = 9;
                     setObject(0, 16, 8, 3, 0);     // tile 3 AND 0xFE = 2 on top, 3 below
                     setObject(1, 16, 16, 3, 0x40); // flipped: row 6 of the top tile
                 },
                 [](int x) { return x < 8 ? kObj[3] : (x < 16 ? kObj[2] : kBg[0]); }});
    s.push_back({"FlipsAndPalettes", false,
                 [](u8*) {
                     gbIoLcdc = 0x93;
                     setObject(0, 16, 48, 4, 0);    // pixel 40
                     setObject(1, 16, 64, 4, 0x20); // flipped: pixel 63
                     setObject(2, 16, 80, 4, 0x10); // OBP1 reverses: shade 0
                     setObject(3, 9, 96, 7, 0x40);  // row 7 flipped to row 0: pixel 88
                 },
                 [](int x) {
                     if (x == 40 || x == 63 || x == 88) return kObj[3];
                     if (x == 72) return kObj[0];
                     return kBg[0];
                 }});
    s.push_back(
        {"BehindTheBackground", false,
         [](u8* vram) {
             gbIoLcdc = 0x93;
             std::memset(vram + 0x1800, 0, 0x400);
             vram[0x1800 + 1] = 1; // pixels 8-15 colour 1
             // The object covers pixels 4-11. It shows at 4-7 over colour 0 and is hidden at 8-11
             // by colour 1.
             setObject(0, 16, 12, 3, 0x80);
         },
         [](int x) { return x >= 4 && x < 8 ? kObj[3] : (x >= 8 && x < 16 ? kBg[1] : kBg[0]); }});
    s.push_back({"MidLineBgpChange", false,
                 [](u8* vram) {
                     std::memset(vram + 0x1800, 1, 0x400);
                     // Pixel x takes its palette from log entry x + 11 here, so entry 71 is the
                     // first that pixel 60 sees. 0x1B turns colour 1 into shade 2.
                     std::memset(gbBgpLog + 60 + 11, 0x1B, sizeof gbBgpLog - 71);
                     gbRegisterLogsWritten = 1; // as the mid-line write would
                 },
                 [](int x) { return x < 60 ? kBg[1] : kBg[2]; }});
    s.push_back({"MonoLcdcBit0ClearShowsBgpColour0", false,
                 [](u8* vram) {
                     std::memset(vram + 0x1800, 3, 0x400);
                     gbIoLcdc = 0x80;
                     // The low two bits of 0xE6 map colour 0 to shade 2. The map is full of tile
                     // 3, so shade 2 proves that the tiles are ignored but BGP is not.
                     std::memset(gbBgpLog, 0xE6, sizeof gbBgpLog);
                 },
                 [](int) { return kBg[2]; }});
    s.push_back({"ColourBgLayerOffIsWhite", true, [](u8*) { userLayerMask = 0xFF00 & ~0x100; },
                 [](int) { return u16(0x7FFF); }});
    // Colour attributes: bank 1 data, flip, palette, priority over objects.
    s.push_back({"ColourBankFlipPriority", true,
                 [](u8* vram) {
                     u8* bank1 = vram + 0x2000;
                     std::memset(bank1, 0, 0x2000);
                     for (int r = 0; r < 8; r++) { // bank 1 tile 4: rightmost pixel colour 2
                         bank1[4 * 16 + r * 2] = 0x00;
                         bank1[4 * 16 + r * 2 + 1] = 0x01;
                     }
                     vram[0x1800] = 4;
                     // The flip moves tile 4's rightmost pixel to pixel 0. It has colour 2 in
                     // palette 2, which is entry 8 + 2 and holds 0x0102.
                     bank1[0x1800] = 0x08 | 0x20 | 0x02; // bank 1, flipped, palette 2
                     vram[0x1801] = 1;
                     bank1[0x1801] = 0x80 | 0x01; // priority, palette 1
                     // The high byte names the palette and the low byte the colour, so a wrong
                     // pixel tells which entry was used.
                     for (int i = 0; i < 4; i++) {
                         gbColorPalette[8 + i] = u16(0x0100 + i);
                         gbColorPalette[4 + i] = u16(0x0200 + i);
                         gbColorPalette[32 + 4 + i] = u16(0x0300 + i); // object palette 1
                     }
                     gbIoLcdc = 0x93;
                     setObject(0, 16, 16, 3, 0x01);        // pixels 8-15 under priority
                     setObject(1, 16, 28, 4, 0x01 | 0x08); // bank 1 tile 4: pixel 27
                 },
                 [](int x) {
                     if (x == 0) return u16(0x0102); // the flipped bank-1 pixel
                     if (x < 8) return u16(0x0100);
                     if (x < 16) return u16(0x0201);
                     if (x == 27) return u16(0x0302);
                     return kBg[0];
                 }});
    return s;
}

// The parameters are the index into scenes() and the screen depth in bits.
class GbRendererScenes : public GbRendererTest,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(GbRendererScenes, LineMatchesAtEveryDepth) {
    const Scene scene = scenes()[size_t(std::get<0>(GetParam()))];
    const int depth = std::get<1>(GetParam());
    SCOPED_TRACE(scene.name);
    prepare(scene.colour);
    if (HasFatalFailure()) return;
    // The shifts place the five-bit channels: 10, 5 and 0 pack into 16 bits, while 3, 11 and 19
    // put each at the top of its own byte.
    buildColorLookup(depth, depth == 16 ? 10 : 3, depth == 16 ? 5 : 11, depth == 16 ? 0 : 19);
    writeTiles(vram());
    std::memset(vram() + 0x1800, 0, 0x800);
    // writeTiles clears bank 0 only, so attributes left in bank 1 by earlier drawing are cleared
    // here.
    if (gbColorMode) std::memset(gbColorVram + 0x2000 + 0x1800, 0, 0x800);
    scene.setUp(vram());
    drawLine();
    for (int x = 0; x < 160; x++)
        ASSERT_EQ(screenPixel(x, gbIoLy), converted(scene.expect(x))) << "pixel " << x;
}

// The depth is part of the name because a scene runs once per depth and test names must be unique.
std::string sceneName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(scenes()[size_t(std::get<0>(info.param))].name) + "_" +
           std::to_string(std::get<1>(info.param));
}

// Range leaves out its end, so the indices match the list and a scene added to scenes() is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Scenes, GbRendererScenes,
                         ::testing::Combine(::testing::Range(0, int(scenes().size())),
                                            ::testing::Values(16, 24, 32)),
                         sceneName);

// The renderer keeps what it derives from OAM and the palettes between lines: a line drawn
// after a change must show the change.
TEST_F(GbRendererTest, LinesFollowChangesToOamAndPalettes) {
    const auto object = [](int x) { return x >= 12 && x < 20; };
    struct Case {
        const char* name;
        bool colour;
        std::function<void()> change;
        std::function<u16(int x)> expect;
    };
    const Case cases[] = {
        {"ObjectMovedToAnotherLine", false, [] { setObject(0, 40, 20, 3, 0); },
         [](int) { return kBg[1]; }},
        {"ObjectsMadeTall", true,
         [] {
             gbIoLcdc |= 0x04;
             gbIoLy = 9; // the lower tile, 3: colour 3
         },
         [&](int x) { return object(x) ? kObj[3] : kBg[1]; }},
        {"BgpChanged", false, [] { std::memset(gbBgpLog, 0x1B, sizeof gbBgpLog); },
         [&](int x) { return object(x) ? kObj[3] : kBg[2]; }},
        {"ColourPaletteChanged", true, [] { gbColorPalette[1] = 0x1234; },
         [&](int x) { return object(x) ? kObj[3] : u16(0x1234); }},
        {"ColourFilterSwitchedOn", true, [] { gbColorOption = 1; },
         [&](int x) { return gbColorFilterTable[object(x) ? kObj[3] : kBg[1]]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gbColorOption = 0;
        prepare(c.colour);
        if (HasFatalFailure()) return;
        buildColorLookup(32, 3, 11, 19);
        writeTiles(vram());
        std::memset(vram() + 0x1800, 1, 0x400);
        if (gbColorMode) std::memset(gbColorVram + 0x2000 + 0x1800, 0, 0x800);
        gbIoLcdc = 0x93;
        setObject(0, 16, 20, 3, 0);
        // This first line lets the renderer fill what it keeps. Without it the second line would
        // be derived from nothing older, and stale data could not show.
        drawLine();
        c.change();
        drawLine();
        for (int x = 0; x < 160; x++)
            ASSERT_EQ(screenPixel(x, gbIoLy), converted(c.expect(x))) << "pixel " << x;
    }
}

TEST_F(GbRendererTest, TimingPassCountsTheFirstTenObjectsOnly) {
    prepare(false);
    gbIoLcdc = 0x93;
    for (int i = 0; i < 12; i++)
        setObject(i, 16, 8 + i, 1, 0);
    setObject(12, 40, 8, 1, 0); // another line
    gbDrawLineObjects(false);
    // The objects start at pixels 0-11 and add 2 and 3 in turn. The log is a running sum, so entry
    // 0 is 2, entry 1 is 5, and ten objects end at 25.
    EXPECT_EQ(gbMode3ExtraLog[kGbLineLogEntries - 1], 5 * 2 + 5 * 3);
    EXPECT_EQ(gbMode3ExtraLog[0], 2);
    EXPECT_EQ(gbMode3ExtraLog[1], 5);
}

TEST_F(GbRendererTest, WindowLineAdvancesOnlyWhenTheWindowIsShown) {
    prepare(false);
    gbIoLcdc = 0x81 | 0x20;
    gbWxLatch = 200;
    // The window would start at 200 - 7 = 193, off the line, so its own row counter must stay
    // where it is even though the window is enabled.
    gbComposeLine();
    EXPECT_EQ(gbWindowLine, 0);
    gbWxLatch = 7;
    userLayerMask = 0xFF00 & ~0x2000; // layer off: the counter still advances
    gbComposeLine();
    EXPECT_EQ(gbWindowLine, 1);
}

} // namespace
