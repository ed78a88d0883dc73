#pragma once

// Helpers every handler family shares: r15 writes with the pipeline refill, the condition
// flags of additions and subtractions, and block transfers on work RAM.

#include "gba/cpu/cpu_state.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"

// Writes r15 in ARM state and refills the pipeline through the fetch window.
[[gnu::always_inline]] inline void armRefillPipeline(u32 target) {
    target &= ~3u;
    armPipelinePc = target;
    armRegisterFile[15] = target + 4;
    fetchOpcodeWordPair(target, armPipeline);
}

// Writes r15 in Thumb state and refills the pipeline through the fetch window.
[[gnu::always_inline]] inline void thumbRefillPipeline(u32 target) {
    target &= ~1u;
    armPipelinePc = target;
    armRegisterFile[15] = target + 2;
    fetchOpcodeHalfPair(target, armPipeline);
}

// thumbRefillPipeline for a handler that returns ticks once the pipeline is full: a refill
// outside the fetch window ends in a call that returns them, so the common path keeps no
// register across a call.
[[gnu::noinline]] inline int thumbRefillPipelineMiss(u32 target, int ticks) {
    fetchOpcodeHalfPairMiss(target, armPipeline);
    return ticks;
}
[[gnu::always_inline]] inline int thumbRefillPipelineThen(u32 target, int ticks) {
    target &= ~1u;
    armPipelinePc = target;
    armRegisterFile[15] = target + 2;
    const u32 offset = target - fetchWindowStart;
    if (u64(offset) + 4 <= fetchWindowSize) [[likely]] {
        armPipeline[0] = readLe16(fetchWindowHost + offset);
        armPipeline[1] = readLe16(fetchWindowHost + offset + 2);
        return ticks;
    }
    return thumbRefillPipelineMiss(target, ticks);
}

// Refills for whichever state inArmState names.
[[gnu::always_inline]] inline void refillPipelineForState(u32 target) {
    if (inArmState)
        armRefillPipeline(target);
    else
        thumbRefillPipeline(target);
}

// waitFetchNonSeq16(armPipelinePc) and waitFetchPcNonSeq32() with the queue tested first:
// without a halfword ready at its head, the next opcode's fetch in any region takes its
// table wait and empties the queue, so the region needs no test of its own.
[[gnu::always_inline]] inline int thumbPcFetchNonSeq16() {
    if (!(romPrefetchQueue & 1)) [[likely]] {
        romPrefetchQueue = 0;
        return waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
    }
    return waitFetchNonSeq16(armPipelinePc);
}
[[gnu::always_inline]] inline int armPcFetchNonSeq32() {
    if (!(romPrefetchQueue & 1)) [[likely]] {
        romPrefetchQueue = 0;
        return waitStatesNonSeq32[wait_detail::regionOf(armPipelinePc)];
    }
    return waitFetchPcNonSeq32();
}

// Whether the prefetcher is off with its queue empty, as in a program that never enables
// it. An access to plain memory then keeps it so: the prefetcher's start finds it off, no
// wait grows the queue and every fetch after it takes its table wait.
[[gnu::always_inline]] inline bool prefetcherIdle() {
    return (romPrefetchQueue | romPrefetchEnabled) == 0;
}

// On x86 the flags come from the host's own flags, whose sign, zero, carry (inverted for a
// subtraction: the borrow) and overflow mean what the processor's N, Z, C and V mean: one
// host instruction and a store per flag.
inline void setNZ(u32 result) {
#if defined(__x86_64__) || defined(__i386__)
    bool n, z;
    asm("testl %[r], %[r]" : "=@ccs"(n), "=@ccz"(z) : [r] "r"(result));
    armFlagN = n;
    armFlagZ = z;
#else
    armFlagN = u8(result >> 31);
    armFlagZ = result == 0;
#endif
}

inline u32 addWithFlags(u32 a, u32 b, u32 carryIn) {
    const u64 wide = u64(a) + u64(b) + carryIn;
    const u32 r = u32(wide);
    setNZ(r);
    armFlagC = u8(wide >> 32);
    armFlagV = u8(((~(a ^ b) & (a ^ r)) >> 31) & 1);
    return r;
}

// a - b - (1 - carryIn): C is the inverted borrow.
inline u32 subWithFlags(u32 a, u32 b, u32 carryIn) {
    return addWithFlags(a, ~b, carryIn);
}

// addWithFlags(a, b, 0) and subWithFlags(a, b, 1), the forms with no carry in, through
// the overflow builtins, which the host computes with one addition or subtraction.
inline u32 addFlags(u32 a, u32 b) {
#if defined(__x86_64__) || defined(__i386__)
    bool n, z, c, v;
    asm("addl %[b], %[a]"
        : [a] "+r"(a), "=@ccs"(n), "=@ccz"(z), "=@ccc"(c), "=@cco"(v)
        : [b] "ri"(b));
    armFlagN = n;
    armFlagZ = z;
    armFlagC = c;
    armFlagV = v;
    return a;
#else
    u32 r;
    s32 signedResult;
    armFlagC = __builtin_add_overflow(a, b, &r);
    armFlagV = __builtin_add_overflow(s32(a), s32(b), &signedResult);
    setNZ(r);
    return r;
#endif
}
inline u32 subFlags(u32 a, u32 b) {
#if defined(__x86_64__) || defined(__i386__)
    bool n, z, c, v;
    asm("subl %[b], %[a]"
        : [a] "+r"(a), "=@ccs"(n), "=@ccz"(z), "=@ccae"(c), "=@cco"(v)
        : [b] "ri"(b));
    armFlagN = n;
    armFlagZ = z;
    armFlagC = c;
    armFlagV = v;
    return a;
#else
    u32 r;
    s32 signedResult;
    armFlagC = !__builtin_sub_overflow(a, b, &r);
    armFlagV = __builtin_sub_overflow(s32(a), s32(b), &signedResult);
    setNZ(r);
    return r;
#endif
}

// The data wait of an access known to lie in an internal region (2-7), as waitDataNonSeq32
// and its kin give it there: the region needs no test.
[[gnu::always_inline]] inline int internalDataWait(u32 region, const u8* table) {
    const int w = table[region];
    if (romPrefetchActive) {
        const int n = w ? w : 1;
        romPrefetchQueue = n < 32 ? ((romPrefetchQueue + 1) << n) - 1 : ~0u;
    }
    return w;
}

// A block of words on one work RAM page while no memory hook listens: its accesses have no
// side effect, so they go straight to the host block and the waits are summed at once.
struct RamBlock {
    u8* host;
    u32 mask;
};

// Whether the count words from address (word-aligned, count at least 1) lie on one work RAM
// page with no hook listening; fills block when so.
[[gnu::always_inline]] inline bool ramBlockOf(u32 address, u32 count, RamBlock& block) {
    const u32 page = address >> 24;
    if (memoryHooksActive || page != (address + 4 * (count - 1)) >> 24) return false;
    if (page == 0x03) {
        block = {iramBuffer, 0x7FFC};
        return true;
    }
    if (page == 0x02) {
        block = {wramBuffer, 0x3FFFC};
        return true;
    }
    return false;
}

// The ticks of a block transfer's word waits (1 + the data wait each) over count words of
// an internal page, the first non-sequential, with the prefetcher's growth word by word.
// A word of n ticks (at least 1) takes the queue q to ((q + 1) << n) - 1, so q + 1 is
// doubled once a tick, modulo 2^32: the whole block shifts it by the sum of the words' n,
// and 32 or more leave every bit set.
[[gnu::always_inline]] inline int ramBlockWaits(u32 address, u32 count) {
    const u32 region = wait_detail::regionOf(address);
    const int nonSeq = waitStatesNonSeq32[region];
    const int seq = waitStatesSeq32[region];
    if (romPrefetchActive) {
        const u32 shift = u32(nonSeq ? nonSeq : 1) + u32(seq ? seq : 1) * (count - 1);
        romPrefetchQueue = shift < 32 ? ((romPrefetchQueue + 1) << shift) - 1 : ~0u;
    }
    return int(count) + nonSeq + seq * int(count - 1);
}

// ramBlockWaits with the prefetcher's start before it, cheaper while the prefetcher is idle.
[[gnu::always_inline]] inline int ramBlockStartWaits(u32 address, u32 count) {
    if (prefetcherIdle()) [[likely]] {
        romPrefetchActive = 0;
        const u32 region = wait_detail::regionOf(address);
        return int(count) + waitStatesNonSeq32[region] + waitStatesSeq32[region] * int(count - 1);
    }
    startDataPrefetch();
    return ramBlockWaits(address, count);
}
