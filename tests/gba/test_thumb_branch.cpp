#include <gtest/gtest.h>

#include "gba/cpu/handler_tables.h"
#include "gba/cpu_modes.h"
#include "thumb_test_support.h"

namespace {

struct ConditionCase {
    u16 opcode;
    u8 n, z, c, v;
    bool taken;
};

// Each condition true and false, and the edge cases of the combined ones.
const ConditionCase kConditions[] = {
    {0xD010, 0, 1, 0, 0, true},  {0xD010, 0, 0, 0, 0, false}, // BEQ
    {0xD110, 0, 0, 0, 0, true},  {0xD110, 0, 1, 0, 0, false}, // BNE
    {0xD210, 0, 0, 1, 0, true},  {0xD210, 0, 0, 0, 0, false}, // BCS
    {0xD310, 0, 0, 0, 0, true},  {0xD310, 0, 0, 1, 0, false}, // BCC
    {0xD410, 1, 0, 0, 0, true},  {0xD410, 0, 0, 0, 0, false}, // BMI
    {0xD510, 0, 0, 0, 0, true},  {0xD510, 1, 0, 0, 0, false}, // BPL
    {0xD610, 0, 0, 0, 1, true},  {0xD610, 0, 0, 0, 0, false}, // BVS
    {0xD710, 0, 0, 0, 0, true},  {0xD710, 0, 0, 0, 1, false}, // BVC
    {0xD810, 0, 0, 1, 0, true},  {0xD810, 0, 1, 1, 0, false}, // BHI
    {0xD910, 0, 1, 1, 0, true},  {0xD910, 0, 0, 1, 0, false}, // BLS
    {0xD910, 0, 0, 0, 0, true},                               // BLS with C clear
    {0xDA10, 1, 0, 0, 1, true},  {0xDA10, 1, 0, 0, 0, false}, // BGE
    {0xDB10, 1, 0, 0, 0, true},  {0xDB10, 0, 0, 0, 0, false}, // BLT
    {0xDC10, 0, 0, 0, 0, true},  {0xDC10, 1, 0, 0, 0, false}, // BGT
    {0xDC10, 0, 1, 0, 0, false},                              // BGT with Z
    {0xDD10, 1, 0, 0, 0, true},  {0xDD10, 0, 0, 0, 0, false}, // BLE
    {0xDD10, 0, 1, 0, 0, true},                               // BLE with Z
};

} // namespace

TEST_F(ThumbCpuTest, ConditionalBranchConditions) {
    for (const ConditionCase& c : kConditions) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.opcode << " nzcv " << int(c.n)
                                          << int(c.z) << int(c.c) << int(c.v));
        setFlags(c.n, c.z, c.c, c.v);
        romPrefetchQueue = 0;
        const int ticks = run(c.opcode);
        EXPECT_EQ(armPipelinePc, c.taken ? kCode + 4 + 0x20 : kCode + 2);
        EXPECT_EQ(ticks, c.taken ? 11 : 3);
    }
}

TEST_F(ThumbCpuTest, UntakenBranchTouchesNothing) {
    place(kCode, {0xD0FE, 0x1111, 0x2222});
    armPipelinePc = kCode;
    r(15) = kCode + 2;
    armPipeline[0] = 0xD0FE;
    armPipeline[1] = 0x1111;
    // What the loop does before the dispatch, then the handler alone.
    const u32 op = armPipeline[0];
    armPipeline[0] = armPipeline[1];
    armPipelinePc = r(15);
    r(15) += 2;
    armPipeline[1] = pageMapReadHalf(r(15));
    setFlags(0, 0, 0, 0);
    romPrefetchQueue = 5;
    EXPECT_EQ(thumbHandlerTable[op >> 6](op), 0);
    EXPECT_EQ(romPrefetchQueue, 5u);
    EXPECT_EQ(armPipelinePc, kCode + 2);
    EXPECT_EQ(r(15), kCode + 4);
    EXPECT_EQ(armPipeline[0], 0x1111u);
    EXPECT_EQ(armPipeline[1], 0x2222u);
}

TEST_F(ThumbCpuTest, BranchOffsets) {
    struct Case {
        u16 opcode;
        s32 fromR15;
    };
    const Case cases[] = {
        {0xD080, -256}, {0xD07F, 254}, {0xE3FF, 0x7FE}, {0xE400, -0x800}, {0xE7FE, -4},
    };
    setFlags(0, 1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        run(c.opcode, 0x08001000);
        EXPECT_EQ(armPipelinePc, u32(0x08001004 + c.fromR15));
        EXPECT_EQ(r(15), u32(0x08001006 + c.fromR15));
    }
}

TEST_F(ThumbCpuTest, BranchTicksFollowTheWaitOrder) {
    struct Case {
        u16 opcode;
        u32 queue;
        int ticks;
    };
    // B takes the non-sequential wait first, the conditional branches last.
    const Case cases[] = {
        {0xE010, 0, 11}, {0xE010, 1, 8}, {0xE010, 7, 5},
        {0xD010, 0, 11}, {0xD010, 1, 9}, {0xD010, 7, 4},
    };
    setFlags(0, 1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.opcode << " queue " << c.queue);
        romPrefetchQueue = c.queue;
        EXPECT_EQ(run(c.opcode), c.ticks);
        EXPECT_EQ(romPrefetchQueue, 0u);
    }
    // Outside the cartridge the first wait empties the queue: the order no longer matters.
    romPrefetchQueue = 7;
    EXPECT_EQ(run(0xE010, 0x02000000), 3 + 2 + 2 + 2);
    romPrefetchQueue = 7;
    EXPECT_EQ(run(0xD010, 0x02000000), 3 + 2 + 2 + 2);
}

TEST_F(ThumbCpuTest, LongBranchWithLink) {
    const u32 a = 0x08001000;
    place(a, {0xF7FF, 0xF800}); // offset -0x1000 / 2 ... the prefix's r15 - 0x1000
    EXPECT_EQ(stepAt(a), 1 + 2);
    EXPECT_EQ(r(14), a + 4 - 0x1000);
    EXPECT_EQ(armPipelinePc, a + 2);
    // A halfword in the prefetcher's queue serves the prefix's fetch without a wait.
    romPrefetchQueue = 1;
    EXPECT_EQ(stepAt(a), 1);
    EXPECT_EQ(romPrefetchQueue, 0u);
    EXPECT_EQ(stepAt(a + 2), 11);
    EXPECT_EQ(armPipelinePc, a + 4 - 0x1000);
    EXPECT_EQ(r(14), (a + 4) | 1);

    place(a, {0xF001, 0xF802}); // forward 0x1000 + 4
    stepAt(a);
    stepAt(a + 2);
    EXPECT_EQ(armPipelinePc, a + 4 + 0x1000 + 4);

    place(a, {0xF400}); // the most negative prefix: r15 - 0x400000
    stepAt(a);
    EXPECT_EQ(r(14), a + 4 - 0x400000);

    // A suffix alone adds to whatever r14 holds, and the target keeps bit 0 clear.
    r(14) = 0x08000201;
    run(0xF800);
    EXPECT_EQ(armPipelinePc, 0x08000200u);
    EXPECT_EQ(r(14), (kCode + 2) | 1);
}

TEST_F(ThumbCpuTest, SoftwareInterruptTicksAreThoseOfAddressZero) {
    romPrefetchQueue = 3;
    place(kCode, {0xDF05});
    armPipelinePc = kCode;
    r(15) = kCode + 2;
    armPipeline[0] = 0xDF05;
    const u32 op = armPipeline[0];
    armPipelinePc = r(15);
    r(15) += 2;
    EXPECT_EQ(thumbHandlerTable[op >> 6](op), 3);
    EXPECT_EQ(romPrefetchQueue, 0u);
}

// A slice with time left stops right after an instruction that leaves Thumb state, whether
// the handler reports its own ticks or takes the loop's default.
TEST_F(ThumbCpuTest, SliceStopsAfterLeavingThumbState) {
    struct Case {
        const char* name;
        u16 opcode;
        u32 pipelinePc;
        int ticks;
    };
    const Case cases[] = {
        {"undefined 0xDE00", 0xDE00, 0x04, waitStatesSeq16[8] + 1},
        {"undefined 0xE800", 0xE800, 0x04, waitStatesSeq16[8] + 1},
        {"BX r0 to ARM", 0x4700, kCode + 0x40, 3 + waitStatesNonSeq32[8] + 2 * waitStatesSeq32[8]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r(0) = kCode + 0x40;
        // Two more Thumb instructions that a slice running on would execute.
        place(kCode, {c.opcode, 0x2101, 0x2201}); // MOV r1, #1; MOV r2, #1
        r(1) = r(2) = 0;
        inArmState = 0;
        armPipelinePc = kCode;
        r(15) = kCode + 2;
        armPipeline[0] = pageMapReadHalf(kCode);
        armPipeline[1] = pageMapReadHalf(kCode + 2);
        cpuHalted = 0;
        biosDelayTicks = 0;
        elapsedTicks = 0;
        nextEventTicks = 1000;
        EXPECT_EQ(thumbRunSlice(), 1);
        EXPECT_EQ(inArmState, 1);
        EXPECT_EQ(armPipelinePc, c.pipelinePc);
        EXPECT_EQ(elapsedTicks, c.ticks);
        EXPECT_EQ(r(1), 0u);
        EXPECT_EQ(r(2), 0u);
        switchCpuMode(0x1F, false, false);
    }
}

// A branch out of the fetch window (another region, or the next mirror of a work RAM) moves
// the window before it fills the pipeline: the two opcodes, r15 and the ticks are those of the
// target.
TEST_F(ThumbCpuTest, BranchesOutOfTheFetchWindowFillThePipelineAtTheTarget) {
    const u32 target = 0x03000200;
    place(target, {0x1234, 0x5678});
    struct Case {
        const char* name;
        u16 opcode;
        u32 code;
        u32 queue;
    };
    const Case cases[] = {
        {"BX r0", 0x4700, kCode, 0},
        {"BX r0, queue", 0x4700, kCode, 3},
        {"MOV pc, r0", 0x4687, kCode, 0},
        {"MOV pc, r0, queue", 0x4687, kCode, 3},
        {"POP {pc}", 0xBD00, kCode, 0},
        {"POP {pc}, queue", 0xBD00, kCode, 3},
        {"BL suffix", 0xF800, kCode, 0},
        {"BL suffix, queue", 0xF800, kCode, 3},
        // Into the on-chip RAM's next mirror: 0x03007FF0 + 4 + 0x1C = 0x03008010.
        {"B", 0xE00E, 0x03007FF0, 0},
        {"B, queue", 0xE00E, 0x03007FF0, 3},
        {"BEQ", 0xD00E, 0x03007FF0, 0},
        {"BEQ, queue", 0xD00E, 0x03007FF0, 3},
    };
    setFlags(0, 1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r(0) = target | 1;
        r(14) = target | 1;
        r(13) = 0x03000100;
        pokeWord(0x03000100, target | 1);
        const u32 want = c.code == kCode ? target : 0x03008010;
        place(want, {0x1234, 0x5678});
        romPrefetchQueue = c.queue;
        // Nothing in the on-chip RAM waits; POP adds the tick of its word.
        const int ticks = run(c.opcode, c.code);
        EXPECT_EQ(ticks, c.opcode == 0xBD00 ? 1 + 3 : 3);
        EXPECT_EQ(armPipelinePc, want);
        EXPECT_EQ(r(15), want + 2);
        EXPECT_EQ(armPipeline[0], 0x1234u);
        EXPECT_EQ(armPipeline[1], 0x5678u);
        EXPECT_EQ(romPrefetchQueue, 0u);
        EXPECT_EQ(inArmState, 0);
    }
}

// A switch to Thumb state by the status word can start a slice with r15 odd (as an ARM
// instruction's raw write of r15 left it) or with the ARM state's words in the pipeline: the
// loop then fetches the aligned halfwords and finds each word's slot by its low halfword, so
// the run matches the plain one from the even address but for the pc's low bit.
TEST_F(ThumbCpuTest, ASliceAfterASwitchByTheStatusWordRunsAsThePlainOne) {
    struct Outcome {
        u32 r0, r2, pc, r15, pipeline0, pipeline1;
        int ticks;
        bool operator==(const Outcome&) const = default;
    };
    // ADDS r0, #1 and ADDS r2, #1 in turn: a halfword read across two opcodes is neither.
    for (u32 a = kCode; a < kCode + 0x100; a += 4)
        place(a, {0x3001, 0x3201});
    const auto runFrom = [&](u32 start, u32 high0, u32 high1) {
        r(0) = r(2) = 0;
        armPipelinePc = start;
        r(15) = start + 2;
        armPipeline[0] = pageMapReadHalf(start) | high0 << 16;
        armPipeline[1] = pageMapReadHalf(start + 2) | high1 << 16;
        cpuHalted = 0;
        biosDelayTicks = 0;
        elapsedTicks = 0;
        nextEventTicks = 40;
        thumbRunSlice();
        return Outcome{r(0),           r(2),           armPipelinePc & ~1u, r(15) & ~1u,
                       armPipeline[0], armPipeline[1], elapsedTicks};
    };
    const Outcome plain = runFrom(kCode + 0x40, 0, 0);
    EXPECT_GT(plain.r0 + plain.r2, 4u);
    struct Case {
        u32 start, high0, high1;
    };
    for (const Case& c : {Case{kCode + 0x41, 0, 0}, Case{kCode + 0x40, 0xE3A0, 0},
                          Case{kCode + 0x40, 0, 0x0001}, Case{kCode + 0x41, 0xFFFF, 0xE12F}}) {
        EXPECT_TRUE(runFrom(c.start, c.high0, c.high1) == plain)
            << std::hex << c.start << " " << c.high0 << " " << c.high1;
        EXPECT_EQ(r(15) & 1, c.start & 1) << "the pc keeps its low bit";
    }
}
