/*
 * Moves save data and pictures between the running game and files the user chose, and reports the
 * outcome. Work that depends on the machine goes through activeMachine or a test of machineKind,
 * with a missing operation treated like a failed one. For a snapshot export, the title and
 * description helpers supply default texts, and the length check is separate from
 * exportSharkSnapshotFile, which does not check lengths itself.
 */
#include "app/game_data_commands.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/AppCore.h"
#include "app/error_box.h"
#include "app/language.h"
#include "app/screen_messages.h"
#include "gb/gb_battery.h"
#include "gba/eeprom.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/shark_snapshot.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

bool importBatteryFile(const std::string& path) {
    // The tests run left to right, so the loader is called only with a game present and a loader
    // set; all three failures give the same message.
    if (!romLoaded || !activeMachine.loadBatteryFile ||
        !activeMachine.loadBatteryFile(path.c_str())) {
        showErrorBox(6, "Cannot open file %s", path.c_str());
        return false;
    }
    // A recorded movie must see the reset in its input, or it would not replay.
    if (isMovieRecording())
        movieResetRequested = 1;
    else if (activeMachine.reset)
        activeMachine.reset();
    return true;
}

bool exportBatteryFile(const std::string& path) {
    bool ok = false;
    // Game Boy saves go through their own writer, chosen by type. With no game loaded, ok stays
    // false and the error box appears.
    if (romLoaded && machineKind == 1)
        ok = gbWriteBatteryByType(path.c_str(), false);
    else if (romLoaded && activeMachine.saveBatteryFile)
        ok = activeMachine.saveBatteryFile(path.c_str());
    if (!ok) showErrorBox(16, "Error creating file %s", path.c_str());
    return ok;
}

bool importSharkSnapshotFile(const std::string& path) {
    if (!romLoaded) return false;
    // Comparing this count afterwards tells whether the importer already reported its failure, so
    // the user does not get two boxes for one file.
    const int boxes = errorBoxesShown;
    if (machineKind == 1 ? gbImportSharkSnapshot(path.c_str())
                         : gbaImportSharkSnapshot(path.c_str()))
        return true;
    // The importers refuse a cut file without a word: say which.
    if (errorBoxesShown == boxes) {
        std::error_code error;
        // When the size cannot be read, error is set and the file is reported as damaged rather
        // than empty.
        const bool empty = std::filesystem::file_size(path, error) == 0 && !error;
        showErrorBox(0,
                     empty ? "The snapshot file %s is empty."
                           : "The snapshot file %s is cut short or damaged.",
                     path.c_str());
    }
    return false;
}

bool refuseSharkSnapshotExport() {
    // True means the export is refused and the user has been told, so the caller should stop
    // there.
    if (!eepromSeen) return false;
    showErrorBox(131, "EEPROM saves cannot be exported");
    return true;
}

std::string sharkSnapshotTitle() {
    if (!romBuffer) return {};
    const char* title = reinterpret_cast<const char*>(romBuffer + 0xA0);
    size_t n = 0;
    // A title that fills all 12 bytes has no terminating zero, so the length is bounded here and
    // passed on explicitly.
    while (n < 12 && title[n])
        n++;
    return std::string(title, n);
}

std::string defaultSharkSnapshotDescription() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[100], time[100];
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so it is made
    // an empty string.
    if (!std::strftime(date, sizeof date, "%x", &local)) date[0] = 0;
    if (!std::strftime(time, sizeof time, "%X", &local)) time[0] = 0;
    return std::string(date) + " " + time;
}

int sharkSnapshotTextLimit(int text) {
    // The number is the position in overlongSharkSnapshotText's array: 0 title, 1 description, 2
    // notes. Title and description share a limit.
    return text == 2 ? kSharkMaxNotesBytes : kSharkMaxTitleBytes;
}

int overlongSharkSnapshotText(const std::string& title, const std::string& description,
                              const std::string& notes) {
    const std::string* texts[3] = {&title, &description, &notes};
    // Sizes are bytes, not characters, so accented text reaches the limit sooner. The first text
    // that is too long is returned, and one exactly at the limit passes.
    for (int i = 0; i < 3; i++)
        if (int(texts[i]->size()) > sharkSnapshotTextLimit(i)) return i;
    return -1;
}

bool exportSharkSnapshotFile(const std::string& path, const std::string& title,
                             const std::string& description, const std::string& notes) {
    if (gbaExportSharkSnapshot(path.c_str(), title.c_str(), description.c_str(), notes.c_str()))
        return true;
    showErrorBox(16, "Error creating file %s", path.c_str());
    return false;
}

void saveChosenScreenshot(const std::string& path, int filterIndex) {
    // Only index 2 picks BMP; any other value falls to PNG. A machine without the chosen writer
    // saves nothing and shows no message.
    bool (*save)(const char*) =
        filterIndex == 2 ? activeMachine.saveBmpScreenshot : activeMachine.savePngScreenshot;
    // A failed write has told the user why; only a written picture says it was captured.
    if (save && save(path.c_str())) postTimedMessage(loadResourceString(92));
}
