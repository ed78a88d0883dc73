#pragma once

#include "gba/types.h"

// ---- Frame boundary and controllers -------------------------------------------------

// Set by finishFrame; a machine tests and clears it at the start of its next runFrame.
extern u8 frameCompleted;
extern u32 currentControllerWords[4];
extern u8 movieResetThisFrame;
extern u8 frameLagged;
extern u8 previousFrameLagged;
extern s32 emulatedFrameCount;
extern s32 lagFrameCount;
extern s32 tiltX;
extern s32 tiltY;
// Set to 30 on every backup-memory change; the front end counts it down every tenth
// frame and writes the battery file at 0.
extern s32 saveDirtyCounter;

// Controller-word bits above the 16 pad bits that the front end supplies.
constexpr u32 kResetRequestBit = 0x800;

// The frame-end service: machines call it when VBlank begins.
void finishFrame();
bool shouldRenderFrame();
u32 readJoypadForCore(int controller, bool sensor);
void resetFrameTiming();
void clearFrameState();

// ---- Front-end settings the machines read ------------------------------------------

extern int romLoaded;
extern int machineKind;   // 0 GBA, 1 Game Boy
extern s32 userLayerMask; // video layer menu, DISPCNT bits 8-15; 0xFF00 at start-up
extern u8 disableSfx;     // plain line renderers only
extern u8 emulationPaused;

// ---- BIOS set-up ---------------------------------------------------------------------

extern u8 biosFileInUse;
bool loadBiosForInit(const char* biosPath, bool useBios);

// ---- Sound output --------------------------------------------------------------------

extern s32 soundQuality;     // 1, 2 or 4: 44100, 22050 or 11025 samples per second
extern s32 soundChannelMask; // bits 0-3 (and 4-7) PSG channels, 8 Direct Sound A, 9 B
extern s32 soundIndex;
extern s32 soundTicksBase; // ticks per sample at quality 1, set to 380 by the sound reset
extern s32 soundTicksPerSample;
extern u8 soundOutputReady;    // set by the sound driver once its buffers are open
extern s32 soundVolumeSetting; // 0..5 in steps (1 = unity), as the front end sets it
extern u8 soundEcho;
extern u8 soundLowPass;
extern u8 soundReverseStereo;

constexpr int kSoundOutputValues = 44100 / 60 * 2 * 2; // room for two frames at 44100
extern s16 soundOutputBuffer[kSoundOutputValues];
extern s32 soundOutputValueCount;
extern s32 soundOutputByteCount; // bytes per hand-off to the driver
extern s32 soundStartPending;    // the driver starts playing at the next hand-off
extern s32 soundRingWriteOffset;

void outputSoundSample(s32 left, s32 right);
void tickSoundOutput();
void setSoundQuality(int quality);
// Clears the output globals the machines' sound resets clear.
void resetSoundOutput();
