#include "services/system.h"

#include <cstring>
#include <utility>

#include "gba/builtin_bios.h"
#include "gba/image_files.h"
#include "gba/memory_bus.h"
#include "services/movie.h"
#include "services/script_host.h"
#include "services/shell_services.h"

u8 frameCompleted = 1;              // not saved: a frame is open only inside runFrame
u32 currentControllerWords[4] = {}; // word 0 is saved in states
u8 movieResetThisFrame = 0;
u8 frameLagged = 1;         // saved in states
u8 previousFrameLagged = 1; // saved in states
s32 emulatedFrameCount = 0; // saved in states
s32 lagFrameCount = 0;      // saved in states
s32 tiltX = 2047;           // saved in states
s32 tiltY = 2047;           // saved in states
s32 saveDirtyCounter = 0;   // not saved: cleared on every load

int romLoaded = 0;
int machineKind = 0;
s32 userLayerMask = 0xFF00;
u8 disableSfx = 0;
u8 emulationPaused = 0;

u8 biosFileInUse = 0; // not saved: states record the BIOS choice separately

s32 soundQuality = 2;
s32 soundChannelMask = 0x3FF; // every channel on; bits 4-7 mirror bits 0-3
s32 soundIndex = 0;
s32 soundTicksBase = 380;
s32 soundTicksPerSample = 0;
u8 soundOutputReady = 0;
s32 soundVolumeSetting = 1;
u8 soundEcho = 0;
u8 soundLowPass = 0;
u8 soundReverseStereo = 0;
s16 soundOutputBuffer[kSoundOutputValues] = {};
s32 soundOutputValueCount = 0;
s32 soundOutputByteCount = 44100 / 60 * 4 / 2;
s32 soundStartPending = 0;
s32 soundRingWriteOffset = 0;

namespace {
// Echo ring and low-pass memory of outputSoundSample.
constexpr int kEchoValues = 8192;
s16 echoRing[kEchoValues] = {};
int echoIndex = 0;
s32 lowPassLeft = 0;
s32 lowPassRight = 0;
} // namespace

// ---- Frame boundary ------------------------------------------------------------------

void finishFrame() {
    frameCompleted = 1;
    shellEndOfFrame();
    // The counters come from states too, at any value: they wrap instead of overflowing.
    emulatedFrameCount = s32(u32(emulatedFrameCount) + 1);
    if (frameLagged) lagFrameCount = s32(u32(lagFrameCount) + 1);
    previousFrameLagged = frameLagged;
    frameLagged = 1;
    if (shouldRenderFrame()) showEmulatedFrame();
    if (luaState) {
        callLuaFrameCallback(CALL_AFTEREMULATION);
        resumeLuaScriptAfterFrame();
    }
    movieAdvanceFrame();
    shellAfterFrame();
}

bool shouldRenderFrame() {
    return shellWillRenderFrame();
}

u32 readJoypadForCore(int controller, bool) {
    if (controller < 0 || controller > 3) controller = 0;
    u32 word = shellReadJoypad(controller);
    const int forced = scriptJoypadOverride(controller);
    if (forced >= 0) word = (word & ~0xFFFFu) | (u32(forced) & 0xFFFF);
    word = movieProcessControllerWord(controller, word);
    currentControllerWords[controller] = word & 0xFFFF;
    return word;
}

void resetFrameTiming() {
    shellRestartFrameTiming();
    saveDirtyCounter = 0;
    tiltX = 2047;
    tiltY = 2047;
    if (!movieActive()) {
        emulatedFrameCount = 0;
        lagFrameCount = 0;
        frameLagged = 1;
        previousFrameLagged = 1;
    }
}

void clearFrameState() {
    resetFrameTiming();
    emulatedFrameCount = 0;
    lagFrameCount = 0;
    std::memset(currentControllerWords, 0, sizeof currentControllerWords);
}

// ---- BIOS set-up ---------------------------------------------------------------------

bool loadBiosForInit(const char* biosPath, bool useBios) {
    biosFileInUse = 0;
    if (useBios) biosFileInUse = loadBiosFile(biosBuffer, biosPath) ? 1 : 0;
    if (!biosFileInUse) copyBuiltinBios();
    return biosFileInUse != 0;
}

// ---- Sound output --------------------------------------------------------------------

namespace {
s16 clip16(s32 v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return s16(v);
}
} // namespace

void outputSoundSample(s32 left, s32 right) {
    if (soundEcho) {
        // A quarter of the sample from about 90 ms before, per side.
        const int delay = (44100 / soundQuality / 11) * 2 & ~1;
        const int from = (echoIndex - delay + kEchoValues) % kEchoValues;
        left += echoRing[from] / 4;
        right += echoRing[from + 1] / 4;
    }
    if (soundLowPass) {
        left = (left + lowPassLeft) / 2;
        right = (right + lowPassRight) / 2;
        lowPassLeft = left;
        lowPassRight = right;
    }
    left *= soundVolumeSetting;
    right *= soundVolumeSetting;
    s16 l = clip16(left);
    s16 r = clip16(right);
    if (soundReverseStereo) std::swap(l, r);
    if (soundEcho) {
        echoRing[echoIndex] = l;
        echoRing[echoIndex + 1] = r;
        echoIndex = (echoIndex + 2) % kEchoValues;
    }
    if (soundOutputValueCount + 2 <= kSoundOutputValues) {
        soundOutputBuffer[soundOutputValueCount++] = l;
        soundOutputBuffer[soundOutputValueCount++] = r;
    }
}

void tickSoundOutput() {
    soundIndex++;
    if (soundOutputValueCount * 2 >= soundOutputByteCount) {
        // Samples are produced either way; only an opened device is started and fed.
        if (soundOutputReady) {
            if (soundStartPending && !emulationPaused) {
                restartSoundBuffer();
                soundStartPending = 0;
            }
            shellWriteSound(soundOutputBuffer, soundOutputValueCount * 2);
        }
        soundIndex = 0;
        soundOutputValueCount = 0;
    }
}

void setSoundQuality(int quality) {
    if (quality != 1 && quality != 2 && quality != 4) quality = 2;
    if (quality != soundQuality) {
        soundQuality = quality;
        shellSoundQualityChanged(quality);
    }
    soundOutputByteCount = 44100 / 60 * 4 / quality;
    soundRingWriteOffset = 0;
    soundIndex = 0;
    soundOutputValueCount = 0;
    soundTicksPerSample = quality * soundTicksBase;
}

void resetSoundOutput() {
    std::memset(soundOutputBuffer, 0, sizeof soundOutputBuffer);
    soundOutputValueCount = 0;
    soundOutputByteCount = 44100 / 60 * 4 / soundQuality;
    soundStartPending = 1;
    soundRingWriteOffset = 0;
    std::memset(echoRing, 0, sizeof echoRing);
    echoIndex = 0;
    lowPassLeft = lowPassRight = 0;
    soundIndex = 0;
    soundTicksBase = 380;
}
