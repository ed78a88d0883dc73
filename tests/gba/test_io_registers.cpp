#include <vector>

#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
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

TEST_F(GbaIo, ChannelThreeVideoCaptureRunsOnLinesTwoToOneSixtyOne) {
    struct Case {
        u16 control;
        int frames;
        u32 units;
        bool enabledAfter;
    };
    // Set up at the start of VBlank (line 160), so lines 160 and 161 come first; a frame
    // then runs to the next line 160.
    const Case cases[] = {
        {0xB000, 1, 1, false},                     // without repeat: one transfer
        {0xB000, 3, 1, false},                     // and stays stopped
        {0xB200, 1, 2 + 158, true},                // repeating: again from line 2
        {0xB200, 2, 2 + 160 + 158, true},          //
        {0xB200 | 0x0400, 2, 2 + 160 + 158, true}, // 32-bit units alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.control << " frames " << c.frames);
        gbaReset();
        cpuHalted = 1;
        activeMachine.runFrame(activeMachine.ticksPerCall);
        ASSERT_EQ(VCOUNT, 160);
        gbaWriteWord(0x040000D4, 0x02000000);
        gbaWriteWord(0x040000D8, 0x02001000);
        gbaWriteHalf(0x040000DC, 1);
        gbaWriteHalf(0x040000DE, c.control);
        EXPECT_EQ(dmaDest[3], 0x02001000u) << "no transfer at the write";
        for (int i = 0; i < c.frames; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
        const u32 unit = (c.control & 0x400) ? 4 : 2;
        EXPECT_EQ(dmaDest[3], 0x02001000u + c.units * unit);
        EXPECT_EQ((DM3CNT_H & 0x8000) != 0, c.enabledAfter);
    }
}

TEST_F(GbaIo, VideoCaptureWithoutRepeatMakesOneTransferAtLineTwo) {
    loadProgramFile("dma_capture.gba");
    ASSERT_TRUE(runToBreakpoint(10)) << "the capture never ended";
    EXPECT_EQ(armRegisterFile[1], 2u) << "idle from line 2";
    EXPECT_EQ(readLe16(wramBuffer), 2) << "the line of its one transfer";
    for (u32 i = 1; i < 161; i++)
        ASSERT_EQ(readLe16(wramBuffer + 2 * i), 0) << "unit " << i;

    // Its one unit lands in the variable it names; the neighbours keep their values.
    loadProgramFile("dma_capture_once.gba");
    ASSERT_TRUE(runToBreakpoint(10)) << "the capture never ended";
    EXPECT_EQ(armRegisterFile[1], 2u);
    EXPECT_EQ(readLe16(iramBuffer + 0x100), 0xAAAA);
    EXPECT_EQ(readLe16(iramBuffer + 0x102), 2);
    EXPECT_EQ(readLe16(iramBuffer + 0x104), 0x5555);
    EXPECT_EQ(readLe16(iramBuffer + 0x106), 0x5555);
    EXPECT_EQ(DM3CNT_H & 0x8000, 0);
}

// A repeating capture of 0x10000 slow words a line owes more time on every line than the
// line lasts: frames must still end, the owed time must stay a count the frame loop can
// hold, and a run restored from a state must go on as the run it was taken from.
TEST_F(GbaIo, OverlongCaptureTransfersKeepFramesEndingAndBounded) {
    loadProgramFile("dma_capture_flood.gba");
    std::vector<u8> state(4 << 20);
    std::vector<u32> counted;
    for (int i = 0; i < 8; i++) {
        ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1) << "frame " << i;
        ASSERT_EQ(dmaTicksOwed, 0) << "frame " << i;
        counted.push_back(readLe32(iramBuffer));
        if (i == 1) {
            ASSERT_TRUE(gbaSaveStateToMemory(state.data(), int(state.size())));
        }
    }
    EXPECT_EQ(DM3CNT_H, 0xB660);
    ASSERT_TRUE(activeMachine.loadStateFromMemory(state.data(), int(state.size())));
    for (int i = 2; i < 8; i++) {
        ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1) << "frame " << i;
        EXPECT_EQ(readLe32(iramBuffer), counted[size_t(i)]) << "after the load, frame " << i;
    }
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

// A word store is its two halfword stores in order: IE is written and checked against IF
// before the high half acknowledges it, and IME's check sees IE and IF as they are.
TEST_F(GbaIo, InterruptWordStoresActAsTheirHalves) {
    struct Case {
        u32 address;
        u32 value;
        u16 ie, iff, ime;
        bool irqAllowed;
        bool endsSlice;
    };
    const Case cases[] = {
        {0x04000200, 0x00010001, 0, 1, 1, true, true},   // enabled, then acknowledged
        {0x04000200, 0x00010001, 0, 1, 0, true, false},  // IME clear
        {0x04000200, 0x0001C001, 0, 1, 1, false, false}, // CPSR masks interrupts
        {0x04000200, 0xFFFFC002, 0, 3, 1, true, true},   // all acknowledged after the check
        {0x04000208, 0xABCD0001, 2, 2, 0, true, true},   // IME with a plain high half
        {0x04000208, 0x00000003, 2, 1, 0, true, false},  // nothing both enabled and pending
        {0x04000208, 0x12340000, 1, 1, 1, true, false},  // IME cleared
        {0x04000204, 0x00004014, 1, 1, 1, true, false},  // WAITCNT goes on by the table
    };
    auto run = [](const Case& c, bool asWord) {
        IE = c.ie;
        IF = c.iff;
        IME = c.ime;
        writeLe16(ioBuffer + 0x208, c.ime);
        armIrqAllowed = c.irqAllowed;
        elapsedTicks = 33;
        nextEventTicks = 500;
        if (asWord) {
            gbaWriteWord(c.address, c.value);
        } else {
            gbaWriteHalf(c.address, u16(c.value));
            gbaWriteHalf(c.address + 2, u16(c.value >> 16));
        }
        std::vector<u32> seen = {IE,
                                 IF,
                                 IME,
                                 u32(nextEventTicks),
                                 readLe32(ioBuffer + 0x200),
                                 readLe32(ioBuffer + 0x204),
                                 readLe32(ioBuffer + 0x208)};
        elapsedTicks = 0;
        return seen;
    };
    for (const Case& c : cases) {
        const std::vector<u32> halves = run(c, false);
        const std::vector<u32> word = run(c, true);
        EXPECT_EQ(word, halves) << std::hex << c.address << " " << c.value;
        EXPECT_EQ(word[3] == 33, c.endsSlice) << std::hex << c.address << " " << c.value;
    }
}

// The renderer reloads an affine reference point only after a write to one of its halves.
TEST_F(GbaIo, ReferencePointWritesMarkTheirPoint) {
    struct Case {
        u32 offset;
        u8* changed;
        u8 bit;
    };
    const Case cases[] = {
        {0x028, &bg2RefChanged, 1}, {0x02A, &bg2RefChanged, 1}, {0x02C, &bg2RefChanged, 2},
        {0x02E, &bg2RefChanged, 2}, {0x038, &bg3RefChanged, 1}, {0x03A, &bg3RefChanged, 1},
        {0x03C, &bg3RefChanged, 2}, {0x03E, &bg3RefChanged, 2},
    };
    for (const Case& c : cases) {
        bg2RefChanged = bg3RefChanged = 0;
        gbaWriteIoRegister(c.offset, 0x1234);
        EXPECT_EQ(*c.changed, c.bit) << std::hex << c.offset;
        EXPECT_EQ(bg2RefChanged | bg3RefChanged, c.bit) << std::hex << c.offset;
    }
    bg2RefChanged = bg3RefChanged = 0;
    gbaWriteIoRegister(0x020, 0x1234);
    gbaWriteIoRegister(0x030, 0x1234);
    EXPECT_EQ(bg2RefChanged | bg3RefChanged, 0) << "the matrix is not a reference point";
}

// Halves with no register behind them keep what is written, for the byte writes that
// merge into them.
TEST_F(GbaIo, UnusedHalvesStoreThePlainValue) {
    for (const u32 offset : {0x04Eu, 0x0E0u, 0x20Au, 0x3FEu}) {
        gbaWriteIoRegister(offset, 0xA55A);
        EXPECT_EQ(readLe16(ioBuffer + offset), 0xA55A) << std::hex << offset;
    }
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
        {0x01E, 0xFFFF, &BG3VOFS, 0x1FF},  {0x036, 0xFFFF, &BG3PD, 0xFFFF},
        {0x03E, 0xFFFF, &BG3Y_H, 0xFFF},   {0x04A, 0xFFFF, &WINOUT, 0x3F3F},
        {0x0CE, 0xFFFF, &DM2DAD_H, 0x7FF}, {0x0D6, 0xFFFF, &DM3SAD_H, 0xFFF},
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
