// The ARM and Thumb execute loops and their pipeline.

#include "gba/cpu/execute_loops.h"

#include <array>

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

// Whether condition c passes with the flags n, z, c, v.
constexpr bool conditionHolds(u32 condition, bool n, bool z, bool c, bool v) {
    switch (condition) {
    case 0x0: return z;
    case 0x1: return !z;
    case 0x2: return c;
    case 0x3: return !c;
    case 0x4: return n;
    case 0x5: return !n;
    case 0x6: return v;
    case 0x7: return !v;
    case 0x8: return c && !z;
    case 0x9: return !c || z;
    case 0xA: return n == v;
    case 0xB: return n != v;
    case 0xC: return !z && n == v;
    case 0xD: return z || n != v;
    case 0xE: return true;
    default: return false;
    }
}

// Per condition, bit NZCV set where it passes: a lookup instead of a jump per opcode.
constexpr std::array<u16, 16> kConditionPasses = [] {
    std::array<u16, 16> table{};
    for (u32 cond = 0; cond < 16; cond++)
        for (u32 f = 0; f < 16; f++)
            if (conditionHolds(cond, f & 8, f & 4, f & 2, f & 1)) table[cond] |= u16(1u << f);
    return table;
}();

// The flags are 0 or 1 (state loads refuse anything else).
// Condition AL (0xE) is tested on the whole opcode: one compare, no shift.
bool conditionPasses(u32 opcode) {
    if (opcode - 0xE0000000u < 0x10000000u) [[likely]]
        return true;
    // EQ and NE, the conditions of most conditional opcodes, read Z alone.
    if (opcode < 0x20000000u) return armFlagZ != (opcode >> 28);
    const u32 flags = ((u32(armFlagN) * 2 + armFlagZ) * 2 + armFlagC) * 2 + armFlagV;
    return (kConditionPasses[opcode >> 28] >> flags) & 1;
}

// The address whose execution runs the master code's cheats, or 0 when none can run.
// Only the hook itself changes the cheats while a slice runs, so a slice reads this once
// and again after each hook; at address 0 the loop finds the full test false, and a slice
// that starts with none runs the loop that tests no address.
u32 armedMasterHook() {
    return cheatsEnabled ? cheatMasterAddress : 0;
}

bool masterHookDue() {
    return armPipelinePc == cheatMasterAddress && cheatMasterAddress && cheatsEnabled;
}

// A Thumb handler that returns 0 ticks is a register operation: it cannot
// change the state, halt the processor or start a BIOS delay, so only the event limit
// needs testing after it. The undefined-instruction stub, which enters ARM state, reports
// kThumbDefaultTicksChecked instead.
bool thumbSliceGoesOn() {
    if (elapsedTicks >= nextEventTicks) return false;
    if (!cpuSliceExit) [[likely]]
        return true;
    if (inArmState || cpuHalted || biosDelayTicks) return false;
    cpuSliceExit = 0;
    return true;
}

// armRunSlice's test after an instruction that ran, once cpuSliceExit is set.
bool armSliceEnds() {
    if (!inArmState || cpuHalted || biosDelayTicks) return true;
    cpuSliceExit = 0;
    return false;
}

// The prefetcher restarts at every 128 KB boundary of the cartridge. The cheap test of the
// low bits keeps the full one off the path of all other addresses.
[[gnu::always_inline]] inline void prefetchBoundaryCheck(u32 executing) {
    if ((executing & 0x1FFFF) == 0) [[unlikely]]
        if ((executing & 0x803FFFF) == 0x8020000) romPrefetchQueue = 0x100;
}

// foldPrefetchQueue(9) as a compare, which keeps the queue's register for the fold.
[[gnu::always_inline]] inline void armFoldPrefetchQueue() {
    romPrefetchActive = 0;
    const u32 queue = romPrefetchQueue;
    if (queue > 0x1FF) romPrefetchQueue = (queue & 0xFF) | 0x100;
}

// waitFetchSeq32(address) + 1 outside the cartridge, where it is a table entry and changes
// nothing, else 0.
[[gnu::always_inline]] inline u32 plainSeqFetchTicks(u32 address) {
    const u32 region = wait_detail::regionOf(address);
    return wait_detail::isRomRegion(region) ? 0 : waitStatesSeq32[region] + 1u;
}

// foldPrefetchQueue(8) as a compare, as armFoldPrefetchQueue.
[[gnu::always_inline]] inline void thumbFoldPrefetchQueue() {
    romPrefetchActive = 0;
    const u32 queue = romPrefetchQueue;
    if (queue > 0xFF) romPrefetchQueue = (queue & 0xFF) | 0x100;
}

} // namespace

// The fold at an instruction's start changes nothing after a register operation or an
// instruction whose condition fails, as in the Thumb loop below: so the ARM loop folds at the
// slice's start, after a master code's hook and after the instructions that report ticks.
// Neither of those two kinds changes r15, the pipeline or the wait tables, nor does an
// instruction that reports the plain default (run on as a failed condition), so the inner
// loop runs straight on across them, carrying r15 and the sequential fetch ticks of a page
// outside the cartridge (seqTicks, 0 while not known); every other instruction returns to
// the outer loop, which reloads r15 and drops the ticks. The pipeline's two words stay in memory,
// which leaves the loop its registers. Straight on, next is executing + 4, so one test of next
// finds both the cartridge's 128 KB boundaries at executing and a new page at next, whose
// ticks are not the kept ones; after a reload the two may lie apart (a handler may write r15
// alone), so the outer loop tests executing itself.
// Careful is whether a master code can run or the entry state may end the slice: without
// either the loop has no address to test, and the first instruction that runs needs the
// full test only if it reports ticks, as any instruction that may end the slice does.
template <bool Careful> int armRunSliceFrom() {
    u32 hookPc = armedMasterHook();
    u32 executing = armPipelinePc;
    u32 next = armRegisterFile[15];
    for (;;) {
        if (Careful && executing == hookPc) [[unlikely]] {
            if (masterHookDue()) runMasterCodeHook();
            hookPc = armedMasterHook();
            executing = armPipelinePc;
            next = armRegisterFile[15];
            armFoldPrefetchQueue();
        }
        prefetchBoundaryCheck(executing);
        u32 seqTicks = 0;
        // The step to the next opcode straight on; false where the outer loop takes over.
        const auto stepOn = [&] {
            executing = next;
            next += 4;
            if (Careful && executing == hookPc) [[unlikely]]
                return false;
            if ((next & 0x1FFF8) == 0) [[unlikely]] {
                seqTicks = 0;
                prefetchBoundaryCheck(executing);
            }
            return true;
        };
        for (;;) {
            const u32 opcode = armPipeline[0];
            armPipeline[0] = armPipeline[1];
            armPipelinePc = next;
            armRegisterFile[15] = next + 4;
            armPipeline[1] = fetchOpcodeWord(next + 4);
            if (conditionPasses(opcode)) [[likely]] {
                const int ticks = armHandlerTable[armSlotOf(opcode)](opcode);
                if (ticks != 0) [[unlikely]] {
                    // One test for the three rare reports: a stop (negative) and the two
                    // defaults.
                    if (u32(ticks) >= u32(kArmDefaultTicksPlain)) [[unlikely]] {
                        if (ticks < 0) return 0;
                        if (ticks == kArmDefaultTicksPlain) {
                            // As after a failed condition: the registers but r15 changed,
                            // which leaves the fold nothing to do.
                            elapsedTicks +=
                                seqTicks ? int(seqTicks) : waitFetchSeq32(executing) + 1;
                            if (elapsedTicks >= nextEventTicks) return 1;
                            if (Careful && cpuSliceExit && armSliceEnds()) return 1;
                            if (stepOn()) continue;
                            break;
                        }
                        elapsedTicks += waitFetchSeq32(executing) + 1;
                    } else {
                        elapsedTicks += ticks;
                    }
                    if (elapsedTicks >= nextEventTicks) return 1;
                    if (cpuSliceExit) [[unlikely]]
                        if (armSliceEnds()) return 1;
                    armFoldPrefetchQueue();
                    executing = armPipelinePc;
                    next = armRegisterFile[15];
                    break;
                }
                // A register operation: its fetch is the sequential one of the next opcode.
                if (seqTicks == 0) [[unlikely]]
                    seqTicks = plainSeqFetchTicks(next);
                elapsedTicks += seqTicks ? int(seqTicks) : waitFetchSeq32(next) + 1;
                if (elapsedTicks >= nextEventTicks) return 1;
                if (Careful && cpuSliceExit && armSliceEnds()) return 1;
            } else {
                // Nothing ran, so only the event limit can end the slice. The kept ticks are
                // those of executing's page too, or were dropped below where the pages differ.
                elapsedTicks += seqTicks ? int(seqTicks) : waitFetchSeq32(executing) + 1;
                if (elapsedTicks >= nextEventTicks) return 1;
            }
            if (!stepOn()) break;
        }
    }
}

int armRunSlice() {
    armFoldPrefetchQueue();
    // An instruction that may end the slice sets cpuSliceExit itself.
    if (inArmState && !cpuHalted && !biosDelayTicks) [[likely]] {
        cpuSliceExit = 0;
        // The address first: cheats are on by default and most runs have no master code.
        if (!cheatMasterAddress || !armedMasterHook()) return armRunSliceFrom<false>();
    } else {
        cpuSliceExit = 1;
    }
    return armRunSliceFrom<true>();
}

// The fold at an instruction's start changes nothing after a register operation: that
// operation's own fold left the queue's high bits 0 or 0x100, the fetch wait keeps them or
// clears the queue, and nothing starts the prefetcher. So the loop folds at the slice's
// start and after the instructions that report ticks only. Hooked is whether a master code
// can run: without one the loop has no address to test. Odd is whether the slice started with
// r15 odd or a pipeline word above 16 bits, which only a switch to Thumb state by the status
// word leaves (the words of ARM state, and r15 as an ARM instruction's raw write left it):
// the fetches then read the aligned halfword, and the loop that tests the hook address (0
// when none) keeps them so. Otherwise every opcode the loop reads is a halfword fetched in
// the slice, aligned.
template <bool Hooked, bool Odd = false> int thumbRunSliceFrom(u32 hookPc) {
    // No handler changes elapsedTicks (only the frame loop and a master code's hook do), so
    // the loop keeps it in a register and stores it for the handlers that read it.
    int elapsed = elapsedTicks;
    for (;;) {
        if (Hooked && armPipelinePc == hookPc) [[unlikely]] {
            if (masterHookDue()) runMasterCodeHook();
            elapsed = elapsedTicks;
            // The cheats may have been turned off, or the hook moved (never to this address,
            // whose hook just ran): this instruction goes on in the loop that fits.
            const u32 armed = armedMasterHook();
            if (armed != hookPc) [[unlikely]] {
                if constexpr (Odd) return thumbRunSliceFrom<true, true>(armed);
                return armed ? thumbRunSliceFrom<true>(armed) : thumbRunSliceFrom<false>(0);
            }
        }
        const u32 opcode = armPipeline[0];
        armPipeline[0] = armPipeline[1];
        const u32 executing = armPipelinePc;
        const u32 next = armRegisterFile[15];
        armPipelinePc = next;
        armRegisterFile[15] = next + 2;
        armPipeline[1] = fetchOpcodeHalf(Odd ? (next + 2) & ~1u : next + 2);
        // Past the rare start a halfword, whose slot needs no mask.
        const int ticks = thumbHandlerTable[Odd ? thumbSlotOf(opcode) : opcode >> 6](opcode);
        if (ticks == 0) [[likely]] {
            // A register operation leaves the queue as the fold left it. An empty queue
            // makes every region's sequential fetch its table wait.
            if (romPrefetchQueue == 0) [[likely]]
                elapsed += waitStatesSeq16[wait_detail::regionOf(executing)] + 1;
            else
                elapsed += waitFetchSeq16(executing) + 1;
            elapsedTicks = elapsed;
            if (elapsed >= nextEventTicks) return 1;
            continue;
        }
        // One test for the two rare reports: a stop (negative) and the checked default.
        if (u32(ticks) >= u32(kThumbDefaultTicksChecked)) [[unlikely]] {
            if (ticks < 0) return 0;
            elapsed += waitFetchSeq16(executing) + 1;
        } else {
            elapsed += ticks;
        }
        elapsedTicks = elapsed;
        if (!thumbSliceGoesOn()) return 1;
        thumbFoldPrefetchQueue();
    }
}

int thumbRunSlice() {
    // The frame loop starts a Thumb slice only in Thumb state, with the processor running and
    // no BIOS delay. Whatever changes that since (a script of an execution hook) sets
    // cpuSliceExit, as the instructions that may end the slice do, so the flag as it stands
    // is enough: left set, it costs the slice one needless test.
    thumbFoldPrefetchQueue();
    // Nothing in Thumb state makes r15 odd (tools align their writes) or fetches more than a
    // halfword, so one test here covers the slice; the common case, neither that nor a master
    // code (as in armRunSlice, the address first), takes a single one.
    const u32 odd = (armRegisterFile[15] & 1) | ((armPipeline[0] | armPipeline[1]) >> 16);
    if ((cheatMasterAddress | odd) == 0) [[likely]]
        return thumbRunSliceFrom<false>(0);
    const u32 hookPc = cheatMasterAddress ? armedMasterHook() : 0;
    if (odd) return thumbRunSliceFrom<true, true>(hookPc);
    return hookPc ? thumbRunSliceFrom<true>(hookPc) : thumbRunSliceFrom<false>(0);
}
