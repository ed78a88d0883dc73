#pragma once

// Processor modes, the status word and exceptions.

#include "gba/cpu/cpu_state.h"
#include "gba/types.h"

// The status word the split state stands for, in its flags byte and its control byte (no
// other bit is set); bit 6 (F) lives only in the stored word.
[[gnu::always_inline]] inline u32 packedCpsrFlags() {
    return u32(armFlagN) << 31 | u32(armFlagZ) << 30 | u32(armFlagC) << 29 | u32(armFlagV) << 28;
}

[[gnu::always_inline]] inline u32 packedCpsrControl() {
    return (armRegisterFile[kRegCpsr] & 0x40) | (inArmState ? 0 : 0x20) |
           (armIrqAllowed ? 0 : 0x80) | (u32(cpuMode) & 0x1F);
}

// Rebuilds CPSR from the split state (the syncCpsr operation). Inline: MRS, which interrupt
// handlers run on every interrupt, packs this way.
inline void packCpsr() {
    armRegisterFile[kRegCpsr] = packedCpsrFlags() | packedCpsrControl();
}
// Spreads CPSR into the split state; with checkIrq, a takeable pending interrupt makes
// the processor loop return after the current instruction.
void unpackCpsr(bool checkIrq);
// Changes mode with register banking.
void switchCpuMode(int newMode, bool saveCpsr, bool checkIrq);
// MSR to CPSR: writes the bytes of value that mask selects (the flags only in user mode),
// changing mode as the new mode bits say.
void writeCpsrFields(u32 value, u32 mask);
void gbaEnterIrq();
void enterSwiException();
void enterUndefinedException();
