#pragma once

#include "gba/types.h"

// The Game Boy sound unit's entry points used by the bus and the frame loop.
void gbApuWriteRegister(u16 address, u8 value);
void gbApuReset();
// Runs the four channels and the mixer for one output sample (master switch on).
void gbApuProduceSample();
