#pragma once

// The cartridge debug print.

#include "gba/types.h"

// The debug print of development cartridges: the game writes text into a 64 KB ring in
// the ROM area, keeps its get and put indexes in a context next to it, unlocks both
// through a protect register and calls a flush routine (software interrupt 0xFA).

constexpr u32 kPrintProtectAddress = 0x09FE2FFE;
constexpr u32 kPrintContextAddress = 0x09FE20F8; // +2 bank, +4 get, +6 put
constexpr u32 kPrintFlushAddress = 0x09FE209C;   // where set-up places SWI 0xFA; BX LR

extern u8 agbPrintEnabled;        // the setting "agbPrint"
extern u8 cartridgePrintUnlocked; // the last protect-register write was non-zero

// Halfword writes to regions 0x08 and 0x09 other than the clock ports; true when the
// write was taken (stored into the image).
bool cartridgePrintWriteHook(u32 address, u16 value);
// Software interrupt 0xFA: moves at most one pending line to the log.
void flushCartridgePrint();
bool isCartridgePrintEnabled();
void setCartridgePrintEnabled(bool enabled);
