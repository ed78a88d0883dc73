#pragma once

#include "gba/types.h"

// 2xSaI, Super 2xSaI and Super Eagle: each source pixel becomes a 2 x 2 block chosen from
// its 4 x 4 neighbourhood by equality tests and averages. Neighbours are read unclamped
// from the source: the border row above, the pixel before each row, the padding after it
// and the two rows after the picture.

void filter2xSai16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height);
void filter2xSai32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height);
void filterSuper2xSai16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterSuper2xSai32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterSuperEagle16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterSuperEagle32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);

// The vector line routines of the 16-bit filters (one source row, four pixels per step),
// used while mmxPathsEnabled is set. They keep in delta a copy of the source one row down
// and one pixel right and skip a group of four whose 7 x 4 neighbourhood equals it.
void filter2xSaiLineMmx(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow,
                        u32 dstPitch);
void filterSuper2xSaiLineMmx(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow,
                             u32 dstPitch);
void filterSuperEagleLineMmx(const u8* srcRow, u8* deltaRow, u32 srcPitch, int width, u8* dstRow,
                             u32 dstPitch);

// The pixel arithmetic, exposed for the tests: exact per-channel averages rounding down,
// with the masks of the current format (setUpFilterMasks).
u32 averagePixelPair(u32 a, u32 b);
u32 averageFourPixels(u32 a, u32 b, u32 c, u32 d);
u32 mixThreeToOne(u32 a, u32 b);
