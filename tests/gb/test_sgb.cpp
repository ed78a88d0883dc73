#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_lcd.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/sgb.h"
#include "gb/sgb_border.h"
#include "gb_fixture.h"
#include "gba/state_stream.h"
#include "gba/video_line.h"
#include "png_reader.h"

namespace {

class SgbTest : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        borderAutomatic = 0;
        gbBorderShown = 0;
        gbScreenWidth = 160;
        gbScreenXOffset = gbScreenYOffset = 0;
    }
    void TearDown() override {
        borderAutomatic = 0;
        gbBorderShown = 0;
        gbScreenWidth = 160;
        gbScreenXOffset = gbScreenYOffset = 0;
        GbMachineTest::TearDown();
    }
    void loadSgbImage() {
        ASSERT_TRUE(loadImage(makeGbImage(0x00, 0, 0, 0x00, 0x03)));
        ASSERT_TRUE(gbSgbActive);
    }
    static void p1(u8 value) { gbWriteByte(0xFF00, value); }
    // One 16-byte packet as a game sends it; `reset` sends the reset pulse first.
    static void sendPacket(std::vector<u8> bytes, bool reset = true) {
        bytes.resize(16, 0);
        if (reset) {
            p1(0x00);
            p1(0x30);
        }
        for (u8 byte : bytes)
            for (int bit = 0; bit < 8; bit++) {
                p1((byte >> bit) & 1 ? 0x10 : 0x20);
                p1(0x30);
            }
        p1(0x20); // stop bit
        p1(0x30);
    }
};

TEST_F(SgbTest, BorderProgramPaintsBorderPalettesAndFlips) {
    borderAutomatic = 1;
    ASSERT_TRUE(loadProgramFile("sgb_border.gb"));
    ASSERT_TRUE(gbSgbActive);
    for (int frame = 0; frame < 40; frame++)
        gbRunFrame(gbMachineOps.ticksPerCall);
    ASSERT_EQ(gbBorderShown, 1);
    EXPECT_EQ(sgbBorderTransferFlags, 0); // back to 0 once the border is complete
    EXPECT_EQ(sgbScreenFrozen, 0);
    const std::string path = ::testing::TempDir() + "zub_sgb_border.png";
    ASSERT_TRUE(gbSavePngScreenshot(path.c_str()));
    RgbPicture shot;
    ASSERT_TRUE(readPngPicture(path, shot));
    ASSERT_EQ(shot.width, 256);
    ASSERT_EQ(shot.height, 224);
    auto colour = [&](int x, int y) {
        const u8* c = shot.at(x, y);
        return u16((c[0] >> 3) | (c[1] >> 3) << 5 | (c[2] >> 3) << 10);
    };
    constexpr u16 kWhite = 0x7FFF, kMagenta = 0x7C1F, kYellow = 0x03FF, kBlue = 0x7C00;
    constexpr u16 kRed = 0x001F, kGreen = 0x03E0;
    struct Probe {
        int x, y;
        u16 expected;
    };
    const Probe probes[] = {
        {0, 0, kMagenta},  {255, 7, kMagenta}, // row 0: tile 1, palette 4
        {3, 8, kBlue},     {250, 15, kBlue},   // row 1: upper tile 129, palette 5
        {0, 16, kYellow},  {8, 16, kYellow},   // row 2: the pixel at the top left
        {1, 16, kWhite},   {0, 17, kWhite},    // border colour 0 outside the game
        {7, 24, kYellow},  {0, 24, kWhite},    // row 3 flipped across
        {0, 39, kYellow},  {0, 32, kWhite},    // row 4 flipped down
        {10, 100, kWhite}, {230, 200, kWhite}, // transparent tiles outside the game
        {48, 40, kGreen},  {127, 111, kGreen}, // cells 0-9 x 0-8: palette 1
        {128, 40, kRed},   {48, 112, kRed},    // the rest: palette 0
        {207, 183, kRed},  {208, 183, kWhite},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(colour(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
}

TEST_F(SgbTest, MultiplayerIdsCycleThroughTwoAndFourPlayers) {
    loadSgbImage();
    auto readId = [] { return gbReadByte(0xFF00) & 0x0F; };
    // One round as games do it: select each key group, read, release both.
    auto step = [&] {
        p1(0x20);
        p1(0x10);
        gbReadByte(0xFF00);
        p1(0x30);
        return readId();
    };
    sendPacket({0x89, 0x01});
    ASSERT_EQ(sgbMultiplayerOn, 1);
    p1(0x30);
    EXPECT_EQ(readId(), 0xE);
    std::vector<int> two;
    for (int i = 0; i < 4; i++)
        two.push_back(step());
    EXPECT_EQ(two, (std::vector<int>{0xF, 0xE, 0xF, 0xE}));

    sendPacket({0x89, 0x03});
    ASSERT_EQ(sgbFourPlayers, 1);
    std::vector<int> four;
    for (int i = 0; i < 5; i++)
        four.push_back(step());
    EXPECT_EQ(four, (std::vector<int>{0xD, 0xC, 0xF, 0xE, 0xD}));

    sendPacket({0x89, 0x00});
    EXPECT_EQ(sgbMultiplayerOn, 0);
    EXPECT_EQ(gbReadByte(0xFF00), 0xFF);
}

TEST_F(SgbTest, PlayerIdOutsideThePadsFallsBackToPlayerOne) {
    loadSgbImage();
    sendPacket({0x89, 0x01});
    sgbPlayerId = 0x03; // as a damaged state could leave it
    p1(0x20);
    p1(0x10);
    gbReadByte(0xFF00);
    p1(0x30);
    EXPECT_EQ(sgbPlayerId, 0x0F);
}

TEST_F(SgbTest, TwoPacketSetIsDispatchedAfterTheSecondStopBit) {
    loadSgbImage();
    sendPacket({0x02, 0x00, 0x7C}); // PAL01 announced as two packets: colour 0 = 0x7C00
    EXPECT_NE(gbColorPalette[0], 0x7C00);
    sendPacket({}, false); // the second packet without a reset pulse
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(gbColorPalette[p * 4], 0x7C00);
    EXPECT_EQ(sgbPacketBusy, 0);
    EXPECT_EQ(sgbPacketIndex, 0);
}

TEST_F(SgbTest, ZeroPacketCountDropsTheSetWhenTheBufferIsFull) {
    loadSgbImage();
    for (int i = 0; i < 7; i++) {
        sendPacket({0x00, 0x1F, 0x00});
        EXPECT_LT(sgbPacketIndex, kSgbMaxPackets);
    }
    EXPECT_EQ(sgbPacketIndex, 0);
    EXPECT_EQ(sgbPacketBusy, 0);
    EXPECT_NE(gbColorPalette[0], 0x001F); // nothing was dispatched
    sendPacket({0x01, 0x1F, 0x00});       // the receiver works again
    EXPECT_EQ(gbColorPalette[0], 0x001F);
}

TEST_F(SgbTest, PausedTransferIsDroppedByTheFrameLoop) {
    loadSgbImage();
    p1(0x00);
    p1(0x30);
    p1(0x10);
    p1(0x30);
    EXPECT_EQ(sgbPacketBusy, 2);
    gbRunFrame(gbMachineOps.ticksPerCall); // a frame is longer than the timeout
    gbRunFrame(gbMachineOps.ticksPerCall);
    gbRunFrame(gbMachineOps.ticksPerCall);
    gbRunFrame(gbMachineOps.ticksPerCall);
    EXPECT_EQ(sgbPacketBusy, 0);
}

TEST_F(SgbTest, UnhandledCommandDoesNothing) {
    loadSgbImage();
    const std::vector<u16> before(gbColorPalette, gbColorPalette + 128);
    sendPacket({0x41, 0x12, 0x34}); // SOUND
    EXPECT_EQ(std::vector<u16>(gbColorPalette, gbColorPalette + 128), before);
}

TEST_F(SgbTest, MaskBlackBlanksTheGameAreaAtOnce) {
    loadSgbImage();
    std::memset(screenBuffer, 0xAA, 4 * 161 * 146);
    sendPacket({0xB9, 0x02});
    EXPECT_EQ(sgbScreenFrozen, 2);
    const u32* pixels = reinterpret_cast<const u32*>(screenBuffer);
    EXPECT_EQ(pixels[1 * 161 + 0], colorLookup32[0]);
    EXPECT_EQ(pixels[144 * 161 + 159], colorLookup32[0]);
    EXPECT_EQ(pixels[144 * 161 + 160], 0xAAAAAAAAu); // the padding pixel is untouched
}

// Attribute commands run on a packet placed in the buffer.
struct AttrCase {
    const char* name;
    std::vector<u8> packet;
    std::vector<std::pair<int, int>> cells; // (x, y) cells expected at palette 1
    int cellsAtOne;                         // how many cells of the map are 1
};

class SgbAttributeTest : public SgbTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(SgbAttributeTest, FillsTheCells) {
    loadSgbImage();
    const AttrCase& c = GetParam();
    std::memset(sgbAttributeMap, 0, sizeof sgbAttributeMap);
    std::memset(sgbPacketBuffer, 0, sizeof sgbPacketBuffer);
    std::memcpy(sgbPacketBuffer, c.packet.data(), c.packet.size());
    sgbDispatchPacket();
    int ones = 0;
    for (u8 cell : sgbAttributeMap)
        ones += cell == 1;
    EXPECT_EQ(ones, c.cellsAtOne);
    for (auto [x, y] : c.cells)
        EXPECT_EQ(sgbAttributeMap[y * 20 + x], 1) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SgbAttributeTest,
    ::testing::Values(
        // 3 x 3 block at (2,2)-(4,4): control 1 colours inside and edge
        AttrCase{"BlockControl1", {0x21, 1, 0x01, 0x01, 2, 2, 4, 4}, {{2, 2}, {3, 3}, {4, 4}}, 9},
        // control 2, border palette 1: only the edge (8 cells)
        AttrCase{"BlockControl2", {0x21, 1, 0x02, 0x04, 2, 2, 4, 4}, {{2, 2}, {4, 3}}, 8},
        // control 4, outside palette 1: everything but the 9 cells
        AttrCase{"BlockControl4", {0x21, 1, 0x04, 0x10, 2, 2, 4, 4}, {{0, 0}, {19, 17}}, 351},
        // row 3 (bit 7), palette 1
        AttrCase{"LineRow", {0x29, 1, 0x80 | 0x20 | 3}, {{0, 3}, {19, 3}}, 20},
        // 200 lines announced: the buffer holds 110; all name column 5
        AttrCase{"LinesCappedAt110", {0x29, 200, 0x25}, {{5, 0}, {5, 17}}, 18},
        // divide columns at 18: left palette 1 (bits 2-3)
        AttrCase{"DivideColumns", {0x31, 0x04, 18}, {{0, 0}, {17, 17}}, 18 * 18},
        // count 1 from (18, 0) across: four cells, wrapping to the next row
        AttrCase{"CharactersWrapAcross",
                 {0x39, 18, 0, 1, 0, 0, 0x55},
                 {{18, 0}, {19, 0}, {0, 1}, {1, 1}},
                 4},
        // from (19, 17) across: the run stops past the last row
        AttrCase{"CharactersStopAtTheEnd", {0x39, 19, 17, 2, 0, 0, 0x55, 0x55}, {{19, 17}}, 1},
        // down from (0, 16): wraps to the next column
        AttrCase{"CharactersWrapDown",
                 {0x39, 0, 16, 1, 0, 1, 0x55},
                 {{0, 16}, {0, 17}, {1, 0}, {1, 1}},
                 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SgbTest, AttributeSetClampsTheFileNumber) {
    loadSgbImage();
    sgbAttributeFiles[44 * 360 + 7] = 3;
    std::memset(sgbPacketBuffer, 0, sizeof sgbPacketBuffer);
    sgbPacketBuffer[0] = 0xB1;
    sgbPacketBuffer[1] = 50;
    sgbDispatchPacket();
    EXPECT_EQ(sgbAttributeMap[7], 3);
}

} // namespace

namespace {

TEST_F(SgbTest, StateBlockRoundTripsAndRejectsDamagedReceiverFields) {
    loadSgbImage();
    sgbBorderTiles[100] = 0x5A;
    sgbBorderMap[7] = 0xC4;
    sgbAttributeMap[33] = 2;
    sgbSystemPalettes[511 * 4 + 3] = 0x1234;
    sgbPacketBuffer[17] = 0x77;
    sgbPacketBusy = 2;
    sgbPacketIndex = 1;
    sgbBitCount = 40;
    sgbByteIndex = 5;
    sgbPlayerId = 0x0D;
    sgbBorderTransferFlags = 3;
    std::vector<u8> image(1 << 16);
    StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
    sgbWriteState(out);
    ASSERT_GE(streamClose(out), 0);

    sgbResetState();
    sgbBorderTransferFlags = 0;
    StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
    sgbReadState(in, 13);
    streamClose(in);
    EXPECT_EQ(sgbBorderTiles[100], 0x5A);
    EXPECT_EQ(sgbBorderMap[7], 0xC4);
    EXPECT_EQ(sgbAttributeMap[33], 2);
    EXPECT_EQ(sgbSystemPalettes[511 * 4 + 3], 0x1234);
    EXPECT_EQ(sgbPacketBuffer[17], 0x77);
    EXPECT_EQ(sgbPacketBusy, 2);
    EXPECT_EQ(sgbPacketIndex, 1);
    EXPECT_EQ(sgbBitCount, 40);
    EXPECT_EQ(sgbByteIndex, 5);
    EXPECT_EQ(sgbPlayerId, 0x0D);
    EXPECT_EQ(sgbBorderTransferFlags, 3);

    // A block whose receiver would index past the packet buffer loads as idle fields.
    sgbPacketIndex = 99;
    sgbByteIndex = -4;
    sgbPlayerId = 0x42;
    out = openRamStateStream(image.data(), int(image.size()), "w");
    sgbWriteState(out);
    streamClose(out);
    in = openRamStateStream(image.data(), int(image.size()), "r");
    sgbReadState(in, 13);
    streamClose(in);
    EXPECT_EQ(sgbPacketIndex, 0);
    EXPECT_EQ(sgbByteIndex, 0);
    EXPECT_EQ(sgbPlayerId, 0x0F);
}

} // namespace

namespace {

class SgbBorderDepthTest : public SgbTest, public ::testing::WithParamInterface<int> {};

// One colour-5 pixel at row 1, column 2 of tile 3, painted at (16, 8) with each flip, in
// the 256-pixel picture layout of each depth; colour 0 stays unpainted inside the game
// area and takes active colour 0 outside it.
TEST_P(SgbBorderDepthTest, TilePixelsLandWhereTheFlipsPutThem) {
    loadSgbImage();
    const int depth = GetParam();
    buildColorLookup(depth, depth == 16 ? 10 : 3, depth == 16 ? 5 : 11, depth == 16 ? 0 : 19);
    u8* tile = sgbBorderTiles + 3 * 32;
    tile[2 * 1] = 0x20;      // plane 0, row 1, column 2
    tile[16 + 2 * 1] = 0x20; // plane 2: colour 1 + 4 = 5
    gbColorPalette[0] = 0x1111;
    gbColorPalette[(4 + 2) * 16 + 5] = 0x2222; // attribute palette bits 2: palette 6
    auto pixel = [&](int x, int y) -> u32 {
        switch (depth) {
        case 16: return reinterpret_cast<u16*>(screenBuffer)[(y + 1) * 258 + x];
        case 24: {
            const u8* p = screenBuffer + (y * 256 + x) * 3;
            return u32(p[0] | p[1] << 8 | p[2] << 16);
        }
        default: return reinterpret_cast<u32*>(screenBuffer)[(y + 1) * 257 + x];
        }
    };
    auto lookup = [&](u16 c) -> u32 {
        return depth == 16 ? colorLookup16[c] : (colorLookup32[c] & 0xFFFFFF);
    };
    const struct {
        int attribute, x, y;
    } cases[] = {{0x08, 18, 9}, {0x48, 21, 9}, {0x88, 18, 14}, {0xC8, 21, 14}};
    for (const auto& c : cases) {
        sgbPaintBorderTile(16, 8, 3, c.attribute);
        EXPECT_EQ(pixel(c.x, c.y), lookup(0x2222)) << "attribute " << c.attribute;
        EXPECT_EQ(pixel(c.x == 18 ? 19 : 20, c.y), lookup(0x1111));
    }
    // Inside the game area colour 0 is left alone.
    std::memset(screenBuffer, 0, 4 * 257 * 225);
    sgbPaintBorderTile(48, 40, 0, 0);
    EXPECT_EQ(pixel(48, 40), 0u);
    sgbPaintBorderTile(40, 40, 0, 0);
    EXPECT_EQ(pixel(47, 40), lookup(0x1111));
}

INSTANTIATE_TEST_SUITE_P(Depths, SgbBorderDepthTest, ::testing::Values(16, 24, 32));

} // namespace
