#pragma once

#include "gba/types.h"

// Bilinear and Bilinear Plus: each pixel averaged with its right, lower and lower-right
// neighbours (the last column and row with themselves). The channels sit at colorShiftRed,
// colorShiftGreen and colorShiftBlue, five bits each.

void filterBilinear16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterBilinear32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterBilinearPlus16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                          int height);
void filterBilinearPlus32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                          int height);

// Row buffers: red, green, blue triples of 5-bit values times 8. A row needs width + 1.
constexpr int kBilinearRowTriples = 322;
// Fills triples entries: width pixels, then the last one repeated.
void expandRowToRgb16(const u8* row, int width, u8* buffer, int triples);
void expandRowToRgb32(const u8* row, int width, u8* buffer, int triples);
