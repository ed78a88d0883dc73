#pragma once

// The Game Boy processor's registers and its instruction interpreter.

#include <array>

#include "gba/types.h"

// The Game Boy processor's register file: each a pair whose low byte is the second
// register of the name (F holds Z 0x80, N 0x40, H 0x20, C 0x10; bits 0-3 stay 0).
extern u16 gbCpuAF;
extern u16 gbCpuBC;
extern u16 gbCpuDE;
extern u16 gbCpuHL;
extern u16 gbCpuSP;
extern u16 gbCpuPC;

// Interrupt and halt word.
extern u16 gbCpuState;
constexpr u16 kGbStateIme = 0x01;
constexpr u16 kGbStateHaltBug = 0x02;   // the next opcode fetch does not advance PC
constexpr u16 kGbStateDiPending = 0x08; // DI executed in this step
constexpr u16 kGbStateEiCount = 0x30;   // EI delay count (bits 4-5)
constexpr u16 kGbStateEiCountOne = 0x10;
constexpr u16 kGbStateEiDone = 0x40; // EI executed, cleared once it has taken effect
constexpr u16 kGbStateHalted = 0x80;

constexpr u8 kGbFlagZ = 0x80;
constexpr u8 kGbFlagN = 0x40;
constexpr u8 kGbFlagH = 0x20;
constexpr u8 kGbFlagC = 0x10;

// Machine cycles per opcode with a branch not taken; 0xFC (0 ticks) stops the frame loop.
extern const u8 gbOpcodeCycles[256];
// Machine cycles of the 0xCB-prefixed opcodes, prefix included.
extern const std::array<u8, 256> gbCbOpcodeCycles;
// AF after DAA, indexed by ((F & 0x70) << 4) | A.
extern const std::array<u16, 2048> gbDaaTable;

// Carries out a fetched opcode whose ticks the frame loop has already charged; PC is past
// the opcode. Taken branches add their ticks to gbExtraTicks.
void gbExecuteOpcode(u8 opcode);
// Carries out a 0xCB-prefixed opcode (both bytes fetched).
void gbExecuteCbOpcode(u8 opcode);
