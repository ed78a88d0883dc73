#pragma once

#include <string>

#include "gba/types.h"

// The test suites draw their text into the mode-4 frame buffer; these read the page that
// DISPCNT bit 4 shows, straight from video and palette RAM (no renderer needed).

// CRC-32 of the page's 240 x 160 pixels as BGR555 colours, little-endian.
u32 mode4PageCrc();
// Writes the page as an RGB PNG; false when the file cannot be written.
bool writeMode4Png(const std::string& path);
