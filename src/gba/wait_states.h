#pragma once

// Wait states and the ROM prefetch.

#include "gba/types.h"

// Wait ticks by address bits 27-24.
extern u8 waitStatesNonSeq16[16];
extern u8 waitStatesNonSeq32[16];
extern u8 waitStatesSeq16[16];
extern u8 waitStatesSeq32[16];

extern u32 romPrefetchQueue;
extern u8 romPrefetchActive;
extern u8 romPrefetchEnabled;
extern u8 romWaitsFixed;

int waitDataNonSeq32(u32 address);
int waitDataSeq32(u32 address);
int waitDataNonSeq16(u32 address);
int waitFetchNonSeq16(u32 address);
int waitFetchSeq16(u32 address);
int waitFetchSeq32(u32 address);
int waitFetchPcNonSeq32();

// The WAITCNT write effect.
void gbaWriteWaitControl(u16 value);

// The loops' start-of-instruction fold: a queue grown past its run keeps the marker only.
inline void foldPrefetchQueue(u32 fromBit) {
    romPrefetchActive = 0;
    if (romPrefetchQueue >> fromBit) romPrefetchQueue = (romPrefetchQueue & 0xFF) | 0x100;
}
// A handler that performs data accesses starts the prefetcher when the queue is empty.
inline void startDataPrefetch() {
    if (romPrefetchQueue == 0) romPrefetchActive = romPrefetchEnabled;
}
