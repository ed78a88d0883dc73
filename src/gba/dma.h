#pragma once

// The four DMA channels.

#include "gba/types.h"

enum DmaTrigger { DMA_IMMEDIATE = 0, DMA_VBLANK = 1, DMA_HBLANK = 2, DMA_SPECIAL = 3 };

extern u32 dmaSource[4];
extern u32 dmaDest[4];
extern int dmaUnitCount;

// The most transfer time `dmaTicksOwed` holds: far beyond a frame, far below overflow even
// with a full transfer of each channel added on top.
constexpr int kMaxDmaTicksOwed = 1 << 30;

void gbaCheckDma(int trigger, int channelMask);
void gbaRunDma(u32& source, u32& dest, int sourceStep, int destStep, int count, bool wide);
