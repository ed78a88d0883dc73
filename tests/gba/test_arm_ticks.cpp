#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "gba/cpu/arm_decode.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu/execute_loops.h"
#include "gba/cpu/handler_tables.h"
#include "gba/cpu_modes.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/state_blocks.h"
#include "gba/video_line.h"
#include "gba/wait_states.h"
#include "gba_fixture.h"
#include "io_run_support.h"
#include "services/memory_hooks.h"
#include "services/system.h"

namespace {

// One ARM instruction at E = 0x08000100 (cartridge ROM) with r0 = 0x08000200 (a branch
// target), r1 = 0x02000000 (work RAM, whose first word holds 0x08000200), r3 the multiplier
// and r7 = 0x08000201 (a Thumb target). Ticks with the start-up waits (ROM N32 7, S32 5,
// N16 4, S16 2; work RAM N32 = S32 = 5, N16 2; prefetch off) and after WAITCNT 0x4317 (ROM
// N32 5, S32 3, N16 3, S16 1; prefetch on), each worked out from the family's formula.
struct TickCase {
    const char* what;
    u32 opcode;
    u32 r3;
    int defaultTicks;
    int fastTicks;
};

const TickCase kCases[] = {
    {"MOV r4, r1", 0xE1A04001, 0, 6, 4},
    {"ADD r4, r1, #1", 0xE2814001, 0, 6, 4},
    {"MOV r4, r1, LSL r2", 0xE1A04211, 0, 7, 5},
    {"MOV pc, r0", 0xE1A0F000, 0, 20, 14},
    {"MOV pc, r0, LSL r2", 0xE1A0F210, 0, 21, 15},
    {"MRS r4, CPSR", 0xE10F4000, 0, 6, 4},
    {"MRS r4, SPSR", 0xE14F4000, 0, 6, 4},
    {"MSR SPSR_fc, r1", 0xE169F001, 0, 6, 4},
    {"MRS pc, CPSR (loop default)", 0xE10FF000, 0, 0, 0},
    {"LDR r4, [r1]", 0xE5914000, 0, 15, 8},
    {"STR r4, [r1]", 0xE5814000, 0, 14, 7},
    {"LDRB r4, [r1]", 0xE5D14000, 0, 12, 5},
    {"LDR pc, [r1]", 0xE591F000, 0, 27, 20},
    {"LDRH r4, [r1]", 0xE1D140B0, 0, 12, 5},
    {"STRH r4, [r1]", 0xE1C140B0, 0, 11, 4},
    {"LDMIA r1, {r4-r6}", 0xE8910070, 0, 27, 20},
    {"STMIA r1, {r4, r5}", 0xE8810030, 0, 20, 13},
    {"LDMIA r1, {}", 0xE8910000, 0, 9, 7},
    {"STMIA r1, {}", 0xE8810000, 0, 8, 6},
    {"LDMIA r1, {pc}", 0xE8918000, 0, 21, 9},
    {"MUL, Rs = 0xFF", 0xE0040395, 0xFF, 8, 6},
    {"MUL, Rs = -256", 0xE0040395, 0xFFFFFF00, 8, 6},
    {"MUL, Rs = 0x100", 0xE0040395, 0x100, 3, 2},
    {"MUL, Rs = 0x10000", 0xE0040395, 0x10000, 3, 3},
    {"MUL, Rs = 0x1000000", 0xE0040395, 0x1000000, 4, 4},
    {"UMULL, Rs = 0x10000", 0xE0854396, 0x10000, 3, 3},
    {"B to E + 8", 0xEA000000, 0, 20, 14},
    {"BX to ARM", 0xE12FFF10, 0, 20, 14},
    {"BX to Thumb", 0xE12FFF17, 0, 11, 8},
    {"SWP r4, r5, [r1]", 0xE1014095, 0, 21, 19},
    {"SWI GetBiosChecksum", 0xEF0D0000, 0, 20, 14},
};

class ArmTicks : public GbaMachineTest {
protected:
    void TearDown() override {
        gbaWriteHalf(0x04000204, 0); // the wait tables outlive resets
        GbaMachineTest::TearDown();
    }

    static int ticksOf(const TickCase& c) {
        constexpr u32 kE = 0x08000100;
        for (int i = 0; i < 15; i++)
            armRegisterFile[i] = 0;
        armRegisterFile[0] = 0x08000200;
        armRegisterFile[1] = 0x02000000;
        armRegisterFile[3] = c.r3;
        armRegisterFile[7] = 0x08000201;
        writeLe32(wramBuffer, 0x08000200);
        inArmState = 1;
        armRegisterFile[15] = kE + 8;
        armPipelinePc = kE + 4;
        romPrefetchQueue = 0;
        romPrefetchActive = 0;
        return loopTicks(armHandlerTable[armSlotOf(c.opcode)](c.opcode));
    }

    // The ticks the loop charges for a handler's report: a register operation takes the
    // next opcode's sequential fetch, the plain default its own; the checked default is
    // shown as 0.
    static int loopTicks(int reported) {
        if (reported == kArmDefaultTicksChecked) return 0;
        if (reported == kArmDefaultTicksPlain) return waitFetchSeq32(armPipelinePc - 4) + 1;
        return reported == 0 ? waitFetchSeq32(armPipelinePc) + 1 : reported;
    }
};

} // namespace

TEST_F(ArmTicks, StartUpWaits) {
    for (const TickCase& c : kCases)
        EXPECT_EQ(ticksOf(c), c.defaultTicks) << c.what;
}

TEST_F(ArmTicks, AfterWaitControl4317) {
    gbaWriteHalf(0x04000204, 0x4317);
    ASSERT_EQ(romPrefetchEnabled, 1);
    for (const TickCase& c : kCases)
        EXPECT_EQ(ticksOf(c), c.fastTicks) << c.what;
}

// The multiplier's internal cycles queue prefetched halfwords only into an empty queue.
TEST_F(ArmTicks, MultiplyFillsOnlyAnEmptyQueue) {
    const TickCase mul = {"MUL, Rs = 0x10000", 0xE0040395, 0x10000, 0, 0};
    ticksOf(mul);
    // A queue of 1 stays 1: the fetch takes one prefetched halfword, S16 - 1 ticks.
    romPrefetchQueue = 1;
    armPipelinePc = 0x08000104;
    EXPECT_EQ(loopTicks(armHandlerTable[armSlotOf(mul.opcode)](mul.opcode)), 2 + 1 + 1);
}

// A slice with time left stops right after an instruction that may end it (a change to
// Thumb state, a halt, a BIOS delay) and goes on after one that only looks as if it might
// (a mode change, a BX that stays in ARM state): the two marker MOVs after it show which.
// An instruction runs before it, as the first of a slice is tested in full anyway.
TEST_F(ArmTicks, SliceStopsOnlyWhereTheStateEndsIt) {
    constexpr u32 kCode = 0x08000100;
    struct Case {
        const char* what;
        u32 opcode;
        bool stops;
        bool fromIrqMode; // SPSR: system mode in Thumb state
    };
    const Case cases[] = {
        {"BX r7 to Thumb", 0xE12FFF17, true, false},
        {"MOVS pc, r6 to Thumb", 0xE1B0F006, true, true},
        {"STRB r0, [r5] to HALTCNT", 0xE5C50000, true, false},
        {"SWI Halt", 0xEF020000, true, false},
        {"SWI CpuSet", 0xEF0B0000, true, false},
        {"BX r6 to ARM", 0xE12FFF16, false, false},
        {"MSR CPSR_c, #0xD2", 0xE321F0D2, false, false},
    };
    // MOV r10, #0; the instruction; MOV r8, #1; MOV r9, #1; B . (which runs to the event limit).
    const auto placeWord = [](u32 address, u32 value) {
        const PageMapEntry& e = pageMap[address >> 24];
        writeLe32(e.base + (address & e.mask), value);
    };
    placeWord(kCode, 0xE3A0A000);
    placeWord(kCode + 8, 0xE3A08001);
    placeWord(kCode + 12, 0xE3A09001);
    placeWord(kCode + 16, 0xEAFFFFFE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        placeWord(kCode + 4, c.opcode);
        for (int i = 0; i < 15; i++)
            armRegisterFile[i] = 0;
        armRegisterFile[0] = 0x02000000; // CpuSet: 4 words from work RAM to 0x02000100
        armRegisterFile[1] = 0x02000100;
        armRegisterFile[2] = 4;
        armRegisterFile[5] = 0x04000301;
        armRegisterFile[6] = kCode + 8;
        armRegisterFile[7] = 0x08000201;
        inArmState = 1;
        cpuHalted = 0;
        biosDelayTicks = 0;
        if (c.fromIrqMode) {
            switchCpuMode(0x12, true, false);
            armRegisterFile[kRegSpsr] = 0x3F;
        }
        armPipelinePc = kCode;
        armRegisterFile[15] = kCode + 4;
        armPipeline[0] = pageMapReadWord(kCode);
        armPipeline[1] = pageMapReadWord(kCode + 4);
        elapsedTicks = 0;
        nextEventTicks = 300;
        EXPECT_EQ(armRunSlice(), 1);
        EXPECT_EQ(armRegisterFile[8], c.stops ? 0u : 1u);
        EXPECT_EQ(armRegisterFile[9], c.stops ? 0u : 1u);
        EXPECT_EQ(elapsedTicks >= 300, !c.stops);
        cpuHalted = 0;
        cpuStopped = 0;
        biosDelayTicks = 0;
        switchCpuMode(0x1F, false, false);
    }
}

// A slice entered in a state that ends it (a tool's hook may halt the processor just before)
// runs one instruction, even a register operation, and stops: MOV r8, #1; MOV r9, #1; B .
TEST_F(ArmTicks, SliceEnteredHaltedRunsOneInstruction) {
    constexpr u32 kCode = 0x08000100;
    const u32 program[] = {0xE3A08001, 0xE3A09001, 0xEAFFFFFE};
    for (u32 i = 0; i < 3; i++) {
        const PageMapEntry& e = pageMap[kCode >> 24];
        writeLe32(e.base + ((kCode + 4 * i) & e.mask), program[i]);
    }
    armRegisterFile[8] = armRegisterFile[9] = 0;
    inArmState = 1;
    cpuHalted = 1;
    armPipelinePc = kCode;
    armRegisterFile[15] = kCode + 4;
    armPipeline[0] = program[0];
    armPipeline[1] = program[1];
    elapsedTicks = 0;
    nextEventTicks = 300;
    EXPECT_EQ(armRunSlice(), 1);
    EXPECT_EQ(armRegisterFile[8], 1u);
    EXPECT_EQ(armRegisterFile[9], 0u);
    EXPECT_LT(elapsedTicks, 300);
    cpuHalted = 0;
}

// A slice of ARM code running straight on charges each register operation the sequential
// fetch of the next opcode and each failed condition that of its own, in the page each lies
// in, and restarts the prefetcher where it executes the cartridge's 128 KB boundary, however
// it got there. Start-up waits: work RAM S32 5, internal work RAM 0, ROM N32 7 and S32 5.
// Each program ends with BX r0 to Thumb state in internal work RAM (3 ticks), which ends the
// slice; Z is clear, so MOVEQ fails. MRS charges the fetch of its own page, as the loop's
// defaults do.
TEST_F(ArmTicks, StraightRunsChargeEachPagesFetch) {
    constexpr u32 kMovR4 = 0xE3A04001, kMovR5 = 0xE3A05001, kMovR6 = 0xE3A06001;
    constexpr u32 kMoveqR5 = 0x03A05001, kMoveqR6 = 0x03A06001, kBxR0 = 0xE12FFF10;
    constexpr u32 kMrsR5 = 0xE10F5000;
    struct Case {
        const char* what;
        u32 start;
        u32 words[4];
        int ticks;
    };
    const Case cases[] = {
        {"work RAM into internal work RAM", 0x02FFFFF8, {kMovR4, kMovR5, kMovR6, kBxR0}, 11},
        {"failed condition on the last work RAM word",
         0x02FFFFF8,
         {kMovR4, kMoveqR5, kMovR6, kBxR0},
         16},
        {"MRS on the last work RAM word", 0x02FFFFF8, {kMovR4, kMrsR5, kMovR6, kBxR0}, 16},
        {"MRS on the first internal word", 0x02FFFFF8, {kMovR4, kMovR5, kMrsR5, kBxR0}, 11},
        {"failed condition on the first internal word",
         0x02FFFFF8,
         {kMovR4, kMovR5, kMoveqR6, kBxR0},
         11},
        {"straight across the cartridge's 128 KB boundary",
         0x0801FFF8,
         {kMovR4, kMovR5, kMovR6, kBxR0},
         23},
        {"slice entered on the boundary", 0x08020000, {kMovR6, kBxR0, 0, 0}, 11},
        {"branch onto the boundary", 0x0801FFF8, {0xEA000000, kMovR5, kMovR6, kBxR0}, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 i = 0; i < 4; i++) {
            const u32 address = c.start + 4 * i;
            const PageMapEntry& e = pageMap[address >> 24];
            writeLe32(e.base + (address & e.mask), c.words[i]);
        }
        for (int i = 0; i < 15; i++)
            armRegisterFile[i] = 0;
        armRegisterFile[0] = 0x03000101;
        armFlagZ = 0;
        inArmState = 1;
        romPrefetchQueue = 0;
        romPrefetchActive = 0;
        armPipelinePc = c.start;
        armRegisterFile[15] = c.start + 4;
        armPipeline[0] = pageMapReadWord(c.start);
        armPipeline[1] = pageMapReadWord(c.start + 4);
        elapsedTicks = 0;
        nextEventTicks = 1000;
        EXPECT_EQ(armRunSlice(), 1);
        EXPECT_EQ(inArmState, 0);
        EXPECT_EQ(elapsedTicks, c.ticks);
    }
}

// Block transfers that the handlers move straight between the registers and the host block
// (palette, video and attribute memory, and loads from the cartridge) against the bus, which
// a listening hook forces: the same ticks, registers, pipeline, prefetcher, memory and marks,
// also where a block wraps, crosses into the video mirror or a bitmap mode drops its words.
TEST_F(ArmTicks, BlockTransfersOutsideWorkRamMatchTheBusPath) {
    const struct {
        const char* name;
        u32 opcode;
        u32 base;
    } cases[] = {
        {"STMIA r1!, {r2-r9}, video RAM across a 1 KB block", 0xE8A103FC, 0x060043F0},
        {"STMIA r1, {r2-r5}, across the video mirror", 0xE881003C, 0x06017FF8},
        {"STMIA r1, {r2-r5}, in the video mirror", 0xE881003C, 0x0601BFF8},
        {"LDMIA r1, {r2-r5}, across the video mirror", 0xE891003C, 0x06017FF8},
        {"LDMDB r1!, {r2, r3}, video RAM's end", 0xE931000C, 0x06018000},
        {"STMIA r1, {r2-r5}, past the palette's end", 0xE881003C, 0x050003F8},
        {"LDMIA r1, {r2-r5}, past the palette's end", 0xE891003C, 0x050003F8},
        {"STMIB r1!, {r2, pc}, attribute memory", 0xE9A18004, 0x07000010},
        {"LDMIA r1!, {r2-r9}, cartridge", 0xE8B103FC, 0x08000400},
        {"LDMIA r1!, {r1, r2}, cartridge", 0xE8B10006, 0x08000400},
        {"LDMDB r1, {r2-r4, pc}, cartridge mirror", 0xE911801C, 0x0A000410},
        {"LDMIA r1, {r2, r3}, across the cartridge's pages", 0xE891000C, 0x08FFFFFC},
        {"STMIA r1, {r2, r3}, cartridge", 0xE881000C, 0x08000400},
    };
    struct Outcome {
        int ticks;
        u32 regs[16];
        u32 pipelinePc, queue;
        u8 active, marks;
        u32 vramBlocks[3];
        u32 memory[16];
        bool stateBlocks[kGbaStateBlocks];
    };
    const auto runOnce = [](u32 opcode, u32 base, u8 prefetch, u32 queue, u8 hooks) {
        for (int i = 0; i < 15; i++)
            armRegisterFile[i] = 0x100 + u32(i);
        armRegisterFile[1] = base;
        for (u32 i = 0; i < 16; i++) {
            const u32 address = base - 0x20 + 4 * i;
            const PageMapEntry& e = pageMap[address >> 24];
            writeLe32(e.base + (address & e.mask), 0x08000300 + 0x10 * i);
        }
        inArmState = 1;
        armRegisterFile[15] = 0x08000108;
        armPipelinePc = 0x08000104;
        romPrefetchEnabled = prefetch;
        romPrefetchQueue = queue;
        romPrefetchActive = prefetch; // either entry value gives one outcome
        videoMemoryWritten = 0;
        std::fill(std::begin(vramBlocksWritten), std::end(vramBlocksWritten), 0u);
        std::fill(std::begin(stateBlockWritten), std::end(stateBlockWritten), false);
        memoryHooksActive = hooks;
        Outcome o{};
        o.ticks = armHandlerTable[armSlotOf(opcode)](opcode);
        memoryHooksActive = 0;
        std::copy(armRegisterFile, armRegisterFile + 16, o.regs);
        o.pipelinePc = armPipelinePc;
        o.queue = romPrefetchQueue;
        o.active = romPrefetchActive;
        o.marks = videoMemoryWritten;
        std::copy(std::begin(vramBlocksWritten), std::end(vramBlocksWritten), o.vramBlocks);
        for (u32 i = 0; i < 16; i++)
            o.memory[i] = pageMapReadWord(base - 0x20 + 4 * i);
        std::copy(stateBlockWritten, stateBlockWritten + kGbaStateBlocks, o.stateBlocks);
        return o;
    };
    for (const u16 mode : {u16(0x0000), u16(0x0003)}) { // tiles, then a bitmap mode
        gbaWriteHalf(0x04000000, mode);
        for (const auto& c : cases) {
            for (const u8 prefetch : {0, 1}) {
                for (const u32 queue : {0u, 3u}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << ", DISPCNT " << mode << ", prefetch " << int(prefetch)
                                 << ", queue " << queue);
                    const Outcome direct = runOnce(c.opcode, c.base, prefetch, queue, 0);
                    const Outcome bus = runOnce(c.opcode, c.base, prefetch, queue, 1);
                    EXPECT_EQ(direct.ticks, bus.ticks);
                    for (int i = 0; i < 16; i++)
                        EXPECT_EQ(direct.regs[i], bus.regs[i]) << "r" << i;
                    EXPECT_EQ(direct.pipelinePc, bus.pipelinePc);
                    EXPECT_EQ(direct.queue, bus.queue);
                    EXPECT_EQ(direct.active, bus.active);
                    EXPECT_EQ(direct.marks, bus.marks);
                    for (int i = 0; i < 3; i++)
                        EXPECT_EQ(direct.vramBlocks[i], bus.vramBlocks[i]) << "video blocks " << i;
                    for (int i = 0; i < 16; i++)
                        EXPECT_EQ(direct.memory[i], bus.memory[i]) << "word " << i;
                    EXPECT_TRUE(std::equal(direct.stateBlocks, direct.stateBlocks + kGbaStateBlocks,
                                           bus.stateBlocks));
                }
            }
        }
    }
    gbaWriteHalf(0x04000000, 0);
}

// The single transfers that the handlers serve from the host bytes (the work RAMs, and the
// cartridge for loads) against the bus, which a listening hook forces: every width, index
// form and alignment at the regions' edges gives the same ticks, registers, pipeline,
// memory, prefetcher and marks.
TEST_F(ArmTicks, SingleTransfersMatchTheBusPath) {
    // Rd r0 (r1 where it is the base), Rn r1.
    const struct {
        const char* name;
        u32 opcode;
    } ops[] = {
        {"LDR", 0xE5910000},
        {"STR", 0xE5810000},
        {"LDRB", 0xE5D10000},
        {"STRB", 0xE5C10000},
        {"LDR post-indexed", 0xE4910004},
        {"STRB post-indexed down", 0xE4410001},
        {"STR r1, [r1, #4]!", 0xE5A11004},
        {"LDR r1, [r1, #-4]!", 0xE5311004},
        {"LDR r0, [r1, r2, LSL #2]", 0xE7910102},
        {"LDR pc, [r1]", 0xE591F000},
    };
    const u32 addresses[] = {
        0x02000010, 0x0203FFFD, 0x0207FFFE, 0x03007FFC, 0x0300FFFF, 0x03FFFFFE,
        0x04000008, 0x05000012, 0x06000010, 0x080000C4, 0x08000403, 0x08000400,
        0x09FFFFFC, 0x0A000402, 0x0C000401, 0x0D000000,
    };
    struct Outcome {
        int ticks;
        u32 r0, r1, pipelinePc, word, queue;
        u8 active, marks;
        bool stateBlocks[kGbaStateBlocks];
    };
    const auto runOnce = [](u32 opcode, u32 address, u8 prefetch, u32 queue, u8 hooks) {
        const PageMapEntry& e = pageMap[address >> 24];
        writeLe32(e.base + (address & e.mask & ~3u), 0x08000300);
        armRegisterFile[0] = 0xC1C2C3C4;
        armRegisterFile[1] = address;
        armRegisterFile[2] = 0;
        inArmState = 1;
        armRegisterFile[15] = 0x08000108;
        armPipelinePc = 0x08000104;
        romPrefetchEnabled = prefetch;
        romPrefetchQueue = queue;
        romPrefetchActive = prefetch;
        videoMemoryWritten = 0;
        std::fill(std::begin(stateBlockWritten), std::end(stateBlockWritten), false);
        memoryHooksActive = hooks;
        Outcome o{};
        o.ticks = armHandlerTable[armSlotOf(opcode)](opcode);
        memoryHooksActive = 0;
        o.r0 = armRegisterFile[0];
        o.r1 = armRegisterFile[1];
        o.pipelinePc = armPipelinePc;
        o.word = pageMapReadWord(address & ~3u);
        o.queue = romPrefetchQueue;
        o.active = romPrefetchActive;
        o.marks = videoMemoryWritten;
        std::copy(stateBlockWritten, stateBlockWritten + kGbaStateBlocks, o.stateBlocks);
        return o;
    };
    for (const auto& op : ops) {
        for (const u32 address : addresses) {
            for (const u8 prefetch : {0, 1}) {
                for (const u32 queue : {0u, 3u}) {
                    SCOPED_TRACE(testing::Message()
                                 << op.name << " at 0x" << std::hex << address << ", prefetch "
                                 << int(prefetch) << ", queue " << queue);
                    const Outcome direct = runOnce(op.opcode, address, prefetch, queue, 0);
                    const Outcome bus = runOnce(op.opcode, address, prefetch, queue, 1);
                    EXPECT_EQ(direct.ticks, bus.ticks);
                    EXPECT_EQ(direct.r0, bus.r0);
                    EXPECT_EQ(direct.r1, bus.r1);
                    EXPECT_EQ(direct.pipelinePc, bus.pipelinePc);
                    EXPECT_EQ(direct.word, bus.word);
                    EXPECT_EQ(direct.queue, bus.queue);
                    EXPECT_EQ(direct.active, bus.active);
                    EXPECT_EQ(direct.marks, bus.marks);
                    EXPECT_TRUE(std::equal(direct.stateBlocks, direct.stateBlocks + kGbaStateBlocks,
                                           bus.stateBlocks));
                }
            }
        }
    }
}

namespace {

// Runs an ARM slice from start with its pipeline fetched and the event limit far off.
int runArmSliceAt(u32 start) {
    inArmState = 1;
    armPipelinePc = start;
    armRegisterFile[15] = start + 4;
    armPipeline[0] = pageMapReadWord(start);
    armPipeline[1] = pageMapReadWord(start + 4);
    elapsedTicks = 0;
    nextEventTicks = 1000;
    return armRunSlice();
}

} // namespace

// MRS right after a write of r15 alone (MUL pc) to another page charges, as the loop's
// defaults do, the fetch of the page it was fetched from: as a failed condition, not as a
// register operation, which takes the next opcode's. BX r0 then ends the slice.
TEST_F(ArmTicks, StatusReadAfterR15WrittenAloneChargesItsOwnPage) {
    const auto run = [](u32 second) {
        constexpr u32 kStart = 0x02000100;
        const u32 words[] = {0xE00F0291, second, 0xE12FFF10}; // MUL pc, r1, r2; ...; BX r0
        for (u32 i = 0; i < 3; i++)
            writeLe32(wramBuffer + (kStart & 0x3FFFF) + 4 * i, words[i]);
        for (int i = 0; i < 15; i++)
            armRegisterFile[i] = 0;
        armRegisterFile[0] = 0x03000101;
        armRegisterFile[1] = 0x03000100;
        armRegisterFile[2] = 1;
        armFlagZ = 0;
        romPrefetchQueue = 0;
        romPrefetchActive = 0;
        EXPECT_EQ(runArmSliceAt(kStart), 1);
        EXPECT_EQ(inArmState, 0);
        return elapsedTicks;
    };
    const int failed = run(0x03A05001);         // MOVEQ r5, #1
    EXPECT_EQ(run(0xE10F5000), failed);         // MRS r5, CPSR
    EXPECT_EQ(run(0xE14F5000), failed);         // MRS r5, SPSR
    EXPECT_EQ(run(0xE169F001), failed);         // MSR SPSR_fc, r1
    EXPECT_EQ(run(0xE3A05001), failed - 6 + 1); // MOV r5, #1: internal work RAM's fetch
    EXPECT_EQ(run(0xE321F0D2), failed);         // MSR CPSR_c, #0xD2 (to IRQ mode)
}

// Every condition under every combination of the flags, against the conditions' definitions:
// MOV<cond> r5, #1, then BX r0 to Thumb state in internal work RAM, which ends the slice.
TEST_F(ArmTicks, ConditionsPassAsTheFlagsSay) {
    constexpr u32 kStart = 0x02000100;
    writeLe32(wramBuffer + (kStart & 0x3FFFF) + 4, 0xE12FFF10);
    for (u32 cond = 0; cond < 15; cond++) {
        writeLe32(wramBuffer + (kStart & 0x3FFFF), cond << 28 | 0x03A05001);
        for (u32 f = 0; f < 16; f++) {
            const bool n = f & 8, z = f & 4, c = f & 2, v = f & 1;
            const bool holds[15] = {
                z,       !z,     c,      !c,           n,           !n,  v, !v, c && !z,
                !c || z, n == v, n != v, !z && n == v, z || n != v, true};
            SCOPED_TRACE(testing::Message() << "condition " << cond << ", flags " << f);
            for (int i = 0; i < 15; i++)
                armRegisterFile[i] = 0;
            armRegisterFile[0] = 0x03000101;
            armFlagN = n;
            armFlagZ = z;
            armFlagC = c;
            armFlagV = v;
            EXPECT_EQ(runArmSliceAt(kStart), 1);
            EXPECT_EQ(inArmState, 0);
            EXPECT_EQ(armRegisterFile[5], holds[cond] ? 1u : 0u);
        }
    }
}

namespace {

// What an I/O access leaves behind: the registers' bytes and shadows, the interrupt state,
// the wait tables a WAITCNT store rewrites and the lag flag a keypad read clears.
struct IoOutcome {
    int ticks;
    u32 r0, r1, queue;
    u8 active, lagged;
    u16 ie, irqFlags, ime;
    int nextEvent;
    u8 waits[16];
    u8 io[kIoSize];
    bool stateBlocks[kGbaStateBlocks];
};

// The I/O state each run starts from, in ARM state with the prefetcher as given.
void setUpIoRun(u32 address, u8 prefetch, u32 queue) {
    startIoRun(address);
    inArmState = 1;
    armRegisterFile[15] = 0x08000108;
    armPipelinePc = 0x08000104;
    romPrefetchEnabled = prefetch;
    romPrefetchQueue = queue;
    romPrefetchActive = prefetch;
    std::fill(std::begin(stateBlockWritten), std::end(stateBlockWritten), false);
    frameLagged = 1;
}

IoOutcome ioOutcome(int ticks) {
    IoOutcome o{};
    o.ticks = ticks;
    o.r0 = armRegisterFile[0];
    o.r1 = armRegisterFile[1];
    o.queue = romPrefetchQueue;
    o.active = romPrefetchActive;
    o.lagged = frameLagged;
    o.ie = IE;
    o.irqFlags = IF;
    o.ime = IME;
    o.nextEvent = nextEventTicks;
    std::copy(waitStatesNonSeq32, waitStatesNonSeq32 + 16, o.waits);
    std::copy(ioBuffer, ioBuffer + kIoSize, o.io);
    std::copy(stateBlockWritten, stateBlockWritten + kGbaStateBlocks, o.stateBlocks);
    return o;
}

void expectSameIoOutcome(const IoOutcome& fast, const IoOutcome& general) {
    EXPECT_EQ(fast.ticks, general.ticks);
    EXPECT_EQ(fast.r0, general.r0);
    EXPECT_EQ(fast.r1, general.r1);
    EXPECT_EQ(fast.queue, general.queue);
    EXPECT_EQ(fast.active, general.active);
    EXPECT_EQ(fast.lagged, general.lagged);
    EXPECT_EQ(fast.ie, general.ie);
    EXPECT_EQ(fast.irqFlags, general.irqFlags);
    EXPECT_EQ(fast.ime, general.ime);
    EXPECT_EQ(fast.nextEvent, general.nextEvent);
    EXPECT_TRUE(std::equal(fast.waits, fast.waits + 16, general.waits));
    EXPECT_TRUE(std::equal(fast.io, fast.io + kIoSize, general.io));
    EXPECT_TRUE(
        std::equal(fast.stateBlocks, fast.stateBlocks + kGbaStateBlocks, general.stateBlocks));
}

// Registers whose accesses the handlers serve inline, their neighbours that take the bus
// (timers, keypad, unreadable bytes, past the block) and odd and misaligned addresses.
const u32 kIoAddresses[] = {
    0x04000000, 0x04000004, 0x04000006, 0x04000048, 0x040000FC, 0x04000100, 0x04000104, 0x0400010C,
    0x0400012C, 0x04000130, 0x04000132, 0x0400013C, 0x04000140, 0x04000200, 0x04000202, 0x04000204,
    0x04000206, 0x04000208, 0x0400020A, 0x040003FC, 0x040003FE, 0x04000400, 0x04000800, 0x04FFFFFC,
    0x04000201, 0x04000203, 0x03007FF8, 0x03FFFFF8, 0x0203FFFE,
};

} // namespace

// Word loads and stores on the I/O page, which the single-transfer handlers serve without
// the bus walk, against the bus, which a listening hook forces: the same ticks, registers,
// interrupt state, wait tables and register bytes.
TEST_F(ArmTicks, IoWordTransfersMatchTheBusPath) {
    const struct {
        const char* name;
        u32 opcode;
    } ops[] = {
        {"LDR", 0xE5910000},
        {"STR", 0xE5810000},
        {"LDR r1, [r1, #-4]!", 0xE5311004},
        {"STR r0, [r1], #8", 0xE4810008},
        {"LDR pc, [r1]", 0xE591F000},
    };
    const auto runOnce = [](u32 opcode, u32 address, u8 prefetch, u32 queue, u8 hooks) {
        setUpIoRun(address, prefetch, queue);
        memoryHooksActive = hooks;
        const int ticks = armHandlerTable[armSlotOf(opcode)](opcode);
        memoryHooksActive = 0;
        return ioOutcome(ticks);
    };
    for (const auto& op : ops) {
        for (const u32 address : kIoAddresses) {
            for (const u8 prefetch : {0, 1}) {
                for (const u32 queue : {0u, 3u}) {
                    SCOPED_TRACE(testing::Message()
                                 << op.name << " at 0x" << std::hex << address << ", prefetch "
                                 << int(prefetch) << ", queue " << queue);
                    const IoOutcome direct = runOnce(op.opcode, address, prefetch, queue, 0);
                    const IoOutcome bus = runOnce(op.opcode, address, prefetch, queue, 1);
                    expectSameIoOutcome(direct, bus);
                }
            }
        }
    }
    gbaWriteHalf(0x04000204, 0);
}

// LDRH and STRH, which serve work RAM and the plain I/O registers inline, against the bus's
// halfword read and write on the same state: the same value, register bytes, interrupt
// state, wait tables and marks.
TEST_F(ArmTicks, HalfwordTransfersMatchTheBus) {
    constexpr u32 kLdrh = 0xE1D100B0; // LDRH r0, [r1]
    constexpr u32 kStrh = 0xE1C100B0; // STRH r0, [r1]
    for (const u32 address : kIoAddresses) {
        for (const u8 prefetch : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << "at 0x" << std::hex << address << ", prefetch " << int(prefetch));
            setUpIoRun(address, prefetch, 0);
            armHandlerTable[armSlotOf(kLdrh)](kLdrh);
            IoOutcome handler = ioOutcome(0);
            setUpIoRun(address, prefetch, 0);
            armRegisterFile[0] = gbaReadHalf(address);
            startDataPrefetch();
            waitDataNonSeq16(address);
            armPcFetchNonSeq32();
            IoOutcome bus = ioOutcome(0);
            expectSameIoOutcome(handler, bus);

            setUpIoRun(address, prefetch, 0);
            armHandlerTable[armSlotOf(kStrh)](kStrh);
            handler = ioOutcome(0);
            setUpIoRun(address, prefetch, 0);
            startDataPrefetch();
            gbaWriteHalf(address, u16(armRegisterFile[0]));
            waitDataNonSeq16(address);
            armPcFetchNonSeq32();
            bus = ioOutcome(0);
            expectSameIoOutcome(handler, bus);
        }
    }
    gbaWriteHalf(0x04000204, 0);
}
