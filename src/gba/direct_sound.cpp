#include "gba/direct_sound.h"

#include "gba/memory_bus.h"

u8 dsaEnabled = 0;
u8 dsaTimer = 0;
u8 dsbEnabled = 0;
u8 dsbTimer = 0;

void gbaWriteSoundHalf(u32 offset, u16 value) {
    writeLe16(ioBuffer + offset, value);
}

void gbaPopFifoA() {}
void gbaPopFifoB() {}
