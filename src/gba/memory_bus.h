#pragma once

// The GBA memory map and bus.

#include "gba/state_blocks.h"
#include "gba/types.h"

// Memory blocks, in GBA byte order. Allocated by gbaLoadRom, freed by gbaShutDown;
// every block but the ROM has 4 spare zero bytes past its size.
extern u8* biosBuffer; // 16 KB
extern u8* wramBuffer; // 256 KB on-board work RAM
extern u8* iramBuffer; // 32 KB on-chip work RAM
extern u8* ioBuffer;   // 1 KB I/O registers
extern u8* pramBuffer; // 1 KB palette RAM
extern u8* vramBuffer; // 128 KB video RAM (96 KB used)
extern u8* oamBuffer;  // 1 KB object attributes
extern u8* romBuffer;  // 32 MB cartridge ROM (+4 spare bytes)

constexpr u32 kBiosSize = 0x4000;
constexpr u32 kWramSize = 0x40000;
constexpr u32 kIramSize = 0x8000;
constexpr u32 kIoSize = 0x400;
constexpr u32 kPramSize = 0x400;
constexpr u32 kVramSize = 0x20000;
constexpr u32 kOamSize = 0x400;
constexpr u32 kRomSize = 0x2000000;
constexpr u32 kBlockSpare = 4;

// Little-endian host access to a block.
inline u16 readLe16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}
inline u32 readLe32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
inline void writeLe16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline void writeLe32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

// One 16 MB page of the fast path: host pointer and address mask.
struct PageMapEntry {
    u8* base;
    u32 mask;
};
// By address bits 31-24; used for instruction fetches and side-effect-free tool reads.
extern PageMapEntry pageMap[256];

// What BIOS reads return while the processor runs outside the BIOS.
extern u32 protectedBiosOpcode;
extern u32 dmaLastValue;

// Points every page at nothing (the placeholder word, mask 0): a closed game's memories are
// gone, and tools that map addresses through the page map then find nothing.
void gbaClearPageMap();
// Rebuilds pageMap from the allocated blocks (called by gbaReset).
void gbaBuildPageMap();

// Side-effect-free reads through pageMap, for fetches, tools and logGuestString.
inline u32 pageMapReadWord(u32 address) {
    const PageMapEntry& e = pageMap[address >> 24];
    const u8* p = e.base + (address & e.mask & ~3u);
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
inline u32 pageMapReadHalf(u32 address) {
    const PageMapEntry& e = pageMap[address >> 24];
    const u8* p = e.base + (address & e.mask & ~1u);
    return u32(p[0]) | u32(p[1]) << 8;
}
inline u8 pageMapReadByte(u32 address) {
    const PageMapEntry& e = pageMap[address >> 24];
    return e.base[address & e.mask];
}

// The stretch of one page's mirror the processor fetches from, derived from pageMap alone:
// addresses [fetchWindowStart, fetchWindowStart + fetchWindowSize) lie contiguous at
// fetchWindowHost. A size of 0 (after a page map rebuild, or on a page with no plain
// memory) sends the next fetch through gbaFetchWindowMiss.
extern u32 fetchWindowStart;
extern u32 fetchWindowSize;
extern const u8* fetchWindowHost;

// The last window each page gave: code going between the cartridge, internal work RAM and
// the BIOS (calls and returns by BX, interrupts, system calls) takes it back with one test.
struct FetchWindow {
    u32 start;
    u32 size;
    const u8* host;
};
extern FetchWindow windowByPage[256];

// Moves the window to the page stretch of address where there is one.
void gbaFetchWindowMiss(u32 address);
// The same, past windowByPage: derives the window from pageMap and keeps it there.
void gbaFetchWindowBuild(u32 address);
// gbaFetchWindowMiss with its common case, a page's window taken back, inline.
[[gnu::always_inline]] inline void gbaFetchWindowMove(u32 address) {
    const FetchWindow& known = windowByPage[address >> 24];
    if (address - known.start < known.size) [[likely]] {
        fetchWindowStart = known.start;
        fetchWindowSize = known.size;
        fetchWindowHost = known.host;
        return;
    }
    gbaFetchWindowBuild(address);
}

// Opcode fetches: the same bytes as pageMapReadWord and pageMapReadHalf, without the page
// lookup while the fetches stay inside the window. The window starts on a word and the
// Thumb loop passes even addresses only, so the halfword's offset needs no mask.
[[gnu::always_inline]] inline u32 fetchOpcodeWord(u32 address) {
    const u32 offset = address - fetchWindowStart;
    if (offset >= fetchWindowSize) [[unlikely]] {
        gbaFetchWindowMiss(address);
        return pageMapReadWord(address);
    }
    return readLe32(fetchWindowHost + (offset & ~3u));
}
[[gnu::always_inline]] inline u32 fetchOpcodeHalf(u32 address) {
    const u32 offset = address - fetchWindowStart;
    if (offset >= fetchWindowSize) [[unlikely]] {
        gbaFetchWindowMiss(address);
        return pageMapReadHalf(address);
    }
    return readLe16(fetchWindowHost + offset);
}
// A refill's two fetches for a pair not inside the window: the window moves to the target
// first, and the pair is read from it when it fits there, else one by one. Out of line, so
// that the branches, which inline the pair, save no registers on their common path.
[[gnu::noinline]] inline void fetchOpcodeWordPairMiss(u32 address, u32* pipeline) {
    gbaFetchWindowMove(address);
    const u32 offset = address - fetchWindowStart;
    if (u64(offset) + 8 <= fetchWindowSize) [[likely]] {
        pipeline[0] = readLe32(fetchWindowHost + offset);
        pipeline[1] = readLe32(fetchWindowHost + offset + 4);
        return;
    }
    pipeline[0] = fetchOpcodeWord(address);
    pipeline[1] = fetchOpcodeWord(address + 4);
}
[[gnu::noinline]] inline void fetchOpcodeHalfPairMiss(u32 address, u32* pipeline) {
    gbaFetchWindowMove(address);
    const u32 offset = address - fetchWindowStart;
    if (u64(offset) + 4 <= fetchWindowSize) [[likely]] {
        pipeline[0] = readLe16(fetchWindowHost + offset);
        pipeline[1] = readLe16(fetchWindowHost + offset + 2);
        return;
    }
    pipeline[0] = fetchOpcodeHalf(address);
    pipeline[1] = fetchOpcodeHalf(address + 2);
}
// The two opcodes of a pipeline refill at an aligned address, with one window test.
[[gnu::always_inline]] inline void fetchOpcodeWordPair(u32 address, u32* pipeline) {
    const u32 offset = address - fetchWindowStart;
    if (u64(offset) + 8 <= fetchWindowSize) [[likely]] {
        pipeline[0] = readLe32(fetchWindowHost + offset);
        pipeline[1] = readLe32(fetchWindowHost + offset + 4);
        return;
    }
    fetchOpcodeWordPairMiss(address, pipeline);
}
[[gnu::always_inline]] inline void fetchOpcodeHalfPair(u32 address, u32* pipeline) {
    const u32 offset = address - fetchWindowStart;
    if (u64(offset) + 4 <= fetchWindowSize) [[likely]] {
        pipeline[0] = readLe16(fetchWindowHost + offset);
        pipeline[1] = readLe16(fetchWindowHost + offset + 2);
        return;
    }
    fetchOpcodeHalfPairMiss(address, pipeline);
}

u8 gbaReadByte(u32 address);
u32 gbaReadHalf(u32 address);
s16 gbaReadHalfSigned(u32 address);
u32 gbaReadWord(u32 address);
void gbaWriteByte(u32 address, u8 value);
void gbaWriteHalf(u32 address, u16 value);
void gbaWriteWord(u32 address, u32 value);

// Marks the state block of a store to on-chip (IWRAM) or on-board (WRAM) work RAM at a bus
// address of any mirror.
[[gnu::always_inline]] inline void markIramStore(u32 address) {
    markStateBlock(kIramFirstBlock + ((address & 0x7FFF) >> kStateBlockShift));
}
[[gnu::always_inline]] inline void markWramStore(u32 address) {
    markStateBlock(kWramFirstBlock + ((address & 0x3FFFF) >> kStateBlockShift));
}

// Word accesses at a word-aligned address, as gbaReadWord and gbaWriteWord, with the two
// work RAMs inline: the block transfers and the stack go there nearly always.
[[gnu::always_inline]] inline u32 gbaReadAlignedWord(u32 address) {
    const u32 page = address >> 24;
    if (page == 0x03) return readLe32(iramBuffer + (address & 0x7FFC));
    if (page == 0x02) return readLe32(wramBuffer + (address & 0x3FFFC));
    return gbaReadWord(address);
}
[[gnu::always_inline]] inline void gbaWriteAlignedWord(u32 address, u32 value) {
    const u32 page = address >> 24;
    if (page == 0x03) {
        markIramStore(address);
        writeLe32(iramBuffer + (address & 0x7FFC), value);
    } else if (page == 0x02) {
        markWramStore(address);
        writeLe32(wramBuffer + (address & 0x3FFFC), value);
    } else {
        gbaWriteWord(address, value);
    }
}

// Single accesses at any address, as gbaReadWord, gbaReadHalf, gbaReadByte, gbaWriteWord
// and gbaWriteByte, with the two work RAMs inline: most loads and stores of a program go
// there. A misaligned word or halfword read takes the bus function, which rotates it.
// Halfword stores keep the call: most of them go to video memory and I/O.
[[gnu::always_inline]] inline u32 gbaReadWordRamInline(u32 address) {
    if (address & 3) return gbaReadWord(address);
    return gbaReadAlignedWord(address);
}
[[gnu::always_inline]] inline u32 gbaReadHalfRamInline(u32 address) {
    const u32 page = address >> 24;
    if (!(address & 1)) {
        if (page == 0x03) return readLe16(iramBuffer + (address & 0x7FFE));
        if (page == 0x02) return readLe16(wramBuffer + (address & 0x3FFFE));
    }
    return gbaReadHalf(address);
}
[[gnu::always_inline]] inline u8 gbaReadByteRamInline(u32 address) {
    const u32 page = address >> 24;
    if (page == 0x03) return iramBuffer[address & 0x7FFF];
    if (page == 0x02) return wramBuffer[address & 0x3FFFF];
    return gbaReadByte(address);
}
// Marks the state blocks of count words (1 to 17) from a word-aligned address on a work RAM
// page, for block stores that write the host bytes themselves: they span two blocks at most,
// those of the first and last word, even where the mirror wraps.
[[gnu::always_inline]] inline void markWorkRamWords(u32 address, u32 count) {
    const u32 last = address + 4 * (count - 1);
    if ((address >> 24) == 0x03) {
        markIramStore(address);
        markIramStore(last);
    } else {
        markWramStore(address);
        markWramStore(last);
    }
}

// gbaWriteAlignedWord masks the address as gbaWriteWord does, so it serves any address.
[[gnu::always_inline]] inline void gbaWriteWordRamInline(u32 address, u32 value) {
    gbaWriteAlignedWord(address, value);
}
[[gnu::always_inline]] inline void gbaWriteByteRamInline(u32 address, u8 value) {
    const u32 page = address >> 24;
    if (page == 0x03) {
        markIramStore(address);
        iramBuffer[address & 0x7FFF] = value;
    } else if (page == 0x02) {
        markWramStore(address);
        wramBuffer[address & 0x3FFFF] = value;
    } else {
        gbaWriteByte(address, value);
    }
}

// The same accesses followed by a checkMemoryHook report of their width.
u8 gbaReadByteHooked(u32 address);
u32 gbaReadHalfHooked(u32 address);
s16 gbaReadHalfSignedHooked(u32 address);
u32 gbaReadWordHooked(u32 address);
void gbaWriteByteHooked(u32 address, u8 value);
void gbaWriteHalfHooked(u32 address, u16 value);
void gbaWriteWordHooked(u32 address, u32 value);
