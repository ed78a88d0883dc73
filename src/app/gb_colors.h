#pragma once
// The rules of the "Gameboy Mono Colors" dialog without a toolkit: the eight preset schemes,
// the conversions between the game's BGR555 colours and the colour picker's RGB, and the
// copy of the three user palettes the dialog edits. The wx dialog only shows this.

#include <cstdint>

#include "gba/types.h"

constexpr int kGbColorPresets = 8;

struct GbColorPreset {
    const char* name;
    u16 colours[8]; // background 0-3, sprites 4-7
};
extern const GbColorPreset gbColourPresets[kGbColorPresets];

// 5-bit components times 8, as the colour picker shows them.
uint32_t gbColourToRgb(u16 colour); // 0x00BBGGRR
u16 rgbToGbColour(int red, int green, int blue);

// What the dialog edits: a copy of the three palettes and the one chosen.
struct GbColorsEdit {
    u16 palettes[3][8] = {};
    int selectedPalette = 0;

    // A copy of gbMonoPaletteTable and gbPaletteOption.
    static GbColorsEdit fromSettings();
    void selectPalette(int palette); // 0..2; anything else is ignored
    void applyPreset(int preset);    // into the selected palette; out of range: nothing
    void setColour(int index, int red, int green, int blue); // colour 0..7 of the selected
    void reset(); // the selected palette becomes "Standard"
    const u16* shown() const { return palettes[selectedPalette]; }
};

// The confirmed dialog's result: the palettes and the choice are stored, and a mono game
// running now takes the chosen palette at once.
void applyGbColors(const GbColorsEdit& edit);
