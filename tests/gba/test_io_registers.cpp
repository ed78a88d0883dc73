#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"

namespace {
class GbaIo : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        cpuHalted = 1;
    }
};
} // namespace

TEST_F(GbaIo, BackgroundSwitchedOnShowsThreeLinesLater) {
    gbaWriteIoRegister(0, 0x0000); // leave forced blank first: that counts a line itself
    gbaWriteIoRegister(0, 0x0200);
    EXPECT_EQ(activeLayers & 0x0200, 0);
    EXPECT_EQ(layerEnableDelay, 4);
    for (int line = 0; line < 3; line++) {
        EXPECT_EQ(activeLayers & 0x0200, 0) << line;
        gbaCompareVcount();
    }
    EXPECT_EQ(activeLayers & 0x0200, 0x0200);
    gbaWriteIoRegister(0, 0x0000);
    EXPECT_EQ(activeLayers, 0) << "switching off is immediate";
    EXPECT_EQ(bgLineBuffers[1][0], kTransparentPixel);
}

TEST_F(GbaIo, ReleasingForcedBlankRestartsTheLine) {
    lcdEventTicks = 300;
    gbaWriteIoRegister(0, 0x0000); // DISPCNT was 0x80 after reset
    EXPECT_EQ(lcdEventTicks, kHDrawTicks);
    lcdEventTicks = 300;
    gbaWriteIoRegister(0, 0x0000);
    EXPECT_EQ(lcdEventTicks, 300) << "no release, no restart";
}

TEST_F(GbaIo, DmaStartsOnTheRisingEdgeOnly) {
    gbaWriteWord(0x040000D4, 0x02000000);
    gbaWriteWord(0x040000D8, 0x02001000);
    gbaWriteHalf(0x040000DC, 4);
    writeLe32(wramBuffer, 0x11111111);
    gbaWriteHalf(0x040000DE, 0x8200 | 0x0400); // immediate, repeat, 32-bit
    EXPECT_EQ(readLe32(wramBuffer + 0x1000), 0x11111111u);
    EXPECT_EQ(DM3CNT_H & 0x8000, 0) << "an immediate DMA with repeat is disabled after one run";
    const int owed = dmaTicksOwed;
    EXPECT_GT(owed, 0);
    DM3CNT_H |= 0x8000; // enabled but no edge
    gbaWriteHalf(0x040000DE, 0x8200 | 0x0400);
    EXPECT_EQ(dmaTicksOwed, owed);
}

TEST_F(GbaIo, DmaFromBiosWritesZerosAndCountZeroIsFull) {
    armRegisterFile[15] = 0x08000100;
    gbaWriteWord(0x02000000, 0xFFFFFFFF);
    gbaWriteWord(0x040000D4, 0x00000100);
    gbaWriteWord(0x040000D8, 0x02000000);
    gbaWriteHalf(0x040000DC, 1);
    gbaWriteHalf(0x040000DE, 0x8400);
    EXPECT_EQ(gbaReadWord(0x02000000), 0u);
    EXPECT_EQ(dmaSource[3], 0x00000100u) << "the source stays";
    gbaWriteWord(0x040000D4, 0x02000000);
    gbaWriteWord(0x040000D8, 0x02010000);
    gbaWriteHalf(0x040000DC, 0);
    gbaWriteHalf(0x040000DE, 0x8000);
    EXPECT_EQ(dmaDest[3], 0x02010000u + 0x10000 * 2);
}

TEST_F(GbaIo, DmaEndKeepsAControlWordTheTransferWrote) {
    // Channel 3 copies one word onto its own count and control registers; the end of
    // the transfer clears only the enable bit of what it wrote.
    writeLe32(wramBuffer, 0xC4000001u); // count 1; enable, interrupt, 32-bit units
    gbaWriteWord(0x040000D4, 0x02000000);
    gbaWriteWord(0x040000D8, 0x040000DC);
    gbaWriteHalf(0x040000DC, 1);
    gbaWriteHalf(0x040000DE, 0x8400 | 0x0040); // destination fixed
    EXPECT_EQ(DM3CNT_H, 0x4400);
    EXPECT_EQ(readLe16(ioBuffer + 0xDE), 0x4400);
}

TEST_F(GbaIo, ChannelThreeSpecialTimingNeverRuns) {
    gbaWriteWord(0x040000D4, 0x02000000);
    gbaWriteWord(0x040000D8, 0x02001000);
    gbaWriteHalf(0x040000DC, 1);
    gbaWriteHalf(0x040000DE, 0xB000);
    for (int i = 0; i < 2; i++)
        activeMachine.runFrame(activeMachine.ticksPerCall);
    EXPECT_EQ(dmaDest[3], 0x02001000u);
}

TEST_F(GbaIo, WritesThatOnlyClearOrOnlySet) {
    IF = 0x0F;
    gbaWriteHalf(0x04000202, 0x0003);
    EXPECT_EQ(IF, 0x0C);
    gbaWriteIoRegister(0x130, 0x0000);
    EXPECT_EQ(P1, 0x3FF) << "writing P1 never presses a key";
    gbaWriteHalf(0x04000006, 55);
    EXPECT_EQ(VCOUNT, 126);
}

TEST_F(GbaIo, SerialTransferCompletesAtOnce) {
    IF = 0;
    gbaWriteHalf(0x04000128, 0x0080);
    EXPECT_EQ(readLe16(ioBuffer + 0x128), 0x0000);
    EXPECT_EQ(IF, 0);
    gbaWriteHalf(0x04000128, 0x4081);
    EXPECT_EQ(readLe16(ioBuffer + 0x128), 0x4001);
    EXPECT_EQ(ioBuffer[0x12A], 0xFF);
    EXPECT_EQ(IF, 0x80);
}

TEST_F(GbaIo, InterruptEnableWritesEndTheSlice) {
    IF = 1;
    elapsedTicks = 33;
    nextEventTicks = 500;
    gbaWriteHalf(0x04000200, 1);
    EXPECT_EQ(nextEventTicks, 500) << "IME still clear";
    gbaWriteHalf(0x04000208, 1);
    EXPECT_EQ(nextEventTicks, 33);
    elapsedTicks = 0;
}

TEST_F(GbaIo, WindowMasksWrapAround) {
    gbaWriteHalf(0x04000040, (200 << 8) | 40);
    EXPECT_EQ(window0XMask[0], 1);
    EXPECT_EQ(window0XMask[39], 1);
    EXPECT_EQ(window0XMask[40], 0);
    EXPECT_EQ(window0XMask[199], 0);
    EXPECT_EQ(window0XMask[200], 1);
    gbaWriteHalf(0x04000042, (10 << 8) | 20);
    EXPECT_EQ(window1XMask[9], 0);
    EXPECT_EQ(window1XMask[10], 1);
    EXPECT_EQ(window1XMask[20], 0);
}

TEST_F(GbaIo, RegisterMasks) {
    struct Case {
        u32 offset;
        u16 value;
        u16* shadow;
        u16 stored;
    };
    const Case cases[] = {
        {0x008, 0xFFFF, &BG0CNT, 0xDFCF},  {0x00C, 0xFFFF, &BG2CNT, 0xFFCF},
        {0x010, 0xFFFF, &BG0HOFS, 0x1FF},  {0x02A, 0xFFFF, &BG2X_H, 0xFFF},
        {0x048, 0xFFFF, &WININ, 0x3F3F},   {0x050, 0xFFFF, &BLDMOD, 0x3FFF},
        {0x052, 0xFFFF, &COLEV, 0x1F1F},   {0x054, 0xFFFF, &COLEY, 0x1F},
        {0x0B2, 0xFFFF, &DM0SAD_H, 0x7FF}, {0x0BE, 0xFFFF, &DM1SAD_H, 0xFFF},
        {0x0C2, 0xFFFF, &DM1DAD_H, 0x7FF}, {0x0DA, 0xFFFF, &DM3DAD_H, 0xFFF},
        {0x200, 0xFFFF, &IE, 0x3FFF},      {0x208, 0xFFFF, &IME, 1},
    };
    for (const Case& c : cases) {
        gbaWriteIoRegister(c.offset, c.value);
        EXPECT_EQ(*c.shadow, c.stored) << std::hex << c.offset;
        EXPECT_EQ(readLe16(ioBuffer + c.offset), c.stored) << std::hex << c.offset;
    }
    gbaWriteIoRegister(0x0B8, 0xFFFF);
    EXPECT_EQ(DM0CNT_L, 0x3FFF);
    EXPECT_EQ(readLe16(ioBuffer + 0x0B8), 0);
}
