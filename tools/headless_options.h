#pragma once

#include <string>
#include <vector>

#include "gba/types.h"

struct HoldRange {
    int first;
    int last;
    u32 mask;
};

struct PeekRange {
    u32 address;
    u32 length;
};

// Everything zub-headless can be told; parsed in one place.
struct HeadlessOptions {
    std::string rom;
    std::string bios;
    std::string screenshot;
    std::string wav;        // records the run's sound as 16-bit stereo PCM
    std::string loadState;  // a state loaded before the run
    std::string saveState;  // a state written after the run
    std::string battery;    // loaded before the run (when it exists), written after it
    int soundQuality = 1;   // 1, 2 or 4: 44100, 22050 or 11025 samples per second
    std::string serial;     // Game Boy: file receiving the bytes sent over the serial port
    std::string serialStop; // Game Boy: stop after the frame whose serial output has this
    std::string printer;    // Game Boy: a printer on the serial port; pages go to this PNG
    std::string lua;        // a Lua script run with the emulation
    int frames = 60;
    std::vector<HoldRange> holds;
    std::vector<PeekRange> peeks;
    bool printRegisters = false;
    bool quiet = false;
};

// Returns false with a message in error when the arguments are not understood.
bool parseHeadlessOptions(int argc, char** argv, HeadlessOptions& options, std::string& error);
// The controller word the holds give for a frame.
u32 heldControllerWord(const HeadlessOptions& options, int frame);
const char* headlessUsage();
