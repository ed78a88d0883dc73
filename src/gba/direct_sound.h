#pragma once

// Direct Sound and mixing.

#include "gba/machine_ops.h"
#include "gba/state_stream.h"
#include "gba/types.h"

// Direct Sound A and B: two 32-byte FIFOs of signed 8-bit samples, each played one sample
// per overflow of its timer (0 or 1), and the mixer that combines them with the four
// generator channels into one stereo sample.

constexpr int kFifoBytes = 32;

extern s32 directSoundControl; // I/O 0x82 & 0x770F
extern s8 fifoA[kFifoBytes];
extern s8 fifoB[kFifoBytes];
extern s32 fifoAReadIndex;
extern s32 fifoBReadIndex;
extern s32 fifoAWriteIndex; // always even: the FIFOs are filled a halfword at a time
extern s32 fifoBWriteIndex;
// Bytes written minus bytes played; an overfilled FIFO wraps over unplayed bytes while
// the count keeps growing past 32.
extern s32 fifoACount;
extern s32 fifoBCount;
extern s8 dsaSample; // the sample playing now
extern s8 dsbSample;
extern u8 dsaEnabled; // the channel goes to at least one side
extern u8 dsbEnabled;
extern s32 dsaTimer; // timer (0 or 1) whose overflow plays FIFO A's next sample
extern s32 dsbTimer;
// Copies taken when a state is written.
extern s32 savedSampleCounter;
extern s32 savedTicksPerSample;
extern s32 savedDsbEnabled;
extern s32 savedDsbSample;

// The sound block of a save state: 71 entries then, from version 3, the wave banks.
extern const StateVariable* const soundStateVariables;
extern const StateVariable soundWaveBankVariables[];
constexpr int kSoundStateBytes = 6206;
constexpr int kSoundWaveBankBytes = 44;

// Halfword write to 0x82, 0x88, 0x90-0x9E and 0xA0-0xA6; other offsets are ignored.
void gbaWriteSoundHalf(u32 offset, u16 value);
// A timer overflow moves the next FIFO sample out, first asking DMA 1 (A) or 2 (B) for a
// refill when 16 bytes or fewer are left.
void gbaPopFifoA();
void gbaPopFifoB();
// One output sample, every soundTicksPerSample ticks: steps every channel and mixes.
void gbaSoundTick();
// Mixes the current channel samples into one stereo pair for outputSoundSample.
void gbaMixSound();

void gbaWriteSoundState(StateStream stream);
void gbaReadSoundState(StateStream stream, int version);
