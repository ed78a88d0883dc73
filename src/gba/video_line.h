#pragma once

#include "gba/types.h"

// The emulated picture shared by both machines. At 16 bits rows of width + 2 pixels and
// at 32 bits rows of width + 1, each below one border row (line y goes into row y + 1);
// at 24 bits rows of 3 x width bytes with no border.
constexpr int kGbaScreenWidth = 240;
constexpr int kGbaScreenHeight = 160;
constexpr u32 kGbaScreenBytes = 4 * 241 * 162; // 156168
extern u8* screenBuffer;

// Pixel format chosen by the display driver; the machines only read these.
extern int screenBitsPerPixel; // 16, 24 or 32
extern int colorShiftRed;
extern int colorShiftGreen;
extern int colorShiftBlue;
extern u16 colorLookup16[0x10000];
extern u32 colorLookup32[0x10000];

// Fills the lookup table of the given depth from three bit positions.
void buildColorLookup(int bitsPerPixel, int redShift, int greenShift, int blueShift);

// The renderer of the current mode and effects, chosen at register writes.
using LineRenderer = void (*)();
extern LineRenderer gbaLineRenderer;
void gbaRenderMode0Plain();
void gbaSelectLineRenderer();
// Copies the composed line VCOUNT into screenBuffer through the colour lookup.
void gbaCopyLineToScreen();
