#pragma once

#include "gba/types.h"

// The hq family: each source pixel's eight neighbours are classed as alike or different
// from it, and a rule table of 256 patterns says how each output pixel of its 2 x 2
// (HQ2x, HQ2xS, LQ2x) or 3 x 3 (HQ3x, HQ3xS) block mixes the pixel with its neighbours.
// None of them uses delta. HQ2xS and 16-bit HQ3xS read the pixels stored next to the
// picture (the border row, the padding, the pixel before each row).

void filterHq2x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                  int height);
void filterHq2x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                  int height);
void filterHq2xS16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height);
void filterHq2xS32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height);
void filterLq2x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                  int height);
void filterLq2x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                  int height);
void filterHq3x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                  int height);
void filterHq3x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                  int height);
void filterHq3xS16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height);
void filterHq3xS32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                   int height);

// One source row of the 2x filters: 2 x width pixels into each of the two target rows.
void runHq2xKernel16(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width);
void runHq2xKernel32(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width);
void runHq2xSKernel16(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                      int width);
void runHq2xSKernel32(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                      int width);
void runLq2xKernel16(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width);
void runLq2xKernel32(u8* top, u8* bottom, const u8* above, const u8* row, const u8* below,
                     int width);

// The rule tables, for the tests. The 2x table gives the code ('a' to 'l') of the
// top-left pixel for each pattern; the 3x tables give the corner code (c00) and the edge
// code (c01). Pattern bits: 0 NW, 1 N, 2 NE, 3 W, 4 E, 5 SW, 6 S, 7 SE.
char hq2xRuleCode(int pattern);
char hq3xCornerCode(int pattern);
char hq3xEdgeCode(int pattern);
// The code each output pixel of a block takes for a pattern, through its mirroring
// (2x: 0 TL, 1 TR, 2 BL, 3 BR; 3x: cell row * 3 + column, the centre giving 0).
char hq2xCellCode(int pixel, int pattern);
char hq3xCellCode(int cell, int pattern);
