// The main window's save-state, battery, snapshot and screenshot commands: the File menu's
// Load Game, Save Game and Current Slot submenus and Tools > Screenshot Capture. The work
// is in state_slots and game_data_commands; here are the menu rules, the file dialogs and
// the confirmations.
#include <wx/msgdlg.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/accelerator_keys.h"
#include "app/dialogs/ExportGSASnapshot.h"
#include "app/dialogs/FileDlg.h"
#include "app/game_data_commands.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/shell_ports.h"
#include "app/state_slots.h"
#include "app/wx/MainWnd.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

// Binds the state, battery, snapshot and screenshot menu items to the functions that do the work.
// Slot items turn their id into a slot number and rebuild their own text and enabled state
// whenever the menu asks. File items build a FileChoice, run it through chooseFile and go on only
// with a non-empty path; the imports then ask for confirmation as well. Most items depend on a
// running game, tested through romRunning.
bool romRunning() {
    return romLoaded != 0;
}

// An item's new text keeps its shortcut text.
void setItemText(int id, CommandUiState& s, const std::string& text) {
    const std::string keys = acceleratorText(id);
    // In a wxWidgets menu label the part after the tab is the shortcut, so an item without keys
    // must get no tab.
    s.setText(keys.empty() ? text : text + "\t" + keys);
}

// A full-screen display shows its plain surface before a dialog covers it.
void prepareForDialog() {
    // Modes above 3 are the full-screen ones. The port is tested last because it may not be set.
    if (appCore.videoMode > 3 && appCore.tripleBuffering && shellPorts.display)
        shellPorts.display->yieldToGdi();
}

// Callers fill this by position in a braced list, so the order of the fields is part of its use: a
// new field in the middle would shift the values behind it. The filter and title are string
// resource ids, turned into text in chooseFile.
struct FileChoice {
    std::string initialName;
    int filterId;
    int filterIndex;
    const char* defaultExtension;
    std::vector<std::string> extensions;
    std::string initialDirectory;
    int titleId;
    bool save;
};

// The chosen path, or empty when the dialog was cancelled; filterIndex gets the type chosen.
std::string chooseFile(wxWindow* parent, const FileChoice& c, int* filterIndex = nullptr) {
    prepareForDialog();
    const std::string filter = loadResourceString(c.filterId);
    const std::string title = loadResourceString(c.titleId);
    // The save flag is passed twice, the second time inverted, so an open dialog gets false and
    // true where a save dialog gets true and false.
    FileDlg dialog(parent, c.initialName.c_str(), filter.c_str(), c.filterIndex, c.defaultExtension,
                   c.extensions, c.initialDirectory.c_str(), title.c_str(), c.save, !c.save);
    // Any result other than 1 counts as cancelled. The caller's filterIndex is then left as it
    // was, so it means something only together with a non-empty path.
    if (dialog.runFileDialog() != 1) return {};
    if (filterIndex) *filterIndex = dialog.getFilterIndex();
    return dialog.getPathName();
}

// Importing replaces the save memory and resets the game: asked first.
bool confirmImport(wxWindow* parent) {
    // The playback buffer is zeroed before the box opens, since the box holds up this command
    // until it is answered.
    zeroPlaybackBuffer();
    wxMessageDialog box(parent, wxString::FromUTF8(loadResourceString(115)),
                        wxString::FromUTF8(loadResourceString(116)),
                        wxOK | wxCANCEL | wxICON_QUESTION);
    return box.ShowModal() == wxID_OK;
}

// The key names the configured folder, such as saveDir, and the suffix is the file's extension
// with its dot; the name comes from the loaded game.
std::string gameFile(const char* key, const char* suffix) {
    return buildGameFilePath(appCore.loadedRomFileName, key, suffix);
}

} // namespace

void MainWnd::registerStateCommands() {
    CommandTable& c = commands;
    const auto whenRom = [](int, CommandUiState& s) { s.enabled = romRunning(); };
    // The flag is captured by reference and used long after this function has returned, so only
    // objects that live as long as the command table may be passed, as the appCore members below
    // are.
    const auto toggle = [this, &c](int id, bool& flag) {
        checkItems_.insert(id);
        c.add(
            id, [&flag](int) { flag = !flag; },
            [&flag](int, CommandUiState& s) { s.checked = flag; });
    };

    // ---- Slots
    c.addRange(
        40045, 40054, [](int id) { loadStateSlot(id - 40044); },
        [](int id, CommandUiState& s) {
            // Slot functions count from 1, so the base is one less than the first id: 40045 gives
            // slot 1 and 40054 gives slot 10.
            setItemText(id, s, formatSlotMenuText(id - 40044));
            s.enabled = stateSlotReadable(id - 40044);
        });
    // Saving uses base 40034, so 40035 is slot 1. Unlike loading, it does not need a readable
    // slot, only a running game.
    c.addRange(
        40035, 40044, [](int id) { saveStateSlot(id - 40034); },
        [](int id, CommandUiState& s) {
            setItemText(id, s, formatSlotMenuText(id - 40034));
            s.enabled = romRunning();
        });
    for (int id = 40440; id <= 40449; id++)
        checkItems_.insert(id);
    // Here two bases are needed. The stored current slot counts from 0 but the text counts from 1,
    // so 40443 selects currentSlot 3 and shows the text of slot 4.
    c.addRange(
        40440, 40449, [](int id) { selectStateSlot(id - 40440); },
        [](int id, CommandUiState& s) {
            setItemText(id, s, formatSlotMenuText(id - 40439));
            s.checked = appCore.currentSlot == id - 40440;
        });
    // The stored slot counts from 0, so one is added: currentSlot 3 loads slot 4. It is read when
    // the command runs, not when it is registered.
    c.add(
        40423, [](int) { loadStateSlot(appCore.currentSlot + 1); },
        [](int id, CommandUiState& s) {
            setItemText(id, s, currentSlotItemText());
            s.enabled = stateSlotStatusReadable(appCore.currentSlot + 1);
        });
    c.add(
        40427, [](int) { saveStateSlot(appCore.currentSlot + 1); },
        [](int id, CommandUiState& s) {
            setItemText(id, s, currentSlotItemText());
            s.enabled = romRunning();
        });
    c.add(
        40420, [](int) { loadMostRecentStateSlot(); },
        [](int id, CommandUiState& s) {
            setItemText(id, s, mostRecentSlotItemText());
            // Slot numbers start at 1, which leaves 0 free to mean that there is no recent state
            // to load.
            s.enabled = mostRecentStateSlot() != 0;
        });
    c.add(
        40429, [](int) { saveOldestStateSlot(); },
        [](int id, CommandUiState& s) {
            setItemText(id, s, oldestSlotItemText());
            s.enabled = romRunning();
        });
    c.add(
        40430, [](int) { increaseCurrentSlot(); },
        [](int id, CommandUiState& s) { setItemText(id, s, increaseSlotItemText()); });
    c.add(
        40416, [](int) { decreaseCurrentSlot(); },
        [](int id, CommandUiState& s) { setItemText(id, s, decreaseSlotItemText()); });
    toggle(40424, appCore.loadMakesCurrent);
    toggle(40431, appCore.loadMakesRecent);
    toggle(40428, appCore.saveMakesCurrent);
    toggle(40393, appCore.autoLoadMostRecent);
    toggle(42405, appCore.showSlotTime);

    // ---- State files
    c.add(
        40019,
        [this](int) {
            // The name offered is the game's own .sgm file in the saveDir folder. A cancelled
            // dialog gives an empty path and nothing is loaded.
            const std::string path = chooseFile(this, {gameFile("saveDir", ".sgm"),
                                                       105,
                                                       0,
                                                       "SGM",
                                                       {".sgm"},
                                                       getConfiguredDirectory("saveDir"),
                                                       85,
                                                       false});
            if (!path.empty()) loadStateFromChosenFile(path);
        },
        whenRom);
    c.add(
        57603,
        [this](int) {
            // This is the same choice as for loading, title included; only the last value differs
            // and makes it a save dialog.
            const std::string path = chooseFile(this, {gameFile("saveDir", ".sgm"),
                                                       105,
                                                       0,
                                                       "SGM",
                                                       {".sgm"},
                                                       getConfiguredDirectory("saveDir"),
                                                       85,
                                                       true});
            if (!path.empty()) saveStateToChosenFile(path);
        },
        whenRom);

    // ---- Battery, snapshots, screenshot
    c.add(
        40116,
        [this](int) {
            const std::string path = chooseFile(this, {gameFile("batteryDir", ".sav"),
                                                       110,
                                                       0,
                                                       "SAV",
                                                       {".sav"},
                                                       getConfiguredDirectory("batteryDir"),
                                                       111,
                                                       false});
            // The file is picked first and the question follows. Cancelling the file dialog skips
            // the question, and refusing the question leaves the save memory alone.
            if (!path.empty() && confirmImport(this)) importBatteryFile(path);
        },
        whenRom);
    c.add(
        40115,
        [this](int) {
            // The filter follows the machine: 112 when machineKind is 1, otherwise 108. No name,
            // extension or folder is suggested, because the snapshot need not be named after the
            // game.
            const std::string path =
                chooseFile(this, {"", machineKind == 1 ? 112 : 108, 0, "", {}, "", 109, false});
            if (!path.empty() && confirmImport(this)) importSharkSnapshotFile(path);
        },
        whenRom);
    c.add(
        40118,
        [this](int) {
            // Exporting also accepts .dat as an extension and starts on filter 1, where the import
            // passes filter 0.
            const std::string path = chooseFile(this, {gameFile("batteryDir", ".sav"),
                                                       110,
                                                       1,
                                                       "SAV",
                                                       {".sav", ".dat"},
                                                       getConfiguredDirectory("batteryDir"),
                                                       111,
                                                       true});
            if (!path.empty()) exportBatteryFile(path);
        },
        whenRom);
    c.add(
        40163,
        [this](int) {
            // The refusal is tested before a dialog opens, so nobody picks a file name for an
            // export that cannot go ahead.
            if (refuseSharkSnapshotExport()) return;
            // Offered in the program's folder, as the snapshot belongs to no game folder.
            const std::string suggested = gameFile("batteryDir", ".sps");
            // Only the name after the last slash is kept: "/saves/game.sps" has its last slash at
            // 6, so substr(7) gives "game.sps". A path without a slash is used whole.
            const size_t cut = suggested.find_last_of('/');
            const std::string name =
                joinPath(appCore.programDirectory,
                         cut == std::string::npos ? suggested : suggested.substr(cut + 1));
            const std::string path =
                chooseFile(this, {name, 108, 1, "SPS", {".sps"}, "", 109, true});
            if (path.empty()) return;
            // The chosen path and the snapshot's title are handed to a second dialog; this command
            // itself writes nothing.
            ExportGSASnapshot dialog(path, sharkSnapshotTitle(), this);
            // Exporting is offered only for machineKind 0, while the import above is open to both
            // filters.
            dialog.ShowModal();
        },
        [](int, CommandUiState& s) { s.enabled = romRunning() && machineKind == 0; });
    c.add(
        40104,
        [this](int) {
            // The preferred format sets the suggested suffix, the starting filter and the default
            // extension together: captureFormat 1 gives .bmp, filter 2 and BMP, and other values
            // give .png, filter 1 and PNG.
            const bool bmp = appCore.captureFormat == 1;
            int chosenType = 0;
            const std::string path = chooseFile(this,
                                                {gameFile("captureDir", bmp ? ".bmp" : ".png"),
                                                 107,
                                                 bmp ? 2 : 1,
                                                 bmp ? "BMP" : "PNG",
                                                 {".png", ".bmp"},
                                                 getConfiguredDirectory("captureDir"),
                                                 91,
                                                 true},
                                                &chosenType);
            // The user may switch the type inside the dialog, so the filter finally chosen is
            // passed on with the path instead of the preferred format.
            if (!path.empty()) saveChosenScreenshot(path, chosenType);
        },
        whenRom);
}
