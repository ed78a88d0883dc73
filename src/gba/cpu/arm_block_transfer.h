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

// The operands of a block transfer: the list, its first word address (aligned) and the
// base after writeback.
struct BlockOperands {
    u32 rn;
    u32 list;
    u32 count;
    u32 address;
    u32 newBase;
};
template <int Slot> [[gnu::always_inline]] inline BlockOperands blockOperands(u32 opcode) {
    constexpr bool kPre = (Slot >> 8) & 1;
    constexpr bool kUp = (Slot >> 7) & 1;
    const u32 rn = (opcode >> 16) & 0xF;
    const u32 list = opcode & 0xFFFF;
    const u32 base = armRegisterFile[rn];
    const u32 count = bitCountTable[list & 0xFF] + bitCountTable[list >> 8];
    const u32 bytes = 4u * count;
    if constexpr (kUp)
        return {rn, list, count, (kPre ? base + 4 : base) & ~3u, base + bytes};
    else
        return {rn, list, count, (kPre ? base - bytes : base - bytes + 4) & ~3u, base - bytes};
}

// A load's branch to the loaded r15, with the status restore of LDM^: out of line, so that
// the work RAM path of the other lists calls nothing and saves no registers.
template <bool kS> [[gnu::noinline]] int loadPcFinish(int ticks) {
    if constexpr (kS) switchCpuMode(int(armRegisterFile[kRegSpsr] & 0x1F), false, true);
    const u32 target = armRegisterFile[15] & (inArmState ? ~3u : ~1u);
    refillPipelineForState(target);
    ticks += 1 + waitFetchSeq32(target);
    return ticks + 2 + armPcFetchNonSeq32();
}

// The end of a block transfer after its words: a load's writeback and the fetch ticks.
template <int Slot>
[[gnu::always_inline]] inline int blockFinish(const BlockOperands& op, int ticks) {
    constexpr bool kS = (Slot >> 6) & 1;
    constexpr bool kWriteback = (Slot >> 5) & 1;
    constexpr bool kLoad = (Slot >> 4) & 1;
    if constexpr (kLoad) {
        if (kWriteback && !(op.list & (1u << op.rn))) armRegisterFile[op.rn] = op.newBase;
        if (op.list & 0x8000) return loadPcFinish<kS>(ticks);
        return ticks + 2 + armPcFetchNonSeq32();
    } else {
        return ticks + 1 + armPcFetchNonSeq32();
    }
}

// A block transfer through the bus, for blocks outside one work RAM page or while a hook
// listens.
template <int Slot> [[gnu::noinline]] int busTransfer(u32 opcode) {
    constexpr bool kS = (Slot >> 6) & 1;
    constexpr bool kWriteback = (Slot >> 5) & 1;
    constexpr bool kLoad = (Slot >> 4) & 1;
    startDataPrefetch();
    const BlockOperands op = blockOperands<Slot>(opcode);
    const bool userBank = kS && !(kLoad && (op.list & 0x8000));
    const int ticks = busBlock<kLoad, kWriteback>(op.list, op.address, op.rn, op.newBase, userBank);
    return blockFinish<Slot>(op, ticks);
}

} // namespace arm_block

template <int Slot> int armBlockTransfer(u32 opcode) {
    constexpr bool kS = (Slot >> 6) & 1;
    constexpr bool kWriteback = (Slot >> 5) & 1;
    constexpr bool kLoad = (Slot >> 4) & 1;

    const arm_block::BlockOperands op = arm_block::blockOperands<Slot>(opcode);
    RamBlock ram;
    if (!op.list || !ramBlockOf(op.address, op.count, ram)) [[unlikely]]
        return arm_block::busTransfer<Slot>(opcode);
    const bool loadsPc = kLoad && (op.list & 0x8000);
    const bool userBank = kS && !loadsPc;
    u32 address = op.address;
    // A load writes back before its words, as no listed register is the base then: the loop
    // and the waits after it keep fewer values live.
    if constexpr (kLoad) {
        if (kWriteback && !(op.list & (1u << op.rn))) armRegisterFile[op.rn] = op.newBase;
    }
    // Lowest register first, visiting only the listed ones.
    u32 left = op.list;
    if constexpr (!kLoad) {
        markWorkRamWords(op.address, op.count);
        // The base is written back after the first store: a later stored base is the new one.
        const int i = std::countr_zero(left);
        const u32& reg = userBank ? arm_block::userBankRegister(i) : armRegisterFile[i];
        writeLe32(ram.host + (address & ram.mask), i == 15 ? armRegisterFile[15] + 4 : reg);
        if constexpr (kWriteback) armRegisterFile[op.rn] = op.newBase;
        address += 4;
        left &= left - 1;
    }
    // A stored r15, always the last word, is taken out of the loop so that the loop does not
    // test for it word by word.
    const u32 storedPc = kLoad ? 0 : left & 0x8000;
    for (left &= ~storedPc; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        u32& reg = userBank ? arm_block::userBankRegister(i) : armRegisterFile[i];
        if constexpr (kLoad)
            reg = readLe32(ram.host + (address & ram.mask));
        else
            writeLe32(ram.host + (address & ram.mask), reg);
        address += 4;
    }
    if (storedPc) writeLe32(ram.host + (address & ram.mask), armRegisterFile[15] + 4);
    // The waits touch none of the words, and summed after the loop they keep fewer values
    // live across it.
    startDataPrefetch();
    const int ticks = ramBlockWaits(op.address, op.count);
    if constexpr (kLoad) {
        if (loadsPc) return arm_block::loadPcFinish<kS>(ticks);
        return ticks + 2 + armPcFetchNonSeq32();
    } else {
        return ticks + 1 + armPcFetchNonSeq32();
    }
}
