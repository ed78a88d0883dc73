#pragma once

// armSingleTransferHandlers (LDR, STR, LDRB, STRB) and armHalfwordTransferHandlers
// (LDRH, STRH, LDRSB, LDRSH), specialised on the addressing bits of their slot.

#include "gba/cpu/arm_shifter.h"
#include "gba/cpu/cpu_common.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"

namespace arm_transfer {

// A load into r15 refills in ARM state whatever bit 0 holds; the two sequential data
// waits of the loaded address stand for the refill's fetch waits.
inline int refillAfterLoad(u32 address) {
    armRefillPipeline(armRegisterFile[15]);
    const int s1 = waitDataSeq32(address);
    const int s2 = waitDataSeq32(address);
    return 2 + s1 + s2;
}

// The address of a single transfer, and the base stepped by the offset.
struct SingleOperands {
    u32 rn;
    u32 rd;
    u32 address;
    u32 stepped;
};
template <int Slot> [[gnu::always_inline]] inline SingleOperands singleOperands(u32 opcode) {
    constexpr bool kRegisterOffset = (Slot >> 9) & 1;
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kUp = (Slot >> 7) & 1;
    constexpr int kShiftType = (Slot >> 1) & 3;
    u32 offset;
    if constexpr (kRegisterOffset) {
        u8 carry = armFlagC; // only RRX reads it; no flag changes
        offset = shiftByImmediate<kShiftType>(armRegisterFile[opcode & 0xF], (opcode >> 7) & 0x1F,
                                              carry);
    } else {
        offset = opcode & 0xFFF;
    }
    const u32 rn = (opcode >> 16) & 0xF;
    const u32 base = armRegisterFile[rn];
    const u32 stepped = kUp ? base + offset : base - offset;
    return {rn, (opcode >> 12) & 0xF, kPre ? stepped : base, stepped};
}

// A load's Rd and, unless the load wrote it, the base's write-back.
template <int Slot>
[[gnu::always_inline]] inline void setLoadedRegisters(u32 rn, u32 rd, u32 address, u32 stepped,
                                                      u32 value) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kWriteback = kPre && ((Slot >> 5) & 1);
    armRegisterFile[rd] = value;
    if (rd != rn) {
        if constexpr (!kPre)
            armRegisterFile[rn] = stepped;
        else if constexpr (kWriteback)
            armRegisterFile[rn] = address;
    }
}

// The single transfer through the bus and the memory hooks, for accesses off the work RAMs,
// misaligned word loads (which the bus rotates) and listening hooks.
template <int Slot> [[gnu::noinline]] int singleBus(SingleOperands op) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kByte = (Slot >> 6) & 1;
    constexpr bool kWriteback = kPre && ((Slot >> 5) & 1);
    constexpr bool kLoad = (Slot >> 4) & 1;
    constexpr int kSize = kByte ? 1 : 4;

    startDataPrefetch();
    const auto [rn, rd, address, stepped] = op;

    if constexpr (kLoad) {
        const u32 value =
            kByte ? u32(gbaReadByteRamInline(address)) : gbaReadWordRamInline(address);
        checkMemoryHook(address, kSize, MEMHOOK_READ);
        setLoadedRegisters<Slot>(rn, rd, address, stepped, value);
        const int refillTicks = rd == 15 ? arm_transfer::refillAfterLoad(address) : 0;
        const int dataWait = kByte ? waitDataNonSeq16(address) : waitDataNonSeq32(address);
        const int fetchWait = armPcFetchNonSeq32();
        return 3 + dataWait + fetchWait + refillTicks;
    } else {
        if constexpr (kWriteback) armRegisterFile[rn] = address;
        const u32 value = armRegisterFile[rd];
        if constexpr (kByte)
            gbaWriteByteRamInline(address, u8(value));
        else
            gbaWriteWordRamInline(address, value);
        checkMemoryHook(address, kSize, MEMHOOK_WRITE);
        if constexpr (!kPre) armRegisterFile[rn] = stepped;
        const int dataWait = kByte ? waitDataNonSeq16(address) : waitDataNonSeq32(address);
        const int fetchWait = armPcFetchNonSeq32();
        return 2 + dataWait + fetchWait;
    }
}

// Whether an aligned I/O access at offset (of a bus address below 0x4000400) is plain: off
// the timers and the keypad, whose reads catch up or note the read, a readable register
// reads its bytes.
constexpr bool plainIoOffset(u32 offset) {
    return offset - 0x100 >= 0x40;
}

// The word transfer of single at an aligned address on the I/O page, as singleBus makes it
// with no hook listening: interrupt dispatchers load and store IE with IF and IME so on
// every interrupt. Everything but the plain registers takes the bus.
template <int Slot> [[gnu::noinline]] int singleIoWord(SingleOperands op) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kWriteback = kPre && ((Slot >> 5) & 1);
    constexpr bool kLoad = (Slot >> 4) & 1;
    const auto [rn, rd, address, stepped] = op;
    const u32 offset = address - 0x4000000;
    if constexpr (kLoad) {
        if (offset >= 0x400 || !plainIoOffset(offset) || !readableIoMap[offset]) [[unlikely]]
            return singleBus<Slot>(op);
        startDataPrefetch();
        u32 value = readLe16(ioBuffer + offset);
        if (readableIoMap[offset + 2]) value |= u32(readLe16(ioBuffer + offset + 2)) << 16;
        setLoadedRegisters<Slot>(rn, rd, address, stepped, value);
        const int refillTicks = rd == 15 ? arm_transfer::refillAfterLoad(address) : 0;
        const int dataWait = internalDataWait(0x04, waitStatesNonSeq32);
        const int fetchWait = armPcFetchNonSeq32();
        return 3 + dataWait + fetchWait + refillTicks;
    } else {
        if (offset >= 0x400) [[unlikely]]
            return singleBus<Slot>(op);
        startDataPrefetch();
        if constexpr (kWriteback) armRegisterFile[rn] = address;
        gbaWriteIoWord(offset, armRegisterFile[rd]);
        if constexpr (!kPre) armRegisterFile[rn] = stepped;
        // The write may have changed the wait tables.
        const int dataWait = internalDataWait(0x04, waitStatesNonSeq32);
        const int fetchWait = armPcFetchNonSeq32();
        return 2 + dataWait + fetchWait;
    }
}

} // namespace arm_transfer

// LDR, STR, LDRB and STRB. The two work RAMs and, for loads, the cartridge's ROM, with no
// side effect while no hook listens, are served here on their host bytes, with no call, so
// that the handler saves no registers; everything else takes the bus. A cartridge access
// stops the prefetcher whatever the start set, so it skips the start.
template <int Slot> int armSingleTransfer(u32 opcode) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kByte = (Slot >> 6) & 1;
    constexpr bool kWriteback = kPre && ((Slot >> 5) & 1);
    constexpr bool kLoad = (Slot >> 4) & 1;
    constexpr u32 kKeep = kByte ? ~0u : ~3u;
    const u8* const waits = kByte ? waitStatesNonSeq16 : waitStatesNonSeq32;

    const arm_transfer::SingleOperands op = arm_transfer::singleOperands<Slot>(opcode);
    const u32 address = op.address;
    const u32 page = address >> 24;
    if (memoryHooksActive || (kLoad && !kByte && (address & 3))) [[unlikely]]
        return arm_transfer::singleBus<Slot>(op);
    u8* host;
    if (page == 0x03)
        host = iramBuffer + (address & 0x7FFF & kKeep);
    else if (page == 0x02)
        host = wramBuffer + (address & 0x3FFFF & kKeep);
    else if (kLoad && page - 0x08 <= 0x0C - 0x08)
        host = romBuffer + (address & 0x1FFFFFF & kKeep);
    else if (!kByte && page == 0x04 && !(address & 3))
        return arm_transfer::singleIoWord<Slot>(op);
    else
        return arm_transfer::singleBus<Slot>(op);
    if constexpr (kLoad) {
        const bool rom = page >= 0x08;
        if (!rom) startDataPrefetch();
        armRegisterFile[op.rd] = kByte ? u32(*host) : readLe32(host);
        if (op.rd != op.rn) {
            if constexpr (!kPre)
                armRegisterFile[op.rn] = op.stepped;
            else if constexpr (kWriteback)
                armRegisterFile[op.rn] = address;
        }
        const int refillTicks = op.rd == 15 ? arm_transfer::refillAfterLoad(address) : 0;
        int dataWait;
        if (rom) {
            romPrefetchQueue = 0;
            romPrefetchActive = 0;
            dataWait = waits[page];
        } else {
            dataWait = internalDataWait(page, waits);
        }
        const int fetchWait = armPcFetchNonSeq32();
        return 3 + dataWait + fetchWait + refillTicks;
    } else {
        startDataPrefetch();
        if constexpr (kWriteback) armRegisterFile[op.rn] = address;
        const u32 value = armRegisterFile[op.rd];
        if (page == 0x03)
            markIramStore(address);
        else
            markWramStore(address);
        if constexpr (kByte)
            *host = u8(value);
        else
            writeLe32(host, value);
        if constexpr (!kPre) armRegisterFile[op.rn] = op.stepped;
        const int dataWait = internalDataWait(page, waits);
        const int fetchWait = armPcFetchNonSeq32();
        return 2 + dataWait + fetchWait;
    }
}

template <int Slot> int armHalfwordTransfer(u32 opcode) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kUp = (Slot >> 7) & 1;
    constexpr bool kImmediate = (Slot >> 6) & 1;
    constexpr bool kWriteback = kPre && ((Slot >> 5) & 1);
    constexpr bool kLoad = (Slot >> 4) & 1;
    constexpr int kKind = (Slot >> 1) & 3; // 1 halfword, 2 signed byte, 3 signed halfword
    constexpr int kSize = kKind == 2 ? 1 : 2;

    startDataPrefetch();
    const u32 offset =
        kImmediate ? ((opcode >> 4) & 0xF0) | (opcode & 0xF) : armRegisterFile[opcode & 0xF];
    const u32 rn = (opcode >> 16) & 0xF;
    const u32 rd = (opcode >> 12) & 0xF;
    const u32 base = armRegisterFile[rn];
    const u32 stepped = kUp ? base + offset : base - offset;
    const u32 address = kPre ? stepped : base;

    if constexpr (kLoad) {
        u32 value;
        if constexpr (kKind == 1) {
            // gbaReadHalf's cases for work RAM and the plain I/O registers (dispatchers read
            // IF so) inline.
            const u32 page = address >> 24;
            const u32 offset = address - 0x4000000;
            if (address & 1)
                value = gbaReadHalf(address);
            else if (page == 0x03)
                value = readLe16(iramBuffer + (address & 0x7FFE));
            else if (page == 0x02)
                value = readLe16(wramBuffer + (address & 0x3FFFE));
            else if (offset < 0x400 && arm_transfer::plainIoOffset(offset) && readableIoMap[offset])
                value = readLe16(ioBuffer + offset);
            else
                value = gbaReadHalf(address);
        } else if constexpr (kKind == 2) {
            value = u32(s32(s8(gbaReadByteRamInline(address))));
        } else {
            // An odd address leaves the addressed byte in bits 7-0 of the bus result.
            const u32 bus = gbaReadHalf(address);
            value = (address & 1) ? u32(s32(s8(bus & 0xFF))) : u32(s32(s16(bus & 0xFFFF)));
        }
        checkMemoryHook(address, kSize, MEMHOOK_READ);
        arm_transfer::setLoadedRegisters<Slot>(rn, rd, address, stepped, value);
        const int refillTicks = rd == 15 ? arm_transfer::refillAfterLoad(address) : 0;
        const int dataWait = waitDataNonSeq16(address);
        const int fetchWait = armPcFetchNonSeq32();
        return 3 + dataWait + fetchWait + refillTicks;
    } else {
        static_assert(kKind == 1, "only STRH stores");
        if constexpr (kWriteback) armRegisterFile[rn] = address;
        // Dispatchers store the BIOS's interrupt flags in work RAM and IF so: gbaWriteHalf's
        // cases for them inline.
        const u16 value = u16(armRegisterFile[rd]);
        const u32 page = address >> 24;
        if (page == 0x03) {
            markIramStore(address);
            writeLe16(iramBuffer + (address & 0x7FFE), value);
        } else if (page == 0x02) {
            markWramStore(address);
            writeLe16(wramBuffer + (address & 0x3FFFE), value);
        } else if (address - 0x4000000 < 0x400) {
            gbaWriteIoRegister(address & 0x3FE, value);
        } else {
            gbaWriteHalf(address, value);
        }
        checkMemoryHook(address, 2, MEMHOOK_WRITE);
        if constexpr (!kPre) armRegisterFile[rn] = stepped;
        const int dataWait = waitDataNonSeq16(address);
        const int fetchWait = armPcFetchNonSeq32();
        return 2 + dataWait + fetchWait;
    }
}
