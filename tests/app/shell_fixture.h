#pragma once
// A fresh application shell over a fake file system and a fake clock, with the program in
// /prog and its preferences in /prog/zub.ini. The core settings the preferences touch are
// put back afterwards, so machine tests in the same binary see their usual values.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/app_clock.h"
#include "app/language.h"
#include "app/shell_ports.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/debug_print.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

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
    u8 hud_[4] = {showFrameCounter, showLagCounter, showExtraCounter, showInputDisplay};
    int movieEnd_ = movieOnEndBehavior;
    u8 moviePause_ = movieOnEndPause, autoConvert_ = autoConvertMovieWhenPlaying;
    s32 soundChannelMask_ = soundChannelMask, soundQuality_ = soundQuality;
    u8 soundEcho_ = soundEcho, soundLowPass_ = soundLowPass, soundReverse_ = soundReverse;
    u8 v20_ = gbV20FrameTimingHack, oldTiming_ = useOldGbTiming, skipBios_ = skipBios;
    u8 agbPrint_ = agbPrintEnabled, rtc_ = rtcActive, sfx_ = disableSfx;
    s32 saveType_ = saveTypeOption;
    GbSerialDevice serial_ = gbSerialDevice;
    int emulatorType_ = gbEmulatorType, borderAutomatic_ = borderAutomatic;
    u8 borderShown_ = gbBorderShown, colorOption_ = gbColorOption;
    int paletteOption_ = gbPaletteOption;
    u16 palettes_[kGbMonoPalettes][8];
    u8 cheats_ = cheatsEnabled, paused_ = emulationPaused;
    int machineKind_ = machineKind;

    CoreSettingsSnapshot() { std::memcpy(palettes_, gbMonoPaletteTable, sizeof palettes_); }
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
    }
};

class ShellTest : public ::testing::Test {
protected:
    // Each test starts with no ports but keeps the observer that records error boxes and
    // messages for the test harness; the ports are put back afterwards.
    void SetUp() override {
        savedPorts = shellPorts;
        appCore = AppCore{};
        shellPorts = ShellPorts{};
        shellPorts.observer = savedPorts.observer;
        emulationPaused = 0; // a test that paused leaves the program paused
        appCore.programDirectory = "/prog";
        appCore.preferencesPath = "/prog/zub.ini";
        fs.directories.insert("/prog");
        setFileSystem(&fs);
        setAppClock(&clock);
        resetLanguage();
    }
    void TearDown() override {
        setFileSystem(nullptr);
        setAppClock(nullptr);
        resetLanguage();
        appCore = AppCore{};
        shellPorts = savedPorts;
    }

    std::string& ini() { return fs.files["/prog/zub.ini"]; }

    CoreSettingsSnapshot coreSettings;
    ShellPorts savedPorts;
    FakeFileSystem fs;
    FakeClock clock;
};

// A message box that records what it was asked to show.
class RecordingWindow : public WindowPort {
public:
    struct Box {
        std::string text, caption;
        MessageBoxIcon icon;
    };
    void setTitle(const std::string& text) override { title = text; }
    void postRepaint() override { repaints++; }
    void postQuit() override { quits++; }
    void messageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override {
        boxes.push_back({text, caption, icon});
    }
    void applyVideoMode(int mode) override { modes.push_back(mode); }
    std::string title;
    int repaints = 0, quits = 0;
    std::vector<int> modes;
    std::vector<Box> boxes;
};
