// The Game Boy LCD controller: the interrupt and drawing sides, LY and LYC, the window
// start and the line copy.

#include "gb/gb_lcd.h"

#include <cstring>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/gb_video.h"
#include "gb/sgb.h"
#include "gba/video_line.h"
#include "services/system.h"

int gbLineTicks = kGbLineTicks;     // saved in states
int gbMode2Ticks = kGbMode2Ticks;   // saved in states
int gbMode3Ticks = kGbMode3Ticks;   // saved in states
int gbMode0Ticks = kGbMode0Ticks;   // saved in states
int gbVblankTicks = kGbVblankTicks; // saved in states
int gbLine153Ticks = 1;             // saved in states

// The interrupt side starts one tick ahead of the drawing side.
int gbLcdIrqTicks = kGbMode2Ticks - 1; // saved in states
int gbLcdIrqState = 2;                 // saved in states
int gbLcdDrawTicks = kGbMode2Ticks;    // saved in states
int gbLcdDrawState = 2;                // saved in states
int gbLyTicks = kGbLineTicks;          // saved in states
int gbLycTicks = kGbLineTicks + 1;     // saved in states
// Set by the LY step and cleared by the compare. Each waits for the other, so no line is skipped
// or compared twice.
u8 gbLycComparePending = 0;            // saved in states
// 0 lets the interrupt side move next, 1 the drawing side. This keeps the two in step even when
// several events fall due together.
u8 gbLcdSideToggle = 0;                // saved in states
int gbLcdOffDelay = 0;                 // saved in states
u8 gbLcdOffWhiteDone = 0;              // saved in states
int gbLcdOnLockout = 0;                // saved in states
u8 gbLcdDrawEnabled = 1;               // saved in states
// Negative while the window's start is undecided, 0 when it is set to start, and above 143 when
// there is no window this frame.
int gbWindowLine = -1;                 // saved in states
// 146 lies below the last visible line and the 192 of gbWxLatch right of the last pixel, so no
// window shows until real values are latched.
int gbWyLatch = 146;                   // saved in states
int gbWxLatch = 192;                   // saved in states
// One bit per STAT source now driving the interrupt line: 1 HBlank, 2 VBlank, 4 OAM search, 8 LYC
// match.
u8 gbStatLines = 0;                    // saved in states

u8 gbScyLog[kGbLineLogEntries] = {};        // saved in states
u8 gbScxLog[kGbLineLogEntries] = {};        // saved in states
u8 gbBgpLog[kGbLineLogEntries] = {};        // saved in states
u8 gbObp0Log[kGbLineLogEntries] = {};       // saved in states
u8 gbObp1Log[kGbLineLogEntries] = {};       // saved in states
u8 gbMode3ExtraLog[kGbLineLogEntries] = {}; // saved in states
u8 gbRegisterLogsWritten = 0; // not saved: a load refills the logs with one value each
int gbScreenWidth = 160;      // not saved: follows the border setting
int gbScreenXOffset = 0;      // not saved: follows the border setting
int gbScreenYOffset = 0;      // not saved: follows the border setting

namespace {

inline bool cpuHalted() {
    return (gbCpuState & kGbStateHalted) != 0;
}

inline void setStat(u8 value) {
    gbIoStat = value;
    gbBusMemory[kGbIoStat] = value;
}

inline void setLy(u8 value) {
    gbIoLy = value;
    gbBusMemory[kGbIoLy] = value;
}

inline int lastExtra() {
    return gbMode3ExtraLog[kGbLineLogEntries - 1];
}

// The colour a blank line is filled with: white, or the frozen colour of a speed switch.
u16 blankColour(bool white) {
    u16 colour;
    if (gbColorMode)
        colour = white ? 0x7FFF : 0x0000;
    else
        colour = gbColorPalette[white ? 0 : 3];
    if (gbColorOption && gbColorFilterTable) colour = gbColorFilterTable[colour & 0x7FFF];
    return colour;
}

void fillLine(u16 colour) {
    for (u16& pixel : gbLineBuffer)
        pixel = colour;
    const u32 final = colorLookup32[colour];
    for (u32& pixel : gbLineFinal)
        pixel = final;
    // Attributes left from the previous line must not apply to a blank one.
    std::memset(gbLineAttrBuffer, 0, sizeof gbLineAttrBuffer);
}

void copyLine(int y) {
    // Callers may pass any LY, so lines in VBlank are dropped here.
    if (!screenBuffer || y < 0 || y >= 144) return;
    const int width = gbScreenWidth;
    const int row = y + gbScreenYOffset;
    switch (screenBitsPerPixel) {
    case 16: {
        u16* dest =
            reinterpret_cast<u16*>(screenBuffer) + (row + 1) * (width + 2) + gbScreenXOffset;
        for (int x = 0; x < 160; x++)
            dest[x] = colorLookup16[gbLineBuffer[x]];
        if (width == 160) dest[160] = 0;
        break;
    }
    case 24: {
        // The 24-bit layout has neither a spare row nor spare pixels.
        u8* dest = screenBuffer + row * width * 3 + gbScreenXOffset * 3;
        for (int x = 0; x < 160; x++) {
            const u32 c = gbLineFinal[x];
            dest[x * 3] = u8(c);
            dest[x * 3 + 1] = u8(c >> 8);
            dest[x * 3 + 2] = u8(c >> 16);
        }
        break;
    }
    default: {
        u32* dest =
            reinterpret_cast<u32*>(screenBuffer) + (row + 1) * (width + 1) + gbScreenXOffset;
        std::memcpy(dest, gbLineFinal, sizeof gbLineFinal);
        break;
    }
    }
}

void paintWhiteLine(int y) {
    fillLine(blankColour(true));
    copyLine(y);
}

void advanceLy() {
    setLy(u8((gbIoLy + 1) % 154));
    gbLycComparePending = 1;
    if (gbIoLy == 145) gbLcdDrawEnabled = 1;
    // Adding to the counter instead of setting it carries any overshoot into the next line.
    gbLyTicks += gbLineTicks;
    if (gbLcdIrqState == 1) {
        // LY shows 153 only briefly; 0 lasts the rest of that line and all of line 0.
        if (gbIoLy == 153)
            gbLyTicks += gbLine153Ticks - gbLineTicks;
        else if (gbIoLy == 0)
            gbLyTicks += gbLineTicks - gbLine153Ticks;
    }
    // On mono hardware a halted processor waiting for LYC gets its compare together with the LY
    // step. The pending flag is then cleared and gbLycTicks moved on by hand, so compareSide does
    // not repeat it.
    if (!gbColorHardware() && cpuHalted() && gbIoLy == gbIoLyc && (gbIoStat & 0x40) &&
        gbIoLy != 0) {
        gbStatLines &= u8(~(1 | 8));
        gbCompareLyc();
        gbLycComparePending = 0;
        gbLycTicks += 1 + gbLineTicks - gbLine153Ticks;
    }
}

void windowExtraTicks() {
    if (!((gbIoLcdc & 0x01) || gbColorMode) || !(gbIoLcdc & 0x20)) return;
    // Until the window's start is decided the live WY counts, afterwards the latched one.
    const int wy = gbWindowLine < 0 ? gbIoWy : gbWyLatch;
    const int line = gbWindowLine < 0 ? (gbIoLy > wy ? 146 : 0) : gbWindowLine;
    if (gbIoLy < wy || line > 143) return;
    // WX is offset by 7. WX 87 gives x 80, so the entries from dot 80 on grow by one tick, or by
    // three in double speed.
    int x = gbWxLatch - 7;
    if (x < 0) x = 0;
    if (x > 159) return;
    const int ticks = gbDoubleSpeed ? 3 : 1;
    for (int dot = x; dot < kGbLineLogEntries; dot++)
        gbMode3ExtraLog[dot] = u8(gbMode3ExtraLog[dot] + ticks);
}

void interruptSide() {
    gbLcdSideToggle = 1;
    switch (gbLcdIrqState) {
    case 0: // end of HBlank
        if (gbIoLy == 144) {
            // Mono hardware requests VBlank here. Colour hardware requests it in drawingSide.
            if (!gbColorHardware()) gbRequestIrq(kGbIrqVblank);
            gbStatLines &= u8(~(2 | 4));
            // Bit 1 is still set if HBlank was driving the line, and that suppresses a second STAT
            // request. It is therefore cleared only after this test. A LYC match blocks the
            // request on mono hardware only.
            if ((gbIoStat & 0x10) && !(gbStatLines & 1) &&
                (!(gbStatLines & 8) || gbColorHardware())) {
                gbRequestStatIrq();
                gbIrqRaisedThisStep |= 2;
                if (gbColorHardware()) gbIrqDefer = 1;
            }
            if (gbIoStat & 0x10) gbStatLines |= 2;
            gbLcdIrqTicks += gbVblankTicks;
            gbStatLines &= u8(~1);
            gbLcdIrqState = 1;
        } else {
            gbLcdIrqTicks += gbMode2Ticks;
            gbStatLines &= u8(~(2 | 4));
            gbLcdIrqState = 2;
            if (gbIoStat & 0x20) {
                // The HBlank bit is likewise still standing here, so HBlank running straight into
                // OAM search gives one interrupt, not two.
                if (!gbStatLines) {
                    gbRequestStatIrq();
                    gbIrqRaisedThisStep |= 2;
                }
                gbStatLines |= 4;
            }
            gbStatLines &= u8(~1);
        }
        break;
    case 1: // end of VBlank
        gbStatLines &= u8(~(1 | 4));
        if (gbIoStat & 0x20) {
            if (!gbStatLines) {
                gbRequestStatIrq();
                gbIrqRaisedThisStep |= 2;
                if (gbColorHardware() && cpuHalted()) gbIrqDefer = 1;
            }
            gbStatLines |= 4;
        }
        gbLcdIrqTicks += gbMode2Ticks;
        gbStatLines &= u8(~2);
        gbLcdIrqState = 2;
        gbIoLy = 0; // the copy only
        break;
    case 2: // end of OAM search
        if (gbLcdDrawEnabled && (gbIoLcdc & 0x80)) {
            // Objects and window add to gbMode3ExtraLog, so both must run before lastExtra sets
            // the length of mode 3.
            gbDrawLineObjects(false);
            windowExtraTicks();
        }
        gbStatLines &= u8(~(1 | 2 | 4));
        gbLcdIrqTicks += gbMode3Ticks + lastExtra();
        gbLcdIrqState = 3;
        break;
    default: // end of pixel transfer
        gbStatLines &= u8(~(1 | 2 | 4));
        if (gbIoStat & 0x08) {
            if (!(gbStatLines & 8)) {
                gbRequestStatIrq();
                if (gbColorHardware() && cpuHalted()) gbIrqDefer = 1;
            }
            gbStatLines |= 1;
        }
        gbLcdIrqState = 0;
        // HBlank gives back the ticks that mode 3 gained, so the length of the line does not
        // change.
        gbLcdIrqTicks += gbMode0Ticks - lastExtra();
        // One HDMA step per HBlank. A halted processor holds the transfer up unless an enabled
        // interrupt is pending.
        if (gbHdmaActive && (!cpuHalted() || (gbIoIe & gbIoIf & 0x1F))) gbStepHdma();
        break;
    }
}

void refillLog(u8* log) {
    std::memset(log, log[kGbLineLogEntries - 1], kGbLineLogEntries);
}

void drawingSide() {
    gbLcdSideToggle = 0;
    switch (gbLcdDrawState) {
    case 0: // end of HBlank
        // The logs need flattening only if a register was written since the last time. Each takes
        // its last entry, the newest value, for the whole next line.
        if (gbRegisterLogsWritten) {
            refillLog(gbScyLog);
            refillLog(gbScxLog);
            refillLog(gbBgpLog);
            refillLog(gbObp0Log);
            refillLog(gbObp1Log);
            gbRegisterLogsWritten = 0;
        }
        refillLog(gbMode3ExtraLog);
        if (gbIoLy == 144) {
            if (gbColorHardware() && (gbIoLcdc & 0x80)) {
                gbRequestIrq(kGbIrqVblank);
                gbIrqRaisedThisStep |= 1;
            }
            gbLcdDrawTicks += gbVblankTicks;
            gbLcdDrawState = 1;
            gbCompleteFrame();
        } else {
            gbLcdDrawTicks += gbMode2Ticks;
            gbStatLines &= u8(~(1 | 2));
            gbLcdDrawState = 2;
        }
        break;
    case 1: // end of VBlank
        gbLcdDrawTicks += gbMode2Ticks;
        gbLcdDrawState = 2;
        // The new frame decides the window's start afresh.
        gbWindowLine = -1;
        break;
    case 2: // end of OAM search
        gbWyLatch = gbIoWy;
        if (((gbIoLcdc & 0x01) || gbColorMode) && (gbIoLcdc & 0x20) && gbWindowLine < 0)
            gbWindowLine = gbIoLy > gbIoWy ? 146 : 0;
        gbLcdDrawTicks += gbMode3Ticks + lastExtra();
        gbLcdDrawState = 3;
        break;
    default: // end of pixel transfer
        if (gbIoLy < 144 && (gbIoLcdc & 0x80) && gbLcdDrawEnabled && !sgbScreenFrozen) {
            // During a speed switch nothing is composed and the line gets the frozen colour
            // instead.
            if (!gbSpeedSwitching) {
                gbComposeLine();
                gbDrawLineObjects(true);
            }
            // A skipped frame is still composed, but it is neither filled nor copied to the
            // screen.
            if (shouldRenderFrame()) {
                if (gbSpeedSwitching) fillLine(blankColour(false));
                copyLine(gbIoLy);
            }
        }
        gbLcdDrawState = 0;
        gbLcdDrawTicks += gbMode0Ticks - lastExtra();
        // A WX written during the transfer takes effect from the next line.
        gbWxLatch = gbIoWx;
        break;
    }
}

void compareSide() {
    gbLycComparePending = 0;
    if (gbLcdIrqState == 1 || gbIoLy != 0) {
        // Dropping the LYC bit first lets a match on the new line raise STAT again even if the
        // previous line matched too.
        gbStatLines &= u8(~8);
        if (gbIoLcdc & 0x80) {
            if (gbIoLy == gbIoLyc) {
                setStat(u8(gbIoStat | 4));
                if (gbIoStat & 0x40) {
                    if (!gbStatLines) gbRequestStatIrq();
                    gbStatLines |= 8;
                }
            } else {
                setStat(u8(gbIoStat & ~4));
            }
        }
        if (gbStatLines == 8 && (gbIoLy != 0 || gbModelBits != kGbModelMono))
            gbIrqRaisedThisStep |= 2;
        if (gbIoLy == 0 && (gbIoStat & 0x44) == 0x44 && gbLycTicks == 0 &&
            (gbModelBits == kGbModelColor || (gbModelBits == kGbModelGba && gbDoubleSpeed)))
            gbIrqDefer = 1;
    }
    gbLycTicks += gbLineTicks;
    if (gbLcdDrawState == 1) {
        if (gbIoLy == 153)
            gbLycTicks += gbLine153Ticks - gbLineTicks;
        else if (gbIoLy == 0)
            gbLycTicks += gbLineTicks - gbLine153Ticks;
    }
    gbBusMemory[kGbIoIf] = gbIoIf;
    gbBusMemory[kGbIoStat] = gbIoStat;
}

} // namespace

void gbRunLcd(int t) {
    gbLcdIrqTicks -= t;
    gbLcdDrawTicks -= t;
    gbLyTicks -= t;
    gbLycTicks -= t;
    // One call may cover several events. The loop repeats until neither side, the LY step nor the
    // compare is both due and allowed to run.
    for (;;) {
        bool any = false;
        if (gbLyTicks <= 0 && !gbLycComparePending) {
            advanceLy();
            any = true;
        }
        if (gbLcdIrqTicks <= 0 && gbLcdSideToggle == 0) {
            interruptSide();
            any = true;
        }
        if (gbLcdDrawTicks <= 0 && gbLcdSideToggle == 1) {
            drawingSide();
            any = true;
        }
        if (gbLycTicks <= 0 && gbLycComparePending) {
            compareSide();
            any = true;
        }
        if (!any) break;
    }
    gbBusMemory[kGbIoIf] = gbIoIf;
    // The mode a game reads is that of the drawing side, while interrupts follow the side running
    // ahead of it.
    setStat(u8((gbIoStat & 0xFC) | gbLcdDrawState));
}

void gbRunLcdOff(int t) {
    gbLyTicks -= t;
    if (!gbLcdOffWhiteDone) {
        // The old picture stays until this delay has run out. Then the whole screen turns white in
        // one go.
        gbLcdOffDelay -= t;
        if (gbLcdOffDelay <= 0) {
            for (int y = 0; y < 144; y++)
                paintWhiteLine(y);
            gbLcdOffWhiteDone = 1;
        }
    }
    // LY keeps counting in its copy only, to pace the frames. Lines are painted and frames
    // completed only once the screen is white.
    while (gbLyTicks <= 0) {
        gbIoLy = u8((gbIoLy + 1) % 154);
        gbLyTicks += gbLineTicks;
        if (!gbLcdOffWhiteDone) continue;
        if (gbIoLy < 144) {
            paintWhiteLine(gbIoLy);
        } else if (gbIoLy == 144) {
            // If the last frame is still marked completed, a new one has to begin before it can be
            // completed in turn.
            if (frameCompleted) gbBeginFrame();
            gbCompleteFrame();
        }
    }
    gbBusMemory[kGbIoStat] = gbIoStat;
}

void gbCheckWindowStart() {
    gbWyLatch = gbIoWy;
    if (((gbIoLcdc & 0x01) || gbColorMode) && (gbIoLcdc & 0x20) && gbWindowLine < 0)
        gbWindowLine = gbIoLy > gbIoWy ? 146 : 0;
}

// Compares at once, outside the LY rhythm. Unlike compareSide it keeps the LYC bit while the match
// lasts, so checking the same match again requests nothing new.
void gbCompareLyc() {
    if (!(gbIoLcdc & 0x80)) return;
    if (gbIoLy == gbIoLyc) {
        setStat(u8(gbIoStat | 4));
        if (gbIoStat & 0x40) {
            if (!gbStatLines) gbRequestStatIrq();
            gbStatLines |= 8;
        }
    } else {
        setStat(u8(gbIoStat & ~4));
        gbStatLines &= u8(~8);
    }
}

void gbCopyLineToScreen() {
    copyLine(gbIoLy);
}

void gbRequestStatIrq() {
    gbRequestIrq(kGbIrqStat);
}

void gbWriteLcdc(u8 value) {
    const u8 old = gbIoLcdc;
    if ((value & 0x20) && !(old & 0x20)) {
        // Enabling the window after its start line has passed rules it out for this frame.
        // Enabling it during pixel transfer sets -2, which still counts as undecided.
        if (gbWindowLine < 0 && gbIoLy > gbIoWy)
            gbWindowLine = 146; // no window this frame
        else if (gbLcdDrawState == 3)
            gbWindowLine = -2;
    }
    gbIoLcdc = value;
    gbBusMemory[kGbIoLcdc] = value;
    // The rest deals only with a change of the enable bit.
    if (!((old ^ value) & 0x80)) return;
    if ((value & 0x80) && gbLcdOnLockout == 0) {
        // Both sides start OAM search of line 0, the interrupt side one tick ahead.
        const int d = gbDoubleSpeed ? 2 : 1;
        gbLcdIrqTicks = gbMode2Ticks - d;
        gbLyTicks = gbLineTicks - d;
        // The drawing side and the LYC compare start one tick behind the interrupt side and the LY
        // step, at either speed.
        gbLcdDrawTicks = gbMode2Ticks - (d - 1);
        gbLycTicks = gbLineTicks - (d - 1);
        gbLcdIrqState = gbLcdDrawState = 2;
        setStat(u8((gbIoStat & 0xFC) | 2));
        gbIoLy = 0;
        gbBusMemory[kGbIoLy] = 0;
        gbStatLines = 0;
        gbLycComparePending = 0;
        gbLcdSideToggle = 0;
        gbWyLatch = gbWindowLine = 146;
        gbWxLatch = 192;
        // Switching on enters OAM search directly, without passing through interruptSide, so its
        // STAT source is raised here.
        if (gbIoStat & 0x20) {
            gbRequestStatIrq();
            gbStatLines |= 4;
        }
        gbCompareLyc();
    } else {
        // Off, or switched on again too soon, which counts as another switch-off.
        gbIoLcdc = u8(value & 0x7F);
        gbBusMemory[kGbIoLcdc] = gbIoLcdc;
        gbLcdOnLockout = gbStepTicks + 6;
        gbLcdOffWhiteDone = 0;
        gbLcdIrqState = gbLcdDrawState = 0;
        gbLcdIrqTicks = 0;
        gbLcdDrawEnabled = 0;
        gbLcdOffDelay = (150 - gbIoLy) * gbLineTicks + (gbDoubleSpeed ? 98 : 49);
        setStat(u8(gbIoStat & 0xFC));
        gbStatLines = 0;
    }
}

void gbWriteStat(u8 value) {
    // The mode and the LYC match flag in the low three bits cannot be written.
    setStat(u8((gbIoStat & 0x07) | (value & 0xF8)));
    // Sources whose enable bit is now clear stop driving the line.
    u8 enabled = 0;
    if (value & 0x08) enabled |= 1;
    if (value & 0x10) enabled |= 2;
    if (value & 0x20) enabled |= 4;
    if (value & 0x40) enabled |= 8;
    gbStatLines &= enabled;
    if (gbIoLcdc & 0x80) {
        // Each row gives an enable bit, its mode and its source bit. Enabling a source whose mode
        // is already running drives the line now, and requests STAT if nothing else was driving
        // it.
        const int modes[3][3] = {{0x08, 0, 1}, {0x10, 1, 2}, {0x20, 2, 4}};
        for (const auto& m : modes) {
            if ((value & m[0]) && gbLcdIrqState == m[1]) {
                if (!gbStatLines) gbRequestStatIrq();
                gbStatLines |= u8(m[2]);
            }
        }
    }
    // Does the same for the LYC source, whose bit may just have been enabled.
    gbCompareLyc();
    gbBusMemory[kGbIoIf] = gbIoIf;
    gbBusMemory[kGbIoStat] = gbIoStat;
}
