#include "app/state_commands.h"

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/command_ids.h"
#include "app/game_data_commands.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/state_slots.h"
#include "services/system.h"

namespace {

std::string chosenPath(const CommandHooks& hooks, const FileChoice& choice) {
    return hooks.chooseFile ? hooks.chooseFile(choice).path : std::string();
}

// Importing replaces the save memory and resets the game: asked first.
bool confirmImport(const CommandHooks& hooks) {
    return hooks.askOkCancel && hooks.askOkCancel(loadResourceString(115), loadResourceString(116));
}

void exportSharkSnapshot(const CommandHooks& hooks) {
    if (refuseSharkSnapshotExport()) return;
    // Offered in the program's folder, as the snapshot belongs to no game folder.
    const std::string suggested =
        buildGameFilePath(appCore.loadedRomFileName, "batteryDir", ".sps");
    const size_t cut = suggested.find_last_of('/');
    FileChoice choice;
    choice.initialName = joinPath(appCore.programDirectory,
                                  cut == std::string::npos ? suggested : suggested.substr(cut + 1));
    choice.filterId = 108;
    choice.filterIndex = 1;
    choice.defaultExtension = "SPS";
    choice.extensions = {".sps"};
    choice.titleId = 109;
    choice.save = true;
    const std::string path = chosenPath(hooks, choice);
    if (!path.empty() && hooks.exportSharkSnapshot)
        hooks.exportSharkSnapshot(path, sharkSnapshotTitle());
}

} // namespace

FileChoice gameFileChoice(const char* directoryKey, const char* suffix, int filterId, int titleId,
                          bool save) {
    FileChoice choice;
    choice.initialName = buildGameFilePath(appCore.loadedRomFileName, directoryKey, suffix);
    choice.filterId = filterId;
    choice.initialDirectory = getConfiguredDirectory(directoryKey);
    choice.titleId = titleId;
    choice.save = save;
    return choice;
}

void addStateCommands(CommandTable& c, const CommandHooks& hooks) {
    // ---- Slots
    c.addRange(
        cmd::LoadSlot1, cmd::LoadSlot10, [](int id) { loadStateSlot(id - cmd::LoadSlot1 + 1); },
        [](int id, CommandUiState& s) {
            s.setText(formatSlotMenuText(id - cmd::LoadSlot1 + 1));
            s.enabled = stateSlotReadable(id - cmd::LoadSlot1 + 1);
        });
    c.addRange(
        cmd::SaveSlot1, cmd::SaveSlot10, [](int id) { saveStateSlot(id - cmd::SaveSlot1 + 1); },
        [](int id, CommandUiState& s) { s.setText(formatSlotMenuText(id - cmd::SaveSlot1 + 1)); },
        kNeedsGame);
    c.addRange(
        cmd::SelectSlot1, cmd::SelectSlot10, [](int id) { selectStateSlot(id - cmd::SelectSlot1); },
        [](int id, CommandUiState& s) {
            s.setText(formatSlotMenuText(id - cmd::SelectSlot1 + 1));
            s.checked = appCore.currentSlot == id - cmd::SelectSlot1;
        },
        kCheckable);
    c.add(
        cmd::LoadCurrentSlot, [](int) { loadStateSlot(appCore.currentSlot + 1); },
        [](int, CommandUiState& s) {
            s.setText(currentSlotItemText());
            s.enabled = stateSlotStatusReadable(appCore.currentSlot + 1);
        });
    c.add(
        cmd::SaveCurrentSlot, [](int) { saveStateSlot(appCore.currentSlot + 1); },
        [](int, CommandUiState& s) { s.setText(currentSlotItemText()); }, kNeedsGame);
    c.add(
        cmd::LoadMostRecentSlot, [](int) { loadMostRecentStateSlot(); },
        [](int, CommandUiState& s) {
            s.setText(mostRecentSlotItemText());
            s.enabled = mostRecentStateSlot() != 0;
        });
    c.add(
        cmd::SaveOldestSlot, [](int) { saveOldestStateSlot(); },
        [](int, CommandUiState& s) { s.setText(oldestSlotItemText()); }, kNeedsGame);
    c.add(
        cmd::IncreaseCurrentSlot, [](int) { increaseCurrentSlot(); },
        [](int, CommandUiState& s) { s.setText(increaseSlotItemText()); });
    c.add(
        cmd::DecreaseCurrentSlot, [](int) { decreaseCurrentSlot(); },
        [](int, CommandUiState& s) { s.setText(decreaseSlotItemText()); });
    c.addToggle(cmd::MakeCurrentOnLoad, appCore.loadMakesCurrent);
    c.addToggle(cmd::MakeRecentOnLoad, appCore.loadMakesRecent);
    c.addToggle(cmd::MakeCurrentOnSave, appCore.saveMakesCurrent);
    c.addToggle(cmd::AutoLoadMostRecent, appCore.autoLoadMostRecent);
    c.addToggle(cmd::ShowSlotTimestamps, appCore.showSlotTime);

    // ---- State files
    for (const bool save : {false, true})
        c.add(
            save ? cmd::SaveStateToFile : cmd::LoadStateFromFile,
            [hooks, save](int) {
                FileChoice choice = gameFileChoice("saveDir", ".sgm", 105, 85, save);
                choice.defaultExtension = "SGM";
                choice.extensions = {".sgm"};
                const std::string path = chosenPath(hooks, choice);
                if (path.empty()) return;
                if (save)
                    saveStateToChosenFile(path);
                else
                    loadStateFromChosenFile(path);
            },
            {}, kNeedsGame);

    // ---- Battery and snapshots
    c.add(
        cmd::ImportBatteryFile,
        [hooks](int) {
            FileChoice choice = gameFileChoice("batteryDir", ".sav", 110, 111, false);
            choice.defaultExtension = "SAV";
            choice.extensions = {".sav"};
            const std::string path = chosenPath(hooks, choice);
            if (!path.empty() && confirmImport(hooks)) importBatteryFile(path);
        },
        {}, kNeedsGame);
    c.add(
        cmd::ImportSharkSnapshot,
        [hooks](int) {
            FileChoice choice;
            choice.filterId = machineKind == 1 ? 112 : 108;
            choice.titleId = 109;
            const std::string path = chosenPath(hooks, choice);
            if (!path.empty() && confirmImport(hooks)) importSharkSnapshotFile(path);
        },
        {}, kNeedsGame);
    c.add(
        cmd::ExportBatteryFile,
        [hooks](int) {
            FileChoice choice = gameFileChoice("batteryDir", ".sav", 110, 111, true);
            choice.filterIndex = 1;
            choice.defaultExtension = "SAV";
            choice.extensions = {".sav", ".dat"};
            const std::string path = chosenPath(hooks, choice);
            if (!path.empty()) exportBatteryFile(path);
        },
        {}, kNeedsGame);
    c.add(
        cmd::ExportSharkSnapshot, [hooks](int) { exportSharkSnapshot(hooks); },
        [](int, CommandUiState& s) { s.enabled = machineKind == 0; }, kNeedsGame);
}
