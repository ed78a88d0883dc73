#pragma once

// The Game Boy LCD controller: its interrupt and drawing sides, LY and the LY=LYC compare,
// the window start, the per-dot line logs, the LCDC and STAT writes, and the copy of each
// finished line into screenBuffer.

#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gba/types.h"

// One tick is one processor machine cycle (see gb_frame_loop.h).
constexpr int kGbLineTicks = 114;
constexpr int kGbMode2Ticks = 20;
constexpr int kGbMode3Ticks = 43;
constexpr int kGbMode0Ticks = 51;
constexpr int kGbVblankTicks = 1140;
constexpr int kGbFrameTicks = kGbLineTicks * 154; // 17556
constexpr int kGbLineLogEntries = 300;

// Period table, switched with the speed.
extern int gbLineTicks;
extern int gbMode2Ticks;
extern int gbMode3Ticks;
extern int gbMode0Ticks;
extern int gbVblankTicks;
extern int gbLine153Ticks;

// Running counters.
extern int gbLcdIrqTicks;
extern int gbLcdIrqState; // interrupt side: 0 HBlank, 1 VBlank, 2 OAM search, 3 transfer
extern int gbLcdDrawTicks;
extern int gbLcdDrawState; // drawing side, shown in STAT bits 0-1
extern int gbLyTicks;
extern int gbLycTicks;
extern u8 gbLycComparePending;
extern u8 gbLcdSideToggle; // 0: the interrupt side advances next, 1: the drawing side
extern int gbLcdOffDelay;
extern u8 gbLcdOffWhiteDone;
extern int gbLcdOnLockout;
extern u8 gbLcdDrawEnabled;
extern int gbWindowLine;
extern int gbWyLatch;
extern int gbWxLatch;
extern u8 gbStatLines; // asserted STAT sources: 1 HBlank, 2 VBlank, 4 OAM, 8 LY=LYC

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

// Where the 160 x 144 picture sits inside screenBuffer (the border moves it).
extern int gbScreenWidth;
extern int gbScreenXOffset;
extern int gbScreenYOffset;

// The LCD's share of an event pass of t ticks: with LCDC bit 7 set both sides, LY and the
// LY=LYC compare; with it clear the free-running LY and the white screen. Either may end
// the frame.
void gbRunLcd(int t);
void gbRunLcdOff(int t);
void gbCheckWindowStart();
void gbCompareLyc();
void gbCopyLineToScreen();
// Requests the STAT interrupt (IF bit 1), copy and block.
void gbRequestStatIrq();
// The register writes.
void gbWriteLcdc(u8 value);
void gbWriteStat(u8 value);

// The LCD's share of an event pass in which no LCD event falls due: the counters only
// count down. Inline: the event pass's count-down runs it every instruction.
inline void gbCountDownLcd(int t) {
    if (gbIoLcdc & 0x80) {
        gbLcdIrqTicks -= t;
        gbLcdDrawTicks -= t;
        gbLyTicks -= t;
        gbLycTicks -= t;
        gbBusMemory[kGbIoIf] = gbIoIf;
        gbIoStat = u8((gbIoStat & 0xFC) | gbLcdDrawState);
        gbBusMemory[kGbIoStat] = gbIoStat;
    } else {
        gbLyTicks -= t;
        if (!gbLcdOffWhiteDone) gbLcdOffDelay -= t;
        gbBusMemory[kGbIoStat] = gbIoStat;
    }
}
