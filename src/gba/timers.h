#pragma once

// The four GBA timers.

#include "gba/types.h"

struct TimerState {
    u8 running;
    int ticksLeft; // ticks until overflow, already multiplied by the prescaler
    int reload;    // the value written to TMxD
    int shift;     // prescaler as a shift: 0, 6, 8 or 10
};

extern TimerState gbaTimers[4];
extern u16 timerPendingControl[4];
extern u8 timerRescanPending;
// The ticks left to the first overflow of a running timer that counts ticks (kNoTimerEvent
// when none runs), kept by the frame loop's timer pass so that finding the next event needs
// no scan of the timers. Anything else that changes a timer clears timerEventsKnown.
constexpr int kNoTimerEvent = 0x7FFFFFFF;
extern int timerEventTicks;
extern u8 timerEventsKnown;
extern u8 timerFreeRunning; // with timerEventTicks: bit n, timer n runs and counts ticks

// The timers that count ticks move on lazily: a pass that overflows none adds its ticks to
// timerLag instead of counting each one down and storing its counter. gbaCatchUpTimers
// applies them before anything reads a counter or changes a timer (bus reads of the counter
// registers, the next overflow, control writes, cheats, scripts, a state write, the frame's
// end), so each reader finds the counters the passes would have stored.
extern int timerLag;         // not saved: caught up before a state is written
extern u8 timerCountsBehind; // a pass moved the timers on since their counters were stored
void gbaCatchUpTimerCounts();
inline void gbaCatchUpTimers() {
    if (timerCountsBehind) gbaCatchUpTimerCounts();
}
// A pass of t ticks that overflows no timer.
inline void gbaMoveTimersOn(int t) {
    if (timerFreeRunning) {
        timerLag += t;
        timerEventTicks -= t;
        timerCountsBehind = 1;
    }
}
// Drops the lag of the timers a load or a reset replaces.
inline void gbaDropTimerLag() {
    timerLag = 0;
    timerCountsBehind = 0;
}

// Whether an I/O offset falls in the timers' registers, whose counters a read must see caught up.
constexpr bool isTimerCounterOffset(u32 offset) {
    return offset - 0x100 < 0x10;
}

// Applies the pending TMxCNT writes.
void gbaUpdateTimers();
// Scans the timers for timerEventTicks and marks it known.
int gbaScanTimerEvents();
inline void gbaForgetTimerEvents() {
    timerEventsKnown = 0;
}
// The live counter of a running, free-running timer.
u16 gbaLiveTimerValue(int timer);
