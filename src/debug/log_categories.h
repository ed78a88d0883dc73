#pragma once

#include "gba/types.h"

// Log categories, set in the logging window and from the command line.
extern s32 verboseLogMask;

constexpr s32 kLogCartridgePrint = 0x200; // the cartridge debug print
