#pragma once

// Processor modes, the status word and exceptions.

#include "gba/types.h"

// Rebuilds CPSR from the split state (the syncCpsr operation).
void packCpsr();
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
