#pragma once

#include "gba/types.h"

// Interframe blenders: soften flicker by mixing the finished frame, in place, with earlier
// frames kept in three history buffers. Motion Blur mixes every pixel with the previous
// frame; Smart mixes only where the last four frames show the pixel flickering.

void blendMotionBlur16(u8* pixels, u32 pitch, int width, int height);
void blendMotionBlur32(u8* pixels, u32 pitch, int width, int height);
void blendSmart16(u8* pixels, u32 pitch, int width, int height);
void blendSmart32(u8* pixels, u32 pitch, int width, int height);
// The vector paths, chosen by mmxPathsEnabled: the pitch is width x 2 + 4 or width x 4 + 4
// and exactly width pixels of each row are mixed.
void blendMotionBlurMmx16(u8* pixels, int width, int height);
void blendMotionBlurMmx32(u8* pixels, int width, int height);
void blendSmartMmx16(u8* pixels, int width, int height);
void blendSmartMmx32(u8* pixels, int width, int height);

// Frees the history buffers (at exit); the next blended frame creates them again, zeroed.
void freeBlendHistory();

// Room for 322 x 242 pixels of 4 bytes each. A frame that does not fit is left unblended.
constexpr u32 kBlendHistoryBytes = 77924 * 4;
// The history, by role: frame N - 1, frame N - 2 and (Smart) frame N - 3 before the pass.
extern u8* blendLastFrame;
extern u8* blendFrameBeforeLast;
extern u8* blendIncomingFrame;
