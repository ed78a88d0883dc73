#pragma once

// The front-end services the machines call.

#include "gba/types.h"

// Services the machines and the system layer call in the front end. The application
// shell (src/app) implements them over its ports, for the window and the headless runner
// alike; the sound driver's, the ROM commands' and the printer window's are still
// implemented by each front end (tools/headless_shell without a window).

// Shows a modal error: a non-zero id takes the string table's text as the format,
// otherwise the default format.
void showErrorBox(int stringId, const char* defaultFormat, ...)
    __attribute__((format(printf, 2, 3)));

// Appends text (never taken as a format) to the log; with text null, reads a
// zero-terminated guest string at address through the page map.
void logGuestString(const char* text, u32 address);

bool pollInputThrottled();

// A block of size bytes for a machine's cartridge space, on the system's large pages where
// it gives them: filling 32 MB then takes a few page faults instead of thousands. Null when
// the memory cannot be had; contents unset. Freed with shellFreeLargeBlock only.
u8* shellAllocateLargeBlock(u32 size);
void shellFreeLargeBlock(u8* block);
// Makes [from, end) of a block from shellAllocateLargeBlock hold copies of its `period` bytes
// before `from`, one after another, as a copy would, but sharing the memory of one copy
// until a copy is written: the pages cost nothing until they are read. from, end and period
// are multiples of 64 KB. False where the system cannot: the caller copies.
bool shellRepeatBlockPeriod(u8* block, u32 from, u32 end, u32 period);
void requestRepaint();
// The Game Boy turned the Super Game Boy border on: the window adapts to 256 x 224.
void resizeAfterBorderChange();
void haltSoundBuffer();
void restartSoundBuffer();

// The controller word the front end's keys give for a controller this frame (keys,
// autofire, autohold; the motion bits only with hasSensor).
u32 shellReadJoypad(int controller, bool hasSensor);

// Front-end end-of-frame work that comes before drawing (timing, throttling, AVI sound,
// the "-quitAfter" frame, delayed battery writes).
void shellEndOfFrame();
// Draws the finished frame from screenBuffer (HUD, overlays, filters, presenting).
void showEmulatedFrame();
// Frames to skip between drawn frames (the frame-skip setting, or the automatic one).
int computeFrameSkip();
// The shell's millisecond clock (wraps at 2^32; compare by unsigned difference).
u32 shellMilliseconds();
// The measured speed (speedPercent, measuredFps) into the window title.
void writeSpeedToTitle();
// Writes the next numbered screenshot from number; returns the number to use next.
int captureScreenshot(int number);
void setEmulationPaused(bool paused);
// The movie's mode changed: a frame search of the front end ends.
void endFrameSearch();
// A line of text on the screen: slot 0 one-shot messages, 1 the frame counter, 2 and 3 the
// input display, 4 the cartridge clocks; a negative durationMs keeps it until replaced.
void postScreenMessage(int slot, const char* text, int durationMs);
// The same with a colour code per character (null or empty: none); durationMs -1 keeps it
// until replaced. The status lines (frame counter, input display) come through here.
void postColouredScreenMessage(int slot, const char* text, int durationMs, const char* colourCodes);

// Sound driver: created at ROM open and at each quality change; the driver sets
// soundOutputOpen once it opened.
bool createSoundDriver();
void destroySoundDriver();
// Hands one buffer of 16-bit stereo samples to the sound driver.
void submitSoundFrame(const s16* samples, int byteCount);
// Clears the driver's buffer (a movie restart).
void zeroPlaybackBuffer();

// The movie engine's power-on start: removes the running game's battery file, then opens
// the game again without writing the battery back (false when it cannot), and closes it.
void deleteBatteryForRom();
bool reopenRomForMovie();
void closeRom();

// Shows the Game Boy Printer's page (gbPrinterPage) in the printer window, modally; the
// window reads the page itself and returns when it closes.
void showPrinterPage();
