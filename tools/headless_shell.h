#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gba/types.h"

// What the headless shell services recorded, and the knobs tests and the runner set.
struct HeadlessShell {
    std::vector<std::string> errors; // formatted error-box texts, in order
    std::vector<int> errorIds;
    std::string log;          // text appended through logGuestString
    int framesShown = 0;      // showEmulatedFrame calls
    int framesEnded = 0;      // shellEndOfFrame calls
    int frameSkip = 0;        // 0: every frame is drawn
    int frameSkipBase = 0;    // framesEnded when the frame timing last restarted
    bool printErrors = false; // also write error texts to stderr
    // Joypad word per frame: returns the front end's word for controller 0.
    std::function<u32(int controller)> joypad;
    // Receives every sound buffer handed to the driver.
    std::function<void(const s16* samples, int byteCount)> soundSink;
    // Called at every frame end, after drawing (the runner's per-frame work).
    std::function<void()> onFrameEnd;
    int printerPages = 0; // showPrinterPage calls
    // Receives every printed page (the runner writes it as a PNG).
    std::function<void()> onPrinterPage;
};

extern HeadlessShell headlessShell;

// Clears what the shell recorded and its knobs.
void resetHeadlessShell();
