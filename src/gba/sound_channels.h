#pragma once

// The four sound-generator channels shared by both machines.

#include "gba/state_stream.h"
#include "gba/types.h"

// The four sound-generator channels inherited from the Game Boy. The channel state and the
// constant tables are shared with the Game Boy machine, which drives them with its own
// register handler, steps and mixer; the fields marked GBA only are not used there.
//
// Every counter counts output samples of the 44100 Hz base rate; a step subtracts
// soundQuality from it, so lengths and envelopes last as long at 22050 and 11025 Hz.
struct PsgState {
    s32 psgMasterOn;
    s32 psgRouting;  // already masked with soundChannelMask: bits 0-3 right, 4-7 left
    s32 psgVolumeLo; // bits 0-2 of the master volume register: scales the right output
    s32 psgVolumeHi; // bits 4-6: scales the left output
    s32 ch1On, ch2On, ch3On, ch4On;
    s32 ch1Volume, ch2Volume, ch4Volume;
    s32 ch1EnvelopeUp, ch2EnvelopeUp, ch4EnvelopeUp;
    s32 ch1EnvelopeStep, ch2EnvelopeStep, ch4EnvelopeStep;
    s32 ch1EnvelopeCount, ch2EnvelopeCount, ch4EnvelopeCount;
    s32 ch1Length, ch2Length, ch3Length, ch4Length;
    s32 ch1LengthEnabled, ch2LengthEnabled, ch3LengthEnabled, ch4LengthEnabled;
    s32 ch1Step, ch2Step;
    s32 ch1Phase, ch2Phase; // 29 bits; bits 24-28 index the 32-step duty pattern
    const s8* ch1Duty;      // one row of squareDutyPatterns
    const s8* ch2Duty;
    s32 ch1SweepStep;
    s32 ch1SweepCount;
    s32 ch1SweepShift;
    s32 ch1SweepDown;
    s32 ch1SweepSpare;
    s32 ch3Step;
    s32 ch3Phase;
    s32 ch3VolumeCode; // 0 mute, 1 full, 2 half, 3 quarter
    s32 ch3Force;      // GBA only: three-quarter volume
    s32 ch3Bank;       // GBA only: the bank that plays
    s32 ch3TwoBanks;   // GBA only: both banks as one 64-sample wave
    s32 ch3Output;     // held while the channel does not run
    u8 ch3WaveRam[32]; // GBA only: two banks of 16 bytes, high nibble first
    s32 ch4ClockShift;
    s32 ch4SevenBit;
    s32 ch4Step;
    s32 ch4Phase;
    s32 ch4ShiftStep;
    s32 ch4ShiftPhase; // every 2^21 is one shift-register clock
    s32 ch4Lfsr;
    s32 psgSpare[2];
};

extern PsgState psg;

// The channel variables both machines' sound state blocks store, in their order: channels
// 1-3 and the noise channel up to its 7-bit flag, then (after what each machine puts
// between) the rest of the noise channel.
inline constexpr std::array<StateVariable, 38> kPsgChannelStateVariables = {{
    {&psg.ch1On, 4},
    {&psg.ch1Length, 4},
    {&psg.ch1Step, 4},
    {&psg.ch1Phase, 4},
    {&psg.ch1LengthEnabled, 4},
    {&psg.ch1Volume, 4},
    {&psg.ch1EnvelopeCount, 4},
    {&psg.ch1EnvelopeStep, 4},
    {&psg.ch1EnvelopeUp, 4},
    {&psg.ch1SweepCount, 4},
    {&psg.ch1SweepStep, 4},
    {&psg.ch1SweepShift, 4},
    {&psg.ch1SweepDown, 4},
    {&psg.ch1SweepSpare, 4},
    {&psg.ch2On, 4},
    {&psg.ch2Length, 4},
    {&psg.ch2Step, 4},
    {&psg.ch2Phase, 4},
    {&psg.ch2LengthEnabled, 4},
    {&psg.ch2Volume, 4},
    {&psg.ch2EnvelopeCount, 4},
    {&psg.ch2EnvelopeStep, 4},
    {&psg.ch2EnvelopeUp, 4},
    {&psg.ch3On, 4},
    {&psg.ch3Length, 4},
    {&psg.ch3Step, 4},
    {&psg.ch3Phase, 4},
    {&psg.ch3LengthEnabled, 4},
    {&psg.ch3VolumeCode, 4},
    {&psg.ch4On, 4},
    {&psg.ch4Length, 4},
    {&psg.ch4Step, 4},
    {&psg.ch4Phase, 4},
    {&psg.ch4ClockShift, 4},
    {&psg.ch4Lfsr, 4},
    {&psg.ch4ShiftStep, 4},
    {&psg.ch4ShiftPhase, 4},
    {&psg.ch4SevenBit, 4},
}};
inline constexpr std::array<StateVariable, 5> kPsgNoiseTailStateVariables = {{
    {&psg.ch4LengthEnabled, 4},
    {&psg.ch4Volume, 4},
    {&psg.ch4EnvelopeCount, 4},
    {&psg.ch4EnvelopeStep, 4},
    {&psg.ch4EnvelopeUp, 4},
}};

// The fields of PsgState that one square channel's register writes and steps use; both
// machines drive their two square channels through these maps.
struct PsgSquareFields {
    s32 PsgState::*on;
    s32 PsgState::*volume;
    s32 PsgState::*envelopeUp;
    s32 PsgState::*envelopeStep; // the envelope period
    s32 PsgState::*envelopeCount;
    s32 PsgState::*length;
    s32 PsgState::*lengthEnabled;
    s32 PsgState::*step;
    s32 PsgState::*phase;
    const s8* PsgState::*duty;
};

inline constexpr PsgSquareFields kPsgSquareFields[2] = {
    {
        .on = &PsgState::ch1On,
        .volume = &PsgState::ch1Volume,
        .envelopeUp = &PsgState::ch1EnvelopeUp,
        .envelopeStep = &PsgState::ch1EnvelopeStep,
        .envelopeCount = &PsgState::ch1EnvelopeCount,
        .length = &PsgState::ch1Length,
        .lengthEnabled = &PsgState::ch1LengthEnabled,
        .step = &PsgState::ch1Step,
        .phase = &PsgState::ch1Phase,
        .duty = &PsgState::ch1Duty,
    },
    {
        .on = &PsgState::ch2On,
        .volume = &PsgState::ch2Volume,
        .envelopeUp = &PsgState::ch2EnvelopeUp,
        .envelopeStep = &PsgState::ch2EnvelopeStep,
        .envelopeCount = &PsgState::ch2EnvelopeCount,
        .length = &PsgState::ch2Length,
        .lengthEnabled = &PsgState::ch2LengthEnabled,
        .step = &PsgState::ch2Step,
        .phase = &PsgState::ch2Phase,
        .duty = &PsgState::ch2Duty,
    },
};

// Rows 0-3 are channels 1-4, rows 4-5 Direct Sound A and B, indexed by soundTickIndex.
constexpr int kSoundChannelRows = 6;
constexpr int kSoundFrameSamples = 735; // one frame of samples at 44100 Hz
extern s8 channelSamples[kSoundChannelRows][kSoundFrameSamples];

// Duty patterns 12.5 %, 25 %, 50 % and 75 %: +1 then -1.
extern const s8 squareDutyPatterns[4][32];
// Shift-register clock rates by the noise register's bits 0-2.
extern const s32 noiseRateTable[8];
// Divisors by the noise clock shift.
extern const s32 noiseDivisorTable[16];
// 2^21 / 44100: converts a rate in Hz into phase units per base-rate sample.
constexpr double kSoundSampleRateFactor = 2097152.0 / 44100.0;

constexpr s32 kSamplesPerLengthStep = 172;   // 1/256 s
constexpr s32 kSamplesPerEnvelopeStep = 689; // 1/64 s
constexpr s32 kSamplesPerSweepStep = 344;    // 1/128 s
constexpr s32 kSoundTicksBase = 380;         // processor ticks per 44100 Hz sample

// Steps both machines' channels share. Counters count down as unsigned so that odd values
// from a state cannot overflow.
inline s32 psgCountDown(s32 value, int q) {
    return s32(u32(value) - u32(q));
}

// One envelope period of q ticks: the volume moves one step towards 15 or 0 when the
// counter runs out, and the counter restarts with its period.
inline void psgEnvelopeStep(s32& count, s32 period, s32 up, s32& volume, int q) {
    if (count == 0) return;
    count = psgCountDown(count, q);
    if (count > 0) return;
    if (up) {
        if (volume < 15) volume++;
    } else if (volume > 0) {
        volume--;
    }
    count = s32(u32(count) + u32(period));
}

// Byte write to a generator register (offsets 0x60-0x81, 0x84, 0x90-0x9F); any other
// offset is ignored.
void gbaWriteSoundRegister(u32 offset, u8 value);

// One sample of each channel into its row of channelSamples, in this order.
void gbaSquare1Step();
void gbaSquare2Step();
void gbaWaveStep();
void gbaNoiseStep();
// The four steps above, in that order.
void gbaStepChannels();

// The sound reset of the machine reset: output side, channels and wave RAM.
void gbaResetSound();
