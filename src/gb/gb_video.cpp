// The Game Boy scanline renderer.

#include "gb/gb_video.h"

#include <array>
#include <cstring>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/video_line.h"
#include "services/system.h"

u16 gbLineBuffer[160] = {};     // not saved: composed again for every line
u32 gbLineFinal[160] = {};      // not saved: composed again for every line
u16 gbLineAttrBuffer[160] = {}; // not saved: composed again for every line

namespace {

constexpr int kLayerBackground = 0x100;
constexpr int kLayerWindow = 0x2000;
constexpr int kLayerObjects = 0x1000;
constexpr u16 kWhite = 0x7FFF;

// Dot offsets, relative to the pixel, at which the hardware samples each register.
constexpr int kScxDelay = 4;
constexpr int kScxDelayDouble = 0;
constexpr int kScyDelay = 5;
constexpr int kScyDelayDouble = 11;
constexpr int kBgpDelay = 11;
constexpr int kBgpDelayDouble = 5;
constexpr int kObpDelay = 11;

// Where in a line log the value the hardware used for pixel x sits: the objects and the
// window before x push the sampling dot right by their extra mode-3 ticks.
int logIndex(int x, int delay) {
    const int index = gbMode3ExtraLog[x] * (gbDoubleSpeed ? 2 : 4) + x + delay;
    return index < kGbLineLogEntries ? index : kGbLineLogEntries - 1;
}

u16 corrected(u16 colour) {
    if (gbColorOption && gbColorFilterTable) return gbColorFilterTable[colour & 0x7FFF];
    return colour;
}

const u8* vramBank(int bank) {
    if (gbColorMode) return gbColorVram + bank * 0x2000;
    return gbBusMemory + 0x8000;
}

constexpr std::array<u8, 256> makeReversed() {
    std::array<u8, 256> t{};
    for (int b = 0; b < 256; b++)
        for (int i = 0; i < 8; i++)
            t[b] = u8(t[b] | ((b >> i) & 1) << (7 - i));
    return t;
}
constexpr std::array<u8, 256> kReversed = makeReversed();

// One row of one background or window tile, attributes applied, packed into one word (low
// byte, high byte, attribute byte) so that it travels in a register: a struct built from
// byte stores and read back whole stalls the store forwarding.
using TileRow = u32;

u32 rowLow(TileRow row) {
    return row & 0xFF;
}
u32 rowHigh(TileRow row) {
    return (row >> 8) & 0xFF;
}
int rowPalette(TileRow row) {
    return int(row >> 16) & 7;
}
bool rowPriority(TileRow row) {
    return (row & 0x800000) != 0;
}

// Where one line's tiles come from: the map, the colour attribute map, the two data banks,
// and the data addressing LCDC bit 4 picks (tile * 16, or 0x800 + signed tile * 16).
struct TileSource {
    const u8* map;
    const u8* attributes;
    const u8* bank0;
    const u8* bank1;
    int dataBase;
    u32 tileXor;
};

TileSource tileSource() {
    const bool unsignedTiles = (gbIoLcdc & 0x10) != 0;
    return {vramBank(0),
            vramBank(1),
            vramBank(0),
            vramBank(1),
            unsignedTiles ? 0 : 0x800,
            unsignedTiles ? 0u : 0x80u};
}

template <bool Color>
[[gnu::always_inline]] inline TileRow fetchTileRow(const TileSource& source, int mapOffset,
                                                   int tileRow) {
    const u32 tile = source.map[mapOffset];
    u32 attributes = 0;
    if constexpr (Color) attributes = source.attributes[mapOffset];
    if (attributes & 0x40) tileRow = 7 - tileRow;
    const u8* data = ((attributes & 0x08) ? source.bank1 : source.bank0) + source.dataBase +
                     (tile ^ source.tileXor) * 16 + tileRow * 2;
    u32 low = data[0];
    u32 high = data[1];
    if (attributes & 0x20) {
        low = kReversed[low];
        high = kReversed[high];
    }
    return low | high << 8 | attributes << 16;
}

// Four pixels' colour numbers, one to a 16-bit lane with the leftmost pixel lowest, for each
// pair of tile-byte nibbles: index low nibble | high nibble << 4.
constexpr std::array<u64, 256> makeQuadNumbers() {
    std::array<u64, 256> t{};
    for (int n = 0; n < 256; n++)
        for (int p = 0; p < 4; p++)
            t[n] |= u64(((n >> (3 - p)) & 1) | (((n >> (7 - p)) & 1) << 1)) << (16 * p);
    return t;
}
constexpr std::array<u64, 256> kQuadNumbers = makeQuadNumbers();
constexpr u64 kEveryLane = 0x0001000100010001ull;

// The quad index of a row's left (pixels 0-3) and right (pixels 4-7) halves.
u32 leftQuad(TileRow row) {
    return (rowLow(row) >> 4) | (rowHigh(row) & 0xF0);
}
u32 rightQuad(TileRow row) {
    return (rowLow(row) & 0x0F) | ((rowHigh(row) & 0x0F) << 4);
}

// The colours of four pixels for each quad index under each four-colour palette the line
// uses (0-7 the colour background palettes, 8 the flat mono line's colours), corrected and in
// the screen's 32-bit format. Each is kept with the colours it was built from and checked
// against them before every line that uses it, so no write path has to invalidate them (all
// zero, the tables hold what all-zero colours give).
constexpr int kFlatQuads = 8;
u64 quadColours[9][256] = {};   // not saved: a cache checked before every line
u32 quadScreen[9][256][4] = {}; // not saved: as quadColours
u64 quadKeys[9] = {};           // not saved: as quadColours
u32 quadScreenKeys[9][4] = {};  // not saved: as quadColours

[[gnu::noinline]] void fillQuads(int slot, const u16* colours, const u32* screen) {
    for (int n = 0; n < 256; n++) {
        u64 v = 0;
        for (int p = 0; p < 4; p++) {
            const size_t c = (kQuadNumbers[size_t(n)] >> (16 * p)) & 3;
            v |= u64(colours[c]) << (16 * p);
            quadScreen[slot][n][p] = screen[c];
        }
        quadColours[slot][n] = v;
    }
    std::memcpy(&quadKeys[slot], colours, sizeof quadKeys[slot]);
    std::memcpy(quadScreenKeys[slot], screen, sizeof quadScreenKeys[slot]);
}

// Makes the tables of slot hold the four corrected colours.
void refreshQuads(int slot, const u16* colours) {
    u64 key;
    std::memcpy(&key, colours, sizeof key);
    u32 screen[4];
    for (int c = 0; c < 4; c++)
        screen[c] = colorLookup32[colours[c]];
    if (quadKeys[slot] != key || std::memcmp(quadScreenKeys[slot], screen, sizeof screen) != 0)
        fillQuads(slot, colours, screen);
}

// The colour background palettes whose quads were checked for the line being composed.
u8 colourQuadsChecked = 0; // not saved: cleared for every composed line

[[gnu::noinline]] void refreshColourQuads(int palette) {
    const u16* filter = gbColorOption ? gbColorFilterTable : nullptr;
    const u16* entries = gbColorPalette + palette * 4;
    u16 colours[4];
    for (int c = 0; c < 4; c++)
        colours[c] = filter ? filter[entries[c] & 0x7FFF] : entries[c];
    refreshQuads(palette, colours);
    colourQuadsChecked = u8(colourQuadsChecked | 1 << palette);
}

// The quad slot of a colour tile's palette, checked once a line, when first used.
[[gnu::always_inline]] inline int colourSlot(int palette) {
    if (!(colourQuadsChecked & (1 << palette))) refreshColourQuads(palette);
    return palette;
}

[[gnu::always_inline]] inline void storeQuad(u16* to, u64 value) {
    std::memcpy(to, &value, sizeof value);
}

// One pixel, in both formats.
[[gnu::always_inline]] inline void putPixel(int x, u16 colour) {
    gbLineBuffer[x] = colour;
    gbLineFinal[x] = colorLookup32[colour];
}

// Eight whole pixels of a row at x (x at most 152): colours from the quads of slot, codes
// code + colour number.
[[gnu::always_inline]] inline void putEightPixels(int x, TileRow row, int slot, u16 code) {
    const u32 left = leftQuad(row);
    const u32 right = rightQuad(row);
    storeQuad(gbLineBuffer + x, quadColours[slot][left]);
    storeQuad(gbLineBuffer + x + 4, quadColours[slot][right]);
    std::memcpy(gbLineFinal + x, quadScreen[slot][left], sizeof quadScreen[slot][left]);
    std::memcpy(gbLineFinal + x + 4, quadScreen[slot][right], sizeof quadScreen[slot][right]);
    const u64 codes = u64(code) * kEveryLane;
    storeQuad(gbLineAttrBuffer + x, kQuadNumbers[left] + codes);
    storeQuad(gbLineAttrBuffer + x + 4, kQuadNumbers[right] + codes);
}

// The attribute map's palette for pixel (x, y), as the first of its four entries.
u16 sgbPaletteBase(int x, int y) {
    const int row = y < 144 ? y >> 3 : kSgbAttrRows - 1;
    return u16(4 * sgbAttributeMap[row * kSgbAttrColumns + (x >> 3)]);
}

// Whether every entry of a line log holds the same value: certainly so while no register of
// the five logs was written since their refill.
bool logIsFlat(const u8* log) {
    return !gbRegisterLogsWritten || std::memcmp(log, log + 1, kGbLineLogEntries - 1) == 0;
}

// On a mono line without the Super Game Boy whose BGP log holds one value, every pixel
// takes its colour from that value: the four colours, corrected, and whether they apply.
bool flatLine = false;   // not saved: set for every composed line
u16 flatColours[4] = {}; // not saved: as flatLine

void prepareFlatLine() {
    flatLine = false;
    if (gbColorMode || gbSgbActive) return;
    if (!logIsFlat(gbBgpLog)) return;
    const u8 bgp = gbBgpLog[0];
    for (int c = 0; c < 4; c++)
        flatColours[c] = corrected(gbColorPalette[(bgp >> (2 * c)) & 3]);
    refreshQuads(kFlatQuads, flatColours);
    flatLine = true;
}

// Writes the pixels of the background (codeBase 0) or the window (codeBase 0x100) from
// x on, taking the row's bits from bit down to 0, up to the line's end; returns the next x.
template <bool Color> int putTilePixels(int x, int bit, TileRow row, u16 codeBase) {
    const u16 code = rowPriority(row) ? kGbCodePriority : codeBase;
    const u32 low = rowLow(row);
    const u32 high = rowHigh(row);
    if (!Color && flatLine) {
        if (bit == 7 && x <= 152) {
            putEightPixels(x, row, kFlatQuads, code);
            return x + 8;
        }
        for (; bit >= 0 && x < 160; bit--, x++) {
            const int c = int(((low >> bit) & 1) | (((high >> bit) & 1) << 1));
            putPixel(x, flatColours[c]);
            gbLineAttrBuffer[x] = u16(code + c);
        }
        return x;
    }
    const u16* filter = gbColorOption ? gbColorFilterTable : nullptr;
    if (Color && bit == 7 && x <= 152) {
        putEightPixels(x, row, colourSlot(rowPalette(row)), code);
        return x + 8;
    }
    const int delay = gbDoubleSpeed ? kBgpDelayDouble : kBgpDelay;
    const int ly = gbIoLy;
    for (; bit >= 0 && x < 160; bit--, x++) {
        const int c = int(((low >> bit) & 1) | (((high >> bit) & 1) << 1));
        u16 colour;
        if constexpr (Color) {
            colour = gbColorPalette[rowPalette(row) * 4 + c];
        } else {
            const int bgp = gbBgpLog[logIndex(x, delay)];
            int shade = (bgp >> (2 * c)) & 3;
            if (gbSgbActive && shade != 0) shade += sgbPaletteBase(x, ly);
            colour = gbColorPalette[shade];
        }
        putPixel(x, filter ? filter[colour & 0x7FFF] : colour);
        gbLineAttrBuffer[x] = u16(code + c);
    }
    return x;
}

// Draws the tiles of one map row from column on, the first from its bit bit at x, the others
// whole, up to the line's end.
template <bool Color>
void drawTileRun(int x, int bit, int mapRow, int column, int tileRow, u16 codeBase) {
    const TileSource source = tileSource();
    x = putTilePixels<Color>(x, bit, fetchTileRow<Color>(source, mapRow + column, tileRow),
                             codeBase);
    if (Color || flatLine) {
        for (; x <= 152; x += 8) {
            column = (column + 1) & 31;
            const TileRow row = fetchTileRow<Color>(source, mapRow + column, tileRow);
            const u16 code = rowPriority(row) ? kGbCodePriority : codeBase;
            putEightPixels(x, row, Color ? colourSlot(rowPalette(row)) : kFlatQuads, code);
        }
    }
    while (x < 160) {
        column = (column + 1) & 31;
        x = putTilePixels<Color>(x, 7, fetchTileRow<Color>(source, mapRow + column, tileRow),
                                 codeBase);
    }
}

template <bool Color> void drawBackground() {
    const int mapBase = (gbIoLcdc & 0x08) ? 0x1C00 : 0x1800;
    const int ly = gbIoLy;
    if (logIsFlat(gbScxLog) && logIsFlat(gbScyLog)) {
        // One scroll for the whole line: the tiles follow each other along one map row.
        const int scx = gbScxLog[0];
        const int y = (ly + gbScyLog[0]) & 0xFF;
        drawTileRun<Color>(0, 7 - (scx & 7), mapBase + (y >> 3) * 32, scx >> 3, y & 7, 0);
        return;
    }
    const TileSource source = tileSource();
    int x = 0;
    bool first = true;
    while (x < 160) {
        const int scx = gbScxLog[logIndex(x, gbDoubleSpeed ? kScxDelayDouble : kScxDelay)];
        const int scy = gbScyLog[logIndex(x, gbDoubleSpeed ? kScyDelayDouble : kScyDelay)];
        const int y = (ly + scy) & 0xFF;
        const int mapOffset = mapBase + (y >> 3) * 32 + (((x + scx) >> 3) & 31);
        const TileRow row = fetchTileRow<Color>(source, mapOffset, y & 7);
        x = putTilePixels<Color>(x, first ? 7 - (scx & 7) : 7, row, 0);
        first = false;
    }
}

void fillBlankBackground() {
    for (int x = 0; x < 160; x++) {
        u16 colour = kWhite;
        if (!gbColorMode) {
            const int bgp = gbBgpLog[logIndex(x, gbDoubleSpeed ? kBgpDelayDouble : kBgpDelay)];
            colour = gbColorPalette[bgp & 3];
        }
        putPixel(x, corrected(colour));
        gbLineAttrBuffer[x] = 0;
    }
}

template <bool Color> void drawWindowLine(int wx) {
    int x = 0;
    int bit = 7;
    int cleared = 0;
    if (wx >= 0) {
        x = wx;
    } else if (wx > -7) {
        bit = 7 + wx;
    } else {
        // WX 0: where the first tile starts depends on the fine scroll of the line.
        const int s = gbScxLog[0];
        const int f = 7 - ((s - 1) & 7);
        bit = 7 - (((f != 1 ? 1 : 0) + s) & 7);
        if (f == 1)
            cleared = 2;
        else if (f == 7)
            cleared = (gbWindowLine <= 0 && gbWyLatch != 0) ? 7 : 0;
        else
            cleared = f;
    }
    const int mapBase = (gbIoLcdc & 0x40) ? 0x1C00 : 0x1800;
    drawTileRun<Color>(x, bit, mapBase + (gbWindowLine >> 3) * 32, 0, gbWindowLine & 7,
                       kGbCodeWindow);
    for (int i = 0; i < cleared; i++)
        putPixel(i, 0);
}

void drawWindow() {
    if (!(gbIoLcdc & 0x20) || int(gbIoLy) < gbWyLatch) return;
    if (gbWindowLine == -2) {
        gbWindowLine = 0;
        return;
    }
    int wx = gbWxLatch - 7;
    if (wx < -7) wx = -7;
    if (wx > 159 || gbWindowLine < 0 || gbWindowLine > 143) return;
    if (userLayerMask & kLayerWindow) {
        if (gbColorMode)
            drawWindowLine<true>(wx);
        else
            drawWindowLine<false>(wx);
    }
    gbWindowLine++;
}

// The objects of each line as the hardware picks them: the first ten in OAM order whose rows
// cover the line, those with x or y off the screen not counted. Built for all lines at once
// from a copy of OAM and the object height, and rebuilt at any use where either differs.
constexpr int kObjectLines = 160;       // an object ends by line 158 (y at most 159)
u8 objectsOam[0xA0] = {};               // not saved: a cache checked at every use
u8 objectsTall = 0xFF;                  // not saved: as objectsOam; 0xFF never built
u8 objectsCount[kObjectLines] = {};     // not saved: as objectsOam
u8 objectsIndex[kObjectLines][10] = {}; // not saved: as objectsOam

[[gnu::noinline]] void buildLineObjects(const u8* oam, bool tall) {
    std::memcpy(objectsOam, oam, sizeof objectsOam);
    objectsTall = tall ? 1 : 0;
    std::memset(objectsCount, 0, sizeof objectsCount);
    const int height = tall ? 16 : 8;
    for (int i = 0; i < 40; i++) {
        const int y = oam[i * 4];
        const int x = oam[i * 4 + 1];
        if (x < 1 || x > 167 || y < 1 || y > 159) continue;
        for (int line = y - 16 < 0 ? 0 : y - 16; line < y - 16 + height; line++) {
            u8& count = objectsCount[line];
            if (count < 10) objectsIndex[line][count++] = u8(i);
        }
    }
}

// The OAM indices of the objects on line ly, in OAM order; count set to how many.
const u8* lineObjects(int ly, bool tall, int& count) {
    const u8* oam = gbBusMemory + 0xFE00;
    if (objectsTall != (tall ? 1 : 0) || std::memcmp(objectsOam, oam, sizeof objectsOam) != 0)
        buildLineObjects(oam, tall);
    count = ly < kObjectLines ? objectsCount[ly] : 0;
    return ly < kObjectLines ? objectsIndex[ly] : nullptr;
}

} // namespace

void gbComposeLine() {
    std::memset(gbLineBuffer, 0, sizeof gbLineBuffer);
    if (gbIoLy >= 144) return;
    if (!(gbIoLcdc & 0x80)) {
        const u16 colour = corrected(gbColorMode ? kWhite : gbColorPalette[0]);
        for (int x = 0; x < 160; x++)
            putPixel(x, colour);
        std::memset(gbLineAttrBuffer, 0, sizeof gbLineAttrBuffer);
        return;
    }
    // Mono hardware draws neither layer while LCDC bit 0 is clear; colour hardware uses
    // the bit as the background's priority instead.
    const bool layersOn = (gbIoLcdc & 0x01) || gbColorMode;
    prepareFlatLine();
    colourQuadsChecked = 0;
    if (layersOn && (userLayerMask & kLayerBackground)) {
        if (gbColorMode)
            drawBackground<true>();
        else
            drawBackground<false>();
    } else
        fillBlankBackground();
    if (layersOn) drawWindow();
}

void gbDrawLineObjects(bool draw) {
    if (!draw) std::memset(gbMode3ExtraLog, 0, sizeof gbMode3ExtraLog);
    if ((gbIoLcdc & 0x82) != 0x82 || !(userLayerMask & kLayerObjects)) return;
    const int ly = gbIoLy;
    if (draw && ly >= 144) return;
    const bool tall = (gbIoLcdc & 0x04) != 0;
    int count = 0;
    const u8* objects = lineObjects(ly, tall, count);
    for (int found = 1; found <= count; found++) {
        const int i = objects[found - 1];
        const u8* entry = gbBusMemory + 0xFE00 + i * 4;
        const int x = entry[1];
        const int row = ly - entry[0] + 16;
        if (draw) {
            gbDrawObjTileRow(tall ? (entry[2] & 0xFE) : entry[2], x - 8, ly, row, entry[3], tall,
                             i);
            continue;
        }
        // Alternate objects cost 2 and 3 ticks (the fetches share a slot every other time).
        const u8 ticks = gbDoubleSpeed ? 5 : ((found & 1) ? 2 : 3);
        for (int dot = x - 8 < 0 ? 0 : x - 8; dot < kGbLineLogEntries; dot++)
            gbMode3ExtraLog[dot] = u8(gbMode3ExtraLog[dot] + ticks);
    }
}

void gbDrawObjTileRow(int tile, int x, int y, int row, int attributes, bool tall, int index) {
    const int logAt = logIndex(x < 0 ? 0 : (x > 159 ? 159 : x), kObpDelay);
    const int obp0 = gbObp0Log[logAt];
    const int obp1 = gbObp1Log[logAt];
    for (int c = 0; c < 4; c++) {
        gbObj0Shades[c] = u8((obp0 >> (2 * c)) & 3);
        gbObj1Shades[c] = u8((obp1 >> (2 * c)) & 3);
    }
    const u8* shades = (attributes & 0x10) ? gbObj1Shades : gbObj0Shades;
    if (attributes & 0x40) row = (tall ? 15 : 7) - row;
    const int bank = (gbColorMode && (attributes & 0x08)) ? 1 : 0;
    const u8* data = vramBank(bank) + (tile & 0xFF) * 16 + (row & 15) * 2;
    const u8 low = data[0];
    const u8 high = data[1];
    if ((low | high) == 0) return;
    // Without the Super Game Boy's attribute map a colour number has one colour for the row.
    const bool sgb = !gbColorMode && gbSgbActive;
    u16 colours[4] = {};
    if (!sgb) {
        for (int c = 1; c < 4; c++)
            colours[c] = corrected(gbColorMode ? gbColorPalette[32 + (attributes & 7) * 4 + c]
                                               : gbColorPalette[4 + shades[c]]);
    }
    const bool bgPriority = (gbIoLcdc & 0x01) != 0;
    const int ownX = x + 8;
    for (int i = 0; i < 8; i++) {
        const int bit = 7 - i;
        const int c = ((low >> bit) & 1) | (((high >> bit) & 1) << 1);
        if (c == 0) continue;
        const int px = (attributes & 0x20) ? x + 7 - i : x + i;
        if (px < 0 || px > 159) continue;
        const u16 code = gbLineAttrBuffer[px];
        if ((attributes & 0x80) && bgPriority && code < kGbCodeObject && (code & 3)) continue;
        if (bgPriority && code > kGbCodePriority) continue;
        if (code >= kGbCodeObject && code < kGbCodePriority) {
            const int j = code - kGbCodeObject;
            if (gbColorMode) {
                if (j < index) continue;
            } else {
                const int otherX = gbBusMemory[0xFE00 + j * 4 + 1];
                if (otherX < ownX || (otherX == ownX && j < index)) continue;
            }
        }
        u16 colour = colours[c];
        if (sgb) {
            const int shade = shades[c];
            colour = corrected(gbColorPalette[shade == 0 ? 0 : shade + sgbPaletteBase(px, y)]);
        }
        gbLineAttrBuffer[px] = u16(kGbCodeObject + index);
        putPixel(px, colour);
    }
}
