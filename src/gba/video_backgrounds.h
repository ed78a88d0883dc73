#pragma once

// GBA video backgrounds.

#include "gba/types.h"

// Running reference points of the rotation/scaling and bitmap backgrounds (8 fraction
// bits), carried from line to line within a frame.
extern int bg2CurrentX;
extern int bg2CurrentY;
extern int bg3CurrentX;
extern int bg3CurrentY;

// What gbaDrawTextBackground read of video RAM since its caller cleared the counts: bit b of
// textTileBlocksRead for each 1 KB block b below 0x10000 it read tiles from, with bit u of
// textTileUnitsRead[b] for each 32-byte unit u of the block read (zero for the blocks not
// read), and the 64-byte map rows it read (their offsets / 64), textMapRowsRead of them; a
// count over kMaxTextMapRows means more rows than were listed.
extern u64 textTileBlocksRead;
extern u32 textTileUnitsRead[64];
constexpr int kMaxTextMapRows = 8; // two for each of four backgrounds
extern u16 textMapRows[kMaxTextMapRows];
extern int textMapRowsRead;

// Each drawer writes all 240 pixels of its line: background pixels (colour | priority
// << 25 | 0x01000000) or the transparent value. They read VCOUNT as the line drawn.

// Returns whether the line holds any opaque pixel.
bool gbaDrawTextBackground(u16 control, u16 hofs, u16 vofs, u32* line);

// changed: bit 0 reloads the current X from the reference registers, bit 1 Y; otherwise
// the point advances by PB, PD. The current point is updated in place.
void gbaDrawAffineBackground(u16 control, u16 xLow, u16 xHigh, u16 yLow, u16 yHigh, u16 pa, u16 pb,
                             u16 pc, u16 pd, int& currentX, int& currentY, int changed, u32* line);
// Mode 1's BG2: the same over the BG2 registers and reference point.
void gbaDrawAffineBg2(int changed, u32* line);

// BG2 of modes 3, 4 and 5 into the BG2 line, over bg2CurrentX and bg2CurrentY.
void gbaDrawMode3Bitmap(int changed);
void gbaDrawMode4Bitmap(int changed);
void gbaDrawMode5Bitmap(int changed);

// The 28-bit signed reference point of a BGnX or BGnY register pair.
inline int affineReference(u16 low, u16 high) {
    u32 v = u32(high & 0x7FF) << 16 | low;
    if (high & 0x800) v |= 0xF8000000;
    return int(v);
}
