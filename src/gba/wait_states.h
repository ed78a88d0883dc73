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
// Inline: every instruction's fetch goes through one of them.
inline int waitFetchSeq16(u32 address) {
    const u32 r = (address >> 24) & 0xF;
    if (r < 8 || r > 13) {
        romPrefetchQueue = 0;
        return waitStatesSeq16[r];
    }
    if (romPrefetchQueue & 1) {
        romPrefetchQueue = ((romPrefetchQueue & 0xFF) >> 1) | (romPrefetchQueue & ~0xFFu);
        return 0;
    }
    if (romPrefetchQueue > 0xFF) {
        romPrefetchQueue = 0;
        return waitStatesNonSeq16[r];
    }
    return waitStatesSeq16[r];
}
inline int waitFetchSeq32(u32 address) {
    const u32 r = (address >> 24) & 0xF;
    if (r < 8 || r > 13) return waitStatesSeq32[r];
    if (romPrefetchQueue & 1) {
        if (romPrefetchQueue & 2) {
            romPrefetchQueue = ((romPrefetchQueue & 0xFF) >> 2) | (romPrefetchQueue & ~0xFFu);
            return 0;
        }
        romPrefetchQueue = ((romPrefetchQueue & 0xFF) >> 1) | (romPrefetchQueue & ~0xFFu);
        return waitStatesSeq16[r];
    }
    if (romPrefetchQueue > 0xFF) {
        romPrefetchQueue = 0;
        return waitStatesNonSeq32[r];
    }
    return waitStatesSeq32[r];
}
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
