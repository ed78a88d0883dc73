#pragma once

// The Game Boy scanline renderer.

#include "gba/types.h"

// The Game Boy scanline renderer: background, window and objects of one line into
// gbLineBuffer (15-bit colours, red in bits 0-4) and gbLineAttrBuffer (pixel codes).

// Pixel codes of gbLineAttrBuffer.
constexpr u16 kGbCodeWindow = 0x100;   // + colour number
constexpr u16 kGbCodeObject = 0x200;   // + OAM index
constexpr u16 kGbCodePriority = 0x300; // + colour number: a colour tile with its priority bit

extern u16 gbLineBuffer[160];
// gbLineBuffer through colorLookup32, written beside it, so that a 32-bit screen takes the
// line whole.
extern u32 gbLineFinal[160];
extern u16 gbLineAttrBuffer[160];

// Draws background and window of line LY; nothing for LY 144 or more.
void gbComposeLine();
// draw false: the timing pass, which refills gbMode3ExtraLog with the extra mode-3 ticks
// of the first ten objects on the line. draw true: draws those objects over the line.
void gbDrawLineObjects(bool draw);
// One 8-pixel row of one object; x is OAM x - 8, row the line within the object.
void gbDrawObjTileRow(int tile, int x, int y, int row, int attributes, bool tall, int index);
