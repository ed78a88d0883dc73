// The Game Boy frame loop: the step, the event pass over every clocked unit, interrupt
// dispatch, the serial port and the joypad.

#include "gb/gb_frame_loop.h"

#include <bit>

#include "gb/gb_cpu.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb/gb_sound.h"
#include "gb/gb_timer.h"
#include "gb/sgb.h"
#include "gb/sgb_border.h"
#include "gba/frame_loop.h"
#include "services/cheats.h"
#include "services/memory_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/script_host.h"
#include "services/shell_services.h"
#include "services/system.h"

const MachineOps gbMachineOps = {
    .runFrame = gbRunFrame,
    .reset = gbResetMachine,
    .shutDown = gbShutDown,
    .loadBatteryFile = gbLoadBatteryFile,
    .saveBatteryFile = gbSaveBatteryFile,
    .loadBatteryFromStream = gbLoadBatteryFromStream,
    .saveBatteryToStream = gbSaveBatteryToStream,
    .loadStateFile = gbLoadStateFile,
    .saveStateFile = gbSaveStateFile,
    .loadStateFromStream = gbReadState,
    .saveStateToStream = gbWriteState,
    .loadStateFromMemory = gbLoadStateFromMemory,
    .saveStateToMemory = gbSaveStateToMemory,
    .savePngScreenshot = gbSavePngScreenshot,
    .saveBmpScreenshot = gbSaveBmpScreenshot,
    .syncCpsr = nullptr,
    .hasDebugger = 0,
    .ticksPerCall = 17500,
};

int gbSerialPeriod = kGbSerialPeriod; // saved in states
int gbSerialTicks = 0;                // saved in states
int gbSerialBits = 0;                 // saved in states
u8 gbSerialRunning = 0;               // saved in states
u8 gbDoubleSpeed = 0;                 // saved in states
u8 gbSpeedSwitching = 0;              // saved in states
int gbLcdOffCalls = 0;                // saved in states
u8 gbV20FrameTimingHack = 0;          // not saved: a setting
int gbSpareTimingWord = 52920;        // saved in states

int gbStepTicks = 0;        // saved in states
int gbStepRestTicks = 0;    // saved in states
int gbFetchState = 0;       // saved in states
int gbExtraTicks = 0;       // saved in states
u8 gbIrqRaisedThisStep = 0; // saved in states
u8 gbIrqDefer = 0;          // saved in states
int gbTickBudget = 0;       // not saved: set by every runFrame call
int gbEventSlack = 0;       // not saved: recomputed from the counters when 0

u64 gbTotalTicks = 0; // not saved: a running count for tools

namespace {

inline bool cpuHalted() {
    return (gbCpuState & kGbStateHalted) != 0;
}

void runSerial(int t) {
    gbSerialTicks -= t;
    while (gbSerialTicks <= 0) {
        gbSerialBits++;
        if (gbSerialBits >= 8) {
            const u8 sent = gbBusMemory[kGbIoSb];
            gbBusMemory[kGbIoSb] = gbSerialDevice ? gbSerialDevice(sent) : 0xFF;
            gbSerialTicks = 0;
            gbSerialBits = 0;
            gbBusMemory[kGbIoSc] &= 0x7F;
            gbRequestIrq(kGbIrqSerial);
            gbSerialRunning = 0;
            return;
        }
        gbSerialTicks += gbSerialPeriod;
    }
}

// The slack of gbEventSlack, from the counters as they stand: the most ticks a pass can
// take with the LCD, serial port and SGB only counting down. (Divider steps, sound samples
// and timer steps touch no other unit, and no timer interrupt can win over an instruction,
// so passes of any length take them as they come.)
int eventSlack() {
    // A deferred interrupt ends with the next pass; a script hook can change anything.
    if (gbIrqDefer || memoryHooksActive) return 0;
    int m = gbLyTicks - 1;
    auto lower = [&m](int v) {
        if (v < m) m = v;
    };
    if (gbIoLcdc & 0x80) {
        lower(gbLcdIrqTicks - 1);
        lower(gbLcdDrawTicks - 1);
        lower(gbLycTicks - 1);
    } else if (!gbLcdOffWhiteDone) {
        lower(gbLcdOffDelay - 1);
    }
    if (gbSerialRunning && (gbBusMemory[kGbIoSc] & 1)) lower(gbSerialTicks - 1);
    if (gbSgbActive && sgbPacketDelay > 0) lower(sgbPacketDelay - 1);
    return m;
}

// EI takes effect after its count of ticks; DI at once, with any EI still counting.
void countEiDi(int t) {
    const int count = (gbCpuState & kGbStateEiCount) >> 4;
    if (count > t)
        gbCpuState = u16((gbCpuState & ~kGbStateEiCount) | ((count - t) << 4));
    else
        gbCpuState = u16((gbCpuState & ~kGbStateEiCount) | kGbStateIme);
    if (gbCpuState & kGbStateDiPending) gbCpuState &= kGbStateHaltBug | kGbStateHalted;
}

// What event passes of t ticks in all do while nothing but divider, sound and timer steps
// falls due within them (t is at most gbEventSlack, no interrupt is deferred, no EI or DI
// counts). The last of the passes took `last` ticks.
inline void countDown(int t, int last) {
    gbEventSlack -= t;
    gbStepTicks = last;
    gbIrqRaisedThisStep = 0;
    if (gbLcdOnLockout > 0) {
        gbLcdOnLockout -= t;
        if (gbLcdOnLockout < 0) gbLcdOnLockout = 0;
    }
    if (gbSgbActive && sgbPacketDelay > 0) sgbPacketDelay -= t;
    gbTickBudget -= t;
    gbTotalTicks += u64(t);
    gbStepDivider(t);
    gbCountDownLcd(t);
    if (gbSerialRunning && (gbBusMemory[kGbIoSc] & 1)) gbSerialTicks -= t;
    gbApuPendingTicks += t;
    if (gbTimerOn) {
        const int ticksLeft = gbTimerTicksToNextStep() - t;
        if (ticksLeft > 0) {
            // No step within the passes: what both timer passes leave behind.
            gbTimerTicks = ticksLeft;
            gbTacEnableChanged = 0;
            gbTacSelectChanged = 0;
            gbBusMemory[kGbIoTima] = gbIoTima;
        } else {
            // Pass by pass: the counter left behind is the last pass's.
            if (t > last) gbRunTimer(gbDividerPhase, t - last);
            gbRunTimer((gbDividerPhase - (t - last)) & 0xFF, last);
        }
    }
    gbDividerPhase = (gbDividerPhase - t) & 0xFF;
}

// True when t ticks pass with every unit only counting down.
inline bool eventsWithin(int t) {
    if (t <= gbEventSlack) return false;
    gbEventSlack = eventSlack();
    return t > gbEventSlack;
}

[[gnu::noinline]] void eventPassWithEvents(int t);

void eventPass(int t) {
    if (eventsWithin(t)) {
        eventPassWithEvents(t);
        return;
    }
    if (gbCpuState & (kGbStateDiPending | kGbStateEiCount)) countEiDi(t);
    countDown(t, t);
}

void eventPassWithEvents(int t) {
    gbStepTicks = t;
    if (gbIrqDefer)
        gbIrqDefer = 0;
    else
        gbIrqRaisedThisStep = 0;
    if (gbCpuState & (kGbStateDiPending | kGbStateEiCount)) countEiDi(t);
    if (gbLcdOnLockout > 0) {
        gbLcdOnLockout -= t;
        if (gbLcdOnLockout < 0) gbLcdOnLockout = 0;
    }
    if (gbSgbActive && sgbPacketDelay > 0) {
        sgbPacketDelay -= t;
        if (sgbPacketDelay <= 0) {
            sgbPacketDelay = 0;
            sgbPacketBusy = 0;
        }
    }
    gbTickBudget -= t;
    gbTotalTicks += u64(t);

    gbStepDivider(t);
    if (gbIoLcdc & 0x80)
        gbRunLcd(t);
    else
        gbRunLcdOff(t);
    if (gbSerialRunning && (gbBusMemory[kGbIoSc] & 1)) runSerial(t);
    gbApuPendingTicks += t;
    // A memory hook's script may read the sound at any access.
    if (memoryHooksActive) gbApuCatchUp();
    if (gbTimerOn) gbRunTimer(gbDividerPhase, t);
    gbDividerPhase = (gbDividerPhase - t) & 0xFF;
    // Events change the counters and may call out (the frame's end, the serial device).
    gbEventSlack = 0;
}

void runExtraTicks() {
    while (gbExtraTicks != 0) {
        int t = gbTicksToNextEvent(gbExtraTicks);
        if (t > gbExtraTicks) t = gbExtraTicks;
        gbExtraTicks -= t;
        eventPass(t);
    }
}

void enterInterrupt(u8 bit, u16 vector) {
    gbSetIf(u8(gbIoIf & ~bit));
    gbCpuSP--;
    gbWriteByte(gbCpuSP, u8(gbCpuPC >> 8));
    checkMemoryHook(gbCpuSP, 1, MEMHOOK_WRITE);
    gbCpuSP--;
    gbWriteByte(gbCpuSP, u8(gbCpuPC));
    checkMemoryHook(gbCpuSP, 1, MEMHOOK_WRITE);
    gbCpuPC = vector;
}

// An entry with SP 0x0000. The processor picks the vector only after pushing PC's high
// byte, and that byte lands on IE: the new IE decides. The highest-priority interrupt
// still enabled and pending is entered; with none left PC goes to 0x0000 and no IF bit is
// acknowledged. (With SP 0x0001 only the low byte lands on IE, after the choice.)
[[gnu::cold]] [[gnu::noinline]] void enterInterruptThroughIe() {
    gbCpuSP--;
    gbWriteByte(gbCpuSP, u8(gbCpuPC >> 8));
    const u8 left = gbIoIe & gbIoIf & 0x1F;
    u16 vector = 0x0000;
    if (left) {
        const int index = std::countr_zero(unsigned(left));
        const u8 bit = u8(1 << index);
        if (bit == kGbIrqVblank) {
            gbApuCatchUp();
            applyGbGameSharkCodes(false);
        }
        gbSetIf(u8(gbIoIf & ~bit));
        vector = u16(0x40 + 8 * index);
    }
    checkMemoryHook(gbCpuSP, 1, MEMHOOK_WRITE);
    gbCpuSP--;
    gbWriteByte(gbCpuSP, u8(gbCpuPC));
    checkMemoryHook(gbCpuSP, 1, MEMHOOK_WRITE);
    gbCpuPC = vector;
}

// Returns true when an interrupt was entered (its entry ticks are in gbExtraTicks).
bool dispatch() {
    if ((gbCpuState & kGbStateEiDone) && !(gbCpuState & kGbStateEiCount))
        gbCpuState &= kGbStateIme | kGbStateHalted;
    bool entered = false;
    const u8 pending = gbIoIe & gbIoIf & 0x1F;
    if (pending && (gbCpuState & (kGbStateIme | kGbStateHalted)) && !gbIrqDefer) {
        if (gbCpuState & kGbStateIme) {
            gbExtraTicks = gbFetchState == 2 ? 4 : 5;
            if (gbFetchState == 2) gbFetchState = 0;
            if (gbCpuSP == 0x0000) [[unlikely]]
                enterInterruptThroughIe();
            else if (pending & 0x01)
                gbServeVBlankIrq();
            else if (pending & 0x02)
                gbServeStatIrq();
            else if (pending & 0x04)
                gbServeTimerIrq();
            else if (pending & 0x08)
                gbServeSerialIrq();
            else
                gbServeJoypadIrq();
            entered = true;
        }
        gbCpuState &= u16(~(kGbStateIme | kGbStateHalted));
    }
    if (gbCpuState & kGbStateDiPending)
        gbCpuState &= u16(~(kGbStateIme | kGbStateDiPending | kGbStateEiCount | kGbStateEiDone));
    return entered;
}

// One instruction (or one halted pass) with its events and interrupt dispatch.
// Returns false when the loop must stop at once.
bool step() {
    if (cpuHalted()) {
        const int bound = (gbIoLcdc & 0x80) ? gbLcdIrqTicks : 1000;
        const int t = gbTicksToNextEvent(bound);
        // The slack is below every LCD counter: a pass that reaches one has events, and the
        // slack need not be worked out (the pass clears it).
        const bool reachesLcd = (gbIoLcdc & 0x80) ? t >= gbLcdIrqTicks || t >= gbLcdDrawTicks ||
                                                        t >= gbLycTicks || t >= gbLyTicks
                                                  : t >= gbLyTicks;
        if (reachesLcd)
            eventPassWithEvents(t);
        else
            eventPass(t);
    } else {
        const u16 opcodeAddress = gbCpuPC;
        const u8 opcode = gbFetchByte(gbCpuPC);
        checkMemoryHook(gbCpuPC, 1, MEMHOOK_EXEC);
        gbCpuPC++;
        if (gbCpuState & kGbStateHaltBug) {
            gbCpuPC--;
            gbCpuState &= u16(~kGbStateHaltBug);
        }
        int ticks = gbOpcodeCycles[opcode];
        u8 cbOpcode = 0;
        if (opcode == 0xCB) {
            cbOpcode = gbFetchByte(gbCpuPC);
            checkMemoryHook(gbCpuPC, 1, MEMHOOK_EXEC);
            gbCpuPC++;
            ticks = gbCbOpcodeCycles[cbOpcode];
        }
        if (!romLoaded || ticks == 0) [[unlikely]] {
            // 0xFC: the machine stops here, in every later call too
            if (romLoaded) gbCpuPC = opcodeAddress;
            return false;
        }
        gbStepRestTicks = ticks - 1;
        bool abandoned = false;
        const bool quiet =
            !(gbCpuState & (kGbStateDiPending | kGbStateEiCount)) && !eventsWithin(ticks);
        if (quiet) {
            // Both passes at once: with nothing due, no interrupt can win over the instruction.
            countDown(ticks, ticks > 1 ? ticks - 1 : 1);
            gbFetchState = 0;
        } else {
            gbFetchState = 1;
            eventPass(1);
        }
        if (gbFetchState == 1) {
            gbFetchState = 0;
            // A VBlank or STAT interrupt raised during the first tick wins over the
            // instruction, which runs again after the handler returns.
            if ((gbIoIe & gbIoIf & gbIrqRaisedThisStep & 3) && (gbCpuState & kGbStateIme) &&
                !cpuHalted() && !gbIrqDefer) {
                gbCpuPC = opcodeAddress;
                gbFetchState = 2;
                abandoned = true;
            }
        }
        if (!abandoned) {
            if (gbStepRestTicks && !quiet) eventPass(gbStepRestTicks);
            if (opcode == 0xCB)
                gbExecuteCbOpcode(cbOpcode);
            else
                gbExecuteOpcode(opcode);
            runExtraTicks();
        }
    }
    // Nothing to serve and no EI or DI to settle: dispatch would change nothing.
    if ((gbIoIe & gbIoIf & 0x1F) || (gbCpuState & (kGbStateEiDone | kGbStateDiPending))) {
        while (dispatch())
            runExtraTicks();
    }
    gbSpeedSwitching = 0;
    return true;
}

} // namespace

void gbCompleteFrame() {
    gbApuCatchUp();
    if (gbBorderShown && !sgbScreenFrozen) sgbPaintBorder();
    finishFrame();
}

void gbServeVBlankIrq() {
    gbApuCatchUp();
    applyGbGameSharkCodes(false);
    enterInterrupt(0x01, 0x40);
}
void gbServeStatIrq() {
    enterInterrupt(0x02, 0x48);
}
void gbServeTimerIrq() {
    enterInterrupt(0x04, 0x50);
}
void gbServeSerialIrq() {
    enterInterrupt(0x08, 0x58);
}
void gbServeJoypadIrq() {
    enterInterrupt(0x10, 0x60);
}

int gbTicksToNextEvent(int bound) {
    int m = bound;
    auto lower = [&m](int v) {
        if (v < m) m = v;
    };
    if (gbIoLcdc & 0x80) {
        lower(gbLcdIrqTicks);
        lower(gbLcdDrawTicks);
        lower(gbLycTicks);
    }
    lower(gbLyTicks);
    if (gbSerialRunning) lower(gbSerialTicks);
    if (gbTimerOn) lower(gbTimerTicksToNextStep());
    if (m <= 0 || gbIrqDefer) return 1;
    return m;
}

void gbLatchJoypad() {
    pollInputThrottled();
    const u32 pad0 = readJoypadForCore(0, gbCartType == 0x22);
    gbPadState[0] = pad0;
    if (gbSgbActive && sgbMultiplayerOn) {
        const int pads = sgbFourPlayers ? 4 : 2;
        for (int i = 1; i < pads; i++)
            gbPadState[i] = readJoypadForCore(i, false);
    }
    if (pad0 & 0xFF) gbRequestIrq(kGbIrqJoypad);
    joypadExtraBits = pad0 >> 18;
    speedKeyHeld = (pad0 >> 18) & 1;
}

void gbBeginFrame() {
    gbApuCatchUp();
    runDueFrameEndWork(); // the old timing's frame ends without runFrame returning
    if (luaState) callLuaFrameCallback(CALL_BEFOREEMULATION);
    gbLatchJoypad();
    applyMovieResetRequest();
    frameCompleted = 0;
    // The frame's script and a movie's reset may have changed anything.
    gbEventSlack = 0;
}

namespace {
int runFrameHoldingFrameEnd(int tickBudget) {
    gbTickBudget = tickBudget;
    // Between calls, the front end, tools and tests may have changed the machine.
    gbEventSlack = 0;
    if (frameCompleted) gbBeginFrame();
    gbStepTicks = 0;
    gbExtraTicks = 0;
    for (;;) {
        if (!step()) return 0;
        if (!useOldGbTiming) {
            if (frameCompleted) return 1;
        } else if (gbTickBudget <= 0) {
            if (!(gbIoLcdc & 0x80)) {
                gbLcdOffCalls++;
                if (gbV20FrameTimingHack && (gbLcdOffCalls & 63) == 0) {
                    if (frameCompleted) gbBeginFrame();
                    gbCompleteFrame();
                }
            }
            return 1;
        }
    }
}
} // namespace

// The frame ends inside an instruction: the script's turn waits until the instruction is done.
int gbRunFrame(int tickBudget) {
    frameEndWorkHeld = 1;
    const int result = runFrameHoldingFrameEnd(tickBudget);
    gbApuCatchUp();
    frameEndWorkHeld = 0;
    runDueFrameEndWork();
    return result;
}

void gbToggleDoubleSpeed() {
    gbApuCatchUp(); // the ticks so far count at the old speed
    gbSpeedSwitching = 1;
    gbEventSlack = 0;
    gbDivPeriod = kGbDivPeriod;
    gbTimerClockPeriods[0] = 256;
    gbTimerClockPeriods[1] = 4;
    gbTimerClockPeriods[2] = 16;
    gbTimerClockPeriods[3] = 64;
    if (!gbDoubleSpeed) {
        gbLcdIrqTicks *= 2;
        gbLyTicks *= 2;
        gbSerialTicks *= 2;
        gbLcdDrawTicks = gbLcdDrawTicks * 2 - 1;
        gbLycTicks = gbLycTicks * 2 - 1;
        gbLineTicks = 2 * kGbLineTicks;
        gbMode2Ticks = 2 * kGbMode2Ticks;
        gbMode3Ticks = 2 * kGbMode3Ticks;
        gbMode0Ticks = 2 * kGbMode0Ticks;
        gbVblankTicks = 2 * kGbVblankTicks;
        gbLine153Ticks = 3;
        gbSerialPeriod = 2 * kGbSerialPeriod;
        gbDoubleSpeed = 1;
    } else {
        gbLcdIrqTicks >>= 1;
        gbLyTicks >>= 1;
        gbLcdDrawTicks = (gbLcdDrawTicks + 1) >> 1;
        gbLycTicks = (gbLycTicks + 1) >> 1;
        gbSerialTicks /= 2;
        gbLineTicks = kGbLineTicks;
        gbMode2Ticks = kGbMode2Ticks;
        gbMode3Ticks = kGbMode3Ticks;
        gbMode0Ticks = kGbMode0Ticks;
        gbVblankTicks = kGbVblankTicks;
        gbLine153Ticks = (gbModelBits & kGbModelGba) ? 2 : 1;
        gbSerialPeriod = kGbSerialPeriod;
        gbDoubleSpeed = 0;
    }
    gbTimerPeriod = gbTimerClockPeriods[gbTimerSelect];
    // The processor stands still while the clock settles, counted in the new speed.
    gbExtraTicks +=
        kGbSpeedSwitchLines * gbLineTicks + kGbSpeedSwitchTicks * (gbDoubleSpeed ? 2 : 1);
}
