// Processor modes, the status word and exceptions.

#include "gba/cpu_modes.h"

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

// First banked slot (r13; r14 and SPSR follow) of the modes with a plain bank.
int bankOf(int mode) {
    switch (mode) {
    case kModeIrq: return 18;
    case kModeSupervisor: return 28;
    case kModeAbort: return 31;
    case kModeUndefined: return 34;
    default: return -1;
    }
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

// The status word the split state stands for; bit 6 (F) lives only in the stored word.
[[gnu::always_inline]] inline u32 packedCpsr() {
    return (reg(kRegCpsr) & 0x40) | u32(armFlagN) << 31 | u32(armFlagZ) << 30 |
           u32(armFlagC) << 29 | u32(armFlagV) << 28 | (inArmState ? 0 : 0x20) |
           (armIrqAllowed ? 0 : 0x80) | (u32(cpuMode) & 0x1F);
}

[[gnu::always_inline]] inline void unpackStatusWord(bool checkIrq) {
    const u32 cpsr = reg(kRegCpsr);
    armFlagN = (cpsr >> 31) & 1;
    armFlagZ = (cpsr >> 30) & 1;
    armFlagC = (cpsr >> 29) & 1;
    armFlagV = (cpsr >> 28) & 1;
    inArmState = !(cpsr & 0x20);
    cpuSliceExit = 1;
    armIrqAllowed = !(cpsr & 0x80);
    if (checkIrq && armIrqAllowed && (IE & IF) && (IME & 1)) nextEventTicks = elapsedTicks;
}

// switchCpuMode's body, inline into the handlers of this file that change mode.
[[gnu::always_inline]] inline void switchMode(int newMode, bool saveCpsr, bool checkIrq) {
    const u32 packed = packedCpsr();
    reg(kRegCpsr) = packed;
    u32 carried = reg(kRegSpsr);

    const int oldMode = cpuMode;
    if (oldMode == kModeUser || oldMode == kModeSystem) {
        reg(26) = reg(13);
        reg(27) = reg(14);
        reg(kRegSpsr) = packed;
        carried = packed;
    } else if (oldMode == kModeFiq) {
        exchangeFiqRegisters();
        reg(42) = reg(13);
        reg(43) = reg(14);
        reg(44) = reg(kRegSpsr);
    } else if (const int bank = bankOf(oldMode); bank >= 0) {
        reg(bank) = reg(13);
        reg(bank + 1) = reg(14);
        reg(bank + 2) = reg(kRegSpsr);
    }

    if (newMode == kModeUser || newMode == kModeSystem) {
        reg(13) = reg(26);
        reg(14) = reg(27);
        reg(kRegCpsr) = carried;
    } else if (newMode == kModeFiq) {
        exchangeFiqRegisters();
        reg(13) = reg(42);
        reg(14) = reg(43);
        reg(kRegSpsr) = saveCpsr ? packed : reg(44);
    } else if (const int bank = bankOf(newMode); bank >= 0) {
        reg(13) = reg(bank);
        reg(14) = reg(bank + 1);
        reg(kRegSpsr) = saveCpsr ? packed : reg(bank + 2);
        reg(kRegCpsr) = carried;
    } else {
        showErrorBox(36, "Unsupported ARM mode %02x", newMode);
    }
    cpuMode = newMode;
    unpackStatusWord(checkIrq);
    // Packing what was just spread keeps the stored word but for the mode bits.
    reg(kRegCpsr) = (reg(kRegCpsr) & 0xF00000E0) | (u32(newMode) & 0x1F);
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

} // namespace

void packCpsr() {
    reg(kRegCpsr) = packedCpsr();
}

void unpackCpsr(bool checkIrq) {
    unpackStatusWord(checkIrq);
}

void switchCpuMode(int newMode, bool saveCpsr, bool checkIrq) {
    switchMode(newMode, saveCpsr, checkIrq);
}

void writeCpsrFields(u32 value, u32 mask) {
    const u32 packed = packedCpsr();
    reg(kRegCpsr) = packed;
    // User mode may change the flags byte only.
    const u32 writable = cpuMode > kModeUser ? mask : (mask & 0xFF000000u);
    const u32 w = (packed & ~writable) | (value & writable) | 0x10;
    switchMode(int(w & 0x1F), false, true);
    reg(kRegCpsr) = w;
    unpackStatusWord(true);
}

void gbaEnterIrq() {
    const bool wasArm = inArmState;
    const u32 r = reg(15);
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
