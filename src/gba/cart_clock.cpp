#include "gba/cart_clock.h"

#include "gba/memory_bus.h"

u8 rtcActive = 0;

u16 readCartClockPort(u32 address) {
    return readLe16(romBuffer + (address & 0x1FFFFFE));
}

bool writeCartClockPort(u32, u16) {
    return false;
}

void resetCartClock() {}
