#pragma once

// Thumb loads, stores and stack: register and immediate offsets, SP- and PC-relative
// transfers, the address-forming additions, PUSH/POP and LDMIA/STMIA. The slot fixes the
// operation, the offset register or immediate and, where the format has one, Rd.
// Included only through thumb_families.h.
//
// Every handler starts with romPrefetchActive clear: the loop folds the prefetcher after
// each instruction that reports ticks, and the others never start it. So a path that does
// not start the prefetcher leaves the flag alone, as its stop would only clear it again.

#include <bit>
#include <utility>

#include "gba/cpu/cpu_common.h"
#include "gba/cpu/thumb_fast_bus.h"
#include "gba/io_registers.h"
#include "gba/video_line.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"

// The 32 bits at the exact page position of an address, with no bus function, rotation
// or hook. Bytes past the end of the region's buffer wrap to its start, so a misaligned
// address in the last three bytes never reads outside the allocation.
inline u32 thumbPageReadWord(u32 address) {
    const PageMapEntry& e = pageMap[address >> 24];
    const u32 offset = address & e.mask;
    if (offset + 3 <= e.mask) return readLe32(e.base + offset);
    u32 v = 0;
    for (u32 i = 0; i < 4; i++)
        v |= u32(e.base[(offset + i) & e.mask]) << (8 * i);
    return v;
}

// The non-sequential data wait of a single transfer (16-bit table for bytes and most
// halfwords, 32-bit table for words).
template <bool Wide> [[gnu::always_inline]] inline int thumbSingleDataWait(u32 address) {
    if constexpr (Wide)
        return waitDataNonSeq32(address);
    else
        return waitDataNonSeq16(address);
}

// The prefetcher's start, the data wait of a single transfer on memory without side effects
// and the next opcode's non-sequential fetch. While the prefetcher is idle, as it stays in a
// program that never enables it, the two waits are their table entries. A cartridge access
// stops the prefetcher whatever the start set.
template <bool Wide> [[gnu::always_inline]] inline int thumbPlainDataWaits(u32 address) {
    if (prefetcherIdle()) [[likely]] {
        const u8* const table = Wide ? waitStatesNonSeq32 : waitStatesNonSeq16;
        return table[wait_detail::regionOf(address)] +
               waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
    }
    startDataPrefetch();
    const int dataWait = thumbSingleDataWait<Wide>(address);
    return dataWait + thumbPcFetchNonSeq16();
}

// The same for a cartridge access, which stops the prefetcher and empties its queue whatever
// their state: the waits are their table entries.
template <bool Wide> [[gnu::always_inline]] inline int thumbCartridgeDataWaits(u32 address) {
    romPrefetchQueue = 0;
    const u8* const table = Wide ? waitStatesNonSeq32 : waitStatesNonSeq16;
    return table[wait_detail::regionOf(address)] +
           waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
}

// A script's read hook sees stack and literal loads as any other load: after the access,
// before the value reaches the register. Out of line, so that the common path keeps no
// register across a call.
[[gnu::noinline]] inline int thumbPageLoadWordHooked(u32 address, int rd) {
    const u32 value = thumbPageReadWord(address);
    dispatchMemoryHook(address, 4, MEMHOOK_READ);
    armRegisterFile[rd] = value;
    return 3 + thumbPlainDataWaits<true>(address);
}

// LDR Rd from the SP- or PC-relative address, read straight from the page, and its ticks.
// The stack and the cartridge's literal pools, which the page map maps whole, come first,
// with their data wait taken from their known region: for a literal, whose address is
// word-aligned, the cartridge first; for the stack the work RAM, where one test of the
// address finds the page and the alignment (a misaligned word takes the general read).
template <bool Literal> [[gnu::always_inline]] inline int thumbPageLoadWord(u32 address, int rd) {
    if (memoryHooksActive) [[unlikely]]
        return thumbPageLoadWordHooked(address, rd);
    const u32 page = address >> 24;
    if (Literal && page == 0x08) {
        armRegisterFile[rd] = readLe32(romBuffer + (address & 0x1FFFFFC));
        return 3 + thumbCartridgeDataWaits<true>(0x08000000);
    }
    if (Literal ? page == 0x03 : (address & 0xFF000003) == 0x03000000) {
        armRegisterFile[rd] = readLe32(iramBuffer + (address & 0x7FFC));
        return 3 + thumbPlainDataWaits<true>(0x03000000);
    }
    if (!Literal && page == 0x08 && (address & 0x1FFFFFF) <= 0x1FFFFFC) {
        armRegisterFile[rd] = readLe32(romBuffer + (address & 0x1FFFFFF));
        return 3 + thumbCartridgeDataWaits<true>(0x08000000);
    }
    armRegisterFile[rd] = thumbPageReadWord(address);
    return 3 + thumbPlainDataWaits<true>(address);
}

enum class ThumbTransfer : u8 {
    StoreWord,
    StoreHalf,
    StoreByte,
    LoadSignedByte,
    LoadWord,
    LoadHalf,
    LoadByte,
    LoadSignedHalf,
};

// One single transfer through the bus at A: access, hook, Rd, data wait, ticks.
// WideWait chooses the 32-bit wait table (words, and the register-offset LDRH).
template <ThumbTransfer Kind, bool WideWait>
[[gnu::noinline]] int thumbSingleTransferBus(u32 address, u32 rd) {
    using K = ThumbTransfer;
    int base;
    if constexpr (Kind == K::StoreWord) {
        gbaWriteWordRamInline(address, armRegisterFile[rd]);
        checkMemoryHook(address, 4, MEMHOOK_WRITE);
        base = 2;
    } else if constexpr (Kind == K::StoreHalf) {
        gbaWriteHalf(address, u16(armRegisterFile[rd]));
        checkMemoryHook(address, 2, MEMHOOK_WRITE);
        base = 2;
    } else if constexpr (Kind == K::StoreByte) {
        gbaWriteByteRamInline(address, u8(armRegisterFile[rd]));
        checkMemoryHook(address, 1, MEMHOOK_WRITE);
        base = 2;
    } else if constexpr (Kind == K::LoadSignedByte) {
        const u32 v = u32(s32(s8(gbaReadByteRamInline(address))));
        checkMemoryHook(address, 1, MEMHOOK_READ);
        armRegisterFile[rd] = v;
        base = 3;
    } else if constexpr (Kind == K::LoadWord) {
        const u32 v = gbaReadWordRamInline(address);
        checkMemoryHook(address, 4, MEMHOOK_READ);
        armRegisterFile[rd] = v;
        base = 3;
    } else if constexpr (Kind == K::LoadHalf) {
        const u32 v = gbaReadHalfRamInline(address);
        checkMemoryHook(address, 2, MEMHOOK_READ);
        armRegisterFile[rd] = v;
        base = 3;
    } else if constexpr (Kind == K::LoadByte) {
        const u32 v = gbaReadByteRamInline(address);
        checkMemoryHook(address, 1, MEMHOOK_READ);
        armRegisterFile[rd] = v;
        base = 3;
    } else {
        // At an odd address only the addressed byte is sign-extended.
        const u32 v = u32(s32(gbaReadHalfSigned(address)));
        checkMemoryHook(address, 2, MEMHOOK_READ);
        armRegisterFile[rd] = v;
        base = 3;
    }
    const int dataWait = thumbSingleDataWait<WideWait>(address);
    return base + dataWait + thumbPcFetchNonSeq16();
}

// The transfer on the host bytes of plain memory. Region is the access's region when the
// caller knows it (a work RAM or video memory, whose data wait then needs no region test),
// 0 for the cartridge ROM, whose region comes from the address.
template <ThumbTransfer Kind, bool WideWait, u32 Region>
[[gnu::always_inline]] inline int thumbHostTransfer(u8* host, u32 address, u32 rd) {
    using K = ThumbTransfer;
    int base = 3;
    if constexpr (Kind == K::StoreWord) {
        writeLe32(host, armRegisterFile[rd]);
        base = 2;
    } else if constexpr (Kind == K::StoreHalf) {
        writeLe16(host, u16(armRegisterFile[rd]));
        base = 2;
    } else if constexpr (Kind == K::StoreByte) {
        *host = u8(armRegisterFile[rd]);
        base = 2;
    } else if constexpr (Kind == K::LoadSignedByte) {
        armRegisterFile[rd] = u32(s32(s8(*host)));
    } else if constexpr (Kind == K::LoadWord) {
        armRegisterFile[rd] = readLe32(host);
    } else if constexpr (Kind == K::LoadHalf) {
        armRegisterFile[rd] = readLe16(host);
    } else if constexpr (Kind == K::LoadByte) {
        armRegisterFile[rd] = *host;
    } else {
        armRegisterFile[rd] = u32(s32(s16(readLe16(host))));
    }
    if constexpr (Region == 0)
        return base + thumbCartridgeDataWaits<WideWait>(address);
    else
        return base + thumbPlainDataWaits<WideWait>(Region << 24);
}

// The single transfer. Plain memory, with no side effect while no hook listens, is handled
// here on its host bytes: the two work RAMs, for loads the cartridge ROM but its clock port,
// for word and halfword stores the video memories (marked as written) but the bitmap modes'
// hole. Stores mask the address as the bus does; a misaligned load is left to the bus, which
// rotates it. A byte store the bus would pass to the SRAM's writer, and a word store to the
// I/O registers, go to their writers straight. Everything else goes through the bus, with
// the prefetcher's start first.
template <ThumbTransfer Kind, bool WideWait>
[[gnu::always_inline]] inline int thumbSingleTransferGeneral(u32 address, u32 rd) {
    using K = ThumbTransfer;
    constexpr bool load = Kind >= K::LoadSignedByte;
    constexpr u32 width =
        (Kind == K::StoreWord || Kind == K::LoadWord)                                ? 4
        : (Kind == K::StoreByte || Kind == K::LoadByte || Kind == K::LoadSignedByte) ? 1
                                                                                     : 2;
    constexpr u32 keep = ~(width - 1);
    if (memoryHooksActive) [[unlikely]] {
        startDataPrefetch();
        return thumbSingleTransferBus<Kind, WideWait>(address, rd);
    }
    if constexpr (load) {
        if (address & (width - 1)) {
            startDataPrefetch();
            return thumbSingleTransferBus<Kind, WideWait>(address, rd);
        }
    }
    const u32 page = address >> 24;
    if (page == 0x03) {
        if constexpr (!load) markIramStore(address);
        return thumbHostTransfer<Kind, WideWait, 0x03>(iramBuffer + (address & 0x7FFF & keep),
                                                       address, rd);
    }
    if (page == 0x02) {
        if constexpr (!load) markWramStore(address);
        return thumbHostTransfer<Kind, WideWait, 0x02>(wramBuffer + (address & 0x3FFFF & keep),
                                                       address, rd);
    }
    if constexpr (load) {
        if (page - 0x08 <= 0x0C - 0x08) {
            if constexpr (width == 2) {
                if (address - 0x80000C4 <= 4) {
                    startDataPrefetch();
                    return thumbSingleTransferBus<Kind, WideWait>(address, rd);
                }
            }
            return thumbHostTransfer<Kind, WideWait, 0>(romBuffer + (address & 0x1FFFFFF), address,
                                                        rd);
        }
    }
    if constexpr (!load && width > 1) {
        // Word and halfword stores to the video memories; byte stores there are doubled.
        if (page == 0x06) {
            const u32 offset = address & 0x1FFFF & keep;
            if (offset < 0x18000) {
                gbaMarkVramStore(offset);
                return thumbHostTransfer<Kind, WideWait, 0x06>(vramBuffer + offset, address, rd);
            }
        } else if (page == 0x05) {
            videoMemoryWritten |= kPramWritten;
            return thumbHostTransfer<Kind, WideWait, 0x05>(pramBuffer + (address & 0x3FF & keep),
                                                           address, rd);
        } else if (page == 0x07) {
            videoMemoryWritten |= kOamWritten;
            return thumbHostTransfer<Kind, WideWait, 0x07>(oamBuffer + (address & 0x3FF & keep),
                                                           address, rd);
        }
    }
    if constexpr (Kind == K::StoreWord) {
        // Words to the I/O registers (a timer's or a DMA channel's set-up) go to their
        // writer as the bus sends them. The write may change the wait tables, so the data
        // wait comes after it.
        if (page == 0x04 && address < 0x4000400) {
            startDataPrefetch();
            gbaWriteIoWord(address & 0x3FC, armRegisterFile[rd]);
            checkMemoryHook(address, 4, MEMHOOK_WRITE);
            return 2 + thumbSingleDataWait<WideWait>(address) + thumbPcFetchNonSeq16();
        }
    }
    if constexpr (Kind == K::StoreByte) {
        // The SRAM takes the byte; its data wait stops the prefetcher and empties the queue
        // whatever their state, so the next fetch takes its table wait.
        if (page == 0x0E && thumbSramStoresDirect()) {
            thumbWriteSramByte(address, u8(armRegisterFile[rd]));
            romPrefetchQueue = 0;
            return 2 + waitStatesNonSeq16[0x0E] +
                   waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
        }
    }
    startDataPrefetch();
    return thumbSingleTransferBus<Kind, WideWait>(address, rd);
}

// The general path out of line, for the fast path's rare misses.
template <ThumbTransfer Kind, bool WideWait>
[[gnu::noinline]] int thumbSingleTransferAny(u32 address, u32 rd) {
    return thumbSingleTransferGeneral<Kind, WideWait>(address, rd);
}

// The single transfer, with the common case first: no hook listens and the prefetcher is
// idle, and the access goes to a work RAM, for an aligned load but the clock port's to the
// cartridge ROM, or for a byte store to the SRAM. It then has no side effect but the SRAM
// writer's own, keeps the prefetcher idle and takes its table waits. One test of the address
// finds the region and, for loads, the alignment.
template <ThumbTransfer Kind, bool WideWait> int thumbSingleTransfer(u32 address, u32 rd) {
    using K = ThumbTransfer;
    constexpr bool load = Kind >= K::LoadSignedByte;
    constexpr u32 width =
        (Kind == K::StoreWord || Kind == K::LoadWord)                                ? 4
        : (Kind == K::StoreByte || Kind == K::LoadByte || Kind == K::LoadSignedByte) ? 1
                                                                                     : 2;
    constexpr u32 keep = ~(width - 1);
    constexpr u32 alignment = load ? width - 1 : 0;
    constexpr int base = load ? 3 : 2;
    const u8* const dataTable = WideWait ? waitStatesNonSeq32 : waitStatesNonSeq16;
    // Halfword stores go mostly to video memory and I/O, which the general path serves.
    if constexpr (Kind == K::StoreHalf) {
        return thumbSingleTransferGeneral<Kind, WideWait>(address, rd);
    } else if ((memoryHooksActive | romPrefetchEnabled | romPrefetchQueue) == 0) [[likely]] {
        const u32 key = address & (0xFF000000u | alignment);
        u8* host;
        u32 region;
        if (key == 0x03000000) {
            if constexpr (!load) markIramStore(address);
            host = iramBuffer + (address & 0x7FFF & keep);
            region = 0x03;
        } else if (key == 0x02000000) {
            if constexpr (!load) markWramStore(address);
            host = wramBuffer + (address & 0x3FFFF & keep);
            region = 0x02;
        } else if (load && (key >> 24) - 0x08 <= 0x0C - 0x08 && !(key & alignment) &&
                   (width != 2 || address - 0x80000C4 > 4)) {
            host = romBuffer + (address & 0x1FFFFFF);
            region = key >> 24;
        } else if (Kind == K::StoreByte && key == 0x0E000000 && thumbSramStoresDirect()) {
            thumbWriteSramByte(address, u8(armRegisterFile[rd]));
            return base + dataTable[0x0E] +
                   waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
        } else {
            return thumbSingleTransferAny<Kind, WideWait>(address, rd);
        }
        if constexpr (Kind == K::StoreWord)
            writeLe32(host, armRegisterFile[rd]);
        else if constexpr (Kind == K::StoreByte)
            *host = u8(armRegisterFile[rd]);
        else if constexpr (Kind == K::LoadSignedByte)
            armRegisterFile[rd] = u32(s32(s8(*host)));
        else if constexpr (Kind == K::LoadWord)
            armRegisterFile[rd] = readLe32(host);
        else if constexpr (Kind == K::LoadHalf)
            armRegisterFile[rd] = readLe16(host);
        else if constexpr (Kind == K::LoadByte)
            armRegisterFile[rd] = *host;
        else
            armRegisterFile[rd] = u32(s32(s16(readLe16(host))));
        return base + dataTable[region] + waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
    }
    return thumbSingleTransferAny<Kind, WideWait>(address, rd);
}

// Slots 0x140-0x17F: STR, STRH, STRB, LDRSB, LDR, LDRH, LDRB, LDRSH [Rb, Ro]; Ro = bits 8-6.
template <int Slot> int thumbLoadStoreRegister(u32 opcode) {
    constexpr auto kind = ThumbTransfer((Slot >> 3) & 7);
    constexpr int ro = Slot & 7;
    // The register-offset LDRH takes the 32-bit table, unlike every other halfword form.
    constexpr bool wide = kind == ThumbTransfer::StoreWord || kind == ThumbTransfer::LoadWord ||
                          kind == ThumbTransfer::LoadHalf;
    const u32 address = armRegisterFile[(opcode >> 3) & 7] + armRegisterFile[ro];
    return thumbSingleTransfer<kind, wide>(address, opcode & 7);
}

// Slots 0x180-0x23F: STR/LDR [Rb, #imm5*4], STRB/LDRB [Rb, #imm5], STRH/LDRH [Rb, #imm5*2].
template <int Slot> int thumbLoadStoreImmediate(u32 opcode) {
    constexpr int group = (Slot - 0x180) >> 5; // 0 STR, 1 LDR, 2 STRB, 3 LDRB, 4 STRH, 5 LDRH
    constexpr u32 imm5 = Slot & 31;
    using K = ThumbTransfer;
    constexpr K kinds[6] = {K::StoreWord, K::LoadWord,  K::StoreByte,
                            K::LoadByte,  K::StoreHalf, K::LoadHalf};
    constexpr u32 scale = group < 2 ? 4 : (group < 4 ? 1 : 2);
    const u32 address = armRegisterFile[(opcode >> 3) & 7] + imm5 * scale;
    return thumbSingleTransfer<kinds[group], (group < 2)>(address, opcode & 7);
}

// Slots 0x120-0x13F: LDR Rd, [PC, #imm8*4], read straight from the page.
template <int Slot> int thumbLoadPcRelative(u32 opcode) {
    constexpr int rd = (Slot >> 2) & 7;
    const u32 address = (armRegisterFile[15] & ~3u) + (opcode & 0xFF) * 4;
    return thumbPageLoadWord<true>(address, rd);
}

// Slots 0x240-0x27F: STR/LDR Rd, [SP, #imm8*4]; the load reads straight from the page.
template <int Slot> int thumbLoadStoreSp(u32 opcode) {
    constexpr bool load = (Slot >> 5) & 1;
    constexpr int rd = (Slot >> 2) & 7;
    const u32 address = armRegisterFile[13] + (opcode & 0xFF) * 4;
    if constexpr (load) {
        return thumbPageLoadWord<false>(address, rd);
    } else {
        return thumbSingleTransfer<ThumbTransfer::StoreWord, true>(address, rd);
    }
}

// Slots 0x280-0x2BF: ADD Rd, PC, #imm8*4 and ADD Rd, SP, #imm8*4.
template <int Slot> int thumbAddPcSp(u32 opcode) {
    constexpr bool sp = (Slot >> 5) & 1;
    constexpr int rd = (Slot >> 2) & 7;
    const u32 base = sp ? armRegisterFile[13] : (armRegisterFile[15] & ~3u);
    armRegisterFile[rd] = base + (opcode & 0xFF) * 4;
    return 0;
}

// Slots 0x2C0-0x2C3: ADD SP, #imm7*4 or, with bit 7, SUB SP, #imm7*4.
template <int Slot> int thumbAddSpImmediate(u32 opcode) {
    constexpr bool subtract = (Slot >> 1) & 1;
    const u32 offset = (opcode & 0x7F) * 4;
    if constexpr (subtract)
        armRegisterFile[13] -= offset;
    else
        armRegisterFile[13] += offset;
    return 0;
}

// Calls step(register) for each set bit of the list, r0 first, unrolled.
template <typename Step> inline void thumbForEachListed(u32 list, Step&& step) {
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((list & (1u << I) ? step(I) : void()), ...);
    }
    (std::make_integer_sequence<int, 8>{});
}

// One word of a block transfer: the first is non-sequential, the rest sequential.
inline int thumbBlockWordWait(u32 address, bool first) {
    return 1 + (first ? waitDataNonSeq32(address) : waitDataSeq32(address));
}

inline u32 thumbBlockLoadWord(u32 address) {
    const u32 v = gbaReadAlignedWord(address);
    checkMemoryHook(address, 4, MEMHOOK_READ);
    return v;
}

inline void thumbBlockStoreWord(u32 address, u32 value) {
    gbaWriteAlignedWord(address, value);
    checkMemoryHook(address, 4, MEMHOOK_WRITE);
}

// POP's end, whichever path read the words: SP moves past them, and POP {PC} refills the
// pipeline at target.
template <bool Extra>
[[gnu::always_inline]] inline int thumbPopFinish(u32 sp, u32 n, int ticks, u32 target) {
    if constexpr (Extra) {
        romPrefetchQueue = 0;
        armRegisterFile[13] = sp + 4 * n + 4;
        // The refill reads no wait state, so the waits come first.
        const int fetch1 = waitFetchNonSeq16(target);
        const int fetch2 = waitFetchNonSeq16(target);
        return thumbRefillPipelineThen(target, ticks + 3 + fetch1 + fetch2);
    } else {
        armRegisterFile[13] = sp + 4 * n;
        return ticks + 2 + thumbPcFetchNonSeq16();
    }
}

// PUSH and POP word by word through the bus, for stacks off the work RAMs and for hooks.
template <int Slot> [[gnu::noinline]] int thumbPushPopBus(u32 opcode) {
    constexpr bool pop = (Slot >> 5) & 1;
    constexpr bool extra = (Slot >> 2) & 1;
    constexpr u32 extraWords = extra ? 1 : 0;
    startDataPrefetch();
    const u32 list = opcode & 0xFF;
    const u32 n = bitCountTable[list];
    const u32 sp = armRegisterFile[13];
    int ticks = 0;
    bool first = true;
    if constexpr (pop) {
        u32 address = sp & ~3u;
        u32 target = 0;
        thumbForEachListed(list, [&](int r) {
            armRegisterFile[r] = thumbBlockLoadWord(address);
            ticks += thumbBlockWordWait(address, first);
            first = false;
            address += 4;
        });
        if constexpr (extra) {
            target = thumbBlockLoadWord(address) & ~1u;
            ticks += thumbBlockWordWait(address, first);
        }
        return thumbPopFinish<extra>(sp, n, ticks, target);
    } else {
        const u32 newBase = sp - 4 * n - 4 * extraWords;
        u32 address = newBase & ~3u;
        thumbForEachListed(list, [&](int r) {
            thumbBlockStoreWord(address, armRegisterFile[r]);
            ticks += thumbBlockWordWait(address, first);
            first = false;
            address += 4;
        });
        if constexpr (extra) {
            thumbBlockStoreWord(address, armRegisterFile[14]);
            ticks += thumbBlockWordWait(address, first);
        }
        armRegisterFile[13] = newBase;
        return ticks + 1 + thumbPcFetchNonSeq16();
    }
}

// LDMIA and STMIA word by word through the bus, for blocks off plain memory and for hooks.
template <int Slot> [[gnu::noinline]] int thumbBlockTransferBus(u32 opcode) {
    constexpr bool load = (Slot >> 5) & 1;
    constexpr int rb = (Slot >> 2) & 7;
    startDataPrefetch();
    const u32 list = opcode & 0xFF;
    const u32 oldBase = armRegisterFile[rb];
    const u32 count = bitCountTable[list];
    const u32 newBase = oldBase + 4 * count;
    u32 address = oldBase & ~3u;
    int ticks = 0;
    bool first = true;
    if constexpr (load) {
        thumbForEachListed(list, [&](int r) {
            armRegisterFile[r] = thumbBlockLoadWord(address);
            ticks += thumbBlockWordWait(address, first);
            first = false;
            address += 4;
        });
        // A base in the list keeps the loaded word.
        if (!(list & (1u << rb))) armRegisterFile[rb] = newBase;
        return ticks + 2 + thumbPcFetchNonSeq16();
    } else {
        thumbForEachListed(list, [&](int r) {
            // The writeback follows every word, so a base stored after the first word goes
            // out as the new base.
            thumbBlockStoreWord(address, armRegisterFile[r]);
            armRegisterFile[rb] = newBase;
            ticks += thumbBlockWordWait(address, first);
            first = false;
            address += 4;
        });
        return ticks + 1 + thumbPcFetchNonSeq16();
    }
}

// A block of words on one page of plain memory, at host + (address & mask); a null host
// sends the transfer to the bus. thumbRamBlockOf finds the work RAMs while no hook listens.
struct ThumbRamBlock {
    u8* host;
    u32 mask;
};
[[gnu::always_inline]] inline ThumbRamBlock thumbRamBlockOf(u32 address, u32 count) {
    const u32 page = address >> 24;
    if (memoryHooksActive || count == 0 || page != (address + 4 * (count - 1)) >> 24)
        return {nullptr, 0};
    if (page == 0x03) return {iramBuffer, 0x7FFC};
    if (page == 0x02) return {wramBuffer, 0x3FFFC};
    return {nullptr, 0};
}

// A block load from one cartridge page while no hook listens (tables copied out of ROM).
[[gnu::always_inline]] inline bool thumbRomBlockOf(u32 address, u32 count) {
    const u32 page = address >> 24;
    return !memoryHooksActive && count != 0 && page - 0x08 <= 0x0C - 0x08 &&
           page == (address + 4 * (count - 1)) >> 24;
}

// The ticks of count words from one cartridge page: every data access there stops the
// prefetcher and empties its queue.
[[gnu::always_inline]] inline int thumbRomBlockWaits(u32 address, u32 count) {
    const u32 region = wait_detail::regionOf(address);
    romPrefetchQueue = 0;
    return int(count) + waitStatesNonSeq32[region] + waitStatesSeq32[region] * int(count - 1);
}

// The listed registers, r0 first, from or to consecutive words of a work RAM block.
template <bool Load>
[[gnu::always_inline]] inline u32 thumbRamBlockWords(ThumbRamBlock ram, u32 address, u32 list) {
    for (u32 bits = list; bits; bits &= bits - 1) {
        u8* const p = ram.host + (address & ram.mask);
        u32& reg = armRegisterFile[std::countr_zero(bits)];
        if constexpr (Load)
            reg = readLe32(p);
        else
            writeLe32(p, reg);
        address += 4;
    }
    return address;
}

// The listed registers, r0 first, from or to the consecutive host words from p; returns the
// host bytes after the last.
template <bool Load> [[gnu::always_inline]] inline u8* thumbHostWords(u8* p, u32 list) {
    for (u64 bits = list; bits; bits &= bits - 1) {
        u32& reg = armRegisterFile[std::countr_zero(bits)];
        if constexpr (Load)
            reg = readLe32(p);
        else
            writeLe32(p, reg);
        p += 4;
    }
    return p;
}

// The ticks of count words (at least 1) on the work RAM page region with the prefetcher's
// start, base more and the next opcode's non-sequential fetch. The words' host accesses may
// come before: they touch neither the prefetcher nor the wait tables.
[[gnu::always_inline]] inline int thumbRamBlockTicks(u32 region, u32 count, int base) {
    if (prefetcherIdle()) [[likely]] {
        return int(count) + waitStatesNonSeq32[region] + waitStatesSeq32[region] * int(count - 1) +
               base + waitStatesNonSeq16[wait_detail::regionOf(armPipelinePc)];
    }
    startDataPrefetch();
    const int ticks = ramBlockWaits(region << 24, count);
    return ticks + base + thumbPcFetchNonSeq16();
}

// PUSH or POP of count words (n listed and the extra one) from address on the work RAM page
// Region, all inside one mirror of it from host, while no hook listens.
template <int Slot, u32 Region>
[[gnu::always_inline]] inline int thumbPushPopOn(u8* host, u32 address, u32 list, u32 n, u32 sp,
                                                 u32 start) {
    constexpr bool pop = (Slot >> 5) & 1;
    constexpr bool extra = (Slot >> 2) & 1;
    constexpr u32 count = extra ? 1 : 0;
    u8* const end = thumbHostWords<pop>(host, list);
    if constexpr (pop && extra) {
        const u32 target = readLe32(end) & ~1u;
        return thumbPopFinish<true>(sp, n, ramBlockStartWaits(Region << 24, n + 1), target);
    } else if constexpr (pop) {
        armRegisterFile[13] = sp + 4 * n;
        return thumbRamBlockTicks(Region, n, 2);
    } else {
        const u32 lastWord = address + 4 * (n + count - 1);
        if constexpr (Region == 0x03) {
            markIramStore(address);
            markIramStore(lastWord);
        } else {
            markWramStore(address);
            markWramStore(lastWord);
        }
        if constexpr (extra) writeLe32(end, armRegisterFile[14]);
        armRegisterFile[13] = start;
        return thumbRamBlockTicks(Region, n + count, 1);
    }
}

// Whether count words (1 to 9) from a word-aligned address lie inside one mirror, of Size
// bytes, of the work RAM page Page. One compare serves: a word on any other page lies 2^24
// bytes or more away from Page's mirrors.
template <u32 Page, u32 Size>
[[gnu::always_inline]] inline bool thumbInsideMirror(u32 address, u32 count) {
    return (address & 0xFF000000) + (address & (Size - 4)) + 4 * count - (Page << 24) <= Size;
}

// Slots 0x2D0-0x2D7 (PUSH, bit 8 adds LR) and 0x2F0-0x2F7 (POP, bit 8 adds PC). A stack
// inside one mirror of a work RAM takes its host words at once; one that wraps to the
// mirror's start or leaves the page goes word by word.
template <int Slot> int thumbPushPop(u32 opcode) {
    constexpr bool pop = (Slot >> 5) & 1;
    constexpr bool extra = (Slot >> 2) & 1;
    constexpr u32 extraWords = extra ? 1 : 0;
    const u32 list = opcode & 0xFF;
    const u32 n = bitCountTable[list];
    const u32 sp = armRegisterFile[13];
    const u32 start = pop ? sp : sp - 4 * n - 4 * extraWords;
    const u32 address = start & ~3u;
    const u32 count = n + extraWords;
    if (!memoryHooksActive && (extra || n != 0)) [[likely]] {
        if (thumbInsideMirror<0x03, 0x8000>(address, count))
            return thumbPushPopOn<Slot, 0x03>(iramBuffer + (address & 0x7FFC), address, list, n, sp,
                                              start);
        if (thumbInsideMirror<0x02, 0x40000>(address, count))
            return thumbPushPopOn<Slot, 0x02>(wramBuffer + (address & 0x3FFFC), address, list, n,
                                              sp, start);
    }
    return thumbPushPopBus<Slot>(opcode);
}

// LDMIA or STMIA of one register (list holds one bit) on a work RAM page, where
// compiled code copies word by word: the general handler's setup costs more than the word.
// host is the word's host bytes, Region its page and base the old Rb.
template <int Slot, u32 Region>
[[gnu::always_inline]] inline int thumbBlockOneWord(u8* host, u32 address, u32 base, u32 list) {
    constexpr bool load = (Slot >> 5) & 1;
    constexpr int rb = (Slot >> 2) & 7;
    const int r = std::countr_zero(list);
    if constexpr (load) {
        armRegisterFile[r] = readLe32(host);
        if (r != rb) armRegisterFile[rb] = base + 4;
        return thumbRamBlockTicks(Region, 1, 2);
    } else {
        markWorkRamWords(address, 1);
        writeLe32(host, armRegisterFile[r]);
        armRegisterFile[rb] = base + 4;
        return thumbRamBlockTicks(Region, 1, 1);
    }
}

// LDMIA of one register from the cartridge ROM, where compiled code reads tables word by
// word, with the ticks thumbBlockTransferAny gives it: the access stops the prefetcher and
// empties its queue.
template <int Slot>
[[gnu::always_inline]] inline int thumbBlockOneRomWord(u32 address, u32 base, u32 list) {
    constexpr int rb = (Slot >> 2) & 7;
    const int r = std::countr_zero(list);
    const int ticks = thumbRomBlockWaits(address, 1);
    armRegisterFile[r] = readLe32(romBuffer + (address & 0x1FFFFFC));
    if (r != rb) armRegisterFile[rb] = base + 4;
    return ticks + 2 + thumbPcFetchNonSeq16();
}

template <int Slot> [[gnu::noinline]] int thumbBlockTransferAny(u32 opcode);

// Slots 0x300-0x33F: STMIA and LDMIA Rb!, {list}; Rb = bits 10-8.
template <int Slot> int thumbBlockTransfer(u32 opcode) {
    constexpr bool load = (Slot >> 5) & 1;
    constexpr int rb = (Slot >> 2) & 7;
    const u32 list = opcode & 0xFF;
    if (list && !(list & (list - 1)) && !memoryHooksActive) [[likely]] {
        const u32 base = armRegisterFile[rb];
        const u32 address = base & ~3u;
        const u32 page = address >> 24;
        if (page == 0x03)
            return thumbBlockOneWord<Slot, 0x03>(iramBuffer + (address & 0x7FFC), address, base,
                                                 list);
        if (page == 0x02)
            return thumbBlockOneWord<Slot, 0x02>(wramBuffer + (address & 0x3FFFC), address, base,
                                                 list);
        if constexpr (load) {
            if (page - 0x08 <= 0x0C - 0x08) return thumbBlockOneRomWord<Slot>(address, base, list);
        }
    }
    return thumbBlockTransferAny<Slot>(opcode);
}

// Any other LDMIA or STMIA.
template <int Slot> [[gnu::noinline]] int thumbBlockTransferAny(u32 opcode) {
    constexpr bool load = (Slot >> 5) & 1;
    constexpr int rb = (Slot >> 2) & 7;
    const u32 list = opcode & 0xFF;
    const u32 oldBase = armRegisterFile[rb];
    const u32 count = bitCountTable[list];
    ThumbRamBlock ram = thumbRamBlockOf(oldBase & ~3u, count);
    const u32 newBase = oldBase + 4 * count;
    u32 address = oldBase & ~3u;
    if constexpr (load) {
        if (ram.host) [[likely]] {
            thumbRamBlockWords<true>(ram, address, list);
            // A base in the list keeps the loaded word.
            if (!(list & (1u << rb))) armRegisterFile[rb] = newBase;
            return thumbRamBlockTicks(address >> 24, count, 2);
        }
        if (!thumbRomBlockOf(address, count)) return thumbBlockTransferBus<Slot>(opcode);
        const int ticks = thumbRomBlockWaits(address, count);
        thumbRamBlockWords<true>({romBuffer, 0x1FFFFFC}, address, list);
        if (!(list & (1u << rb))) armRegisterFile[rb] = newBase;
        return ticks + 2 + thumbPcFetchNonSeq16();
    } else {
        if (!ram.host) [[unlikely]] {
            return thumbBlockTransferBus<Slot>(opcode);
        }
        const u32 region = address >> 24;
        markWorkRamWords(address, count);
        // The writeback follows every word, so a base stored after the first word goes out
        // as the new base.
        for (u32 bits = list; bits; bits &= bits - 1) {
            writeLe32(ram.host + (address & ram.mask), armRegisterFile[std::countr_zero(bits)]);
            armRegisterFile[rb] = newBase;
            address += 4;
        }
        return thumbRamBlockTicks(region, count, 1);
    }
}
