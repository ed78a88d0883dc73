/*
 * Opens and closes games and keeps the list of recent ones. openRomFile checks, unpacks and
 * identifies the file while the old game is still loaded, then closes that game, loads and patches
 * the new one, and brings back battery, cheats, video mode and RAM tools in that order. With
 * keepSession the close skips saving the battery and clearing the cheat search. The state lives in
 * appCore and in emulator globals such as romLoaded, which stays 0 from the close until the load
 * has succeeded.
 */
#include "app/rom_session.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/capture_commands.h"
#include "app/cheat_dialogs.h"
#include "app/command_hooks.h"
#include "app/display_text.h"
#include "app/frame_services.h"
#include "app/game_files.h"
#include "app/game_overrides.h"
#include "app/open_game.h"
#include "app/ram_search.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "app/snapshots.h"
#include "app/state_slots.h"
#include "gb/gb_setup.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/flash.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/state_files.h"
#include "services/cheats/cheat_search.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/sound_output.h"
#include "services/system.h"

RomSessionHooks romSessionHooks;

namespace {

void setTitleAfterOpen(int kind) {
    std::string title;
    // The length test ensures that all 15 title bytes, 0x134 to 0x142, lie inside the image.
    if (kind == 1 && gbCartRom && gbCartRomLength > 0x134 + 15)
        title = boundedDisplayText(reinterpret_cast<const char*>(gbCartRom) + 0x134, 15);
    else if (kind == 0 && romBuffer)
        title = boundedDisplayText(reinterpret_cast<const char*>(romBuffer) + 0xA0, 12);
    setMainWindowText(appCore.titlePrefix + " " + title);
}

void runPendingCommandLineWork() {
    AppCore& a = appCore;
    if (a.cmdPlayMoviePending) {
        // Cleared before the call, as with the recordings below, so that a game opened later, or
        // during the call itself, does not start the movie again.
        a.cmdPlayMoviePending = false;
        startMoviePlayback(a.cmdPlayMoviePath.c_str(), a.cmdPlayMovieReadOnly ? 1 : 0);
    }
    if (a.cmdOutputWavPending) {
        a.cmdOutputWavPending = false;
        startWavRecording(a.cmdOutputWavPath);
    }
    if (a.cmdOutputAviPending) {
        a.cmdOutputAviPending = false;
        startAviRecording(installedCommandHooks());
    }
    // -1 means that no pause is wanted; frame 0 is a valid choice.
    if (a.pauseAtFrame >= 0) {
        setMoviePauseFrame(a.pauseAtFrame);
        a.pauseAtFrame = -1;
    }
    if (a.hideMenuFromCommandLine) {
        if (installedCommandHooks().hideMenuBar) installedCommandHooks().hideMenuBar();
        if (shellPorts.window) shellPorts.window->applyVideoMode(a.videoMode);
    }
}

} // namespace

std::string overridesFilePath() {
    return appCore.programDirectory + "/zub-over.ini";
}

void closeRomFile(bool keepSession) {
    AppCore& a = appCore;
    if (romLoaded) {
        // The cheat list and the battery are saved before closeGame below ends the game they
        // belong to.
        if (a.autoSaveCheatList) saveCheatListForRom();
        if (!keepSession) {
            saveBatteryForRom();
            clearCheatSearch();
            a.captureKeyLatched = false;
            a.nextScreenshotNumber = 0;
        }
        closeGame();
    }
    // Stands outside the romLoaded test, so an active movie is stopped even when no game is open.
    if (isMovieActive()) {
        stopMovie(true);
        postScreenMessage(0, "Movie stop", 3000);
    }
    a.frameSearchActive = a.frameSearchInRange = false;
    romLoaded = 0;
    if (romSessionHooks.redraw) romSessionHooks.redraw();
    setMainWindowText(a.titlePrefix);
}

bool openRomFile(bool keepSession) {
    AppCore& a = appCore;
    std::string requested = a.romFileName.substr(0, 2048);
    // A name that opens nothing (a typo on the command line, a moved game) says so, as the
    // loaders do for a file they cannot read.
    const std::string outer = requested.substr(0, requested.find('|'));
    struct stat info {};
    // info starts zeroed, so after a failed stat the directory test is false and errno supplies
    // the reason. A directory passes stat but is refused with EISDIR.
    if (stat(outer.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        showErrorBox(6, "Cannot open file %s",
                     pathWithReason(boundedDisplayText(outer, 1024).c_str(), error).c_str());
        return false;
    }
    std::string logical, onDisk;
    if (!openArchivedFile(requested, logical, onDisk, "rom", romArchiveIgnoreList())) return false;
    const int kind = detectImageKind(onDisk.c_str());
    if (kind < 0) {
        if (!isZipName(onDisk.c_str()))
            showErrorBox(50, "The file \"%s\" is an unsupported type.",
                         boundedDisplayText(logical, 1024).c_str());
        // Only a copy in the private temporary folder is deleted; a file opened straight from the
        // user's own folder stays.
        if (isInPrivateTempFolder(onDisk)) deleteTempFile(onDisk);
        return false;
    }
    // The new game is good enough to load: only now does the running one go.
    const int previousKind = machineKind;
    closeRomFile(keepSession);
    deleteTempFilesOfTag("rom", onDisk);
    a.loadedRomFileName = logical;
    a.romFileName = logical;

    GameSettings settings;
    settings.autoIps = false; // the patch is named by the game-file rule below
    GameOverrides overrides;
    // Read for GBA images only; with a Game Boy image the overrides keep their default values.
    if (kind == 0) overrides = readGameOverrides(overridesFilePath(), readGameCodeSection(onDisk));
    settings.flashSize = overriddenFlashSize(a.flashSize, overrides);
    rtcActive = overriddenRtc(a.rtcEnabled, overrides);
    saveTypeOption = overriddenSaveType(a.saveType, overrides);
    // A movie's power-on restart boots with the BIOS the movie was set up with (the movie
    // dialogs load it or put the built-in one back), not with the "useBios" setting.
    const bool wantBios = keepSession && kind == 0 ? biosFileInUse != 0 : a.useBios;
    const GameBios bios{a.biosFileName.c_str(), wantBios};
    const std::string patch = a.autoIPS ? buildGameFilePath(logical, "ipsDir", ".ips") : "";
    if (kind == 0) {
        if (gbaLoadRom(onDisk.c_str()) == 0) return false;
        gbaSetFlashSize(settings.flashSize);
        if (overrides.mirroringEnabled != -1) gbaMirrorRom(overrides.mirroringEnabled != 0);
        // Patched before startGbaGame, so that the game boots from the patched image.
        if (!patch.empty() && fileExists(patch)) {
            int size = int(kRomSize);
            applyIpsPatch(patch.c_str(), &romBuffer, &size);
        }
        startGbaGame(bios);
    } else {
        if (!openGameFile(onDisk.c_str(), bios, settings)) return false;
        if (!patch.empty() && fileExists(patch)) {
            int size = gbCartRomLength;
            applyIpsPatch(patch.c_str(), &gbCartRom, &size);
            // The patch can change the image's length, and the cartridge was set up for the old
            // one, so it is configured again.
            if (size != gbCartRomLength) {
                gbCartRomLength = size;
                gbConfigureCartridge();
            }
        }
    }
    setTitleAfterOpen(kind);
    if (!soundOff) initSoundOutput();
    loadBatteryForRom();
    // Set only now: the failed loads above return with the 0 that closeRomFile left.
    romLoaded = 1;
    if (a.autoSaveCheatList) loadCheatListForRom();
    pushRecentFile(a.filenamePreference == 0 ? stripArchiveMember(logical) : logical);
    if (shellPorts.window) shellPorts.window->applyVideoMode(a.videoMode);
    if (a.autoHideMenu && a.videoMode > 3 && installedCommandHooks().hideMenuBar)
        installedCommandHooks().hideMenuBar();
    activeFrameSkip = selectActiveFrameSkip();
    // A movie about to start brings its own state.
    if (a.autoLoadMostRecent && !isMovieActive() && !isMovieLoading() && !a.cmdPlayMoviePending)
        loadMostRecentStateSlot();
    presentedFrameCount = 0;
    settleRewindRing();
    a.rewindFrameCounter = a.rewindStoredCount = 0; // the ring's states are the old game's
    a.rewindSnapshotRequest = false;
    // The RAM tools a close shut come back, and the search starts over on the new memory.
    reopenRamTools();
    restartRamSearch();
    // Waits until the game is loaded, because movies and recordings from the command line need it
    // running.
    runPendingCommandLineWork();
    // previousKind was taken before the close, as machineKind may by now describe the new game.
    cheatSearchAfterRomOpen(previousKind, keepSession);
    requestRepaint();
    return true;
}

void pushRecentFile(const std::string& path) {
    AppCore& a = appCore;
    if (a.recentFreeze || path.empty()) return;
    auto& list = a.recentRoms;
    const auto it = std::find(list.begin(), list.end(), path);
    // Already at the front, so nothing moves. The second test matters for an empty list, where
    // begin equals end and the path must still be inserted.
    if (it == list.begin() && it != list.end()) return;
    if (it != list.end()) list.erase(it);
    list.insert(list.begin(), path);
    // The insertion can make the list one entry too long; the oldest, at the end, drops out.
    if (int(list.size()) > kRecentRoms) list.resize(kRecentRoms);
}

std::string recentItemText(int n, bool& enabled) {
    const auto& list = appCore.recentRoms;
    std::string entry = n >= 1 && n <= int(list.size()) ? list[size_t(n - 1)] : "";
    // The ampersand marks the menu key: entries 1 to 9 use their own digit, entry 10 uses 0.
    const std::string prefix = n == 10 ? "1&0 - " : "&" + std::to_string(n) + " - ";
    enabled = !entry.empty();
    if (entry.empty()) return prefix + "No Recent ROM";
    // Keeps what follows the last separator, so an archive entry such as "roms/pack.zip|b.gba"
    // shows as "b.gba".
    const size_t cut = entry.find_last_of("\\|/");
    if (cut != std::string::npos) entry.erase(0, cut + 1);
    entry = boundedDisplayText(entry, 255);
    std::string doubled;
    // A menu takes a lone ampersand as a key mark, so those in the name are doubled: "b&w.gba" as
    // entry 2 becomes "&2 - b&&w.gba".
    for (char c : entry) {
        doubled += c;
        if (c == '&') doubled += '&';
    }
    return prefix + doubled;
}
