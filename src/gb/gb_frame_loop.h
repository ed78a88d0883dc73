#pragma once

// The Game Boy frame loop and its event timing.

#include "gb/gb_video.h"
#include "gba/machine_ops.h"
#include "gba/types.h"

// One tick is one processor machine cycle (4 clocks of 4.194304 MHz, 2 in double speed).
constexpr int kGbLineTicks = 114;
constexpr int kGbMode2Ticks = 20;
constexpr int kGbMode3Ticks = 43;
constexpr int kGbMode0Ticks = 51;
constexpr int kGbVblankTicks = 1140;
constexpr int kGbDivPeriod = 64;
constexpr int kGbSerialPeriod = 128;
constexpr int kGbFrameTicks = kGbLineTicks * 154; // 17556
constexpr int kGbLineLogEntries = 300;
// Ticks the processor stands still after a speed switch: 134 lines plus 37 ticks.
constexpr int kGbSpeedSwitchLines = 134;
constexpr int kGbSpeedSwitchTicks = 37;

extern const MachineOps gbMachineOps;

// Period table, switched with the speed.
extern int gbLineTicks;
extern int gbMode2Ticks;
extern int gbMode3Ticks;
extern int gbMode0Ticks;
extern int gbVblankTicks;
extern int gbLine153Ticks;
extern int gbDivPeriod;
extern int gbTimerClockPeriods[4];
extern int gbSerialPeriod;

// Running counters.
extern int gbLcdIrqTicks;
extern int gbLcdIrqState; // interrupt side: 0 HBlank, 1 VBlank, 2 OAM search, 3 transfer
extern int gbLcdDrawTicks;
extern int gbLcdDrawState; // drawing side, shown in STAT bits 0-1
extern int gbLyTicks;
extern int gbLycTicks;
extern u8 gbLycComparePending;
extern u8 gbLcdSideToggle; // 0: the interrupt side advances next, 1: the drawing side
extern int gbDivTicks;
extern int gbTimerTicks;
extern int gbTimerPeriod;
extern u8 gbTimerOn;
extern int gbTimerSelect;
extern int gbDividerPhase;
extern int gbSerialTicks;
extern int gbSerialBits;
extern u8 gbSerialRunning;
extern u8 gbDoubleSpeed;
extern u8 gbSpeedSwitching;
extern int gbLcdOffDelay;
extern u8 gbLcdOffWhiteDone;
extern int gbLcdOnLockout;
extern u8 gbLcdDrawEnabled;
extern int gbWindowLine;
extern int gbWyLatch;
extern int gbWxLatch;
extern u8 gbStatLines; // asserted STAT sources: 1 HBlank, 2 VBlank, 4 OAM, 8 LY=LYC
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

// Per-dot logs of the current line, read by the renderer.
extern u8 gbScyLog[kGbLineLogEntries];
extern u8 gbScxLog[kGbLineLogEntries];
extern u8 gbBgpLog[kGbLineLogEntries];
extern u8 gbObp0Log[kGbLineLogEntries];
extern u8 gbObp1Log[kGbLineLogEntries];
extern u8 gbMode3ExtraLog[kGbLineLogEntries];
// Set by every mid-line write into the five register logs; while clear, each of them holds
// one value throughout, so the refill at the end of HBlank has nothing to do.
extern u8 gbRegisterLogsWritten;

// The finished line in 15-bit colours (red in bits 0-4) and its attributes.
// Where the 160 x 144 picture sits inside screenBuffer (the border moves it).
extern int gbScreenWidth;
extern int gbScreenXOffset;
extern int gbScreenYOffset;

// Ticks run since the program started, for tools and tests.
extern u64 gbTotalTicks;

int gbRunFrame(int tickBudget);
void gbBeginFrame();
void gbLatchJoypad();
int gbTicksToNextEvent(int bound);
void gbToggleDoubleSpeed();
void gbCheckWindowStart();
void gbCompareLyc();
void gbCopyLineToScreen();
// Interrupt entries: clear the IF bit, push PC, jump to the vector.
void gbServeVBlankIrq();
void gbServeStatIrq();
void gbServeTimerIrq();
void gbServeSerialIrq();
void gbServeJoypadIrq();
// Requests the STAT interrupt (IF bit 1), copy and block.
void gbRequestStatIrq();
