// Processor modes, the status word and exceptions.

#include "gba/cpu_modes.h"

#include <array>

#include "gba/cpu/cpu_common.h"
#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"

namespace {

enum : int {
    kModeUser = 0x10,
    kModeFiq = 0x11,
    kModeIrq = 0x12,
    kModeSupervisor = 0x13,
    kModeAbort = 0x17,
    kModeUndefined = 0x1B,
    kModeSystem = 0x1F,
};

// Where each mode number keeps its banked r13 (r14 and the SPSR follow); user and system
// share one pair and have no SPSR; 0 for the numbers no mode has.
constexpr int kSharedBank = 26;
constexpr int kFiqBank = 42;
constexpr std::array<u8, 32> kBankSlots = [] {
    std::array<u8, 32> slots{};
    slots[kModeUser] = kSharedBank;
    slots[kModeSystem] = kSharedBank;
    slots[kModeFiq] = kFiqBank;
    slots[kModeIrq] = 18;
    slots[kModeSupervisor] = 28;
    slots[kModeAbort] = 31;
    slots[kModeUndefined] = 34;
    return slots;
}();

int bankSlot(int mode) {
    return unsigned(mode) < kBankSlots.size() ? kBankSlots[unsigned(mode)] : 0;
}

// bankSlot of the modes that bank only r13, r14 and the SPSR, 0 for FIQ mode and the
// numbers no mode has: the common switches take the short road.
constexpr std::array<u8, 32> kPlainSlots = [] {
    std::array<u8, 32> slots = kBankSlots;
    slots[kModeFiq] = 0;
    return slots;
}();

[[gnu::always_inline]] inline unsigned plainSlot(int mode) {
    return unsigned(mode) < kPlainSlots.size() ? kPlainSlots[unsigned(mode)] : 0;
}

void exchangeFiqRegisters() {
    for (int i = 0; i < 5; i++) {
        const u32 t = armRegisterFile[8 + i];
        armRegisterFile[8 + i] = armRegisterFile[37 + i];
        armRegisterFile[37 + i] = t;
    }
}

u32& reg(int i) {
    return armRegisterFile[i];
}

[[gnu::always_inline]] inline u32 packedFlags() {
    return packedCpsrFlags();
}

[[gnu::always_inline]] inline u32 packedControl() {
    return packedCpsrControl();
}

[[gnu::always_inline]] inline u32 packedCpsr() {
    return packedFlags() | packedControl();
}

// A takeable pending interrupt makes the processor loop return after this instruction.
[[gnu::always_inline]] inline void checkPendingIrq() {
    if ((IE & IF) && (IME & 1)) nextEventTicks = elapsedTicks;
}

[[gnu::always_inline]] inline void spreadStatusWord(u32 cpsr) {
    armFlagN = (cpsr >> 31) & 1;
    armFlagZ = (cpsr >> 30) & 1;
    armFlagC = (cpsr >> 29) & 1;
    armFlagV = (cpsr >> 28) & 1;
    inArmState = !(cpsr & 0x20);
    cpuSliceExit = 1;
    armIrqAllowed = !(cpsr & 0x80);
}

[[gnu::always_inline]] inline void unpackStatusWord(bool checkIrq) {
    spreadStatusWord(reg(kRegCpsr));
    if (checkIrq && armIrqAllowed) checkPendingIrq();
}

// Stores the banked registers of the mode being left (its slot from bankSlot). Returns the
// word a banked mode entered next takes as its status: the SPSR, or the status word itself
// when leaving user or system mode, whose SPSR slot then holds it too.
[[gnu::always_inline]] inline u32 leaveMode(int slot, u32 packed) {
    if (slot == kSharedBank) {
        reg(26) = reg(13);
        reg(27) = reg(14);
        reg(kRegSpsr) = packed;
        return packed;
    }
    if (slot == 0) return reg(kRegSpsr);
    if (slot == kFiqBank) exchangeFiqRegisters();
    const u32 spsr = reg(kRegSpsr);
    reg(slot) = reg(13);
    reg(slot + 1) = reg(14);
    reg(slot + 2) = spsr;
    return spsr;
}

// Loads the banked registers of the mode entered; returns the status word it starts from
// (FIQ mode and the numbers no mode has keep the old one).
[[gnu::always_inline]] inline u32 enterMode(int newMode, int slot, bool saveCpsr, u32 packed,
                                            u32 carried) {
    if (slot == kSharedBank) {
        reg(13) = reg(26);
        reg(14) = reg(27);
        return carried;
    }
    if (slot == 0) {
        reg(kRegCpsr) = packed;
        showErrorBox(36, "Unsupported ARM mode %02x", newMode);
        return packed;
    }
    if (slot == kFiqBank) exchangeFiqRegisters();
    reg(13) = reg(slot);
    reg(14) = reg(slot + 1);
    reg(kRegSpsr) = saveCpsr ? packed : reg(slot + 2);
    return slot == kFiqBank ? packed : carried;
}

// The banking of a switch to or from FIQ mode or a number no mode has; returns the status
// word the new mode starts from.
[[gnu::noinline]] u32 switchBanksRarely(int newMode, bool saveCpsr, u32 packed) {
    const u32 carried = leaveMode(bankSlot(cpuMode), packed);
    return enterMode(newMode, bankSlot(newMode), saveCpsr, packed, carried);
}

// Loads r13, r14 and, from a bank of its own, the SPSR of a mode plainSlot accepts.
[[gnu::always_inline]] inline void enterPlainMode(unsigned slot, bool saveCpsr, u32 packed) {
    const u32* bank = armRegisterFile + slot;
    reg(13) = bank[0];
    reg(14) = bank[1];
    if (slot != kSharedBank) reg(kRegSpsr) = saveCpsr ? packed : bank[2];
}

// Stores r13, r14 and the SPSR in the bank of a mode plainSlot accepts but user and system.
[[gnu::always_inline]] inline void storeOwnBank(unsigned slot, u32 spsr) {
    u32* bank = armRegisterFile + slot;
    bank[0] = reg(13);
    bank[1] = reg(14);
    bank[2] = spsr;
}

// writeCpsrFields of a word w that switches to or from FIQ mode or a number no mode has.
[[gnu::noinline]] void writeCpsrRarely(u32 w) {
    const int newMode = int(w & 0x1F);
    const u32 passed = switchBanksRarely(newMode, false, packedCpsr());
    cpuMode = newMode;
    reg(kRegCpsr) = w;
    spreadStatusWord(w);
    if (!(passed & w & 0x80)) checkPendingIrq();
}

// switchCpuMode to or from FIQ mode or a number no mode has.
[[gnu::noinline]] void switchModeRarely(int newMode, bool saveCpsr, bool checkIrq) {
    const u32 cpsr = switchBanksRarely(newMode, saveCpsr, packedCpsr());
    cpuMode = newMode;
    spreadStatusWord(cpsr);
    if (checkIrq && !(cpsr & 0x80)) checkPendingIrq();
    reg(kRegCpsr) = (cpsr & 0xF00000E0) | (u32(newMode) & 0x1F);
}

// switchCpuMode's body, inline into the handlers of this file that change mode.
[[gnu::always_inline]] inline void switchMode(int newMode, bool saveCpsr, bool checkIrq) {
    const unsigned oldSlot = plainSlot(cpuMode);
    const unsigned newSlot = plainSlot(newMode);
    if (!oldSlot || !newSlot) [[unlikely]] {
        switchModeRarely(newMode, saveCpsr, checkIrq);
        return;
    }
    u32 cpsr;
    if (oldSlot == kSharedBank) {
        // The new mode starts from the status word itself: spreading it would change nothing
        // (the split bits hold 0 or 1).
        const u32 packed = packedCpsr();
        reg(26) = reg(13);
        reg(27) = reg(14);
        reg(kRegSpsr) = packed;
        enterPlainMode(newSlot, saveCpsr, packed);
        cpuMode = newMode;
        cpuSliceExit = 1;
        if (checkIrq && armIrqAllowed) checkPendingIrq();
        cpsr = packed;
    } else {
        // From a banked mode (an exception return): the new mode starts from the SPSR.
        const u32 packed = saveCpsr ? packedCpsr() : 0;
        cpsr = reg(kRegSpsr);
        storeOwnBank(oldSlot, cpsr);
        enterPlainMode(newSlot, saveCpsr, packed);
        cpuMode = newMode;
        spreadStatusWord(cpsr);
        if (checkIrq && !(cpsr & 0x80)) checkPendingIrq();
    }
    // Packing what was just spread keeps the stored word but for the mode bits.
    reg(kRegCpsr) = (cpsr & 0xF00000E0) | (u32(newMode) & 0x1F);
}

// Vector entry shared by the software-interrupt and undefined-instruction exceptions.
void enterException(int mode, u32 vector) {
    const bool wasArm = inArmState;
    const u32 r = reg(15);
    switchMode(mode, true, false);
    inArmState = 1;
    cpuSliceExit = 1;
    armIrqAllowed = 0;
    armPipelinePc = vector;
    reg(14) = wasArm ? r - 4 : r - 2;
    armPipeline[0] = pageMapReadWord(vector);
    armPipeline[1] = pageMapReadWord(vector + 4);
    reg(15) = vector + 4;
}

// writeCpsrFields with the bits the instruction may write, Writable where not 0.
template <u32 Writable>
[[gnu::always_inline]] inline void writeCpsrWord(u32 value, u32 writableBits) {
    const u32 writable = Writable ? Writable : writableBits;
    // Each use packs afresh, so that the copies for known masks pack no more than they need.
    const u32 kept = ~writable;
    const u32 keptFlags = kept & 0xF0000000u ? packedFlags() & kept : 0;
    const u32 keptControl = kept & 0xFFu ? packedControl() & kept : 0;
    const u32 w = keptFlags | keptControl | (value & writable) | 0x10;
    const int newMode = int(w & 0x1F);
    const unsigned oldSlot = plainSlot(cpuMode);
    const unsigned newSlot = plainSlot(newMode);
    if (!oldSlot || !newSlot) [[unlikely]] {
        writeCpsrRarely(w);
        return;
    }
    // The status word the mode switch passes through before w: its I bit counts for the
    // interrupt check too. Leaving user or system mode puts the status word in the SPSR
    // slot, which a banked mode entered next loads over.
    u32 passed;
    if (oldSlot == kSharedBank) {
        reg(26) = reg(13);
        reg(27) = reg(14);
        passed = armIrqAllowed ? 0 : 0x80;
    } else {
        passed = reg(kRegSpsr);
        storeOwnBank(oldSlot, passed);
    }
    if (newSlot == kSharedBank) {
        reg(13) = reg(26);
        reg(14) = reg(27);
        if (oldSlot == kSharedBank) reg(kRegSpsr) = packedCpsr();
    } else {
        enterPlainMode(newSlot, false, 0);
    }
    cpuMode = newMode;
    reg(kRegCpsr) = w;
    // Without the flags byte w holds the flags as they are.
    if (writable & 0xFF000000u) {
        armFlagN = (w >> 31) & 1;
        armFlagZ = (w >> 30) & 1;
        armFlagC = (w >> 29) & 1;
        armFlagV = (w >> 28) & 1;
    }
    inArmState = !(w & 0x20);
    cpuSliceExit = 1;
    armIrqAllowed = !(w & 0x80);
    if (!(passed & w & 0x80)) checkPendingIrq();
}

[[gnu::noinline]] void writeCpsrAnyMask(u32 value, u32 writable) {
    writeCpsrWord<0>(value, writable);
}

} // namespace

void unpackCpsr(bool checkIrq) {
    unpackStatusWord(checkIrq);
}

void switchCpuMode(int newMode, bool saveCpsr, bool checkIrq) {
    // The exception returns' form gets a copy of its own, and the return of an interrupt
    // to system mode, the usual one, a copy in which the banking folds.
    if (!saveCpsr && checkIrq) {
        if (cpuMode == kModeIrq && newMode == kModeSystem)
            switchMode(kModeSystem, false, true);
        else
            switchMode(newMode, false, true);
    } else
        switchMode(newMode, saveCpsr, checkIrq);
}

namespace {

[[gnu::noinline]] void writeCpsrMasked(u32 value, u32 mask) {
    // "msr cpsr_fc" and "msr cpsr_c", the masks of interrupt handlers, get copies of their
    // own in which the unwritten bits fold away.
    if (cpuMode > kModeUser) {
        if (mask == 0xFF0000FFu) {
            writeCpsrWord<0xFF0000FFu>(value, mask);
            return;
        }
        if (mask == 0x000000FFu) {
            writeCpsrWord<0x000000FFu>(value, mask);
            return;
        }
    }
    // User mode may change the flags byte only.
    writeCpsrAnyMask(value, cpuMode > kModeUser ? mask : (mask & 0xFF000000u));
}

} // namespace

void writeCpsrFields(u32 value, u32 mask) {
    // Interrupt dispatchers switch from IRQ to system mode and back around the handler with
    // "msr cpsr_fc": with both modes known the banking folds to a few moves (the values
    // passed are value itself, spelt so that the compiler sees the mode).
    if (mask == 0xFF0000FFu) {
        const u32 newMode = value & 0x1F;
        if (cpuMode == kModeIrq && newMode == kModeSystem) {
            writeCpsrWord<0xFF0000FFu>(value | kModeSystem, mask);
            return;
        }
        if (cpuMode == kModeSystem && newMode == kModeIrq) {
            writeCpsrWord<0xFF0000FFu>((value & ~0x1Fu) | kModeIrq, mask);
            return;
        }
    }
    writeCpsrMasked(value, mask);
}

void gbaEnterIrq() {
    const bool wasArm = inArmState;
    const u32 r = reg(15);
    // Most interrupts come in system mode: that entry gets a copy in which the banking folds.
    if (cpuMode == kModeSystem)
        switchMode(kModeIrq, true, false);
    else
        switchMode(kModeIrq, true, false);
    reg(14) = wasArm ? r : r + 2;
    inArmState = 1;
    cpuSliceExit = 1;
    armIrqAllowed = 0;
    armPipelinePc = 0x18;
    reg(15) = 0x1C;
    armPipeline[0] = pageMapReadWord(0x18);
    armPipeline[1] = pageMapReadWord(0x1C);
    protectedBiosOpcode = 0xE55EC002;
}

void enterSwiException() {
    enterException(kModeSupervisor, 0x08);
}

void enterUndefinedException() {
    enterException(kModeUndefined, 0x04);
}
