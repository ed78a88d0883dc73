#pragma once
// Timed messages drawn over the picture, pausing, logging, the front end's controller word
// and the throttled input poll. Times come from appClock().

#include <string>

#include "gba/types.h"

// Fills one of the eight message slots (others are ignored): the text cut to 40
// characters, shown for `durationMs` (negative: until replaced), with optional inline
// colour codes. A slot-0 message asks for a repaint while paused or frame searching. The
// machines and services post through postScreenMessage(slot, text, durationMs) of
// services/shell_services.h, which comes here.
void postScreenMessage(const std::string& text, int slot, int durationMs, const char* colourCodes);
// The common case: slot 0 for three seconds.
void postTimedMessage(const std::string& text);
// Draws the active slots bottom-up from y = bottom - 10 (each further slot 10 pixels
// higher) and expires those whose time is up; with "disableStatus" only slots 1 and 2
// stay, the others are cleared without being drawn.
void paintScreenMessages(u8* frame, int pitch, int x, int bottom);
// The text drawer paintScreenMessages uses (drawOsdText, the head-up display's font, by
// default; it clips to the rows above bottom); null draws nothing.
extern void (*screenMessageDrawer)(u8* pixels, int pitch, int height, int x, int y,
                                   const char* text, bool transparent, const char* colourCodes);

// Pausing cancels a pending frame advance and turbo, stops the sound and asks for a
// repaint; resuming restarts the sound.
void setEmulationPaused(bool pause);
bool isEmulationPaused();

// Appends formatted text to the log (kept whole; the log window shows it when open).
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends text unchanged, or with text null the zero-terminated guest string at the
// address (at most 4096 bytes).
void appendGuestLogString(const char* text, u32 address);
// The whole log so far.
const std::string& logText();
void clearLogText();
// Set by the log window: called with each appended piece.
extern void (*logTextListener)(const std::string& piece);

// The front end's controller word: the input driver's keys with autofire and autohold
// applied, opposite directions reduced unless "allowLeftRight", motion bits only with
// keepMotion, L and R only on the GBA or with Super Game Boy functions.
// A frame's read steps the autofire phase; a look between frames (advancePhase false) does not.
u32 readFrontEndJoypad(int controller, bool keepMotion, bool advancePhase = true);
// Polls the input devices at most every 10 ms; true when it polled.
bool pollInputDevicesThrottled();
// True once per pending frame advance (held while "nextframeAccountForLag" and the last
// frame lagged).
bool consumeFrameAdvance();

// Small services the rest of the program calls instead of touching the drivers itself.
// False while WAV, AVI or encoder audio is being captured (the sound set-up must stay).
bool isSoundChangeAllowed();
// The sound driver's buffer zeroed, or one block handed over; nothing without a driver.
void silenceSoundBuffer();
void writeSoundBlock();
void setMainWindowText(const std::string& text);
int getActiveJoypad();
bool isGbaCartridge();
bool isRomLoaded();
bool isTurboMode();
// The loaded machine's state file operations; false when it has none.
bool saveStateViaMachine(const char* path);
bool loadStateViaMachine(const char* path);
// A byte of GBA memory through the page map, without side effects.
u8 readGbaByte(u32 address);
// A numbered screenshot of the loaded game; keeps the next number.
int takeNumberedScreenshot();
