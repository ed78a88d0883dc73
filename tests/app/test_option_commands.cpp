// The Options menu's pixel filter, audio, emulation, Game Boy mode, input and speed commands
// without a window: the movie lock and the capture lock, the channel mask, the flash size,
// auto-fire and auto-hold, the speed steps, frame skip, the hardware choice and the mono
// colours; and the menu template's Options and Tools > Debug items against their lists.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/filter_audio_commands.h"
#include "app/frame_services.h"
#include "app/gb_colors.h"
#include "app/menu_template.h"
#include "app/options_commands.h"
#include "app/preferences.h"
#include "app/speed_commands.h"
#include "app/window_geometry.h"
#include "filters/filter_framework.h"
#include "gb/gb_printer.h"
#include "gb_fixture.h"
#include "gba/flash.h"
#include "gba/video_line.h"
#include "headless_shell.h"
#include "recording_hooks.h"
#include "shell_fixture.h"

namespace {

class OptionCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        savedRom = romLoaded;
        savedKind = machineKind;
        savedBits = screenBitsPerPixel;
        savedMmx = mmxPathsEnabled;
        romLoaded = 0;
        machineKind = 0;
        addOptionsCommands(table, recorder.hooks());
    }
    void TearDown() override {
        currentMovie.state = MOVIE_INACTIVE;
        romLoaded = savedRom;
        machineKind = savedKind;
        screenBitsPerPixel = savedBits;
        // The filter and blender the commands chose would go on working on later tests'
        // pictures.
        pixelFilterFn = nullptr;
        frameBlendFn = nullptr;
        mmxPathsEnabled = savedMmx;
        ShellTest::TearDown();
    }
    CommandUiState ui(int id) const { return table.update(id); }

    int savedRom = 0, savedKind = 0, savedBits = 16;
    u8 savedMmx = 0;
    RecordingHooks recorder;
    CommandTable table;
};

} // namespace

// Locked items are greyed while a movie is open unless Ctrl is held as the menu opens; the
// others stay usable. 44 kHz is not locked.
TEST_F(OptionCommandsTest, MovieLockGreysLoadingAndPlaybackItems) {
    appCore.biosFileName = "/bios/gba.bin";
    const int locked[] = {
        cmd::SoundDisable,        cmd::SoundQuality11k,   cmd::SoundQuality22k,
        cmd::RealTimeClock,       cmd::SaveTypeAutomatic, cmd::SaveTypeEeprom,
        cmd::SaveTypeSram,        cmd::SaveTypeFlash,     cmd::SaveTypeEepromSensor,
        cmd::SaveTypeNone,        cmd::FlashSize64K,      cmd::FlashSize128K,
        cmd::UseOldFrameTiming,   cmd::UseBiosFile,       cmd::SkipBiosIntro,
        cmd::GbModeAutomatic,     cmd::GbModeGba,         cmd::GbModeGbc,
        cmd::GbModeGbcSgbBorders, cmd::GbModeSgb,         cmd::GbModeGb};
    const int free[] = {cmd::SoundQuality44k, cmd::SoundMuteAll,      cmd::SelectBiosFile,
                        cmd::AutoIpsPatching, cmd::GbBorderAlways,    cmd::GbPrinter,
                        cmd::GbRealColors,    cmd::GbCustomizeColors, cmd::FilterHq3x,
                        cmd::Speed100,        cmd::FrameSkip3,        cmd::AutoFireA};
    const struct {
        bool movie, ctrl, lockedEnabled;
    } states[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const auto& st : states) {
        currentMovie.state = st.movie ? MOVIE_PLAYING : MOVIE_INACTIVE;
        recorder.ctrl = st.ctrl;
        for (int id : locked)
            EXPECT_EQ(ui(id).enabled, st.lockedEnabled)
                << id << " movie " << st.movie << " ctrl " << st.ctrl;
        for (int id : free)
            EXPECT_TRUE(ui(id).enabled) << id << " movie " << st.movie << " ctrl " << st.ctrl;
    }
    // A locked item refuses to run as well.
    currentMovie.state = MOVIE_RECORDING;
    recorder.ctrl = false;
    appCore.saveType = 0;
    EXPECT_FALSE(table.execute(cmd::SaveTypeSram));
    EXPECT_EQ(appCore.saveType, 0);
    recorder.ctrl = true;
    EXPECT_TRUE(table.execute(cmd::SaveTypeSram));
    EXPECT_EQ(appCore.saveType, 2);
}

// The v20 kludge: only with the old timing (or Ctrl); during a movie only the running flag
// changes, not the stored setting.
TEST_F(OptionCommandsTest, V20KludgeDuringAMovieChangesOnlyTheRunningFlag) {
    useOldGbTiming = 0;
    EXPECT_FALSE(ui(cmd::UseV20GbFrameKludge).enabled);
    useOldGbTiming = 1;
    gbV20GBFrameTimingHack = 0;
    gbV20FrameTimingHack = 0;
    ASSERT_TRUE(table.execute(cmd::UseV20GbFrameKludge));
    EXPECT_EQ(gbV20GBFrameTimingHack, 1);
    EXPECT_EQ(gbV20FrameTimingHack, 1);
    currentMovie.state = MOVIE_PLAYING;
    EXPECT_FALSE(ui(cmd::UseV20GbFrameKludge).enabled);
    recorder.ctrl = true;
    ASSERT_TRUE(table.execute(cmd::UseV20GbFrameKludge));
    EXPECT_EQ(gbV20FrameTimingHack, 0);
    EXPECT_EQ(gbV20GBFrameTimingHack, 1) << "the stored setting stays";
    EXPECT_FALSE(ui(cmd::UseV20GbFrameKludge).checked);
}

// A WAV, AVI or video-log capture keeps its rate: no rate item can be chosen.
TEST_F(OptionCommandsTest, CaptureLocksTheSoundRate) {
    const int rates[] = {cmd::SoundQuality11k, cmd::SoundQuality22k, cmd::SoundQuality44k};
    for (int which = 0; which < 4; which++) {
        appCore.wavCapture = which == 1;
        appCore.aviCapture = which == 2;
        appCore.videoLogAudio = which == 3;
        for (int id : rates)
            EXPECT_EQ(ui(id).enabled, which == 0) << id << " capture " << which;
    }
}

// Mute All clears all ten bits, and again sets all ten, not the earlier choice; a channel
// item flips both copies of its channel.
TEST_F(OptionCommandsTest, ChannelMaskItems) {
    soundChannelMask = 0x105; // channels 1 and 3, Direct Sound A
    ASSERT_TRUE(table.execute(cmd::SoundMuteAll));
    EXPECT_EQ(soundChannelMask, 0);
    EXPECT_TRUE(ui(cmd::SoundMuteAll).checked);
    EXPECT_TRUE(ui(cmd::DisableAllChannels).checked);
    ASSERT_TRUE(table.execute(cmd::SoundMuteAll));
    EXPECT_EQ(soundChannelMask, 0x3FF);
    EXPECT_TRUE(ui(cmd::EnableAllChannels).checked);
    EXPECT_FALSE(ui(cmd::SoundMuteAll).checked);

    const struct {
        int id, bits;
    } channels[] = {{cmd::SoundChannel1, 0x11}, {cmd::SoundChannel2, 0x22},
                    {cmd::SoundChannel3, 0x44}, {cmd::SoundChannel4, 0x88},
                    {cmd::DirectSoundA, 0x100}, {cmd::DirectSoundB, 0x200}};
    for (const auto& ch : channels) {
        soundChannelMask = 0x3FF;
        ASSERT_TRUE(table.execute(ch.id));
        EXPECT_EQ(soundChannelMask, 0x3FF & ~ch.bits) << ch.id;
        EXPECT_FALSE(ui(ch.id).checked) << ch.id;
        ASSERT_TRUE(table.execute(ch.id));
        EXPECT_EQ(soundChannelMask, 0x3FF) << ch.id;
    }
    // Only the Direct Sound bits left: something is still audible.
    soundChannelMask = 0x200;
    EXPECT_FALSE(ui(cmd::SoundMuteAll).checked);
    ASSERT_TRUE(table.execute(cmd::DisableAllChannels));
    EXPECT_EQ(soundChannelMask, 0);
}

// The other audio items: sound off and on, the effects, the volume, the rate and the old
// synchronisation's box, shown each time.
TEST_F(OptionCommandsTest, AudioSwitchesAndVolume) {
    soundOff = 0;
    ASSERT_TRUE(table.execute(cmd::SoundDisable));
    EXPECT_EQ(soundOff, 1);
    EXPECT_TRUE(ui(cmd::SoundDisable).checked);
    ASSERT_TRUE(table.execute(cmd::SoundDisable));
    EXPECT_EQ(soundOff, 0);

    for (int id : {cmd::ReverseStereo, cmd::SoundEcho, cmd::SoundLowPass}) {
        const u8* flag = id == cmd::ReverseStereo ? &soundReverse
                         : id == cmd::SoundEcho   ? &soundEcho
                                                  : &soundLowPass;
        const u8 before = *flag;
        ASSERT_TRUE(table.execute(id));
        EXPECT_NE(*flag, before) << id;
        EXPECT_EQ(ui(id).checked, *flag != 0) << id;
    }
    const struct {
        int id, volume;
    } volumes[] = {{cmd::VolumeQuarter, 4}, {cmd::VolumeHalf, 5}, {cmd::Volume1x, 0},
                   {cmd::Volume2x, 1},      {cmd::Volume3x, 2},   {cmd::Volume4x, 3}};
    for (const auto& v : volumes) {
        ASSERT_TRUE(table.execute(v.id));
        EXPECT_EQ(soundVolume, v.volume);
        for (const auto& other : volumes)
            EXPECT_EQ(ui(other.id).checked, other.id == v.id) << other.id;
    }
    soundOff = 1; // no driver to rebuild
    const struct {
        int id, quality;
    } rates[] = {{cmd::SoundQuality11k, 4}, {cmd::SoundQuality22k, 2}, {cmd::SoundQuality44k, 1}};
    for (const auto& r : rates) {
        ASSERT_TRUE(table.execute(r.id));
        EXPECT_EQ(soundQuality, r.quality);
        EXPECT_TRUE(ui(r.id).checked);
    }
    headlessShell.errors.clear();
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(table.execute(cmd::UseOldSync));
    EXPECT_FALSE(appCore.useOldSync);
    EXPECT_EQ(headlessShell.errors,
              std::vector<std::string>(
                  2, "Setting will be effective the next time you start the emulator"))
        << "every toggle tells when it takes effect";
}

// Every filter item sets its number; the ids between the items are not commands; on a
// 24-bit screen every filter item is greyed, the current one still checked.
TEST_F(OptionCommandsTest, FilterItemsAndBlending) {
    const int ids[21] = {40078, 40083, 40079, 40081, 40082, 40121, 40122,
                         40160, 40161, 40186, 40187, 40223, 40277, 40276,
                         40275, 40279, 40278, 40165, 40166, 40167, 40168};
    screenBitsPerPixel = 32;
    for (int n = 0; n < 21; n++) {
        ASSERT_TRUE(table.execute(ids[n])) << ids[n];
        EXPECT_EQ(appCore.filter, n) << ids[n];
        EXPECT_TRUE(ui(ids[n]).checked);
    }
    EXPECT_FALSE(table.handles(40080));
    EXPECT_FALSE(table.execute(40080));
    screenBitsPerPixel = 24;
    for (int id : ids)
        EXPECT_FALSE(ui(id).enabled) << id;
    EXPECT_TRUE(ui(cmd::FilterPixelate4x).checked);

    // HQ3x in a 3x window triples the picture.
    screenBitsPerPixel = 32;
    appCore.videoMode = 2;
    ASSERT_TRUE(table.execute(cmd::FilterHq3x));
    EXPECT_EQ(appCore.filter, 16);
    EXPECT_EQ(appCore.filterOutputWidth, 3 * appCore.filterInputWidth);
    EXPECT_EQ(appCore.filterOutputHeight, 3 * appCore.filterInputHeight);

    for (int b = 0; b < 3; b++) {
        ASSERT_TRUE(table.execute(cmd::BlendNone + b));
        EXPECT_EQ(appCore.ifbType, b);
        EXPECT_TRUE(ui(cmd::BlendNone + b).checked);
        EXPECT_TRUE(ui(cmd::BlendNone + b).enabled);
    }
    // The old blending ids do nothing.
    ASSERT_TRUE(table.execute(cmd::OldBlendNone));
    EXPECT_EQ(appCore.ifbType, 2);

    appCore.disableMMX = false;
    ASSERT_TRUE(table.execute(cmd::DisableMmx));
    EXPECT_TRUE(appCore.disableMMX);
    EXPECT_EQ(mmxPathsEnabled, 0);
    ASSERT_TRUE(table.execute(cmd::DisableMmx));
    EXPECT_EQ(mmxPathsEnabled, checkCpuMmx() ? 1 : 0) << "back to what the processor offers";
}

// Flash 128K copies the 64 KB bank into the upper one once; choosing it again changes no
// data; 64K names the smaller chip.
TEST_F(OptionCommandsTest, FlashSizeCopiesTheBankOnce) {
    const s32 savedCapacity = flashCapacity;
    gbaSetFlashSize(kFlashBankSize);
    for (int i = 0; i < kFlashBankSize; i++) {
        flashBuffer[i] = u8(i * 7);
        flashBuffer[kFlashBankSize + i] = 0xFF;
    }
    ASSERT_TRUE(table.execute(cmd::FlashSize128K));
    EXPECT_EQ(flashCapacity, 0x20000);
    EXPECT_EQ(appCore.flashSize, 0x20000);
    EXPECT_EQ(flashMakerId, 0x62);
    EXPECT_EQ(flashDeviceId, 0x13);
    EXPECT_EQ(std::memcmp(flashBuffer, flashBuffer + kFlashBankSize, kFlashBankSize), 0);
    flashBuffer[0] ^= 0xFF;
    ASSERT_TRUE(table.execute(cmd::FlashSize128K));
    EXPECT_EQ(flashBuffer[kFlashBankSize], 0) << "no second copy";
    EXPECT_TRUE(ui(cmd::FlashSize128K).checked);
    ASSERT_TRUE(table.execute(cmd::FlashSize64K));
    EXPECT_EQ(flashCapacity, 0x10000);
    EXPECT_EQ(appCore.flashSize, 0x10000);
    EXPECT_EQ(flashMakerId, 0x32);
    EXPECT_EQ(flashDeviceId, 0x1B);
    EXPECT_FALSE(ui(cmd::FlashSize128K).checked);
    gbaSetFlashSize(savedCapacity);
}

// A button is in at most one of auto-fire and auto-hold; auto-fire presses at the next read.
TEST_F(OptionCommandsTest, AutoFireAndAutoHoldExclude) {
    AppCore& a = appCore;
    ASSERT_TRUE(table.execute(cmd::AutoFireA));
    EXPECT_EQ(a.autofirePhase ? a.autofireMask : a.autofireAltMask, 0x1u) << "this phase";
    EXPECT_TRUE(ui(cmd::AutoFireA).checked);
    ASSERT_TRUE(table.execute(cmd::AutoHoldA));
    EXPECT_EQ(a.autofireMask | a.autofireAltMask, 0u);
    EXPECT_EQ(a.autoholdMask, 0x1u);
    EXPECT_FALSE(ui(cmd::AutoFireA).checked);
    EXPECT_TRUE(ui(cmd::AutoHoldA).checked);
    ASSERT_TRUE(table.execute(cmd::AutoFireA));
    EXPECT_EQ(a.autoholdMask, 0u) << "no longer held";
    EXPECT_EQ(a.autofireMask | a.autofireAltMask, 0x1u) << "fires";
    ASSERT_TRUE(table.execute(cmd::AutoFireA));
    EXPECT_EQ(a.autofireMask | a.autofireAltMask, 0u);

    // The buttons of the items, in menu order.
    const u32 bits[] = {0x1, 0x2, 0x200, 0x100, 0x8, 0x4, 0x40, 0x80, 0x20, 0x10};
    const int holds[] = {cmd::AutoHoldA,    cmd::AutoHoldB,     cmd::AutoHoldL,
                         cmd::AutoHoldR,    cmd::AutoHoldStart, cmd::AutoHoldSelect,
                         cmd::AutoHoldUp,   cmd::AutoHoldDown,  cmd::AutoHoldLeft,
                         cmd::AutoHoldRight};
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(table.execute(cmd::AutoFireA + i));
        EXPECT_EQ(a.autofireMask | a.autofireAltMask, bits[i]) << i;
        ASSERT_TRUE(table.execute(cmd::AutoFireA + i));
        a.autoholdMask = 0;
        ASSERT_TRUE(table.execute(holds[i]));
        EXPECT_EQ(a.autoholdMask, bits[i]) << i;
        ASSERT_TRUE(table.execute(holds[i]));
    }
    for (int id : {40401, 40409, 40411})
        EXPECT_FALSE(table.handles(id)) << id;

    // Opposite directions are not held together unless allowed.
    a.autoholdMask = 0x80; // Down
    ASSERT_TRUE(table.execute(cmd::AutoHoldUp));
    EXPECT_EQ(a.autoholdMask, 0x40u);
    a.allowLeftRight = true;
    ASSERT_TRUE(table.execute(cmd::AutoHoldDown));
    EXPECT_EQ(a.autoholdMask, 0xC0u);

    // Clear All with nothing set says so and changes nothing.
    a.autofireMask = a.autofireAltMask = 0;
    ASSERT_TRUE(table.execute(cmd::AutoFireClearAll));
    EXPECT_EQ(a.screenMessages[0].text, "already cleared");
    EXPECT_TRUE(ui(cmd::AutoFireClearAll).checked);
    EXPECT_FALSE(ui(cmd::AutoHoldClearAll).checked);
    ASSERT_TRUE(table.execute(cmd::AutoHoldClearAll));
    EXPECT_EQ(a.autoholdMask, 0u);
    EXPECT_TRUE(ui(cmd::AutoHoldClearAll).checked);
}

// The speed steps skip the doubled 25 and stop at 1 and 1000; the list items and the two
// hidden ones set and mark their speed; Other... passes on only a confirmed value.
TEST_F(OptionCommandsTest, SpeedStepsAndItems) {
    const struct {
        int from, id, to;
    } steps[] = {{100, cmd::SpeedIncrease, 112}, {112, cmd::SpeedIncrease, 125},
                 {125, cmd::SpeedDecrease, 112}, {112, cmd::SpeedDecrease, 100},
                 {25, cmd::SpeedIncrease, 37},   {30, cmd::SpeedDecrease, 25},
                 {1, cmd::SpeedDecrease, 1},     {1000, cmd::SpeedIncrease, 1000},
                 {3, cmd::SpeedIncrease, 4},     {1500, cmd::SpeedDecrease, 1000}};
    for (const auto& s : steps) {
        appCore.throttle = s.from;
        ASSERT_TRUE(table.execute(s.id));
        EXPECT_EQ(appCore.throttle, s.to) << s.from;
    }
    const struct {
        int id, percent;
    } items[] = {{cmd::Speed6, 6},     {cmd::Speed50, 50},         {cmd::Speed100, 100},
                 {cmd::Speed600, 600}, {cmd::SpeedHidden125, 125}, {cmd::SpeedHidden1000, 1000}};
    for (const auto& it : items) {
        ASSERT_TRUE(table.execute(it.id));
        EXPECT_EQ(appCore.throttle, it.percent);
        EXPECT_TRUE(ui(it.id).checked);
        EXPECT_FALSE(ui(cmd::Speed15).checked);
    }
    recorder.throttleResult = 0;
    ASSERT_TRUE(table.execute(cmd::SpeedOther));
    EXPECT_EQ(appCore.throttle, 1000) << "cancelled";
    recorder.throttleResult = 3;
    ASSERT_TRUE(table.execute(cmd::SpeedOther));
    EXPECT_EQ(appCore.throttle, 3);

    // The dialog's own check.
    headlessShell.errors.clear();
    for (long v : {1L, 1000L})
        EXPECT_TRUE(acceptThrottleValue(v)) << v;
    for (long v : {0L, 1001L, -5L})
        EXPECT_FALSE(acceptThrottleValue(v)) << v;
    EXPECT_EQ(headlessShell.errors,
              std::vector<std::string>(
                  3, "Invalid throttle value. Please enter a number between 1 and 1000"));

    // Pitch or speed only while sound is on and synchronised.
    soundOff = 0;
    synchronize = 1;
    EXPECT_TRUE(ui(cmd::AccurateSoundPitch).enabled);
    ASSERT_TRUE(table.execute(cmd::AccurateSoundPitch));
    EXPECT_TRUE(appCore.accuratePitchThrottle);
    EXPECT_FALSE(ui(cmd::AccurateEmulationSpeed).checked);
    ASSERT_TRUE(table.execute(cmd::AccurateEmulationSpeed));
    EXPECT_FALSE(appCore.accuratePitchThrottle);
    soundOff = 1;
    EXPECT_FALSE(ui(cmd::AccurateSoundPitch).enabled);
    soundOff = 0;
    synchronize = 0;
    EXPECT_FALSE(ui(cmd::AccurateEmulationSpeed).enabled);
}

// Frame skip goes to the loaded machine's setting, and to the running one only with a game.
TEST_F(OptionCommandsTest, FrameSkipOfTheMachineKind) {
    frameSkip = 1;
    gbFrameSkip = 2;
    activeFrameSkip = 1;
    machineKind = 1;
    romLoaded = 1;
    ASSERT_TRUE(table.execute(cmd::FrameSkip9));
    EXPECT_EQ(gbFrameSkip, 9);
    EXPECT_EQ(frameSkip, 1) << "the GBA's stays";
    EXPECT_EQ(activeFrameSkip, 9);
    EXPECT_TRUE(ui(cmd::FrameSkip9).checked);
    romLoaded = 0;
    machineKind = 0;
    ASSERT_TRUE(table.execute(cmd::FrameSkip4));
    EXPECT_EQ(frameSkip, 4);
    EXPECT_EQ(gbFrameSkip, 9);
    EXPECT_EQ(activeFrameSkip, 9) << "no game runs";
    EXPECT_TRUE(ui(cmd::FrameSkip4).checked);
    EXPECT_FALSE(ui(cmd::FrameSkip9).checked);
}

// Use BIOS File needs a path; Select BIOS File... takes a confirmed path and leaves the
// switch alone.
TEST_F(OptionCommandsTest, BiosItems) {
    EXPECT_FALSE(ui(cmd::UseBiosFile).enabled);
    EXPECT_TRUE(ui(cmd::SelectBiosFile).enabled);
    recorder.file = {};
    ASSERT_TRUE(table.execute(cmd::SelectBiosFile));
    EXPECT_EQ(appCore.biosFileName, "");
    ASSERT_EQ(recorder.fileChoices.size(), 1u);
    EXPECT_EQ(recorder.fileChoices[0].filterId, 103);
    EXPECT_EQ(recorder.fileChoices[0].titleId, 74);
    EXPECT_EQ(recorder.fileChoices[0].defaultExtension, "BIOS");
    EXPECT_FALSE(recorder.fileChoices[0].save);
    recorder.file = {"/bios/gba.bin", 1};
    ASSERT_TRUE(table.execute(cmd::SelectBiosFile));
    EXPECT_EQ(appCore.biosFileName, "/bios/gba.bin");
    EXPECT_FALSE(appCore.useBios);
    ASSERT_TRUE(table.execute(cmd::UseBiosFile));
    EXPECT_TRUE(appCore.useBios);
}

// The border items re-apply the video mode (Always even with no Game Boy game); the printer
// item swaps the serial device; the colour choice.
TEST_F(OptionCommandsTest, GameBoyModeItems) {
    borderOn = 0;
    appCore.videoMode = 1;
    ASSERT_TRUE(table.execute(cmd::GbBorderAlways));
    EXPECT_EQ(borderOn, 1);
    EXPECT_EQ(gbBorderShown, 1);
    EXPECT_EQ(recorder.videoModes, std::vector<int>{1});
    ASSERT_TRUE(table.execute(cmd::GbBorderAlways));
    EXPECT_EQ(gbBorderShown, 0);
    EXPECT_EQ(recorder.videoModes.size(), 2u);
    const int automatic = borderAutomatic;
    ASSERT_TRUE(table.execute(cmd::GbBorderAutomatic));
    EXPECT_NE(borderAutomatic, automatic);
    EXPECT_EQ(recorder.videoModes.size(), 2u) << "no game shows a border";

    gbSerialDevice = nullptr;
    ASSERT_TRUE(table.execute(cmd::GbPrinter));
    EXPECT_EQ(gbSerialDevice, gbPrinterSerialByte);
    EXPECT_TRUE(appCore.gbPrinter);
    EXPECT_TRUE(ui(cmd::GbPrinter).checked);
    ASSERT_TRUE(table.execute(cmd::GbPrinter));
    EXPECT_EQ(gbSerialDevice, nullptr);

    ASSERT_TRUE(table.execute(cmd::GbGameboyColors));
    EXPECT_EQ(gbColorOption, 1);
    EXPECT_FALSE(ui(cmd::GbRealColors).checked);
    ASSERT_TRUE(table.execute(cmd::GbRealColors));
    EXPECT_EQ(gbColorOption, 0);
}

// The mono colours: a picked colour in BGR555, palettes kept apart until the dialog ends, a
// confirmed result stored and, with a Game Boy game, put on screen at once.
TEST_F(OptionCommandsTest, MonoColoursDialogRules) {
    EXPECT_EQ(rgbToGbColour(255, 128, 0), 0x021F);
    EXPECT_EQ(gbColourToRgb(0x021F), 0x0080F8u);

    u16 savedTable[3][8];
    std::memcpy(savedTable, gbMonoPaletteTable, sizeof savedTable);
    for (auto& set : gbMonoPaletteTable)
        std::memcpy(set, gbColourPresets[0].colours, sizeof set);
    gbPaletteOption = 0;

    GbColorsEdit edit = GbColorsEdit::fromSettings();
    edit.selectPalette(1);
    edit.setColour(2, 255, 128, 0);
    edit.selectPalette(2);
    edit.applyPreset(3);
    edit.selectPalette(1);
    EXPECT_EQ(edit.shown()[2], 0x021F) << "User 1 keeps its edit";
    EXPECT_EQ(edit.palettes[2][0], gbColourPresets[3].colours[0]);
    edit.selectPalette(7); // no such palette
    EXPECT_EQ(edit.selectedPalette, 1);
    edit.selectPalette(0);
    edit.applyPreset(1);
    EXPECT_EQ(edit.palettes[0][0], 0x6200) << "a preset overwrites the default palette";
    edit.reset();
    EXPECT_EQ(edit.palettes[0][0], 0x7FFF);

    // Cancel changes nothing.
    recorder.gbColorsEditor = nullptr;
    ASSERT_TRUE(table.execute(cmd::GbCustomizeColors));
    EXPECT_EQ(gbMonoPaletteTable[1][2], gbColourPresets[0].colours[2]);

    // OK with a GBA game: only the stored palettes and the choice.
    romLoaded = 1;
    machineKind = 0;
    gbColorPalette[2] = 0x1234;
    recorder.gbColorsEditor = [](GbColorsEdit& e) {
        e.selectPalette(1);
        e.setColour(2, 255, 128, 0);
    };
    ASSERT_TRUE(table.execute(cmd::GbCustomizeColors));
    EXPECT_EQ(gbPaletteOption, 1);
    EXPECT_EQ(gbMonoPaletteTable[1][2], 0x021F);
    EXPECT_EQ(gbColorPalette[2], 0x1234);
    // With a Game Boy game the colours change at once.
    machineKind = 1;
    ASSERT_TRUE(table.execute(cmd::GbCustomizeColors));
    EXPECT_EQ(gbColorPalette[2], 0x021F);
    EXPECT_EQ(std::memcmp(gbColorPalette, gbMonoPaletteTable[1], 16), 0);
    std::memcpy(gbMonoPaletteTable, savedTable, sizeof savedTable);
}

// The full-screen scale keeps what the dialog accepts across a restart.
TEST_F(OptionCommandsTest, FullScreenScaleRangeIsOneForDialogAndPreferences) {
    for (int scale : {0, 3, 33, kFsMaxScaleLimit}) {
        ini() = "[preferences]\nfsMaxScale=" + std::to_string(scale) + "\n";
        restorePreferences();
        EXPECT_EQ(appCore.fsMaxScale, scale);
    }
}

// The hardware choice is read at the next open: the running game keeps its model.
using HardwareChoiceTest = GbMachineTest;
TEST_F(HardwareChoiceTest, TakesEffectAtTheNextOpen) {
    CommandTable table;
    RecordingHooks recorder;
    addOptionsCommands(table, recorder.hooks());
    const std::vector<u8> mono = makeGbImage();
    ASSERT_TRUE(loadImage(mono));
    EXPECT_EQ(gbModelBits, kGbModelMono);
    ASSERT_TRUE(table.execute(cmd::GbModeGbc));
    EXPECT_EQ(gbEmulatorType, 1);
    EXPECT_TRUE(table.update(cmd::GbModeGbc).checked);
    EXPECT_EQ(gbModelBits, kGbModelMono) << "the running game keeps its hardware";
    ASSERT_TRUE(loadImage(mono));
    EXPECT_EQ(gbModelBits, kGbModelColor);
    ASSERT_TRUE(table.execute(cmd::GbModeSgb));
    ASSERT_TRUE(loadImage(mono));
    EXPECT_EQ(gbModelBits, kGbModelSgb);
}

namespace {

const MenuNode* findPopup(const std::vector<MenuNode>& nodes, const std::string& text) {
    for (const MenuNode& n : nodes)
        if (n.kind == MenuNode::Popup && n.text == text) return &n;
    return nullptr;
}

// The items (not separators or popups) directly in a popup, as "id text".
std::vector<std::string> itemsOf(const MenuNode& popup) {
    std::vector<std::string> items;
    for (const MenuNode& n : popup.children)
        if (n.kind == MenuNode::Item) items.push_back(std::to_string(n.id) + " " + n.text);
    return items;
}

std::vector<std::string> popupsOf(const std::vector<MenuNode>& nodes) {
    std::vector<std::string> names;
    for (const MenuNode& n : nodes)
        if (n.kind == MenuNode::Popup) names.push_back(n.text);
    return names;
}

} // namespace

// The menu's popups and the Options items of the filter, audio, emulation, Game Boy mode,
// input and speed lists, with their ids, texts and order, and AGB Print under Tools > Debug.
TEST(MenuTemplate, OptionsItemsFollowTheirLists) {
    const std::vector<MenuNode> menu = parseMenuTemplate(builtInMenuTemplate());
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(popupsOf(menu),
              (std::vector<std::string>{"&File", "&Options", "&Cheats", "&Tools", "&Help"}));
    const MenuNode* options = findPopup(menu, "&Options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(popupsOf(options->children),
              (std::vector<std::string>{"&Input", "&Speed", "&Video", "Pixel &Filter", "&Audio",
                                        "&Emulation", "Gameboy &Mode", "&Head-Up Display",
                                        "&Preferences"}));

    struct Expected {
        std::vector<std::string> path; // popups below Options
        std::vector<std::string> items;
    };
    const Expected lists[] = {
        {{"Pixel &Filter"}, {"40093 &Disable MMX Optimizations"}},
        {{"Pixel &Filter", "&Interframe Blending"},
         {"40188 &None", "40189 &Motion Blur", "40190 &Smart"}},
        {{"Pixel &Filter", "&Miscellaneous 2x"},
         {"40078 &None", "40083 &TV Mode", "40122 &Motion Blur", "40186 &Bilinear",
          "40187 Bilinear Pl&us", "40223 Scan&lines"}},
        {{"Pixel &Filter", "&2x Magnification"},
         {"40079 &2xSaI", "40081 &Super 2xSaI", "40082 Super &Eagle", "40121 &Pixelate 2x",
          "40160 &AdvanceMAME Scale2x", "40161 Simple 2&x", "40277 HQ2xS", "40276 HQ2x",
          "40275 LQ2x"}},
        {{"Pixel &Filter", "&3x Magnification"},
         {"40279 HQ3xS", "40278 HQ3x", "40165 Simple 3&x", "40167 &Pixelate 3x"}},
        {{"Pixel &Filter", "&4x Magnification"}, {"40166 Simple 4&x", "40168 &Pixelate 4x"}},
        {{"&Audio"},
         {"40022 &Disable", "40003 &Mute All Channels", "40378 Mute Frame &Advance",
          "42404 Mute When &Inactive", "40136 &Use Old Synchronization", "40150 &Reverse Stereo",
          "40148 &Echo", "40149 &Low Pass Filter", "40067 &11 Khz", "40068 &22 Khz",
          "40069 &44 Khz"}},
        {{"&Audio", "&Volume"},
         {"40271 &.25x", "40270 .&5x", "40182 &1x", "40183 &2x", "40184 &3x", "40185 &4x"}},
        {{"&Audio", "&Channels"},
         {"40024 &Enable All Channels", "40023 &Disable All Channels", "40025 Channel &1",
          "40026 Channel &2", "40027 Channel &3", "40028 Channel &4", "40020 Direct Sound &A",
          "40021 Direct Sound &B"}},
        {{"&Emulation"},
         {"40248 &Real Time Clock", "40394 GBA &Lag Reduction", "40395 Use &Old Frame Timing",
          "40398     Use v20 &GB Frame Kludge", "40396 Use &GB Null Input Kludge",
          "40029 &Use BIOS File", "40259 Skip BIOS &Intro", "40030 Select &BIOS File...",
          "40176 Automatic IPS &Patching"}},
        {{"&Emulation", "Save &Type"},
         {"40169 &Automatic", "40170 &EEPROM", "40171 &SRAM", "40172 &Flash",
          "40173 EE&PROM+Sensor", "40264 &None", "40174 Flash &64K", "40175 Flash &128K",
          "40265 Enhanced &Detection"}},
        {{"Gameboy &Mode"},
         {"40057 Automatic &Detection", "40059 Game Boy &Advance (GBA/AGB)",
          "40058 Game Boy &Color (GBC/CGB)", "40249 Game Boy Color + SGB b&orders",
          "40060 &Super Game Boy (SGB)", "40062 Game &Boy (GB)", "40256 Border A&utomatic",
          "40034 Border Al&ways", "40108 GB &Printer", "40063 &Real Colors",
          "40064 Ga&meboy Colors", "40147 Customi&ze Colors..."}},
        {{"&Input"}, {"40382 &Allow Left+Right / Up+Down", "40452 Customi&ze All Commands..."}},
        {{"&Input", "&Configure Controllers"},
         {"40199 Controller &1...", "40200 Controller &2...", "40201 Controller &3...",
          "40202 Controller &4...", "40103 &Motion Sensor..."}},
        {{"&Input", "&Use Controller"},
         {"40208 Controller &1", "40209 Controller &2", "40210 Controller &3",
          "40211 Controller &4"}},
        {{"&Input", "Auto-&Fire"},
         {"40366 &A", "40367 &B", "40368 &L", "40369 &R", "40370 &Start", "40371 Selec&t",
          "40372 &Up", "40373 &Down", "40374 L&eft", "40375 R&ight", "40376 &Clear All",
          "42408 Account &For Lag"}},
        {{"&Input", "Auto-&Hold"},
         {"40399 &A", "40400 &B", "40410 &L", "40402 &R", "40403 &Start", "40404 Selec&t",
          "40405 &Up", "40406 &Down", "40407 L&eft", "40408 R&ight", "40412 &Clear All"}},
        {{"&Speed"},
         {"40158 &Turbo Mode", "40017 S&ynchronize Emulation Speed",
          "40289     Accurate Sound &Pitch", "40290     Accurate &Emulation Speed"}},
        {{"&Speed", "Set &Speed"},
         {"40324 6% (Very Slow)", "40325 15%", "40326 25%", "40328 50% (Half Speed)", "40329 75%",
          "40331 100% (Normal Speed)", "40334 150%", "40335 200% (Double Speed)", "40336 300%",
          "40337 400%", "40338 600% (Very Fast)", "40221 &Other...", "40364 &Increase",
          "40365 &Decrease"}},
        {{"&Speed", "&Frame Skip"},
         {"40350 Skip &0 (Don't Skip Any Frames)", "40351 Skip &1 (Skip Every Other Frame)",
          "40352 Skip &2 (Skip 2 Out Of Every 3 Frames)", "40353 Skip &3", "40354 Skip &4",
          "40355 Skip &5", "40356 Skip &6", "40357 Skip &7", "40358 Skip &8",
          "40359 Skip &9 (Skip 9 Out Of Every 10 Frames)"}},
    };
    for (const Expected& e : lists) {
        const MenuNode* popup = options;
        std::string where = "&Options";
        for (const std::string& name : e.path) {
            popup = popup ? findPopup(popup->children, name) : nullptr;
            where += " > " + name;
        }
        ASSERT_NE(popup, nullptr) << where;
        EXPECT_EQ(itemsOf(*popup), e.items) << where;
    }
    const MenuNode* tools = findPopup(menu, "&Tools");
    ASSERT_NE(tools, nullptr);
    const MenuNode* debug = findPopup(tools->children, "&Debug");
    ASSERT_NE(debug, nullptr);
    const std::vector<std::string> debugItems = itemsOf(*debug);
    EXPECT_NE(std::find(debugItems.begin(), debugItems.end(), "40247 &AGB Print"),
              debugItems.end());
}
