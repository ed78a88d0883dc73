#pragma once

// Wait states and the ROM prefetch.

#include "gba/cpu/cpu_state.h"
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

// All forced inline: every instruction's fetch and every handler's data access takes one,
// and a call would cost more than the lookup.

namespace wait_detail {

constexpr u32 regionOf(u32 address) {
    return (address >> 24) & 0xF;
}
constexpr bool isRomRegion(u32 r) {
    return r >= 8 && r <= 13;
}
constexpr bool isInternalRegion(u32 r) {
    return r >= 2 && r <= 7;
}
[[gnu::always_inline]] inline void dropOne() {
    romPrefetchQueue = ((romPrefetchQueue & 0xFF) >> 1) | (romPrefetchQueue & ~0xFFu);
}
[[gnu::always_inline]] inline void dropTwo() {
    romPrefetchQueue = ((romPrefetchQueue & 0xFF) >> 2) | (romPrefetchQueue & ~0xFFu);
}

// Internal accesses give the prefetcher time to read ahead in the ROM.
[[gnu::always_inline]] inline int dataWait(u32 address, const u8* table) {
    const u32 r = regionOf(address);
    const int w = table[r];
    if (isInternalRegion(r)) {
        if (romPrefetchActive) {
            const int n = w ? w : 1;
            // A table loaded from a state may hold 32 or more: every bit is shifted out.
            romPrefetchQueue = n < 32 ? ((romPrefetchQueue + 1) << n) - 1 : ~0u;
        }
        return w;
    }
    romPrefetchQueue = 0;
    romPrefetchActive = 0;
    return w;
}

[[gnu::always_inline]] inline int fetchNonSeq(u32 r, const u8* nonSeqTable) {
    if (isRomRegion(r) && (romPrefetchQueue & 1)) {
        if (romPrefetchQueue & 2) {
            dropTwo();
            return 0;
        }
        dropOne();
        return waitStatesSeq16[r] - 1;
    }
    romPrefetchQueue = 0;
    return nonSeqTable[r];
}

} // namespace wait_detail

[[gnu::always_inline]] inline int waitDataNonSeq32(u32 address) {
    return wait_detail::dataWait(address, waitStatesNonSeq32);
}
[[gnu::always_inline]] inline int waitDataSeq32(u32 address) {
    return wait_detail::dataWait(address, waitStatesSeq32);
}
[[gnu::always_inline]] inline int waitDataNonSeq16(u32 address) {
    return wait_detail::dataWait(address, waitStatesNonSeq16);
}
[[gnu::always_inline]] inline int waitFetchNonSeq16(u32 address) {
    return wait_detail::fetchNonSeq(wait_detail::regionOf(address), waitStatesNonSeq16);
}
[[gnu::always_inline]] inline int waitFetchPcNonSeq32() {
    return wait_detail::fetchNonSeq(wait_detail::regionOf(armPipelinePc), waitStatesNonSeq32);
}
[[gnu::always_inline]] inline int waitFetchSeq16(u32 address) {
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
[[gnu::always_inline]] inline int waitFetchSeq32(u32 address) {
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

// The WAITCNT write effect.
void gbaWriteWaitControl(u16 value);

// The loops' start-of-instruction fold: a queue grown past its run keeps the marker only.
[[gnu::always_inline]] inline void foldPrefetchQueue(u32 fromBit) {
    romPrefetchActive = 0;
    if (romPrefetchQueue >> fromBit) romPrefetchQueue = (romPrefetchQueue & 0xFF) | 0x100;
}
// A handler that performs data accesses starts the prefetcher when the queue is empty.
[[gnu::always_inline]] inline void startDataPrefetch() {
    if (romPrefetchQueue == 0) romPrefetchActive = romPrefetchEnabled;
}
