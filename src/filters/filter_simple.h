#pragma once

#include "gba/types.h"

// The cheap scalers: pixel replication (Simple), replication with darkened cell edges
// (Pixelate), a television look (TV Mode), black lines between rows (Scanlines) and a
// doubling that mixes each frame with the previous one (Motion Blur, kept in delta).

void filterSimple2x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterSimple2x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterSimple3x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterSimple3x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterSimple4x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
void filterSimple4x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                      int height);
// 16 bits: a pixel pair is redrawn only when it or the pair to its right changed since
// the copy in delta; 32 bits: every pixel, delta untouched.
void filterPixelate2x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterPixelate2x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterPixelate3x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterPixelate3x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterPixelate4x16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterPixelate4x32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterTvMode16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                    int height);
void filterTvMode32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                    int height);
void filterScanlines16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                       int height);
void filterScanlines32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                       int height);
void filterMotionBlur16(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);
void filterMotionBlur32(const u8* src, u32 srcPitch, u8* delta, u8* dst, u32 dstPitch, int width,
                        int height);

// Channel arithmetic from pixelLowBitMask, one pixel at a time. At 32 bits the halving
// masks work per byte, so a pixel whose low channel bits are set (a blended frame) never
// carries a bit into the next channel.
u32 halfPixel16(u32 p);
u32 quarterPixel16(u32 p);
u32 meanPixels16(u32 a, u32 b);
u32 halfSumPixels16(u32 a, u32 b);
u32 halfPixel32(u32 p);
u32 quarterPixel32(u32 p);
u32 meanPixels32(u32 a, u32 b);
u32 halfSumPixels32(u32 a, u32 b);
