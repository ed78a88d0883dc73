#include "gba/sound_channels.h"

#include "gba/frame_loop.h"
#include "gba/memory_bus.h"
#include "services/system.h"

void gbaWriteSoundRegister(u32 offset, u8 value) {
    ioBuffer[offset] = value;
}

void gbaSoundTick() {}

void gbaResetSound() {
    resetSoundOutput();
    setSoundQuality(soundQuality);
    soundSampleCounter = soundTicksPerSample;
}
