#pragma once

#include "gba/types.h"

extern u8 rtcActive; // the cartridge clock's switch ("rtcEnabled")

u16 readCartClockPort(u32 address);
// Returns false when the address is not a clock port handled by the clock.
bool writeCartClockPort(u32 address, u16 value);
// Clears the 48-byte clock state (gbaReset).
void resetCartClock();
