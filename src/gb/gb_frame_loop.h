#pragma once

// The Game Boy frame loop and its event timing: each step runs one instruction, then an
// event pass advances every clocked unit (the LCD in gb_lcd, the divider and timer in
// gb_timer, the serial port, the sound, the SGB packet delay) and interrupts are
// dispatched.

#include "gb/gb_lcd.h"
#include "gb/gb_timer.h"
#include "gb/gb_video.h"
#include "gba/machine_ops.h"
#include "gba/types.h"

// One tick is one processor machine cycle (4 clocks of 4.194304 MHz, 2 in double speed).
constexpr int kGbSerialPeriod = 128;
// Ticks the processor stands still after a speed switch: 134 lines plus 37 ticks.
constexpr int kGbSpeedSwitchLines = 134;
constexpr int kGbSpeedSwitchTicks = 37;

extern const MachineOps gbMachineOps;

extern int gbSerialPeriod; // switched with the speed

// Running counters.
extern int gbSerialTicks;
extern int gbSerialBits;
extern u8 gbSerialRunning;
extern u8 gbDoubleSpeed;
extern u8 gbSpeedSwitching;
extern int gbLcdOffCalls;
// The "gbV20GBFrameTimingHack" setting: with "useOldGBTiming", every 64th call with the
// LCD off ends a frame, as an old release did.
extern u8 gbV20FrameTimingHack;
extern int gbSpareTimingWord;

// Per-step variables.
extern int gbStepTicks;
extern int gbStepRestTicks;
extern int gbFetchState; // 1 fetched this step, 2 the fetch was undone for an interrupt
extern int gbExtraTicks;
extern u8 gbIrqRaisedThisStep; // 1 VBlank, 2 STAT raised by the LCD in this pass
extern u8 gbIrqDefer;
extern int gbTickBudget;
// Ticks the event pass can still take before any unit has work to do (a divider step, an
// LCD side or LY compare, a serial bit, a sound sample, a timer step, an SGB packet
// timeout); 0 when not known. Whatever changes a counter or switches a unit sets it to 0.
extern int gbEventSlack;

// Ticks run since the program started, for tools and tests.
extern u64 gbTotalTicks;

int gbRunFrame(int tickBudget);
void gbBeginFrame();
// The frame's end: repaints the SGB border when due, then hands the frame to finishFrame.
void gbCompleteFrame();
void gbLatchJoypad();
int gbTicksToNextEvent(int bound);
void gbToggleDoubleSpeed();
// Interrupt entries: clear the IF bit, push PC, jump to the vector.
void gbServeVBlankIrq();
void gbServeStatIrq();
void gbServeTimerIrq();
void gbServeSerialIrq();
void gbServeJoypadIrq();
