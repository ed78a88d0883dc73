#pragma once

// The Game Boy divider and timer: DIV, TIMA counted from the divider phase, TAC and DIV
// writes.

#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gba/types.h"

// One tick is one processor machine cycle (see gb_frame_loop.h).
constexpr int kGbDivPeriod = 64;
// The divider phase bits each TAC clock counts through before TIMA steps: clocks 0-3.
constexpr int kGbTimerMasks[4] = {255, 3, 15, 63};

// Period table; the speed switch resets it.
extern int gbDivPeriod;
extern int gbTimerClockPeriods[4];

// Running counters.
extern int gbDivTicks;
extern int gbTimerTicks;
extern int gbTimerPeriod;
extern u8 gbTimerOn;
extern int gbTimerSelect;
extern int gbDividerPhase;
// Set by a TAC write that switched the timer or its clock, until the next timer step.
extern u8 gbTacEnableChanged;
extern u8 gbTacSelectChanged;

// TIMA + 1; on the wrap TIMA takes TMA and the timer interrupt is requested.
void gbIncrementTima();
// The register writes: DIV (any value clears it) and TAC.
void gbWriteDiv();
void gbWriteTac(u8 value);

// The divider after t ticks. Inline: the event pass's count-down runs it every instruction.
inline void gbStepDivider(int t) {
    gbDivTicks -= t;
    if (gbDivTicks <= 0) {
        while (gbDivTicks <= 0) {
            gbIoDiv++;
            gbDivTicks += gbDivPeriod;
        }
        gbBusMemory[kGbIoDiv] = gbIoDiv;
    }
}

// A timer pass of t ticks starting at divider phase `phase` (the timer is on). Inline for
// the same reason as gbStepDivider.
inline void gbRunTimer(int phase, int t) {
    gbTimerTicks = (kGbTimerMasks[gbTimerSelect] & phase) - t + 1;
    while (gbTimerTicks <= 0) {
        gbIncrementTima();
        gbTimerTicks += gbTimerPeriod;
    }
    gbTacEnableChanged = 0;
    gbTacSelectChanged = 0;
    gbBusMemory[kGbIoTima] = gbIoTima;
}

// Ticks until TIMA next steps, while the timer is on.
inline int gbTimerTicksToNextStep() {
    return (kGbTimerMasks[gbTimerSelect] & gbDividerPhase) + 1;
}
