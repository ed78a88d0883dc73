/*
 * Fills a command table with the cheat menu's actions, whose windows and file choosers are reached
 * only through the hooks. Loading, saving and importing share one path: build a file choice, ask
 * the hook for a path, and stop when the path comes back empty. The lambdas that need the hooks
 * capture a copy, so they do not depend on the caller's object after registration.
 */
#include "app/cheat_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/state_commands.h"
#include "services/cheats.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

FileChoice cheatListChoice(bool save) {
    FileChoice choice = gameFileChoice("cheatsDir", ".clt", 106, 102, save);
    choice.defaultExtension = "CLT";
    choice.extensions = {".clt"};
    return choice;
}

// An unset chooser hook gives a default ChosenFile, whose empty path the callers treat like a
// cancelled dialog.
ChosenFile choose(const CommandHooks& hooks, const FileChoice& choice) {
    return hooks.chooseFile ? hooks.chooseFile(choice) : ChosenFile{};
}

} // namespace

void addCheatCommands(CommandTable& c, const CommandHooks& hooks) {
    c.add(
        cmd::OldCheatSearch,
        [hooks](int) {
            if (hooks.showCheatSearch) hooks.showCheatSearch(appCore.pauseDuringCheatSearch2);
        },
        {}, kNeedsGame);
    c.addToggle(cmd::PauseDuringCheatSearch, appCore.pauseDuringCheatSearch2);
    c.add(
        cmd::ViewCheatList,
        [hooks](int) {
            if (hooks.showDialog) hooks.showDialog(CommandDialog::CheatList);
        },
        {}, kNeedsGame);
    c.add(
        cmd::LoadCheatList,
        [hooks](int) {
            const ChosenFile chosen = choose(hooks, cheatListChoice(false));
            if (!chosen.path.empty()) readCheatListFile(chosen.path);
        },
        {}, kNeedsGame);
    c.add(
        cmd::SaveCheatList,
        [hooks](int) {
            const ChosenFile chosen = choose(hooks, cheatListChoice(true));
            if (!chosen.path.empty()) writeCheatListFile(chosen.path);
        },
        {}, kNeedsGame);
    c.addToggle(cmd::AutoSaveLoadCheatList, appCore.autoSaveCheatList);
    c.add(
        cmd::ImportSharkCodeFile,
        [hooks](int) {
            FileChoice choice;
            // Machine kind 1 is the Game Boy, which gets its own file filter; other kinds use 118.
            choice.filterId = machineKind == 1 ? 113 : 118;
            choice.titleId = 114;
            const ChosenFile chosen = choose(hooks, choice);
            if (chosen.path.empty()) return;
            zeroPlaybackBuffer();
            // The user is asked before the entered codes can be touched.
            if (!hooks.askOkCancel ||
                !hooks.askOkCancel(loadResourceString(117), loadResourceString(116)))
                return;
            // Reached only with a chosen path and a confirmed question. When no askOkCancel hook
            // is set, nothing is imported.
            importCheatCodeFile(chosen.path);
        },
        {}, kNeedsGame);
    // The mark shows that cheats are off; the tables stay as they are.
    c.add(
        cmd::DisableAllCheats, [](int) { cheatsEnabled = cheatsEnabled ? 0 : 1; },
        [](int, CommandUiState& s) { s.checked = !cheatsEnabled; }, kCheckable);
}
