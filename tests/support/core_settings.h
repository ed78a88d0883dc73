/*
 * Copies a set of global settings into members when an object is built and assigns them back when
 * it is destroyed. Default member initialisers take the plain values; the constructor body adds
 * the palette table, which is an array and needs a memcpy. The machine fixtures hold one as a
 * member, so the copy is taken before SetUp runs and put back after TearDown, and whatever either
 * of them writes to these settings is undone too.
 */
#pragma once
// The core settings the shell, the movies and the tests change, taken when a fixture starts
// and put back when it ends, so tests in the same binary see their usual values whatever
// the test before them set.

#include <cstring>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/debug_print.h"
#include "gba/flash.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

// A setting is carried across only when it appears twice: as a member here and as an assignment in
// the destructor. Add new ones in both places.
struct CoreSettingsSnapshot {
    int frameSkip_ = frameSkip, gbFrameSkip_ = gbFrameSkip;
    u8 synchronize_ = synchronize, soundOff_ = soundOff;
    u8 soundVolume_ = soundVolume, nextframeLag_ = nextframeAccountForLag;
    u8 frameStep_ = frameStepPending;
    u32 presented_ = presentedFrameCount, fps_ = measuredFps;
    s32 speed_ = speedPercent;
    u8 enhancedDetection_ = enhancedDetection, gbV20Setting_ = gbV20GBFrameTimingHack;
    int borderOn_ = borderOn, textColor_ = textColor, textMethod_ = textMethod;
    u8 outlined_ = outlinedText, transparent_ = transparentText;
    // The index ties each value to its flag: 0 frame counter, 1 lag counter, 2 extra counter, 3
    // input display. The destructor reads them back by the same indexes.
    u8 hud_[4] = {showFrameCounter, showLagCounter, showExtraCounter, showInputDisplay};
    int movieEnd_ = movieOnEndBehavior;
    u8 moviePause_ = movieOnEndPause, autoConvert_ = autoConvertMovieWhenPlaying;
    // GbaMovieTest::TearDown also reads soundQuality_, to hand it to setSoundQuality before the
    // destructor assigns the plain variable.
    s32 soundChannelMask_ = soundChannelMask, soundQuality_ = soundQuality;
    u8 soundEcho_ = soundEcho, soundLowPass_ = soundLowPass, soundReverse_ = soundReverse;
    u8 v20_ = gbV20FrameTimingHack, oldTiming_ = useOldGbTiming, skipBios_ = skipBios;
    u8 agbPrint_ = agbPrintEnabled, rtc_ = rtcActive, sfx_ = disableSfx;
    s32 saveType_ = saveTypeOption;
    GbSerialDevice serial_ = gbSerialDevice;
    int emulatorType_ = gbEmulatorType, borderAutomatic_ = borderAutomatic;
    u8 borderShown_ = gbBorderShown, colorOption_ = gbColorOption;
    int paletteOption_ = gbPaletteOption;
    // The one member without an initialiser. Its size sets the byte count of both memcpy calls, so
    // its dimensions have to match those of gbMonoPaletteTable.
    u16 palettes_[kGbMonoPalettes][8];
    u8 cheats_ = cheatsEnabled, paused_ = emulationPaused;
    int machineKind_ = machineKind;
    s32 flashCapacity_ = flashCapacity;

    CoreSettingsSnapshot() { std::memcpy(palettes_, gbMonoPaletteTable, sizeof palettes_); }
    // Writes the variables directly and calls no setter such as setSoundQuality. A test that needs
    // a setter's further effects undone has to call it in its own TearDown, while the machine is
    // still there.
    ~CoreSettingsSnapshot() {
        frameSkip = frameSkip_, gbFrameSkip = gbFrameSkip_, synchronize = synchronize_;
        soundOff = soundOff_, soundVolume = soundVolume_, enhancedDetection = enhancedDetection_;
        nextframeAccountForLag = nextframeLag_, frameStepPending = frameStep_;
        presentedFrameCount = presented_, measuredFps = fps_, speedPercent = speed_;
        gbV20GBFrameTimingHack = gbV20Setting_, borderOn = borderOn_, textColor = textColor_;
        textMethod = textMethod_, outlinedText = outlined_, transparentText = transparent_;
        showFrameCounter = hud_[0], showLagCounter = hud_[1], showExtraCounter = hud_[2];
        showInputDisplay = hud_[3], movieOnEndBehavior = movieEnd_;
        movieOnEndPause = moviePause_, autoConvertMovieWhenPlaying = autoConvert_;
        soundChannelMask = soundChannelMask_, soundQuality = soundQuality_;
        soundEcho = soundEcho_, soundLowPass = soundLowPass_, soundReverse = soundReverse_;
        gbV20FrameTimingHack = v20_, useOldGbTiming = oldTiming_, skipBios = skipBios_;
        agbPrintEnabled = agbPrint_, rtcActive = rtc_, disableSfx = sfx_;
        saveTypeOption = saveType_, gbSerialDevice = serial_, gbEmulatorType = emulatorType_;
        borderAutomatic = borderAutomatic_, gbBorderShown = borderShown_;
        gbColorOption = colorOption_, gbPaletteOption = paletteOption_;
        std::memcpy(gbMonoPaletteTable, palettes_, sizeof palettes_);
        cheatsEnabled = cheats_, emulationPaused = paused_, machineKind = machineKind_;
        flashCapacity = flashCapacity_;
    }
};
