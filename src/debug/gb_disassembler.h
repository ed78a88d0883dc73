#pragma once

#include <cstddef>

#include "gba/types.h"

// One {mask, value, format} row over an opcode byte; the first matching row wins.
struct GbDisasmPattern {
    u8 mask;
    u8 value;
    const char* format;
};

constexpr int kGbOpcodeRows = 69;
constexpr int kGbCbOpcodeRows = 12;
extern const GbDisasmPattern gbOpcodePatterns[kGbOpcodeRows];
extern const GbDisasmPattern gbCbOpcodePatterns[kGbCbOpcodeRows];

constexpr size_t kGbDisasmLineSize = 80;

// Write one line for the instruction at address, read through gbPageMap with no hooks
// and no side effects (an empty page reads 0), into text (cut to size). Returns the
// instruction's length, 1 to 3.
int disassembleGb(char* text, u16 address, size_t size = kGbDisasmLineSize);
