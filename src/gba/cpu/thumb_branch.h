#pragma once

// Thumb branches: the fourteen conditional branches, SWI, B and the two halves of the
// long branch with link. Included only through thumb_families.h.

#include "gba/bios_calls.h"
#include "gba/cpu/cpu_common.h"
#include "gba/wait_states.h"

// Condition codes 0x0-0xD of opcode bits 11-8.
template <int Cond> bool thumbConditionHolds() {
    if constexpr (Cond == 0x0)
        return armFlagZ;
    else if constexpr (Cond == 0x1)
        return !armFlagZ;
    else if constexpr (Cond == 0x2)
        return armFlagC;
    else if constexpr (Cond == 0x3)
        return !armFlagC;
    else if constexpr (Cond == 0x4)
        return armFlagN;
    else if constexpr (Cond == 0x5)
        return !armFlagN;
    else if constexpr (Cond == 0x6)
        return armFlagV;
    else if constexpr (Cond == 0x7)
        return !armFlagV;
    else if constexpr (Cond == 0x8)
        return armFlagC && !armFlagZ;
    else if constexpr (Cond == 0x9)
        return !armFlagC || armFlagZ;
    else if constexpr (Cond == 0xA)
        return armFlagN == armFlagV;
    else if constexpr (Cond == 0xB)
        return armFlagN != armFlagV;
    else if constexpr (Cond == 0xC)
        return !armFlagZ && armFlagN == armFlagV;
    else
        return armFlagZ || armFlagN != armFlagV;
}

// Sign-extends the low Bits bits of v.
template <int Bits> constexpr u32 thumbSignExtend(u32 v) {
    constexpr u32 sign = 1u << (Bits - 1);
    v &= (sign << 1) - 1;
    return (v ^ sign) - sign;
}

// A refill's three fetches with the queue empty: each takes its table wait and the queue
// stays empty, in whichever order they come.
[[gnu::always_inline]] inline int emptyQueueBranchTicks16(u32 target) {
    const u32 r = wait_detail::regionOf(target);
    return 3 + waitStatesNonSeq16[r] + 2 * waitStatesSeq16[r];
}

// Slots 0x340-0x377: Bcc by a signed byte of halfwords.
template <int Slot> int thumbConditionalBranch(u32 opcode) {
    constexpr int cond = (Slot >> 2) & 15;
    if (!thumbConditionHolds<cond>()) return 0;
    const u32 target = armRegisterFile[15] + thumbSignExtend<8>(opcode) * 2;
    // The refill reads no wait state, so the waits come first.
    if (romPrefetchQueue == 0) [[likely]] {
        return thumbRefillPipelineThen(target, emptyQueueBranchTicks16(target));
    }
    // This order of the three fetch waits decides how a non-empty queue is used up.
    const int seq1 = waitFetchSeq16(target);
    const int seq2 = waitFetchSeq16(target);
    const int nonSeq = waitFetchNonSeq16(target);
    romPrefetchQueue = 0;
    return thumbRefillPipelineThen(target, 3 + seq1 + seq2 + nonSeq);
}

// The refill and ticks of B and of the long branch's second half.
inline int thumbBranchTo(u32 target) {
    if (romPrefetchQueue == 0) [[likely]] {
        return thumbRefillPipelineThen(target, emptyQueueBranchTicks16(target));
    }
    const int nonSeq = waitFetchNonSeq16(target);
    const int seq1 = waitFetchSeq16(target);
    const int seq2 = waitFetchSeq16(target);
    romPrefetchQueue = 0;
    return thumbRefillPipelineThen(target, 3 + nonSeq + seq1 + seq2);
}

// Slots 0x37C-0x37F: SWI with the comment in bits 7-0.
template <int Slot> int thumbSoftwareInterrupt(u32 opcode) {
    // The exception vector's fetches, at address 0 whatever the instruction's address.
    const int nonSeq = waitFetchNonSeq16(0);
    const int seq1 = waitFetchSeq16(0);
    const int seq2 = waitFetchSeq16(0);
    romPrefetchQueue = 0;
    dispatchBiosCall(int(opcode & 0xFF));
    return 3 + nonSeq + seq1 + seq2;
}

// Slots 0x380-0x39F: B by a signed 11-bit count of halfwords.
template <int Slot> int thumbBranch(u32 opcode) {
    return thumbBranchTo(armRegisterFile[15] + thumbSignExtend<11>(opcode) * 2);
}

// Slots 0x3C0-0x3FF: the long branch's first half (0x3C0-0x3DF, the offset's sign in
// bit 10 fixed by the slot) and second half (0x3E0-0x3FF).
template <int Slot> int thumbBranchLink(u32 opcode) {
    constexpr bool suffix = Slot >= 0x3E0;
    constexpr bool negative = Slot >= 0x3D0;
    if constexpr (!suffix) {
        u32 high = opcode & 0x7FF;
        if constexpr (negative) high |= ~0x7FFu;
        armRegisterFile[14] = armRegisterFile[15] + (high << 12);
        // With the queue empty the sequential fetch takes its table wait in every region.
        if (romPrefetchQueue == 0) [[likely]]
            return 1 + waitStatesSeq16[wait_detail::regionOf(armPipelinePc)];
        return 1 + waitFetchSeq16(armPipelinePc);
    } else {
        const u32 target = (armRegisterFile[14] + (opcode & 0x7FF) * 2) & ~1u;
        armRegisterFile[14] = (armRegisterFile[15] - 2) | 1;
        return thumbBranchTo(target);
    }
}
