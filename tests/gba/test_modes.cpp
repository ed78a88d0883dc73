#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"

using GbaModes = GbaMachineTest;

TEST_F(GbaModes, IrqFromThumbReturnsPastTheNextInstruction) {
    inArmState = 0;
    armPipelinePc = 0x08000100; // next instruction
    armRegisterFile[15] = 0x08000102;
    gbaEnterIrq();
    EXPECT_EQ(armRegisterFile[14], 0x08000104u);
    EXPECT_TRUE(armRegisterFile[kRegSpsr] & 0x20);
    EXPECT_EQ(inArmState, 1);
    EXPECT_EQ(armPipelinePc, 0x18u);
    EXPECT_EQ(cpuMode, 0x12);
}

TEST_F(GbaModes, ExceptionFlagsComeFromTheOldModesSavedWord) {
    // From system mode: the IRQ mode keeps the interrupted flags.
    armFlagN = 1;
    armFlagC = 1;
    gbaEnterIrq();
    packCpsr();
    EXPECT_EQ(armRegisterFile[kRegSpsr] >> 28, 0xAu);
    EXPECT_EQ(armFlagN, 1);
    EXPECT_EQ(armFlagC, 1);
    // From supervisor mode: the flags come from the supervisor's SPSR.
    switchCpuMode(0x13, false, false);
    armRegisterFile[kRegSpsr] = 0x4000001F; // Z only
    armFlagN = 1;
    armFlagZ = 0;
    packCpsr();
    const u32 interrupted = armRegisterFile[kRegCpsr];
    gbaEnterIrq();
    EXPECT_EQ(armFlagZ, 1);
    EXPECT_EQ(armFlagN, 0);
    EXPECT_EQ(armRegisterFile[kRegSpsr], interrupted);
}

TEST_F(GbaModes, BankingBetweenModes) {
    armRegisterFile[13] = 0x1111;
    armRegisterFile[14] = 0x2222;
    switchCpuMode(0x10, false, false);
    EXPECT_EQ(armRegisterFile[13], 0x1111u) << "user and system share r13/r14";
    for (int i = 8; i <= 12; i++)
        armRegisterFile[i] = u32(i);
    packCpsr();
    const u32 before = armRegisterFile[kRegCpsr];
    switchCpuMode(0x11, true, false);
    EXPECT_EQ(armRegisterFile[kRegCpsr] & ~0x1Fu, before & ~0x1Fu) << "FIQ leaves CPSR";
    armRegisterFile[8] = 0x88;
    switchCpuMode(0x10, false, false);
    for (int i = 8; i <= 12; i++)
        EXPECT_EQ(armRegisterFile[i], u32(i));
    EXPECT_EQ(armRegisterFile[37], 0x88u);
    EXPECT_EQ(armRegisterFile[13], 0x1111u);
}

TEST_F(GbaModes, UnsupportedModeReportsAndKeepsRegisters) {
    armRegisterFile[13] = 0x1234;
    switchCpuMode(0x15, false, false);
    EXPECT_EQ(cpuMode, 0x15);
    EXPECT_EQ(armRegisterFile[13], 0x1234u);
    ASSERT_EQ(headlessShell.errors.size(), 1u);
}

TEST_F(GbaModes, ProtectedBiosOpcodeAfterInterruptEntry) {
    gbaEnterIrq();
    armRegisterFile[15] = 0x08000008;
    EXPECT_EQ(gbaReadWord(0), 0xE55EC002u);
}

TEST_F(GbaModes, SoftwareInterruptAndUndefinedEntries) {
    armRegisterFile[15] = 0x08000108; // SWI at 0x08000100 in ARM state
    enterSwiException();
    EXPECT_EQ(cpuMode, 0x13);
    EXPECT_EQ(armRegisterFile[14], 0x08000104u);
    EXPECT_EQ(armPipelinePc, 0x08u);
    EXPECT_EQ(armRegisterFile[15], 0x0Cu);
    switchCpuMode(0x1F, false, false);
    inArmState = 0;
    armRegisterFile[15] = 0x08000204; // undefined Thumb opcode at 0x08000200
    enterUndefinedException();
    EXPECT_EQ(cpuMode, 0x1B);
    EXPECT_EQ(armRegisterFile[14], 0x08000202u);
    EXPECT_EQ(armPipelinePc, 0x04u);
    EXPECT_EQ(inArmState, 1);
}
