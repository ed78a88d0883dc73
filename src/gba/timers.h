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

// Applies the pending TMxCNT writes.
void gbaUpdateTimers();
// The live counter of a running, free-running timer.
u16 gbaLiveTimerValue(int timer);
