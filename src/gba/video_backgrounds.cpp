// GBA video backgrounds: text, rotation/scaling and bitmap lines.

#include "gba/video_backgrounds.h"

#include <algorithm>
#include <cstring>

#include "gba/io_registers.h"
#include "gba/memory_bus.h"

int bg2CurrentX = 0;            // not saved: line 0 of the next shown frame reloads the points
int bg2CurrentY = 0;            // not saved: as bg2CurrentX
int bg3CurrentX = 0;            // not saved: as bg2CurrentX
int bg3CurrentY = 0;            // not saved: as bg2CurrentX
u64 textTileBlocksRead = 0;     // not saved: per-line scratch
u32 textTileUnitsRead[64] = {}; // not saved: per-line scratch
u16 textMapRows[kMaxTextMapRows] = {}; // not saved: per-line scratch
int textMapRowsRead = 0;               // not saved: per-line scratch

namespace {

constexpr u32 kBackgroundBit = 0x01000000;
constexpr u32 kBackgroundVramSize = 0x10000; // tile modes; sprite tiles lie above

inline u32 backgroundColor(u32 index) {
    return readLe16(pramBuffer + index * 2);
}

inline u32 verticalMosaicSize() {
    return ((MOSAIC >> 4) & 0xF) + 1;
}

// Every pixel of a block repeats the block's first pixel; blocks start at column 0.
void applyHorizontalMosaic(u16 control, u32* line) {
    if (!(control & 0x40)) return;
    const int size = (MOSAIC & 0xF) + 1;
    if (size <= 1) return;
    for (int x = 0; x < 240; x += size) {
        const u32 first = line[x];
        for (int i = 1; i < size && x + i < 240; i++)
            line[x + i] = first;
    }
}

// The affine reference update: reloads from the registers where flagged (always on line
// 0), else steps by PB and PD. Wrap-around arithmetic is done unsigned.
void updateReference(int changed, u16 xLow, u16 xHigh, u16 yLow, u16 yHigh, u16 pb, u16 pd,
                     int& currentX, int& currentY) {
    if (VCOUNT == 0) changed = 3;
    if (changed & 1)
        currentX = affineReference(xLow, xHigh);
    else
        currentX = int(u32(currentX) + u32(s32(s16(pb))));
    if (changed & 2)
        currentY = affineReference(yLow, yHigh);
    else
        currentY = int(u32(currentY) + u32(s32(s16(pd))));
}

// The start point of a line with vertical mosaic: the source line of the block's first line.
void mosaicStart(u16 control, int currentX, int currentY, u16 pb, u16 pd, int& sx, int& sy) {
    sx = currentX;
    sy = currentY;
    if (!(control & 0x40)) return;
    const u32 m = VCOUNT % verticalMosaicSize();
    sx = int(u32(currentX) - m * u32(s32(s16(pb))));
    sy = int(u32(currentY) - m * u32(s32(s16(pd))));
}

// Walks a bitmap of width x height through the BG2 parameters; Pixel(tx, ty) returns the
// line pixel at a point inside the bitmap.
template <typename Pixel> void drawBitmap(int sx, int sy, int width, int height, Pixel pixel) {
    u32* line = bgLineBuffers[2];
    const int pa = s16(BG2PA);
    const int pc = s16(BG2PC);
    for (int x = 0; x < 240; x++) {
        const int tx = sx >> 8;
        const int ty = sy >> 8;
        if (u32(tx) < u32(width) && u32(ty) < u32(height))
            line[x] = pixel(u32(tx), u32(ty));
        else
            line[x] = kTransparentPixel;
        sx = int(u32(sx) + u32(pa));
        sy = int(u32(sy) + u32(pc));
    }
    applyHorizontalMosaic(BG2CNT, line);
}

// Mode 3's vertical mosaic steps back from the running point; modes 4 and 5 step forward
// from the reference registers, which agrees while they are not rewritten mid-frame.
void bitmapStart(bool fromRegisters, int& sx, int& sy) {
    if (!fromRegisters || !(BG2CNT & 0x40)) {
        mosaicStart(BG2CNT, bg2CurrentX, bg2CurrentY, BG2PB, BG2PD, sx, sy);
        return;
    }
    const u32 c = VCOUNT - VCOUNT % verticalMosaicSize();
    sx = int(u32(affineReference(BG2X_L, BG2X_H)) + c * u32(s32(s16(BG2PB))));
    sy = int(u32(affineReference(BG2Y_L, BG2Y_H)) + c * u32(s32(s16(BG2PD))));
}

void updateBg2Reference(int changed) {
    updateReference(changed, BG2X_L, BG2X_H, BG2Y_L, BG2Y_H, BG2PB, BG2PD, bg2CurrentX,
                    bg2CurrentY);
}

} // namespace

namespace {

// One line of a text background, walked a tile row (eight pixels) at a time.
struct TextLine {
    const u8* mapRow; // the map row of the left screen block; a right block follows by 2 KB
    const u8* charBase;
    u32 charOffset;
    u32 tileY;
    u32 tileMask; // map columns - 1
    u32 pixelBits;
};

// Eight texels of a 16-colour row, texel i in bits 4i-4i+3, mirrored for a flipped tile.
inline u32 mirrorNibbles(u32 t) {
    t = (t >> 16) | (t << 16);
    t = ((t >> 8) & 0x00FF00FF) | ((t & 0x00FF00FF) << 8);
    return ((t >> 4) & 0x0F0F0F0F) | ((t & 0x0F0F0F0F) << 4);
}

// The line pixels of each 16-colour palette, entry 0 transparent, filled on first use.
struct BankColors {
    u32 built = 0;
    u32 color[16][16];
    const u32* bank(u32 b, u32 pixelBits) {
        if (!(built & (1u << b))) {
            built |= 1u << b;
            color[b][0] = kTransparentPixel;
            for (u32 i = 1; i < 16; i++)
                color[b][i] = backgroundColor(b * 16 + i) | pixelBits;
        }
        return color[b];
    }
};

inline u32 mapEntry(const TextLine& t, u32 tileX) {
    return readLe16(t.mapRow + (tileX & 32) * 64 + (tileX & 31) * 2);
}

// Draws the row of a map entry into out[0..7]; returns whether a texel is opaque. Marks
// the block of the tile read in blocks, and the 32-byte unit of the row read.
template <bool Colors256>
inline bool drawTextRow(const TextLine& t, u32 entry, BankColors& banks, u64& blocks,
                        u32* __restrict out) {
    const u32 tile = entry & 0x3FF;
    const u32 fy = (entry & 0x800) ? 7 - t.tileY : t.tileY;
    const u32 at = t.charOffset + tile * (Colors256 ? 64 : 32);
    if (at >= kBackgroundVramSize) {
        // Background tiles never come from sprite video RAM: the hardware shows nothing.
        for (int i = 0; i < 8; i++)
            out[i] = kTransparentPixel;
        return false;
    }
    // A tile lies within one block, a tile row within one unit.
    const u32 read = at + fy * (Colors256 ? 8 : 4);
    blocks |= u64(1) << (at >> 10);
    textTileUnitsRead[at >> 10] |= 1u << ((read >> 5) & 31);
    if constexpr (Colors256) {
        const u8* texels = t.charBase + tile * 64 + fy * 8;
        u64 row = u64(readLe32(texels)) | u64(readLe32(texels + 4)) << 32;
        if (!row) {
            for (int i = 0; i < 8; i++)
                out[i] = kTransparentPixel;
            return false;
        }
        if (entry & 0x400) row = __builtin_bswap64(row);
        for (int i = 0; i < 8; i++) {
            const u32 index = u32(row >> (i * 8)) & 0xFF;
            const u32 color = backgroundColor(index) | t.pixelBits;
            out[i] = index ? color : kTransparentPixel;
        }
        return true;
    } else {
        u32 row = readLe32(t.charBase + tile * 32 + fy * 4);
        if (!row) {
            for (int i = 0; i < 8; i++)
                out[i] = kTransparentPixel;
            return false;
        }
        if (entry & 0x400) row = mirrorNibbles(row);
        const u32* colors = banks.bank(entry >> 12, t.pixelBits);
        for (int i = 0; i < 8; i++)
            out[i] = colors[(row >> (i * 4)) & 0xF];
        return true;
    }
}

// Whole rows go straight to the line; the rows cut by the scroll at either end are drawn
// aside and their visible part copied. A whole row whose map entry is the one of the row
// before repeats its pixels: maps are mostly runs of one entry, blank ones above all.
template <bool Colors256> bool drawTextLine(const TextLine& line0, u32 hofs, u32* line) {
    const TextLine t = line0; // a copy the line stores cannot alias
    BankColors banks;
    u64 blocks = 0;
    bool opaque = false;
    const u32 tileMask = t.tileMask;
    u32 tileX = (hofs >> 3) & tileMask;
    const int cut = int(hofs & 7);
    int x = 0;
    if (cut) {
        u32 row[8];
        drawTextRow<Colors256>(t, mapEntry(t, tileX), banks, blocks, row);
        for (int i = cut; i < 8; i++) {
            line[i - cut] = row[i];
            opaque |= row[i] != kTransparentPixel;
        }
        x = 8 - cut;
        tileX = (tileX + 1) & tileMask;
    }
    u32 lastEntry = 0x10000; // no map entry
    while (x + 8 <= 240) {
        // The entries up to the end of the line or of the screen block lie side by side.
        const u32 column = tileX & 31;
        const int rows = std::min((240 - x) / 8, int(32 - column));
        const u8* entries = t.mapRow + (tileX & 32) * 64 + column * 2;
        for (int i = 0; i < rows; i++, x += 8) {
            const u32 entry = readLe16(entries + i * 2);
            if (entry == lastEntry) {
                std::memcpy(line + x, line + x - 8, 8 * sizeof(u32));
                continue;
            }
            lastEntry = entry;
            opaque |= drawTextRow<Colors256>(t, entry, banks, blocks, line + x);
        }
        tileX = (tileX + u32(rows)) & tileMask;
    }
    if (x < 240) {
        u32 row[8];
        drawTextRow<Colors256>(t, mapEntry(t, tileX), banks, blocks, row);
        for (int i = 0; x + i < 240; i++) {
            line[x + i] = row[i];
            opaque |= row[i] != kTransparentPixel;
        }
    }
    textTileBlocksRead |= blocks;
    return opaque;
}

} // namespace

bool gbaDrawTextBackground(u16 control, u16 hofs, u16 vofs, u32* line) {
    const u32 width = (control & 0x4000) ? 512 : 256;
    const u32 height = (control & 0x8000) ? 512 : 256;
    u32 bgY = (vofs + VCOUNT) & (height - 1);
    if (control & 0x40) {
        const u32 m = VCOUNT % verticalMosaicSize();
        if (m) bgY = (vofs + VCOUNT - m) & (height - 1);
    }
    TextLine t;
    t.charOffset = ((control >> 2) & 3) * 0x4000;
    t.charBase = vramBuffer + t.charOffset;
    const u32 screenBase = ((control >> 8) & 0x1F) * 0x800;
    const u32 lowerBlock = bgY >= 256 ? (width == 512 ? 2 : 1) : 0;
    const u32 mapRow = screenBase + lowerBlock * 0x800 + ((bgY & 255) >> 3) * 64;
    t.mapRow = vramBuffer + mapRow;
    // The line's entries: a row of the screen block, and of the one to its right.
    for (u32 at = mapRow; at <= mapRow + (width == 512 ? 0x800 : 0); at += 0x800) {
        if (textMapRowsRead < kMaxTextMapRows) textMapRows[textMapRowsRead] = u16(at >> 6);
        if (textMapRowsRead <= kMaxTextMapRows) textMapRowsRead++;
    }
    t.pixelBits = u32(control & 3) << 25 | kBackgroundBit;
    t.tileY = bgY & 7;
    t.tileMask = width / 8 - 1;
    const bool opaque =
        (control & 0x80) ? drawTextLine<true>(t, hofs, line) : drawTextLine<false>(t, hofs, line);
    applyHorizontalMosaic(control, line);
    return opaque;
}

void gbaDrawAffineBackground(u16 control, u16 xLow, u16 xHigh, u16 yLow, u16 yHigh, u16 pa, u16 pb,
                             u16 pc, u16 pd, int& currentX, int& currentY, int changed, u32* line) {
    const u32 sizeField = (control >> 14) & 3;
    const u32 size = 128u << sizeField;
    updateReference(changed, xLow, xHigh, yLow, yHigh, pb, pd, currentX, currentY);
    int sx, sy;
    mosaicStart(control, currentX, currentY, pb, pd, sx, sy);

    const u8* charBase = vramBuffer + ((control >> 2) & 3) * 0x4000;
    const u8* map = vramBuffer + ((control >> 8) & 0x1F) * 0x800;
    const u32 pixelBits = u32(control & 3) << 25 | kBackgroundBit;
    const bool wrap = control & 0x2000;
    const u32 stepX = u32(s32(s16(pa)));
    const u32 stepY = u32(s32(s16(pc)));
    for (int x = 0; x < 240; x++) {
        u32 tx = u32(sx >> 8);
        u32 ty = u32(sy >> 8);
        sx = int(u32(sx) + stepX);
        sy = int(u32(sy) + stepY);
        if (wrap) {
            tx &= size - 1;
            ty &= size - 1;
        } else if (tx >= size || ty >= size) { // negative values are huge unsigned
            line[x] = kTransparentPixel;
            continue;
        }
        const u32 tile = map[(tx >> 3) + ((ty >> 3) << (sizeField + 4))];
        const u32 index = charBase[tile * 64 + (ty & 7) * 8 + (tx & 7)];
        line[x] = index ? backgroundColor(index) | pixelBits : kTransparentPixel;
    }
    applyHorizontalMosaic(control, line);
}

void gbaDrawAffineBg2(int changed, u32* line) {
    gbaDrawAffineBackground(BG2CNT, BG2X_L, BG2X_H, BG2Y_L, BG2Y_H, BG2PA, BG2PB, BG2PC, BG2PD,
                            bg2CurrentX, bg2CurrentY, changed, line);
}

void gbaDrawMode3Bitmap(int changed) {
    updateBg2Reference(changed);
    int sx, sy;
    bitmapStart(false, sx, sy);
    const u32 pixelBits = u32(BG2CNT & 3) << 25 | kBackgroundBit;
    drawBitmap(sx, sy, 240, 160, [pixelBits](u32 tx, u32 ty) {
        return readLe16(vramBuffer + (ty * 240 + tx) * 2) | pixelBits;
    });
}

void gbaDrawMode4Bitmap(int changed) {
    updateBg2Reference(changed);
    int sx, sy;
    bitmapStart(true, sx, sy);
    const u32 pixelBits = u32(BG2CNT & 3) << 25 | kBackgroundBit;
    const u8* page = vramBuffer + ((DISPCNT & 0x10) ? 0xA000 : 0);
    drawBitmap(sx, sy, 240, 160, [pixelBits, page](u32 tx, u32 ty) {
        const u32 index = page[ty * 240 + tx];
        return index ? backgroundColor(index) | pixelBits : kTransparentPixel;
    });
}

void gbaDrawMode5Bitmap(int changed) {
    updateBg2Reference(changed);
    int sx, sy;
    bitmapStart(true, sx, sy);
    const u32 pixelBits = u32(BG2CNT & 3) << 25 | kBackgroundBit;
    const u8* page = vramBuffer + ((DISPCNT & 0x10) ? 0xA000 : 0);
    drawBitmap(sx, sy, 160, 128, [pixelBits, page](u32 tx, u32 ty) {
        return readLe16(page + (ty * 160 + tx) * 2) | pixelBits;
    });
}
