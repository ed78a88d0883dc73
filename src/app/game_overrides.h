#pragma once
// Per-game overrides: "zub-over.ini" beside the program, one section per GBA game code (the
// four characters at ROM offset 0xAC), keys "rtcEnabled", "flashSize", "saveType" and
// "mirroringEnabled"; a missing key reads as -1 and changes nothing.

#include <string>

struct GameOverrides {
    int rtcEnabled = -1;
    int flashSize = -1;
    int saveType = -1;
    int mirroringEnabled = -1;
};

// The section name of a game code, or empty when the four bytes are not plain printable
// characters (a ROM must not choose a section by brackets or control characters).
std::string gameCodeSection(const char code[4]);
// The overrides of a game; all -1 when the file, the section or the code is missing.
GameOverrides readGameOverrides(const std::string& iniPath, const std::string& section);
// The game code of a GBA image file, read from offset 0xAC; empty when the file is short.
std::string readGameCodeSection(const std::string& imagePath);

// The settings after the overrides: a flash size other than 64 KB or 128 KB, a save type
// outside 0..5 and -1 for the clock keep the global value.
int overriddenFlashSize(int global, const GameOverrides& o);
int overriddenSaveType(int global, const GameOverrides& o);
bool overriddenRtc(bool global, const GameOverrides& o);
