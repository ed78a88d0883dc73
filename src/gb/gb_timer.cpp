// The Game Boy divider and timer.

#include "gb/gb_timer.h"

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"

int gbDivPeriod = kGbDivPeriod;                // saved in states
int gbTimerClockPeriods[4] = {256, 4, 16, 64}; // saved in states

int gbDivTicks = kGbDivPeriod; // saved in states
int gbTimerTicks = 256;        // saved in states
int gbTimerPeriod = 256;       // saved in states
u8 gbTimerOn = 0;              // saved in states
int gbTimerSelect = 0;         // saved in states
int gbDividerPhase = 85;       // saved in states
u8 gbTacEnableChanged = 0;     // saved in states
u8 gbTacSelectChanged = 0;     // saved in states

void gbIncrementTima() {
    gbIoTima = u8(gbIoTima + 1);
    if (gbIoTima == 0) {
        gbIoTima = gbIoTma;
        gbRequestIrq(kGbIrqTimer);
    }
    gbBusMemory[kGbIoTima] = gbIoTima;
}

void gbWriteDiv() {
    gbIoDiv = 0;
    gbBusMemory[kGbIoDiv] = 0;
    gbDivTicks = gbDivPeriod;
    // The divider bit the timer watches falls when it is cleared.
    if (gbTimerOn && (gbDividerPhase & (gbTimerPeriod >> 1)) == 0) gbIncrementTima();
    gbDividerPhase = 255;
}

void gbWriteTac(u8 value) {
    const u8 old = gbIoTac;
    const bool selectChanged = ((old ^ value) & 3) && (old & 4) && (value & 4);
    const bool enableChanged = ((old ^ value) & 4) != 0;
    gbTacSelectChanged = selectChanged;
    gbTacEnableChanged = enableChanged;
    gbTimerOn = (value & 4) ? 1 : 0;
    if (selectChanged || enableChanged) {
        gbTimerSelect = value & 3;
        gbTimerPeriod = gbTimerClockPeriods[gbTimerSelect];
        bool extra = false;
        if (enableChanged && gbTimerOn) {
            extra = gbTimerSelect >= 2 && !(gbDividerPhase & 0x80) &&
                    (gbDividerPhase & (gbTimerPeriod >> 1)) &&
                    !(gbDividerPhase & (gbTimerPeriod >> 5));
        } else if (selectChanged) {
            const bool phase = (gbTimerSelect == 1 && (gbDividerPhase & 0x82) == 0x02) ||
                               (gbTimerSelect == 2 && (gbDividerPhase & 0x88) == 0x08) ||
                               (gbTimerSelect == 3 && (gbDividerPhase & 0xA0) == 0x20);
            extra = phase && gbTimerTicks > gbStepTicks + 1;
        } else if (enableChanged && !gbTimerOn) {
            extra = gbTimerTicks - 1 < (gbTimerPeriod >> 1);
        }
        if (extra) gbIncrementTima();
    }
    gbIoTac = value;
    gbBusMemory[kGbIoTac] = value;
}
