#pragma once

#include <cstddef>

#include "gba/types.h"

// One {mask, value, format} row: an opcode belongs to the first row, in table order, with
// opcode AND mask == value whose family set admits the interpreter's family of the
// opcode (families 0 admits every opcode). The format holds literal text and
// two-character directives ('%' and a key letter).
struct DisasmOpcodeEntry {
    u32 mask;
    u32 value;
    const char* format;
    u32 families; // bit per ArmFamily or ThumbFamily value; 0: any
};

constexpr int kArmOpcodeRows = 40;
constexpr int kThumbOpcodeRows = 62;
extern const DisasmOpcodeEntry armOpcodeTable[kArmOpcodeRows];
extern const DisasmOpcodeEntry thumbOpcodeTable[kThumbOpcodeRows];

extern const char* const armRegisterNames[16];
extern const char* const armShiftNames[5];
extern const char* const armConditionNames[16];

// The line buffer the disassembly windows give.
constexpr size_t kDisasmLineSize = 80;

// Write one line for the instruction at address, read through pageMap with no hooks
// and no side effects, into text (cut to size). Return the instruction's size: 4 for
// ARM; 2 for Thumb, or 4 when the line shows a whole BL pair.
int disassembleArm(u32 address, char* text, size_t size = kDisasmLineSize);
int disassembleThumb(u32 address, char* text, size_t size = kDisasmLineSize);

// The row an opcode belongs to, for tests of the tables.
int armOpcodeRow(u32 opcode);
int thumbOpcodeRow(u32 opcode);
