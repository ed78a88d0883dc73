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
    int flashSize = 0;      // GBA flash of 0x10000 or 0x20000 bytes; 0: the default 64 KB
    std::string serial;     // Game Boy: file receiving the bytes sent over the serial port
    std::string serialStop; // Game Boy: stop after the frame whose serial output has this
    std::string printer;    // Game Boy: a printer on the serial port; pages go to this PNG
    std::string filter;     // image filter the screenshot is written through (PNG)
    std::string lua;        // a Lua script run with the emulation
    // Cheat codes added before the run, in order, after the cheat list (".clt") if any.
    std::vector<std::string> cheats;
    std::string cheatList;
    int frames = 60;
    std::vector<HoldRange> holds;
    std::vector<PeekRange> peeks;
    bool printRegisters = false;
    bool quiet = false;
    bool framesGiven = false;  // --frames was given (movies otherwise run their length)
    std::string recordMovie;   // records a power-on movie of the run, input from --hold
    std::string playMovie;     // plays a movie from its start
    bool readOnly = false;     // the played movie is read-only
    std::string frameDigests;  // one line per frame: frame, lag flag, screen, work RAM, sound
    std::string verifyDigests; // plays --play and compares with a digest file
    int frameSkip = 0;         // frames skipped between drawn frames
    int movieEnd = -1;         // "movieOnEndBehavior" (0 stop, 1 restart, 2 append, 3 keep)
    bool showMessages = false; // prints the screen messages
    // The screenshot shows the status lines: the frame counter, the input display, the frame
    // counter with the lag count.
    bool showFrameCounter = false;
    bool showInput = false;
    bool showLag = false;
    int gdbPort = -1; // GBA: wait for a debugger on 127.0.0.1 at this port (0: any) first
};

// Returns false with a message in error when the arguments are not understood.
bool parseHeadlessOptions(int argc, char** argv, HeadlessOptions& options, std::string& error);
// The controller word the holds give for a frame.
u32 heldControllerWord(const HeadlessOptions& options, int frame);
const char* headlessUsage();
