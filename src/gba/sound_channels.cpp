#include "gba/sound_channels.h"

#include "gba/memory_bus.h"

void gbaWriteSoundRegister(u32 offset, u8 value) {
    ioBuffer[offset] = value;
}

void gbaSoundTick() {}

void gbaResetSound() {}
