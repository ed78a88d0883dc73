#pragma once

#include "gba/types.h"

// Scale2x: each corner of a pixel's 2 x 2 block repeats the pixel or takes the colour of
// the two neighbours meeting at that corner. Edges repeat the edge pixels; the border row
// and the padding are never read.

void filterScale2x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                     int height);
void filterScale2x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                     int height);

// One output row from the current row and its vertical neighbours (swapped for the lower
// row of each block). The vector forms give the same pixels.
void scale2xRow16(u16* out, const u16* above, const u16* row, const u16* below, int width);
void scale2xRow32(u32* out, const u32* above, const u32* row, const u32* below, int width);
void scale2xRowMmx16(u16* out, const u16* above, const u16* row, const u16* below, int width);
void scale2xRowMmx32(u32* out, const u32* above, const u32* row, const u32* below, int width);
