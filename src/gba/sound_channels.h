#pragma once

#include "gba/types.h"

// Byte write to a PSG register (offsets 0x60-0x9F).
void gbaWriteSoundRegister(u32 offset, u8 value);
// One sample step of the mixer, every soundTicksPerSample ticks.
void gbaSoundTick();
void gbaResetSound();
