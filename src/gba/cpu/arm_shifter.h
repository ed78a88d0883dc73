#pragma once

// The barrel shifter of the ARM operand forms. Every amount of 32 or more is coded
// explicitly: such shifts are undefined for C++ integers.

#include "gba/cpu/cpu_state.h"

enum : int {
    kShiftLsl = 0,
    kShiftLsr = 1,
    kShiftAsr = 2,
    kShiftRor = 3,
};

constexpr u32 rotateRight(u32 value, u32 amount) {
    amount &= 31;
    return amount ? (value >> amount) | (value << (32 - amount)) : value;
}

// Shift by an amount taken from the opcode (0-31): LSR and ASR by 0 mean 32, ROR by 0 is
// RRX. carry holds C on entry and the shifter carry on return.
template <int Type> inline u32 shiftByImmediate(u32 value, u32 n, u8& carry) {
    if constexpr (Type == kShiftLsl) {
        if (n == 0) return value;
        carry = u8((value >> (32 - n)) & 1);
        return value << n;
    } else if constexpr (Type == kShiftLsr) {
        if (n == 0) {
            carry = u8(value >> 31);
            return 0;
        }
        carry = u8((value >> (n - 1)) & 1);
        return value >> n;
    } else if constexpr (Type == kShiftAsr) {
        if (n == 0) {
            carry = u8(value >> 31);
            return (value >> 31) ? 0xFFFFFFFFu : 0;
        }
        carry = u8((value >> (n - 1)) & 1);
        return u32(s32(value) >> n);
    } else {
        if (n == 0) {
            const u32 result = u32(carry) << 31 | value >> 1;
            carry = u8(value & 1);
            return result;
        }
        carry = u8((value >> (n - 1)) & 1);
        return rotateRight(value, n);
    }
}

// Shift by the low byte of a register (0-255).
template <int Type> inline u32 shiftByRegister(u32 value, u32 s, u8& carry) {
    if (s == 0) return value;
    if constexpr (Type == kShiftLsl) {
        if (s < 32) {
            carry = u8((value >> (32 - s)) & 1);
            return value << s;
        }
        carry = s == 32 ? u8(value & 1) : 0;
        return 0;
    } else if constexpr (Type == kShiftLsr) {
        if (s < 32) {
            carry = u8((value >> (s - 1)) & 1);
            return value >> s;
        }
        carry = s == 32 ? u8(value >> 31) : 0;
        return 0;
    } else if constexpr (Type == kShiftAsr) {
        if (s < 32) {
            carry = u8((value >> (s - 1)) & 1);
            return u32(s32(value) >> s);
        }
        carry = u8(value >> 31);
        return (value >> 31) ? 0xFFFFFFFFu : 0;
    } else {
        const u32 k = s & 31;
        if (k == 0) {
            carry = u8(value >> 31);
            return value;
        }
        carry = u8((value >> (k - 1)) & 1);
        return rotateRight(value, k);
    }
}

// The rotated 8-bit immediate; a rotate of 0 leaves the carry alone.
inline u32 rotatedImmediate(u32 opcode, u8& carry) {
    const u32 r = (opcode >> 8) & 0xF;
    const u32 value = rotateRight(opcode & 0xFF, 2 * r);
    if (r) carry = u8(value >> 31);
    return value;
}
