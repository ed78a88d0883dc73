/*
 * Narrows a set of possible addresses by repeated comparisons over a list of memory blocks. Each
 * block has a bitmap with one bit per byte: a reset sets the bits, a search clears those of the
 * values that fail, and a count reads what is left. Snapshots change on a reset or an update but
 * not in a search, so a search against them has to run before the update that replaces them. A
 * block without a bitmap is passed over, so preparation or a reset comes first.
 */
#include "services/cheats/cheat_search.h"

#include <cstring>
#include <new>

CheatSearchData cheatSearchData = {0, nullptr}; // not saved: a search lasts while a game runs

namespace {

using Compare = bool (*)(u32, u32);

// Both tables follow the order of SearchCompare, whose values index them directly; a new
// comparison needs its place in the enum, in both tables and in the range check of search.
constexpr Compare kSignedCompares[6] = {compareSearchSignedEq, compareSearchSignedNe,
                                        compareSearchSignedLt, compareSearchSignedLe,
                                        compareSearchSignedGt, compareSearchSignedGe};
constexpr Compare kUnsignedCompares[6] = {compareSearchUnsignedEq, compareSearchUnsignedNe,
                                          compareSearchUnsignedLt, compareSearchUnsignedLe,
                                          compareSearchUnsignedGt, compareSearchUnsignedGe};

int stepOf(int sizeCode) {
    return sizeCode == 1 ? 2 : sizeCode == 2 ? 4 : 1;
}

// Only whole values are tested: a block whose size is not a multiple of the step has no
// position for the bytes left at its end.
u32 readValue(const u8* bytes, s32 p, int sizeCode, bool isSigned) {
    // The bytes are joined low byte first, and short signed values are then widened with their
    // sign: the byte 0xFF becomes 0xFFFFFFFF, which compares as -1.
    const int n = stepOf(sizeCode);
    u32 v = 0;
    for (int k = 0; k < n; k++)
        v |= u32(bytes[p + k]) << (8 * k);
    if (isSigned && n == 1) return u32(s32(s8(v)));
    if (isSigned && n == 2) return u32(s32(s16(v)));
    return v;
}

bool isCandidate(const CheatSearchBlock& b, s32 p) {
    return (b.candidates[p >> 3] >> (p & 7)) & 1;
}

// Clears the bits of the whole value, so a later search with a smaller size finds none of its
// bytes.
void dropCandidates(CheatSearchBlock& b, s32 p, int n) {
    for (int k = 0; k < n; k++)
        b.candidates[(p + k) >> 3] &= u8(~(1 << ((p + k) & 7)));
}

s32 bitmapBytes(s32 size) {
    return (size + 7) / 8;
}

template <class Reference> void search(int compare, int sizeCode, bool isSigned, Reference ref) {
    if (compare < 0 || compare > 5) return;
    const Compare test = (isSigned ? kSignedCompares : kUnsignedCompares)[compare];
    const int step = stepOf(sizeCode);
    for (s32 b = 0; b < cheatSearchData.count; b++) {
        CheatSearchBlock& block = cheatSearchData.blocks[b];
        if (!block.memory || !block.candidates) continue;
        for (s32 p = 0; p + step <= block.size; p += step) {
            // Dropped positions are not tested again, so a search can only narrow the result.
            if (!isCandidate(block, p)) continue;
            const u32 v = readValue(block.memory, p, sizeCode, isSigned);
            if (!test(v, ref(block, p))) dropCandidates(block, p, step);
        }
    }
}

} // namespace

bool compareSearchSignedEq(u32 a, u32 b) {
    return s32(a) == s32(b);
}
bool compareSearchSignedNe(u32 a, u32 b) {
    return s32(a) != s32(b);
}
bool compareSearchSignedLt(u32 a, u32 b) {
    return s32(a) < s32(b);
}
bool compareSearchSignedLe(u32 a, u32 b) {
    return s32(a) <= s32(b);
}
bool compareSearchSignedGt(u32 a, u32 b) {
    return s32(a) > s32(b);
}
bool compareSearchSignedGe(u32 a, u32 b) {
    return s32(a) >= s32(b);
}
bool compareSearchUnsignedEq(u32 a, u32 b) {
    return a == b;
}
bool compareSearchUnsignedNe(u32 a, u32 b) {
    return a != b;
}
bool compareSearchUnsignedLt(u32 a, u32 b) {
    return a < b;
}
bool compareSearchUnsignedLe(u32 a, u32 b) {
    return a <= b;
}
bool compareSearchUnsignedGt(u32 a, u32 b) {
    return a > b;
}
bool compareSearchUnsignedGe(u32 a, u32 b) {
    return a >= b;
}

bool prepareCheatSearchBlock(CheatSearchBlock& block) {
    if (block.size < 0) block.size = 0;
    if (!block.snapshot) {
        block.snapshot = new (std::nothrow) u8[size_t(block.size) + 1];
        if (!block.snapshot) return false;
        if (block.memory) std::memcpy(block.snapshot, block.memory, size_t(block.size));
    }
    if (!block.candidates) {
        block.candidates = new (std::nothrow) u8[size_t(bitmapBytes(block.size)) + 1];
        if (!block.candidates) return false;
        std::memset(block.candidates, 0xFF, size_t(bitmapBytes(block.size)));
    }
    return true;
}

void resetCheatSearch(CheatSearchData& data) {
    for (s32 b = 0; b < data.count; b++) {
        CheatSearchBlock& block = data.blocks[b];
        if (!prepareCheatSearchBlock(block)) continue;
        // Preparation fills only buffers it has just made, so those of an earlier search are
        // refilled here.
        std::memset(block.candidates, 0xFF, size_t(bitmapBytes(block.size)));
        if (block.memory) std::memcpy(block.snapshot, block.memory, size_t(block.size));
    }
}

// The number is compared in 32 bits with the widened value: -1 equals a byte 0xFF in a signed
// search, but no byte in an unsigned one, where it is 0xFFFFFFFF.
void searchCheatValue(int compare, int sizeCode, bool isSigned, s32 value) {
    search(compare, sizeCode, isSigned,
           [value](const CheatSearchBlock&, s32) { return u32(value); });
}

// A prepared block gets its snapshot before its bitmap, so the bitmap test in search covers this
// read too.
void searchCheatSnapshot(int compare, int sizeCode, bool isSigned) {
    search(compare, sizeCode, isSigned, [sizeCode, isSigned](const CheatSearchBlock& b, s32 p) {
        return readValue(b.snapshot, p, sizeCode, isSigned);
    });
}

void updateCheatSearchSnapshots() {
    for (s32 b = 0; b < cheatSearchData.count; b++) {
        CheatSearchBlock& block = cheatSearchData.blocks[b];
        if (block.memory && block.snapshot)
            std::memcpy(block.snapshot, block.memory, size_t(block.size));
    }
}

// The first byte's bit stands for the value: a freshly reset block of 8 bytes counts 8, 4 or 2
// results for size codes 0, 1 and 2.
u32 countCheatSearchResults(const CheatSearchData& data, int sizeCode) {
    const int step = stepOf(sizeCode);
    u32 n = 0;
    for (s32 b = 0; b < data.count; b++) {
        const CheatSearchBlock& block = data.blocks[b];
        if (!block.candidates) continue;
        for (s32 p = 0; p + step <= block.size; p += step)
            n += isCandidate(block, p);
    }
    return n;
}

// The array of blocks itself is not freed here.
void clearCheatSearch() {
    for (s32 b = 0; b < cheatSearchData.count; b++) {
        CheatSearchBlock& block = cheatSearchData.blocks[b];
        delete[] block.snapshot;
        delete[] block.candidates;
        block.snapshot = nullptr;
        block.candidates = nullptr;
    }
    cheatSearchData.count = 0;
}

void detachCheatSearchMemory() {
    for (s32 b = 0; b < cheatSearchData.count; b++)
        cheatSearchData.blocks[b].memory = nullptr;
}
