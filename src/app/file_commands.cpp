/*
 * Registers the File menu's handlers and carries a game's path from wherever it was picked to the
 * loader. The dialog, the recent list and a dropped file each put the path into
 * appCore.romFileName before openRomFile runs, since that call is given no path of its own.
 * Everything that needs a window goes through the hooks, and a hook that is not set makes its
 * command do nothing. Handlers copy the hooks, so the caller's object need not outlive the table.
 */
#include "app/file_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/movie_commands.h"
#include "app/preferences.h"
#include "app/ram_search.h"
#include "app/ram_tool_commands.h"
#include "app/ram_watch.h"
#include "app/rom_session.h"
#include "app/screen_messages.h"
#include "services/shell_services.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

// A dot counts only after the last slash, so "/games.old/mario" has no extension while
// "/games/Mario.GBA" gives ".gba". The dot is part of the result, and only A to Z are lowered.
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return e;
}

void openRecentRom(int id) {
    // An id below RecentRom1 would wrap to a huge unsigned number, so the single comparison that
    // follows rejects both ends of the range.
    const size_t n = size_t(id - cmd::RecentRom1);
    if (n >= appCore.recentRoms.size() || appCore.recentRoms[n].empty()) return;
    appCore.romFileName = appCore.recentRoms[n];
    openRomFile(false);
}

// The pause has to be lifted for a frame to run at all. While frameStepPending is set,
// finishFrontEndFrame keeps the playback rate at normal whatever the throttle says.
void frameAdvance() {
    emulationPaused = 0;
    restartSoundBuffer();
    soundStartPending = 0;
    frameStepPending = 1;
}

} // namespace

bool chooseRomFile(const CommandHooks& hooks, bool gameBoy) {
    if (!hooks.chooseFile) return false;
    int filterIndex = readIntPreference("selectedFilter", 0);
    if (filterIndex < 0 || filterIndex > 2) filterIndex = 0;
    const std::string key = gameBoy ? "gbromDir" : "romDir";
    std::string directory = readTextPreference(key, "");
    // Taken before the fallbacks below fill the folder in: the chosen folder is stored only when
    // this kind of game had none, and one already set is never overwritten here.
    const bool storeDirectory = directory.empty();
    if (directory.empty()) directory = readTextPreference(gameBoy ? "romDir" : "gbromDir", "");
    if (directory.empty()) directory = appCore.programDirectory;
    FileChoice choice;
    choice.filterId = 104;
    choice.filterIndex = filterIndex;
    choice.defaultExtension = "ROM";
    choice.initialDirectory = directory;
    choice.titleId = 84;
    const ChosenFile chosen = hooks.chooseFile(choice);
    // Cancelling leaves before any write, so the preferences and the current romFileName stay as
    // they were.
    if (chosen.path.empty()) return false;
    writeIntPreference("selectedFilter", chosen.filterIndex);
    appCore.romFileName = chosen.path;
    if (storeDirectory) writeTextPreference(key, getPathDirectory(appCore.romFileName));
    return true;
}

bool openDroppedFile(const std::string& path) {
    silenceSoundBuffer();
    const std::string ext = lowerExtension(path);
    if (ext == ".wch") {
        openDroppedWatchList(path);
        return false;
    }
    // Scripts and movies are opened by their own windows, which are not here.
    if (ext == ".lua" || ext == ".zuf") return false;
    appCore.romFileName = path;
    return openRomFile(false);
}

void addFileCommands(CommandTable& c, const CommandHooks& hooks) {
    c.add(cmd::OpenGbaRom, [hooks](int) {
        if (chooseRomFile(hooks, false)) openRomFile(false);
    });
    c.add(cmd::OpenGbxRom, [hooks](int) {
        if (chooseRomFile(hooks, true)) openRomFile(false);
    });
    c.addRange(cmd::RecentRom1, cmd::RecentRom10, openRecentRom, [](int id, CommandUiState& s) {
        bool enabled = false;
        // recentItemText counts from 1, openRecentRom's index from 0.
        s.setText(recentItemText(id - cmd::RecentRom1 + 1, enabled));
        s.enabled = enabled;
    });
    c.add(cmd::ClearRecentRoms, [hooks](int) {
        // Without a way to ask, the list is kept.
        if (hooks.askYesNo &&
            hooks.askYesNo("Really clear your recent ROMs list?", loadResourceString(116)))
            appCore.recentRoms.clear();
    });
    c.addToggle(cmd::LockRecentRoms, appCore.recentFreeze);

    c.add(
        cmd::Pause, [](int) { setEmulationPaused(!emulationPaused); },
        [](int, CommandUiState& s) { s.checked = emulationPaused != 0; }, kCheckable);
    c.add(
        cmd::FrameAdvance, [](int) { frameAdvance(); }, {}, kNeedsGame);
    c.addToggle(cmd::FrameAdvanceAccountsForLag, nextframeAccountForLag);
    c.add(
        cmd::Reset, [](int) { resetGameCommand(); }, {}, kNeedsGame);
    c.add(
        cmd::Close,
        [](int) {
            // A changed watch list is asked for first; Cancel keeps the game running.
            if (closeRamTools()) closeRomFile(false);
        },
        {}, kNeedsGame);
    c.add(
        cmd::RomInformation,
        [hooks](int) {
            if (hooks.showDialog) hooks.showDialog(CommandDialog::RomInformation);
        },
        {}, kNeedsGame);
    c.add(cmd::Exit, [hooks](int) {
        // A false answer leaves the program running with the watch list still marked as changed.
        if (!askSaveWatchChanges()) return;
        // Answered: the window's close does not ask a second time.
        watchesModified = false;
        if (hooks.closeWindow) hooks.closeWindow();
    });
}
