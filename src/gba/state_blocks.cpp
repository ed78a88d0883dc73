// Written marks over the memories of a state.

#include "gba/state_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

// Tracks which 1024-byte blocks of up to eight registered memories have been written, so that a
// copy can pass over blocks unchanged since an earlier fold. Writers set marks, directly or
// through the host pointer lookup; a fold stamps each marked block with a new number and clears
// the marks. Registering or forgetting a region moves the epoch and sets marks again, so the next
// fold counts those blocks as written.
bool stateBlockWritten[kMaxStateBlocks] = {}; // not saved: marks since the last fold
u32 stateBlockSequence[kMaxStateBlocks] = {}; // not saved
u32 stateBlockEpoch = 1;                      // not saved

namespace {

constexpr int kMaxRegions = 8;
StateBlockRegion regions[kMaxRegions] = {};
int regionCount = 0;
u32 foldNumber = 0;

// Rounds up so that a partial last block has its own mark: 1025 bytes take 2 blocks.
u32 blocksOf(u32 size) {
    return (size + kStateBlockBytes - 1) >> kStateBlockShift;
}

} // namespace

void clearStateBlockRegions() {
    regionCount = 0;
    stateBlockEpoch++;
    markAllStateBlocks();
}

void addStateBlockRegion(const u8* base, u32 size, u32 firstBlock, u64 alwaysCopied) {
    // A refused region changes nothing, not even the epoch.
    if (!base || size == 0 || regionCount == kMaxRegions ||
        firstBlock + blocksOf(size) > kMaxStateBlocks)
        return;
    regions[regionCount++] = {base, size, firstBlock, alwaysCopied};
    stateBlockEpoch++;
    std::fill_n(stateBlockWritten + firstBlock, blocksOf(size), true);
}

void setStateBlockRegions(const StateBlockRegion* wanted, int count) {
    int n = 0;
    bool same = true;
    for (int i = 0; i < count; i++) {
        if (!wanted[i].base || wanted[i].size == 0) continue;
        same = same && n < regionCount && regions[n] == wanted[i];
        n++;
    }
    // The count check catches a wanted list that is only the first part of the registered one,
    // where same stays true.
    if (same && n == regionCount) return;
    clearStateBlockRegions();
    for (int i = 0; i < count; i++)
        addStateBlockRegion(wanted[i].base, wanted[i].size, wanted[i].firstBlock,
                            wanted[i].alwaysCopied);
}

const StateBlockRegion* findStateBlockHost(const void* host, u32& offset) {
    // Compared as addresses so no pointer outside a region is formed.
    const std::uintptr_t at = std::uintptr_t(host);
    for (int i = 0; i < regionCount; i++) {
        const std::uintptr_t start = std::uintptr_t(regions[i].base);
        // The order matters: at - start would wrap if at lay below start.
        if (at >= start && at - start < regions[i].size) {
            offset = u32(at - start);
            return &regions[i];
        }
    }
    return nullptr;
}

void markStateBytes(const void* host, u32 count) {
    u32 offset = 0;
    const StateBlockRegion* r = host && count ? findStateBlockHost(host, offset) : nullptr;
    if (!r) return;
    // Clamped to the region's last byte. Offset 1000 with count 100 ends at 1099, so blocks 0 and
    // 1 are marked.
    const u32 last = offset + count - 1 < r->size ? offset + count - 1 : r->size - 1;
    std::fill_n(stateBlockWritten + r->firstBlock + (offset >> kStateBlockShift),
                (last >> kStateBlockShift) - (offset >> kStateBlockShift) + 1, true);
}

void markAllStateBlocks() {
    std::fill(std::begin(stateBlockWritten), std::end(stateBlockWritten), true);
}

u32 foldStateBlocks() {
    // Rises even when no mark is set; unwritten blocks keep their older number.
    foldNumber++;
    // Eight marks at a time: few are set.
    for (u32 at = 0; at < kMaxStateBlocks; at += 8) {
        u64 eight;
        std::memcpy(&eight, stateBlockWritten + at, 8);
        if (!eight) continue;
        for (u32 b = at; b < at + 8; b++)
            if (stateBlockWritten[b]) stateBlockSequence[b] = foldNumber;
        std::fill_n(stateBlockWritten + at, 8, false);
    }
    return foldNumber;
}

const StateBlockRegion* findStateBlockRegion(const void* data, u32 count) {
    u32 offset = 0;
    const StateBlockRegion* r = findStateBlockHost(data, offset);
    // offset stays 0 when nothing is found, so r has to be tested too.
    return r && offset == 0 && r->size == count ? r : nullptr;
}
