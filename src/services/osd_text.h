#pragma once

// The on-screen text renderer: short texts drawn straight into a frame buffer of 16, 24 or
// 32 bits per pixel with the built-in 8x8 font, an optional one-pixel outline, optional
// 50 % blending with the picture below and per-character colours.

#include "gba/types.h"

// 256 glyphs of 8 bytes, indexed by the character as an unsigned byte. Byte r is pixel
// row r (top first); bit c is column c, bit 0 the leftmost pixel.
constexpr int kOsdGlyphBytes = 8;
extern const u8 osdFont[256 * kOsdGlyphBytes];

// The text colour at the start of every call is the "textColor" setting, the outline
// follows "outlinedText" (services/shell_settings.h).
// The colour code in force during a call (0 before the first code).
extern int osdCurrentColourCode;

// Text colours by number: 0 white, 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta,
// 7 and above black. Built from the screen's colour fields (colorShiftRed, ...).
struct OsdColour {
    u32 full;    // 31 in each present field
    u32 half;    // 15 in each present field
    u32 outline; // all bits for colour 7 (black text gets a light outline), else 0
};
OsdColour selectOsdColour(int number);

// Draws text with the top-left of its first cell at (x, y); the glyph starts one pixel
// right of and below it, and each character's 10 x 10 cell (glyph and outline) starts 8
// pixels after the last. buffer, pitch (bytes per row) and height (rows) describe the
// target at screenBitsPerPixel; nothing is written outside it. A character whose cell
// would end beyond the row is not drawn, nor any after it, except the first. colourCodes
// is null or one code byte per character (n selects colour n - 1; a 0 ends the codes and
// the colour in force stays); an empty string counts as none.
void drawOsdText(u8* buffer, int pitch, int height, int x, int y, const char* text, bool blend,
                 const char* colourCodes);
// Always blended, no colour codes.
void drawOsdTextBlended(u8* buffer, int pitch, int height, int x, int y, const char* text);
// Blended as "transparentText" says, colour codes passed through.
void drawOsdTextWithSetting(u8* buffer, int pitch, int height, int x, int y, const char* text,
                            const char* colourCodes);
