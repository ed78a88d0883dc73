#include "services/sound_output.h"

#include <cstring>

#include "gb/gb_sound.h"
#include "gba/sound_channels.h"
#include "services/shell_services.h"
#include "services/system.h"

s32 soundQuality = 2;         // saved in states (by the machines' sound units)
s32 soundChannelMask = 0x3FF; // saved in states; every channel on, bits 4-7 mirror bits 0-3
s32 soundTickIndex = 0;       // saved in states
s32 soundTicksBase = 380;     // not saved: set by the machines' sound resets
s32 soundTicksPerSample = 0;  // not saved: follows soundQuality
u8 soundOutputOpen = 0;       // not saved: the driver's
u8 soundVolume = 0;           // not saved: preferences
u8 soundEcho = 0;
u8 soundLowPass = 0;
u8 soundReverse = 0;
u8 soundOff = 0;
u8 soundRecordingActive = 0;                    // not saved: the front end's recorders
s16 soundOutputBuffer[kSoundOutputValues] = {}; // not saved: refilled every frame
s32 soundOutputCount = 0;                       // saved as twice soundTickIndex
s32 soundOutputByteCount = 44100 / 60 * 4 / 2;
s32 soundStartPending = 0;
s32 soundRingWriteOffset = 0;
s16 soundCaptureLog[kSoundCaptureValues] = {}; // not saved: emptied every frame
s32 soundCaptureIndex = 0;

namespace {
// The echo line: 2000 stereo pairs, so an echo comes about 45 ms later at 44100 Hz.
constexpr int kEchoValues = 4000;
s16 echoRing[kEchoValues] = {}; // not saved: cleared by the sound resets
s32 echoIndex = 0;
// The last five inputs of each side, newest first.
constexpr int kLowPassTaps = 5;
s16 lowPassHistory[2][kLowPassTaps] = {}; // not saved: cleared by the sound resets

s32 addEcho(s32 value, int slot) {
    value += echoRing[slot] / 2;
    echoRing[slot] = s16(value);
    return value;
}

s32 lowPass(s32 value, s16* history) {
    const s32 x = s16(value);
    const s32 out = (x + 2 * history[0] + 8 * history[1] + 2 * history[2] + history[3]) / 14;
    std::memmove(history + 1, history, (kLowPassTaps - 1) * sizeof *history);
    history[0] = s16(x);
    return out;
}

s32 applyVolume(s32 value) {
    switch (soundVolume) {
    case 0:
    case 1:
    case 2:
    case 3: return value * (soundVolume + 1);
    case 4: return value >> 2;
    case 5: return value >> 1;
    default: return value;
    }
}

s16 clip16(s32 v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return s16(v);
}

} // namespace

void outputSoundSample(s32 left, s32 right) {
    // Without echo or low-pass, silence stays silence at every volume and either way round.
    if (!(left | right) && !(soundEcho | soundLowPass)) {
        storeSoundPair(0, 0);
        return;
    }
    const bool userEffects = !soundRecordingActive;
    if (soundEcho) {
        const int i = echoIndex < kEchoValues ? echoIndex : 0;
        left = addEcho(left, i);
        right = addEcho(right, i + 1);
        echoIndex = i + 2;
    }
    if (soundLowPass) {
        left = lowPass(left, lowPassHistory[0]);
        right = lowPass(right, lowPassHistory[1]);
    }
    if (userEffects) {
        left = applyVolume(left);
        right = applyVolume(right);
    }
    const s16 l = clip16(left);
    const s16 r = clip16(right);
    if (userEffects && soundReverse)
        storeSoundPair(r, l);
    else
        storeSoundPair(l, r);
}

bool soundRateRatio(s64& outputStep, s64& inputStep) {
    // Clock units of a sample period: the GBA's processor clock; the Game Boy counts its
    // sound in half machine cycles.
    s64 unitsPerSecond = 0;
    if (!romLoaded) return false; // no machine makes the sound
    if (machineKind == 0 && soundTicksBase == kSoundTicksBase) unitsPerSecond = 16777216;
    if (machineKind == 1 && soundTicksBase == kGbSoundTicksBase) unitsPerSecond = 2097152;
    if (unitsPerSecond == 0) return false;
    outputStep = s64(44100) * soundTicksBase;
    inputStep = unitsPerSecond;
    return outputStep != inputStep;
}

int convertSoundRate(SoundRateConverter& c, const s16* in, int pairs, s16* out, int maxPairs) {
    s64 outputStep = 0, inputStep = 0;
    if (!soundRateRatio(outputStep, inputStep)) {
        const int n = pairs < maxPairs ? pairs : maxPairs;
        std::memcpy(out, in, size_t(n) * 4);
        return n;
    }
    if (c.outputStep != outputStep || c.inputStep != inputStep) {
        c = SoundRateConverter{};
        c.outputStep = outputStep;
        c.inputStep = inputStep;
    }
    int written = 0;
    for (int i = 0; i < pairs; i++) {
        const s16* now = in + 2 * i;
        if (!c.primed) {
            c.previous[0] = now[0];
            c.previous[1] = now[1];
            c.primed = true;
            c.position = 0;
            continue;
        }
        // Output samples fall between the previous input and this one.
        while (c.position < outputStep) {
            if (written < maxPairs) {
                for (int side = 0; side < 2; side++) {
                    const s64 from = c.previous[side];
                    out[2 * written + side] =
                        s16(from + (s64(now[side]) - from) * c.position / outputStep);
                }
                written++;
            }
            c.position += inputStep;
        }
        c.position -= outputStep;
        c.previous[0] = now[0];
        c.previous[1] = now[1];
    }
    return written;
}

int convertSoundOutputBlock(SoundRateConverter& c, int bytes) {
    static s16 block[kSoundOutputValues]; // not saved: scratch of one hand-off
    s64 outputStep = 0, inputStep = 0;
    if (!soundRateRatio(outputStep, inputStep)) return bytes;
    // A hand-off of 1470 bytes (22050 Hz) leaves a whole last pair in the buffer: all of the
    // block's pairs are converted, none is lost.
    if (soundOutputCount * 2 > bytes) bytes = soundOutputCount * 2;
    if (bytes > int(sizeof soundOutputBuffer)) bytes = int(sizeof soundOutputBuffer);
    if (bytes <= 0) return 0;
    const int pairs = bytes / 4;
    std::memcpy(block, soundOutputBuffer, size_t(pairs) * 4);
    return 4 * convertSoundRate(c, block, pairs, soundOutputBuffer, kSoundOutputValues / 2);
}

void handOffSoundBlock() {
    // Samples are produced either way; only an opened driver is started and fed.
    if (soundOutputOpen) {
        if (soundStartPending && !emulationPaused) {
            restartSoundBuffer();
            soundStartPending = 0;
        }
        submitSoundFrame(soundOutputBuffer, soundOutputCount * 2);
    }
    soundTickIndex = 0;
    soundOutputCount = 0;
}

void clearSoundOutput() {
    soundOutputCount = 0;
    const int bytes = soundOutputByteCount < int(sizeof soundOutputBuffer)
                          ? soundOutputByteCount
                          : int(sizeof soundOutputBuffer);
    if (bytes > 0) std::memset(soundOutputBuffer, 0, size_t(bytes));
    std::memset(echoRing, 0, sizeof echoRing);
    echoIndex = 0;
}

void resetSoundOutput() {
    soundOutputByteCount = 44100 / 60 * 4 / soundQuality;
    clearSoundOutput();
    std::memset(lowPassHistory, 0, sizeof lowPassHistory);
    soundStartPending = 1;
    soundRingWriteOffset = 0;
    soundTickIndex = 0;
    soundTicksBase = 380;
}

int getSoundChannelMask() {
    return soundChannelMask & 0x30F;
}

void enableSoundChannels(int mask) {
    soundChannelMask |= (mask & 0x30F) | ((mask & 0xF) << 4);
}

void disableSoundChannels(int mask) {
    soundChannelMask &= ~((mask & 0x30F) | ((mask & 0xF) << 4));
}

bool initSoundOutput() {
    if (!createSoundDriver()) return false;
    std::memset(channelSamples, 0, sizeof channelSamples);
    clearSoundOutput();
    soundStartPending = 1;
    return true;
}

void setSoundQuality(int quality) {
    if (quality != 1 && quality != 2 && quality != 4) quality = 2;
    if (quality != soundQuality) {
        if (!soundOff) destroySoundDriver();
        soundQuality = quality;
        if (!soundOff) initSoundOutput();
    }
    soundOutputByteCount = 44100 / 60 * 4 / quality;
    soundTicksPerSample = quality * soundTicksBase;
    soundRingWriteOffset = 0;
    soundTickIndex = 0;
    soundOutputCount = 0;
}
