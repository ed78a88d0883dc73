#pragma once

// armBlockTransferHandlers: LDM and STM in the four addressing modes, with writeback and
// with the S bit (user bank, or the status restore of a load that includes r15).

#include <bit>

#include "gba/cpu/cpu_common.h"
#include "gba/cpu_modes.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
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

// The words of a block that lies on one page of plain memory (block): a load writes back
// before its words, as no listed register is the base then, and a store after its first.
template <int Slot>
[[gnu::always_inline]] inline void moveBlockWords(const BlockOperands& op, const RamBlock& block) {
    constexpr bool kS = (Slot >> 6) & 1;
    constexpr bool kWriteback = (Slot >> 5) & 1;
    constexpr bool kLoad = (Slot >> 4) & 1;
    const bool userBank = kS && !(kLoad && (op.list & 0x8000));
    u32 address = op.address;
    // Writing back first keeps fewer values live across the loop and the waits after it.
    if constexpr (kLoad) {
        if (kWriteback && !(op.list & (1u << op.rn))) armRegisterFile[op.rn] = op.newBase;
    }
    // Lowest register first, visiting only the listed ones.
    u32 left = op.list;
    if constexpr (!kLoad) {
        // A later stored base is the new one.
        const int i = std::countr_zero(left);
        const u32& reg = userBank ? userBankRegister(i) : armRegisterFile[i];
        writeLe32(block.host + (address & block.mask), i == 15 ? armRegisterFile[15] + 4 : reg);
        if constexpr (kWriteback) armRegisterFile[op.rn] = op.newBase;
        address += 4;
        left &= left - 1;
    }
    // A stored r15, always the last word, is taken out of the loop so that the loop does not
    // test for it word by word.
    const u32 storedPc = kLoad ? 0 : left & 0x8000;
    for (left &= ~storedPc; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        u32& reg = userBank ? userBankRegister(i) : armRegisterFile[i];
        if constexpr (kLoad)
            reg = readLe32(block.host + (address & block.mask));
        else
            writeLe32(block.host + (address & block.mask), reg);
        address += 4;
    }
    if (storedPc) writeLe32(block.host + (address & block.mask), armRegisterFile[15] + 4);
}

// The end of a block moved by moveBlockWords, after its waits: the fetch ticks, and a loaded
// r15's branch.
template <int Slot>
[[gnu::always_inline]] inline int movedBlockFinish(const BlockOperands& op, int ticks) {
    constexpr bool kS = (Slot >> 6) & 1;
    constexpr bool kLoad = (Slot >> 4) & 1;
    if constexpr (kLoad) {
        if (op.list & 0x8000) return loadPcFinish<kS>(ticks);
        return ticks + 2 + armPcFetchNonSeq32();
    } else {
        return ticks + 1 + armPcFetchNonSeq32();
    }
}

// The memories outside work RAM whose word accesses have no side effect but the marks of
// their stores: palette, video and attribute memory, and for loads the cartridge's ROM.
enum class QuietPage : u8 { None, Palette, Video, Attributes, Rom };

// Which of those the count words from address (word-aligned, count at least 1) lie on, on
// one page with no hook listening; fills block when one. In video memory the words must lie
// in order below the mirrored 32 KB, whose bitmap modes drop stores and read zeros.
template <bool kLoad>
[[gnu::always_inline]] inline QuietPage quietPageOf(u32 address, u32 count, RamBlock& block) {
    const u32 last = address + 4 * (count - 1);
    const u32 page = address >> 24;
    if (memoryHooksActive || page != last >> 24) return QuietPage::None;
    switch (page) {
    case 0x05: block = {pramBuffer, 0x3FC}; return QuietPage::Palette;
    case 0x06:
        if ((address & 0x1FFFF) > (last & 0x1FFFF) || (last & 0x1FFFF) >= 0x18000)
            return QuietPage::None;
        block = {vramBuffer, 0x1FFFC};
        return QuietPage::Video;
    case 0x07: block = {oamBuffer, 0x3FC}; return QuietPage::Attributes;
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
        if (!kLoad) return QuietPage::None;
        block = {romBuffer, 0x1FFFFFC};
        return QuietPage::Rom;
    default: return QuietPage::None;
    }
}

// A block transfer outside work RAM: on a quiet page its words go straight to the host block
// and the waits are summed at once, else they take the bus one by one. The cartridge's data
// waits each empty the prefetcher and stop it.
template <int Slot> [[gnu::noinline]] int outsideRamTransfer(u32 opcode) {
    constexpr bool kLoad = (Slot >> 4) & 1;
    const BlockOperands op = blockOperands<Slot>(opcode);
    RamBlock block;
    const QuietPage page =
        op.list ? quietPageOf<kLoad>(op.address, op.count, block) : QuietPage::None;
    if (page == QuietPage::None) return busTransfer<Slot>(opcode);
    moveBlockWords<Slot>(op, block);
    if constexpr (!kLoad) {
        if (page == QuietPage::Palette) {
            videoMemoryWritten |= kPramWritten;
        } else if (page == QuietPage::Attributes) {
            videoMemoryWritten |= kOamWritten;
        } else {
            // At most 64 bytes in order: the blocks of the first and last word are all.
            gbaMarkVramStore(op.address & 0x1FFFC);
            gbaMarkVramStore((op.address + 4 * (op.count - 1)) & 0x1FFFC);
        }
    }
    startDataPrefetch();
    if (page == QuietPage::Rom) {
        const u32 region = wait_detail::regionOf(op.address);
        romPrefetchQueue = 0;
        romPrefetchActive = 0;
        const int ticks = int(op.count) + waitStatesNonSeq32[region] +
                          waitStatesSeq32[region] * int(op.count - 1);
        return movedBlockFinish<Slot>(op, ticks);
    }
    return movedBlockFinish<Slot>(op, ramBlockWaits(op.address, op.count));
}

} // namespace arm_block

template <int Slot> int armBlockTransfer(u32 opcode) {
    constexpr bool kLoad = (Slot >> 4) & 1;
    const arm_block::BlockOperands op = arm_block::blockOperands<Slot>(opcode);
    RamBlock ram;
    if (!op.list || !ramBlockOf(op.address, op.count, ram)) [[unlikely]]
        return arm_block::outsideRamTransfer<Slot>(opcode);
    if constexpr (!kLoad) markWorkRamWords(op.address, op.count);
    arm_block::moveBlockWords<Slot>(op, ram);
    // The waits touch none of the words, and summed after the loop they keep fewer values
    // live across it.
    return arm_block::movedBlockFinish<Slot>(op, ramBlockStartWaits(op.address, op.count));
}
