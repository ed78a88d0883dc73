/*
 * Converts between 15-bit game colours and 24-bit picker colours, and edits the user palettes on a
 * copy. fromSettings takes the copy, the edit methods change its selected palette, and
 * applyGbColors writes it all back, so an edit that is dropped leaves the settings untouched.
 */
#include "app/gb_colors.h"

#include <cstring>

#include "gb/gb_setup.h"
#include "services/system.h"

// Entry 0 must stay "Standard", because reset applies it by index.
const GbColorPreset gbColourPresets[kGbColorPresets] = {
    {"Standard", {0x7FFF, 0x56B5, 0x318C, 0x0000, 0x7FFF, 0x56B5, 0x318C, 0x0000}},
    {"Blue Sea", {0x6200, 0x7E10, 0x7C10, 0x5000, 0x6200, 0x7E10, 0x7C10, 0x5000}},
    {"Dark Night", {0x4008, 0x4000, 0x2000, 0x2008, 0x4008, 0x4000, 0x2000, 0x2008}},
    {"Green Forest", {0x43F0, 0x03E0, 0x4200, 0x2200, 0x43F0, 0x03E0, 0x4200, 0x2200}},
    {"Hot Desert", {0x43FF, 0x03FF, 0x221F, 0x021F, 0x43FF, 0x03FF, 0x221F, 0x021F}},
    {"Pink Dreams", {0x621F, 0x7E1F, 0x7C1F, 0x2010, 0x621F, 0x7E1F, 0x7C1F, 0x2010}},
    {"Weird Colors", {0x621F, 0x401F, 0x001F, 0x2010, 0x621F, 0x401F, 0x001F, 0x2010}},
    {"Real Colors", {0x1314, 0x0E91, 0x0E0D, 0x2108, 0x1314, 0x0E91, 0x0E0D, 0x2108}},
};

// The largest component, 31, becomes 248 and not 255, so 0x7FFF gives 0xF8F8F8.
uint32_t gbColourToRgb(u16 c) {
    const uint32_t red = (c & 0x1F) << 3;
    const uint32_t green = ((c >> 5) & 0x1F) << 3;
    const uint32_t blue = ((c >> 10) & 0x1F) << 3;
    return red | green << 8 | blue << 16;
}

// Drops the low three bits: 255 becomes 31, which is shown again as 248. Colours from
// gbColourToRgb come back unchanged. Only the low byte of each argument counts, so 256 acts as 0.
u16 rgbToGbColour(int red, int green, int blue) {
    return u16(((red & 0xFF) >> 3) | ((green & 0xFF) >> 3) << 5 | ((blue & 0xFF) >> 3) << 10);
}

GbColorsEdit GbColorsEdit::fromSettings() {
    GbColorsEdit e;
    std::memcpy(e.palettes, gbMonoPaletteTable, sizeof e.palettes);
    // A stored choice outside 0..2 would index past the three palettes, so it opens as 0.
    e.selectedPalette = gbPaletteOption >= 0 && gbPaletteOption < 3 ? gbPaletteOption : 0;
    return e;
}

void GbColorsEdit::selectPalette(int palette) {
    if (palette >= 0 && palette < 3) selectedPalette = palette;
}

void GbColorsEdit::applyPreset(int preset) {
    if (preset < 0 || preset >= kGbColorPresets) return;
    std::memcpy(palettes[selectedPalette], gbColourPresets[preset].colours,
                sizeof palettes[selectedPalette]);
}

void GbColorsEdit::setColour(int index, int red, int green, int blue) {
    if (index < 0 || index >= 8) return;
    palettes[selectedPalette][index] = rgbToGbColour(red, green, blue);
}

void GbColorsEdit::reset() {
    applyPreset(0);
}

void applyGbColors(const GbColorsEdit& edit) {
    gbPaletteOption = edit.selectedPalette;
    std::memcpy(gbMonoPaletteTable, edit.palettes, sizeof gbMonoPaletteTable);
    // Copies one palette of eight colours. Other machines are left alone, and a later game can
    // only get the choice from the stored settings.
    if (romLoaded && machineKind == 1)
        std::memcpy(gbColorPalette, edit.palettes[edit.selectedPalette], sizeof edit.palettes[0]);
}
