/*
 * Checks the emulated BIOS calls in two ways: assembled programs issue real SWIs and leave results
 * in RAM, and direct tests load the register file, make the call and read the registers back. The
 * fixture starts in ARM state with the pipeline PC one instruction past the SWI, which the warning
 * text and the PC checks depend on. Calls also act on shared globals, namely the pending delay,
 * the halt flags and a warning flag that survives machine resets, so tests clear these by hand.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "gba/bios_calls.h"
#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

class BiosCalls : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        // A machine reset keeps this flag, so without clearing it a warning from one test would
        // silence the next.
        biosWarningShown = 0;
        inArmState = 1;
        armPipelinePc = 0x08000104; // an ARM SWI at 0x08000100
    }
    void TearDown() override {
        biosWarningShown = 0;
        // Left at 1, it would send the next test's calls to the SWI exception instead of the
        // emulation.
        biosFileInUse = 0;
        GbaMachineTest::TearDown();
    }
    static u32& reg(int n) { return armRegisterFile[n]; }
    // An ARM SWI's comment field for call n.
    static void callArm(int n) { dispatchBiosCall(n << 16); }
};

// Entry i is compared with word i, so the table must keep the order in which the program stores
// its results. Halfword pairs read low half first: 0xFF4B00B5 is pa = 0x00B5 (181, about 256 * cos
// 45 degrees) and pb = 0xFF4B (-181). Angles count 0x10000 to the turn, so (0, 5) gives 0x4000.
struct ProgramWord {
    u32 value;
    const char* what;
};

// The words arm_bios_calls.s leaves at 0x02000000.
const ProgramWord kProgramWords[] = {
    {0xFFFFFFFD, "Div -7 / 2: quotient"},
    {0xFFFFFFFF, "  remainder"},
    {3, "  |quotient|"},
    {0xFFFFFFFD, "DivArm 2, -7: quotient"},
    {0xFFFFFFFF, "  remainder"},
    {3, "  |quotient|"},
    {0xFFFF, "Sqrt 0xFFFFFFFF"},
    {4, "Sqrt 16"},
    {0, "ArcTan2 (5, 0)"},
    {0x8000, "ArcTan2 (-5, 0)"},
    {0x4000, "ArcTan2 (0, 5)"},
    {0xC000, "ArcTan2 (0, -5)"},
    {0x2000, "ArcTan2 (1, 1)"},
    {0x6000, "ArcTan2 (-1, 1)"},
    {0xE000, "ArcTan2 (1, -1)"},
    {0xA000, "ArcTan2 (-1, -1)"},
    {0x25C9, "ArcTan2 (3, 4)"},
    {0xBAAE187F, "GetBiosChecksum"},
    {0x11110001, "CpuSet 3 halfwords: first two"},
    {0xFFFF0002, "  third, and the halfword after it untouched"},
    {0x11110001, "CpuSet 32-bit fill: word 1"},
    {0x11110001, "  word 2"},
    {0xFFFFFFFF, "  the word after"},
    {0xFFFFFFFF, "CpuSet count 0 writes nothing"},
    {0x11110001, "CpuFastSet count 9: word 0"},
    {0x10000016, "  word 15"},
    {0xFFFFFFFF, "  word 16 untouched"},
    {0xFF000000, "BgAffineSet 90 degrees: pa, pb"},
    {0x00000200, "  pc, pd"},
    {0x00011000, "  start x"},
    {0x0001F000, "  start y"},
    {0xFF4B00B5, "BgAffineSet 45 degrees: pa, pb"},
    {0x00B500B5, "  pc, pd"},
    {0, "  start x"},
    {0, "  start y"},
    {0x0000, "ObjAffineSet stride 8: pa"},
    {0xFF00, "  pb"},
    {0x0080, "  pc"},
    {0x0000, "  pd"},
    {0x0080, "RegisterRamReset 0 forces blank"},
    {0, "RegisterRamReset bit 2 clears the palette"},
    {0x03007F00, "SoftReset: r13"},
    {0x6000009F, "  CPSR: system mode, IRQ off (flags from the program's CMP)"},
    {0, "  0x03007E00 cleared"},
    {0x03007FA0, "  IRQ r13"},
    {0x03007FE0, "  supervisor r13"},
};

} // namespace

TEST_F(BiosCalls, ProgramResults) {
    loadProgramFile("arm_bios_calls.gba");
    ASSERT_TRUE(runToBreakpoint(10));
    for (size_t i = 0; i < std::size(kProgramWords); i++) {
        const u32 got = readLe32(wramBuffer + 4 * i);
        EXPECT_EQ(got, kProgramWords[i].value)
            << "word " << i << ": " << kProgramWords[i].what << std::hex << " got 0x" << got;
    }
    EXPECT_TRUE(headlessShell.errors.empty());
}

TEST_F(BiosCalls, VBlankIntrWaitCountsEveryFrame) {
    loadProgramFile("arm_vblank_wait.gba");
    // The interrupt of a frame's VBlank is taken early in the next frame.
    ASSERT_NE(activeMachine.runFrame(activeMachine.ticksPerCall), 0);
    // Differences are compared, since the counts reached after the first frame do not matter. The
    // interrupt counter is at offset 0 and the counter of returned waits at 4; equal growth shows
    // that no wait skipped a frame or returned twice in one.
    const u32 interrupts = readLe32(iramBuffer);
    const u32 returns = readLe32(iramBuffer + 4);
    for (int i = 0; i < 60; i++)
        ASSERT_NE(activeMachine.runFrame(activeMachine.ticksPerCall), 0);
    EXPECT_EQ(readLe32(iramBuffer) - interrupts, 60u);
    EXPECT_EQ(readLe32(iramBuffer + 4) - returns, 60u);
}

TEST_F(BiosCalls, CallNumberComesFromTheStatesCommentField) {
    // r0 is zeroed so that the checksum can only come from the call. In ARM state the number sits
    // in bits 16-23 of the argument, in Thumb state in bits 0-7.
    reg(0) = 0;
    dispatchBiosCall(0x0D0000);
    EXPECT_EQ(reg(0), 0xBAAE187Fu);
    reg(0) = 0;
    dispatchBiosCall(0x00000D); // ARM: call 0 (SoftReset), not 0x0D
    EXPECT_EQ(reg(0), 0u);
    EXPECT_EQ(armPipelinePc, 0x08000000u);
    inArmState = 0;
    dispatchBiosCall(0x0D);
    EXPECT_EQ(reg(0), 0xBAAE187Fu);
}

TEST_F(BiosCalls, UnsupportedCallWarnsOncePerRun) {
    for (int i = 0; i < 4; i++)
        reg(i) = 0x100 + u32(i);
    callArm(0x1A);
    ASSERT_EQ(headlessShell.errorIds.size(), 1u);
    EXPECT_EQ(headlessShell.errorIds[0], 11);
    // The text gives the call number in hex and the SWI's own address, 4 below the ARM pipeline
    // PC; in Thumb state the difference is 2.
    EXPECT_NE(headlessShell.errors[0].find("function 1a called from 08000100"), std::string::npos)
        << headlessShell.errors[0];
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(reg(i), 0x100 + u32(i)) << "registers unchanged";
    EXPECT_EQ(biosDelayTicks, 0);
    // A second call, also in a later game (resets keep the flag), shows nothing.
    gbaReset();
    inArmState = 0;
    armPipelinePc = 0x08000202;
    // A different number in the other processor state shows that one flag covers both warnings.
    dispatchBiosCall(0xC0);
    EXPECT_EQ(headlessShell.errorIds.size(), 1u);
}

TEST_F(BiosCalls, ThumbWarningNamesTheSwiAddress) {
    inArmState = 0;
    armPipelinePc = 0x08000202;
    dispatchBiosCall(0x2B);
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_NE(headlessShell.errors[0].find("function 2b called from 08000200"), std::string::npos);
}

TEST_F(BiosCalls, SoundDriverJmpTableCopyFillsThenWarns) {
    reg(0) = 0x02000100;
    callArm(0x2A);
    // 36 words of 4 bytes: r0 ends just past the last one, and the word there is still 0.
    EXPECT_EQ(reg(0), 0x02000100u + 144);
    for (u32 i = 0; i < 36; i++)
        EXPECT_EQ(readLe32(wramBuffer + 0x100 + 4 * i), 0x9Cu);
    EXPECT_EQ(readLe32(wramBuffer + 0x100 + 144), 0u);
    EXPECT_EQ(headlessShell.errorIds.size(), 1u);
}

TEST_F(BiosCalls, BiosFileLeavesOnlyTheDebugCallsEmulated) {
    biosFileInUse = 1;
    std::strcpy(reinterpret_cast<char*>(wramBuffer), "hello");
    reg(0) = 0x02000000;
    callArm(0xFF);
    EXPECT_EQ(headlessShell.log, "hello");
    EXPECT_EQ(armPipelinePc, 0x08000104u);
    // The call that yields the checksum under emulation now enters the exception vector at 0x08
    // and leaves r0 as it was.
    callArm(0x0D);
    EXPECT_EQ(cpuMode, 0x13) << "the SWI exception entered supervisor mode";
    EXPECT_EQ(armPipelinePc, 0x08u);
    EXPECT_EQ(reg(0), 0x02000000u);
}

TEST_F(BiosCalls, HaltAndStop) {
    // Halting pulls the next event from tick 500 back to the current tick 100, so it is due at
    // once.
    elapsedTicks = 100;
    nextEventTicks = 500;
    callArm(0x02);
    EXPECT_EQ(cpuHalted, 1);
    EXPECT_EQ(cpuHaltKind, -1);
    EXPECT_EQ(nextEventTicks, 100);
    EXPECT_EQ(cpuStopped, 0);
    cpuHalted = 0;
    callArm(0x03);
    EXPECT_EQ(cpuHalted, 1);
    EXPECT_EQ(cpuStopped, 1);
    cpuHalted = 0;
    cpuStopped = 0;
}

TEST_F(BiosCalls, CopiesChargeTheirDelayAndRefuseBiosSources) {
    // CpuFastSet copy of 16 words from work RAM to internal RAM: L = (r2 >> 5) & 0xFFFF.
    reg(0) = 0x02000000;
    reg(1) = 0x03000000;
    reg(2) = 0x40; // 64 words: L = 2
    writeLe32(wramBuffer, 0x12345678);
    callArm(0x0C);
    // (35 + 5 + 23) * 2 = 126 ticks.
    EXPECT_EQ(biosDelayTicks, (7 * (5 + 0) + 5 + 0 + 23) * 2);
    EXPECT_EQ(readLe32(iramBuffer), 0x12345678u);
    // CpuSet 16-bit copy: L = (r2 >> 1) & 0xFFFFF.
    biosDelayTicks = 0;
    reg(2) = 8;
    callArm(0x0B);
    EXPECT_EQ(biosDelayTicks, (2 + 0 + 11) * 4);
    // A source in the BIOS area is refused: no write, no delay.
    biosDelayTicks = 0;
    reg(0) = 0x00000100;
    reg(1) = 0x03000100;
    reg(2) = 8;
    callArm(0x0C);
    callArm(0x0B);
    EXPECT_EQ(biosDelayTicks, 0);
    EXPECT_EQ(readLe32(iramBuffer + 0x100), 0u);
}

TEST_F(BiosCalls, CopiesAboveTheCartridgeUseFixedValues) {
    reg(0) = 0x0F000000;
    reg(1) = 0x03000000;
    // One unit with bit 26 set, which makes it a 32-bit word; the fixed halfword 0x1CAD fills both
    // halves.
    reg(2) = 1 | (1u << 26);
    callArm(0x0B);
    EXPECT_EQ(readLe32(iramBuffer), 0x1CAD1CADu);
    // CpuFastSet works in groups of 8 words, so a count of 1 still writes 8.
    reg(2) = 1;
    callArm(0x0C);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(readLe32(iramBuffer + 4 * i), 0xBAFFFFFBu);
}

TEST_F(BiosCalls, ArithmeticEdgeCases) {
    // 16384 is 1.0 with 14 fraction bits; the arctangent of 1 is 45 degrees, and 0x10000 / 8 =
    // 8192.
    reg(0) = 16384;
    callArm(0x09); // ArcTan: an eighth of the turn
    EXPECT_EQ(reg(0), 8192u);
    // Div by zero leaves the registers; INT_MIN / -1 wraps instead of trapping.
    reg(0) = 5;
    reg(1) = 0;
    // r3 receives |quotient| in a normal division; the 77 shows that a zero divisor skips that
    // store too.
    reg(3) = 77;
    hleDiv();
    EXPECT_EQ(reg(0), 5u);
    EXPECT_EQ(reg(3), 77u);
    // The true quotient 2^31 does not fit in 32 signed bits, and C++ leaves such a signed division
    // undefined, so the result has to be wrapped explicitly.
    reg(0) = 0x80000000;
    reg(1) = 0xFFFFFFFF;
    hleDiv();
    EXPECT_EQ(reg(0), 0x80000000u);
    EXPECT_EQ(reg(1), 0u);
}

TEST_F(BiosCalls, MidiKey2FreqSaturates) {
    // The call reads the frequency f at offset 4 of the structure in r0 and returns f * 2^(-k/12),
    // with k = 180 - key - fine / 256. Key 168 gives k = 12 and so half of f.
    writeLe32(wramBuffer + 4, 0x40000000);
    struct Case {
        u32 key, fine, expected;
    };
    const Case cases[] = {
        {180, 0, 0x40000000},          // k = 0: f itself
        {168, 0, 0x20000000},          // an octave down
        {181, 0, 0},                   // k wraps to a huge value
        {180, 0xFFFFFFFF, 0x7FFFFFFF}, // an overflowing result saturates
    };
    for (const Case& c : cases) {
        reg(0) = 0x02000000;
        reg(1) = c.key;
        reg(2) = c.fine;
        callArm(0x1F);
        EXPECT_EQ(reg(0), c.expected) << c.key << " " << c.fine;
    }
    // Taken as signed, f is now negative, so the overflow goes to the lower limit.
    writeLe32(wramBuffer + 4, 0x80000000);
    reg(0) = 0x02000000;
    reg(1) = 180;
    reg(2) = 0xFFFFFFFF;
    callArm(0x1F);
    EXPECT_EQ(reg(0), 0x80000000u) << "negative saturation";
}

TEST_F(BiosCalls, SineTable) {
    EXPECT_EQ(affineSineTable[0], 0);
    EXPECT_EQ(affineSineTable[1], 402);
    EXPECT_EQ(affineSineTable[64], 16384);
    EXPECT_EQ(affineSineTable[128], 0);
    EXPECT_EQ(affineSineTable[192], -16384);
    EXPECT_EQ(affineSineTable[255], -402);
    // The conversion cuts toward zero: entry 1 is about 402.07 and becomes 402, and entry 255
    // becomes -402, not -403.
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(affineSineTable[i], s16(16384 * std::sin(2 * M_PI * i / 256))) << i;
}

TEST_F(BiosCalls, RegisterRamResetKeepsTheTopOfInternalRam) {
    std::memset(iramBuffer, 0x55, kIramSize);
    std::memset(vramBuffer, 0x55, kVramSize);
    reg(0) = 0x0A; // internal RAM and video RAM
    callArm(0x01);
    // The last 0x200 bytes of internal RAM are spared. Video RAM is cleared for 0x18000 bytes (96
    // KB), and the buffer beyond that keeps its fill.
    EXPECT_EQ(iramBuffer[0x7DFF], 0);
    EXPECT_EQ(iramBuffer[0x7E00], 0x55);
    EXPECT_EQ(vramBuffer[0x17FFF], 0);
    EXPECT_EQ(vramBuffer[0x18000], 0x55);
}
