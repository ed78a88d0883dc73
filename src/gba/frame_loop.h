#pragma once

// The GBA frame loop and its events.

#include "gba/machine_ops.h"
#include "gba/types.h"

constexpr int kHDrawTicks = 1008;
constexpr int kHBlankTicks = 224;
constexpr int kLineTicks = kHDrawTicks + kHBlankTicks; // 1232
constexpr int kLinesPerFrame = 228;
constexpr int kFrameTicks = kLineTicks * kLinesPerFrame; // 280896
constexpr int kIrqDelay = 7;
// Without a BIOS boot the first line event comes early, as after the real BIOS intro.
constexpr int kSkipBiosFirstLineTicks = 208;

extern const MachineOps gbaMachineOps;

extern int elapsedTicks;
extern int nextEventTicks;
extern int lcdEventTicks;
extern int soundSampleCounter;
extern int irqDelayTicks;
extern u8 irqDelayActive;
extern int biosDelayTicks;
extern u8 cpuHalted;
extern u8 cpuStopped;
extern int cpuHaltKind;
extern int dmaTicksOwed;
extern u8 dmaOpenBusActive;
extern int layerEnableDelay;
extern u32 joypadExtraBits;
extern u8 speedKeyHeld;
extern u8 useOldGbTiming; // the setting "useOldGBTiming"
// Ticks run since the program started, for tools and benchmarks.
extern u64 gbaTotalTicks;

int gbaRunFrame(int tickBudget);
void gbaBeginFrame();
void gbaLatchJoypad();
void gbaCompareVcount();
int findNextEventTicks();
