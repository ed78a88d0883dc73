// Wait states and the ROM prefetch.

#include "gba/wait_states.h"

// Start-up values; a reset keeps whatever the last WAITCNT write or state load left.
u8 waitStatesNonSeq16[16] = {0, 0, 2, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 0};
u8 waitStatesNonSeq32[16] = {0, 0, 5, 0, 0, 1, 1, 0, 7, 7, 9, 9, 13, 13, 4, 0};
u8 waitStatesSeq16[16] = {0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 4, 4, 8, 8, 4, 0};
u8 waitStatesSeq32[16] = {0, 0, 5, 0, 0, 1, 1, 0, 5, 5, 9, 9, 17, 17, 4, 0};

u32 romPrefetchQueue = 0;  // not saved: survives resets and loads by design
u8 romPrefetchActive = 0;  // not saved: per-instruction
u8 romPrefetchEnabled = 0; // not saved: follows the last WAITCNT write executed
u8 romWaitsFixed = 0;      // saved in states

void gbaWriteWaitControl(u16 value) {
    static constexpr u8 kFirstAccess[4] = {4, 3, 2, 8};
    const u8 sram = kFirstAccess[value & 3];
    waitStatesNonSeq16[14] = waitStatesSeq16[14] = sram;
    waitStatesNonSeq32[14] = waitStatesSeq32[14] = u8(2 * sram + 1);
    for (int r = 8; r <= 13; r++) {
        if (romWaitsFixed) {
            waitStatesNonSeq16[r] = 3;
            waitStatesSeq16[r] = 1;
            continue;
        }
        switch (r) {
        case 8:
        case 9:
            waitStatesNonSeq16[r] = kFirstAccess[(value >> 2) & 3];
            waitStatesSeq16[r] = (value & 0x10) ? 1 : 2;
            break;
        case 10:
        case 11:
            waitStatesNonSeq16[r] = kFirstAccess[(value >> 5) & 3];
            waitStatesSeq16[r] = (value & 0x80) ? 1 : 4;
            break;
        default:
            waitStatesNonSeq16[r] = kFirstAccess[(value >> 8) & 3];
            waitStatesSeq16[r] = (value & 0x400) ? 1 : 8;
            break;
        }
    }
    for (int r = 8; r <= 13; r++) {
        waitStatesNonSeq32[r] = u8(waitStatesNonSeq16[r] + waitStatesSeq16[r] + 1);
        waitStatesSeq32[r] = u8(2 * waitStatesSeq16[r] + 1);
    }
    romPrefetchActive = 0;
    romPrefetchQueue = 0;
    romPrefetchEnabled = (value >> 14) & 1;
}
