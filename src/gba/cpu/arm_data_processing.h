#pragma once

// armDataProcessingHandlers: the sixteen ALU operations, specialised on the operation,
// the S bit and the operand form of their slot.

#include "gba/cpu/arm_shifter.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu_modes.h"
#include "gba/wait_states.h"

namespace arm_dp {

enum : int {
    kAnd,
    kEor,
    kSub,
    kRsb,
    kAdd,
    kAdc,
    kSbc,
    kRsc,
    kTst,
    kTeq,
    kCmp,
    kCmn,
    kOrr,
    kMov,
    kBic,
    kMvn,
};

constexpr bool isLogical(int op) {
    return op == kAnd || op == kEor || op == kTst || op == kTeq || op == kOrr || op == kMov ||
           op == kBic || op == kMvn;
}

// a + b + carryIn, setting N, Z, C and V from the one 32-bit operation when asked. The forms
// with no carry in take addFlags and subFlags.
inline u32 add(u32 a, u32 b, u32 carryIn, bool setFlags) {
    return setFlags ? addWithFlags(a, b, carryIn) : a + b + carryIn;
}

template <int Op> inline u32 compute(u32 a, u32 b, bool setFlags, u8 shifterCarry) {
    u32 r = 0;
    if constexpr (Op == kAnd || Op == kTst)
        r = a & b;
    else if constexpr (Op == kEor || Op == kTeq)
        r = a ^ b;
    else if constexpr (Op == kOrr)
        r = a | b;
    else if constexpr (Op == kMov)
        r = b;
    else if constexpr (Op == kBic)
        r = a & ~b;
    else if constexpr (Op == kMvn)
        r = ~b;
    else if constexpr (Op == kSub || Op == kCmp)
        return setFlags ? subFlags(a, b) : a - b;
    else if constexpr (Op == kRsb)
        return setFlags ? subFlags(b, a) : b - a;
    else if constexpr (Op == kAdd || Op == kCmn)
        return setFlags ? addFlags(a, b) : a + b;
    else if constexpr (Op == kAdc)
        return add(a, b, armFlagC, setFlags);
    else if constexpr (Op == kSbc)
        return add(a, ~b, armFlagC, setFlags);
    else if constexpr (Op == kRsc)
        return add(b, ~a, armFlagC, setFlags);
    if (setFlags) {
        setNZ(r);
        armFlagC = shifterCarry;
    }
    return r;
}

} // namespace arm_dp

template <int Slot> int armDataProcessing(u32 opcode) {
    using namespace arm_dp;
    constexpr bool kImmediate = (Slot >> 9) & 1;
    constexpr int kOp = (Slot >> 5) & 0xF;
    constexpr bool kS = (Slot >> 4) & 1;
    constexpr int kShiftType = (Slot >> 1) & 3;
    constexpr bool kRegisterAmount = !kImmediate && (Slot & 1);
    constexpr bool kCompare = kOp >= kTst && kOp <= kCmn;
    constexpr bool kReadsRn = kOp != kMov && kOp != kMvn;

    u8 carry = armFlagC;
    u32 b;
    if constexpr (kImmediate) {
        b = rotatedImmediate(opcode, carry);
    } else if constexpr (kRegisterAmount) {
        const u32 s = armRegisterFile[(opcode >> 8) & 0xF] & 0xFF;
        b = shiftByRegister<kShiftType>(armRegisterFile[opcode & 0xF], s, carry);
    } else {
        b = shiftByImmediate<kShiftType>(armRegisterFile[opcode & 0xF], (opcode >> 7) & 0x1F,
                                         carry);
    }
    u32 a = 0;
    if constexpr (kReadsRn) a = armRegisterFile[(opcode >> 16) & 0xF];

    const u32 rd = (opcode >> 12) & 0xF;
    const bool setFlags = kS && (kCompare || rd != 15);
    const u32 result = compute<kOp>(a, b, setFlags, carry);
    if constexpr (!kCompare) armRegisterFile[rd] = result;

    // A register operation leaves the sequential fetch to the loop; a shift by a register
    // takes one more tick.
    if (rd != 15) [[likely]] {
        if constexpr (kRegisterAmount) return waitFetchSeq32(armPipelinePc) + 2;
        return 0;
    }
    // An S form writing r15 returns from an exception: SPSR becomes the status word.
    if constexpr (kS && !kCompare)
        switchCpuMode(int(armRegisterFile[kRegSpsr] & 0x1F), false, true);
    const u32 target = armRegisterFile[15] & (inArmState ? ~3u : ~1u);
    refillPipelineForState(target);
    const int t1 = waitFetchSeq32(target);
    const int t2 = waitFetchSeq32(target);
    const int t3 = armPcFetchNonSeq32();
    return t1 + t2 + t3 + (kRegisterAmount ? 4 : 3);
}
