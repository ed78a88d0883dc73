#pragma once

// Helpers every handler family shares: r15 writes with the pipeline refill, and the
// condition flags of additions and subtractions.

#include "gba/cpu/cpu_state.h"
#include "gba/memory_bus.h"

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

// Refills for whichever state inArmState names.
[[gnu::always_inline]] inline void refillPipelineForState(u32 target) {
    if (inArmState)
        armRefillPipeline(target);
    else
        thumbRefillPipeline(target);
}

inline void setNZ(u32 result) {
    armFlagN = u8(result >> 31);
    armFlagZ = result == 0;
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
