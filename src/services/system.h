#pragma once

#include "gba/types.h"
#include "services/sound_output.h"

// The frame boundary both machines call at the two edges of every frame, and the one
// place where a controller word for a machine is produced.

// ---- Controller words ---------------------------------------------------------------

// MovieInputWord bits (16 significant bits, kept in 32-bit variables).
constexpr u32 kButtonBits = 0x03FF;
constexpr u32 kResetAppliedBit = 0x400; // the machine was reset at the previous frame's start
constexpr u32 kResetRequestBit = 0x800; // reset the machine at the start of this frame
constexpr u32 kMotionBits = 0xF000;     // tilt left, right, down, up
// Front-end bits above the pad: speed-up, capture and GameShark keys; passed through to
// the machine, never stored in a movie.
constexpr u32 kFrontEndExtraBits = 0x1C0000;

extern u32 currentControllerWords[4]; // the frame being emulated, after script and movie
extern u32 nextControllerWords[4];    // the movie's words of the frame after it
extern u32 inputDisplayWord[4];       // element 0: last word shown by the input display

// ---- Frame counting -----------------------------------------------------------------

// Set by finishFrame; a machine runs its frame-start work when it is set and clears it.
extern u8 frameCompleted;
extern u32 emulatedFrameCount;
extern u32 lagFrameCount;
extern u32 frameCounterOrigin;
extern u8 frameLagged;         // armed at every frame end, cleared by a key-register read
extern u8 previousFrameLagged; // the last frame was a lag frame
extern u8 pauseAtFrameEnd;     // a completed frame advance pauses at this frame's end
extern s32 frameSkipCounter;
extern u32 speedTimerStart;
extern u32 speedFrameCounter;
extern s32 speedPercent;
extern u8 captureKeyWasDown;
extern s32 screenshotNumber;
// The front end's: frames presented in the last measured second, frames presented since,
// and a pending one-frame advance.
extern u32 measuredFps;
extern u32 presentedFrameCount;
extern u8 frameStepPending;
extern s32 tiltX;
extern s32 tiltY;
// Set to 30 on every backup-memory change; the front end counts it down every tenth
// frame and writes the battery file at 0.
extern s32 saveDirtyCounter;

// The frame-end service: machines call it when VBlank begins.
void finishFrame();
// While a machine's runFrame holds the frame-end work (the movie's advance, the script's
// turn and the frame-advance pause), finishFrame leaves it due and the machine runs it
// before runFrame returns: a state a script saves or loads then lies between instructions
// and event passes, where runFrame itself stops.
extern u8 frameEndWorkHeld;
void runDueFrameEndWork();
// Whether the coming frame will be drawn; the machines ask per scanline.
bool shouldRenderFrame();
// The machine's controller word: the front end's keys, then a script's override, then the
// movie (recorded or played). Bits 18-20 of the front end's word pass through.
u32 readJoypadForCore(int controller, bool hasSensor);
void resetFrameTiming();
void clearFrameState();
void setControllerWord(int controller, u32 word);
void clearControllerWords();
void centreTiltSensor();

// ---- Screen sizes --------------------------------------------------------------------

// 0 GBA, 1 Game Boy, 2 Game Boy with the Super Game Boy border, -1 none.
int getSystemKind();
void getSystemScreenSize(int& width, int& height);
void getScreenBorderOffset(int& x, int& y);
void getLcdSize(int& width, int& height);

// ---- Front-end settings the machines read ------------------------------------------

extern int romLoaded;
extern int machineKind;   // 0 GBA, 1 Game Boy
extern s32 userLayerMask; // video layer menu, DISPCNT bits 8-15; 0xFF00 at start-up
extern u8 disableSfx;     // plain line renderers only
extern u8 emulationPaused;
extern u8 nextframeAccountForLag; // a frame advance runs on through lag frames

// ---- BIOS set-up ---------------------------------------------------------------------

extern u8 biosFileInUse;
bool loadBiosForInit(const char* biosPath, bool useBios);
