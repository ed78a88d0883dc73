#pragma once

// armBlockTransferHandlers: LDM and STM in the four addressing modes, with writeback and
// with the S bit (user bank, or the status restore of a load that includes r15).

#include <bit>

#include "gba/cpu/cpu_common.h"
#include "gba/cpu_modes.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"

namespace arm_block {

// The user-mode register i as seen from the current mode.
inline u32& userBankRegister(int i) {
    if (i >= 8 && i <= 12 && cpuMode == 0x11) return armRegisterFile[37 + i - 8];
    if (i >= 13 && i <= 14 && cpuMode != 0x10 && cpuMode != 0x1F)
        return armRegisterFile[26 + i - 13];
    return armRegisterFile[i];
}

// The words one by one through the bus and the memory hooks, for blocks outside one work
// RAM page: out of line, so the work RAM path keeps few registers to save. Returns the
// ticks of the accesses.
template <bool kLoad, bool kWriteback>
[[gnu::noinline]] int busBlock(u32 list, u32 address, u32 rn, u32 newBase, bool userBank) {
    int ticks = 0;
    bool first = true;
    for (u32 left = list; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        u32& reg = userBank ? userBankRegister(i) : armRegisterFile[i];
        if constexpr (kLoad) {
            const u32 value = gbaReadAlignedWord(address);
            checkMemoryHook(address, 4, MEMHOOK_READ);
            reg = value;
        } else {
            // A stored r15 is the instruction's address + 12.
            const u32 value = i == 15 ? armRegisterFile[15] + 4 : reg;
            gbaWriteAlignedWord(address, value);
            checkMemoryHook(address, 4, MEMHOOK_WRITE);
        }
        ticks += 1 + (first ? waitDataNonSeq32(address) : waitDataSeq32(address));
        if constexpr (!kLoad && kWriteback) {
            if (first) armRegisterFile[rn] = newBase;
        }
        first = false;
        address += 4;
    }
    return ticks;
}

} // namespace arm_block

template <int Slot> int armBlockTransfer(u32 opcode) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kUp = (Slot >> 7) & 1;
    constexpr bool kS = (Slot >> 6) & 1;
    constexpr bool kWriteback = (Slot >> 5) & 1;
    constexpr bool kLoad = (Slot >> 4) & 1;

    startDataPrefetch();
    const u32 rn = (opcode >> 16) & 0xF;
    const u32 list = opcode & 0xFFFF;
    const u32 base = armRegisterFile[rn];
    const u32 bytes = 4u * (bitCountTable[list & 0xFF] + bitCountTable[list >> 8]);
    u32 address;
    u32 newBase;
    if constexpr (kUp) {
        address = (kPre ? base + 4 : base) & ~3u;
        newBase = base + bytes;
    } else {
        address = (kPre ? base - bytes : base - bytes + 4) & ~3u;
        newBase = base - bytes;
    }
    const bool loadsPc = kLoad && (list & 0x8000);
    const bool userBank = kS && !loadsPc;

    int ticks = 0;
    RamBlock ram;
    const bool inRam = list && ramBlockOf(address, bytes / 4, ram);
    // Lowest register first, visiting only the listed ones.
    if (inRam) {
        ticks = ramBlockWaits(address, bytes / 4);
        u32 left = list;
        if constexpr (!kLoad) {
            // The base is written back after the first store: a later stored base is the new one.
            const int i = std::countr_zero(left);
            const u32& reg = userBank ? arm_block::userBankRegister(i) : armRegisterFile[i];
            writeLe32(ram.host + (address & ram.mask), i == 15 ? armRegisterFile[15] + 4 : reg);
            if constexpr (kWriteback) armRegisterFile[rn] = newBase;
            address += 4;
            left &= left - 1;
        }
        for (; left; left &= left - 1) {
            const int i = std::countr_zero(left);
            u32& reg = userBank ? arm_block::userBankRegister(i) : armRegisterFile[i];
            if constexpr (kLoad)
                reg = readLe32(ram.host + (address & ram.mask));
            else
                writeLe32(ram.host + (address & ram.mask), i == 15 ? armRegisterFile[15] + 4 : reg);
            address += 4;
        }
    } else {
        ticks = arm_block::busBlock<kLoad, kWriteback>(list, address, rn, newBase, userBank);
    }
    if constexpr (kLoad) {
        if (kWriteback && !(list & (1u << rn))) armRegisterFile[rn] = newBase;
        if (loadsPc) {
            if constexpr (kS) switchCpuMode(int(armRegisterFile[kRegSpsr] & 0x1F), false, true);
            const u32 target = armRegisterFile[15] & (inArmState ? ~3u : ~1u);
            refillPipelineForState(target);
            ticks += 1 + waitFetchSeq32(target);
        }
        ticks += 2 + waitFetchPcNonSeq32();
    } else {
        ticks += 1 + waitFetchPcNonSeq32();
    }
    return ticks;
}
