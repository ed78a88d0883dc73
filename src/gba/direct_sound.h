#pragma once

#include "gba/types.h"

extern u8 dsaEnabled;
extern u8 dsaTimer; // timer (0 or 1) that clocks FIFO A
extern u8 dsbEnabled;
extern u8 dsbTimer;

// Halfword write to 0x82, 0x88 and 0x90-0xA6.
void gbaWriteSoundHalf(u32 offset, u16 value);
// A timer overflow moves the next FIFO sample out (and requests a refill DMA).
void gbaPopFifoA();
void gbaPopFifoB();
