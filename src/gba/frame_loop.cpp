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

void storeTimerCounter(int n, u16 value) {
    static u16* const kCounter[4] = {&TM0D, &TM1D, &TM2D, &TM3D};
    *kCounter[n] = value;
    writeLe16(ioBuffer + ioTimerCounter(n), value);
}

void timerFifoSteps(int timer) {
    if (dsaEnabled && dsaTimer == timer) gbaPopFifoA();
    if (dsbEnabled && dsbTimer == timer) gbaPopFifoB();
}

void wrapFrameIfDone() {
    if (VCOUNT >= kLinesPerFrame) {
        setDispstat(u16(DISPSTAT & ~3));
        setVcount(0);
        gbaCompareVcount();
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
        gbaCheckDma(DMA_HBLANK, 0xF);
        videoCaptureDma();
        if (DISPSTAT & 0x10) setIf(kIrqHblank);
    } else if (!vblank) {
        setVcount(u16(VCOUNT + 1));
        lcdEventTicks += kHDrawTicks;
        setDispstat(u16(DISPSTAT & ~2));
        if (VCOUNT == 160) {
            setDispstat(u16(DISPSTAT | 1));
            if (DISPSTAT & 0x8) setIf(kIrqVblank);
            gbaCheckDma(DMA_VBLANK, 0xF);
            if (cheatsEnabled) applyGbaCheats(P1 ^ 0x3FF, int(joypadExtraBits));
            finishFrame();
        }
        gbaCompareVcount();
    } else if (!hblank) {
        setDispstat(u16(DISPSTAT | 2));
        lcdEventTicks += kHBlankTicks;
        videoCaptureDma();
        if (DISPSTAT & 0x10) setIf(kIrqHblank);
        wrapFrameIfDone();
    } else {
        setVcount(u16(VCOUNT + 1));
        lcdEventTicks += kHDrawTicks;
        setDispstat(u16(DISPSTAT & ~2));
        gbaCompareVcount();
        wrapFrameIfDone();
    }
}

void timerPass(int t) {
    bool overflowed[4] = {};
    for (int n = 0; n < 4; n++) {
        TimerState& timer = gbaTimers[n];
        if (!timer.running) continue;
        const u16 control = readLe16(ioBuffer + ioTimerControl(n));
        const bool countUp = n > 0 && (control & 4);
        if (countUp) {
            if (!overflowed[n - 1]) continue;
            static u16* const kCounter[4] = {&TM0D, &TM1D, &TM2D, &TM3D};
            u16 value = u16(*kCounter[n] + 1);
            if (value == 0) {
                value = u16(timer.reload);
                overflowed[n] = true;
                if (n == 1) timerFifoSteps(1);
                if (control & 0x40) setIf(u16(0x08 << n));
            }
            // Programs read a count-up timer from the register bytes, so every count lands
            // there; a counter kept in the shadow alone reads frozen (a cascaded clock
            // would never tick).
            storeTimerCounter(n, value);
            continue;
        }
        timer.ticksLeft -= t;
        if (timer.ticksLeft <= 0) {
            timer.ticksLeft += (0x10000 - timer.reload) << timer.shift;
            overflowed[n] = true;
            if (n < 2) timerFifoSteps(n);
            if (control & 0x40) setIf(u16(0x08 << n));
        }
        storeTimerCounter(n, u16(0xFFFF - (timer.ticksLeft >> timer.shift)));
    }
}

void eventPass(int t) {
    gbaTotalTicks += u64(t);
    if (irqDelayTicks) {
        irqDelayTicks -= t;
        if (irqDelayTicks < 0) irqDelayTicks = 0;
    }
    lcdEventTicks -= t;
    if (lcdEventTicks <= 0) scanlineEvent();
    soundSampleCounter -= t;
    if (soundSampleCounter <= 0) {
        gbaSoundTick();
        soundSampleCounter += soundTicksPerSample;
    }
    if (!cpuStopped) timerPass(t);
}

void wakeProcessor() {
    cpuHaltKind = 0;
    cpuStopped = 0;
    cpuHalted = 0;
}

// The frame loop's interrupt check; may shorten the current interval t.
void interruptCheck(int& t) {
    if (!IF) return;
    u16 pending = IE & IF;
    if (cpuStopped) pending &= 0x3080;
    if (!pending) return;
    if (!(IME & 1) || !armIrqAllowed) {
        // The hardware ends a halt on any enabled request, even one the processor cannot
        // take: execution then goes on after the halt (programs halt with IME clear and
        // poll IF).
        if (cpuHalted) wakeProcessor();
        return;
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
}

} // namespace

int findNextEventTicks() {
    int next = lcdEventTicks;
    if (soundSampleCounter < next) next = soundSampleCounter;
    for (int n = 0; n < 4; n++) {
        const TimerState& t = gbaTimers[n];
        if (!t.running) continue;
        if (n > 0 && (readLe16(ioBuffer + ioTimerControl(n)) & 4)) continue;
        if (t.ticksLeft < next) next = t.ticksLeft;
    }
    if (biosDelayTicks && biosDelayTicks < next) next = biosDelayTicks;
    if (irqDelayTicks && irqDelayTicks < next) next = irqDelayTicks;
    return next;
}

void gbaCompareVcount() {
    if (VCOUNT == (DISPSTAT >> 8)) {
        setDispstat(u16(DISPSTAT | 4));
        if (DISPSTAT & 0x20) setIf(kIrqVcount);
    } else {
        setDispstat(u16(DISPSTAT & ~4));
    }
    if (layerEnableDelay > 0) {
        layerEnableDelay--;
        if (layerEnableDelay == 1) activeLayers = u16(DISPCNT & userLayerMask);
    }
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
int runFrameHoldingFrameEnd(int tickBudget) {
    gbaBeginFrame();
    elapsedTicks = 0;
    nextEventTicks = findNextEventTicks();
    if (tickBudget < nextEventTicks) nextEventTicks = tickBudget;
    for (;;) {
        int skip = 0;
        while (elapsedTicks < nextEventTicks) {
            if (cpuHalted || biosDelayTicks) {
                skip = findNextEventTicks();
                elapsedTicks += skip;
            } else {
                skip = 0;
                checkMemoryHook(armPipelinePc, inArmState ? 4 : 2, MEMHOOK_EXEC);
                if ((inArmState ? armRunSlice() : thumbRunSlice()) == 0) return 0;
            }
        }
        int overshoot = elapsedTicks - nextEventTicks;
        int t = nextEventTicks;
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
            t = nextEventTicks;
            // Transfers that owe more than a frame once the frame is done would keep the
            // frame from ever ending: the rest of their time is dropped, so no frame carries
            // owed time into the next (nor into a state saved between them).
            if (frameCompleted && dmaTicksOwed > kFrameTicks) dmaTicksOwed = 0;
            if (dmaTicksOwed > 0) {
                dmaOpenBusActive = 1;
                if (dmaTicksOwed < t) t = dmaTicksOwed;
                dmaTicksOwed -= t;
                if (dmaTicksOwed < 0) dmaTicksOwed = 0;
                continue;
            }
            interruptCheck(t);
            if (overshoot > 0) {
                if (overshoot < t) t = overshoot;
                overshoot -= t;
                if (overshoot < 0) overshoot = 0;
                continue;
            }
            break;
        }
        if (timerRescanPending) gbaUpdateTimers();
        if (frameCompleted) return 1;
        if (useOldGbTiming && tickBudget <= 0) return tickBudget;
    }
}
} // namespace

int gbaRunFrame(int tickBudget) {
    frameEndWorkHeld = 1;
    const int result = runFrameHoldingFrameEnd(tickBudget);
    frameEndWorkHeld = 0;
    runDueFrameEndWork();
    return result;
}
