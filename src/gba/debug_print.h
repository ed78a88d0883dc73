#pragma once

#include "gba/types.h"

extern u8 agbPrintEnabled; // the setting "agbPrint"

// Halfword writes to cartridge regions 8 and 9 other than the clock ports.
void agbPrintWrite(u32 address, u16 value);
// Software interrupt 0xFA: flushes the debug-print area to the log.
void agbPrintFlush();
