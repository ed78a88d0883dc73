#pragma once

// The ARM and Thumb handler tables and their undefined and breakpoint slots.

#include <array>

#include "gba/types.h"

using ArmHandler = void (*)(u32 opcode);
using ThumbHandler = void (*)(u32 opcode);

extern const std::array<ArmHandler, 4096> armHandlerTable;
extern const std::array<ThumbHandler, 1024> thumbHandlerTable;

void armUndefinedStub(u32 opcode);
void armBreakTrap(u32 opcode);
void thumbUndefinedStub(u32 opcode);
void thumbBreakTrap(u32 opcode);
