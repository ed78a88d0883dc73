#pragma once

// The ARM control family: branches, SWI, BX, status-register transfers and swaps, each a
// template on its slot (opcode bits 27-20 and 7-4).

#include "gba/bios_calls.h"
#include "gba/cpu/arm_shifter.h"
#include "gba/cpu/cpu_common.h"
#include "gba/cpu_modes.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "services/memory_hooks.h"

// armB and armBl.
template <int Slot> int armBranch(u32 opcode) {
    constexpr bool kLink = (Slot >> 8) & 1;
    const u32 offset = u32(s32(opcode << 8) >> 6); // bits 23-0 sign-extended, times 4
    const u32 target = armRegisterFile[15] + offset;
    if constexpr (kLink) armRegisterFile[14] = armRegisterFile[15] - 4;
    armRefillPipeline(target);
    // Outside the cartridge the three fetch waits are table entries of the target's region.
    const u32 region = wait_detail::regionOf(target);
    if (!wait_detail::isRomRegion(region)) [[likely]] {
        romPrefetchQueue = 0;
        return 2 * waitStatesSeq32[region] + waitStatesNonSeq32[region] + 3;
    }
    const int t1 = waitFetchSeq32(target) + 1;
    const int t2 = waitFetchSeq32(target);
    const int t3 = armPcFetchNonSeq32() + 2;
    romPrefetchQueue = 0;
    return t1 + t2 + t3;
}

// armSwi: the instruction's own ticks, then the BIOS call.
template <int Slot> int armSoftwareInterrupt(u32 opcode) {
    const int t1 = waitFetchSeq32(armPipelinePc) + 1;
    const int t2 = waitFetchSeq32(armPipelinePc) + 2;
    const int t3 = armPcFetchNonSeq32();
    romPrefetchQueue = 0;
    dispatchBiosCall(int(opcode & 0xFFFFFF));
    return t1 + t2 + t3;
}

// armBx.
template <int Slot> int armBranchExchange(u32 opcode) {
    if ((opcode & 0x0FFFFFF0) != 0x012FFF10) {
        enterUndefinedException();
        return kArmDefaultTicksChecked;
    }
    romPrefetchQueue = 0;
    const u32 v = armRegisterFile[opcode & 0xF];
    inArmState = !(v & 1);
    cpuSliceExit |= u8(v & 1);
    // Outside the cartridge the three fetch waits are table entries of the target's region.
    const u32 region = wait_detail::regionOf(v);
    if (inArmState) {
        const u32 target = v & ~3u;
        armRefillPipeline(target);
        if (!wait_detail::isRomRegion(region))
            return 2 * waitStatesSeq32[region] + waitStatesNonSeq32[region] + 3;
        const int t1 = waitFetchSeq32(target);
        const int t2 = waitFetchSeq32(target);
        const int t3 = armPcFetchNonSeq32();
        return t1 + t2 + t3 + 3;
    } else {
        const u32 target = v & ~1u;
        thumbRefillPipeline(target);
        if (!wait_detail::isRomRegion(region))
            return waitStatesNonSeq16[region] + 2 * waitStatesSeq16[region] + 3;
        const int t1 = waitFetchNonSeq16(target);
        const int t2 = waitFetchSeq16(target);
        const int t3 = waitFetchSeq16(target);
        return t1 + t2 + t3 + 3;
    }
}

namespace arm_psr {

// The MSR field mask (opcode bits 19-16) as the bytes of the operand it selects, one
// table entry per combination: cheaper than testing the four bits each call.
inline constexpr u32 kFieldMasks[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};
inline u32 fieldMask(u32 opcode) {
    return kFieldMasks[(opcode >> 16) & 0xF];
}

} // namespace arm_psr

// armMrsCpsr, armMrsSpsr, armMsrCpsrReg, armMsrSpsrReg, armMsrCpsrImm, armMsrSpsrImm.
// MRS to r15 and an MSR to the CPSR that enters Thumb state take the loop's checked default,
// the others its plain one.
template <int Slot> int armStatusTransfer(u32 opcode) {
    constexpr bool kMsr = (Slot >> 5) & 1;
    constexpr bool kSpsr = (Slot >> 6) & 1;
    constexpr bool kImmediate = (Slot >> 9) & 1;
    if constexpr (!kMsr) {
        if ((opcode & 0x0FFF0FFF) != (kSpsr ? 0x014F0000u : 0x010F0000u)) {
            enterUndefinedException();
            return kArmDefaultTicksChecked;
        }
        if constexpr (!kSpsr) packCpsr();
        const u32 rd = (opcode >> 12) & 0xF;
        armRegisterFile[rd] = armRegisterFile[kSpsr ? kRegSpsr : kRegCpsr];
        return rd == 15 ? kArmDefaultTicksChecked : kArmDefaultTicksPlain;
    } else {
        constexpr u32 kFixedMask = kImmediate ? 0x0FF0F000u : 0x0FF0FFF0u;
        constexpr u32 kFixed = (kImmediate ? 0x0320F000u : 0x0120F000u) | (kSpsr ? 0x400000u : 0);
        if ((opcode & kFixedMask) != kFixed) {
            enterUndefinedException();
            return kArmDefaultTicksChecked;
        }
        u32 value;
        if constexpr (kImmediate)
            value = rotateRight(opcode & 0xFF, 2 * ((opcode >> 8) & 0xF));
        else
            value = armRegisterFile[opcode & 0xF];
        const u32 mask = arm_psr::fieldMask(opcode);
        if constexpr (kSpsr) {
            // User and system mode have no SPSR.
            if (cpuMode >= 0x11 && cpuMode <= 0x1E)
                armRegisterFile[kRegSpsr] = (armRegisterFile[kRegSpsr] & ~mask) | (value & mask);
            return kArmDefaultTicksPlain;
        } else {
            writeCpsrFields(value, mask);
            // In ARM state the write changed the status word and the banked registers only:
            // neither r15 nor the prefetcher, and an interrupt it lets in lowers the event
            // limit, which the plain default tests.
            if (inArmState) [[likely]]
                return kArmDefaultTicksPlain;
            thumbRefillPipeline(armPipelinePc);
        }
    }
    return kArmDefaultTicksChecked;
}

// armSwp and armSwpb.
template <int Slot> int armSwap(u32 opcode) {
    constexpr bool kByte = (Slot >> 6) & 1;
    const u32 address = armRegisterFile[(opcode >> 16) & 0xF];
    const u32 source = armRegisterFile[opcode & 0xF];
    u32 value;
    if constexpr (kByte) {
        value = gbaReadByte(address);
        checkMemoryHook(address, 1, MEMHOOK_READ);
        gbaWriteByte(address, u8(source));
        checkMemoryHook(address, 1, MEMHOOK_WRITE);
    } else {
        value = gbaReadWord(address);
        checkMemoryHook(address, 4, MEMHOOK_READ);
        gbaWriteWord(address, source);
        checkMemoryHook(address, 4, MEMHOOK_WRITE);
    }
    armRegisterFile[(opcode >> 12) & 0xF] = value;
    const int w1 = waitDataNonSeq32(address);
    const int w2 = waitDataNonSeq32(address);
    return 4 + w1 + w2 + armPcFetchNonSeq32();
}
