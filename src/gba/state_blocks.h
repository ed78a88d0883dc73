#pragma once

// Written marks over the big memories of a state, so that a state can be copied by
// difference: each memory a machine registers has one mark per kStateBlockBytes, and every
// path that writes it sets the marks it touches. Marks are folded into sequence numbers
// when a copy is taken: a copy made at fold s holds every block whose sequence is at most s.

#include "gba/types.h"

constexpr u32 kStateBlockShift = 10;
constexpr u32 kStateBlockBytes = 1u << kStateBlockShift;
constexpr u32 kMaxStateBlocks = 1024;

// Set by writers; cleared by foldStateBlocks. Of type bool rather than a byte type, which
// may alias anything: a mark's store then tells the compiler nothing of other globals.
extern bool stateBlockWritten[kMaxStateBlocks];

// The GBA's memories, at fixed places so that stores mark them with a constant offset.
constexpr u32 kIramFirstBlock = 0;                        // 32 KB
constexpr u32 kWramFirstBlock = kIramFirstBlock + 32;     // 256 KB
constexpr u32 kVramFirstBlock = kWramFirstBlock + 256;    // 128 KB
constexpr u32 kFlashFirstBlock = kVramFirstBlock + 128;   // 128 KB (flash and SRAM)
constexpr u32 kEepromFirstBlock = kFlashFirstBlock + 128; // 8 KB
constexpr u32 kGbaStateBlocks = kEepromFirstBlock + 8;
static_assert(kGbaStateBlocks <= kMaxStateBlocks);

[[gnu::always_inline]] inline void markStateBlock(u32 block) {
    stateBlockWritten[block] = true;
}

// A registered memory: its host bytes and its first mark. Blocks whose bit is set in
// alwaysCopied (of the first 64) are copied in every state: parts that writers all over
// the machine change without marks (registers, a mapper's own window).
struct StateBlockRegion {
    const u8* base;
    u32 size;
    u32 firstBlock;
    u64 alwaysCopied = 0;
    bool operator==(const StateBlockRegion&) const = default;
};

// Forgets every region (a machine shut down or about to register its own). The epoch
// changes, so no copy taken before is trusted again.
void clearStateBlockRegions();
// Registers a memory with its marks from firstBlock on; all of them start written.
void addStateBlockRegion(const u8* base, u32 size, u32 firstBlock, u64 alwaysCopied = 0);
// Makes the regions these (null bases left out), changing nothing when they already are.
void setStateBlockRegions(const StateBlockRegion* regions, int count);
// The region holding host and the host's offset in it, or null.
const StateBlockRegion* findStateBlockHost(const void* host, u32& offset);
// Marks the blocks of whatever region holds the count bytes from host (writers that know a
// host pointer only: tools, scripts, loaders). Bytes of no region are ignored.
void markStateBytes(const void* host, u32 count);
// Marks every block of every region (state loads, resets).
void markAllStateBlocks();

// Turns the marks into sequence numbers and clears them: returns the new fold's number.
u32 foldStateBlocks();
// The fold number of each block's last write, as of the last fold.
extern u32 stateBlockSequence[kMaxStateBlocks];
// Changes whenever the regions do.
extern u32 stateBlockEpoch;
// The region exactly covering count bytes from data, or null.
const StateBlockRegion* findStateBlockRegion(const void* data, u32 count);
