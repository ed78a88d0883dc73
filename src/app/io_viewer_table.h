#pragma once
// The I/O viewer's table of GBA registers: each row's machine variable (or none, when the
// register lives only in the I/O block), its offset from 0x04000000, its display name, the
// bits the window may change and the label of each bit; and the viewer's read and Apply.

#include <string>

#include "gba/types.h"

struct IoRegisterRow {
    u16* variable; // null: read from the I/O block
    u16 offset;
    const char* name;
    u16 writeMask;
    const char* const* labels; // 16 labels, bit 0 first; null entries have no name
};

constexpr int kIoRegisterRows = 98;
extern const IoRegisterRow ioRegisterTable[kIoRegisterRows];

// The register's value: its variable, else the halfword at its offset in the I/O block, or
// 0 when there is no I/O block.
u16 ioRegisterValue(int row);
// "%2d %s" of the bit number and its label.
std::string ioBitText(int row, int bit);
bool ioBitWritable(int row, int bit);
// Writes all 16 bits as a halfword through the machine's bus (so the machine reacts as to
// a program's write) and reports it to the memory hooks. False, doing nothing, while no
// GBA game runs.
bool applyIoRegister(int row, u16 value);
