// Super Game Boy attributes, border and memories.

#include "gb/sgb_border.h"

#include <cstring>

#include "gb/gb_lcd.h"
#include "gb/gb_setup.h"
#include "gb/sgb.h"
#include "gba/state_stream.h"
#include "gba/video_line.h"
#include "services/shell_services.h"

// Holds the palette number of each game picture cell, the border picture and the Super Game Boy
// part of save states. Attribute commands decode sgbPacketBuffer into sgbAttributeMap, while the
// receive functions capture the screen into sgbTransferBuffer and copy it to the attribute files,
// border tiles or border map. Both border transfers end in finishBorderTransfer, which uses
// sgbBorderTransferFlags to decide when to show the border or leave Super Game Boy mode.
// sgbAllocate has to come before border data can be received or painted, because those functions
// return early while the buffers are null.
u8 sgbAttributeMap[kSgbAttrCells] = {};                   // saved in states
u8 sgbAttributeFiles[kSgbAttrFiles * kSgbAttrCells] = {}; // saved in states
u8* sgbBorderTiles = nullptr;                             // saved in states (the bytes)
u8* sgbBorderMap = nullptr;                               // saved in states (the bytes)
int sgbBorderTransferFlags = 0;                           // saved in states
int borderAutomatic = 0; // not saved: a setting, set by the front end

namespace {

constexpr int kFlagLowerTiles = 1;
constexpr int kFlagUpperTiles = 2;
// The map has the highest bit, so a flags value above kFlagMap means the map and at least one half
// of the tiles have arrived.
constexpr int kFlagMap = 4;
// The map has 32 rows, but 28 rows of 8 pixels already fill the 224-pixel height.
constexpr int kBorderMapRows = 28;
constexpr int kBorderPaletteEntry = 64;
// 360 cells at two bits each.
constexpr int kAttrFileBytes = 90;

// The receiver, multiplayer and mask fields, in the order of the state block (34 bytes).
constexpr StateVariable kSgbStateVariables[] = {
    {&sgbScreenFrozen, 4}, {&sgbPacketBusy, 4},  {&sgbCurrentBit, 4},    {&sgbBitCount, 4},
    {&sgbByteIndex, 4},    {&sgbPacketIndex, 4}, {&sgbMultiplayerOn, 4}, {&sgbPlayerId, 1},
    {&sgbP1History, 1},    {&sgbFourPlayers, 4}, {nullptr, 0},
};
// Eight 4-byte fields and two single bytes. Adding, removing or resizing an entry shifts
// everything behind it in the state.
static_assert(stateTableBytes(kSgbStateVariables) == 34);

int clampTo(int value, int high) {
    return value > high ? high : value;
}

void setCell(int x, int y, int palette) {
    // Masking here lets callers pass a shifted byte with higher bits still set. The position is
    // not checked, so callers must keep x below 20 and y below 18.
    sgbAttributeMap[y * kSgbAttrColumns + x] = u8(palette & 3);
}

// One pixel of a picture `width` pixels wide, in the display's layout.
void putScreenPixel(int x, int y, int width, u16 colour) {
    switch (screenBitsPerPixel) {
    case 16:
        // This layout skips one row at the top and has two spare pixels per row: pixel (0, 0) of a
        // 256-wide picture is element 258.
        reinterpret_cast<u16*>(screenBuffer)[(y + 1) * (width + 2) + x] = colorLookup16[colour];
        break;
    case 24: {
        const u32 c = colorLookup32[colour];
        // Rows are packed without margins here: pixel (0, 1) of a 256-wide picture starts at byte
        // 768.
        u8* dest = screenBuffer + (y * width + x) * 3;
        dest[0] = u8(c);
        dest[1] = u8(c >> 8);
        dest[2] = u8(c >> 16);
        break;
    }
    default:
        // One row is skipped and each row has one spare pixel, so pixel (0, 0) of a 256-wide
        // picture is element 257.
        reinterpret_cast<u32*>(screenBuffer)[(y + 1) * (width + 1) + x] = colorLookup32[colour];
        break;
    }
}

bool insideGameArea(int x, int y) {
    // Covers x 48-207 and y 40-183; the upper bounds are exclusive.
    return x >= kSgbGameX && x < kSgbGameX + 160 && y >= kSgbGameY && y < kSgbGameY + 144;
}

void repaintBorderIfShown() {
    if (gbBorderShown) sgbPaintBorder();
}

// Rules that follow every border transfer: the automatic border, the repaint, and on
// colour hardware running the Super Game Boy functions the switch back to colour.
void finishBorderTransfer(bool colourResetOnFull) {
    if (borderAutomatic && !gbBorderShown && sgbBorderTransferFlags > kFlagMap) {
        // Width and offsets are set before the resize call, and the border is marked as shown so
        // that the paint below draws it at once.
        gbBorderShown = 1;
        gbScreenWidth = kSgbBorderWidth;
        gbScreenXOffset = kSgbGameX;
        gbScreenYOffset = kSgbGameY;
        resizeAfterBorderChange();
    }
    if (gbBorderShown && !sgbScreenFrozen) sgbPaintBorder();
    const bool full =
        colourResetOnFull ? sgbBorderTransferFlags > kFlagMap : sgbBorderTransferFlags == 7;
    if (gbSgbActive && gbColorMode && full) {
        // Flags, mask and gbSgbActive are cleared before gbResetMachine is called, so the reset
        // starts with the Super Game Boy functions already off.
        sgbBorderTransferFlags = 0;
        sgbScreenFrozen = 0;
        gbSgbActive = 0;
        repaintBorderIfShown();
        gbResetMachine();
    }
    // A finished set is used up so that the next one counts from zero; a map alone (4) stays and
    // waits for tiles.
    if (sgbBorderTransferFlags > kFlagMap) sgbBorderTransferFlags = 0;
}

} // namespace

void sgbFillAttrRow(int row, int palette) {
    // sgbApplyAttrLines can pass line numbers up to 31; those past the end paint row 17.
    row = clampTo(row, kSgbAttrRows - 1);
    for (int x = 0; x < kSgbAttrColumns; x++)
        setCell(x, row, palette);
}

void sgbFillAttrColumn(int column, int palette) {
    column = clampTo(column, kSgbAttrColumns - 1);
    for (int y = 0; y < kSgbAttrRows; y++)
        setCell(column, y, palette);
}

void sgbApplyAttrBlocks() {
    int sets = sgbPacketBuffer[1];
    // Twelve sets of 6 bytes end at byte 73, well inside the 112-byte packet buffer. A count of 0
    // still runs one set.
    if (sets > 12) sets = 12;
    if (sets == 0) sets = 1;
    for (int i = 0; i < sets; i++) {
        const u8* set = sgbPacketBuffer + 2 + i * 6;
        const int control = set[0] & 7;
        const int inside = set[1] & 3;
        const int edge = (set[1] >> 2) & 3;
        const int outside = (set[1] >> 4) & 3;
        const int x1 = set[2] & 0x1F;
        const int y1 = set[3] & 0x1F;
        const int x2 = set[4] & 0x1F;
        const int y2 = set[5] & 0x1F;
        for (int y = 0; y < kSgbAttrRows; y++) {
            for (int x = 0; x < kSgbAttrColumns; x++) {
                // The edge is what is closed but not strict: for corners (2, 2) and (5, 5), cell
                // (2, 3) is edge and (3, 3) is inside. With x1 above x2 no cell is closed and the
                // whole map counts as outside. Sets run in order, so a later one overwrites cells
                // of an earlier one.
                const bool closed = x >= x1 && x <= x2 && y >= y1 && y <= y2;
                const bool strict = x > x1 && x < x2 && y > y1 && y < y2;
                if (strict) {
                    if (control & 1) setCell(x, y, inside);
                } else if (closed) {
                    if (control & 2)
                        setCell(x, y, edge);
                    else if (control == 1)
                        setCell(x, y, inside);
                } else if (control & 4) {
                    setCell(x, y, outside);
                }
            }
        }
    }
}

void sgbApplyAttrLines() {
    int lines = sgbPacketBuffer[1];
    // 110 entries from byte 2 on fill the buffer exactly, up to byte 111.
    if (lines > 110) lines = 110;
    for (int i = 0; i < lines; i++) {
        const u8 data = sgbPacketBuffer[2 + i];
        const int line = data & 0x1F;
        const int palette = (data >> 5) & 3;
        if (data & 0x80)
            sgbFillAttrRow(line, palette);
        else
            sgbFillAttrColumn(line, palette);
    }
}

void sgbApplyAttrDivide() {
    const u8 control = sgbPacketBuffer[1];
    const int after = control & 3;
    const int before = (control >> 2) & 3;
    const int on = (control >> 4) & 3;
    const bool rows = (control & 0x40) != 0;
    const int count = rows ? kSgbAttrRows : kSgbAttrColumns;
    const int at = clampTo(sgbPacketBuffer[2], count - 1);
    for (int i = 0; i < count; i++) {
        // Example: control 0x46 with position 5 gives rows 0-4 palette 1, row 5 palette 0 and rows
        // 6-17 palette 2.
        const int palette = i < at ? before : (i == at ? on : after);
        if (rows)
            sgbFillAttrRow(i, palette);
        else
            sgbFillAttrColumn(i, palette);
    }
}

void sgbApplyAttrCharacters() {
    int x = clampTo(sgbPacketBuffer[1] & 0x1F, kSgbAttrColumns - 1);
    int y = clampTo(sgbPacketBuffer[2] & 0x1F, kSgbAttrRows - 1);
    int count = sgbPacketBuffer[3] | sgbPacketBuffer[4] << 8;
    const bool down = (sgbPacketBuffer[5] & 1) != 0;
    // The count may announce more data than a packet set holds: the fill stops at the
    // end of the buffer.
    for (int at = 6; count > 0 && at < int(sizeof sgbPacketBuffer); at++, count--) {
        const u8 data = sgbPacketBuffer[at];
        // The leftmost cell is in the top two bits: 0x1B gives palettes 0, 1, 2, 3.
        for (int shift = 6; shift >= 0; shift -= 2) {
            setCell(x, y, data >> shift);
            // Moves down or right and wraps into the next column or row. Stepping past cell (19,
            // 17) ends the command instead of starting over, which keeps setCell inside the map.
            if (down) {
                if (++y > kSgbAttrRows - 1) {
                    y = 0;
                    if (++x > kSgbAttrColumns - 1) return;
                }
            } else if (++x > kSgbAttrColumns - 1) {
                x = 0;
                if (++y > kSgbAttrRows - 1) return;
            }
        }
    }
}

void sgbReceiveAttributeFiles() {
    sgbCaptureScreenTiles();
    u8* cell = sgbAttributeFiles;
    // Reads 45 * 90 = 4050 of the 4160 captured bytes and unpacks each into four cells, so a file
    // can later be copied straight into the map.
    for (int i = 0; i < kSgbAttrFiles * kAttrFileBytes; i++) {
        const u8 data = sgbTransferBuffer[i];
        for (int shift = 6; shift >= 0; shift -= 2)
            *cell++ = u8((data >> shift) & 3);
    }
}

void sgbLoadAttributeFile(int n) {
    if (n < 0) n = 0;
    // Callers pass up to 63 but there are 45 files, so higher numbers load file 44.
    if (n > kSgbAttrFiles - 1) n = kSgbAttrFiles - 1;
    std::memcpy(sgbAttributeMap, sgbAttributeFiles + n * kSgbAttrCells, kSgbAttrCells);
    // For setAttributeFile this is the byte that also holds the file number: 0x45 loads file 5 and
    // cancels the mask. The map is copied first.
    if (sgbPacketBuffer[1] & 0x40) {
        sgbScreenFrozen = 0;
        repaintBorderIfShown();
    }
}

void sgbReceiveCharacters() {
    if (!sgbBorderTiles) return;
    sgbCaptureScreenTiles();
    const bool upper = (sgbPacketBuffer[1] & 1) != 0;
    sgbBorderTransferFlags |= upper ? kFlagUpperTiles : kFlagLowerTiles;
    // Each half is 128 tiles of 32 bytes, so the upper half starts at tile 128. The last 64
    // captured bytes are not used.
    std::memcpy(sgbBorderTiles + (upper ? 4096 : 0), sgbTransferBuffer, 4096);
    finishBorderTransfer(false);
}

void sgbReceiveBorder() {
    if (!sgbBorderMap) return;
    sgbCaptureScreenTiles();
    std::memcpy(sgbBorderMap, sgbTransferBuffer, kSgbBorderMapBytes);
    // The colours follow the map in the capture and fill entries 64-127, the four 16-colour
    // palettes that sgbPaintBorderTile uses. They are stored before finishBorderTransfer, which
    // may paint with them.
    for (int i = 0; i < 64; i++) {
        const u8* bytes = sgbTransferBuffer + kSgbBorderMapBytes + 2 * i;
        gbColorPalette[kBorderPaletteEntry + i] = u16(bytes[0] | bytes[1] << 8);
    }
    sgbBorderTransferFlags |= kFlagMap;
    finishBorderTransfer(true);
}

void sgbPaintBorderTile(int x, int y, int tile, int attribute) {
    // Needs allocated tiles: sgbPaintBorder checks the pointer, this function does not.
    const u8* data = sgbBorderTiles + (tile & 0xFF) * 32;
    // Attribute bits 2-3 pick palette 4-7: attribute 0x04 gives palette 5, starting at entry 80.
    const int paletteBase = (4 + ((attribute >> 2) & 3)) * 16;
    for (int r = 0; r < 8; r++) {
        const int row = (attribute & 0x80) ? 7 - r : r;
        // Planes 0 and 1 alternate in the first 16 bytes, planes 2 and 3 in the second 16: row 3
        // uses bytes 6, 7, 22 and 23.
        const u8 p0 = data[2 * row];
        const u8 p1 = data[2 * row + 1];
        const u8 p2 = data[16 + 2 * row];
        const u8 p3 = data[17 + 2 * row];
        for (int c = 0; c < 8; c++) {
            // Bit 7 is the leftmost pixel; with the horizontal flip, column 0 reads bit 0 instead.
            const int bit = 7 - ((attribute & 0x40) ? 7 - c : c);
            const int colour = ((p0 >> bit) & 1) | ((p1 >> bit) & 1) << 1 | ((p2 >> bit) & 1) << 2 |
                               ((p3 >> bit) & 1) << 3;
            const int px = x + c;
            const int py = y + r;
            // Other colours are drawn even inside the game area, so the border can cover the
            // picture. Outside it, colour 0 takes the shared entry 0, not the first entry of the
            // tile's own palette.
            if (colour != 0)
                putScreenPixel(px, py, kSgbBorderWidth, gbColorPalette[paletteBase + colour]);
            else if (!insideGameArea(px, py)) // the game picture shows through colour 0
                putScreenPixel(px, py, kSgbBorderWidth, gbColorPalette[0]);
        }
    }
}

void sgbPaintBorder() {
    if (!gbBorderShown || !screenBuffer || !sgbBorderTiles || !sgbBorderMap) return;
    for (int row = 0; row < kBorderMapRows; row++) {
        for (int column = 0; column < 32; column++) {
            const u8* entry = sgbBorderMap + (row * 32 + column) * 2;
            sgbPaintBorderTile(column * 8, row * 8, entry[0], entry[1]);
        }
    }
}

void sgbFillGameArea(u16 colour) {
    if (!screenBuffer) return;
    for (int y = 0; y < 144; y++)
        for (int x = 0; x < 160; x++)
            putScreenPixel(gbScreenXOffset + x, gbScreenYOffset + y, gbScreenWidth, colour);
}

void sgbWriteState(StateStream stream) {
    // Stands in for buffers that are not allocated, so the block has the same length either way.
    // It is sized for the tiles, the larger of the two.
    static const u8 kNoBytes[kSgbBorderTilesBytes] = {};
    writeVariableList(stream, kSgbStateVariables);
    streamWrite(stream, sgbBorderMap ? sgbBorderMap : kNoBytes, kSgbBorderMapBytes);
    streamWrite(stream, sgbBorderTiles ? sgbBorderTiles : kNoBytes, kSgbBorderTilesBytes);
    streamWrite(stream, sgbPacketBuffer, sizeof sgbPacketBuffer);
    // Colours are written low byte first whatever the host's byte order. The order of all the
    // writes here must match the reads in sgbReadState.
    u8 palettes[sizeof sgbSystemPalettes];
    for (int i = 0; i < 512 * 4; i++) {
        palettes[2 * i] = u8(sgbSystemPalettes[i]);
        palettes[2 * i + 1] = u8(sgbSystemPalettes[i] >> 8);
    }
    streamWrite(stream, palettes, sizeof palettes);
    streamWrite(stream, sgbAttributeMap, sizeof sgbAttributeMap);
    streamWrite(stream, sgbAttributeFiles, sizeof sgbAttributeFiles);
    streamWrite(stream, sgbTransferBuffer, sizeof sgbTransferBuffer);
    writeStreamInt(stream, gbSgbActive);
    writeStreamInt(stream, sgbBorderTransferFlags);
    writeStreamInt(stream, sgbPacketDelay);
}

void sgbReadState(StateStream stream, int) {
    // Must come before the first read: sgbAllocate also resets the whole state and would wipe
    // values already loaded.
    if (!sgbBorderTiles || !sgbBorderMap) sgbAllocate();
    readVariableList(stream, kSgbStateVariables);
    streamRead(stream, sgbBorderMap, kSgbBorderMapBytes);
    streamRead(stream, sgbBorderTiles, kSgbBorderTilesBytes);
    streamRead(stream, sgbPacketBuffer, sizeof sgbPacketBuffer);
    u8 palettes[sizeof sgbSystemPalettes];
    streamRead(stream, palettes, sizeof palettes);
    for (int i = 0; i < 512 * 4; i++)
        sgbSystemPalettes[i] = u16(palettes[2 * i] | palettes[2 * i + 1] << 8);
    streamRead(stream, sgbAttributeMap, sizeof sgbAttributeMap);
    streamRead(stream, sgbAttributeFiles, sizeof sgbAttributeFiles);
    streamRead(stream, sgbTransferBuffer, sizeof sgbTransferBuffer);
    gbSgbActive = readStreamInt(stream) != 0;
    sgbBorderTransferFlags = readStreamInt(stream) & 7;
    sgbPacketDelay = readStreamInt(stream);
    // A damaged block must not steer the receiver past its buffer or P1 past the pads.
    for (u8& cell : sgbAttributeMap)
        cell &= 3;
    for (u8& cell : sgbAttributeFiles)
        cell &= 3;
    sgbScreenFrozen &= 3;
    sgbCurrentBit &= 0x80;
    if (sgbPacketBusy < 0 || sgbPacketBusy > 2) sgbPacketBusy = 0;
    if (sgbPacketIndex < 0 || sgbPacketIndex >= kSgbMaxPackets) sgbPacketIndex = 0;
    if (sgbByteIndex < 0 || sgbByteIndex >= kSgbPacketBytes) sgbByteIndex = 0;
    if (sgbBitCount < 0 || sgbBitCount > 128) sgbBitCount = 0;
    sgbMultiplayerOn = sgbMultiplayerOn != 0;
    sgbFourPlayers = sgbFourPlayers != 0;
    if (sgbPlayerId < 0x0C || sgbPlayerId > 0x0F) sgbPlayerId = 0x0F;
}

void sgbResetState() {
    sgbPacketDelay = 0;
    sgbBorderTransferFlags = 0;
    sgbScreenFrozen = 0;
    sgbPacketBusy = 0;
    sgbCurrentBit = 0;
    sgbBitCount = 0;
    sgbByteIndex = 0;
    sgbPacketIndex = 0;
    sgbMultiplayerOn = 0;
    sgbFourPlayers = 0;
    sgbPlayerId = 0x0F;
    sgbP1History = 0;
    std::memset(sgbSystemPalettes, 0, sizeof sgbSystemPalettes);
    std::memset(sgbAttributeMap, 0, sizeof sgbAttributeMap);
    std::memset(sgbAttributeFiles, 0, sizeof sgbAttributeFiles);
    std::memset(sgbPacketBuffer, 0, sizeof sgbPacketBuffer);
    if (sgbBorderTiles) std::memset(sgbBorderTiles, 0, kSgbBorderTilesBytes);
    if (sgbBorderMap) {
        std::memset(sgbBorderMap, 0, kSgbBorderMapBytes);
        // The odd bytes are the attributes, so every entry becomes tile 0 with border palette 5.
        for (int i = 1; i < kSgbBorderMapBytes; i += 2)
            sgbBorderMap[i] = 4;
    }
    static constexpr u16 kShades[4] = {0x7FFF, 0x56B5, 0x318C, 0x0000};
    // Repeats the four shades from white to black through every group of four entries, border
    // palettes included.
    for (int i = 0; i < 128; i++)
        gbColorPalette[i] = kShades[i & 3];
}

void sgbAllocate() {
    if (!sgbBorderTiles) sgbBorderTiles = new u8[kSgbBorderTilesBytes]();
    if (!sgbBorderMap) sgbBorderMap = new u8[kSgbBorderMapBytes]();
    // Runs even when both buffers already existed, so each call also clears attributes, palettes
    // and receiver.
    sgbResetState();
}

void sgbRelease() {
    delete[] sgbBorderTiles;
    delete[] sgbBorderMap;
    // Null pointers make the receive and paint functions return early, let sgbAllocate start
    // afresh and make a second release harmless.
    sgbBorderTiles = nullptr;
    sgbBorderMap = nullptr;
}
