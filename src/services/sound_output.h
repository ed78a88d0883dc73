#pragma once

#include "gba/types.h"

// The sound sample output layer: both machines' mixers hand it one stereo sample at a time;
// it applies the user's echo, low-pass filter and volume, clips to 16 bits, gathers a
// frame's worth for the sound driver and keeps a per-frame copy for capture.

extern s32 soundQuality;     // 1, 2 or 4: 44100, 22050 or 11025 samples per second
extern s32 soundChannelMask; // bits 0-3 (and 4-7) PSG channels, 8 Direct Sound A, 9 B
// Samples produced since the last hand-over; the machines' mixers index their per-sample
// rows with it.
extern s32 soundTickIndex;
extern s32 soundTicksBase; // ticks per sample at quality 1, set by the machines' sound resets
extern s32 soundTicksPerSample;
extern u8 soundOutputOpen; // set by the sound driver once it opened; nothing is handed over
                           // without it

// User settings (filled from the preferences).
extern u8 soundVolume; // 0-3: x1 to x4; 4: a quarter; 5: a half
extern u8 soundEcho;
extern u8 soundLowPass;
extern u8 soundReverse;
extern u8 soundOff;
// A WAV, AVI or video-log recording takes the samples: they keep unit gain and the
// channels unswapped.
extern u8 soundRecordingActive;

constexpr int kSoundOutputValues = 44100 / 60 * 2 * 2; // room for two frames at 44100
extern s16 soundOutputBuffer[kSoundOutputValues];
extern s32 soundOutputCount;     // 16-bit values in soundOutputBuffer (two per sample)
extern s32 soundOutputByteCount; // bytes per hand-off to the driver
extern s32 soundStartPending;    // the driver starts playing at the next hand-off
extern s32 soundRingWriteOffset;

// The current frame's output samples, (left, right) values; the front end takes them and
// zeroes soundCaptureIndex at every frame end.
constexpr int kSoundCaptureValues = 44100;
extern s16 soundCaptureLog[kSoundCaptureValues];
extern s32 soundCaptureIndex;

// The machines make their samples at their own rate (the GBA every 380 clocks, 44,151 a
// second; the Game Boy every 96 clocks, 43,691 a second) while a block is handed on as
// 44100 / soundQuality samples a second. The converter turns each handed-on block into one
// at exactly that rate in emulated time (linear interpolation), so what the drivers play
// and the recorders write keeps step with the emulated time and with each other. It runs
// at the output, after the hand-off: the machines' sound, the blocks the services hand on
// and the states are as they were.
struct SoundRateConverter {
    s64 position = 0; // of the next output sample after `previous`, in 1/outputStep inputs
    s16 previous[2] = {};
    bool primed = false;
    s64 inputStep = 0, outputStep = 0; // the ratio the position was counted in
};
// The output samples per input sample of the loaded machine, as outputStep / inputStep;
// false without a game or when the machine's rate is the nominal one or unknown (blocks
// pass unchanged).
bool soundRateRatio(s64& outputStep, s64& inputStep);
// Converts `pairs` stereo pairs of `in` into `out` (room for maxPairs); returns the pairs
// written. `in` and `out` must not overlap.
int convertSoundRate(SoundRateConverter& converter, const s16* in, int pairs, s16* out,
                     int maxPairs);
// Converts the block just handed on in place: the first `bytes` bytes of
// soundOutputBuffer, or its soundOutputCount values when they are more (the hand-off of
// 1470 bytes at 22050 Hz holds 368 pairs); returns the block's new size in bytes. Without
// a conversion the block and its size stay as they are.
int convertSoundOutputBlock(SoundRateConverter& converter, int bytes);

void outputSoundSample(s32 left, s32 right);
// Appends one pair to the output buffer (while it has room) and to the capture log.
inline void storeSoundPair(s16 first, s16 second) {
    if (soundOutputCount + 2 <= kSoundOutputValues) {
        soundOutputBuffer[soundOutputCount] = first;
        soundOutputBuffer[soundOutputCount + 1] = second;
        soundOutputCount += 2;
    }
    if (soundCaptureIndex + 1 < kSoundCaptureValues) {
        soundCaptureLog[soundCaptureIndex] = first;
        soundCaptureLog[soundCaptureIndex + 1] = second;
        soundCaptureIndex += 2;
    }
}
// A silent pair, without effects: the Game Boy while its sound is off.
inline void outputSilentSample() {
    storeSoundPair(0, 0);
}
// Hands the full output block to the driver (when one is open) and starts the next.
void handOffSoundBlock();
// Counts the sample just output; hands the block on once it is full.
inline void tickSoundOutput() {
    soundTickIndex++;
    if (soundOutputCount * 2 >= soundOutputByteCount) handOffSoundBlock();
}
// Empties the output buffer and the echo line.
void clearSoundOutput();
// Clears everything the machines' sound resets clear: the output, the echo line and the
// low-pass history, and the hand-over counters.
void resetSoundOutput();
int getSoundChannelMask();
void enableSoundChannels(int mask);
void disableSoundChannels(int mask);
// Creates the sound driver through the front end; false when it cannot.
bool initSoundOutput();
void setSoundQuality(int quality);
