#pragma once

// The ARM7TDMI's register file, split flags and pipeline.

#include "gba/types.h"

// Processor state of the ARM7TDMI. armRegisterFile indices: 0-15 r0-r15, 16 CPSR,
// 17 SPSR of the current mode, 18-20 IRQ r13/r14/SPSR, 21-25 unused, 26-27 user/system
// r13/r14, 28-30 supervisor, 31-33 abort, 34-36 undefined, 37-41 the other r8-r12 bank,
// 42-44 FIQ r13/r14/SPSR.
constexpr int kArmRegisterCount = 45;
constexpr int kRegCpsr = 16;
constexpr int kRegSpsr = 17;
extern u32 armRegisterFile[kArmRegisterCount];

// Live condition flags, 0 or 1. CPSR (index 16) is current only after packCpsr.
extern u8 armFlagN;
extern u8 armFlagZ;
extern u8 armFlagC;
extern u8 armFlagV;
extern u8 inArmState;    // 1 ARM, 0 Thumb
extern u8 armIrqAllowed; // CPSR I bit clear
extern int cpuMode;      // 0x10-0x1F

// [0] the next opcode, [1] the one after it; armPipelinePc is the address of [0].
extern u32 armPipeline[2];
extern u32 armPipelinePc;

// What a handler returns instead of its ticks: 0 for a register operation, for which the loop
// adds the sequential fetch wait and 1 and tests only the event limit; the checked default,
// the same ticks after a handler that may have changed the state, which the loop tests in
// full; negative to stop the loop (breakpoint traps only).
constexpr int kThumbDefaultTicksChecked = 0x7FFFFFFF;
constexpr int kArmDefaultTicksChecked = 0x7FFFFFFF;
// The same ticks after an ARM handler that wrote registers other than r15 only: the loop goes
// on as after a failed condition.
constexpr int kArmDefaultTicksPlain = 0x7FFFFFFE;

// Set by everything that may end a slice besides the event limit (a change of state, a
// halt, a BIOS delay, a state load or reset), so the loops test the full condition only
// after those. A slice sets it at entry unless the entry state lets it go on, and clears it
// when the full test lets it go on.
extern u8 cpuSliceExit;

// Number of set bits of each byte value, for the block transfers.
extern u8 bitCountTable[256];

inline u32& armReg(int n) {
    return armRegisterFile[n];
}
