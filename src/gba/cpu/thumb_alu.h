#pragma once

// Thumb register-to-register work: shifts by an immediate, three-operand add/subtract,
// the 8-bit immediate operations, the sixteen ALU operations, the high-register forms and
// BX. Every fixed field is taken from the slot, so nothing here decodes an operation kind
// at run time. Included only through thumb_families.h.

#include "gba/cpu/cpu_common.h"
#include "gba/wait_states.h"
#include "services/shell_services.h"

// A homebrew convention: AND r0, r0 with this value in r0 logs the text at r2.
constexpr u32 kThumbDebugPrintMagic = 0xC0DED00D;
constexpr u32 kThumbDebugPrintOpcode = 0x4000;

inline u32 thumbRotateRight(u32 v, u32 bits) {
    bits &= 31;
    return bits ? (v >> bits) | (v << (32 - bits)) : v;
}

// Slots 0x000-0x05F: LSL, LSR, ASR by the amount in bits 10-6.
template <int Slot> int thumbShiftImmediate(u32 opcode) {
    constexpr int kind = Slot >> 5; // 0 LSL, 1 LSR, 2 ASR
    constexpr int n = Slot & 31;
    const u32 v = armRegisterFile[(opcode >> 3) & 7];
#if defined(__x86_64__) || defined(__i386__)
    // A host shift by 1 to 31 leaves in its carry the last bit shifted out, as C takes it,
    // and its sign and zero flags from the result.
    if constexpr (n != 0) {
        u32 r = v;
        bool c, negative, zero;
        if constexpr (kind == 0)
            asm("shll %[n], %[r]"
                : [r] "+r"(r), "=@ccc"(c), "=@ccs"(negative), "=@ccz"(zero)
                : [n] "i"(n));
        else if constexpr (kind == 1)
            asm("shrl %[n], %[r]"
                : [r] "+r"(r), "=@ccc"(c), "=@ccs"(negative), "=@ccz"(zero)
                : [n] "i"(n));
        else
            asm("sarl %[n], %[r]"
                : [r] "+r"(r), "=@ccc"(c), "=@ccs"(negative), "=@ccz"(zero)
                : [n] "i"(n));
        armRegisterFile[opcode & 7] = r;
        armFlagC = c;
        armFlagN = negative;
        armFlagZ = zero;
        return 0;
    }
#endif
    u32 r;
    if constexpr (kind == 0) {
        if constexpr (n == 0) {
            r = v; // LSL #0 keeps C
        } else {
            armFlagC = u8((v >> (32 - n)) & 1);
            r = v << n;
        }
    } else if constexpr (kind == 1) {
        if constexpr (n == 0) { // LSR #32
            armFlagC = u8(v >> 31);
            r = 0;
        } else {
            armFlagC = u8((v >> (n - 1)) & 1);
            r = v >> n;
        }
    } else {
        if constexpr (n == 0) { // ASR #32
            armFlagC = u8(v >> 31);
            r = u32(s32(v) >> 31);
        } else {
            armFlagC = u8((v >> (n - 1)) & 1);
            r = u32(s32(v) >> n);
        }
    }
    armRegisterFile[opcode & 7] = r;
    setNZ(r);
    return 0;
}

// Slots 0x060-0x07F: ADD/SUB Rd, Rs, Rn or #imm3; Rn or the immediate is bits 8-6.
template <int Slot> int thumbAddSubtract(u32 opcode) {
    constexpr u32 field = Slot & 7;
    constexpr bool subtract = (Slot >> 3) & 1;
    constexpr bool immediate = (Slot >> 4) & 1;
    const u32 a = armRegisterFile[(opcode >> 3) & 7];
    u32 b;
    if constexpr (immediate)
        b = field;
    else
        b = armRegisterFile[field];
    if constexpr (subtract)
        armRegisterFile[opcode & 7] = subFlags(a, b);
    else
        armRegisterFile[opcode & 7] = addFlags(a, b);
    return 0;
}

// Slots 0x080-0x0FF: MOV, CMP, ADD, SUB with imm8; Rd is bits 10-8.
template <int Slot> int thumbImmediate8(u32 opcode) {
    constexpr int op = (Slot >> 5) & 3;
    constexpr int rd = (Slot >> 2) & 7;
    const u32 imm = opcode & 0xFF;
    if constexpr (op == 0) {
        armRegisterFile[rd] = imm;
        setNZ(imm);
    } else if constexpr (op == 1) {
        subFlags(armRegisterFile[rd], imm);
    } else if constexpr (op == 2) {
        armRegisterFile[rd] = addFlags(armRegisterFile[rd], imm);
    } else {
        armRegisterFile[rd] = subFlags(armRegisterFile[rd], imm);
    }
    return 0;
}

// Shift by register, s = bits 7-0 of Rs; Op 0 LSL, 1 LSR, 2 ASR, 3 ROR.
template <int Op> u32 thumbShiftByRegister(u32 a, u32 s) {
    if (s == 0) return a; // nothing shifts: value and C stay
    if constexpr (Op == 0) {
        if (s < 32) {
            armFlagC = u8((a >> (32 - s)) & 1);
            return a << s;
        }
        armFlagC = s == 32 ? u8(a & 1) : 0;
        return 0;
    } else if constexpr (Op == 1) {
        if (s < 32) {
            armFlagC = u8((a >> (s - 1)) & 1);
            return a >> s;
        }
        armFlagC = s == 32 ? u8(a >> 31) : 0;
        return 0;
    } else if constexpr (Op == 2) {
        if (s < 32) {
            armFlagC = u8((a >> (s - 1)) & 1);
            return u32(s32(a) >> s);
        }
        armFlagC = u8(a >> 31);
        return u32(s32(a) >> 31);
    } else {
        const u32 r = thumbRotateRight(a, s);
        armFlagC = u8(r >> 31);
        return r;
    }
}

// Multiply cycles: the significant bytes of the destination's old value, 1 to 4.
inline int thumbMultiplyCycles(u32 x) {
    if (x >> 31) x = ~x;
    if ((x >> 8) == 0) return 1;
    if ((x >> 16) == 0) return 2;
    if ((x >> 24) == 0) return 3;
    return 4;
}

// Slots 0x100-0x10F: the ALU operations on Rd (bits 2-0) and Rs (bits 5-3).
template <int Slot> int thumbAlu(u32 opcode) {
    constexpr int op = Slot & 15;
    u32& rd = armRegisterFile[opcode & 7];
    const u32 a = rd;
    const u32 b = armRegisterFile[(opcode >> 3) & 7];
    if constexpr (op == 0x0) { // AND
        rd = a & b;
        setNZ(rd);
        if (opcode == kThumbDebugPrintOpcode && a == kThumbDebugPrintMagic)
            logGuestString(nullptr, armRegisterFile[2]);
    } else if constexpr (op == 0x1) { // EOR
        rd = a ^ b;
        setNZ(rd);
    } else if constexpr (op == 0x2 || op == 0x3 || op == 0x4 || op == 0x7) { // shifts
        constexpr int kind = op == 0x7 ? 3 : op - 2;
        rd = thumbShiftByRegister<kind>(a, b & 0xFF);
        setNZ(rd);
        return 2 + thumbPcFetchNonSeq16();
    } else if constexpr (op == 0x5) { // ADC
        rd = addWithFlags(a, b, armFlagC);
    } else if constexpr (op == 0x6) { // SBC
        rd = subWithFlags(a, b, armFlagC);
    } else if constexpr (op == 0x8) { // TST
        setNZ(a & b);
    } else if constexpr (op == 0x9) { // NEG
        rd = subFlags(0, b);
    } else if constexpr (op == 0xA) { // CMP
        subFlags(a, b);
    } else if constexpr (op == 0xB) { // CMN
        addFlags(a, b);
    } else if constexpr (op == 0xC) { // ORR
        rd = a | b;
        setNZ(rd);
    } else if constexpr (op == 0xD) { // MUL
        const int m = thumbMultiplyCycles(a);
        rd = a * b;
        setNZ(rd);
        // The multiplier's internal cycles let the prefetcher read m more halfwords.
        romPrefetchQueue = (romPrefetchQueue << m) | ((1u << m) - 1);
        return 1 + m + waitFetchNonSeq16(armPipelinePc);
    } else if constexpr (op == 0xE) { // BIC
        rd = a & ~b;
        setNZ(rd);
    } else { // MVN
        rd = ~b;
        setNZ(rd);
    }
    return 0;
}

// A write of r15 by a high-register ADD or MOV: stays in Thumb state.
inline int thumbHighRegisterBranch(u32 value) {
    const u32 target = value & ~1u;
    // The refill reads no wait state, so the waits come first. With the queue empty each of
    // the three fetches takes its table wait.
    if (romPrefetchQueue == 0) [[likely]] {
        const u32 region = wait_detail::regionOf(target);
        return thumbRefillPipelineThen(target, 3 + waitStatesNonSeq16[region] +
                                                   2 * waitStatesSeq16[region]);
    }
    const int seq = waitFetchSeq16(target);
    const int nonSeq = waitFetchNonSeq16(target);
    return thumbRefillPipelineThen(target, 3 + 2 * seq + nonSeq);
}

// Slots 0x110-0x11B: ADD, CMP, MOV with H1 (bit 7) and H2 (bit 6).
template <int Slot> int thumbHighRegister(u32 opcode) {
    constexpr int op = (Slot >> 2) & 3; // 0 ADD, 1 CMP, 2 MOV
    constexpr int rdBank = (Slot & 2) ? 8 : 0;
    constexpr int rsBank = (Slot & 1) ? 8 : 0;
    const int rd = int(opcode & 7) + rdBank;
    const u32 s = armRegisterFile[((opcode >> 3) & 7) + rsBank];
    if constexpr (op == 1) {
        subFlags(armRegisterFile[rd], s);
    } else {
        u32 value;
        if constexpr (op == 0)
            value = armRegisterFile[rd] + s;
        else
            value = s;
        if constexpr (rdBank != 0) {
            if (rd == 15) return thumbHighRegisterBranch(value);
        }
        armRegisterFile[rd] = value;
    }
    return 0;
}

// Slots 0x11C-0x11D: BX Rs (bits 6-3); bit 0 of the operand chooses the state.
template <int Slot> int thumbBranchExchange(u32 opcode) {
    romPrefetchQueue = 0;
    const u32 v = armRegisterFile[(opcode >> 3) & 15];
    if (v & 1) {
        const u32 target = v & ~1u;
        const u32 region = (target >> 24) & 15;
        return thumbRefillPipelineThen(target, 3 + waitStatesNonSeq16[region] +
                                                   2 * waitStatesSeq16[region]);
    } else {
        const u32 target = v & ~3u;
        const u32 region = (target >> 24) & 15;
        inArmState = 1;
        cpuSliceExit = 1;
        armRefillPipeline(target);
        return 3 + waitStatesNonSeq32[region] + 2 * waitStatesSeq32[region];
    }
}
