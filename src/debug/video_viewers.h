#pragma once

// The pictures of the video memory viewers of both machines: palettes, background maps,
// tile sheets and single sprites, drawn from the machines' video memory as it stands, and
// the texts that describe what is under a click. Toolkit-free; the viewer windows only
// show what these return.

#include <string>
#include <vector>

#include "gba/types.h"

// A viewer's picture: width by height pixels of 3 bytes in the order blue, green, red,
// rows top to bottom, no padding (width and height are multiples of 8). The window's
// picture controls (app/viewer_picture.h) show it.
struct ViewerPicture {
    int width = 0;
    int height = 0;
    std::vector<u8> pixels;
    // Sets the size, keeping the buffer's bytes where the new size fits in it.
    void resize(int w, int h);
    u8* at(int x, int y) { return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    const u8* at(int x, int y) const {
        return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    }
};

// Both machines hold colours as Bgr555 (red bits 0-4, green 5-9, blue 10-14); a channel
// widens to 8 bits by a shift of 3, the low bits staying 0.
inline void putBgr555(u8* pixel, u16 colour) {
    pixel[0] = u8(((colour >> 10) & 0x1F) << 3);
    pixel[1] = u8(((colour >> 5) & 0x1F) << 3);
    pixel[2] = u8((colour & 0x1F) << 3);
}
// "R: %d", "G: %d" and "B: %d" of a colour's channels.
struct ColourTexts {
    std::string red, green, blue;
};
ColourTexts colourTexts(u16 colour);

// ---- Palettes ------------------------------------------------------------------------

// A palette grid of width / 16 columns and height / 16 rows, 16 by 16 pixels a cell,
// colour i in column i mod columns, row i / columns.
struct PaletteGrid {
    int width = 256;
    int height = 256;
    int count = 256;
    // Where the grid starts in the machine's palette: bytes of GBA palette RAM (0 the
    // background colours, 512 the sprite colours) or Game Boy palette entries (0, 32).
    int offset = 0;
    u16 colours[256] = {};
    int columns() const { return width / 16; }
    int rows() const { return height / 16; }
};
// The GBA layout (256 by 256, 256 colours) or the Game Boy one (64 by 128, 32 colours).
PaletteGrid gbaPaletteGrid(int offset);
PaletteGrid gbPaletteGrid(int offset);
// Copies the grid's colours from GBA palette RAM or from the Game Boy colour palettes at
// the grid's offset; false, keeping the
// colours, while the machine has no memory for them.
bool loadGbaPalette(PaletteGrid& grid);
bool loadGbPalette(PaletteGrid& grid);
// Paints every cell into picture (which takes the grid's size).
void paintPaletteGrid(const PaletteGrid& grid, ViewerPicture& picture);
// The cell under a click in a control of clientWidth by clientHeight showing the grid;
// -1 outside the whole cells or in a control smaller than one pixel a cell.
int paletteCellAt(const PaletteGrid& grid, int px, int py, int clientWidth, int clientHeight);
// The texts of a picked colour: the GBA address "0x%08X" of the colour's palette entry
// (value = cell + offset, the offset in bytes) or the Game Boy index "%d", and "0x%04X" of
// the colour.
std::string gbaPaletteAddressText(int value);
std::string gbPaletteIndexText(int value);
std::string paletteValueText(u16 colour);

// ---- GBA map viewer --------------------------------------------------------------------

// The map viewer's choice: background 0-3, bitmap frame 0-1, and what the last render saw.
struct GbaMapSelection {
    int background = 0;
    int frame = 0;
    int mode = 0;    // DISPCNT bits 0-2 at the last render
    u16 control = 0; // the selected background's BGxCNT at the last render
};
// Renders the selected background as the mode lays it out (text, rotation or bitmap),
// moving the selection to a background the mode has; false (picture kept) when no
// video memory exists or the mode (6, 7) has nothing to draw.
bool renderGbaMap(GbaMapSelection& selection, ViewerPicture& picture);
// The radio buttons the mode enables: bits 0-3 BG0-BG3, bit 4 the two frame buttons.
int gbaMapButtonsEnabled(int mode);
struct GbaMapFields {
    std::string mode, mapBase, charBase, size, colors, priority, mosaic, overflow;
};
GbaMapFields gbaMapFields(const GbaMapSelection& selection, const ViewerPicture& picture);
// The map entry under picture point (x, y).
struct GbaMapEntry {
    u32 address = 0;
    std::string position, addressText, tile, flip, palette;
};
GbaMapEntry gbaMapEntryAt(const GbaMapSelection& selection, const ViewerPicture& picture, int x,
                          int y);

// ---- GBA tile viewer -------------------------------------------------------------------

struct GbaTileSelection {
    int charBase = 0; // 0-4: video memory offsets 0x0000 to 0x10000 in steps of 0x4000
    bool colors256 = false;
    int palette = 0; // 0-15
};
// Draws the character block as a sheet 32 tiles wide; false (picture kept) without video
// or palette memory.
bool renderGbaTiles(const GbaTileSelection& selection, ViewerPicture& picture);
struct GbaTileInfo {
    int tile = 0;
    std::string tileText, addressText;
};
GbaTileInfo gbaTileAt(const GbaTileSelection& selection, int x, int y);

// ---- GBA sprite viewer -----------------------------------------------------------------

// Width and height of a sprite by shape (0-2) and size (0-3); false for shape 3.
bool gbaSpriteSize(int shape, int size, int& width, int& height);
struct GbaSpriteFields {
    std::string pos, mode, colors, palette, tile, priority, size, rotation, flags;
};
// Draws sprite n (0-127) at its own size, unflipped; false (picture and fields kept)
// without the memories or for shape 3.
bool renderGbaSprite(int n, ViewerPicture& picture, GbaSpriteFields& fields);

// ---- Game Boy map and tile viewers -----------------------------------------------------

struct GbMapSelection {
    int tileArea = 0; // 0: 0x8000, 1: 0x8800
    int mapArea = 0;  // 0: 0x9800, 1: 0x9C00
};
// Draws the whole 32 by 32 tile map (256 by 256); false without a loaded game.
bool renderGbMap(const GbMapSelection& selection, ViewerPicture& picture);
struct GbMapEntry {
    u32 address = 0;
    std::string position, addressText, tile, flip, palette, priority;
};
GbMapEntry gbMapEntryAt(const GbMapSelection& selection, int x, int y);

struct GbTileSelection {
    int tileArea = 0; // 0: 0x8000, 1: 0x8800
    int bank = 0;
    int palette = 0; // 0-7
};
// Draws the 256 tiles of the area as a 16 by 16 sheet (128 by 128); false without a game.
bool renderGbTiles(const GbTileSelection& selection, ViewerPicture& picture);
struct GbTileInfo {
    int tile = 0;
    std::string tileText, addressText;
};
GbTileInfo gbTileAt(const GbTileSelection& selection, int x, int y);

// ---- Game Boy sprite viewer ------------------------------------------------------------

struct GbSpriteFields {
    std::string pos, palette, tile, priority, bank, oap, flags;
};
// Draws sprite n (0-39), 8 by 8 or 8 by 16 by LCDC bit 2, unflipped; false without a game.
bool renderGbSprite(int n, ViewerPicture& picture, GbSpriteFields& fields);
