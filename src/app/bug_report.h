#pragma once
// The bug report: a plain-text summary of the version, the loaded game and the settings
// that matter for emulation and display, one "Label        : value" line each, ended by
// CR LF, for users to paste into a report.

#include <cstddef>
#include <string>

#include "gba/types.h"

// The save tags a GBA image holds ("EEPROM_", "SRAM_", "FLASH1M_", "SIIRTC_V" at offsets that
// are multiples of 4), each followed by a blank; empty when there is none. A tag's text
// ends at a zero, the image's end or 32 characters, and is made valid UTF-8.
std::string findSaveTags(const u8* rom, size_t size);

// The report for the running program and the loaded game (none: the game lines are left out).
std::string buildBugReport();
