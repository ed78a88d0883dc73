#pragma once

#include "gba/types.h"

// Services the machines and the system layer call in the front end. The application
// shell (src/app) implements the ones below the frame services; tools/headless_shell the
// rest without a window.

// Shows a modal error: a non-zero id takes the string table's text as the format,
// otherwise the default format.
void showErrorBox(int stringId, const char* defaultFormat, ...)
    __attribute__((format(printf, 2, 3)));

// Appends text (never taken as a format) to the log; with text null, reads a
// zero-terminated guest string at address through the page map.
void logGuestString(const char* text, u32 address);

bool pollInputThrottled();
void requestRepaint();
// The Game Boy turned the Super Game Boy border on: the window adapts to 256 x 224.
void resizeAfterBorderChange();
void haltSoundBuffer();
void restartSoundBuffer();

// The controller word the front end's keys give for a controller this frame.
u32 shellReadJoypad(int controller);

// Front-end end-of-frame work that comes before drawing (timing, throttling, AVI sound,
// the "-quitAfter" frame, delayed battery writes).
void shellEndOfFrame();
// Draws the finished frame from screenBuffer (HUD, overlays, filters, presenting).
void showEmulatedFrame();
// Skipped frames and pauses: whether the frame being emulated will be drawn.
bool shellWillRenderFrame();
// Pauses emulation when a pause was requested.
void shellAfterFrame();
// A machine reset: restarts the speed measurement and the frame-skip count.
void shellRestartFrameTiming();
// Hands one buffer of 16-bit stereo samples to the sound driver.
void shellWriteSound(const s16* samples, int byteCount);
// The sound driver at a new rate (quality 1, 2 or 4).
void shellSoundQualityChanged(int quality);

// Shows the Game Boy Printer's page (gbPrinterPage) in the printer window, modally; the
// window reads the page itself and returns when it closes.
void showPrinterPage();
