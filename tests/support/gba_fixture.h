#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_settings.h"
#include "gba/types.h"

// Path of an assembled test program built from tests/.
std::string testProgramPath(const char* name);
// Path under ../shared/testroms, or empty when the folder is absent: then the calling test
// fails, unless ZUB_SKIP_MISSING_TESTROMS=1 lets it skip.
std::string testRomPath(const char* relative);
// Reads a whole file; empty on failure.
std::vector<u8> readFile(const std::string& path);

// What a program keeps across games and tests change: both machines' cheat lists, the sound
// settings, the layer mask and the frame timing option. Each machine test starts from a program
// that just started.
void resetProgramSession();

// A GBA machine with no image loaded (ROM filled by the caller), reset through the same
// path the front end uses, with the headless shell cleared.
class GbaMachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies an image to the start of the ROM and resets the machine.
    void loadProgram(const std::vector<u8>& image);
    void loadProgramFile(const char* name);
    // Runs frames until a breakpoint; returns false when none was hit within maxFrames.
    bool runToBreakpoint(int maxFrames = 600);
    // Put back after TearDown: what a test sets does not reach the next one.
    CoreSettingsSnapshot coreSettings;
};
