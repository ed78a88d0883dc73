#pragma once

// The Game Boy sound unit.

#include "gba/machine_ops.h"
#include "gba/types.h"

// The Game Boy's four sound channels and mixer over the channel state it shares with the
// GBA's legacy channels (psg, channelSamples). Every counter counts 1/44100 s units and
// drops by soundQuality per output sample.

constexpr int kGbSoundTicksBase = 48; // ticks per 44100 Hz sample

// Length reloads of channels 1-4 (sample units).
extern s32 gbApuLengthReload[4];
// The frequency register copies of channels 1-3 (NRx3, NRx4).
extern s32 gbApuFrequencyLow[3];
extern s32 gbApuFrequencyHigh[3];
extern s32 gbApuNoiseRatio;
extern s32 gbApuVinBits; // NR50 AND 0x88, kept only
// Set after a register write when no playing channel has a volume: the mixer then
// outputs the master volumes alone.
extern s32 gbApuSilent;

// Stores the register and applies its rule (0xFF10-0xFF26; 0xFF30-0xFF3F is wave RAM).
void gbApuWriteRegister(u16 address, u8 value);
void gbApuSquare1();
void gbApuSquare2();
void gbApuWave();
void gbApuNoise();
void gbApuMix();
// One output sample: the channels and the mixer (or silence with the master switch off),
// then the output layer's tick.
void gbApuTick();

// Ticks passed that the sound has not run through yet. The event pass only adds them up;
// the samples they make are made in one run before anything can see the sound: a sound
// register's read or write, the frame's end, an interrupt that applies cheats, a speed
// switch, a state's save or load, a reset, and the end of each runFrame call. With a
// memory hook (whose script may read anything) the pass runs them at once.
extern int gbApuPendingTicks;
void gbApuRunPendingTicks();
inline void gbApuCatchUp() {
    if (gbApuPendingTicks != 0) gbApuRunPendingTicks();
}
void gbApuReset();
void gbApuWriteState(StateStream stream);
void gbApuReadState(int version, StateStream stream);
