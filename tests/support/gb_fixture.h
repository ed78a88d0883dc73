#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_settings.h"
#include "gba/types.h"

// A synthetic cartridge image with a valid header: type, ROM and RAM size codes and the
// colour and Super Game Boy flags; the program area holds JR -2 at 0x100.
std::vector<u8> makeGbImage(int type = 0x00, int romCode = 0, int ramCode = 0, u8 colorFlag = 0,
                            u8 sgbFlag = 0);

// A Game Boy machine set up through the same path as the ROM-open command, with the
// headless shell and the machine's settings cleared.
class GbMachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    bool loadImage(const std::vector<u8>& image);
    bool loadProgramFile(const char* name);
    // Runs to the program's next checkpoint (opcode 0xFC); returns the ticks since the
    // previous checkpoint (or the load), or -1 when none comes within maxFrames.
    long long runToCheckpoint(int maxFrames = 120);
    // Steps PC past the checkpoint so the next run goes on.
    void stepPastCheckpoint();
    u64 checkpointTicks = 0;
    // Put back after TearDown: what a test sets does not reach the next one.
    CoreSettingsSnapshot coreSettings;
};
