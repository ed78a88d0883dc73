// The GBA frame loop: the event pass, video line events, timers and interrupts.

#include "gba/frame_loop.h"

#include "gba/backup_memory.h"
#include "gba/battery_file.h"
#include "gba/cpu/cpu_state.h"
#include "gba/cpu/execute_loops.h"
#include "gba/cpu_modes.h"
#include "gba/direct_sound.h"
#include "gba/dma.h"
#include "gba/io_registers.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/sound_channels.h"
#include "gba/timers.h"
#include "gba/video_line.h"
#include "services/cheats.h"
#include "services/memory_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/script_host.h"
#include "services/shell_services.h"
#include "services/system.h"

const MachineOps gbaMachineOps = {
    .runFrame = gbaRunFrame,
    .reset = gbaReset,
    .shutDown = gbaShutDown,
    .loadBatteryFile = gbaLoadBatteryFile,
    .saveBatteryFile = gbaSaveBatteryFile,
    .loadBatteryFromStream = gbaLoadBatteryFromStream,
    .saveBatteryToStream = gbaSaveBatteryToStream,
    .loadStateFile = gbaLoadStateFile,
    .saveStateFile = gbaSaveStateFile,
    .loadStateFromStream = gbaReadState,
    .saveStateToStream = gbaWriteState,
    .loadStateFromMemory = gbaLoadStateFromMemory,
    .saveStateToMemory = gbaSaveStateToMemory,
    .savePngScreenshot = gbaSavePngScreenshot,
    .saveBmpScreenshot = gbaSaveBmpScreenshot,
    .syncCpsr = packCpsr,
    .hasDebugger = 1,
    .ticksPerCall = 250000,
};

int elapsedTicks = 0;                        // not saved: always 0 between frames' event passes
int nextEventTicks = 0;                      // not saved: recomputed at every frame start
int lcdEventTicks = kSkipBiosFirstLineTicks; // saved in states
int soundSampleCounter = 0;                  // not saved: restarted by the sound reset
int irqDelayTicks = 0;                       // not saved: a load takes the interrupt at once
u8 irqDelayActive = 0;                       // saved in states
int biosDelayTicks = 0;   // not saved: an emulated call's time is dropped on load
u8 cpuHalted = 0;         // saved in states
u8 cpuStopped = 0;        // saved in states
int cpuHaltKind = 0;      // saved in states
int dmaTicksOwed = 0;     // not saved: replayed within the same frame
u8 dmaOpenBusActive = 0;  // not saved: set only during owed DMA time
int layerEnableDelay = 0; // not saved: a few lines of delay at most
u32 joypadExtraBits = 0;  // not saved: latched every frame
u8 speedKeyHeld = 0;      // not saved: latched every frame
u8 useOldGbTiming = 0;    // not saved: a setting
u64 gbaTotalTicks = 0;    // not saved: a running count for tools

namespace {

constexpr u16 kCaptureFirstLine = 2;
constexpr u16 kCaptureLastLine = 161;

// Whether cheat codes can write the timers' registers between passes. The count comes first:
// cheats are on by default and most runs have no codes.
bool cheatCodesActive() {
    return gbaCheatCount && cheatsEnabled;
}

void setIf(u16 bits) {
    IF |= bits;
    writeLe16(ioBuffer + kIoIf, IF);
}

void setDispstat(u16 value) {
    DISPSTAT = value;
    writeLe16(ioBuffer + kIoDispstat, value);
}

void setVcount(u16 value) {
    VCOUNT = value;
    writeLe16(ioBuffer + kIoVcount, value);
}

u16* const kTimerCounters[4] = {&TM0D, &TM1D, &TM2D, &TM3D};

void storeTimerCounter(int n, u16 value) {
    *kTimerCounters[n] = value;
    writeLe16(ioBuffer + ioTimerCounter(n), value);
}

[[gnu::always_inline]] inline void timerFifoSteps(int timer) {
    if (dsaEnabled && dsaTimer == timer)
        gbaPopEnabledFifo(fifoA, fifoAReadIndex, fifoACount, dsaSample, gbaPopFifoA);
    if (dsbEnabled && dsbTimer == timer)
        gbaPopEnabledFifo(fifoB, fifoBReadIndex, fifoBCount, dsbSample, gbaPopFifoB);
}

// gbaCheckDma starts only enabled channels, and most lines find none: the test here spares
// the call and its walk over the four channels.
void checkDmaStart(int trigger) {
    if ((DM0CNT_H | DM1CNT_H | DM2CNT_H | DM3CNT_H) & 0x8000) gbaCheckDma(trigger, 0xF);
}

// gbaCompareVcount, inline for the line events, given the status it starts from: a line's
// start stores its status once, with the match bit.
[[gnu::always_inline]] inline void compareVcountFrom(u16 status) {
    if (VCOUNT == (status >> 8)) {
        setDispstat(u16(status | 4));
        if (status & 0x20) setIf(kIrqVcount);
    } else {
        setDispstat(u16(status & ~4));
    }
    if (layerEnableDelay > 0) {
        layerEnableDelay--;
        if (layerEnableDelay == 1) activeLayers = u16(DISPCNT & userLayerMask);
    }
}

[[gnu::always_inline]] inline void compareVcount() {
    compareVcountFrom(DISPSTAT);
}

void wrapFrameIfDone() {
    if (VCOUNT >= kLinesPerFrame) {
        setDispstat(u16(DISPSTAT & ~3));
        setVcount(0);
        compareVcount();
    }
}

// DMA 3's video-capture start mode: a request on each line from line 2 to line 161. A
// repeating channel answers each one and starts again at line 2 of the next frame; one
// without repeat answers the first and stops (gbaCheckDma clears its enable bit).
void videoCaptureDma() {
    if ((DM3CNT_H & 0xB000) != 0xB000) return;
    if (VCOUNT >= kCaptureFirstLine && VCOUNT <= kCaptureLastLine) gbaCheckDma(DMA_SPECIAL, 0x8);
}

void scanlineEvent() {
    const bool vblank = DISPSTAT & 1;
    const bool hblank = DISPSTAT & 2;
    if (!vblank && !hblank) {
        if (shouldRenderFrame()) gbaDrawLineToScreen();
        setDispstat(u16(DISPSTAT | 2));
        lcdEventTicks += kHBlankTicks;
        checkDmaStart(DMA_HBLANK);
        videoCaptureDma();
        if (DISPSTAT & 0x10) setIf(kIrqHblank);
    } else if (!vblank) {
        setVcount(u16(VCOUNT + 1));
        lcdEventTicks += kHDrawTicks;
        const u16 status = u16(DISPSTAT & ~2);
        if (VCOUNT == 160) [[unlikely]] {
            setDispstat(u16(status | 1));
            if (DISPSTAT & 0x8) setIf(kIrqVblank);
            checkDmaStart(DMA_VBLANK);
            if (cheatsEnabled) applyGbaCheats(P1 ^ 0x3FF, int(joypadExtraBits));
            // The frame's end hands its samples on.
            gbaWriteOwedSilence();
            finishFrame();
            compareVcount();
        } else {
            compareVcountFrom(status);
        }
    } else if (!hblank) {
        setDispstat(u16(DISPSTAT | 2));
        lcdEventTicks += kHBlankTicks;
        videoCaptureDma();
        if (DISPSTAT & 0x10) setIf(kIrqHblank);
        wrapFrameIfDone();
    } else {
        setVcount(u16(VCOUNT + 1));
        lcdEventTicks += kHDrawTicks;
        compareVcountFrom(u16(DISPSTAT & ~2));
        wrapFrameIfDone();
    }
}

// A count-up timer's part of the pass: it counts once when the timer before it overflowed.
template <int N> bool timerStepCountUp(TimerState& timer, u16 control, bool previousOverflowed) {
    if (!previousOverflowed) return false;
    bool overflowed = false;
    u16 value = u16(*kTimerCounters[N] + 1);
    if (value == 0) {
        value = u16(timer.reload);
        overflowed = true;
        if (N == 1) timerFifoSteps(1);
        if (control & 0x40) setIf(u16(0x08 << N));
    }
    // Programs read a count-up timer from the register bytes, so every count lands there; a
    // counter kept in the shadow alone reads frozen (a cascaded clock would never tick).
    storeTimerCounter(N, value);
    return overflowed;
}

// One timer's part of the pass, given whether the timer before it overflowed in this pass;
// returns whether this one did. A timer that counts ticks also lowers next to its overflow.
template <int N> bool timerStep(int t, bool previousOverflowed, int& next, u8& freeRunning) {
    TimerState& timer = gbaTimers[N];
    if (!timer.running) return false;
    const u16 control = readLe16(ioBuffer + ioTimerControl(N));
    if (N > 0 && (control & 4)) return timerStepCountUp<N>(timer, control, previousOverflowed);
    bool overflowed = false;
    timer.ticksLeft -= t;
    if (timer.ticksLeft <= 0) {
        timer.ticksLeft += (0x10000 - timer.reload) << timer.shift;
        overflowed = true;
        if (N < 2) timerFifoSteps(N);
        if (control & 0x40) setIf(u16(0x08 << N));
    }
    storeTimerCounter(N, u16(0xFFFF - (timer.ticksLeft >> timer.shift)));
    if (timer.ticksLeft < next) next = timer.ticksLeft;
    freeRunning |= u8(1 << N);
    return overflowed;
}

// timerStep for a pass in which nothing reads a counter: a timer that counts ticks moves on
// by the lag and the pass, and its counter is left to gbaCatchUpTimers. io is ioBuffer, held
// where the FIFO's byte stores cannot make the compiler read it again.
template <int N>
[[gnu::always_inline]] inline bool timerStepUnstored(const u8* io, int t, bool previousOverflowed,
                                                     int& next) {
    TimerState& timer = gbaTimers[N];
    if (!timer.running) return false;
    const u16 control = readLe16(io + ioTimerControl(N));
    if (N > 0 && (control & 4)) return timerStepCountUp<N>(timer, control, previousOverflowed);
    timer.ticksLeft -= t;
    bool overflowed = false;
    if (timer.ticksLeft <= 0) {
        timer.ticksLeft += (0x10000 - timer.reload) << timer.shift;
        overflowed = true;
        if (N < 2) timerFifoSteps(N);
        if (control & 0x40) setIf(u16(0x08 << N));
    }
    if (timer.ticksLeft < next) next = timer.ticksLeft;
    return overflowed;
}

// Whether a FIFO this pass may pop could ask DMA for a refill: a transfer reads the bus,
// counters included, in the middle of the pass.
bool fifoMayRequestDma() {
    return (dsaEnabled && fifoACount <= 16) || (dsbEnabled && fifoBCount <= 16);
}

// The timer pass when which timers count ticks is as the last scan found and no transfer can
// read the counters during the pass: their stores wait for the next reader as between passes.
[[gnu::always_inline]] inline void unstoredTimerPass(int t) {
    const int moved = timerLag + t;
    int next = kNoTimerEvent;
    const u8* const io = ioBuffer;
    bool overflowed = timerStepUnstored<0>(io, moved, false, next);
    overflowed = timerStepUnstored<1>(io, moved, overflowed, next);
    overflowed = timerStepUnstored<2>(io, moved, overflowed, next);
    timerStepUnstored<3>(io, moved, overflowed, next);
    timerEventTicks = next;
    timerLag = 0;
    if (timerFreeRunning) timerCountsBehind = 1;
}

// Also finds the next overflow of the timers that count ticks, which is the scan of
// gbaScanTimerEvents: the pass's own FIFO transfers and interrupt requests cannot change
// which timers run or count up.
void timerPass(int t) {
    // A pass that ends before the first overflow overflows no timer, so no count-up timer
    // counts either: only the timers that count ticks move on.
    const bool known = timerEventsKnown && !cheatCodesActive();
    if (known && t < timerEventTicks) {
        gbaMoveTimersOn(t);
        return;
    }
    // Which timers count ticks is as the last scan found; when no transfer can read the
    // counters during the pass, their stores wait for the next reader as between passes.
    if (known && !fifoMayRequestDma()) {
        unstoredTimerPass(t);
        return;
    }
    gbaCatchUpTimers();
    int next = kNoTimerEvent;
    u8 freeRunning = 0;
    bool overflowed = timerStep<0>(t, false, next, freeRunning);
    overflowed = timerStep<1>(t, overflowed, next, freeRunning);
    overflowed = timerStep<2>(t, overflowed, next, freeRunning);
    timerStep<3>(t, overflowed, next, freeRunning);
    timerEventTicks = next;
    timerFreeRunning = freeRunning;
    timerEventsKnown = 1;
}

void eventPass(int t) {
    if (irqDelayTicks) {
        irqDelayTicks -= t;
        if (irqDelayTicks < 0) irqDelayTicks = 0;
    }
    lcdEventTicks -= t;
    if (lcdEventTicks <= 0) scanlineEvent();
    soundSampleCounter -= t;
    if (soundSampleCounter <= 0) {
        gbaFrameSoundTick();
        soundSampleCounter += soundTicksPerSample;
    }
    if (!cpuStopped)
        timerPass(t);
    else
        gbaForgetTimerEvents();
}

// findNextEventTicks after sample passes that quietSamplePass or haltedSamplePasses made:
// they found the timers' next overflow known and no processor delay, and leave them so; an
// interrupt delay they found ends after them.
int nextEventAfterSamplePasses() {
    int next = lcdEventTicks;
    if (soundSampleCounter < next) next = soundSampleCounter;
    if (timerEventTicks < next) next = timerEventTicks;
    if (irqDelayTicks) [[unlikely]]
        if (irqDelayTicks < next) next = irqDelayTicks;
    return next;
}

// The pass of an output sample that is the only event due, reached at `end` (t plus the
// overshoot of the instruction that reached it; a halted processor reaches t exactly), when
// nothing else falls due before `end` and no interrupt request can act. The loop would make
// two passes, the sample's and the overshoot's, whose only work is the sample and the
// counters moving on: this does that work at once, with the same result. Returns false,
// having changed nothing, when the pass is not such a pass.
bool quietSamplePass(int t, int end) {
    if (soundSampleCounter != t || end - t >= soundTicksPerSample || lcdEventTicks <= end)
        return false;
    if ((cpuStopped | timerRescanPending) || (biosDelayTicks | dmaTicksOwed)) return false;
    if (irqDelayTicks && irqDelayTicks <= end) return false;
    // A request wakes a halted processor; a running one takes it only when enabled.
    if ((IE & IF) && (cpuHalted || ((IME & 1) && armIrqAllowed))) return false;
    // Which timers count ticks is as the last timer pass found, unless a cheat code wrote a
    // control byte since.
    if (!timerEventsKnown || timerEventTicks <= end || cheatCodesActive()) return false;

    if (irqDelayTicks) irqDelayTicks -= end;
    lcdEventTicks -= end;
    gbaFrameSoundTick();
    soundSampleCounter = soundTicksPerSample - (end - t);
    gbaMoveTimersOn(end);
    elapsedTicks = 0;
    dmaOpenBusActive = 0;
    return true;
}

// Whether the timer pass of an interval t that ends at the timers' next overflow, which the
// last timer pass left known, only moves the timers on and pops the FIFOs: no transfer can
// start, no count-up timer runs and no timer that overflows requests an interrupt.
[[gnu::always_inline]] inline bool quietTimerOverflow(int t) {
    if (fifoMayRequestDma()) return false;
    for (int n = 0; n < 4; n++) {
        const TimerState& timer = gbaTimers[n];
        if (!timer.running) continue;
        if (!(timerFreeRunning & (1 << n))) return false;
        if ((readLe16(ioBuffer + ioTimerControl(n)) & 0x40) && timer.ticksLeft - timerLag <= t)
            return false;
    }
    return true;
}

// The passes of a halted processor while nothing but an output sample or the timers' next
// overflow falls due, from the start of an interval whose next event nextEventTicks holds as
// findNextEventTicks found it: the passes the loop would make, one after another, without its
// checks of what such a pass cannot change (the processor stays halted and no pass requests
// an interrupt, writes a timer or starts a transfer). Returns at the first interval that is
// not such a pass.
void haltedSamplePasses(int& tickBudget) {
    // Most intervals that are not such a pass end at another event: that test comes first.
    int t = nextEventTicks;
    if (t <= 0 || lcdEventTicks <= t) return;
    const bool sample = soundSampleCounter == t;
    if (sample == (timerEventTicks <= t)) return;
    if (useOldGbTiming || soundTicksPerSample <= 0) return;
    if ((cpuStopped | timerRescanPending) || (biosDelayTicks | dmaTicksOwed)) return;
    if (IE & IF) return;
    if (!timerEventsKnown || cheatCodesActive()) return;
    if (irqDelayTicks && irqDelayTicks <= t) return;
    if (!sample && !quietTimerOverflow(t)) return;
    const int period = soundTicksPerSample;
    for (;;) {
        if (irqDelayTicks) irqDelayTicks -= t;
        lcdEventTicks -= t;
        if (soundSampleCounter == t) {
            gbaFrameSoundTick();
            soundSampleCounter = period;
            gbaMoveTimersOn(t);
        } else {
            soundSampleCounter -= t;
            unstoredTimerPass(t);
        }
        dmaOpenBusActive = 0;
        tickBudget -= t;
        // With no processor delay due, the next event is the next sample or overflow; it is
        // such a pass again unless another falls due no later.
        nextEventTicks = t = nextEventAfterSamplePasses();
        if (lcdEventTicks <= t || (irqDelayTicks && irqDelayTicks <= t)) return;
        if (soundSampleCounter == t) {
            if (timerEventTicks <= t) return;
        } else if (!quietTimerOverflow(t)) {
            return;
        }
    }
}

// The pass of the overshoot o of the instruction that reached the last pass, when o ends
// before the next event t and the interrupt check after the last pass changed nothing:
// nothing falls due and a second check would find the same, so only the counters move on.
// Returns false, having changed nothing, when that pass would do more. An overshoot of 0
// makes no pass and moves nothing, so the pass may be taken for it too: a running processor
// takes it so, as its overshoot follows the instructions' timing and a test of it predicts
// badly; a halted one reaches the event exactly and tests it.
bool quietOvershootPass(int o, int t) {
    if (o >= t || dmaTicksOwed || cpuStopped) return false;
    // t, as findNextEventTicks found it after the last pass, is no later than the timers' next
    // overflow, which that search left known.
    if (cheatCodesActive()) return false;
    if (irqDelayTicks) {
        irqDelayTicks -= o;
        if (irqDelayTicks < 0) irqDelayTicks = 0;
    }
    lcdEventTicks -= o;
    soundSampleCounter -= o;
    // gbaMoveTimersOn, except that no ticks leave the stored counters as they are.
    if (timerFreeRunning) {
        timerLag += o;
        timerEventTicks -= o;
        timerCountsBehind |= u8(o != 0);
    }
    return true;
}

void wakeProcessor() {
    cpuHaltKind = 0;
    cpuStopped = 0;
    cpuHalted = 0;
}

// The frame loop's interrupt check; may shorten the current interval t. Returns false when
// it changed nothing, which is the common case.
bool interruptCheck(int& t) {
    if (!IF) return false;
    u16 pending = IE & IF;
    if (cpuStopped) pending &= 0x3080;
    if (!pending) return false;
    if (!(IME & 1) || !armIrqAllowed) {
        // The hardware ends a halt on any enabled request, even one the processor cannot
        // take: execution then goes on after the halt (programs halt with IME clear and
        // poll IF).
        if (cpuHalted) wakeProcessor();
        return true;
    }
    if (irqDelayActive) {
        if (irqDelayTicks == 0) {
            gbaEnterIrq();
            irqDelayActive = 0;
            wakeProcessor();
        }
    } else if (cpuHalted) {
        gbaEnterIrq();
        wakeProcessor();
    } else {
        irqDelayActive = 1;
        irqDelayTicks = kIrqDelay;
        if (t > kIrqDelay) {
            t = kIrqDelay;
            nextEventTicks = kIrqDelay;
        }
    }
    biosDelayTicks = 0;
    return true;
}

} // namespace

int findNextEventTicks() {
    int next = lcdEventTicks;
    if (soundSampleCounter < next) next = soundSampleCounter;
    const int timers = timerEventsKnown ? timerEventTicks : gbaScanTimerEvents();
    if (timers < next) next = timers;
    // Both delays are short and rare.
    if (biosDelayTicks | irqDelayTicks) [[unlikely]] {
        if (biosDelayTicks && biosDelayTicks < next) next = biosDelayTicks;
        if (irqDelayTicks && irqDelayTicks < next) next = irqDelayTicks;
    }
    return next;
}

void gbaCompareVcount() {
    compareVcount();
}

void gbaLatchJoypad() {
    pollInputThrottled();
    const u32 pad = readJoypadForCore(0, tiltSensorEnabled);
    P1 = u16(~pad & 0x3FF);
    writeLe16(ioBuffer + kIoKeyinput, P1);
    joypadExtraBits = pad >> 18;
    speedKeyHeld = (pad >> 18) & 1;
}

void gbaBeginFrame() {
    if (!frameCompleted) return;
    if (luaState) callLuaFrameCallback(CALL_BEFOREEMULATION);
    gbaLatchJoypad();
    const u16 keyControl = readLe16(ioBuffer + kIoKeycnt);
    if ((keyControl & 0x4000) || cpuStopped) {
        const u16 keys = u16(~P1 & 0x3FF);
        const bool condition =
            (keyControl & 0x8000) ? keys == (keyControl & 0x3FF) : (keys & keyControl & 0x3FF) != 0;
        if (condition) setIf(kIrqKeypad);
    }
    applyMovieResetRequest();
    frameCompleted = 0;
}

namespace {
// Every pass takes its ticks off tickBudget, so the ticks run are what the budget lost.
int runFrameHoldingFrameEnd(int& tickBudget) {
    gbaBeginFrame();
    elapsedTicks = 0;
    // Between frames a load, a reset, a cheat or a tool may have changed the timers.
    gbaForgetTimerEvents();
    nextEventTicks = findNextEventTicks();
    if (tickBudget < nextEventTicks) nextEventTicks = tickBudget;
    // Whether nextEventTicks is what findNextEventTicks would return now: set where the loop
    // has just found it and nothing the result depends on has changed since. A halted
    // processor then waits for it without a second search.
    bool nextEventFound = false;
    for (;;) {
        int skip = 0;
        if (!(cpuHalted | biosDelayTicks)) [[likely]] {
            // The slices of a running processor, until the next event or until one leaves it
            // halted or in a BIOS delay: the loop below goes on from there.
            while (elapsedTicks < nextEventTicks) {
                nextEventFound = false;
                checkMemoryHook(armPipelinePc, inArmState ? 4 : 2, MEMHOOK_EXEC);
                if ((inArmState ? armRunSlice() : thumbRunSlice()) == 0) return 0;
                if (cpuHalted | biosDelayTicks) break;
            }
        } else if (nextEventFound && cpuHalted) {
            haltedSamplePasses(tickBudget);
        }
        while (elapsedTicks < nextEventTicks) {
            if (cpuHalted || biosDelayTicks) {
                skip = nextEventFound && elapsedTicks == 0 ? nextEventTicks : findNextEventTicks();
                elapsedTicks += skip;
            } else {
                skip = 0;
                nextEventFound = false;
                checkMemoryHook(armPipelinePc, inArmState ? 4 : 2, MEMHOOK_EXEC);
                if ((inArmState ? armRunSlice() : thumbRunSlice()) == 0) return 0;
            }
        }
        int overshoot = elapsedTicks - nextEventTicks;
        int t = nextEventTicks;
        if (quietSamplePass(t, elapsedTicks)) {
            tickBudget -= t + overshoot;
            nextEventTicks = nextEventAfterSamplePasses();
            nextEventFound = true;
            if (useOldGbTiming && tickBudget <= 0) return tickBudget;
            continue;
        }
        if (biosDelayTicks) {
            biosDelayTicks -= skip;
            if (biosDelayTicks < 0) biosDelayTicks = 0;
        }
        elapsedTicks = 0;
        dmaOpenBusActive = 0;
        for (;;) {
            eventPass(t);
            tickBudget -= t;
            nextEventTicks = findNextEventTicks();
            nextEventFound = true;
            t = nextEventTicks;
            // Transfers that owe more than a frame once the frame is done would keep the
            // frame from ever ending: the rest of their time is dropped, so no frame carries
            // owed time into the next (nor into a state saved between them).
            if (dmaTicksOwed > 0) [[unlikely]] {
                if (frameCompleted && dmaTicksOwed > kFrameTicks) {
                    dmaTicksOwed = 0;
                } else {
                    dmaOpenBusActive = 1;
                    if (dmaTicksOwed < t) t = dmaTicksOwed;
                    dmaTicksOwed -= t;
                    if (dmaTicksOwed < 0) dmaTicksOwed = 0;
                    continue;
                }
            }
            if (interruptCheck(t)) {
                nextEventFound = false;
            } else if ((!cpuHalted || overshoot > 0) && quietOvershootPass(overshoot, t)) {
                tickBudget -= overshoot;
                // The pass moved every counter that t was the least of on by the overshoot;
                // only a delay can end elsewhere (the processor's does not move here, the
                // interrupt's stops at 0).
                nextEventTicks =
                    (biosDelayTicks | irqDelayTicks) ? findNextEventTicks() : t - overshoot;
                break;
            }
            if (overshoot > 0) {
                if (overshoot < t) t = overshoot;
                overshoot -= t;
                if (overshoot < 0) overshoot = 0;
                continue;
            }
            break;
        }
        // One test for the three rare ends of a pass.
        if (timerRescanPending | frameCompleted | useOldGbTiming) [[unlikely]] {
            if (timerRescanPending) gbaUpdateTimers();
            if (frameCompleted) return 1;
            if (useOldGbTiming && tickBudget <= 0) return tickBudget;
        }
    }
}
} // namespace

int gbaRunFrame(int tickBudget) {
    frameEndWorkHeld = 1;
    int budgetLeft = tickBudget;
    const int result = runFrameHoldingFrameEnd(budgetLeft);
    // Nothing reads the count during the frame.
    gbaTotalTicks += u64(s64(tickBudget) - budgetLeft);
    gbaWriteOwedSilence();
    // Tools and the frame's end work read the counters as stored.
    gbaCatchUpTimers();
    frameEndWorkHeld = 0;
    runDueFrameEndWork();
    return result;
}
