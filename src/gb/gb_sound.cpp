#include "gb/gb_sound.h"

#include "gb/gb_memory_bus.h"
#include "services/system.h"

// The channels are synthesised by the sound unit proper; this keeps the registers'
// bytes so games read back what they wrote, and produces silence.
void gbApuWriteRegister(u16 address, u8 value) {
    gbBusMemory[address] = value;
}

void gbApuReset() {}

void gbApuProduceSample() {
    outputSoundSample(0, 0);
}
