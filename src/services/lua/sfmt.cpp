// SFMT-19937: the recursion over 128-bit words kept as four 32-bit words, least significant
// first, with the published parameter set.
#include "services/lua/sfmt.h"

namespace {

// The state is 156 words of 128 bits, so one refill yields 624 outputs of 32 bits.
constexpr int kN = 156;
constexpr int kPos1 = 122;
constexpr int kSl1 = 18;
constexpr int kSl2 = 1; // bytes
constexpr int kSr1 = 11;
constexpr int kSr2 = 1; // bytes
constexpr u32 kMask[4] = {0xdfffffefu, 0xddfecb7fu, 0xbffaffffu, 0xbffffff6u};
constexpr u32 kParity[4] = {0x00000001u, 0x00000000u, 0x00000000u, 0x13c9e684u};

struct W128 {
    u32 u[4];
};

// Shifts the four words as one 128-bit number, carrying the top bits of the low half into the high
// half. bytes must be 1 to 7: with 0 or 8, one of the 64-bit shifts would be by 64, which is
// undefined.
W128 shiftLeft128(const W128& in, int bytes) {
    const u64 th = (u64(in.u[3]) << 32) | in.u[2];
    const u64 tl = (u64(in.u[1]) << 32) | in.u[0];
    const int shift = bytes * 8;
    const u64 oh = (th << shift) | (tl >> (64 - shift));
    const u64 ol = tl << shift;
    return W128{{u32(ol), u32(ol >> 32), u32(oh), u32(oh >> 32)}};
}

W128 shiftRight128(const W128& in, int bytes) {
    const u64 th = (u64(in.u[3]) << 32) | in.u[2];
    const u64 tl = (u64(in.u[1]) << 32) | in.u[0];
    const int shift = bytes * 8;
    const u64 ol = (tl >> shift) | (th << (64 - shift));
    const u64 oh = th >> shift;
    return W128{{u32(ol), u32(ol >> 32), u32(oh), u32(oh >> 32)}};
}

W128 load(int i) {
    return W128{
        {sfmtState[4 * i], sfmtState[4 * i + 1], sfmtState[4 * i + 2], sfmtState[4 * i + 3]}};
}

// r = a ^ (a << SL2 bytes) ^ ((b >> SR1) & MSK) ^ (c >> SR2 bytes) ^ (d << SL1)
W128 mixSfmtWords(const W128& a, const W128& b, const W128& c, const W128& d) {
    const W128 x = shiftLeft128(a, kSl2);
    const W128 y = shiftRight128(c, kSr2);
    W128 r;
    for (int k = 0; k < 4; ++k)
        r.u[k] = a.u[k] ^ x.u[k] ^ ((b.u[k] >> kSr1) & kMask[k]) ^ y.u[k] ^ (d.u[k] << kSl1);
    return r;
}

void refillSfmtState() {
    W128 r1 = load(kN - 2);
    W128 r2 = load(kN - 1);
    for (int i = 0; i < kN; ++i) {
        // From i = 34 on the index wraps to 0 and reads words already renewed in this pass, as the
        // recursion requires.
        const int j = i + kPos1 < kN ? i + kPos1 : i + kPos1 - kN;
        const W128 r = mixSfmtWords(load(i), load(j), r1, r2);
        for (int k = 0; k < 4; ++k)
            sfmtState[4 * i + k] = r.u[k];
        // r1 and r2 hold the two latest words, so the older must be replaced first.
        r1 = r2;
        r2 = r;
    }
}

void certifySfmtPeriod() {
    u32 inner = 0;
    for (int k = 0; k < 4; ++k)
        inner ^= sfmtState[k] & kParity[k];
    // Folds the 32 bits together until bit 0 holds the parity of them all. Odd parity needs no
    // change.
    for (int shift = 16; shift > 0; shift >>= 1)
        inner ^= inner >> shift;
    if (inner & 1) return;
    // Flip the lowest parity bit so the period is the full 2^19937 - 1.
    for (int k = 0; k < 4; ++k) {
        u32 work = 1;
        for (int b = 0; b < 32; ++b, work <<= 1) {
            if (work & kParity[k]) {
                sfmtState[k] ^= work;
                return;
            }
        }
    }
}

} // namespace

u32 sfmtState[kSfmtWords]; // not saved: script-side, outside the emulation
// Starting at the end makes the first draw refill the state. Seeding must come first, because a
// state of all zeros produces only zeros.
s32 sfmtIndex = kSfmtWords;

void seedSfmt(u32 seed) {
    sfmtState[0] = seed;
    for (u32 i = 1; i < kSfmtWords; ++i)
        sfmtState[i] = 1812433253u * (sfmtState[i - 1] ^ (sfmtState[i - 1] >> 30)) + i;
    // Forces a refill, so the seed words themselves are never handed out. The period check must
    // adjust them before that refill.
    sfmtIndex = kSfmtWords;
    certifySfmtPeriod();
}

u32 nextSfmtWord() {
    if (sfmtIndex >= kSfmtWords) {
        refillSfmtState();
        sfmtIndex = 0;
    }
    return sfmtState[sfmtIndex++];
}

double nextSfmtReal() {
    // The largest word gives (2^32 - 1) / 2^32, so the result stays below 1.
    return nextSfmtWord() * (1.0 / 4294967296.0);
}
