// The pictures and texts of the video memory viewers of both machines.

#include "debug/video_viewers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"

namespace {

// The attribute lets the compiler check the arguments of each call against its text. It needs this
// separate declaration because g++ does not accept it in that place on a definition.
std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* text, ...) {
    // The texts built here are a few numbers long and fit easily. A longer one would be cut, since
    // vsnprintf keeps to the size it is given and ends the text with a NUL.
    char buffer[64];
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer, sizeof buffer, text, args);
    va_end(args);
    return buffer;
}

// A short text of single characters (flags fields).
std::string letters(std::initializer_list<char> chars) {
    return std::string(chars.begin(), chars.end());
}

// One of two texts (built, then moved in: assigning a literal to a string trips g++ 12's
// overlap warning at -O3).
std::string pick(bool first, const char* a, const char* b) {
    return std::string(first ? a : b);
}

// Joins two bytes low byte first, so the result does not depend on the host's byte order or on
// alignment: 0x1F, 0x7C gives 0x7C1F.
u16 le16(const u8* at) {
    return u16(at[0] | (at[1] << 8));
}

// ---- GBA ---------------------------------------------------------------------------

constexpr u32 kGbaVramBase = 0x06000000;
constexpr int kGbaSpriteTiles = 0x10000; // sprite tiles in video memory
// Room for 1024 units of 32 bytes. renderGbaSprite takes its offsets modulo this size, so a sprite
// whose tiles run past the end continues at the start of the sprite tiles.
constexpr int kGbaSpriteTileBytes = 0x8000;
constexpr int kGbaFrameBytes = 0xA000; // the second bitmap frame of modes 4 and 5

// An index from 256 up lands in the sprite half of palette RAM; renderGbaTiles relies on this for
// the 16-colour sheet of block 4.
u16 gbaBackgroundColour(int index) {
    return le16(pramBuffer + 2 * index);
}
u16 gbaSpriteColour(int index) {
    return le16(pramBuffer + 512 + 2 * index);
}

u16 gbaBackgroundControl(int background) {
    switch (background) {
    case 1: return BG1CNT;
    case 2: return BG2CNT;
    case 3: return BG3CNT;
    default: return BG0CNT;
    }
}

// Bits 2-3 count steps of 16 KB: a control value of 0x0008 gives 2, so offset 0x8000.
int charBaseOffset(u16 control) {
    return ((control >> 2) & 3) * 0x4000;
}
// Bits 8-12 count steps of 2 KB, the size of one 32 by 32 text screen; the highest value, 31,
// gives 0xF800.
int screenBaseOffset(u16 control) {
    return ((control >> 8) & 0x1F) * 0x800;
}
void textSize(u16 control, int& width, int& height) {
    // The two top bits double one side each: size 1 is 512 by 256, size 2 is 256 by 512, size 3
    // doubles both.
    const int size = control >> 14;
    width = (size & 1) ? 512 : 256;
    height = (size & 2) ? 512 : 256;
}
// Rotation backgrounds are square: sizes 0 to 3 give 128, 256, 512 and 1024 pixels.
int rotationSize(u16 control) {
    return 128 << (control >> 14);
}

// Offset of the text map entry of picture point (x, y) in a width by height background.
int textEntryOffset(u16 control, int width, int height, int x, int y) {
    // A large text background is made of 256 by 256 screens of 0x800 bytes stored one after the
    // other, left to right and then down. The screen is chosen first, then the entry inside it.
    int block = screenBaseOffset(control);
    if (x >= 256) block += 0x800;
    // The lower half starts after the whole upper row, which is two screens in a 512 wide
    // background and one in a 256 wide one.
    if (y >= 256 && height > 256) block += width == 512 ? 0x1000 : 0x800;
    // Each entry takes two bytes, 32 to a row. With screen base 0 and a 512 by 512 background,
    // point (300, 300) is in the fourth screen at 0x1800, column 5, row 5: 0x1800 + 5 * 64 + 5 * 2
    // = 0x194A.
    return block + ((y / 8) % 32) * 64 + ((x / 8) % 32) * 2;
}

// Draws the whole background from its map, ignoring the scroll registers. Each pixel looks up its
// own map entry, which holds the tile number in bits 0-9, the flips in bits 10 and 11 and the
// palette in bits 12-15.
void renderText(u16 control, ViewerPicture& picture) {
    int width, height;
    textSize(control, width, height);
    picture.resize(width, height);
    const int chars = charBaseOffset(control);
    const bool colors256 = control & 0x80;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const u16 entry = le16(vramBuffer + textEntryOffset(control, width, height, x, y));
            const int tile = entry & 0x3FF;
            // A flip mirrors the position inside the tile: with the horizontal flip set, pixel 2
            // of the tile is read from column 5.
            const int tx = (entry & 0x400) ? 7 - (x & 7) : x & 7;
            const int ty = (entry & 0x800) ? 7 - (y & 7) : y & 7;
            int index;
            if (colors256) {
                // One byte a pixel is already a full palette index, so the entry's palette bits
                // are not used.
                index = vramBuffer[chars + tile * 64 + ty * 8 + tx];
            } else {
                const u8 pair = vramBuffer[chars + tile * 32 + ty * 4 + tx / 2];
                // Two pixels share a byte, the left one in the low half. Palette 3 and a pixel
                // value of 5 give colour 3 * 16 + 5 = 53.
                index = (entry >> 12) * 16 + ((tx & 1) ? pair >> 4 : pair & 0xF);
            }
            // Colour 0 of a palette, transparent on the screen, is painted here like the others.
            putBgr555(picture.at(x, y), gbaBackgroundColour(index));
        }
    }
}

// The map of a rotation background is one plain grid of size / 8 tiles a row, one byte an entry,
// with no room for flips or a palette. Its tiles are always 64 bytes, whatever the 256-colour bit
// says.
void renderRotation(u16 control, ViewerPicture& picture) {
    const int size = rotationSize(control);
    picture.resize(size, size);
    const int chars = charBaseOffset(control);
    const int map = screenBaseOffset(control);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int tile = vramBuffer[map + (y / 8) * (size / 8) + x / 8];
            const int index = vramBuffer[chars + tile * 64 + (y & 7) * 8 + (x & 7)];
            putBgr555(picture.at(x, y), gbaBackgroundColour(index));
        }
    }
}

// Each pixel is a two-byte colour of its own, so the palette plays no part. The offset is in bytes
// and selects the frame.
void renderBitmap16(int offset, int width, int height, ViewerPicture& picture) {
    picture.resize(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            putBgr555(picture.at(x, y), le16(vramBuffer + offset + 2 * (y * width + x)));
}

// Here the bitmap holds palette indices, one byte a pixel, looked up in the background half.
void renderBitmap8(int offset, ViewerPicture& picture) {
    picture.resize(240, 160);
    for (int y = 0; y < 160; y++)
        for (int x = 0; x < 240; x++)
            putBgr555(picture.at(x, y), gbaBackgroundColour(vramBuffer[offset + y * 240 + x]));
}

// Background and control change together; a control value left from the previous background would
// make the later field and address texts describe the wrong one.
void selectBackground(GbaMapSelection& selection, int background) {
    selection.background = background;
    selection.control = gbaBackgroundControl(background);
}

// A text background in modes 0 to 2 (modes 1 and 2 keep backgrounds 0 and 1 as text).
bool isTextBackground(const GbaMapSelection& selection) {
    return selection.mode == 0 ||
           ((selection.mode == 1 || selection.mode == 2) && selection.background < 2);
}

// ---- Game Boy --------------------------------------------------------------------------

// Bank 0 or 1 of the video memory: the colour banks in colour mode, else the mono
// machine's video memory (which has only one bank). A colour bank left over from an
// earlier colour game is not the running game's memory.
const u8* gbVideoBank(int bank) {
    if (gbColorMode && gbColorVram) return gbColorVram + (bank ? 0x2000 : 0);
    return gbBusMemory + 0x8000;
}

// A colour game whose colour banks do not exist yet counts as not loaded. The renderers test this
// before calling gbVideoBank, which would otherwise fall back to the mono memory or compute an
// address from a null base.
bool gbLoaded() {
    return gbCartRom && gbBusMemory && (!gbColorMode || gbColorVram);
}

// Swaps the halves, then the pairs, then the single bits: 0x13 becomes 0x31, then 0xC4, then 0xC8.
// Mirroring both bytes of a tile row flips it horizontally.
u8 reverseBits(u8 b) {
    b = u8((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = u8((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return u8((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The colour number (0-3) of pixel px (0 leftmost) of a tile row's two bytes.
int colourNumber(u8 low, u8 high, int px) {
    // The leftmost pixel is the top bit. The first byte supplies bit 0 of the number and the
    // second bit 1, so low 0x80 with high 0x00 gives 1 for pixel 0, and the reverse gives 2.
    const int bit = 7 - px;
    return ((low >> bit) & 1) | (((high >> bit) & 1) << 1);
}

// Mono sprites are drawn from the object half of the mono colours (entries 4-7), as the
// screen draws them.
constexpr int kGbMonoObjectColours = 4;

} // namespace

void ViewerPicture::resize(int w, int h) {
    width = w;
    height = h;
    const size_t bytes = size_t(w) * size_t(h) * 3;
    // The buffer only grows, so after a smaller picture it can be longer than width * height * 3.
    // Take the picture's extent from width and height, not from pixels.size().
    if (pixels.size() < bytes) pixels.resize(bytes);
}

ColourTexts colourTexts(u16 colour) {
    return {format("R: %d", colour & 0x1F), format("G: %d", (colour >> 5) & 0x1F),
            format("B: %d", (colour >> 10) & 0x1F)};
}

// ---- Palettes ------------------------------------------------------------------------

PaletteGrid gbaPaletteGrid(int offset) {
    PaletteGrid grid;
    grid.offset = offset;
    return grid;
}

PaletteGrid gbPaletteGrid(int offset) {
    PaletteGrid grid;
    grid.width = 64;
    grid.height = 128;
    grid.count = 32;
    grid.offset = offset;
    return grid;
}

bool loadGbaPalette(PaletteGrid& grid) {
    if (!pramBuffer) return false;
    // The second bound is the length of grid.colours and holds even if count is set higher. The
    // mask on the offset keeps each read even and inside the 1 KB of palette RAM: offset 512 and
    // cell 255 give 1022, the last entry.
    for (int i = 0; i < grid.count && i < 256; i++)
        grid.colours[i] = le16(pramBuffer + ((grid.offset + 2 * i) & 0x3FE));
    return true;
}

// Entries are already 16-bit colours, so the offset counts entries and not bytes as on the GBA.
// The mask wraps the index within 128 entries.
bool loadGbPalette(PaletteGrid& grid) {
    if (!gbCartRom) return false;
    for (int i = 0; i < grid.count && i < 256; i++)
        grid.colours[i] = gbColorPalette[(grid.offset + i) & 127];
    return true;
}

void paintPaletteGrid(const PaletteGrid& grid, ViewerPicture& picture) {
    picture.resize(grid.width, grid.height);
    const int columns = grid.columns();
    // The columns test comes before the body divides by it; a grid narrower than one cell paints
    // nothing.
    for (int i = 0; i < grid.count && columns > 0; i++) {
        const int left = (i % columns) * 16;
        const int top = (i / columns) * 16;
        // A row that does not fit whole would be written past the picture's last line. Rows only
        // go down, so the later cells can be dropped too.
        if (top + 16 > grid.height) break;
        u8 pixel[3];
        putBgr555(pixel, grid.colours[i]);
        for (int y = top; y < top + 16; y++)
            for (int x = left; x < left + 16; x++)
                std::memcpy(picture.at(x, y), pixel, 3);
    }
}

// Works in the control's own pixels, since the picture may be shown stretched. Cells are whole
// pixels wide, so the remainder at the right and bottom edges belongs to no cell: 300 pixels over
// 16 columns give cells of 18, and px 290 falls in column 16, outside the grid.
int paletteCellAt(const PaletteGrid& grid, int px, int py, int clientWidth, int clientHeight) {
    const int columns = grid.columns();
    const int rows = grid.rows();
    if (columns <= 0 || rows <= 0) return -1;
    // A control narrower than its columns has no whole cells (and no divisor).
    const int cellWidth = clientWidth / columns;
    const int cellHeight = clientHeight / rows;
    if (cellWidth <= 0 || cellHeight <= 0 || px < 0 || py < 0) return -1;
    const int column = px / cellWidth;
    const int row = py / cellHeight;
    if (column >= columns || row >= rows) return -1;
    const int index = column + columns * row;
    // A grid with fewer colours than cells has empty cells at its end.
    return index < grid.count ? index : -1;
}

std::string gbaPaletteAddressText(int value) {
    // The value mixes a cell number with a byte offset of 0 or 512, so 512 and up means the sprite
    // half. Cell 5 there is 517: 0x200 is added, and 1034 % 512 leaves 10, giving 0x0500020A.
    return format("0x%08X", 0x05000000u + (value > 511 ? 0x200u : 0u) + u32((2 * value) % 512));
}

std::string gbPaletteIndexText(int value) {
    // The mask removes the grid's offset of 32, so both halves count from 0 to 31.
    return format("%d", value & 0x1F);
}

std::string paletteValueText(u16 colour) {
    return format("0x%04X", colour);
}

// ---- GBA map viewer --------------------------------------------------------------------

bool renderGbaMap(GbaMapSelection& selection, ViewerPicture& picture) {
    if (!vramBuffer || !pramBuffer) return false;
    // Control and mode are stored before anything is drawn, even when the mode then turns out to
    // have no picture. gbaMapFields and gbaMapEntryAt work from these stored values, so call them
    // after a render.
    selection.control = gbaBackgroundControl(selection.background);
    selection.mode = DISPCNT & 7;
    switch (selection.mode) {
    case 0: renderText(selection.control, picture); break;
    case 1:
        // Mode 1 has no background 3. The selection moves before drawing, so the picture and the
        // stored control belong to the same background.
        if (selection.background == 3) selectBackground(selection, 0);
        if (selection.background < 2)
            renderText(selection.control, picture);
        else
            renderRotation(selection.control, picture);
        break;
    case 2:
        if (selection.background < 2) selectBackground(selection, 2);
        renderRotation(selection.control, picture);
        break;
    case 3:
        renderBitmap16(0, 240, 160, picture);
        // The bitmap modes show their picture through background 2, so its control register
        // supplies the priority and mosaic fields. The drawing itself does not need it.
        selectBackground(selection, 2);
        break;
    case 4:
        renderBitmap8(kGbaFrameBytes * selection.frame, picture);
        selectBackground(selection, 2);
        break;
    case 5:
        renderBitmap16(kGbaFrameBytes * selection.frame, 160, 128, picture);
        selectBackground(selection, 2);
        break;
    default: return false;
    }
    return true;
}

// The bits follow the backgrounds each mode has: 0x07 is BG0 to BG2, 0x0C is BG2 and BG3. Mode 3
// has a single full-size frame and so nothing to choose; an undrawable mode leaves all buttons on.
int gbaMapButtonsEnabled(int mode) {
    switch (mode) {
    case 0: return 0x0F;
    case 1: return 0x07;
    case 2: return 0x0C;
    case 3: return 0x00;
    case 4:
    case 5: return 0x10;
    default: return 0x1F;
    }
}

GbaMapFields gbaMapFields(const GbaMapSelection& selection, const ViewerPicture& picture) {
    const u16 control = selection.control;
    GbaMapFields fields;
    fields.mode = format("%d", selection.mode);
    // Bitmap modes have neither a tile map nor character data, so both base texts stay empty.
    if (selection.mode < 3) {
        fields.mapBase = format("0x%08X", kGbaVramBase + u32(screenBaseOffset(control)));
        fields.charBase = format("0x%08X", kGbaVramBase + u32(charBaseOffset(control)));
    }
    fields.size = format("%dx%d", picture.width, picture.height);
    fields.colors = pick(control & 0x80, "256", "16");
    fields.priority = format("%d", control & 3);
    fields.mosaic = pick(control & 0x40, "1", "0");
    // Bit 13 is the wraparound bit of backgrounds 2 and 3; for the other two the text stays empty.
    if (selection.background >= 2) fields.overflow = pick(control & 0x2000, "1", "0");
    return fields;
}

// Repeats the address arithmetic of the renderer that drew the picture, so the two must change
// together. In modes 6 and 7 the offset stays 0.
GbaMapEntry gbaMapEntryAt(const GbaMapSelection& selection, const ViewerPicture& picture, int x,
                          int y) {
    GbaMapEntry entry;
    entry.position = format("(%d,%d)", x, y);
    const u16 control = selection.control;
    const bool text = isTextBackground(selection);
    u32 offset = 0;
    if (text) {
        int width, height;
        textSize(control, width, height);
        offset = u32(textEntryOffset(control, width, height, x, y));
    } else if (selection.mode == 1 || selection.mode == 2) {
        // One byte an entry; the rendered picture's width gives the row length, so picture must be
        // the one drawn for this selection.
        offset = u32(screenBaseOffset(control) + x / 8 + (y / 8) * (picture.width / 8));
    } else if (selection.mode == 4) {
        offset = u32(kGbaFrameBytes * selection.frame + x + y * 240);
    } else if (selection.mode == 5) {
        // Counted in two-byte pixels and doubled at the end: frame 1, point (10, 2) gives 2 *
        // (0x5000 + 10 + 320) = 0xA294, so address 0x0600A294.
        offset = u32(2 * (0x5000 * selection.frame + x + y * 160));
    } else if (selection.mode == 3) {
        offset = u32(2 * (x + y * 240));
    }
    entry.address = kGbaVramBase + offset;
    entry.addressText = format("0x%08X", entry.address);
    // Only text entries carry flips and a palette; the other layouts get dashes. The bound covers
    // both bytes of the entry.
    if (text && vramBuffer && offset + 1 < 0x20000) {
        const u16 value = le16(vramBuffer + offset);
        entry.tile = format("%d", value & 0x3FF);
        entry.flip = letters({(value & 0x400) ? 'H' : '-', (value & 0x800) ? 'V' : '-'});
        entry.palette = (control & 0x80) ? std::string("---") : format("%d", value >> 12);
    } else {
        entry.tile = std::string("---");
        entry.flip = std::string("--");
        entry.palette = std::string("---");
    }
    return entry;
}

// ---- GBA tile viewer -------------------------------------------------------------------

bool renderGbaTiles(const GbaTileSelection& selection, ViewerPicture& picture) {
    if (!vramBuffer || !pramBuffer) return false;
    const int base = selection.charBase * 0x4000;
    if (selection.colors256) {
        picture.resize(256, 128);
        for (int i = 0; i < 512; i++) {
            const u8* tile = vramBuffer + base + 64 * i;
            for (int ty = 0; ty < 8; ty++)
                for (int tx = 0; tx < 8; tx++) {
                    const int index = tile[ty * 8 + tx];
                    // Block 4 holds sprite tiles, so its colours come from the sprite half of
                    // palette RAM.
                    const u16 colour = selection.charBase == 4 ? gbaSpriteColour(index)
                                                               : gbaBackgroundColour(index);
                    putBgr555(picture.at((i % 32) * 8 + tx, (i / 32) * 8 + ty), colour);
                }
        }
        return true;
    }
    // Block 3 ends where sprite memory begins: 512 tiles.
    const int rows = selection.charBase == 3 ? 16 : 32;
    picture.resize(256, rows * 8);
    // The chosen palette becomes the index of its first colour. Block 4 adds 256 to reach the
    // sprite half: palette 2 starts at 32 for backgrounds and at 288 for sprites.
    const int bank = selection.palette * 16 + (selection.charBase == 4 ? 256 : 0);
    for (int i = 0; i < rows * 32; i++) {
        const u8* tile = vramBuffer + base + 32 * i;
        for (int ty = 0; ty < 8; ty++)
            for (int tx = 0; tx < 8; tx++) {
                const u8 pair = tile[ty * 4 + tx / 2];
                const int index = bank + ((tx & 1) ? pair >> 4 : pair & 0xF);
                putBgr555(picture.at((i % 32) * 8 + tx, (i / 32) * 8 + ty),
                          gbaBackgroundColour(index));
            }
    }
    return true;
}

GbaTileInfo gbaTileAt(const GbaTileSelection& selection, int x, int y) {
    GbaTileInfo info;
    info.tile = x / 8 + 32 * (y / 8);
    // Tile numbers count 32-byte units, so a 256-colour tile is two of them.
    if (selection.colors256) info.tile *= 2;
    info.tileText = format("%d", info.tile);
    info.addressText =
        format("%08x", kGbaVramBase + u32(selection.charBase * 0x4000) + u32(info.tile * 32));
    return info;
}

// ---- GBA sprite viewer -----------------------------------------------------------------

bool gbaSpriteSize(int shape, int size, int& width, int& height) {
    static constexpr u8 kSizes[3][4][2] = {
        {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
        {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
        {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
    };
    if (shape < 0 || shape > 2 || size < 0 || size > 3) return false;
    width = kSizes[shape][size][0];
    height = kSizes[shape][size][1];
    return true;
}

bool renderGbaSprite(int n, ViewerPicture& picture, GbaSpriteFields& fields) {
    if (!oamBuffer || !pramBuffer || !vramBuffer || n < 0 || n > 127) return false;
    const u8* entry = oamBuffer + 8 * n;
    const u16 a0 = le16(entry);
    const u16 a1 = le16(entry + 2);
    const u16 a2 = le16(entry + 4);
    int width, height;
    // Both refusals come before the first write to fields or picture, so a false return leaves the
    // previous sprite's texts and pixels whole.
    if (!gbaSpriteSize(a0 >> 14, a1 >> 14, width, height)) return false;

    const bool rotation = a0 & 0x100;
    const bool colors256 = a0 & 0x2000;
    fields.pos = format("%d,%d", a1 & 0x1FF, a0 & 0xFF);
    fields.mode = format("%d", (a0 >> 10) & 3);
    fields.colors = pick(colors256, "256", "16");
    fields.palette = format("%d", a2 >> 12);
    fields.tile = format("%d", a2 & 0x3FF);
    fields.priority = format("%d", (a2 >> 10) & 3);
    fields.size = format("%d,%d", width, height);
    // With rotation on, bits 9-13 of the second value number the parameter set. The flip flags use
    // bits 12 and 13 of the same value, so they are shown only for sprites without rotation.
    fields.rotation = rotation ? format("%d", (a1 >> 9) & 0x1F) : std::string();
    const char mosaic = (a0 & 0x1000) ? 'M' : ' ';
    const char doubled = (a0 & 0x200) ? 'D' : ' ';
    fields.flags =
        rotation
            ? letters({'R', ' ', ' ', mosaic, doubled})
            : letters({' ', (a1 & 0x1000) ? 'H' : ' ', (a1 & 0x2000) ? 'V' : ' ', mosaic, doubled});

    picture.resize(width, height);
    const bool oneDimensional = DISPCNT & 0x40;
    int tile = a2 & 0x3FF;
    const u8* tiles = vramBuffer + kGbaSpriteTiles;
    if (colors256) {
        // Strides count 32-byte units. One-dimensional mapping stores the sprite's tile rows back
        // to back, two units a tile here; otherwise the sprite is cut out of a sheet 32 units
        // wide.
        const int stride = oneDimensional ? width / 4 : 32;
        // In the sheet layout a 256-colour tile starts on an even unit, so the lowest bit of the
        // number is dropped.
        if (!oneDimensional) tile &= ~1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const int at =
                    ((tile + (x / 8) * 2 + (y / 8) * stride) * 32 + (y & 7) * 8 + (x & 7)) %
                    kGbaSpriteTileBytes;
                putBgr555(picture.at(x, y), gbaSpriteColour(tiles[at]));
            }
    } else {
        const int stride = oneDimensional ? width / 8 : 32;
        const int bank = (a2 >> 12) * 16;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                // For a 32 wide sprite in one-dimensional mapping the stride is 4. From tile 10,
                // pixel (9, 8) is in unit 10 + 1 + 4 = 15, byte 480, and as x is odd its colour is
                // the high half.
                const int at =
                    ((tile + x / 8 + (y / 8) * stride) * 32 + (y & 7) * 4 + (x & 7) / 2) %
                    kGbaSpriteTileBytes;
                const u8 pair = tiles[at];
                putBgr555(picture.at(x, y),
                          gbaSpriteColour(bank + ((x & 1) ? pair >> 4 : pair & 0xF)));
            }
    }
    return true;
}

// ---- Game Boy map and tile viewers -----------------------------------------------------

bool renderGbMap(const GbMapSelection& selection, ViewerPicture& picture) {
    if (!gbLoaded()) return false;
    picture.resize(256, 256);
    const u8* numbers = gbVideoBank(0);
    const bool colour = gbColorMode && gbColorVram;
    const int map = selection.mapArea ? 0x1C00 : 0x1800;
    const int dataStart = selection.tileArea ? 0x800 : 0;
    for (int r = 0; r < 32; r++) {
        for (int c = 0; c < 32; c++) {
            int number = numbers[map + r * 32 + c];
            // The second area is numbered with signed bytes around 0x9000. Adding 128 turns that
            // into a position from the area's start: number 0 becomes 128, at 0x8800 + 0x800 =
            // 0x9000, and number 0x80 becomes 0, at 0x8800.
            if (selection.tileArea) number = (number + 128) & 0xFF;
            // The attributes lie in bank 1 at the same offset as the tile number in bank 0. A mono
            // game has none, and 0 means bank 0, no flips and palette 0.
            const u8 attributes = colour ? gbColorVram[0x2000 + map + r * 32 + c] : 0;
            const u8* data = gbVideoBank((attributes & 8) ? 1 : 0) + dataStart + number * 16;
            for (int t = 0; t < 8; t++) {
                // A vertical flip reads the tile's rows from the bottom up; the horizontal one
                // mirrors the row's two bytes instead.
                const int row = (attributes & 0x40) ? 7 - t : t;
                u8 low = data[row * 2];
                u8 high = data[row * 2 + 1];
                if (attributes & 0x20) {
                    low = reverseBits(low);
                    high = reverseBits(high);
                }
                for (int px = 0; px < 8; px++) {
                    const int number2 = colourNumber(low, high, px);
                    const u16 value = colour ? gbColorPalette[(attributes & 7) * 4 + number2]
                                             : gbColorPalette[number2];
                    putBgr555(picture.at(c * 8 + px, r * 8 + t), value);
                }
            }
        }
    }
    return true;
}

GbMapEntry gbMapEntryAt(const GbMapSelection& selection, int x, int y) {
    GbMapEntry entry;
    entry.position = format("(%d,%d)", x, y);
    entry.address = (selection.mapArea ? 0x9C00u : 0x9800u) + u32(x / 8 + 32 * (y / 8));
    entry.addressText = format("0x%08X", entry.address);
    const bool colour = gbColorMode && gbColorVram;
    int number = 0;
    u8 attributes = 0;
    if (!gbLoaded()) {
        // No game: the address alone.
    } else if (colour) {
        // The remainder turns the address into an offset in the bank: 0x9C00 gives 0x1C00. The
        // mono branch works within the 4 KB page at 0x9000, where the same address gives 0xC00.
        number = gbColorVram[entry.address % 0x2000];
        attributes = gbColorVram[0x2000 + entry.address % 0x2000];
    } else if (gbPageMap[9]) {
        number = gbPageMap[9][entry.address % 0x1000];
    }
    // Shown as the position in the tile area, the same number gbTileAt gives for that tile.
    entry.tile = format("%d", selection.tileArea ? (number + 128) & 0xFF : number);
    entry.flip = letters({(attributes & 0x20) ? 'H' : '-', (attributes & 0x40) ? 'V' : '-'});
    entry.palette = colour ? format("%d", attributes & 7) : std::string("---");
    entry.priority = pick(colour && (attributes & 0x80), "P", "-");
    return entry;
}

bool renderGbTiles(const GbTileSelection& selection, ViewerPicture& picture) {
    if (!gbLoaded()) return false;
    picture.resize(128, 128);
    const bool colour = gbColorMode && gbColorVram;
    const u8* source = gbVideoBank(selection.bank) + (selection.tileArea ? 0x800 : 0);
    for (int i = 0; i < 256; i++) {
        const u8* tile = source + 16 * i;
        for (int t = 0; t < 8; t++)
            for (int px = 0; px < 8; px++) {
                const int number = colourNumber(tile[2 * t], tile[2 * t + 1], px);
                // A tile carries no palette of its own, so a colour game uses the one selected in
                // the viewer. In a mono game the background shades map the number first.
                const u16 value = colour ? gbColorPalette[(selection.palette & 7) * 4 + number]
                                         : gbColorPalette[gbBgShades[number] & 3];
                putBgr555(picture.at((i % 16) * 8 + px, (i / 16) * 8 + t), value);
            }
    }
    return true;
}

GbTileInfo gbTileAt(const GbTileSelection& selection, int x, int y) {
    GbTileInfo info;
    info.tile = x / 8 + 16 * (y / 8);
    info.tileText = format("%d", info.tile);
    // The number counts from the start of the chosen area: in the second area a click at (20, 9)
    // is tile 18, address 0x8800 + 18 * 16 = 0x8920.
    info.addressText = format("%04x", 0x8000 + info.tile * 16 + (selection.tileArea ? 0x800 : 0));
    return info;
}

// ---- Game Boy sprite viewer ------------------------------------------------------------

bool renderGbSprite(int n, ViewerPicture& picture, GbSpriteFields& fields) {
    if (!gbLoaded() || !gbPageMap[0xF] || n < 0 || n > 39) return false;
    // Sprite entries are four bytes each from 0xFE00, which is 0xE00 into the top page.
    const u8* entry = gbPageMap[0xF] + 0xE00 + 4 * n;
    const int y = entry[0];
    const int x = entry[1];
    int tile = entry[2];
    const u8 flags = entry[3];
    const bool tall = gbIoLcdc & 4;
    // A tall sprite is a pair of tiles starting at an even number. With the low bit cleared, the
    // pair is 32 bytes in a row, and the drawing loop runs through it as 16 rows.
    if (tall) tile &= 0xFE;
    const int height = tall ? 16 : 8;

    // Position as stored: the hardware counts it from 8 pixels left of and 16 above the screen.
    fields.pos = format("%d,%d", x, y);
    fields.palette = format("%d", flags & 7);
    fields.tile = format("%d", tile);
    fields.priority = format("%d", flags >> 7);
    fields.bank = format("%d", (flags >> 3) & 1);
    fields.oap = format("%d", (flags >> 4) & 1);
    fields.flags = letters({(flags & 0x20) ? 'H' : ' ', (flags & 0x40) ? 'V' : ' '});

    picture.resize(8, height);
    const bool colour = gbColorMode && gbColorVram;
    const u8* data = gbVideoBank(colour && (flags & 8) ? 1 : 0) + tile * 16;
    const u8* shades = (flags & 0x10) ? gbObj1Shades : gbObj0Shades;
    for (int j = 0; j < height; j++)
        for (int px = 0; px < 8; px++) {
            const int number = colourNumber(data[2 * j], data[2 * j + 1], px);
            // Object colours start at entry 32 in a colour game, four to a palette. In a mono game
            // bit 4 of the flags has picked one of two shade tables, which maps the number before
            // the object entries are read.
            const u16 value = colour ? gbColorPalette[32 + (flags & 7) * 4 + number]
                                     : gbColorPalette[kGbMonoObjectColours + (shades[number] & 3)];
            putBgr555(picture.at(px, j), value);
        }
    return true;
}
