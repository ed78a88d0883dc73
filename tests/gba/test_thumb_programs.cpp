#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"

namespace {

struct Row {
    u32 r0;
    u32 nzcv; // bit 3 N, 2 Z, 1 C, 0 V
};

// What thumb_suite.s records, case by case (its comments name the cases).
const Row kSuite[] = {
    {0x80000000, 0xA}, // 1 LSL #0 keeps C
    {0x00000000, 0x6}, // 2 LSR #32
    {0xFFFFFFFF, 0xA}, // 3 ASR #32
    {0x00000002, 0x2}, // 4 LSL #1
    {0x80000000, 0x9}, // 5 ADD overflow
    {0x00000000, 0x6}, // 6 SUB #0
    {0x00000000, 0x7}, // 7 MOV #0 keeps C, V
    {0x00000000, 0x6}, // 8 ADC
    {0xFFFFFFFF, 0x8}, // 9 SBC
    {0x80000000, 0x9}, // 10 NEG
    {0x00000000, 0x7}, // 11 LSL by 32 (V from case 10)
    {0x80000001, 0xA}, // 12 ROR by 32
    {0xFFFFFFFF, 0xA}, // 13 ASR by 40
    {0x00000000, 0x7}, // 14 LSR by 0
    {0xFFFFFE00, 0xB}, // 15 MUL
    {0xFFFFFF0C, 0xB}, // 16 MVN, BIC, ORR, EOR
    {0x00000000, 0x8}, // 17 CMP r8, r12
    {0x00000000, 0x6}, // 18 MOV r0, pc
    {0xF18034C2, 0x2}, // 19 LDR misaligned
    {0xFFFFFFC2, 0x2}, // 20 LDRSH odd
    {0xF10000C2, 0x0}, // 21 LDRH odd
    {0xFFFFFF80, 0x0}, // 22 LDRSB
    {0x738034C2, 0x0}, // 23 LDR [sp] misaligned: the bytes at the address
    {0x1234AB00, 0x0}, // 24 STRB, STRH
    {0x00000044, 0x0}, // 25 PUSH/POP
    {0x00000000, 0x6}, // 26 STMIA base second
    {0x00000000, 0x6}, // 27 STMIA base first
    {0x00000055, 0x2}, // 28 LDMIA base in list
    {0x00000000, 0x6}, // 29 empty lists
    {0x0000001E, 0x0}, // 30 POP {pc}
    {0x0000001D, 0x8}, // 31 conditional branches
    {0x00000020, 0x0}, // 32 BL
    {0x00000001, 0x2}, // 33 BL return address
    {0x00000022, 0x2}, // 34 BX to ARM and back
    {0x00000023, 0x0}, // 35 MOV pc, lr
    {0x00000024, 0x2}, // 36 ADD pc, r0
    {0xBAAE187F, 0x2}, // 37 SWI 0x0D
    {0xC0DED00D, 0xA}, // 38 debug prints
    {0x00000004, 0x2}, // 39 ADD Rd, SP
    {0xFEEDC0DE, 0x2}, // 40 LDR PC-relative
    {0x12345678, 0x3}, // 41 MOV r0, r1 (two low registers) keeps C, V
    {0x80000000, 0x4}, // 42 ADD r0, r1 (two low registers) keeps Z
    {0x00000001, 0x8}, // 43 CMP r0, r1 (two low registers)
};

} // namespace

TEST_F(GbaMachineTest, ThumbSuiteProgram) {
    loadProgramFile("thumb_suite.gba");
    ASSERT_TRUE(runToBreakpoint(10));
    EXPECT_EQ(inArmState, 0);
    const size_t rows = sizeof kSuite / sizeof kSuite[0];
    EXPECT_EQ(armRegisterFile[6], 0x02000000 + 8 * rows) << "cases recorded";
    for (size_t i = 0; i < rows; i++) {
        SCOPED_TRACE(::testing::Message() << "case " << i + 1);
        EXPECT_EQ(readLe32(wramBuffer + 8 * i), kSuite[i].r0);
        EXPECT_EQ(readLe32(wramBuffer + 8 * i + 4), kSuite[i].nzcv);
    }
    EXPECT_EQ(headlessShell.log, "swi print;and print;");
}
