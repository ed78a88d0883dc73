/*
 * Checks how the GBA CPU core changes mode: exception entry, register banking, and CPSR writes and
 * restores. The tests set the global CPU state directly, call the core, then compare registers,
 * flags and the next event time. Live registers and banked copies share armRegisterFile: slots 18
 * to 20 hold the IRQ r13, r14 and SPSR, 26 and 28 start the user/system and supervisor r13/r14
 * pairs, and 37 to 41 hold the exchanged r8 to r12. Condition flags live in separate variables,
 * and packCpsr gathers them into the kRegCpsr slot.
 */
#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/cpu_modes.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"

using GbaModes = GbaMachineTest;

TEST_F(GbaModes, IrqFromThumbReturnsPastTheNextInstruction) {
    inArmState = 0;
    armPipelinePc = 0x08000100; // next instruction
    armRegisterFile[15] = 0x08000102;
    gbaEnterIrq();
    // The link value is the next instruction plus 4 even in Thumb state, so the handler's "subs
    // pc, lr, #4" lands on 0x08000100.
    EXPECT_EQ(armRegisterFile[14], 0x08000104u);
    // Bit 5 is the Thumb bit. Entry forces ARM state, so the saved word is what lets the return
    // resume in Thumb.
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
    // N is bit 31 and C is bit 29, so the top four bits read 1010.
    EXPECT_EQ(armRegisterFile[kRegSpsr] >> 28, 0xAu);
    EXPECT_EQ(armFlagN, 1);
    EXPECT_EQ(armFlagC, 1);
    // From supervisor mode: the flags come from the supervisor's SPSR.
    switchCpuMode(0x13, false, false);
    armRegisterFile[kRegSpsr] = 0x4000001F; // Z only
    armFlagN = 1;
    armFlagZ = 0;
    packCpsr();
    // Taken before the entry, which replaces the live flags with the supervisor's saved ones while
    // the IRQ SPSR must still receive this word, with N set.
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
    // The mode bits are masked off because the switch itself changes them.
    EXPECT_EQ(armRegisterFile[kRegCpsr] & ~0x1Fu, before & ~0x1Fu) << "FIQ leaves CPSR";
    armRegisterFile[8] = 0x88;
    switchCpuMode(0x10, false, false);
    for (int i = 8; i <= 12; i++)
        EXPECT_EQ(armRegisterFile[i], u32(i));
    // r8 as written in FIQ mode moves to the first exchange slot on leaving, while user r8 to r12
    // come back.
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
    // With r15 in cartridge space, address 0 no longer reads as BIOS contents but as the opcode
    // left by the interrupt entry.
    armRegisterFile[15] = 0x08000008;
    EXPECT_EQ(gbaReadWord(0), 0xE55EC002u);
}

TEST_F(GbaModes, SoftwareInterruptAndUndefinedEntries) {
    armRegisterFile[15] = 0x08000108; // SWI at 0x08000100 in ARM state
    enterSwiException();
    EXPECT_EQ(cpuMode, 0x13);
    // In ARM state r15 is 8 past the SWI, so r15 - 4 is the instruction after it.
    EXPECT_EQ(armRegisterFile[14], 0x08000104u);
    EXPECT_EQ(armPipelinePc, 0x08u);
    EXPECT_EQ(armRegisterFile[15], 0x0Cu);
    switchCpuMode(0x1F, false, false);
    inArmState = 0;
    armRegisterFile[15] = 0x08000204; // undefined Thumb opcode at 0x08000200
    enterUndefinedException();
    EXPECT_EQ(cpuMode, 0x1B);
    // In Thumb state r15 is 4 past the opcode, so the link is r15 - 2, the next halfword.
    EXPECT_EQ(armRegisterFile[14], 0x08000202u);
    EXPECT_EQ(armPipelinePc, 0x04u);
    EXPECT_EQ(inArmState, 1);
}

// MSR to CPSR from the modes interrupt handlers switch between. Bank slot i starts as
// 0x100 + i; r13/r14 start as 0xD0/0xE0, N set, a pending enabled interrupt, elapsed 100
// and next event 500 (100 after the check).
struct StatusWriteCase {
    const char* what;
    int from;
    bool irqAllowed;
    u32 spsr;
    u32 value;
    // Selects the CPSR bits to write: 0xFF is the control byte alone, and 0xFF0000FF adds the
    // flags byte.
    u32 mask;
    int mode;
    u32 r13;
    u32 spsrAfter;
    u8 flagN;
    bool irqAllowedAfter;
    // 100 means the event was pulled forward to elapsedTicks so the interrupt is taken at once;
    // 500 means it was left alone.
    int nextEvent;
};

// Expected values name their slot: 0x11A is 0x100 + 26, the user/system r13, while 0x112 and 0x114
// are the IRQ r13 and SPSR. In the row that stays in system mode, 0x8000001F is the old word, N
// plus mode 0x1F.
const StatusWriteCase kStatusWrites[] = {
    {"cpsr_c IRQ to system, I cleared", 0x12, false, 0x92, 0x1F, 0xFF, 0x1F, 0x11A, 0x92, 1, true,
     100},
    {"cpsr_c IRQ to system, I kept", 0x12, false, 0x92, 0x9F, 0xFF, 0x1F, 0x11A, 0x92, 1, false,
     500},
    // The word the switch passes through (here the old status) counts for the check too.
    {"cpsr_fc system to IRQ, I set", 0x1F, true, 0, 0x92, 0xFF0000FF, 0x12, 0x112, 0x114, 0, false,
     100},
    {"cpsr_fc system to system: SPSR slot takes the old word", 0x1F, true, 0, 0x1F, 0xFF0000FF,
     0x1F, 0xD0, 0x8000001F, 0, true, 100},
    {"cpsr_fc IRQ to system, I cleared, flags written", 0x12, false, 0x92, 0x4000001F, 0xFF0000FF,
     0x1F, 0x11A, 0x92, 0, true, 100},
    {"cpsr_fc IRQ to system, I kept", 0x12, false, 0x92, 0x9F, 0xFF0000FF, 0x1F, 0x11A, 0x92, 0,
     false, 500},
    {"cpsr_fc system to IRQ, I kept", 0x1F, false, 0, 0x92, 0xFF0000FF, 0x12, 0x112, 0x114, 0,
     false, 500},
    {"cpsr_fc in user mode writes the flags only", 0x10, true, 0, 0x40000092, 0xFF0000FF, 0x10,
     0xD0, 0x80000010, 0, true, 100},
    {"cpsr_cxsf supervisor to IRQ", 0x13, false, 0x1F, 0x12, 0xFFFFFFFF, 0x12, 0x112, 0x114, 0,
     true, 100},
};

TEST_F(GbaModes, StatusWritesBankAndCheckInterrupts) {
    for (const StatusWriteCase& c : kStatusWrites) {
        SCOPED_TRACE(c.what);
        // Refilled for every row, since the previous row's switch stored live registers in the
        // banks.
        for (int i = 18; i < kArmRegisterCount; i++)
            armRegisterFile[i] = 0x100 + u32(i);
        // Set directly because switchCpuMode would exchange registers and disturb the slots just
        // filled.
        cpuMode = c.from;
        armRegisterFile[13] = 0xD0;
        armRegisterFile[14] = 0xE0;
        armRegisterFile[kRegSpsr] = c.spsr;
        armFlagN = 1;
        armFlagZ = armFlagC = armFlagV = 0;
        inArmState = 1;
        armIrqAllowed = c.irqAllowed;
        IE = IF = 1;
        IME = 1;
        elapsedTicks = 100;
        nextEventTicks = 500;
        writeCpsrFields(c.value, c.mask);
        EXPECT_EQ(cpuMode, c.mode);
        EXPECT_EQ(armRegisterFile[13], c.r13);
        EXPECT_EQ(armRegisterFile[kRegSpsr], c.spsrAfter);
        EXPECT_EQ(armFlagN, c.flagN);
        // Bit 30 counts only when the mask covers the flags byte: 0x40000092 with 0xFF0000FF gives
        // 1, while a mask of 0xFF leaves Z at 0.
        EXPECT_EQ(armFlagZ, c.value >> 30 & 1 && c.mask >> 24 ? 1 : 0);
        EXPECT_EQ(armIrqAllowed, c.irqAllowedAfter);
        EXPECT_EQ(nextEventTicks, c.nextEvent);
        // The mode left keeps its live r13/r14.
        const int left = c.from == 0x12 ? 18 : c.from == 0x13 ? 28 : 26;
        if (c.mode != c.from) {
            EXPECT_EQ(armRegisterFile[left], 0xD0u);
            EXPECT_EQ(armRegisterFile[left + 1], 0xE0u);
        }
        packCpsr();
        EXPECT_EQ(armRegisterFile[kRegCpsr] & 0x1F, u32(c.mode));
    }
}

// The return of an interrupt ("subs pc, lr, #4"): the mode, flags and I bit come from the
// SPSR, and a pending interrupt is taken at once where the SPSR allows it.
TEST_F(GbaModes, InterruptReturnRestoresTheSavedWord) {
    struct Case {
        u32 spsr;
        u32 r13;
        int nextEvent;
    };
    // Bit 7 of the SPSR decides the event time: 0x6000001F has it clear, giving 100, and
    // 0x9000009F has it set, giving 500. User and system both load r13 from slot 26, supervisor
    // from 28.
    const Case cases[] = {
        {0x6000001F, 0x11A, 100}, // system, I clear
        {0x9000009F, 0x11A, 500}, // system, I set
        {0x20000010, 0x11A, 100}, // user
        {0x00000013, 0x11C, 100}, // supervisor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spsr);
        for (int i = 18; i < kArmRegisterCount; i++)
            armRegisterFile[i] = 0x100 + u32(i);
        cpuMode = 0x12;
        armRegisterFile[13] = 0xD0;
        armRegisterFile[14] = 0xE0;
        armRegisterFile[kRegSpsr] = c.spsr;
        // Interrupts start blocked, so only the restored word can let the pending one through.
        armIrqAllowed = 0;
        IE = IF = 1;
        IME = 1;
        elapsedTicks = 100;
        nextEventTicks = 500;
        // The last argument asks for the status word to be restored from the SPSR, unlike the
        // plain switches above.
        switchCpuMode(int(c.spsr & 0x1F), false, true);
        EXPECT_EQ(cpuMode, int(c.spsr & 0x1F));
        EXPECT_EQ(armRegisterFile[13], c.r13);
        EXPECT_EQ(armRegisterFile[18], 0xD0u);
        EXPECT_EQ(armRegisterFile[19], 0xE0u);
        EXPECT_EQ(armRegisterFile[20], c.spsr) << "the IRQ bank keeps its SPSR";
        EXPECT_EQ(nextEventTicks, c.nextEvent);
        packCpsr();
        EXPECT_EQ(armRegisterFile[kRegCpsr], c.spsr);
    }
}

TEST_F(GbaModes, StatusWritesInAndOutOfFiqExchangeHighRegisters) {
    switchCpuMode(0x1F, false, false);
    for (int i = 8; i <= 12; i++) {
        armRegisterFile[i] = u32(i);
        // Fills slots 37 to 41 with 0xF08 to 0xF0C, distinct from the live 8 to 12, so an exchange
        // shows in either direction.
        armRegisterFile[37 + i - 8] = 0xF00 + u32(i);
    }
    writeCpsrFields(0xD1, 0xFF);
    EXPECT_EQ(cpuMode, 0x11);
    EXPECT_EQ(armRegisterFile[8], 0xF08u);
    armRegisterFile[12] = 0xABC;
    writeCpsrFields(0x1F, 0xFF);
    EXPECT_EQ(armRegisterFile[12], 12u);
    // r12 belongs in slot 37 + 12 - 8 = 41.
    EXPECT_EQ(armRegisterFile[41], 0xABCu);
}
