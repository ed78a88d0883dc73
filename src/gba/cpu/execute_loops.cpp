// The ARM and Thumb execute loops and their pipeline.

#include "gba/cpu/execute_loops.h"

#include "gba/backup_memory.h"
#include "gba/cpu/arm_decode.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu/handler_tables.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba/wait_states.h"
#include "services/cheats.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

// A master code's hook address: the cheats run before the instruction there.
void runMasterCodeHook() {
    u32 pad = 0;
    if (pollInputThrottled()) pad = readJoypadForCore(0, tiltSensorEnabled);
    elapsedTicks += applyGbaCheats(P1 ^ 0x3FF, int(pad >> 18));
}

bool conditionPasses(u32 condition) {
    switch (condition) {
    case 0x0: return armFlagZ;
    case 0x1: return !armFlagZ;
    case 0x2: return armFlagC;
    case 0x3: return !armFlagC;
    case 0x4: return armFlagN;
    case 0x5: return !armFlagN;
    case 0x6: return armFlagV;
    case 0x7: return !armFlagV;
    case 0x8: return armFlagC && !armFlagZ;
    case 0x9: return !armFlagC || armFlagZ;
    case 0xA: return armFlagN == armFlagV;
    case 0xB: return armFlagN != armFlagV;
    case 0xC: return !armFlagZ && armFlagN == armFlagV;
    case 0xD: return armFlagZ || armFlagN != armFlagV;
    case 0xE: return true;
    default: return false;
    }
}

// The address whose execution runs the master code's cheats, or 0 when none can run.
// Only the hook itself changes the cheats while a slice runs, so a slice reads this once
// and again after each hook; at address 0 the loop finds the full test false.
u32 armedMasterHook() {
    return cheatsEnabled ? cheatMasterAddress : 0;
}

bool masterHookDue() {
    return armPipelinePc == cheatMasterAddress && cheatMasterAddress && cheatsEnabled;
}

// A Thumb handler that leaves thumbInstrTicks at 0 is a register operation: it cannot
// change the state, halt the processor or start a BIOS delay, so only the event limit
// needs testing after it. The undefined-instruction stub, which enters ARM state, reports
// kThumbDefaultTicksChecked instead.
bool thumbSliceGoesOn() {
    return elapsedTicks < nextEventTicks && !inArmState && !cpuHalted && !biosDelayTicks;
}

} // namespace

int armRunSlice() {
    u32 hookPc = armedMasterHook();
    for (;;) {
        if (armPipelinePc == hookPc) [[unlikely]] {
            if (masterHookDue()) runMasterCodeHook();
            hookPc = armedMasterHook();
        }
        // The prefetcher restarts at every 128 KB boundary of the cartridge.
        if ((armPipelinePc & 0x803FFFF) == 0x8020000) romPrefetchQueue = 0x100;
        const u32 opcode = armPipeline[0];
        armPipeline[0] = armPipeline[1];
        foldPrefetchQueue(9);
        const u32 executing = armPipelinePc;
        armPipelinePc = armRegisterFile[15];
        armRegisterFile[15] += 4;
        armInstrTicks = 0;
        armPipeline[1] = fetchOpcodeWord(armRegisterFile[15]);
        if (conditionPasses(opcode >> 28)) {
            armHandlerTable[armSlotOf(opcode)](opcode);
            if (armInstrTicks < 0) return 0;
        }
        if (armInstrTicks == 0) armInstrTicks = waitFetchSeq32(executing) + 1;
        elapsedTicks += armInstrTicks;
        if (elapsedTicks >= nextEventTicks || !inArmState || cpuHalted || biosDelayTicks) return 1;
    }
}

int thumbRunSlice() {
    u32 hookPc = armedMasterHook();
    for (;;) {
        if (armPipelinePc == hookPc) [[unlikely]] {
            if (masterHookDue()) runMasterCodeHook();
            hookPc = armedMasterHook();
        }
        const u32 opcode = armPipeline[0];
        armPipeline[0] = armPipeline[1];
        foldPrefetchQueue(8);
        const u32 executing = armPipelinePc;
        armPipelinePc = armRegisterFile[15];
        armRegisterFile[15] += 2;
        thumbInstrTicks = 0;
        armPipeline[1] = fetchOpcodeHalf(armRegisterFile[15]);
        thumbHandlerTable[thumbSlotOf(opcode)](opcode);
        const int ticks = thumbInstrTicks;
        if (ticks == 0) [[likely]] {
            elapsedTicks += waitFetchSeq16(executing) + 1;
            if (elapsedTicks >= nextEventTicks) return 1;
            continue;
        }
        if (ticks == kThumbDefaultTicksChecked) {
            elapsedTicks += waitFetchSeq16(executing) + 1;
        } else {
            if (ticks < 0) return 0;
            elapsedTicks += ticks;
        }
        if (!thumbSliceGoesOn()) return 1;
    }
}
