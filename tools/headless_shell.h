#pragma once

// The shell services without a window, for zub-headless and the tests.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gba/types.h"

// What the headless shell recorded, and the knobs tests and the runner set. The shell's
// own services (src/app) run the frame; the headless shell gives them a counting display,
// keys from a function and an observer that records what a window would show. The frame
// skip is the shell's: set activeFrameSkip (or the frame-skip settings, then
// selectActiveFrameSkip).
struct HeadlessShell {
    std::vector<std::string> errors; // formatted error-box texts, in order
    std::vector<int> errorIds;
    std::string log;          // text appended through logGuestString
    int framesShown = 0;      // frames presented
    int framesEnded = 0;      // frame ends
    bool printErrors = false; // also write error texts to stderr
    // Joypad word per frame: returns the front end's word for controller 0.
    std::function<u32(int controller)> joypad;
    // Receives every sound buffer handed to the driver.
    std::function<void(const s16* samples, int byteCount)> soundSink;
    // Called at every frame end, before drawing (the runner's per-frame work).
    std::function<void()> onFrameEnd;
    // Screen messages posted (slot, text), in order.
    std::vector<std::pair<int, std::string>> messages;
    int pauses = 0;         // setEmulationPaused(true) calls
    int batteryDeletes = 0; // deleteBatteryForRom calls
    int screenshots = 0;    // captureScreenshot calls
    int soundDriversCreated = 0;
    // Reopens the game for a power-on movie; without it the machine is reset.
    std::function<bool()> reopenRom;
    int printerPages = 0; // showPrinterPage calls
    // Receives every printed page (the runner writes it as a PNG).
    std::function<void()> onPrinterPage;
};

extern HeadlessShell headlessShell;

// Clears what the shell recorded and its knobs.
void resetHeadlessShell();
