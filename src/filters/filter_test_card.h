#pragma once

#include <vector>

#include "gba/types.h"

// A screen picture for looking at, measuring and testing the filters without a running
// machine: a buffer in the machines' layout and a test card to fill it with.

// Pixel formats as the display drivers name them: 565, 555 or 32.
// Sets the depth, the colour shifts and the lookup (buildColorLookup) and the filter masks
// (setUpFilterMasks) as a display start of that format would.
void useScreenFormat(int format);
int bytesPerPixelOf(int format);
// Source row pitch in the machines' layout: width x 2 + 4 or width x 4 + 4.
u32 screenPitchOf(int format, int width);

// A machine colour (red bits 0-4, green 5-9, blue 10-14) as a screen pixel of the current
// format (through colorLookup16 or colorLookup32).
u32 screenPixel(u16 machineColour);
// A screen or filter output pixel of format as 8-bit red, green and blue (565 green keeps
// its sixth bit).
void pixelToRgb(u32 pixel, int format, u8* rgb);

// The machines' screen block: one zeroed guard pixel, the border row, height picture rows
// with their padding and the rows after the picture, all zero until drawn.
struct ScreenPicture {
    int format = 32;
    int width = 0;
    int height = 0;
    u32 pitch = 0;
    std::vector<u8> block;
    u8* firstRow() { return block.data() + bytesPerPixelOf(format) + pitch; }
    u32 pixel(int x, int y);
    void setPixel(int x, int y, u32 pixel);
};
// The exact byte count the owner guarantees: guard pixel, border row, picture, rows after.
u32 guaranteedScreenBytes(int format, int width, int height);
ScreenPicture makeScreenPicture(int format, int width, int height);

// The test card: colour bars, gradients, diagonals, single pixels, a checkerboard, rings
// and lettering, drawn in machine colours through the current format. The format must be
// in use (useScreenFormat).
void drawTestCard(ScreenPicture& picture);

// Filter output: width x height pixels of format in rows pitch bytes apart.
struct FilterOutput {
    int format = 32;
    int width = 0;
    int height = 0;
    u32 pitch = 0;
    std::vector<u8> pixels;
    u32 pixel(int x, int y) const;
};
FilterOutput makeFilterOutput(int format, int width, int height);
// Runs filter kind over picture into a new output (scale x the size); delta must hold
// kFilterDeltaBytes.
FilterOutput runImageFilter(int kind, ScreenPicture& picture, u8* delta);
// 8-bit RGB rows of an output, for writing image files.
std::vector<u8> filterOutputToRgb(const FilterOutput& out);
