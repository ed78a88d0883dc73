/*
 * Drives the whole emulated Game Boy with small programs and direct register writes, and checks
 * frame length, interrupts, serial transfers, speed switching, HDMA and I/O registers. Program
 * tests run to a checkpoint, read the results from global registers and memory, and call
 * stepPastCheckpoint before going on, because PC stays on a checkpoint until something moves it.
 * Register tests write through gbWriteByte without running a frame, so they see the effect of the
 * write alone.
 */
#include <cstring>
#include <vector>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb/gb_timer.h"
#include "gb_fixture.h"
#include "gba/video_line.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

using GbFrameLoop = GbMachineTest;

TEST_F(GbFrameLoop, MachineTableIsComplete) {
    EXPECT_TRUE(gbMachineOps.runFrame && gbMachineOps.reset && gbMachineOps.shutDown &&
                gbMachineOps.loadBatteryFile && gbMachineOps.saveBatteryFile &&
                gbMachineOps.loadBatteryFromStream && gbMachineOps.saveBatteryToStream &&
                gbMachineOps.loadStateFile && gbMachineOps.saveStateFile &&
                gbMachineOps.loadStateFromStream && gbMachineOps.saveStateToStream &&
                gbMachineOps.loadStateFromMemory && gbMachineOps.saveStateToMemory &&
                gbMachineOps.savePngScreenshot && gbMachineOps.saveBmpScreenshot);
    EXPECT_EQ(gbMachineOps.syncCpsr, nullptr);
    EXPECT_EQ(gbMachineOps.hasDebugger, 0);
    EXPECT_EQ(gbMachineOps.ticksPerCall, 17500);
}

TEST_F(GbFrameLoop, FramesEndAtVBlankOneFrameApart) {
    ASSERT_TRUE(loadProgramFile("idle.gb"));
    u64 previous = 0;
    for (int frame = 0; frame < 60; frame++) {
        ASSERT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 1);
        EXPECT_EQ(gbIoLy, 144);
        EXPECT_EQ(gbLcdDrawState, 1);
        EXPECT_EQ(headlessShell.framesEnded, frame + 1);
        // The first frame starts wherever loading left the LCD, so there is no earlier VBlank to
        // measure it from.
        if (frame > 0) {
            EXPECT_EQ(gbTotalTicks - previous, u64(kGbFrameTicks)) << frame;
        }
        previous = gbTotalTicks;
    }
}

TEST_F(GbFrameLoop, EiTakesEffectAfterTheNextInstruction) {
    ASSERT_TRUE(loadProgramFile("ei_delay.gb"));
    ASSERT_GE(runToCheckpoint(), 0);
    // B is the high half of BC. A count of 0 would mean that the interrupt came straight after EI,
    // and 2 that it was held off too long.
    EXPECT_EQ(gbCpuBC >> 8, 1) << "one INC B ran before the handler";
    EXPECT_EQ(gbCpuDE, gbCpuHL) << "return address is the second INC B";
    EXPECT_EQ(gbCpuState & kGbStateIme, 0);
}

TEST_F(GbFrameLoop, HaltBugRunsTheNextInstructionTwice) {
    ASSERT_TRUE(loadProgramFile("halt_bug.gb"));
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(gbCpuBC >> 8, 2);
    EXPECT_EQ(gbCpuState & kGbStateHalted, 0);
}

// An interrupt entry whose push of PC writes IE: the vector is chosen after the high byte
// is pushed, so a high byte on IE (SP 0x0000) decides it, and one that leaves nothing
// enabled and pending sends PC to 0x0000 with no IF bit acknowledged; a low byte on IE
// (SP 0x0001) comes after the choice.
TEST_F(GbFrameLoop, InterruptPushOntoIeChoosesTheVectorAgain) {
    struct Case {
        const char* what;
        u8 vector; // 0x00: no interrupt entered
        u8 flags;  // IF bits 1-4 left
        u8 enable; // IE after the push
        u16 sp;
        u8 pushedLow; // PC's low byte at 0xFFFE (SP 0x0000 cases)
    };
    // In the first case PC's high byte 0x02 lands on IE while IF holds 0x04; 0x02 & 0x04 is 0, so
    // no vector is left. In the second, IE becomes 0x04 with bits 2 and 3 pending, so 0x50 is
    // entered, bit 2 is acknowledged and 0x08 remains.
    const Case cases[] = {
        {"high byte takes the only enable away", 0x00, 0x04, 0x02, 0xFFFE, 0x0E},
        {"high byte enables another pending interrupt", 0x50, 0x08, 0x04, 0xFFFE, 0x10},
        {"high byte keeps the enable", 0x50, 0x00, 0x04, 0xFFFE, 0x8E},
        {"low byte on IE after the choice", 0x50, 0x00, 0x12, 0xFFFF, 0},
    };
    ASSERT_TRUE(loadProgramFile("irq_push_onto_ie.gb"));
    // The program is loaded once and stops once per case, so the table must keep the order in
    // which the program runs them.
    for (const Case& c : cases) {
        ASSERT_GE(runToCheckpoint(), 0) << c.what;
        EXPECT_EQ(int(gbCpuDE & 0xFF), int(c.vector)) << c.what;
        EXPECT_EQ(int(gbIoIf & 0x1E), int(c.flags)) << c.what;
        EXPECT_EQ(int(gbIoIe), int(c.enable)) << c.what;
        EXPECT_EQ(gbCpuSP, c.sp) << c.what;
        if (c.sp == 0xFFFE) {
            EXPECT_EQ(int(gbBusMemory[0xFFFE]), int(c.pushedLow)) << c.what;
        }
        EXPECT_EQ(gbCpuState & kGbStateIme, 0) << c.what;
        stepPastCheckpoint();
    }
    // One more stop with 0xDD in E shows that the program has no cases beyond those in the table.
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(gbCpuDE & 0xFF, 0xDD) << "all cases ran";
}

TEST_F(GbFrameLoop, LcdOffAndOn) {
    ASSERT_TRUE(loadProgramFile("lcd_off_on.gb"));
    const int framesBefore = headlessShell.framesEnded;
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(gbCpuBC >> 8, 0) << "LY reads 0 with the LCD off";
    EXPECT_EQ(gbCpuBC & 3, 0) << "STAT mode 0";
    EXPECT_EQ(gbLcdDrawEnabled, 0);
    stepPastCheckpoint();
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(gbCpuBC >> 8, 0) << "line 0 after switching on";
    EXPECT_EQ(gbCpuBC & 3, 2) << "OAM search";
    EXPECT_EQ(gbIoLy, 0);
    stepPastCheckpoint();

    // Off for good: no frame ends until the white-out delay has run, then one every time
    // the free-running LY reaches 144.
    const int framesAtOff = headlessShell.framesEnded;
    ASSERT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 1);
    EXPECT_EQ(gbLcdOffWhiteDone, 1);
    EXPECT_GT(headlessShell.framesEnded, framesAtOff);
    u64 previous = gbTotalTicks;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 1);
        EXPECT_EQ(gbTotalTicks - previous, u64(kGbFrameTicks));
        // The internal line counter still gets to 144 here, although the program read LY as 0
        // after switching the LCD off.
        EXPECT_EQ(gbIoLy, 144);
        previous = gbTotalTicks;
    }
    EXPECT_GE(framesAtOff, framesBefore);
}

TEST_F(GbFrameLoop, SerialTransferWithoutDeviceReceivesFF) {
    ASSERT_TRUE(loadProgramFile("serial_timing.gb"));
    ASSERT_GE(runToCheckpoint(), 0);
    stepPastCheckpoint();
    const long long ticks = runToCheckpoint();
    // The eight 128-tick bits from the SC write (HALT's tick among them), then LDH, LD, LDH.
    EXPECT_EQ(ticks, 8 * kGbSerialPeriod + 3 + 1 + 3);
    EXPECT_EQ(gbCpuAF >> 8, 0xFF);
    EXPECT_EQ(gbCpuBC & 0x08, 0x08) << "serial interrupt requested";
    // Bit 7 of SC starts a transfer and drops by itself at the end, which is how a program can
    // poll for completion.
    EXPECT_EQ(gbBusMemory[0xFF02] & 0x80, 0) << "transfer over";
}

TEST_F(GbFrameLoop, SerialDeviceAnswers) {
    // Static storage lets the lambda store the byte without capturing anything.
    static u8 sentByte = 0;
    ASSERT_TRUE(loadProgramFile("serial_timing.gb"));
    gbSerialDevice = [](u8 sent) -> u8 {
        sentByte = sent;
        return 0x3C;
    };
    ASSERT_GE(runToCheckpoint(), 0);
    stepPastCheckpoint();
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(sentByte, 0x5A);
    EXPECT_EQ(gbCpuAF >> 8, 0x3C);
}

TEST_F(GbFrameLoop, SpeedSwitchPausesTheProcessor) {
    ASSERT_TRUE(loadProgramFile("speed_switch.gbc"));
    ASSERT_EQ(gbColorMode, 1);
    ASSERT_GE(runToCheckpoint(), 0);
    // Fills the picture with a value other than black, so black rows counted later must have been
    // drawn after this point.
    std::memset(screenBuffer, 0xFF, kGbScreenBytes);
    stepPastCheckpoint();
    // STOP (1 tick) + the pause in double speed, then LDH, LD, LD, LDH (3 + 1 + 2 + 3).
    EXPECT_EQ(runToCheckpoint(), 1 + 134 * 228 + 74 + 3 + 1 + 2 + 3);
    EXPECT_EQ(gbDoubleSpeed, 1);
    EXPECT_EQ(gbCpuBC >> 8, 0x80);
    // The lines that finished during the pause are drawn black (colour mode).
    int blackRows = 0;
    const u32* pixels = reinterpret_cast<const u32*>(screenBuffer);
    for (int y = 0; y < 144; y++)
        if (pixels[(y + 1) * 161] == colorLookup32[0] &&
            pixels[(y + 1) * 161 + 80] == colorLookup32[0])
            blackRows++;
    // The pause spans about 134 lines, of which at most ten fall in VBlank, so well over 100
    // visible lines end inside it wherever in the frame it begins.
    EXPECT_GE(blackRows, 100);
    stepPastCheckpoint();
    EXPECT_EQ(runToCheckpoint(), 1 + 134 * 114 + 37 + 3 + 1);
    EXPECT_EQ(gbDoubleSpeed, 0);
    EXPECT_EQ(gbCpuBC & 0xFF, 0x00);
}

TEST_F(GbFrameLoop, GeneralHdmaCopies2048Bytes) {
    ASSERT_TRUE(loadProgramFile("hdma_general.gbc"));
    ASSERT_GE(runToCheckpoint(), 0);
    stepPastCheckpoint();
    // LDH (3 ticks) and the copy's n / 2 + 1 at normal speed.
    EXPECT_EQ(runToCheckpoint(), 3 + 2048 / 2 + 1);
    stepPastCheckpoint();
    ASSERT_GE(runToCheckpoint(), 0);
    EXPECT_EQ(gbCpuAF >> 8, 0xFF) << "HDMA5 after the transfer";
    // The pattern changes with each 256-byte block, so a block copied to the wrong place shows up.
    // For i = 0x123 the byte is 0x23 ^ 0xC1 = 0xE2.
    for (int i = 0; i < 2048; i++)
        ASSERT_EQ(gbColorVram[i], u8((i & 0xFF) ^ (0xC0 + (i >> 8)))) << i;
}

TEST_F(GbFrameLoop, HdmaStopsAtTheEndOfVideoRam) {
    ASSERT_TRUE(loadImage(makeGbImage(0x1B, 0, 2, 0x80)));
    ASSERT_EQ(gbColorMode, 1);
    // Cartridge RAM has to be enabled first, or the marker bytes below would not be stored.
    gbWriteByte(0x0000, 0x0A);
    // Cartridge RAM follows video RAM directly in the address space, so a copy that ran on past
    // 0x9FFF would overwrite these 0x11 bytes.
    for (u32 a = 0xA000; a < 0xA800; a++)
        gbWriteByte(u16(a), 0x11);
    gbWriteByte(0xFF51, 0xC0);
    gbWriteByte(0xFF52, 0x00);
    gbWriteByte(0xFF53, 0x1F); // 0x9F80: 128 bytes before the end
    gbWriteByte(0xFF54, 0x80);
    // Bit 7 is clear, so this is a general transfer of (0x7F + 1) * 16 = 2048 bytes. Only 128 fit;
    // the other 1920 would reach 0xA77F, inside the range checked below.
    gbWriteByte(0xFF55, 0x7F);
    for (u32 a = 0xA000; a < 0xA800; a++)
        ASSERT_EQ(gbCartRam[a - 0xA000], 0x11) << "nothing written past video RAM";
    EXPECT_EQ(gbColorVram[0x1F80], gbBusMemory[0xC000]);
    EXPECT_EQ(gbReadByte(0xFF55) & 0x80, 0x80) << "the transfer is over";
}

TEST_F(GbFrameLoop, StopOpcodeHoldsTheLoop) {
    std::vector<u8> image = makeGbImage();
    image[0x100] = 0xFC;
    ASSERT_TRUE(loadImage(image));
    // A return of 0 tells the caller that PC rests on opcode 0xFC. The second call shows that the
    // loop neither moves on by itself nor forgets this.
    EXPECT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 0);
    EXPECT_EQ(gbCpuPC, 0x100);
    EXPECT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 0);
    EXPECT_EQ(gbCpuPC, 0x100);
}

TEST_F(GbFrameLoop, UnusedOpcodeLocksTheProcessor) {
    std::vector<u8> image = makeGbImage();
    image[0x100] = 0xFB; // EI
    image[0x101] = 0xD3;
    ASSERT_TRUE(loadImage(image));
    // With all five interrupts enabled and three VBlanks going by, a processor that still served
    // interrupts would leave 0x101. Frames keep returning 1, unlike on opcode 0xFC.
    gbWriteByte(0xFFFF, 0x1F);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 1);
    EXPECT_EQ(gbCpuPC, 0x101);
    EXPECT_EQ(gbCpuState, 0);
}

} // namespace

namespace {

using GbRegisters = GbMachineTest;

TEST_F(GbRegisters, LcdSwitchedOnAgainTooSoonStaysOff) {
    ASSERT_TRUE(loadImage(makeGbImage()));
    gbWriteByte(0xFF40, 0x11);
    gbWriteByte(0xFF40, 0x91); // within the 6-tick lockout: another switch-off
    EXPECT_EQ(gbReadByte(0xFF40) & 0x80, 0);
    EXPECT_EQ(gbReadByte(0xFF44), 0);
    // Clearing the lockout by hand stands in for letting the ticks pass, so the next write is
    // judged on its own.
    gbLcdOnLockout = 0;
    gbWriteByte(0xFF40, 0x91);
    EXPECT_EQ(gbReadByte(0xFF40), 0x91);
    EXPECT_EQ(gbReadByte(0xFF41) & 3, 2);
}

// A game waiting on the link port (SC = 0x80, outside clock) is the usual case; a state
// saved then must load again.
TEST_F(GbRegisters, StateSavedDuringASerialWaitLoads) {
    ASSERT_TRUE(loadImage(makeGbImage()));
    for (u8 sc : {u8(0x80), u8(0x81)}) {
        gbWriteByte(0xFF02, sc);
        EXPECT_EQ(gbSerialRunning, 1) << int(sc);
        std::vector<u8> image(1 << 20);
        ASSERT_TRUE(gbSaveStateToMemory(image.data(), int(image.size())));
        EXPECT_TRUE(gbLoadStateFromMemory(image.data(), int(image.size()))) << int(sc);
        EXPECT_EQ(gbSerialRunning, 1);
        EXPECT_TRUE(headlessShell.errors.empty()) << headlessShell.errors.front();
    }
    // Without bit 7 no transfer is wanted, so this write also ends the wait begun above.
    gbWriteByte(0xFF02, 0x01);
    EXPECT_EQ(gbSerialRunning, 0);
}

TEST_F(GbRegisters, DivWriteMayStepTheTimer) {
    ASSERT_TRUE(loadImage(makeGbImage()));
    gbWriteByte(0xFF07, 0x05); // on, clock 1
    // Clearing DIV steps TIMA when the divider bit that feeds the timer was set. The values fit a
    // phase counting down from 255 with bit 1 feeding clock 1: 255 - 0x00 = 255 and 255 - 0xFD = 2
    // have that bit set, 255 - 0x02 = 253 has not.
    const struct {
        int phase;
        u8 tima;
    } cases[] = {{0x00, 1}, {0x02, 0}, {0xFD, 1}};
    for (const auto& c : cases) {
        gbWriteByte(0xFF05, 0);
        gbDividerPhase = c.phase;
        // The written value is ignored: DIV reads 0 afterwards, not 0x12.
        gbWriteByte(0xFF04, 0x12);
        EXPECT_EQ(gbReadByte(0xFF05), c.tima) << c.phase;
        EXPECT_EQ(gbReadByte(0xFF04), 0);
        EXPECT_EQ(gbDividerPhase, 255);
    }
}

TEST_F(GbRegisters, WriteRules) {
    ASSERT_TRUE(loadImage(makeGbImage(0, 0, 0, 0x80)));
    gbWriteByte(0xFF44, 0x33);
    EXPECT_EQ(gbIoLy, 144) << "LY is read-only";
    const u8 stat = gbBusMemory[0xFF41];
    gbWriteByte(0xFF41, 0xFF);
    EXPECT_EQ(gbBusMemory[0xFF41] & 7, stat & 7) << "mode and coincidence kept";
    // Bank 0 selects bank 1 instead, while the register reads back the written bits with the five
    // unused ones set: 0xF8.
    gbWriteByte(0xFF70, 0);
    EXPECT_EQ(gbReadByte(0xFF70), 0xF8);
    EXPECT_EQ(gbWramBank, 1);
    gbWriteByte(0xFF70, 3);
    // Pages are 4 KB, so page 13 is 0xD000, the switchable half of work RAM.
    EXPECT_EQ(gbPageMap[13], gbColorWram + 3 * 0x1000);
    gbWriteByte(0xFF00, 0x30);
    EXPECT_EQ(gbReadByte(0xFF00), 0xFF) << "no key group selected";
}

} // namespace
