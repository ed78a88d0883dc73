/*
 * Works out where a loaded game's side files live and passes those paths to the code that reads or
 * writes them. Path building meets in buildGameFilePath, which takes a folder from
 * getConfiguredDirectory and chooses a base name from the logical ROM name. The battery functions
 * then call activeMachine's operations, and the cheat functions choose by machineKind. Building a
 * path is not passive: it can store a preference and create a folder. An empty ROM name yields an
 * empty path.
 */
#include "app/game_files.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/error_box.h"
#include "app/language.h"
#include "app/preferences.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "gba/machine_ops.h"
#include "services/cheats/cheat_devices.h"
#include "services/cheats/gb_cheats.h"
#include "services/cheats/gba_cheats.h"
#include "services/movie/movie_engine.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"
#include "services/system.h"

int (*codeFileGameChooser)(const std::string&, int) = nullptr;

namespace {

// A null folder marks a key without a default: its value may stay empty, and its folder is neither
// stored nor created here.
struct DirectoryDefault {
    const char* key;
    const char* folder;
};
// Also the lookup order of resolveFilePath (after the program directory).
constexpr DirectoryDefault kDirectories[] = {
    {"romDir", nullptr},       {"gbromDir", nullptr},    {"batteryDir", "battery"},
    {"saveDir", "save"},       {"moviesDir", "movies"},  {"cheatsDir", "cheats"},
    {"luaDir", "lua"},         {"ipsDir", "ips"},        {"aviRecordDir", "avi"},
    {"soundRecordDir", "wav"}, {"captureDir", "screen"}, {"watchDir", "watches"},
};

// Both kinds count on every platform, since a logical name may hold backslashes, as the debugger's
// "\gnu_stub" does.
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The text after the last of the given characters.
std::string afterLast(const std::string& text, const char* characters) {
    const size_t cut = text.find_last_of(characters);
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Cuts at the last dot only, so "Game.v1.gba" gives "Game.v1". Pass a bare file name: in a whole
// path without an extension, a dot in a folder name would be taken for the cut.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// One file name inside a folder: separators become '_' so nothing climbs out.
std::string inFolder(const std::string& folder, std::string name) {
    for (char& c : name)
        if (isSeparator(c)) c = '_';
    return folder + "/" + name;
}

// The default folders sit beside the preferences file: the program's folder when that is
// writable, else the user's settings folder, so battery files and states always have a
// place to go.
std::string settingsFolder() {
    const std::string dir = parentDirectory(appCore.preferencesPath);
    return dir.empty() ? appCore.programDirectory : dir;
}

// Only joins text: ".." and links are left as they are.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string cwd(4096, '\0');
    // A working directory too long for the buffer makes getcwd fail, and the path then stays
    // relative.
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    // The buffer is 4096 zero bytes long; without this cut the zeros behind the directory would
    // end up in the middle of the joined path.
    cwd.resize(cwd.find('\0'));
    return joinPath(cwd, path);
}

} // namespace

std::string getConfiguredDirectory(const std::string& key) {
    std::string dir = readTextPreference(key, "");
    // A lone "/" is kept. Stripped, it would become empty and be replaced by the default folder.
    if (dir.size() > 1 && isSeparator(dir.back())) dir.pop_back();
    const char* folder = nullptr;
    bool known = false;
    for (const DirectoryDefault& d : kDirectories)
        if (key == d.key) {
            known = true;
            folder = d.folder;
        }
    // Leaves before the default is filled in and before makeDirectory, so an unset ROM folder
    // stays unset.
    if (known && !folder) return dir;
    if (dir.empty()) {
        const std::string base = settingsFolder();
        dir = folder ? joinPath(base, folder) : base;
        // From now on the key is not empty, so later calls keep this folder even if settingsFolder
        // would answer differently.
        writeTextPreference(key, dir);
    }
    fileSystem().makeDirectory(dir); // a failure shows when the file itself fails
    return dir;
}

std::string stripArchiveMember(const std::string& logicalName) {
    return logicalName.substr(0, logicalName.find('|'));
}

std::string getPathDirectory(const std::string& path) {
    const std::string disk = stripArchiveMember(path);
    const size_t cut = disk.find_last_of("/\\");
    if (cut == std::string::npos) return disk;
    // For "/game.gba" the cut is at 0, and the root itself is returned instead of an empty string.
    if (cut == 0) return disk.substr(0, 1);
    return disk.substr(0, cut);
}

bool fileExists(const std::string& path) {
    return !path.empty() && fileSystem().fileExists(path);
}

// For "P.zip|G.gba" and ".sav" the candidates are a = G.sav and b = P.sav. With filenamePreference
// set, the result is a, whether or not it exists. With 0 it is b if that exists, else a if that
// exists, else b for a new file, so a save made under the member's name is still found. A plain
// ROM name has only a.
std::string buildGameFilePath(const std::string& logicalName, const std::string& key,
                              const std::string& suffix) {
    if (logicalName.empty()) return "";
    const std::string dir = getConfiguredDirectory(key);
    // Folders inside the archive are dropped as well: "P.zip|roms/G.gba" gives "G".
    const std::string memberBase = withoutExtension(afterLast(logicalName, "|\\/"));
    const std::string a = inFolder(dir, memberBase + suffix);
    const bool byMember = appCore.filenamePreference != 0;
    if (byMember && fileExists(a)) return a;
    if (logicalName.find('|') == std::string::npos) return a;
    const std::string archiveBase =
        withoutExtension(afterLast(stripArchiveMember(logicalName), "\\/"));
    const std::string b = inFolder(dir, archiveBase + suffix);
    if (byMember) return a;
    if (fileExists(b)) return b;
    if (fileExists(a)) return a;
    return b;
}

void resolveFilePath(std::string& path) {
    if (path.empty()) return;
    if (fileExists(path)) {
        path = absolute(path);
        return;
    }
    std::string candidate = joinPath(appCore.programDirectory, path);
    if (fileExists(candidate)) {
        path = absolute(candidate);
        return;
    }
    // The search goes through getConfiguredDirectory, so a name found in no earlier place also
    // stores the default folders it passes and creates them.
    for (const DirectoryDefault& d : kDirectories) {
        candidate = joinPath(getConfiguredDirectory(d.key), path);
        if (fileExists(candidate)) {
            path = absolute(candidate);
            return;
        }
    }
}

void resolvePlayMoviePath() {
    resolveFilePath(appCore.cmdPlayMoviePath);
}

// Slot 3 of "Game.gba" gives "Game3.sgm"; with the movie "run.v2.vbm" and the option on, it gives
// "Game-run-3.sgm". Changing either pattern would orphan the states already on disk.
std::string buildStateSlotPathFor(const std::string& logicalName, int slot,
                                  const std::string& moviePath) {
    std::string suffix = std::to_string(slot) + ".sgm";
    if (!moviePath.empty() && appCore.asscWithSaveState) {
        std::string movieBase = afterLast(moviePath, "/\\");
        movieBase = movieBase.substr(0, movieBase.find('.'));
        suffix = "-" + movieBase + "-" + std::to_string(slot) + ".sgm";
    }
    return buildGameFilePath(logicalName, "saveDir", suffix);
}

std::string buildStateSlotPath(const std::string& logicalName, int slot) {
    std::string moviePath;
    if (currentMovie.state != MOVIE_INACTIVE) moviePath = getMovieFileName();
    return buildStateSlotPathFor(logicalName, slot, moviePath);
}

std::string formatSlotMenuText(int slot) {
    if (!appCore.showSlotTime) return "Slot #&" + std::to_string(slot);
    std::time_t time = 0;
    if (romLoaded) {
        const std::string path = buildStateSlotPath(appCore.loadedRomFileName, slot);
        // A file whose time cannot be read falls through to the dashes, like a missing one.
        if (fileExists(path) && fileSystem().modificationTime(path, time)) {
            std::tm local{};
            localtime_r(&time, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
            return "#&" + std::to_string(slot) + " " + stamp;
        }
    }
    return "#&" + std::to_string(slot) + " ----/--/-- --:--:--";
}

int captureScreenshot(int n) {
    // The observer hears of each request, even when no game is loaded and nothing gets written.
    if (shellPorts.observer) shellPorts.observer->screenshotRequested();
    // The number is padded to three digits but not limited to them: 7 gives "_007" and 1000 gives
    // "_1000".
    const char* format = appCore.captureFormat == 0 ? "_%03d.png" : "_%03d.bmp";
    if (appCore.loadedRomFileName.empty()) return 0;
    std::string path;
    for (;;) {
        path = buildGameFilePath(appCore.loadedRomFileName, "captureDir", formatTextF(format, n));
        if (!fileExists(path)) break;
        // Checked only when the name is taken. Stopping at INT_MAX keeps the increment below from
        // overflowing, and a negative number is not counted up.
        if (n < 0 || n == INT_MAX) {
            showErrorBox(0, "Too many existing files (not less than %d)! Screen capture failed!",
                         n);
            return 0;
        }
        n++;
    }
    // Advanced before the write, so the returned number moves on even if the picture cannot be
    // saved.
    n++;
    // The loaded machine may offer no such operation; the null test below then skips both the
    // write and the message.
    bool (*save)(const char*) = appCore.captureFormat == 0 ? activeMachine.savePngScreenshot
                                                           : activeMachine.saveBmpScreenshot;
    // A failed write has told the user why; only a written picture says it was captured.
    if (save && save(path.c_str())) postTimedMessage(loadResourceString(92));
    return n;
}

std::string batteryFileForRom() {
    return buildGameFilePath(appCore.loadedRomFileName, "batteryDir", ".sav");
}

bool loadBatteryForRom() {
    const std::string path = batteryFileForRom();
    if (!activeMachine.loadBatteryFile) return false;
    const bool ok = activeMachine.loadBatteryFile(path.c_str());
    if (ok) postTimedMessage(loadResourceString(90));
    return ok;
}

void saveBatteryForRom() {
    // Building the path also creates the battery folder if needed, so this comes before the write.
    const std::string path = batteryFileForRom();
    if (activeMachine.saveBatteryFile && !path.empty()) activeMachine.saveBatteryFile(path.c_str());
}

// Uses the error-code forms of the filesystem calls, so a failure ends in an empty result and not
// in an exception.
std::string setBatteryFileAside(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
    // A rename replaces an existing target without asking on POSIX systems, so a free name is
    // needed first or an older backup would be lost.
    const std::string kept = freeBackupName(path);
    if (kept.empty()) return {};
    std::filesystem::rename(path, kept, error);
    return error ? std::string() : kept;
}

namespace {

std::string cheatListFileForRom() {
    return buildGameFilePath(appCore.loadedRomFileName, "cheatsDir", ".clt");
}

// Bytes 0E 00 00 00 give 14. A read past the end gives 0xFFFFFFFF, which both checks in
// importCheatCodeFile reject, so they need no size test of their own. The u8 casts keep bytes from
// 0x80 up from being sign-extended into the higher bits.
u32 readLe32(const std::string& bytes, size_t at) {
    if (at + 4 > bytes.size()) return 0xFFFFFFFFu;
    return u32(u8(bytes[at])) | u32(u8(bytes[at + 1])) << 8 | u32(u8(bytes[at + 2])) << 16 |
           u32(u8(bytes[at + 3])) << 24;
}

} // namespace

void loadCheatListForRom() {
    const std::string path = cheatListFileForRom();
    if (!path.empty()) readCheatListFile(path);
}

void saveCheatListForRom() {
    const std::string path = cheatListFileForRom();
    if (!path.empty()) writeCheatListFile(path);
}

bool readCheatListFile(const std::string& path) {
    // Remembered before loading: if the count is unchanged afterwards, the loader failed without
    // telling the user.
    const int boxes = errorBoxesShown;
    const bool ok =
        machineKind == 1 ? loadGbCheatList(path.c_str()) : loadGbaCheatList(path.c_str());
    if (ok) {
        postTimedMessage(loadResourceString(164));
        return true;
    }
    // A list that is not there is no error (the game has none yet); one that is there but
    // was refused without a word is said to be so.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && errorBoxesShown == boxes)
        showErrorBox(0,
                     size == 0 ? "The cheat list %s is empty."
                               : "The cheat list %s is cut short or damaged.",
                     path.c_str());
    return false;
}

bool writeCheatListFile(const std::string& path) {
    return machineKind == 1 ? saveGbCheatList(path.c_str()) : saveGbaCheatList(path.c_str());
}

bool importCheatCodeFile(const std::string& path) {
    std::string bytes;
    // The bytes serve the checks here; the importers are given the path.
    if (!fileSystem().readFile(path, bytes)) {
        showErrorBox(6, "Cannot open file %s", path.c_str());
        return false;
    }
    // The importers refuse some files without a word (an empty or cut file): say which.
    const int boxes = errorBoxesShown;
    // Returns false so that it can follow an importer behind "||", where it runs only after a
    // failure.
    const auto refused = [&] {
        if (errorBoxesShown == boxes)
            showErrorBox(0,
                         bytes.empty() ? "The code file %s is empty."
                                       : "The code file %s is cut short or damaged.",
                         path.c_str());
        return false;
    };
    if (machineKind == 1) return importGbGameSharkFile(path.c_str()) || refused();
    // The name is stored behind its length, 14. The length test must come first: compare throws
    // when the file has fewer than 4 bytes, and for such a file readLe32 has already failed the
    // test.
    if (readLe32(bytes, 0) != 14 || bytes.compare(4, 14, "SharkPortCODES") != 0) {
        showErrorBox(37, "Unsupported code file %s", path.c_str());
        return false;
    }
    const u32 games = readLe32(bytes, 30);
    // The upper bound keeps the cast to int below positive and also catches a file that ends
    // before the count.
    if (games == 0 || games > 0x7FFFFFFFu) {
        showErrorBox(0, "No game found in code file %s", path.c_str());
        return false;
    }
    // A file with one game keeps index 0 and asks nothing.
    int index = 0;
    // Without a window to ask in, no game is chosen.
    if (games > 1) index = codeFileGameChooser ? codeFileGameChooser(path, int(games)) : -1;
    std::string extension = afterLast(path, ".");
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Without a dot afterLast returns the whole path, so a file named just "XPC" would otherwise
    // count as having that extension.
    const bool xpc = path.find('.') != std::string::npos && extension == "XPC";
    // Nothing imported is never reported as an import.
    if (index == -1) postTimedMessage("Code file import cancelled");
    if (index < 0) return false;
    return importSharkPortFile(path.c_str(), index, xpc) || refused();
}
