#pragma once

// Direct Sound and mixing.

#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "gba/state_stream.h"
#include "gba/types.h"
#include "services/script_host.h"
#include "services/sound_output.h"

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
// The pop of an enabled FIFO, inline for the timer pass: most pops find the FIFO over half
// full and only move the next byte out.
inline void gbaPopEnabledFifo(s8* bytes, s32& readIndex, s32& count, s8& sample,
                              void (*refillingPop)()) {
    if (count <= 16) [[unlikely]] {
        refillingPop();
        return;
    }
    sample = bytes[readIndex];
    readIndex = (readIndex + 1) & (kFifoBytes - 1);
    count--;
}
// Mixes the current channel samples into one stereo pair for outputSoundSample.
void gbaMixSound();
// The sample of gbaSoundTick while a generator channel runs: steps the channels and mixes.
void gbaStepAndMixSound();

// Silent samples the frame loop has made but not yet written: each is the sample of
// gbaSoundTick with every channel off and holding 0, without echo or low-pass (rows of 0,
// the pair 0, 0), so a run of them is written at once. gbaWriteOwedSilence writes them
// before anything reads the rows, the output or its counters: the next other sample, the
// frame's end at line 160 and at the frame loop's return, a state written or read, the
// sound reset. Not while a script runs: its hooks run inside the frame.
extern int silentSamplesOwed; // not saved: always 0 between frames
void gbaWriteOwedSilenceNow();
inline void gbaWriteOwedSilence() {
    if (silentSamplesOwed) gbaWriteOwedSilenceNow();
}

// One output sample, every soundTicksPerSample ticks: steps every channel and mixes. Inline
// for the frame loop, which makes one at every sample pass: most of them are silent.
inline void gbaSoundTick() {
    gbaWriteOwedSilence();
    if (soundTickIndex < 0 || soundTickIndex >= kSoundFrameSamples) soundTickIndex = 0;
    if (psg.psgMasterOn && !cpuStopped) {
        const int i = soundTickIndex;
        if (psg.ch1On | psg.ch2On | psg.ch3On | psg.ch4On) {
            gbaStepAndMixSound();
        } else {
            // Channels that are off only hold their outputs: silence, and the wave's last value.
            const s8 wave = s8(psg.ch3Output);
            const s8 a = dsaSample;
            const s8 b = dsbSample;
            channelSamples[0][i] = channelSamples[1][i] = channelSamples[3][i] = 0;
            channelSamples[2][i] = wave;
            channelSamples[4][i] = a;
            channelSamples[5][i] = b;
            // The mixer's silence, known without reading the rows back.
            if (!u8(u8(wave) | u8(a) | u8(b) | soundEcho | soundLowPass)) {
                psg.psgRouting = ioBuffer[kIoSoundcntLRouting] & soundChannelMask;
                outputSilentSample();
            } else {
                gbaMixSound();
            }
        }
    } else {
        outputSilentSample();
    }
    tickSoundOutput();
}

void gbaWriteSoundState(StateStream stream);
void gbaReadSoundState(StateStream stream, int version);

// The frame loop's sample: gbaSoundTick, or one more silent sample owed.
inline void gbaFrameSoundTick() {
    if (psg.psgMasterOn && !cpuStopped && !(psg.ch1On | psg.ch2On | psg.ch3On | psg.ch4On) &&
        !u8(u8(psg.ch3Output) | u8(dsaSample) | u8(dsbSample) | soundEcho | soundLowPass) &&
        !luaState) {
        psg.psgRouting = ioBuffer[kIoSoundcntLRouting] & soundChannelMask;
        silentSamplesOwed++;
        return;
    }
    gbaSoundTick();
}
