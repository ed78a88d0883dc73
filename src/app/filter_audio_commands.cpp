#include "app/filter_audio_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/frame_services.h"
#include "app/options_commands.h"
#include "app/screen_messages.h"
#include "filters/filter_framework.h"
#include "gba/video_line.h"
#include "services/shell_services.h"
#include "services/sound_output.h"

namespace {

// Filter numbers 0..20 in order; the menu ids are not in number order.
constexpr int kFilterIds[] = {
    cmd::FilterNone,       cmd::FilterTvMode,     cmd::Filter2xSai,        cmd::FilterSuper2xSai,
    cmd::FilterSuperEagle, cmd::FilterPixelate2x, cmd::FilterMotionBlur,   cmd::FilterScale2x,
    cmd::FilterSimple2x,   cmd::FilterBilinear,   cmd::FilterBilinearPlus, cmd::FilterScanlines,
    cmd::FilterHq2xS,      cmd::FilterHq2x,       cmd::FilterLq2x,         cmd::FilterHq3xS,
    cmd::FilterHq3x,       cmd::FilterSimple3x,   cmd::FilterSimple4x,     cmd::FilterPixelate3x,
    cmd::FilterPixelate4x};
static_assert(std::size(kFilterIds) == 21);

// Channels 1-4 with their second copies, Direct Sound A and B.
constexpr int kAllChannels = 0x3FF;
// The bits that tell whether anything is audible.
constexpr int kAudibleChannels = 0x30F;

void sync(const CommandHooks& hooks) {
    if (hooks.syncDriverSettings) hooks.syncDriverSettings();
}

void toggleSoundOutput() {
    if (!soundOff) {
        soundOff = 1;
        destroySoundDriver();
        return;
    }
    soundOff = 0;
    // As the sound start of a game does; on failure the sound stays silent with no driver.
    initSoundOutput();
}

void addByteToggle(CommandTable& c, int id, u8& flag) {
    c.add(
        id, [&flag](int) { flag = flag ? 0 : 1; },
        [&flag](int, CommandUiState& s) { s.checked = flag != 0; }, kCheckable);
}

// A channel item flips both copies of a PSG channel (or one Direct Sound bit), testing
// the first.
void addChannel(CommandTable& c, int id, int bits, int testBit) {
    c.add(
        id,
        [bits, testBit](int) {
            if (soundChannelMask & testBit)
                soundChannelMask &= ~bits;
            else
                soundChannelMask |= bits;
        },
        [testBit](int, CommandUiState& s) { s.checked = (soundChannelMask & testBit) != 0; },
        kCheckable);
}

} // namespace

int filterNumberOfCommand(int id) {
    for (int n = 0; n < int(std::size(kFilterIds)); n++)
        if (kFilterIds[n] == id) return n;
    return -1;
}

void addFilterCommands(CommandTable& c, const CommandHooks& hooks) {
    // Each id on its own, so an id between the items (40080) stays unhandled.
    for (int id : kFilterIds)
        c.add(
            id,
            [hooks](int cmdId) {
                appCore.filter = filterNumberOfCommand(cmdId);
                sync(hooks);
                chooseImageFilter();
                sync(hooks);
            },
            [](int cmdId, CommandUiState& s) {
                // No filter runs on a 24-bit screen; the current one stays marked.
                s.enabled = screenBitsPerPixel == 16 || screenBitsPerPixel == 32;
                s.checked = appCore.filter == filterNumberOfCommand(cmdId);
            },
            kCheckable);
    for (int id = cmd::BlendNone; id <= cmd::BlendSmart; id++)
        c.addChoice(id, appCore.ifbType, id - cmd::BlendNone, [hooks] {
            sync(hooks);
            chooseFrameBlender();
        });
    // The old blending ids do nothing and leave their item alone.
    for (int id : {cmd::OldBlendNone, cmd::OldBlendMotionBlur})
        c.add(id, [](int) {});
    c.addToggle(cmd::DisableMmx, appCore.disableMMX, [hooks] {
        mmxPathsEnabled = appCore.disableMMX ? 0 : (checkCpuMmx() ? 1 : 0);
        sync(hooks);
    });
}

void addAudioCommands(CommandTable& c, const CommandHooks& hooks) {
    const auto movieLocked = [hooks](int, CommandUiState& s) { s.enabled = movieLockOpen(hooks); };
    c.add(
        cmd::SoundDisable, [](int) { toggleSoundOutput(); },
        [movieLocked](int id, CommandUiState& s) {
            movieLocked(id, s);
            s.checked = soundOff != 0;
        },
        kCheckable);
    const auto nothingAudible = [](int, CommandUiState& s) {
        s.checked = (soundChannelMask & kAudibleChannels) == 0;
    };
    c.add(
        cmd::SoundMuteAll,
        [](int) {
            // Muting clears every channel; unmuting sets all ten, not the earlier choice.
            if (soundChannelMask & kAudibleChannels)
                soundChannelMask &= ~kAllChannels;
            else
                soundChannelMask |= kAllChannels;
        },
        nothingAudible, kCheckable);
    c.addToggle(cmd::MuteFrameAdvance, appCore.muteFrameAdvance, [hooks] { sync(hooks); });
    c.addToggle(cmd::MuteWhenInactive, appCore.muteWhenInactive);
    c.addToggle(cmd::UseOldSync, appCore.useOldSync, [] {
        showErrorBox(46, "Setting will be effective the next time you start the emulator");
    });
    addByteToggle(c, cmd::ReverseStereo, soundReverse);
    addByteToggle(c, cmd::SoundEcho, soundEcho);
    addByteToggle(c, cmd::SoundLowPass, soundLowPass);

    const auto addVolume = [&c](int id, int volume) {
        c.add(
            id, [volume](int) { soundVolume = u8(volume); },
            [volume](int, CommandUiState& s) { s.checked = soundVolume == volume; }, kCheckable);
    };
    addVolume(cmd::VolumeQuarter, 4);
    addVolume(cmd::VolumeHalf, 5);
    for (int id = cmd::Volume1x; id <= cmd::Volume4x; id++)
        addVolume(id, id - cmd::Volume1x);

    c.add(
        cmd::EnableAllChannels, [](int) { soundChannelMask |= kAllChannels; },
        [](int, CommandUiState& s) {
            s.checked = (soundChannelMask & kAudibleChannels) == kAudibleChannels;
        },
        kCheckable);
    c.add(
        cmd::DisableAllChannels, [](int) { soundChannelMask &= ~kAllChannels; }, nothingAudible,
        kCheckable);
    addChannel(c, cmd::SoundChannel1, 0x11, 0x01);
    addChannel(c, cmd::SoundChannel2, 0x22, 0x02);
    addChannel(c, cmd::SoundChannel3, 0x44, 0x04);
    addChannel(c, cmd::SoundChannel4, 0x88, 0x08);
    addChannel(c, cmd::DirectSoundA, 0x100, 0x100);
    addChannel(c, cmd::DirectSoundB, 0x200, 0x200);

    // A capture in progress keeps its rate; the two lower rates are movie-locked too.
    const auto addRate = [&c, hooks](int id, int quality, bool locked) {
        c.add(
            id, [quality](int) { setSoundQuality(quality); },
            [hooks, quality, locked](int, CommandUiState& s) {
                s.checked = soundQuality == quality;
                s.enabled = isSoundChangeAllowed() && (!locked || movieLockOpen(hooks));
            },
            kCheckable);
    };
    addRate(cmd::SoundQuality11k, 4, true);
    addRate(cmd::SoundQuality22k, 2, true);
    addRate(cmd::SoundQuality44k, 1, false);
}
