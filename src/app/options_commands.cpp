/*
 * Fills the command table with entries that either open a dialog through a hook or change a
 * setting in appCore or a core global, then run a follow-up that reads the new value. The lambdas
 * capture the hooks by value, so they don't depend on the caller's object staying alive. Hooks are
 * optional and are tested before each call.
 */
#include "app/options_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/language.h"
#include "app/screen_messages.h"
#include "app/thread_priority.h"
#include "gba/debug_print.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/system.h"

namespace {

// A front end that leaves this hook empty makes the dialog commands do nothing.
void showDialog(const CommandHooks& hooks, CommandDialog dialog) {
    if (hooks.showDialog) hooks.showDialog(dialog);
}

} // namespace

void chooseOtherLanguage(const CommandHooks& hooks) {
    // A missing hook takes the same path as a cancelled dialog.
    if (!hooks.chooseLanguage || !hooks.chooseLanguage()) {
        // Cancelled: the item is taken all the same and the menu reloaded.
        appCore.language = 2;
        if (hooks.reloadMenu) hooks.reloadMenu();
        return;
    }
    // Without a name there is nothing to load, so the error is shown and appCore.language keeps
    // its value here.
    if (appCore.languageName.empty()) {
        showErrorBox(100, "Failed to load library %s", "");
        return;
    }
    selectLanguage(2, true);
}

void addOptionsCommands(CommandTable& c, const CommandHooks& hooks) {
    // ---- Head-Up Display
    c.add(cmd::TextDisplayOptions, [hooks](int) { showDialog(hooks, CommandDialog::TextOptions); });
    c.addToggle(cmd::DisableStatusMessages, appCore.disableStatus);
    // The value is the distance from the first id, so these ids must stay consecutive:
    // ShowSpeedNone gives 0, the next id 1.
    for (int id = cmd::ShowSpeedNone; id <= cmd::ShowSpeedDetailed; id++)
        c.addChoice(id, appCore.showSpeed, id - cmd::ShowSpeedNone, [hooks] {
            // Choosing 0 puts the bare prefix back in the title.
            if (appCore.showSpeed == 0 && hooks.setTitle) hooks.setTitle(appCore.titlePrefix);
        });
    c.addToggle(cmd::ShowSpeedTransparent, appCore.showSpeedTransparent);
    c.addToggle(cmd::FrameCounter, showFrameCounter, updateMovieFrameCounterText);
    c.addToggle(cmd::LagCounter, showLagCounter, updateMovieFrameCounterText);
    c.addToggle(cmd::ExtraCounter, showExtraCounter, updateMovieFrameCounterText);
    // Moves the origin up to the current frame; emulatedFrameCount itself is left alone.
    c.add(cmd::ExtraCounterReset, [](int) { frameCounterOrigin = emulatedFrameCount; });
    c.addToggle(cmd::InputDisplay, showInputDisplay, [] {
        postTimedMessage(showInputDisplay ? "Input Display On" : "Input Display Off");
        updateInputDisplayText();
    });

    // ---- Preferences
    c.addToggle(cmd::AlwaysOnTop, appCore.alwaysOnTop, [hooks] {
        if (hooks.setStayOnTop) hooks.setStayOnTop(appCore.alwaysOnTop);
    });
    c.addToggle(cmd::EnableBackgroundInput, appCore.enableBackgroundInput);
    c.addToggle(cmd::PauseWhenInactive, appCore.pauseWhenInactive);
    // Same rule as the speed ids: PriorityHighest stores 0, and the callback applies the number
    // just stored.
    for (int id = cmd::PriorityHighest; id <= cmd::PriorityBelowNormal; id++)
        c.addChoice(id, appCore.priority, id - cmd::PriorityHighest,
                    [] { setMainThreadPriority(appCore.priority); });
    c.addChoice(cmd::PreferArchiveFilename, appCore.filenamePreference, 0);
    c.addChoice(cmd::PreferLogicalRomFilename, appCore.filenamePreference, 1);
    c.add(cmd::Directories, [hooks](int) { showDialog(hooks, CommandDialog::Directories); });
    c.add(cmd::Associate, [hooks](int) { showDialog(hooks, CommandDialog::Associate); });

    // One check serves three items, so their ids must run System, English, Other to match
    // languages 0, 1 and 2.
    const auto languageIs = [](int id, CommandUiState& s) {
        s.checked = appCore.language == id - cmd::LanguageSystem;
    };
    c.add(
        cmd::LanguageSystem, [](int) { selectLanguage(0, false); }, languageIs, kCheckable);
    c.add(
        cmd::LanguageEnglish, [](int) { selectLanguage(1, false); }, languageIs, kCheckable);
    c.add(
        cmd::LanguageOther, [hooks](int) { chooseOtherLanguage(hooks); }, languageIs, kCheckable);

    c.addToggle(cmd::AgbPrint, agbPrintEnabled);
}
