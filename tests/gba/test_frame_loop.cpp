#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_services.h"
#include "gba/cpu/cpu_state.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/timers.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"
#include "state_bytes.h"

namespace {

// A machine whose processor never runs: only the event logic advances.
class HaltedMachine : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        cpuHalted = 1;
        cpuHaltKind = -1;
    }
    void runFrames(int n) {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
    }
    void write16(u32 address, u16 value) { gbaWriteHalf(address, value); }
};

} // namespace

TEST_F(HaltedMachine, FramesEndAtVBlankExactlyOneFrameApart) {
    runFrames(1); // the first frame starts mid-way, at line 126
    for (int i = 0; i < 60; i++) {
        const u64 before = gbaTotalTicks;
        const int ended = headlessShell.framesEnded;
        runFrames(1);
        EXPECT_EQ(gbaTotalTicks - before, u64(kFrameTicks));
        EXPECT_EQ(headlessShell.framesEnded, ended + 1);
        EXPECT_EQ(VCOUNT, 160);
        EXPECT_EQ(DISPSTAT & 3, 1);
    }
}

TEST_F(HaltedMachine, ResetRestartsTheFrameSkipCount) {
    activeFrameSkip = 1; // every other frame drawn
    // Which frames after a reset are drawn does not depend on the frames before it.
    std::vector<int> drawn[2];
    for (int before = 1; before <= 2; before++) {
        runFrames(before);
        gbaReset();
        for (int frame = 0; frame < 3; frame++) {
            const int shown = headlessShell.framesShown;
            runFrames(1);
            drawn[before - 1].push_back(headlessShell.framesShown - shown);
        }
    }
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(HaltedMachine, BudgetOfOneStillRunsToTheFrameEnd) {
    runFrames(1);
    const u64 before = gbaTotalTicks;
    EXPECT_EQ(activeMachine.runFrame(1), 1);
    EXPECT_EQ(gbaTotalTicks - before, u64(kFrameTicks));
}

TEST_F(HaltedMachine, StatusInterruptsFollowDispstat) {
    struct Case {
        u16 dispstat;
        u16 expectedIf;
    };
    const Case cases[] = {
        {0x0000, 0x0},
        {0x0008, 0x1},              // VBlank
        {0x0010, 0x2},              // HBlank, on visible and VBlank lines alike
        {0x0020 | (100 << 8), 0x4}, // VCount match
        {0x0020 | (228 << 8), 0x4}, // 228 matches during the last line's wrap
        {0x0020 | (229 << 8), 0x0}, // no line 229
        {0x0038 | (5 << 8), 0x7},
    };
    for (const Case& c : cases) {
        write16(0x04000004, c.dispstat);
        write16(0x04000202, 0xFFFF);
        runFrames(2);
        EXPECT_EQ(IF, c.expectedIf) << std::hex << c.dispstat;
        EXPECT_EQ(readLe16(ioBuffer + 0x202), IF);
        EXPECT_EQ(DISPSTAT >> 8, c.dispstat >> 8);
    }
}

TEST_F(HaltedMachine, HBlankDmaRunsOnVisibleLinesAndVBlankDmaOnce) {
    runFrames(1);
    // DMA0: HBlank, repeat, 16-bit, one unit from a fixed source to incrementing work RAM.
    gbaWriteWord(0x040000B0, 0x03000000);
    gbaWriteWord(0x040000B4, 0x02000000);
    write16(0x040000B8, 1);
    write16(0x040000BA, 0x8000 | 0x2000 | 0x0200 | 0x0100);
    // DMA1: VBlank, repeat, one word.
    gbaWriteWord(0x040000BC, 0x03000000);
    gbaWriteWord(0x040000C0, 0x02010000);
    write16(0x040000C4, 1);
    write16(0x040000C6, 0x8000 | 0x1000 | 0x0200 | 0x0400 | 0x0100);
    runFrames(1);
    EXPECT_EQ(dmaDest[0] - 0x02000000, 160u * 2);
    EXPECT_EQ(dmaDest[1] - 0x02010000, 4u);
    EXPECT_TRUE(DM0CNT_H & 0x8000) << "an HBlank DMA with repeat stays enabled";
}

// Each channel alone, the others off: an H-blank channel answers every visible line
// whichever channel it is.
TEST_F(HaltedMachine, HBlankDmaOfEachChannelAloneRunsEveryVisibleLine) {
    runFrames(1);
    for (u32 n = 0; n < 4; n++) {
        const u32 base = 0x040000B0 + n * 12;
        const u32 dest = 0x02000000 + n * 0x1000;
        gbaWriteWord(base, 0x03000000);
        gbaWriteWord(base + 4, dest);
        write16(base + 8, 1);
        write16(base + 10, 0x8000 | 0x2000 | 0x0200 | 0x0100);
        runFrames(1);
        EXPECT_EQ(dmaDest[n] - dest, 160u * 2) << "channel " << n;
        write16(base + 10, 0);
    }
}

TEST_F(HaltedMachine, TimerOverflowsCascadeIntoCountUpTimer) {
    runFrames(1);
    write16(0x04000100, 0xFF00); // 256 counts of 64 ticks: one overflow every 16384 ticks
    write16(0x04000102, 0x00C1);
    write16(0x04000106, 0x0084); // timer 1 counts timer 0's overflows
    gbaUpdateTimers();           // as the frame loop does after the pass of the write
    const u64 start = gbaTotalTicks;
    runFrames(3);
    const u64 elapsed = gbaTotalTicks - start;
    const u64 overflows = elapsed / 16384;
    EXPECT_EQ(TM1D, overflows);
    EXPECT_EQ(gbaReadHalf(0x04000104), overflows) << "a program reads the count-up timer's count";
    EXPECT_EQ(gbaReadWord(0x04000104), 0x00840000u | overflows);
    const int ticksLeft = int(16384 * (overflows + 1) - elapsed);
    EXPECT_EQ(TM0D, u16(0xFFFF - (ticksLeft >> 6)));
    EXPECT_EQ(IF & 0x08, 0x08);
    EXPECT_EQ(IF & 0x10, 0) << "timer 1 has no interrupt request";
    // A control write to the running timer does not reload it.
    const u16 count = TM0D;
    write16(0x04000102, 0x00C1);
    gbaUpdateTimers();
    EXPECT_EQ(TM0D, count);
}

// While the processor is halted most passes are sample passes that only move the timers
// that count ticks; each set of such timers must keep every count, in its register bytes
// and its shadow, as the closed form gives it.
TEST_F(HaltedMachine, FreeRunningTimersKeepTheirCountsWhileHalted) {
    struct Case {
        u8 timers; // bit n: timer n runs
        u16 reload;
    };
    const Case cases[] = {
        {0x1, 0xFF00}, {0x6, 0x8000}, {0x8, 0x0000}, {0xF, 0xFFF0}, {0xB, 0x1234}};
    constexpr int kShifts[4] = {0, 6, 8, 10};
    u16* const counters[4] = {&TM0D, &TM1D, &TM2D, &TM3D};
    for (const Case& c : cases) {
        for (int n = 0; n < 4; n++)
            write16(u32(0x04000102 + 4 * n), 0);
        gbaUpdateTimers();
        runFrames(1);
        for (int n = 0; n < 4; n++) {
            if (!(c.timers & (1 << n))) continue;
            write16(u32(0x04000100 + 4 * n), c.reload);
            write16(u32(0x04000102 + 4 * n), u16(0x80 | n)); // prescaler 1, 64, 256, 1024
        }
        gbaUpdateTimers();
        const u64 start = gbaTotalTicks;
        runFrames(2);
        const u64 elapsed = gbaTotalTicks - start;
        for (int n = 0; n < 4; n++) {
            if (!(c.timers & (1 << n))) continue;
            const u64 period = u64(0x10000 - c.reload) << kShifts[n];
            const u64 ticksLeft = period - elapsed % period;
            const u16 expected = u16(0xFFFF - (ticksLeft >> kShifts[n]));
            EXPECT_EQ(*counters[n], expected) << "timers " << int(c.timers) << ", timer " << n;
            EXPECT_EQ(gbaReadWord(u32(0x04000100 + 4 * n)) & 0xFFFF, expected)
                << "timers " << int(c.timers) << ", timer " << n;
        }
    }
}

// A timer pass in which no FIFO can ask for a refill leaves the counters of the timers that
// count ticks to their next reader; one in which a FIFO can stores every counter. Direct
// Sound A on with its FIFO empty makes every pass such a pass (the pops change no timer), so
// each set of free-running and count-up timers must end the same either way: counts,
// register bytes, overflows left and interrupt requests.
TEST_F(HaltedMachine, TimerPassesWithAndWithoutAFifoThatMayAskForARefillAgree) {
    struct Case {
        u16 control[4]; // 0: the timer stays off
        u16 reload[4];
    };
    const Case cases[] = {
        {{0x00C0, 0x00C4, 0, 0}, {0xFF00, 0xFFF0, 0, 0}},
        {{0x0080, 0x00C4, 0x00C4, 0x00C4}, {0xFFF8, 0xFFFE, 0xFFFD, 0xFFFF}},
        {{0x00C1, 0x00C0, 0x0084, 0x00C2}, {0xFFC0, 0xF000, 0xFFFE, 0xFFF0}},
        {{0, 0x00C1, 0x00C4, 0}, {0, 0xFF80, 0xFFF0, 0}},
        {{0x0080, 0, 0x00C4, 0x00C3}, {0xFE00, 0, 0xFFFE, 0xFFFF}},
        {{0x00C0, 0x0081, 0x00C2, 0x00C4}, {0xFFFF, 0xFFC0, 0xFFFE, 0xFFFC}},
        // No count-up timer: without the FIFO, a halted processor's overflows of timers that
        // request no interrupt go with its sample passes.
        {{0x0080, 0x00C1, 0x0080, 0}, {0xFFF0, 0xFF00, 0xFF80, 0}},
        {{0x0081, 0x0080, 0x00C0, 0x0083}, {0xFFFF, 0xFF00, 0xF000, 0xFFFE}},
        {{0, 0x0080, 0, 0x00C0}, {0, 0xFFC3, 0, 0xFE00}},
    };
    struct Outcome {
        u16 counters[4];
        u32 bytes[4];
        int ticksLeft[4];
        u16 interrupts;
        bool operator==(const Outcome&) const = default;
    };
    u16* const counters[4] = {&TM0D, &TM1D, &TM2D, &TM3D};
    for (const Case& c : cases) {
        for (int n = 0; n < 4; n++)
            write16(u32(0x04000102 + 4 * n), 0);
        gbaUpdateTimers();
        runFrames(1);
        for (int n = 0; n < 4; n++) {
            write16(u32(0x04000100 + 4 * n), c.reload[n]);
            write16(u32(0x04000102 + 4 * n), c.control[n]);
        }
        gbaUpdateTimers();
        write16(0x04000084, 0x0080);
        const std::vector<u8> start = currentStateBytes();
        ASSERT_FALSE(start.empty());
        Outcome outcomes[2];
        for (int fifoOn = 0; fifoOn < 2; fifoOn++) {
            ASSERT_TRUE(loadStateBytes(start));
            write16(0x04000082, fifoOn ? 0x0B00 : 0x0800); // A to both sides and emptied
            IF = 0;
            writeLe16(ioBuffer + kIoIf, 0);
            runFrames(2);
            Outcome& o = outcomes[fifoOn];
            for (int n = 0; n < 4; n++) {
                o.counters[n] = *counters[n];
                o.bytes[n] = gbaReadWord(u32(0x04000100 + 4 * n));
                o.ticksLeft[n] = gbaTimers[n].ticksLeft;
            }
            o.interrupts = IF & 0x78;
        }
        EXPECT_TRUE(outcomes[0] == outcomes[1])
            << "timers " << std::hex << c.control[0] << ' ' << c.control[1] << ' ' << c.control[2]
            << ' ' << c.control[3];
        EXPECT_NE(outcomes[0].interrupts, 0) << "the case requests an interrupt";
    }
}

// The frame loop keeps the next timer overflow from its timer passes. A change to the
// timers made outside a pass must show in the next look-up as it would in a full scan.
TEST_F(HaltedMachine, NextEventFollowsTimersChangedOutsideAPass) {
    const auto scanned = [] {
        int next = std::min(lcdEventTicks, soundSampleCounter);
        for (int n = 0; n < 4; n++) {
            const bool countUp = n > 0 && (readLe16(ioBuffer + ioTimerControl(n)) & 4);
            if (gbaTimers[n].running && !countUp) next = std::min(next, gbaTimers[n].ticksLeft);
        }
        return next;
    };
    runFrames(1);
    write16(0x04000100, 0xFFF0); // 16 ticks to each overflow
    write16(0x04000102, 0x0080);
    gbaUpdateTimers();
    runFrames(1);
    const std::vector<u8> running = currentStateBytes();
    ASSERT_FALSE(running.empty());
    ASSERT_LE(findNextEventTicks(), 16);

    write16(0x04000102, 0x0000);
    gbaUpdateTimers();
    EXPECT_EQ(findNextEventTicks(), scanned()) << "a stopped timer";
    EXPECT_GT(findNextEventTicks(), 16);
    runFrames(1);
    ASSERT_TRUE(loadStateBytes(running));
    EXPECT_EQ(findNextEventTicks(), scanned()) << "a state with a running timer";
    EXPECT_LE(findNextEventTicks(), 16);
    runFrames(1);
    ASSERT_LE(findNextEventTicks(), 16);
    gbaReset();
    EXPECT_EQ(findNextEventTicks(), scanned()) << "a reset";
    EXPECT_GT(findNextEventTicks(), 16);
}

TEST_F(HaltedMachine, EnabledVBlankInterruptWakesIntoIrqMode) {
    // A breakpoint at the IRQ vector stops the frame right after the entry.
    writeLe32(biosBuffer + 0x18, 0xE1200070);
    write16(0x04000004, 0x0008);
    write16(0x04000200, 0x0001);
    write16(0x04000208, 0x0001);
    // The interrupt is taken at once in the pass that began VBlank and ended the frame.
    EXPECT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
    EXPECT_EQ(cpuHalted, 0);
    EXPECT_EQ(cpuMode, 0x12);
    EXPECT_EQ(armPipelinePc, 0x18u);
    EXPECT_EQ(armRegisterFile[14], 0x08000004u);
    EXPECT_EQ(armRegisterFile[kRegSpsr], 0x5Fu);
    EXPECT_EQ(armIrqAllowed, 0);
    EXPECT_EQ(protectedBiosOpcode, 0xE55EC002u);
    EXPECT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 0);
    EXPECT_EQ(armPipelinePc, 0x18u) << "stopped on the breakpoint at the vector";
}

TEST_F(HaltedMachine, RequestThatCannotBeTakenEndsTheHaltWithoutEntry) {
    struct Case {
        const char* name;
        u16 ime;
        u8 irqAllowed;
    };
    const Case cases[] = {{"IME clear", 0, 1}, {"CPSR I set", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gbaReset();
        cpuHalted = 1;
        cpuHaltKind = -1;
        armIrqAllowed = c.irqAllowed;
        write16(0x04000004, 0x0008);
        write16(0x04000200, 0x0001);
        write16(0x04000208, c.ime);
        runFrames(1);
        EXPECT_EQ(cpuHalted, 0);
        EXPECT_EQ(cpuHaltKind, 0);
        EXPECT_NE(cpuMode, 0x12) << "no interrupt entry";
        EXPECT_EQ(IF & 1, 1) << "the request stays pending";
    }
}

TEST_F(HaltedMachine, StoppedProcessorIgnoresTimerInterrupts) {
    cpuStopped = 1;
    write16(0x04000100, 0xFFF0);
    write16(0x04000102, 0x00C0);
    write16(0x04000200, 0x0008);
    write16(0x04000208, 0x0001);
    runFrames(2);
    EXPECT_EQ(cpuHalted, 1);
    EXPECT_EQ(gbaTimers[0].running, 1);
    EXPECT_EQ(IF & 0x08, 0) << "timers are frozen while stopped";
}

TEST_F(HaltedMachine, KeypadInterruptConditions) {
    struct Case {
        u16 keyControl;
        u32 pad;
        bool raised;
    };
    const Case cases[] = {
        {0x4000 | 0x0003, 0x0001, true}, // OR: any selected key
        {0x4000 | 0x0003, 0x0004, false},
        {0xC000 | 0x0003, 0x0003, true}, // AND: exactly the selected keys
        {0xC000 | 0x0003, 0x0007, false},
        {0xC000 | 0x0003, 0x0001, false},
        {0x0003, 0x0003, false}, // no interrupt request
    };
    for (const Case& c : cases) {
        headlessShell.joypad = [&](int) { return c.pad; };
        write16(0x04000132, c.keyControl);
        write16(0x04000202, 0xFFFF);
        runFrames(1);
        EXPECT_EQ((IF & 0x1000) != 0, c.raised) << std::hex << c.keyControl << " " << c.pad;
    }
}

TEST_F(HaltedMachine, ResetRequestResetsBeforeTheFrame) {
    runFrames(1);
    headlessShell.joypad = [](int) { return kResetRequestBit; };
    runFrames(1);
    EXPECT_EQ(movieResetThisFrame, 1);
    EXPECT_EQ(cpuHalted, 0) << "the reset cleared the halt";
}

namespace {

struct HaltRecord {
    u32 vcount, flags;
};

std::vector<HaltRecord> haltRecords() {
    std::vector<HaltRecord> out;
    for (u32 at = 0x02000000; at < armRegisterFile[4]; at += 8)
        out.push_back({readLe32(wramBuffer + (at - 0x02000000)),
                       readLe32(wramBuffer + (at - 0x02000000) + 4)});
    return out;
}

} // namespace

TEST_F(GbaMachineTest, HaltWithTheRequestMaskedWakesAndGoesOn) {
    loadProgramFile("halt_masked.gba");
    ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
    ASSERT_EQ(cpuHalted, 1) << "halted until line 100 of the next frame";
    ASSERT_EQ(IME & 1, 0);
    const std::vector<u8> halted = currentStateBytes();
    ASSERT_FALSE(halted.empty());
    ASSERT_TRUE(runToBreakpoint(10)) << "a masked request left the processor halted";
    const std::vector<HaltRecord> first = haltRecords();
    ASSERT_EQ(first.size(), 4u);
    for (const HaltRecord& r : first) {
        EXPECT_EQ(r.vcount, 100u) << "woken at the line's start";
        EXPECT_EQ(r.flags, 4u) << "the request stays pending";
    }
    EXPECT_EQ(cpuMode, 0x1F) << "no interrupt was taken";

    // A state saved in the halt wakes the same way.
    std::memset(wramBuffer, 0, 64);
    ASSERT_TRUE(loadStateBytes(halted));
    EXPECT_EQ(cpuHalted, 1);
    ASSERT_TRUE(runToBreakpoint(10));
    const std::vector<HaltRecord> again = haltRecords();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < again.size(); i++) {
        EXPECT_EQ(again[i].vcount, first[i].vcount) << i;
        EXPECT_EQ(again[i].flags, first[i].flags) << i;
    }
}
