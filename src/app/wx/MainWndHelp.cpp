// The main window's ROM information, Help menu and head-up display commands.
#include <wx/log.h>
#include <wx/utils.h>

#include "app/AppCore.h"
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/BugReport.h"
#include "app/dialogs/RomInfoGB.h"
#include "app/dialogs/RomInfoGBA.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "app/wx/MainWnd.h"
#include "gb/gb_setup.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "services/movie/movie_engine.h"
#include "services/shell_settings.h"
#include "services/system.h"

namespace {

// A full-screen display with triple buffering shows its desktop surface before a dialog.
void prepareForDialog() {
    // Modes above 3 are the full-screen ones. The display pointer is tested last because it can be
    // null.
    if (appCore.videoMode > 3 && appCore.tripleBuffering && shellPorts.display)
        shellPorts.display->yieldToGdi();
}

// Any non-zero value counts as on and becomes 0, so the flag ends as exactly 0 or 1.
void toggle(u8& flag) {
    flag = flag ? 0 : 1;
}

} // namespace

// Each entry pairs an action with an update function that sets the item's state. Ids that show a
// tick are also put in checkItems_, so a new ticked command needs both steps; checkedWhen does
// them together.
void MainWnd::registerHelpCommands() {
    CommandTable& c = commands;
    const auto always = [](int, CommandUiState&) {};
    // The table keeps the pointer, not the flag's value, so the flag must outlive the command. The
    // tick is read from it again at each update.
    const auto checkedWhen = [this](int id, u8* flag) {
        checkItems_.insert(id);
        commands.add(
            id,
            [flag](int) {
                toggle(*flag);
                // Runs after the toggle so that the text is rebuilt from the new flag value.
                updateMovieFrameCounterText();
            },
            [flag](int, CommandUiState& s) { s.checked = *flag != 0; });
    };

    // Registered by hand because this flag's action does not rebuild the counter text as
    // checkedWhen would.
    checkItems_.insert(42410);
    c.add(
        42410, [](int) { toggle(nextframeAccountForLag); },
        [](int, CommandUiState& s) { s.checked = nextframeAccountForLag != 0; });

    c.add(
        40100,
        [this](int) {
            prepareForDialog();
            if (machineKind == 1) {
                // A null cartridge pointer is passed with size 0, whatever the stored length says.
                RomInfoGB dialog(this, gbCartRom, gbCartRom ? size_t(gbCartRomLength) : 0);
                dialog.ShowModal();
            } else {
                RomInfoGBA dialog(this, romBuffer, romBuffer ? size_t(romSize) : 0);
                dialog.ShowModal();
            }
        },
        [](int, CommandUiState& s) { s.enabled = romLoaded != 0; });

    // The address is the build's; the desktop's opener shows it, the result is not checked.
    c.add(
        40261,
        [](int) {
            const wxLogNull quiet; // no box of the toolkit's when no browser comes up
            wxLaunchDefaultBrowser(ZUB_FAQ_URL);
        },
        always);
    c.add(
        40260,
        [this](int) {
            BugReport dialog(this);
            dialog.ShowModal();
        },
        always);
    c.add(
        40001,
        [](int) {
            prepareForDialog();
            AboutDialog dialog;
            dialog.ShowModal();
        },
        always);

    checkedWhen(40341, &showFrameCounter);
    checkedWhen(40464, &showLagCounter);
    checkedWhen(42413, &showExtraCounter);
    // Makes the current frame count the new origin; it has no state of its own, hence the empty
    // update.
    c.add(
        42415, [](int) { frameCounterOrigin = emulatedFrameCount; }, always);
    checkItems_.insert(40342);
    c.add(
        40342,
        [](int) {
            // Toggled first, so the message and the display text below both report the new state.
            toggle(showInputDisplay);
            postTimedMessage(showInputDisplay ? "Input Display On" : "Input Display Off");
            updateInputDisplayText();
        },
        [](int, CommandUiState& s) { s.checked = showInputDisplay != 0; });
    registerPreferenceCommands();
}
