#pragma once

// armMultiplyHandlers: MUL, MLA and the four long multiplies, with and without S.

#include "gba/cpu/cpu_common.h"
#include "gba/wait_states.h"

namespace arm_mul {

// Internal cycles of the multiplier's early termination, from the magnitude of Rs.
inline int multiplierCycles(u32 rs) {
    if (rs >> 31) rs = ~rs;
    if ((rs >> 8) == 0) return 0;
    if ((rs >> 16) == 0) return 1;
    if ((rs >> 24) == 0) return 2;
    return 3;
}

// The internal cycles let the prefetcher fill an empty queue, one bit per cycle.
inline int chargeMultiply(u32 rs) {
    const int m = multiplierCycles(rs);
    if (romPrefetchQueue == 0) romPrefetchQueue = (1u << m) - 1;
    return m + 1 + waitFetchPcNonSeq32();
}

} // namespace arm_mul

template <int Slot> int armMultiply(u32 opcode) {
    constexpr int kOp = (Slot >> 5) & 7; // bits 23-21: long, signed, accumulate
    constexpr bool kS = (Slot >> 4) & 1;
    constexpr bool kLong = kOp & 4;
    constexpr bool kSigned = kOp & 2;
    constexpr bool kAccumulate = kOp & 1;

    const u32 rm = armRegisterFile[opcode & 0xF];
    const u32 rs = armRegisterFile[(opcode >> 8) & 0xF];
    const int rdHi = (opcode >> 16) & 0xF; // Rd of the 32-bit forms
    const int rdLo = (opcode >> 12) & 0xF; // Rn of MLA
    if constexpr (!kLong) {
        u32 result = rm * rs;
        if constexpr (kAccumulate) result += armRegisterFile[rdLo];
        armRegisterFile[rdHi] = result;
        if constexpr (kS) setNZ(result);
    } else {
        u64 product;
        if constexpr (kSigned)
            product = u64(s64(s32(rm)) * s64(s32(rs)));
        else
            product = u64(rm) * u64(rs);
        if constexpr (kAccumulate)
            product += u64(armRegisterFile[rdHi]) << 32 | armRegisterFile[rdLo];
        armRegisterFile[rdLo] = u32(product);
        armRegisterFile[rdHi] = u32(product >> 32);
        if constexpr (kS) {
            armFlagN = u8(armRegisterFile[rdHi] >> 31);
            armFlagZ = armRegisterFile[rdHi] == 0 && armRegisterFile[rdLo] == 0;
        }
    }
    return arm_mul::chargeMultiply(rs);
}
