#pragma once

// armSingleTransferHandlers (LDR, STR, LDRB, STRB) and armHalfwordTransferHandlers
// (LDRH, STRH, LDRSB, LDRSH), specialised on the addressing bits of their slot.

#include "gba/cpu/arm_shifter.h"
#include "gba/cpu/cpu_common.h"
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

} // namespace arm_transfer

template <int Slot> int armSingleTransfer(u32 opcode) {
    constexpr bool kRegisterOffset = (Slot >> 9) & 1;
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kUp = (Slot >> 7) & 1;
    constexpr bool kByte = (Slot >> 6) & 1;
    constexpr bool kWriteback = kPre && ((Slot >> 5) & 1);
    constexpr bool kLoad = (Slot >> 4) & 1;
    constexpr int kShiftType = (Slot >> 1) & 3;
    constexpr int kSize = kByte ? 1 : 4;

    startDataPrefetch();
    u32 offset;
    if constexpr (kRegisterOffset) {
        u8 carry = armFlagC; // only RRX reads it; no flag changes
        offset = shiftByImmediate<kShiftType>(armRegisterFile[opcode & 0xF], (opcode >> 7) & 0x1F,
                                              carry);
    } else {
        offset = opcode & 0xFFF;
    }
    const u32 rn = (opcode >> 16) & 0xF;
    const u32 rd = (opcode >> 12) & 0xF;
    const u32 base = armRegisterFile[rn];
    const u32 stepped = kUp ? base + offset : base - offset;
    const u32 address = kPre ? stepped : base;

    if constexpr (kLoad) {
        const u32 value =
            kByte ? u32(gbaReadByteRamInline(address)) : gbaReadWordRamInline(address);
        checkMemoryHook(address, kSize, MEMHOOK_READ);
        armRegisterFile[rd] = value;
        if (rd != rn) {
            if constexpr (!kPre)
                armRegisterFile[rn] = stepped;
            else if constexpr (kWriteback)
                armRegisterFile[rn] = address;
        }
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
            value = gbaReadHalfRamInline(address);
        } else if constexpr (kKind == 2) {
            value = u32(s32(s8(gbaReadByteRamInline(address))));
        } else {
            // An odd address leaves the addressed byte in bits 7-0 of the bus result.
            const u32 bus = gbaReadHalf(address);
            value = (address & 1) ? u32(s32(s8(bus & 0xFF))) : u32(s32(s16(bus & 0xFFFF)));
        }
        checkMemoryHook(address, kSize, MEMHOOK_READ);
        armRegisterFile[rd] = value;
        if (rd != rn) {
            if constexpr (!kPre)
                armRegisterFile[rn] = stepped;
            else if constexpr (kWriteback)
                armRegisterFile[rn] = address;
        }
        const int refillTicks = rd == 15 ? arm_transfer::refillAfterLoad(address) : 0;
        const int dataWait = waitDataNonSeq16(address);
        const int fetchWait = armPcFetchNonSeq32();
        return 3 + dataWait + fetchWait + refillTicks;
    } else {
        static_assert(kKind == 1, "only STRH stores");
        if constexpr (kWriteback) armRegisterFile[rn] = address;
        gbaWriteHalf(address, u16(armRegisterFile[rd]));
        checkMemoryHook(address, 2, MEMHOOK_WRITE);
        if constexpr (!kPre) armRegisterFile[rn] = stepped;
        const int dataWait = waitDataNonSeq16(address);
        const int fetchWait = armPcFetchNonSeq32();
        return 2 + dataWait + fetchWait;
    }
}
