#pragma once

// The ARM and Thumb handler tables and their undefined and breakpoint slots.

#include <array>

#include "gba/types.h"

// A handler returns its ticks: 0 for a register operation, which takes the loop's
// sequential fetch; kArmDefaultTicksChecked or kThumbDefaultTicksChecked for the default
// after a possible state change; negative to stop the loop (breakpoint traps only).
using ArmHandler = int (*)(u32 opcode);
using ThumbHandler = int (*)(u32 opcode);

extern const std::array<ArmHandler, 4096> armHandlerTable;
extern const std::array<ThumbHandler, 1024> thumbHandlerTable;

int armUndefinedStub(u32 opcode);
int armBreakTrap(u32 opcode);
int thumbUndefinedStub(u32 opcode);
int thumbBreakTrap(u32 opcode);
