/*
 * Fills the command table with the emulation and Game Boy items, each pairing an action with a
 * callback that reports its check mark and, for some, whether it is enabled. Check marks are read
 * from the live settings whenever the state is asked for, so no separate menu state has to be kept
 * in step. Most items go through addLocked, which ties their enabled state to the movie lock.
 * Border changes also reach the running picture, through the painting call and the video mode
 * hook.
 */
#include "app/emulation_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/gb_colors.h"
#include "app/options_commands.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_printer.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/flash.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "services/movie/movie_engine.h"
#include "services/shell_settings.h"
#include "services/system.h"

namespace {

// A checkable item under the movie lock, over any setting.
template <class Get, class Run>
void addLocked(CommandTable& c, const CommandHooks& hooks, int id, Get checked, Run run) {
    // The lock is consulted only in the state callback; the action runs without testing it. The
    // hooks are captured by copy, so the table does not depend on the caller's object staying
    // alive.
    c.add(
        id, [run](int) { run(); },
        [hooks, checked](int, CommandUiState& s) {
            s.enabled = movieLockOpen(hooks);
            s.checked = checked();
        },
        kCheckable);
}

// One item of a radio-like group: it is checked while the field equals its value. The field is
// captured by reference and must outlive the table, which the globals passed here do.
void addLockedChoice(CommandTable& c, const CommandHooks& hooks, int id, int& field, int value) {
    addLocked(
        c, hooks, id, [&field, value] { return field == value; },
        [&field, value] { field = value; });
}

void applyVideoMode(const CommandHooks& hooks) {
    if (hooks.applyVideoMode) hooks.applyVideoMode(appCore.videoMode);
}

bool gbGameRunning() {
    return romLoaded && machineKind == 1;
}

} // namespace

void chooseBiosFileCommand(const CommandHooks& hooks) {
    if (!hooks.chooseFile) return;
    FileChoice choice;
    choice.initialName = appCore.biosFileName;
    choice.filterId = 103;
    choice.defaultExtension = "BIOS";
    choice.titleId = 74;
    const ChosenFile chosen = hooks.chooseFile(choice);
    // An empty path, as from a cancelled dialog, leaves the earlier BIOS path in place.
    if (!chosen.path.empty()) appCore.biosFileName = chosen.path;
}

void addEmulationCommands(CommandTable& c, const CommandHooks& hooks) {
    // ---- Emulation
    addLocked(
        c, hooks, cmd::RealTimeClock, [] { return appCore.rtcEnabled; },
        [] { appCore.rtcEnabled = !appCore.rtcEnabled; });
    // The position in this array is the value stored in appCore.saveType, so the order matters:
    // SaveTypeFlash stands at index 3 and stores 3.
    const int saveTypeIds[] = {cmd::SaveTypeAutomatic,    cmd::SaveTypeEeprom,
                               cmd::SaveTypeSram,         cmd::SaveTypeFlash,
                               cmd::SaveTypeEepromSensor, cmd::SaveTypeNone};
    for (int type = 0; type < 6; type++)
        addLockedChoice(c, hooks, saveTypeIds[type], appCore.saveType, type);
    addLocked(
        c, hooks, cmd::FlashSize64K, [] { return appCore.flashSize == kFlashBankSize; },
        [] {
            // The emulated flash and the application's setting are changed together; the check
            // mark reads only the setting, so the two must not drift apart.
            gbaSetFlashSize(kFlashBankSize);
            appCore.flashSize = kFlashBankSize;
        });
    addLocked(
        c, hooks, cmd::FlashSize128K, [] { return appCore.flashSize == kFlashBufferSize; },
        [] {
            // Growing from 64 KB copies the first bank into the second, once.
            gbaSetFlashSize(kFlashBufferSize);
            appCore.flashSize = kFlashBufferSize;
        });
    addLocked(
        c, hooks, cmd::UseOldFrameTiming, [] { return useOldGbTiming != 0; },
        [] { useOldGbTiming = useOldGbTiming ? 0 : 1; });
    c.add(
        cmd::UseV20GbFrameKludge,
        [](int) {
            // During a movie only what the running game uses changes, not the setting.
            if (isMovieActive()) {
                gbV20FrameTimingHack = gbV20FrameTimingHack ? 0 : 1;
            } else {
                // Outside a movie the setting is flipped first and then copied, so the running
                // value ends up equal to it.
                gbV20GBFrameTimingHack = gbV20GBFrameTimingHack ? 0 : 1;
                gbV20FrameTimingHack = gbV20GBFrameTimingHack;
            }
        },
        [hooks](int, CommandUiState& s) {
            s.checked = gbV20FrameTimingHack != 0;
            // Normally this needs the old timing and no active movie. Holding Ctrl enables the
            // item regardless of both.
            s.enabled =
                (!isMovieActive() && useOldGbTiming) || (hooks.ctrlHeld && hooks.ctrlHeld());
        },
        kCheckable);
    c.add(
        cmd::UseBiosFile,
        [](int) {
            // The path is tested again here, so running the command by another route cannot switch
            // on a BIOS that has no file name.
            if (!appCore.biosFileName.empty()) appCore.useBios = !appCore.useBios;
        },
        [hooks](int, CommandUiState& s) {
            s.checked = appCore.useBios;
            s.enabled = !appCore.biosFileName.empty() && movieLockOpen(hooks);
        },
        kCheckable);
    addLocked(
        c, hooks, cmd::SkipBiosIntro, [] { return skipBios != 0; },
        [] { skipBios = skipBios ? 0 : 1; });
    c.add(cmd::SelectBiosFile, [hooks](int) { chooseBiosFileCommand(hooks); });
    c.addToggle(cmd::AutoIpsPatching, appCore.autoIPS);

    // ---- Gameboy Mode
    const struct {
        // The menu order differs from the numeric order of the types, so each item carries its
        // value explicitly; GbModeGba, the second entry, stores 4.
        int id, type;
    } models[] = {{cmd::GbModeAutomatic, 0},     {cmd::GbModeGba, 4}, {cmd::GbModeGbc, 1},
                  {cmd::GbModeGbcSgbBorders, 5}, {cmd::GbModeSgb, 2}, {cmd::GbModeGb, 3}};
    for (const auto& m : models)
        addLockedChoice(c, hooks, m.id, gbEmulatorType, m.type);
    c.add(
        cmd::GbBorderAutomatic,
        [hooks](int) {
            borderAutomatic = borderAutomatic ? 0 : 1;
            // Repainting is needed only when a Game Boy game is running with its border visible;
            // otherwise just the flag changes.
            if (gbGameRunning() && gbBorderShown) {
                sgbPaintBorder();
                applyVideoMode(hooks);
            }
        },
        [](int, CommandUiState& s) { s.checked = borderAutomatic != 0; }, kCheckable);
    c.add(
        cmd::GbBorderAlways,
        [hooks](int) {
            borderOn = borderOn ? 0 : 1;
            // The shown flag is updated before painting and before the video mode is applied, so
            // both steps run with the new state. Switching the border off skips the painting.
            gbBorderShown = u8(borderOn);
            if (gbGameRunning() && borderOn) sgbPaintBorder();
            // The screen size may have changed, game or not.
            applyVideoMode(hooks);
        },
        [](int, CommandUiState& s) { s.checked = borderOn != 0; }, kCheckable);
    c.add(
        cmd::GbPrinter,
        [](int) {
            // The new state comes from the connected device, not from the saved flag. If some
            // other device is connected, the printer replaces it; if the printer is connected, it
            // is unplugged and the pointer becomes null.
            appCore.gbPrinter = gbSerialDevice != gbPrinterSerialByte;
            gbSerialDevice = appCore.gbPrinter ? gbPrinterSerialByte : nullptr;
        },
        [](int, CommandUiState& s) { s.checked = gbSerialDevice == gbPrinterSerialByte; },
        kCheckable);
    for (int option : {0, 1})
        c.add(
            option ? cmd::GbGameboyColors : cmd::GbRealColors,
            [option](int) { gbColorOption = u8(option); },
            [option](int, CommandUiState& s) { s.checked = gbColorOption == option; }, kCheckable);
    c.add(cmd::GbCustomizeColors, [hooks](int) {
        if (!hooks.editGbColors) return;
        // The dialog works on a copy of the settings, so cancelling it leaves the current colours
        // untouched.
        GbColorsEdit edit = GbColorsEdit::fromSettings();
        if (hooks.editGbColors(edit)) applyGbColors(edit);
    });
}
