// The Game Boy frame loop: the event pass, LCD modes, timers, serial port and joypad.

#include "gb/gb_frame_loop.h"

#include <cstring>

#include "gb/gb_cpu.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb/gb_sound.h"
#include "gb/sgb.h"
#include "gb/sgb_border.h"
#include "gba/frame_loop.h"
#include "gba/video_line.h"
#include "services/cheats.h"
#include "services/memory_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/script_host.h"
#include "services/shell_services.h"
#include "services/system.h"

const MachineOps gbMachineOps = {
    .runFrame = gbRunFrame,
    .reset = gbResetMachine,
    .shutDown = gbShutDown,
    .loadBatteryFile = gbLoadBatteryFile,
    .saveBatteryFile = gbSaveBatteryFile,
    .loadBatteryFromStream = gbLoadBatteryFromStream,
    .saveBatteryToStream = gbSaveBatteryToStream,
    .loadStateFile = gbLoadStateFile,
    .saveStateFile = gbSaveStateFile,
    .loadStateFromStream = gbReadState,
    .saveStateToStream = gbWriteState,
    .loadStateFromMemory = gbLoadStateFromMemory,
    .saveStateToMemory = gbSaveStateToMemory,
    .savePngScreenshot = gbSavePngScreenshot,
    .saveBmpScreenshot = gbSaveBmpScreenshot,
    .syncCpsr = nullptr,
    .hasDebugger = 0,
    .ticksPerCall = 17500,
};

int gbLineTicks = kGbLineTicks;                // saved in states
int gbMode2Ticks = kGbMode2Ticks;              // saved in states
int gbMode3Ticks = kGbMode3Ticks;              // saved in states
int gbMode0Ticks = kGbMode0Ticks;              // saved in states
int gbVblankTicks = kGbVblankTicks;            // saved in states
int gbLine153Ticks = 1;                        // saved in states
int gbDivPeriod = kGbDivPeriod;                // saved in states
int gbTimerClockPeriods[4] = {256, 4, 16, 64}; // saved in states
int gbSerialPeriod = kGbSerialPeriod;          // saved in states

int gbLcdIrqTicks = kGbMode2Ticks - 1; // saved in states
int gbLcdIrqState = 2;                 // saved in states
int gbLcdDrawTicks = kGbMode2Ticks;    // saved in states
int gbLcdDrawState = 2;                // saved in states
int gbLyTicks = kGbLineTicks;          // saved in states
int gbLycTicks = kGbLineTicks + 1;     // saved in states
u8 gbLycComparePending = 0;            // saved in states
u8 gbLcdSideToggle = 0;                // saved in states
int gbDivTicks = kGbDivPeriod;         // saved in states
int gbTimerTicks = 256;                // saved in states
int gbTimerPeriod = 256;               // saved in states
u8 gbTimerOn = 0;                      // saved in states
int gbTimerSelect = 0;                 // saved in states
int gbDividerPhase = 85;               // saved in states
int gbSerialTicks = 0;                 // saved in states
int gbSerialBits = 0;                  // saved in states
u8 gbSerialRunning = 0;                // saved in states
u8 gbDoubleSpeed = 0;                  // saved in states
u8 gbSpeedSwitching = 0;               // saved in states
int gbLcdOffDelay = 0;                 // saved in states
u8 gbLcdOffWhiteDone = 0;              // saved in states
int gbLcdOnLockout = 0;                // saved in states
u8 gbLcdDrawEnabled = 1;               // saved in states
int gbWindowLine = -1;                 // saved in states
int gbWyLatch = 146;                   // saved in states
int gbWxLatch = 192;                   // saved in states
u8 gbStatLines = 0;                    // saved in states
int gbLcdOffCalls = 0;                 // saved in states
u8 gbV20FrameTimingHack = 0;           // not saved: a setting
int gbSpareTimingWord = 52920;         // saved in states

int gbStepTicks = 0;        // saved in states
int gbStepRestTicks = 0;    // saved in states
int gbFetchState = 0;       // saved in states
int gbExtraTicks = 0;       // saved in states
u8 gbIrqRaisedThisStep = 0; // saved in states
u8 gbIrqDefer = 0;          // saved in states
int gbTickBudget = 0;       // not saved: set by every runFrame call
int gbEventSlack = 0;       // not saved: recomputed from the counters when 0

u8 gbScyLog[kGbLineLogEntries] = {};        // saved in states
u8 gbScxLog[kGbLineLogEntries] = {};        // saved in states
u8 gbBgpLog[kGbLineLogEntries] = {};        // saved in states
u8 gbObp0Log[kGbLineLogEntries] = {};       // saved in states
u8 gbObp1Log[kGbLineLogEntries] = {};       // saved in states
u8 gbMode3ExtraLog[kGbLineLogEntries] = {}; // saved in states
u8 gbRegisterLogsWritten = 0; // not saved: a load refills the logs with one value each

int gbScreenWidth = 160; // not saved: follows the border setting
int gbScreenXOffset = 0; // not saved: follows the border setting
int gbScreenYOffset = 0; // not saved: follows the border setting
u64 gbTotalTicks = 0;    // not saved: a running count for tools

namespace {

constexpr int kTimerMasks[4] = {255, 3, 15, 63};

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
    std::memset(gbLineAttrBuffer, 0, sizeof gbLineAttrBuffer);
}

void copyLine(int y) {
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
        u8* dest = screenBuffer + row * width * 3 + gbScreenXOffset * 3;
        for (int x = 0; x < 160; x++) {
            const u32 c = colorLookup32[gbLineBuffer[x]];
            dest[x * 3] = u8(c);
            dest[x * 3 + 1] = u8(c >> 8);
            dest[x * 3 + 2] = u8(c >> 16);
        }
        break;
    }
    default: {
        u32* dest =
            reinterpret_cast<u32*>(screenBuffer) + (row + 1) * (width + 1) + gbScreenXOffset;
        // Four pixels a round: the loop's own count costs as much as a pixel.
        for (int x = 0; x < 160; x += 4) {
            dest[x] = colorLookup32[gbLineBuffer[x]];
            dest[x + 1] = colorLookup32[gbLineBuffer[x + 1]];
            dest[x + 2] = colorLookup32[gbLineBuffer[x + 2]];
            dest[x + 3] = colorLookup32[gbLineBuffer[x + 3]];
        }
        break;
    }
    }
}

void paintWhiteLine(int y) {
    fillLine(blankColour(true));
    copyLine(y);
}

void completeFrame() {
    if (gbBorderShown && !sgbScreenFrozen) sgbPaintBorder();
    finishFrame();
}

// ---- The LCD's two sides ---------------------------------------------------------------

void advanceLy() {
    setLy(u8((gbIoLy + 1) % 154));
    gbLycComparePending = 1;
    if (gbIoLy == 145) gbLcdDrawEnabled = 1;
    gbLyTicks += gbLineTicks;
    if (gbLcdIrqState == 1) {
        // LY shows 153 only briefly; 0 lasts the rest of that line and all of line 0.
        if (gbIoLy == 153)
            gbLyTicks += gbLine153Ticks - gbLineTicks;
        else if (gbIoLy == 0)
            gbLyTicks += gbLineTicks - gbLine153Ticks;
    }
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
    const int wy = gbWindowLine < 0 ? gbIoWy : gbWyLatch;
    const int line = gbWindowLine < 0 ? (gbIoLy > wy ? 146 : 0) : gbWindowLine;
    if (gbIoLy < wy || line > 143) return;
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
            if (!gbColorHardware()) gbRequestIrq(kGbIrqVblank);
            gbStatLines &= u8(~(2 | 4));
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
        gbLcdIrqTicks += gbMode0Ticks - lastExtra();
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
            completeFrame();
        } else {
            gbLcdDrawTicks += gbMode2Ticks;
            gbStatLines &= u8(~(1 | 2));
            gbLcdDrawState = 2;
        }
        break;
    case 1: // end of VBlank
        gbLcdDrawTicks += gbMode2Ticks;
        gbLcdDrawState = 2;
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
            if (!gbSpeedSwitching) {
                gbComposeLine();
                gbDrawLineObjects(true);
            }
            if (shouldRenderFrame()) {
                if (gbSpeedSwitching) fillLine(blankColour(false));
                copyLine(gbIoLy);
            }
        }
        gbLcdDrawState = 0;
        gbLcdDrawTicks += gbMode0Ticks - lastExtra();
        gbWxLatch = gbIoWx;
        break;
    }
}

void compareSide() {
    gbLycComparePending = 0;
    if (gbLcdIrqState == 1 || gbIoLy != 0) {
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

void runLcd(int t) {
    gbLcdIrqTicks -= t;
    gbLcdDrawTicks -= t;
    gbLyTicks -= t;
    gbLycTicks -= t;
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
    setStat(u8((gbIoStat & 0xFC) | gbLcdDrawState));
}

void runLcdOff(int t) {
    gbLyTicks -= t;
    if (!gbLcdOffWhiteDone) {
        gbLcdOffDelay -= t;
        if (gbLcdOffDelay <= 0) {
            for (int y = 0; y < 144; y++)
                paintWhiteLine(y);
            gbLcdOffWhiteDone = 1;
        }
    }
    while (gbLyTicks <= 0) {
        gbIoLy = u8((gbIoLy + 1) % 154);
        gbLyTicks += gbLineTicks;
        if (!gbLcdOffWhiteDone) continue;
        if (gbIoLy < 144) {
            paintWhiteLine(gbIoLy);
        } else if (gbIoLy == 144) {
            if (frameCompleted) gbBeginFrame();
            completeFrame();
        }
    }
    gbBusMemory[kGbIoStat] = gbIoStat;
}

void runSerial(int t) {
    gbSerialTicks -= t;
    while (gbSerialTicks <= 0) {
        gbSerialBits++;
        if (gbSerialBits >= 8) {
            const u8 sent = gbBusMemory[kGbIoSb];
            gbBusMemory[kGbIoSb] = gbSerialDevice ? gbSerialDevice(sent) : 0xFF;
            gbSerialTicks = 0;
            gbSerialBits = 0;
            gbBusMemory[kGbIoSc] &= 0x7F;
            gbRequestIrq(kGbIrqSerial);
            gbSerialRunning = 0;
            return;
        }
        gbSerialTicks += gbSerialPeriod;
    }
}

void runSound(int t) {
    soundSampleCounter -= gbDoubleSpeed ? t : 2 * t;
    if (soundTicksPerSample <= 0) {
        soundSampleCounter = 0;
        return;
    }
    // The channels run whether or not a sound device opened: their length counters and
    // status bits are part of the machine, so a program cannot behave differently (nor a
    // movie desynchronise) with the sound off. Only the hand-over waits for the device.
    while (soundSampleCounter < 0) {
        gbApuTick();
        soundSampleCounter += soundTicksPerSample;
    }
}

void stepDivider(int t) {
    gbDivTicks -= t;
    if (gbDivTicks <= 0) {
        while (gbDivTicks <= 0) {
            gbIoDiv++;
            gbDivTicks += gbDivPeriod;
        }
        gbBusMemory[kGbIoDiv] = gbIoDiv;
    }
}

// A pass of t ticks starting at divider phase `phase`.
void runTimer(int phase, int t) {
    gbTimerTicks = (kTimerMasks[gbTimerSelect] & phase) - t + 1;
    while (gbTimerTicks <= 0) {
        gbIncrementTima();
        gbTimerTicks += gbTimerPeriod;
    }
    gbTacEnableChanged = 0;
    gbTacSelectChanged = 0;
    gbBusMemory[kGbIoTima] = gbIoTima;
}

// The slack of gbEventSlack, from the counters as they stand: the most ticks a pass can
// take with the LCD, serial port and SGB only counting down. (Divider steps, sound samples
// and timer steps touch no other unit, and no timer interrupt can win over an instruction,
// so passes of any length take them as they come.)
int eventSlack() {
    // A deferred interrupt ends with the next pass; a script hook can change anything.
    if (gbIrqDefer || memoryHooksActive) return 0;
    int m = gbLyTicks - 1;
    auto lower = [&m](int v) {
        if (v < m) m = v;
    };
    if (gbIoLcdc & 0x80) {
        lower(gbLcdIrqTicks - 1);
        lower(gbLcdDrawTicks - 1);
        lower(gbLycTicks - 1);
    } else if (!gbLcdOffWhiteDone) {
        lower(gbLcdOffDelay - 1);
    }
    if (gbSerialRunning && (gbBusMemory[kGbIoSc] & 1)) lower(gbSerialTicks - 1);
    if (gbSgbActive && sgbPacketDelay > 0) lower(sgbPacketDelay - 1);
    return m;
}

// EI takes effect after its count of ticks; DI at once, with any EI still counting.
void countEiDi(int t) {
    const int count = (gbCpuState & kGbStateEiCount) >> 4;
    if (count > t)
        gbCpuState = u16((gbCpuState & ~kGbStateEiCount) | ((count - t) << 4));
    else
        gbCpuState = u16((gbCpuState & ~kGbStateEiCount) | kGbStateIme);
    if (gbCpuState & kGbStateDiPending) gbCpuState &= kGbStateHaltBug | kGbStateHalted;
}

// What event passes of t ticks in all do while nothing but divider, sound and timer steps
// falls due within them (t is at most gbEventSlack, no interrupt is deferred, no EI or DI
// counts). The last of the passes took `last` ticks.
inline void countDown(int t, int last) {
    gbEventSlack -= t;
    gbStepTicks = last;
    gbIrqRaisedThisStep = 0;
    if (gbLcdOnLockout > 0) {
        gbLcdOnLockout -= t;
        if (gbLcdOnLockout < 0) gbLcdOnLockout = 0;
    }
    if (gbSgbActive && sgbPacketDelay > 0) sgbPacketDelay -= t;
    gbTickBudget -= t;
    gbTotalTicks += u64(t);
    stepDivider(t);
    if (gbIoLcdc & 0x80) {
        gbLcdIrqTicks -= t;
        gbLcdDrawTicks -= t;
        gbLyTicks -= t;
        gbLycTicks -= t;
        gbBusMemory[kGbIoIf] = gbIoIf;
        setStat(u8((gbIoStat & 0xFC) | gbLcdDrawState));
    } else {
        gbLyTicks -= t;
        if (!gbLcdOffWhiteDone) gbLcdOffDelay -= t;
        gbBusMemory[kGbIoStat] = gbIoStat;
    }
    if (gbSerialRunning && (gbBusMemory[kGbIoSc] & 1)) gbSerialTicks -= t;
    runSound(t);
    if (gbTimerOn) {
        // Pass by pass: the counter left behind is the last pass's.
        if (t > last) runTimer(gbDividerPhase, t - last);
        runTimer((gbDividerPhase - (t - last)) & 0xFF, last);
    }
    gbDividerPhase = (gbDividerPhase - t) & 0xFF;
}

// True when t ticks pass with every unit only counting down.
inline bool eventsWithin(int t) {
    if (t <= gbEventSlack) return false;
    gbEventSlack = eventSlack();
    return t > gbEventSlack;
}

[[gnu::noinline]] void eventPassWithEvents(int t);

void eventPass(int t) {
    if (eventsWithin(t)) {
        eventPassWithEvents(t);
        return;
    }
    if (gbCpuState & (kGbStateDiPending | kGbStateEiCount)) countEiDi(t);
    countDown(t, t);
}

void eventPassWithEvents(int t) {
    gbStepTicks = t;
    if (gbIrqDefer)
        gbIrqDefer = 0;
    else
        gbIrqRaisedThisStep = 0;
    if (gbCpuState & (kGbStateDiPending | kGbStateEiCount)) countEiDi(t);
    if (gbLcdOnLockout > 0) {
        gbLcdOnLockout -= t;
        if (gbLcdOnLockout < 0) gbLcdOnLockout = 0;
    }
    if (gbSgbActive && sgbPacketDelay > 0) {
        sgbPacketDelay -= t;
        if (sgbPacketDelay <= 0) {
            sgbPacketDelay = 0;
            sgbPacketBusy = 0;
        }
    }
    gbTickBudget -= t;
    gbTotalTicks += u64(t);

    stepDivider(t);
    if (gbIoLcdc & 0x80)
        runLcd(t);
    else
        runLcdOff(t);
    if (gbSerialRunning && (gbBusMemory[kGbIoSc] & 1)) runSerial(t);
    runSound(t);
    if (gbTimerOn) runTimer(gbDividerPhase, t);
    gbDividerPhase = (gbDividerPhase - t) & 0xFF;
    // Events change the counters and may call out (the frame's end, the serial device).
    gbEventSlack = 0;
}

void runExtraTicks() {
    while (gbExtraTicks != 0) {
        int t = gbTicksToNextEvent(gbExtraTicks);
        if (t > gbExtraTicks) t = gbExtraTicks;
        gbExtraTicks -= t;
        eventPass(t);
    }
}

void enterInterrupt(u8 bit, u16 vector) {
    gbSetIf(u8(gbIoIf & ~bit));
    gbCpuSP--;
    gbWriteByte(gbCpuSP, u8(gbCpuPC >> 8));
    checkMemoryHook(gbCpuSP, 1, MEMHOOK_WRITE);
    gbCpuSP--;
    gbWriteByte(gbCpuSP, u8(gbCpuPC));
    checkMemoryHook(gbCpuSP, 1, MEMHOOK_WRITE);
    gbCpuPC = vector;
}

// Returns true when an interrupt was entered (its entry ticks are in gbExtraTicks).
bool dispatch() {
    if ((gbCpuState & kGbStateEiDone) && !(gbCpuState & kGbStateEiCount))
        gbCpuState &= kGbStateIme | kGbStateHalted;
    bool entered = false;
    const u8 pending = gbIoIe & gbIoIf & 0x1F;
    if (pending && (gbCpuState & (kGbStateIme | kGbStateHalted)) && !gbIrqDefer) {
        if (gbCpuState & kGbStateIme) {
            gbExtraTicks = gbFetchState == 2 ? 4 : 5;
            if (gbFetchState == 2) gbFetchState = 0;
            if (pending & 0x01)
                gbServeVBlankIrq();
            else if (pending & 0x02)
                gbServeStatIrq();
            else if (pending & 0x04)
                gbServeTimerIrq();
            else if (pending & 0x08)
                gbServeSerialIrq();
            else
                gbServeJoypadIrq();
            entered = true;
        }
        gbCpuState &= u16(~(kGbStateIme | kGbStateHalted));
    }
    if (gbCpuState & kGbStateDiPending)
        gbCpuState &= u16(~(kGbStateIme | kGbStateDiPending | kGbStateEiCount | kGbStateEiDone));
    return entered;
}

// One instruction (or one halted pass) with its events and interrupt dispatch.
// Returns false when the loop must stop at once.
bool step() {
    if (cpuHalted()) {
        const int bound = (gbIoLcdc & 0x80) ? gbLcdIrqTicks : 1000;
        eventPass(gbTicksToNextEvent(bound));
    } else {
        const u16 opcodeAddress = gbCpuPC;
        const u8 opcode = gbFetchByte(gbCpuPC);
        checkMemoryHook(gbCpuPC, 1, MEMHOOK_EXEC);
        gbCpuPC++;
        if (gbCpuState & kGbStateHaltBug) {
            gbCpuPC--;
            gbCpuState &= u16(~kGbStateHaltBug);
        }
        int ticks = gbOpcodeCycles[opcode];
        u8 cbOpcode = 0;
        if (opcode == 0xCB) {
            cbOpcode = gbFetchByte(gbCpuPC);
            checkMemoryHook(gbCpuPC, 1, MEMHOOK_EXEC);
            gbCpuPC++;
            ticks = gbCbOpcodeCycles[cbOpcode];
        }
        if (!romLoaded || ticks == 0) [[unlikely]] {
            // 0xFC: the machine stops here, in every later call too
            if (romLoaded) gbCpuPC = opcodeAddress;
            return false;
        }
        gbStepRestTicks = ticks - 1;
        bool abandoned = false;
        const bool quiet =
            !(gbCpuState & (kGbStateDiPending | kGbStateEiCount)) && !eventsWithin(ticks);
        if (quiet) {
            // Both passes at once: with nothing due, no interrupt can win over the instruction.
            countDown(ticks, ticks > 1 ? ticks - 1 : 1);
            gbFetchState = 0;
        } else {
            gbFetchState = 1;
            eventPass(1);
        }
        if (gbFetchState == 1) {
            gbFetchState = 0;
            // A VBlank or STAT interrupt raised during the first tick wins over the
            // instruction, which runs again after the handler returns.
            if ((gbIoIe & gbIoIf & gbIrqRaisedThisStep & 3) && (gbCpuState & kGbStateIme) &&
                !cpuHalted() && !gbIrqDefer) {
                gbCpuPC = opcodeAddress;
                gbFetchState = 2;
                abandoned = true;
            }
        }
        if (!abandoned) {
            if (gbStepRestTicks && !quiet) eventPass(gbStepRestTicks);
            if (opcode == 0xCB)
                gbExecuteCbOpcode(cbOpcode);
            else
                gbExecuteOpcode(opcode);
            runExtraTicks();
        }
    }
    // Nothing to serve and no EI or DI to settle: dispatch would change nothing.
    if ((gbIoIe & gbIoIf & 0x1F) || (gbCpuState & (kGbStateEiDone | kGbStateDiPending))) {
        while (dispatch())
            runExtraTicks();
    }
    gbSpeedSwitching = 0;
    return true;
}

} // namespace

void gbServeVBlankIrq() {
    applyGbGameSharkCodes(false);
    enterInterrupt(0x01, 0x40);
}
void gbServeStatIrq() {
    enterInterrupt(0x02, 0x48);
}
void gbServeTimerIrq() {
    enterInterrupt(0x04, 0x50);
}
void gbServeSerialIrq() {
    enterInterrupt(0x08, 0x58);
}
void gbServeJoypadIrq() {
    enterInterrupt(0x10, 0x60);
}

void gbRequestStatIrq() {
    gbRequestIrq(kGbIrqStat);
}

int gbTicksToNextEvent(int bound) {
    int m = bound;
    auto lower = [&m](int v) {
        if (v < m) m = v;
    };
    if (gbIoLcdc & 0x80) {
        lower(gbLcdIrqTicks);
        lower(gbLcdDrawTicks);
        lower(gbLycTicks);
    }
    lower(gbLyTicks);
    if (gbSerialRunning) lower(gbSerialTicks);
    if (gbTimerOn) lower((kTimerMasks[gbTimerSelect] & gbDividerPhase) + 1);
    if (m <= 0 || gbIrqDefer) return 1;
    return m;
}

void gbLatchJoypad() {
    pollInputThrottled();
    const u32 pad0 = readJoypadForCore(0, gbCartType == 0x22);
    gbPadState[0] = pad0;
    if (gbSgbActive && sgbMultiplayerOn) {
        const int pads = sgbFourPlayers ? 4 : 2;
        for (int i = 1; i < pads; i++)
            gbPadState[i] = readJoypadForCore(i, false);
    }
    if (pad0 & 0xFF) gbRequestIrq(kGbIrqJoypad);
    joypadExtraBits = pad0 >> 18;
    speedKeyHeld = (pad0 >> 18) & 1;
}

void gbBeginFrame() {
    runDueFrameEndWork(); // the old timing's frame ends without runFrame returning
    if (luaState) callLuaFrameCallback(CALL_BEFOREEMULATION);
    gbLatchJoypad();
    applyMovieResetRequest();
    frameCompleted = 0;
    // The frame's script and a movie's reset may have changed anything.
    gbEventSlack = 0;
}

namespace {
int runFrameHoldingFrameEnd(int tickBudget) {
    gbTickBudget = tickBudget;
    // Between calls, the front end, tools and tests may have changed the machine.
    gbEventSlack = 0;
    if (frameCompleted) gbBeginFrame();
    gbStepTicks = 0;
    gbExtraTicks = 0;
    for (;;) {
        if (!step()) return 0;
        if (!useOldGbTiming) {
            if (frameCompleted) return 1;
        } else if (gbTickBudget <= 0) {
            if (!(gbIoLcdc & 0x80)) {
                gbLcdOffCalls++;
                if (gbV20FrameTimingHack && (gbLcdOffCalls & 63) == 0) {
                    if (frameCompleted) gbBeginFrame();
                    completeFrame();
                }
            }
            return 1;
        }
    }
}
} // namespace

// The frame ends inside an instruction: the script's turn waits until the instruction is done.
int gbRunFrame(int tickBudget) {
    frameEndWorkHeld = 1;
    const int result = runFrameHoldingFrameEnd(tickBudget);
    frameEndWorkHeld = 0;
    runDueFrameEndWork();
    return result;
}

void gbToggleDoubleSpeed() {
    gbSpeedSwitching = 1;
    gbEventSlack = 0;
    gbDivPeriod = kGbDivPeriod;
    gbTimerClockPeriods[0] = 256;
    gbTimerClockPeriods[1] = 4;
    gbTimerClockPeriods[2] = 16;
    gbTimerClockPeriods[3] = 64;
    if (!gbDoubleSpeed) {
        gbLcdIrqTicks *= 2;
        gbLyTicks *= 2;
        gbSerialTicks *= 2;
        gbLcdDrawTicks = gbLcdDrawTicks * 2 - 1;
        gbLycTicks = gbLycTicks * 2 - 1;
        gbLineTicks = 2 * kGbLineTicks;
        gbMode2Ticks = 2 * kGbMode2Ticks;
        gbMode3Ticks = 2 * kGbMode3Ticks;
        gbMode0Ticks = 2 * kGbMode0Ticks;
        gbVblankTicks = 2 * kGbVblankTicks;
        gbLine153Ticks = 3;
        gbSerialPeriod = 2 * kGbSerialPeriod;
        gbDoubleSpeed = 1;
    } else {
        gbLcdIrqTicks >>= 1;
        gbLyTicks >>= 1;
        gbLcdDrawTicks = (gbLcdDrawTicks + 1) >> 1;
        gbLycTicks = (gbLycTicks + 1) >> 1;
        gbSerialTicks /= 2;
        gbLineTicks = kGbLineTicks;
        gbMode2Ticks = kGbMode2Ticks;
        gbMode3Ticks = kGbMode3Ticks;
        gbMode0Ticks = kGbMode0Ticks;
        gbVblankTicks = kGbVblankTicks;
        gbLine153Ticks = (gbModelBits & kGbModelGba) ? 2 : 1;
        gbSerialPeriod = kGbSerialPeriod;
        gbDoubleSpeed = 0;
    }
    gbTimerPeriod = gbTimerClockPeriods[gbTimerSelect];
    // The processor stands still while the clock settles, counted in the new speed.
    gbExtraTicks +=
        kGbSpeedSwitchLines * gbLineTicks + kGbSpeedSwitchTicks * (gbDoubleSpeed ? 2 : 1);
}

void gbCheckWindowStart() {
    gbWyLatch = gbIoWy;
    if (((gbIoLcdc & 0x01) || gbColorMode) && (gbIoLcdc & 0x20) && gbWindowLine < 0)
        gbWindowLine = gbIoLy > gbIoWy ? 146 : 0;
}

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
