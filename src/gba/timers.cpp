// The four GBA timers: count-down counters, prescalers and cascades.

#include "gba/timers.h"

#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"

TimerState gbaTimers[4] = {};        // saved in states
u16 timerPendingControl[4] = {};     // not saved: applied in the pass they were written
u8 timerRescanPending = 0;           // not saved: as timerPendingControl
int timerEventTicks = kNoTimerEvent; // not saved: rescanned after a load
u8 timerEventsKnown = 0;             // not saved: as timerEventTicks
u8 timerFreeRunning = 0;             // not saved: as timerEventTicks
int timerLag = 0;                    // not saved: caught up before a state is written
u8 timerCountsBehind = 0;            // not saved: as timerLag

namespace {
u16* const kTimerCounter[4] = {&TM0D, &TM1D, &TM2D, &TM3D};
u16* const kTimerControl[4] = {&TM0CNT, &TM1CNT, &TM2CNT, &TM3CNT};
constexpr int kPrescalerShift[4] = {0, 6, 8, 10};
} // namespace

u16 gbaLiveTimerValue(int timer) {
    const TimerState& t = gbaTimers[timer];
    return u16(0xFFFF - ((t.ticksLeft - timerLag - elapsedTicks) >> t.shift));
}

void gbaCatchUpTimerCounts() {
    for (int n = 0; n < 4; n++) {
        if (!(timerFreeRunning & (1 << n))) continue;
        TimerState& t = gbaTimers[n];
        t.ticksLeft -= timerLag;
        const u16 value = u16(0xFFFF - (t.ticksLeft >> t.shift));
        *kTimerCounter[n] = value;
        writeLe16(ioBuffer + ioTimerCounter(n), value);
    }
    gbaDropTimerLag();
}

int gbaScanTimerEvents() {
    gbaCatchUpTimers();
    int next = kNoTimerEvent;
    u8 freeRunning = 0;
    for (int n = 0; n < 4; n++) {
        const TimerState& t = gbaTimers[n];
        if (!t.running) continue;
        if (n > 0 && (readLe16(ioBuffer + ioTimerControl(n)) & 4)) continue;
        if (t.ticksLeft < next) next = t.ticksLeft;
        freeRunning |= u8(1 << n);
    }
    timerEventTicks = next;
    timerFreeRunning = freeRunning;
    timerEventsKnown = 1;
    return next;
}

void gbaUpdateTimers() {
    gbaCatchUpTimers();
    for (int n = 0; n < 4; n++) {
        if (!(timerRescanPending & (1 << n))) continue;
        const u16 c = timerPendingControl[n];
        TimerState& t = gbaTimers[n];
        t.shift = kPrescalerShift[c & 3];
        if (!t.running && (c & 0x80)) {
            *kTimerCounter[n] = u16(t.reload);
            writeLe16(ioBuffer + ioTimerCounter(n), u16(t.reload));
            t.ticksLeft = (0x10000 - t.reload) << t.shift;
        }
        t.running = (c >> 7) & 1;
        *kTimerControl[n] = c & 0xC7;
        writeLe16(ioBuffer + ioTimerControl(n), u16(c & 0xC7));
    }
    gbaForgetTimerEvents();
    nextEventTicks = findNextEventTicks();
    timerRescanPending = 0;
}
