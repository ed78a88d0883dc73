#include <gtest/gtest.h>

#include "headless_shell.h"
#include "thumb_test_support.h"

namespace {

// One register-to-register instruction with r0 = a, r1 = b, r2 = c before it; the result
// is read from r0. Ticks are counted with the code in cartridge region 8 (the loop's
// default is 1 + a sequential fetch of 2).
struct AluCase {
    const char* name;
    u16 opcode;
    u32 a, b, c;
    u8 carryIn, overflowIn;
    u32 result;
    u8 n, z, carry, overflow;
    int ticks;
};

constexpr int kDefault = 3;
constexpr int kShiftReg = 6; // 2 + a non-sequential fetch of 4

const AluCase kAluCases[] = {
    // Shift by immediate: LSL 0x0008 | n << 6, LSR 0x0808, ASR 0x1008 (Rd r0, Rs r1).
    {"LslImmN0 keeps C", 0x0008, 0, 0x80000000, 0, 1, 1, 0x80000000, 1, 0, 1, 1, kDefault},
    {"LslImmN0 keeps clear C", 0x0008, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, kDefault},
    {"LslImmN1", 0x0048, 0, 0x80000001, 0, 0, 1, 0x00000002, 0, 0, 1, 1, kDefault},
    {"LslImmN31", 0x07C8, 0, 3, 0, 0, 0, 0x80000000, 1, 0, 1, 0, kDefault},
    {"LsrImmN0 is 32", 0x0808, 0, 0x80000000, 0, 0, 0, 0, 0, 1, 1, 0, kDefault},
    {"LsrImmN1", 0x0848, 0, 3, 0, 0, 0, 1, 0, 0, 1, 0, kDefault},
    {"LsrImmN31", 0x0FC8, 0, 0x80000000, 0, 1, 0, 1, 0, 0, 0, 0, kDefault},
    {"AsrImmN0 negative", 0x1008, 0, 0x80000000, 0, 0, 0, 0xFFFFFFFF, 1, 0, 1, 0, kDefault},
    {"AsrImmN0 positive", 0x1008, 0, 0x7FFFFFFF, 0, 1, 0, 0, 0, 1, 0, 0, kDefault},
    {"AsrImmN4", 0x1108, 0, 0x80000008, 0, 0, 0, 0xF8000000, 1, 0, 1, 0, kDefault},
    // Add/subtract: ADD r0, r1, r2 0x1888; SUB 0x1A88; ADD #imm3 0x1C08; SUB #imm3 0x1E08.
    {"AddReg carry", 0x1888, 0, 0xFFFFFFFF, 1, 0, 1, 0, 0, 1, 1, 0, kDefault},
    {"AddReg overflow", 0x1888, 0, 0x7FFFFFFF, 1, 1, 0, 0x80000000, 1, 0, 0, 1, kDefault},
    {"SubReg borrow", 0x1A88, 0, 0, 1, 1, 1, 0xFFFFFFFF, 1, 0, 0, 0, kDefault},
    {"SubReg overflow", 0x1A88, 0, 0x80000000, 1, 0, 0, 0x7FFFFFFF, 0, 0, 1, 1, kDefault},
    {"SubReg equal", 0x1A88, 0, 5, 5, 0, 0, 0, 0, 1, 1, 0, kDefault},
    {"AddImm3N0", 0x1C08, 0, 0x80000000, 0, 1, 1, 0x80000000, 1, 0, 0, 0, kDefault},
    {"SubImm3N0", 0x1E08, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, kDefault},
    {"AddImm3N7", 0x1DC8, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, kDefault},
    {"SubImm3N7", 0x1FC8, 0, 3, 0, 1, 0, 0xFFFFFFFC, 1, 0, 0, 0, kDefault},
    {"AddReg Rd = Rn", 0x1880 | 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, kDefault}, // ADD r0, r2, r2
    // 8-bit immediates on r0: MOV 0x2000, CMP 0x2800, ADD 0x3000, SUB 0x3800.
    {"MovImm8 zero keeps C, V", 0x2000, 7, 0, 0, 1, 1, 0, 0, 1, 1, 1, kDefault},
    {"MovImm8 0xFF", 0x20FF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, kDefault},
    {"CmpImm8 equal", 0x2801, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, kDefault},
    {"CmpImm8 below", 0x2880, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, kDefault},
    {"AddImm8 wraps", 0x30FF, 0xFFFFFF01, 0, 0, 0, 1, 0, 0, 1, 1, 0, kDefault},
    {"SubImm8 overflow", 0x3801, 0x80000000, 0, 0, 0, 0, 0x7FFFFFFF, 0, 0, 1, 1, kDefault},
    // ALU operations, Rd r0, Rs r1: 0x4008 | op << 6.
    {"AND keeps C, V", 0x4008, 0xF0F0, 0xFF00, 0, 1, 1, 0xF000, 0, 0, 1, 1, kDefault},
    {"EOR", 0x4048, 0xFFFFFFFF, 0x0F, 0, 0, 0, 0xFFFFFFF0, 1, 0, 0, 0, kDefault},
    {"LSL by 0 (bits 31-8 ignored)", 0x4088, 0x80000001, 0x100, 0, 1, 0, 0x80000001, 1, 0, 1, 0,
     kShiftReg},
    {"LSL by 0 of zero sets Z", 0x4088, 0, 0x100, 0, 0, 0, 0, 0, 1, 0, 0, kShiftReg},
    {"LSL by 1", 0x4088, 0x80000000, 1, 0, 0, 0, 0, 0, 1, 1, 0, kShiftReg},
    {"LSL by 31", 0x4088, 3, 31, 0, 0, 0, 0x80000000, 1, 0, 1, 0, kShiftReg},
    {"LSL by 32", 0x4088, 0x80000001, 32, 0, 0, 0, 0, 0, 1, 1, 0, kShiftReg},
    {"LSL by 33", 0x4088, 0xFFFFFFFF, 33, 0, 1, 0, 0, 0, 1, 0, 0, kShiftReg},
    {"LSR by 4", 0x40C8, 0x18, 4, 0, 0, 0, 1, 0, 0, 1, 0, kShiftReg},
    {"LSR by 32", 0x40C8, 0x80000000, 32, 0, 0, 0, 0, 0, 1, 1, 0, kShiftReg},
    {"LSR by 33", 0x40C8, 0xFFFFFFFF, 33, 0, 1, 0, 0, 0, 1, 0, 0, kShiftReg},
    {"ASR by 1", 0x4108, 0x80000001, 1, 0, 0, 0, 0xC0000000, 1, 0, 1, 0, kShiftReg},
    {"ASR by 32 positive", 0x4108, 0x40000000, 32, 0, 1, 0, 0, 0, 1, 0, 0, kShiftReg},
    {"ASR by 40", 0x4108, 0x80000000, 40, 0, 0, 0, 0xFFFFFFFF, 1, 0, 1, 0, kShiftReg},
    {"ROR by 4", 0x41C8, 0x1234567F, 4, 0, 0, 0, 0xF1234567, 1, 0, 1, 0, kShiftReg},
    {"ROR by 32", 0x41C8, 0x80000001, 32, 0, 0, 0, 0x80000001, 1, 0, 1, 0, kShiftReg},
    {"ROR by 64", 0x41C8, 0x00000001, 64, 0, 1, 0, 0x00000001, 0, 0, 0, 0, kShiftReg},
    {"ROR by 36", 0x41C8, 0x1234567F, 36, 0, 0, 0, 0xF1234567, 1, 0, 1, 0, kShiftReg},
    {"ROR by 0 keeps C", 0x41C8, 0x00000002, 0x100, 0, 1, 0, 0x00000002, 0, 0, 1, 0, kShiftReg},
    {"ADC carry in", 0x4148, 0xFFFFFFFF, 0, 0, 1, 1, 0, 0, 1, 1, 0, kDefault},
    {"ADC overflow", 0x4148, 0x7FFFFFFF, 0, 0, 1, 0, 0x80000000, 1, 0, 0, 1, kDefault},
    {"SBC borrow in", 0x4188, 0, 0, 0, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, kDefault},
    {"SBC no borrow", 0x4188, 5, 3, 0, 1, 1, 2, 0, 0, 1, 0, kDefault},
    {"TST writes nothing", 0x4208, 0x0F, 0xF0, 0, 1, 1, 0x0F, 0, 1, 1, 1, kDefault},
    {"NEG of 0", 0x4248, 9, 0, 0, 0, 1, 0, 0, 1, 1, 0, kDefault},
    {"NEG of 0x80000000", 0x4248, 9, 0x80000000, 0, 1, 0, 0x80000000, 1, 0, 0, 1, kDefault},
    {"NEG of 1", 0x4248, 9, 1, 0, 1, 1, 0xFFFFFFFF, 1, 0, 0, 0, kDefault},
    {"CMP writes nothing", 0x4288, 1, 2, 0, 1, 0, 1, 1, 0, 0, 0, kDefault},
    {"CMP overflow", 0x4288, 0x80000000, 1, 0, 0, 0, 0x80000000, 0, 0, 1, 1, kDefault},
    {"CMN", 0x42C8, 0xFFFFFFFF, 1, 0, 0, 1, 0xFFFFFFFF, 0, 1, 1, 0, kDefault},
    {"ORR", 0x4308, 0x0F, 0xF0000000, 0, 0, 0, 0xF000000F, 1, 0, 0, 0, kDefault},
    {"BIC", 0x4388, 0xFF, 0x0F, 0, 1, 1, 0xF0, 0, 0, 1, 1, kDefault},
    {"MVN", 0x43C8, 0, 0, 0, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, kDefault},
    // MUL: 1 + m + the fetch wait, after m halfwords went into the queue; C and V stay.
    {"MUL m = 1", 0x4348, 0xFFFFFF00, 2, 0, 1, 1, 0xFFFFFE00, 1, 0, 1, 1, 1 + 1 + 1},
    {"MUL m = 4", 0x4348, 0x01000000, 0x100, 0, 0, 0, 0, 0, 1, 0, 0, 1 + 4 + 0},
};

} // namespace

TEST_F(ThumbCpuTest, RegisterOperationsTable) {
    for (const AluCase& c : kAluCases) {
        SCOPED_TRACE(c.name);
        r(0) = c.a;
        r(1) = c.b;
        r(2) = c.c;
        setFlags(0, 0, c.carryIn, c.overflowIn);
        romPrefetchQueue = 0;
        const int ticks = run(c.opcode);
        EXPECT_EQ(r(0), c.result);
        EXPECT_EQ(armFlagN, c.n);
        EXPECT_EQ(armFlagZ, c.z);
        EXPECT_EQ(armFlagC, c.carry);
        EXPECT_EQ(armFlagV, c.overflow);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(armPipelinePc, kCode + 2);
    }
}

TEST_F(ThumbCpuTest, ImmediateFormsUseTheirSlotRegister) {
    r(3) = 0x55;
    r(5) = 0;
    run(0x2300); // MOV r3, #0
    EXPECT_EQ(r(3), 0u);
    EXPECT_EQ(armFlagZ, 1);
    run(0x3510); // ADD r5, #0x10
    EXPECT_EQ(r(5), 0x10u);
    r(7) = 5;
    r(4) = 0x20;
    run(0x19E4); // ADD r4, r4, r7
    EXPECT_EQ(r(4), 0x25u);
    r(6) = 0x40;
    run(0x0876); // LSR r6, r6, #1
    EXPECT_EQ(r(6), 0x20u);
}

TEST_F(ThumbCpuTest, MultiplyFillsThePrefetchQueue) {
    // m = 2 shifts two halfwords into a queue of one: 7, then the fetch takes two.
    r(0) = 0x0000FF00;
    r(1) = 3;
    romPrefetchQueue = 1;
    EXPECT_EQ(run(0x4348), 1 + 2 + 0);
    EXPECT_EQ(r(0), 0x2FD00u);
    EXPECT_EQ(romPrefetchQueue, 1u);
    // Outside the cartridge the fetch empties the queue and costs the table entry.
    r(0) = 0x01000000;
    romPrefetchQueue = 0;
    EXPECT_EQ(run(0x4348, 0x03000000), 1 + 4 + 0);
    EXPECT_EQ(romPrefetchQueue, 0u);
}

TEST_F(ThumbCpuTest, DebugPrintThroughAndR0R0) {
    const char text[] = "hello thumb";
    for (size_t i = 0; i < sizeof text; i++)
        iramBuffer[0x100 + i] = u8(text[i]);
    r(0) = 0xC0DED00D;
    r(2) = 0x03000100;
    r(1) = 0x11;
    setFlags(0, 1, 1, 1);
    run(0x4000);
    EXPECT_EQ(headlessShell.log, "hello thumb");
    EXPECT_EQ(r(0), 0xC0DED00Du);
    EXPECT_EQ(armFlagN, 1);
    EXPECT_EQ(armFlagZ, 0);
    EXPECT_EQ(r(1), 0x11u);
    EXPECT_EQ(r(2), 0x03000100u);

    headlessShell.log.clear();
    r(0) = 0xC0DED00C; // another value
    run(0x4000);
    r(1) = 0xC0DED00D; // AND r1, r1
    run(0x4009);
    EXPECT_EQ(headlessShell.log, "");
}

TEST_F(ThumbCpuTest, HighRegisterOperations) {
    r(0) = 0x10;
    r(8) = 0x20;
    run(0x4440); // ADD r0, r8
    EXPECT_EQ(r(0), 0x30u);
    r(1) = 0xABCD;
    setFlags(0, 1, 0, 1);
    run(0x4689); // MOV r9, r1
    EXPECT_EQ(r(9), 0xABCDu);
    EXPECT_EQ(armFlagZ, 1) << "ADD and MOV change no flag";
    EXPECT_EQ(armFlagV, 1);
    run(0x4679); // MOV r1, r15
    EXPECT_EQ(r(1), kCode + 4);
    r(0) = kCode + 4;
    run(0x4587); // CMP r15, r0
    EXPECT_EQ(armFlagZ, 1);
    EXPECT_EQ(armFlagC, 1);
    r(8) = 5;
    r(10) = 7;
    run(0x45D0); // CMP r8, r10
    EXPECT_EQ(armFlagN, 1);
    EXPECT_EQ(armFlagC, 0);
    r(8) = 0x1234;
    EXPECT_EQ(run(0x46C0), kDefault); // MOV r8, r8
    EXPECT_EQ(r(8), 0x1234u);
    EXPECT_EQ(armPipelinePc, kCode + 2);
}

TEST_F(ThumbCpuTest, HighRegisterWritesOfR15) {
    struct Case {
        u32 queue;
        int ticks;
        u32 queueAfter;
    };
    // 3 + 2 x sequential + non-sequential, the sequential wait taken first.
    const Case cases[] = {{0, 11, 0}, {1, 7, 0}, {0x1F, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        r(14) = 0x08000125;
        romPrefetchQueue = c.queue;
        EXPECT_EQ(run(0x46F7), c.ticks); // MOV r15, r14
        EXPECT_EQ(romPrefetchQueue, c.queueAfter);
        EXPECT_EQ(inArmState, 0);
        EXPECT_EQ(armPipelinePc, 0x08000124u);
        EXPECT_EQ(r(15), 0x08000126u);
    }
    // ADD r15, r15 doubles the instruction's address + 4.
    run(0x44FF, 0x03000100);
    EXPECT_EQ(armPipelinePc, 0x06000208u);
    // A bit 0 in the sum does not change the state.
    r(9) = 1;
    place(0x03000000, {0x1234, 0x5678});
    run(0x44CF, 0x02FFFFFA); // ADD r15, r9: 0x02FFFFFE + 1
    EXPECT_EQ(inArmState, 0);
    EXPECT_EQ(armPipelinePc, 0x02FFFFFEu);
}

TEST_F(ThumbCpuTest, BranchExchangeBothWays) {
    // BX r15 at a word-aligned address + 2: ARM state at the address + 4, bits 1-0 clear.
    romPrefetchQueue = 5;
    EXPECT_EQ(run(0x4778, kCode + 2), 3 + 7 + 2 * 5);
    EXPECT_EQ(inArmState, 1);
    EXPECT_EQ(armPipelinePc, kCode + 4);
    EXPECT_EQ(r(15), kCode + 8);
    EXPECT_EQ(romPrefetchQueue, 0u);

    r(0) = 0x02000101;
    place(0x02000100, {0x4600, 0x4601});
    EXPECT_EQ(run(0x4700), 3 + 2 + 2 * 2);
    EXPECT_EQ(inArmState, 0);
    EXPECT_EQ(armPipelinePc, 0x02000100u);
    EXPECT_EQ(armPipeline[0], 0x4600u);
    EXPECT_EQ(armPipeline[1], 0x4601u);

    r(8) = 0x03000002; // ARM state: bits 1-0 cleared
    EXPECT_EQ(run(0x4740), 3 + 0);
    EXPECT_EQ(inArmState, 1);
    EXPECT_EQ(armPipelinePc, 0x03000000u);
}
