#pragma once

// The Game Boy memory map, bus and DMA.

#include "gba/state_blocks.h"
#include "gba/types.h"

// The 64 KB block laid out like the address space (mono VRAM and work RAM, OAM, the I/O
// bytes, high RAM and IE); its first 4 KB hold the boot overlay during the mono boot.
extern u8* gbBusMemory;
// One pointer per 4 KB page to the memory behind it.
extern u8* gbPageMap[16];
// Flags, 1 at the address of every enabled cheat line.
extern u8 gbCheatMap[0x10000];
// Set while any address is marked: the reads look at the map only then.
extern u8 gbCheatMapActive;

using GbWriteHandler = void (*)(u16 address, u8 value);
using GbReadHandler = u8 (*)(u16 address);
// Mapper slots; an empty slot drops writes and reads through the page map.
extern GbWriteHandler gbRomWriteHandler;
extern GbWriteHandler gbRamWriteHandler;
extern GbReadHandler gbRamReadHandler;

// Colour HDMA.
extern u16 gbHdmaSource;
extern u16 gbHdmaDest;
extern int gbHdmaLength;
extern u8 gbHdmaActive;

// The marks of the memory behind each page, for copying states by difference: found again
// whenever the page or the marked regions change.
struct GbPageMarks {
    const u8* page;
    u32 epoch;
    s32 firstBlock; // -1: the page is no marked memory
    u32 offset;     // the page's start in its region
    u32 size;       // the region's size
};
extern GbPageMarks gbPageMarks[16];
void gbFindPageMarks(u32 page);

// Marks the block a write through the page map touches.
inline void gbMarkPageWrite(u16 address) {
    const u32 page = address >> 12;
    GbPageMarks& m = gbPageMarks[page];
    if (m.page != gbPageMap[page] || m.epoch != stateBlockEpoch) gbFindPageMarks(page);
    const u32 at = m.offset + (address & 0xFFFu);
    if (m.firstBlock >= 0 && at < m.size)
        markStateBlock(u32(m.firstBlock) + (at >> kStateBlockShift));
}

// The first marks of the Game Boy's memories; the bus memory's piece of a state is its
// upper half, whose cartridge window (a mapper's own memory there) and last block (OAM,
// registers, high RAM) are copied every time.
constexpr u32 kGbBusFirstBlock = 0;      // 32 KB
constexpr u32 kGbVramFirstBlock = 32;    // 16 KB
constexpr u32 kGbWramFirstBlock = 48;    // 32 KB
constexpr u32 kGbCartRamFirstBlock = 80; // up to 128 KB
constexpr u64 kGbBusAlwaysCopied = 0xFFull << 8 | 1ull << 31;
// Registers the memories the machine has now; called before every state is written.
void gbSetStateBlocks();

inline u8 gbPageByte(u16 address) {
    return gbPageMap[address >> 12][address & 0xFFF];
}

// The bus behind the inline paths below: every page, with its locks, handlers and cheats.
u8 gbReadBusByte(u16 address);
u8 gbFetchBusByte(u16 address);
void gbWriteBusByte(u16 address, u8 value);

// Pages 0-7 (ROM) and 12-13 (work RAM) read straight through the page map: no lock, handler
// or register sits there, and a cheat is looked up only while one is set.
inline bool gbPlainReadPage(u16 address) {
    return ((0x30FFu >> (address >> 12)) & 1) && !gbCheatMapActive;
}

inline u8 gbReadByte(u16 address) {
    return gbPlainReadPage(address) ? gbPageByte(address) : gbReadBusByte(address);
}

// The processor's instruction and operand fetch.
inline u8 gbFetchByte(u16 address) {
    return gbPlainReadPage(address) ? gbPageByte(address) : gbFetchBusByte(address);
}

inline void gbWriteByte(u16 address, u8 value) {
    if ((address >> 13) == 6) { // work RAM
        gbMarkPageWrite(address);
        gbPageMap[address >> 12][address & 0xFFF] = value;
    } else
        gbWriteBusByte(address, value);
}

u8 gbReadByteHooked(u16 address);
void gbWriteByteHooked(u16 address, u8 value);
// Reads the byte without any side effect (no joypad scan, no lag change), for tools.
u8 gbPeekByte(u16 address);
u8 gbReadCheatedByte(u16 address);
void gbRunOamDma(u16 source);
void gbStepHdma();
void gbCopyBlock(u16 dest, u16 source, int count);
