#include <gtest/gtest.h>

#include "thumb_test_support.h"

namespace {

// Values at the edges of the carry, the sign and zero, and a few without pattern.
const u32 kValues[] = {0,          1,          2,          3,          0x7F,       0x80,
                       0xFF,       0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE,
                       0xFFFFFFFF, 0x12345678, 0x9ABCDEF0, 0x00010000, 0xC0000003};

struct Flags {
    u32 result;
    u8 n, z, c, v;
};

Flags flagsOf(u32 result, u8 c, u8 v) {
    return {result, u8(result >> 31), u8(result == 0), c, v};
}

// The additions and subtractions in 64-bit arithmetic.
Flags addReference(u32 a, u32 b) {
    const u64 sum = u64(a) + b;
    const s64 signedSum = s64(s32(a)) + s32(b);
    return flagsOf(u32(sum), u8(sum >> 32), u8(signedSum != s32(u32(sum))));
}
Flags subReference(u32 a, u32 b) {
    const s64 signedDifference = s64(s32(a)) - s32(b);
    return flagsOf(a - b, u8(a >= b), u8(signedDifference != s32(a - b)));
}

// The shifts by an immediate (kind 0 LSL, 1 LSR, 2 ASR; an amount of 0 is LSR and ASR #32).
Flags shiftReference(int kind, int n, u32 v, u8 carryIn) {
    if (kind == 0) {
        if (n == 0) return flagsOf(v, carryIn, 0);
        const u64 wide = u64(v) << n;
        return flagsOf(u32(wide), u8((wide >> 32) & 1), 0);
    }
    const int amount = n == 0 ? 32 : n;
    const s64 wide = kind == 1 ? s64(u64(v)) : s64(s32(v));
    return flagsOf(u32(wide >> amount), u8((wide >> (amount - 1)) & 1), 0);
}

void expectFlags(const Flags& want, u32 result, u8 v) {
    EXPECT_EQ(result, want.result);
    EXPECT_EQ(armFlagN, want.n);
    EXPECT_EQ(armFlagZ, want.z);
    EXPECT_EQ(armFlagC, want.c);
    EXPECT_EQ(armFlagV, v);
}

} // namespace

// Every shift by an immediate, over the values with either carry in: the result and all
// four flags (V stays) as the 64-bit shifts give them.
TEST_F(ThumbCpuTest, ShiftImmediateFlagsMatchWideShifts) {
    for (int kind = 0; kind < 3; kind++) {
        for (int n = 0; n < 32; n++) {
            for (u32 v : kValues) {
                for (u8 carryIn = 0; carryIn < 2; carryIn++) {
                    SCOPED_TRACE(testing::Message()
                                 << kind << " " << n << " " << v << " " << int(carryIn));
                    r(1) = v;
                    setFlags(0, 0, carryIn, carryIn);
                    run(u16(kind << 11 | n << 6 | 1 << 3)); // LSL/LSR/ASR r0, r1, #n
                    expectFlags(shiftReference(kind, n, v, carryIn), r(0), carryIn);
                }
            }
        }
    }
}

// ADD, SUB, CMP, CMN and NEG in their register and immediate forms over pairs of the values;
// CMP and CMN leave r0 as it was.
TEST_F(ThumbCpuTest, AddSubtractFlagsMatchWideArithmetic) {
    for (u32 a : kValues) {
        for (u32 b : kValues) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            const auto check = [&](u16 opcode, Flags want, bool writes) {
                r(0) = a;
                r(1) = a;
                r(2) = b;
                setFlags(1, 1, 1, 1);
                run(opcode);
                if (!writes) want.result = a;
                expectFlags(want, r(0), want.v);
            };
            check(0x1888, addReference(a, b), true);  // ADD r0, r1, r2
            check(0x1A88, subReference(a, b), true);  // SUB r0, r1, r2
            check(0x4290, subReference(a, b), false); // CMP r0, r2
            check(0x42D0, addReference(a, b), false); // CMN r0, r2
            check(0x4250, subReference(0, b), true);  // NEG r0, r2
            if (b <= 7) {
                check(u16(0x1C08 | b << 6), addReference(a, b), true); // ADD r0, r1, #b
                check(u16(0x1E08 | b << 6), subReference(a, b), true); // SUB r0, r1, #b
            }
            if (b <= 0xFF) {
                check(u16(0x3000 | b), addReference(a, b), true);  // ADD r0, #b
                check(u16(0x3800 | b), subReference(a, b), true);  // SUB r0, #b
                check(u16(0x2800 | b), subReference(a, b), false); // CMP r0, #b
            }
        }
    }
}
