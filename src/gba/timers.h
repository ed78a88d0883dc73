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

// Applies the pending TMxCNT writes.
void gbaUpdateTimers();
// Scans the timers for timerEventTicks and marks it known.
int gbaScanTimerEvents();
inline void gbaForgetTimerEvents() {
    timerEventsKnown = 0;
}
// The live counter of a running, free-running timer.
u16 gbaLiveTimerValue(int timer);
