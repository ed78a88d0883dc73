/*
 * Keeps the settings in an INI file and moves them between its text keys and the live variables in
 * appCore and the core's globals. locateShellFiles has to run first, because the helpers open the
 * file through profile(), which takes its path from appCore.preferencesPath. restorePreferences
 * then loads the settings through the typed readers, replaces values it can't accept and sets the
 * variables derived from them. storePreferences sends the live values back through the matching
 * writers.
 */
#include "app/preferences.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/ProfileFile.h"
#include "app/language.h"
#include "app/shell_ports.h"
#include "app/snapshots.h"
#include "app/window_geometry.h"
#include "debug/log_categories.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_printer.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/debug_print.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/shell_settings.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

const char kSection[] = "preferences";

// Builds a new ProfileFile on each call, so a changed appCore.preferencesPath takes effect with
// the next read or write.
ProfileFile profile() {
    return ProfileFile(appCore.preferencesPath);
}

// Optional sign, then digits: anything else is not a stored integer.
bool isIntegerText(const std::string& text) {
    // text[0] is defined even for an empty std::string and yields a null character, so both "" and
    // a lone "-" leave i at the length and are refused below.
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); i++)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Any nonzero integer counts as true, so "2" and "-1" do too. The word "true" is not integer text
// and gives the fallback.
bool readBool(const char* key, bool fallback) {
    return readIntPreference(key, fallback ? 1 : 0) != 0;
}

// A value outside lo..hi takes `otherwise`.
int readRanged(const char* key, int fallback, int lo, int hi, int otherwise) {
    // The fallback goes through the range test as well, so a missing key and a bad value can end
    // differently. For emulatorType (fallback 0, range 0 to 5, otherwise 1) a missing key gives 0
    // and a stored 9 gives 1. For throttle the fallback 0 lies below the range 5 to 1000, so a
    // missing key ends as 100.
    const int v = readIntPreference(key, fallback);
    return v < lo || v > hi ? otherwise : v;
}

void writeBool(const char* key, bool value) {
    writeIntPreference(key, value ? 1 : 0);
}

} // namespace

std::string choosePreferencesPath(const std::string& programDirectory) {
    FileSystem& fs = fileSystem();
    // A writable program folder wins, which keeps the settings next to the program; the user's
    // folder is not touched or created then.
    if (fs.isWritableDirectory(programDirectory)) return joinPath(programDirectory, "zub.ini");
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is accepted, since a relative one would depend on the current
    // directory.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        // An unset or empty HOME leads to /tmp/.config.
        const char* home = std::getenv("HOME");
        base = joinPath(home && home[0] ? home : "/tmp", ".config");
    }
    // The parent is made before the folder inside it.
    fs.makeDirectory(base);
    const std::string folder = joinPath(base, "zub");
    fs.makeDirectory(folder);
    return joinPath(folder, "zub.ini");
}

std::string findProgramDirectory() {
    std::string path(4096, '\0');
    for (;;) {
        // readlink adds no terminator and cuts a long path without reporting it. A result that
        // fills the whole buffer may therefore be incomplete, so only a shorter one is accepted;
        // otherwise the buffer doubles, from 4096 to 8192 bytes and so on, and the link is read
        // again.
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return ".";
        if (size_t(n) < path.size()) {
            path.resize(size_t(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string dir = parentDirectory(path);
    return dir.empty() ? "." : dir;
}

void locateShellFiles() {
    // This must come first, because the next line uses the directory to choose the path.
    appCore.programDirectory = findProgramDirectory();
    appCore.preferencesPath = choosePreferencesPath(appCore.programDirectory);
}

const std::string& getPreferencesPath() {
    return appCore.preferencesPath;
}

int readIntPreference(const std::string& key, int fallback) {
    const auto value = profile().find(kSection, key);
    // The whole text is checked before parsing, so "12abc" gives the fallback and not 12.
    if (!value || !isIntegerText(*value)) return fallback;
    return ProfileFile::parseInt(*value);
}

void writeIntPreference(const std::string& key, int value) {
    profile().writeInt(kSection, key, value);
}

std::string readTextPreference(const std::string& key, const std::string& fallback) {
    const auto value = profile().find(kSection, key);
    // An empty stored value counts as missing, so writing "" has the effect of returning the key
    // to its fallback at the next read.
    return value && !value->empty() ? *value : fallback;
}

void writeTextPreference(const std::string& key, const std::string& text) {
    profile().writeString(kSection, key, text);
}

bool readBinaryPreference(const std::string& key, void* buffer, int size) {
    // With no count key the caller's size stands in for it, and the block itself then decides
    // whether the read succeeds.
    const int count = readIntPreference(key + "Count", size);
    // A negative size would match a missing count, so it needs its own test before the cast to
    // size_t turns it into a huge length.
    if (count != size || size < 0) return false;
    return profile().getStruct(kSection, key, buffer, size_t(size));
}

void writeBinaryPreference(const std::string& key, const void* data, int count) {
    // The count and the block are two separate writes under two keys. A negative count is stored
    // as given but with an empty block, and readBinaryPreference refuses such an entry.
    writeIntPreference(key + "Count", count);
    profile().writeStruct(kSection, key, data, size_t(count < 0 ? 0 : count));
}

void removePreference(const std::string& key) {
    profile().removeKey(kSection, key);
}

void readConfigSettings() {
    // One ProfileFile serves the three keys. They go through its own getInt in section "config",
    // not through readIntPreference, which is tied to "preferences".
    const ProfileFile p = profile();
    verboseLogMask = p.getInt("config", "verbose", 0);
    appCore.ddrawDebug = p.getInt("config", "ddrawDebug", 0) != 0;
    appCore.joyDebug = p.getInt("config", "joyDebug", 0) != 0;
}

// ---- The settings table ----------------------------------------------------------------
// Read and written in one fixed order: some keys' handling depends on keys read before.

void restorePreferences() {
    AppCore& a = appCore;

    // Display.
    a.defaultVideoDriver = readBool("defaultVideoDriver", true);
    // The identifier is read even when the default driver is set, but it counts as chosen only if
    // the read succeeded and the default is off. storePreferences derives defaultVideoDriver from
    // that flag, so a block that can't be read brings the default back at the next save.
    const bool guidRead = readBinaryPreference("videoDriverGUID", a.videoDriverGuid, 16);
    a.videoDriverGuidChosen = guidRead && !a.defaultVideoDriver;
    a.fsWidth = readIntPreference("fsWidth", 0);
    a.fsHeight = readIntPreference("fsHeight", 0);
    a.fsColorDepth = readIntPreference("fsColorDepth", 0);
    a.videoMode = readRanged("video", 0, 0, 7, 0);
    // The size keys must be read before this switch, which overrides or checks them. Modes 4 to 6
    // have fixed sizes, so for them the stored numbers are replaced; modes 0 to 3 leave them as
    // read.
    switch (a.videoMode) {
    case 4: a.fsWidth = 320, a.fsHeight = 240, a.fsColorDepth = 16; break;
    case 5: a.fsWidth = 640, a.fsHeight = 480, a.fsColorDepth = 16; break;
    case 6: a.fsWidth = 800, a.fsHeight = 600, a.fsColorDepth = 16; break;
    // Mode 7 uses the stored size, so that size has to be plausible: each side 0 to 4095 and a
    // depth of 16, 24 or 32. A stored depth of 8, for example, drops the mode to 0.
    case 7:
        if (a.fsWidth < 0 || a.fsWidth > 4095 || a.fsHeight < 0 || a.fsHeight > 4095 ||
            (a.fsColorDepth != 16 && a.fsColorDepth != 24 && a.fsColorDepth != 32))
            a.videoMode = 0;
        break;
    default: break;
    }
    a.fsMaxScale = readRanged("fsMaxScale", 0, 0, kFsMaxScaleLimit, 0);
    a.stretch = readBool("stretch", false);
    a.renderMethod = readRanged("renderMethod", 1, 0, 3, 1);
    a.ddrawEmulationOnly = readBool("ddrawEmulationOnly", false);
    a.ddrawUseVideoMemory = readBool("ddrawUseVideoMemory", false);
    a.tripleBuffering = readBool("tripleBuffering", true);
    a.vsync = readBool("vsync", false);
    a.d3dFilter = readRanged("d3dFilter", 0, 0, 1, 0);
    a.glFilter = readRanged("glFilter", 0, 0, 1, 0);
    a.glType = readRanged("glType", 0, 0, 1, 0);
    a.filter = readRanged("filter", 0, 0, 20, 0);
    a.disableMMX = readBool("disableMMX", false);
    a.ifbType = readRanged("ifbType", 0, 0, 2, 0);

    // Speed and input.
    frameSkip = readRanged("frameSkip", 0, 0, 9, 1);
    gbFrameSkip = readRanged("gbFrameSkip", 0, 0, 9, 0);
    a.joypadDefault = readRanged("joypadDefault", 0, 0, 3, 0);
    a.allowLeftRight = readBool("allowLeftRight", false);
    a.autofireAccountForLag = readBool("autofireAccountForLag", false);
    nextframeAccountForLag = readBool("nextframeAccountForLag", false);
    a.asscWithSaveState = readBool("AsscWithSaveState", false);
    a.throttle = readRanged("throttle", 0, 5, 1000, 100);
    synchronize = readBool("synchronize", true);
    a.accuratePitchThrottle = readBool("accuratePitchThrottle", false);

    // Sound.
    const int soundEnable = readIntPreference("soundEnable", 0x30F);
    // Only bits 0-3 and 8-9 are stored. The low four are copied into bits 4-7, and bits above 9
    // keep their present value. The default 0x30F gives 0x3FF, and 0x305 gives 0x355.
    soundChannelMask =
        (soundChannelMask & ~0x3FF) | (soundEnable & 0x30F) | (soundEnable & 0xF) << 4;
    soundOff = readBool("soundOff", false);
    soundEcho = readBool("soundEcho", false);
    soundLowPass = readBool("soundLowPass", false);
    soundReverse = readBool("soundReverse", false);
    soundQuality = readIntPreference("soundQuality", 2);
    // The accepted values 1, 2 and 4 are not a continuous range, so readRanged can't do this
    // check: it would let 3 through.
    if (soundQuality != 1 && soundQuality != 2 && soundQuality != 4) soundQuality = 2;
    soundVolume = u8(readRanged("soundVolume", 0, 0, 5, 0));
    a.muteFrameAdvance = readBool("muteFrameAdvance", false);
    a.muteWhenInactive = readBool("muteWhenInactive", false);

    // Emulation.
    gbV20GBFrameTimingHack = readBool("gbV20GBFrameTimingHack", false);
    // This second variable follows the stored one and has no key of its own, so it must be set
    // again whenever the setting is loaded.
    gbV20FrameTimingHack = gbV20GBFrameTimingHack;
    a.useOldSync = readBool("useOldSync", false);
    useOldGbTiming = readBool("useOldGBTiming", false);
    a.useBios = readBool("useBios", false);
    skipBios = readBool("skipBios", false);
    const std::string bios = readTextPreference("biosFile", "");
    // With no stored name, the one already in appCore stays.
    if (!bios.empty()) a.biosFileName = bios;
    a.autoIPS = readBool("autoIPS", true);
    agbPrintEnabled = readBool("agbPrint", false);
    a.rtcEnabled = readBool("rtcEnabled", false);
    // The core works from its own copy, which has to be set along with the appCore field;
    // saveTypeOption below follows the same pattern.
    rtcActive = a.rtcEnabled;
    a.saveType = readRanged("saveType", 0, 0, 5, 0);
    saveTypeOption = a.saveType;
    enhancedDetection = readBool("enhancedDetection", true);
    a.flashSize = readIntPreference("flashSize", 0x10000);
    // Only 64 KB (0x10000) and 128 KB (0x20000) are accepted; any other size becomes 64 KB.
    if (a.flashSize != 0x10000 && a.flashSize != 0x20000) a.flashSize = 0x10000;
    disableSfx = readBool("disableSfx", false);
    a.gbPrinter = readBool("gbPrinter", false);
    // The serial handler follows the printer setting: a null pointer means no device is attached.
    gbSerialDevice = a.gbPrinter ? gbPrinterSerialByte : nullptr;
    gbEmulatorType = readRanged("emulatorType", 0, 0, 5, 1);
    borderOn = readRanged("borderOn", 0, 0, 1, 0);
    // Derived from borderOn, so the two agree after loading.
    gbBorderShown = borderOn != 0;
    borderAutomatic = readRanged("borderAutomatic", 0, 0, 1, 0);
    gbColorOption = readRanged("colorOption", 0, 0, 1, 0);
    gbPaletteOption = readIntPreference("gbPaletteOption", 0);
    // Unlike the ranged settings, this one moves to the nearest limit: -3 becomes 0 and 7 becomes
    // 2.
    if (gbPaletteOption < 0) gbPaletteOption = 0;
    if (gbPaletteOption > 2) gbPaletteOption = 2;
    u8 palette[sizeof gbMonoPaletteTable];
    // The bytes go to a local buffer first, and the live table changes only after the whole block
    // is accepted. On failure the colours already in the table stay.
    if (readBinaryPreference("gbPalette", palette, int(sizeof palette))) {
        for (int set = 0; set < kGbMonoPalettes; set++)
            for (int i = 0; i < 8; i++) {
                // Each colour takes two bytes, low byte first, whatever the host's byte order: FF
                // 7F becomes 0x7FFF. Set 1, colour 2 starts at byte (8 + 2) * 2 = 20.
                // storePreferences uses the same layout, so change both together.
                const u8* p = palette + (set * 8 + i) * 2;
                gbMonoPaletteTable[set][i] = u16(p[0] | p[1] << 8);
            }
    }

    // Head-up display and window.
    a.showSpeed = readRanged("showSpeed", 1, 0, 2, 1);
    a.showSpeedTransparent = readBool("showSpeedTransparent", true);
    outlinedText = readBool("outlinedText", true);
    transparentText = readBool("transparentText", false);
    textColor = readRanged("textColor", 0, 0, 7, 0);
    textMethod = readRanged("textMethod", 1, 0, 2, 1);
    showFrameCounter = readBool("frameCounter", false);
    showLagCounter = readBool("lagCounter", false);
    showExtraCounter = readBool("extraCounter", false);
    showInputDisplay = readBool("inputDisplay", false);
    a.disableStatus = readBool("disableStatus", false);
    a.windowX = readIntPreference("windowX", 0);
    // Negative positions are moved to 0, which also applies to windowY.
    if (a.windowX < 0) a.windowX = 0;
    a.windowY = readIntPreference("windowY", 0);
    if (a.windowY < 0) a.windowY = 0;
    a.autoHideMenu = readBool("autoHideMenu", false);
    a.language = readRanged("language", 1, 0, 2, 1);
    // At most three characters are kept. The name is in place before selectLanguage runs, because
    // language 2 is the one chosen by name.
    a.languageName = readTextPreference("languageName", "").substr(0, 3);
    selectLanguage(a.language, true);
    a.alwaysOnTop = readBool("alwaysOnTop", false);
    a.pauseWhenInactive = readBool("pauseWhenInactive", true);
    a.enableBackgroundInput = readBool("enableBackgroundInput", false);
    a.priority = readRanged("priority", 2, 0, 3, 2);
    // The port is optional; without it the priority is remembered but not applied here.
    if (shellPorts.applyThreadPriority) shellPorts.applyThreadPriority(a.priority);

    // Files, capture and rewind.
    a.filenamePreference = readRanged("filenamePreference", 0, 0, 1, 0);
    a.altAviRecordMethod = readBool("altAviRecordMethod", false);
    a.captureFormat = readRanged("captureFormat", 0, 0, 1, 0);
    a.rewindTimer = readRanged("rewindTimer", 0, 0, 600, 0);
    a.rewindSlots = readIntPreference("rewindSlots", 64);
    // No slots means no rewind, so the timer is cleared too. This and the cap of 256 must come
    // before the allocation below, which has to see the final values.
    if (a.rewindSlots <= 0) a.rewindSlots = a.rewindTimer = 0;
    if (a.rewindSlots > 256) a.rewindSlots = 256;
    // The emptiness tests here and on the next line keep a second load from discarding buffers in
    // use. The search buffer, three state images long, is set up even with rewind off.
    if (a.rewindTimer != 0 && a.rewindRing.empty()) allocateRewindRing();
    if (a.frameSearchBuffer.empty()) a.frameSearchBuffer.assign(3 * size_t(kStateImageBytes), 0);
    a.recentFreeze = readBool("recentFreeze", false);
    // The list is rebuilt from nothing, and empty entries are skipped, so gaps close up: names
    // under recent0 and recent2 alone become entries 0 and 1.
    a.recentRoms.clear();
    for (int i = 0; i < kRecentRoms; i++) {
        const std::string name = readTextPreference("recent" + std::to_string(i), "");
        if (!name.empty()) a.recentRoms.push_back(name);
    }
    a.autoLoadMostRecent = readBool("autoLoadMostRecent", false);
    a.loadMakesRecent = readBool("loadMakesRecent", false);
    a.loadMakesCurrent = readBool("loadMakesCurrent", false);
    a.saveMakesCurrent = readBool("saveMakesCurrent", false);
    a.currentSlot = readRanged("currentSlot", 0, 0, 9, 0);
    a.showSlotTime = readBool("showSlotTime", false);

    // Cheats, movies, RAM watch.
    cheatsEnabled = readBool("cheatsEnabled", true);
    a.autoSaveCheatList = readBool("autoSaveCheatList", false);
    a.pauseDuringCheatSearch2 = readBool("pauseDuringCheatSearch2", false);
    movieOnEndBehavior = readRanged("movieOnEndBehavior", 0, 0, 3, 0);
    movieOnEndPause = readBool("movieOnEndPause", false);
    autoConvertMovieWhenPlaying = readBool("autoConvertMovieWhenPlaying", false);
    a.watchAutoLoad = readBool("RamWatchAutoLoad", false);
    a.watchSaveWindowPos = readBool("RamWatchSaveWindowPos", false);
    a.watchWindowX = readIntPreference("RamwX", 0);
    a.watchWindowY = readIntPreference("RamwY", 0);
    // Going from 5 down to 1 and inserting at the front leaves recentWatch1 first. A name already
    // in the list is removed before it goes in again, so duplicates keep the place of their lowest
    // number: a, b, a under keys 1 to 3 ends as a, b.
    for (int i = 5; i >= 1; i--) {
        const std::string name = readTextPreference("recentWatch" + std::to_string(i), "");
        if (name.empty()) continue;
        auto& list = a.recentWatchFiles;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == name) {
                // erase invalidates the iterator, so the loop has to stop right here.
                list.erase(it);
                break;
            }
        list.insert(list.begin(), name);
    }
}

// Writes the live values as they stand, without checking ranges; that is left to the next load.
// Run before restorePreferences, it would overwrite the user's settings with whatever the
// variables held at that point.
void storePreferences() {
    const AppCore& a = appCore;

    writeBool("defaultVideoDriver", !a.videoDriverGuidChosen);
    // A block from an earlier choice stays in the file when the default driver is in use, and the
    // key above makes the load ignore it.
    if (a.videoDriverGuidChosen) writeBinaryPreference("videoDriverGUID", a.videoDriverGuid, 16);
    writeIntPreference("fsWidth", a.fsWidth);
    writeIntPreference("fsHeight", a.fsHeight);
    writeIntPreference("fsColorDepth", a.fsColorDepth);
    writeIntPreference("video", a.videoMode);
    writeIntPreference("fsMaxScale", a.fsMaxScale);
    writeBool("stretch", a.stretch);
    writeIntPreference("renderMethod", a.renderMethod);
    writeBool("ddrawEmulationOnly", a.ddrawEmulationOnly);
    writeBool("ddrawUseVideoMemory", a.ddrawUseVideoMemory);
    writeBool("tripleBuffering", a.tripleBuffering);
    writeBool("vsync", a.vsync);
    writeIntPreference("d3dFilter", a.d3dFilter);
    writeIntPreference("glFilter", a.glFilter);
    writeIntPreference("glType", a.glType);
    writeIntPreference("filter", a.filter);
    writeBool("disableMMX", a.disableMMX);
    writeIntPreference("ifbType", a.ifbType);

    writeIntPreference("frameSkip", frameSkip);
    writeIntPreference("gbFrameSkip", gbFrameSkip);
    writeIntPreference("joypadDefault", a.joypadDefault);
    writeBool("allowLeftRight", a.allowLeftRight);
    writeBool("autofireAccountforLag", a.autofireAccountForLag);
    writeBool("nextframeAccountforLag", nextframeAccountForLag);
    writeBool("AsscWithSaveState", a.asscWithSaveState);
    writeIntPreference("throttle", a.throttle);
    writeBool("synchronize", synchronize);
    writeBool("accuratePitchThrottle", a.accuratePitchThrottle);

    // Bits 4-7 are left out because the load rebuilds them from bits 0-3.
    writeIntPreference("soundEnable", soundChannelMask & 0x30F);
    writeBool("soundOff", soundOff);
    writeBool("soundEcho", soundEcho);
    writeBool("soundLowPass", soundLowPass);
    writeBool("soundReverse", soundReverse);
    writeIntPreference("soundQuality", soundQuality);
    writeIntPreference("soundVolume", soundVolume);
    writeBool("muteFrameAdvance", a.muteFrameAdvance);
    writeBool("muteWhenInactive", a.muteWhenInactive);

    writeBool("gbV20GBFrameTimingHack", gbV20GBFrameTimingHack);
    writeBool("useOldSync", a.useOldSync);
    writeBool("useOldGBTiming", useOldGbTiming);
    writeBool("useBios", a.useBios);
    writeBool("skipBios", skipBios);
    // An empty name is not written, so a name stored earlier remains.
    if (!a.biosFileName.empty()) writeTextPreference("biosFile", a.biosFileName);
    writeBool("autoIPS", a.autoIPS);
    writeBool("agbPrint", agbPrintEnabled);
    writeBool("rtcEnabled", a.rtcEnabled);
    writeIntPreference("saveType", a.saveType);
    writeBool("enhancedDetection", enhancedDetection);
    writeIntPreference("flashSize", a.flashSize);
    writeBool("disableSfx", disableSfx);
    writeBool("gbPrinter", a.gbPrinter);
    writeIntPreference("emulatorType", gbEmulatorType);
    writeIntPreference("borderOn", borderOn);
    writeIntPreference("borderAutomatic", borderAutomatic);
    writeIntPreference("colorOption", gbColorOption);
    writeIntPreference("gbPaletteOption", gbPaletteOption);
    u8 palette[sizeof gbMonoPaletteTable];
    for (int set = 0; set < kGbMonoPalettes; set++)
        for (int i = 0; i < 8; i++) {
            u8* p = palette + (set * 8 + i) * 2;
            // Low byte first, the order restorePreferences expects; copying the table's memory
            // directly would tie the file to the host's byte order.
            p[0] = u8(gbMonoPaletteTable[set][i]);
            p[1] = u8(gbMonoPaletteTable[set][i] >> 8);
        }
    writeBinaryPreference("gbPalette", palette, int(sizeof palette));

    writeIntPreference("showSpeed", a.showSpeed);
    writeBool("showSpeedTransparent", a.showSpeedTransparent);
    writeBool("outlinedText", outlinedText);
    writeBool("transparentText", transparentText);
    writeIntPreference("textColor", textColor);
    writeIntPreference("textMethod", textMethod);
    writeBool("frameCounter", showFrameCounter);
    writeBool("lagCounter", showLagCounter);
    writeBool("extraCounter", showExtraCounter);
    writeBool("inputDisplay", showInputDisplay);
    writeBool("disableStatus", a.disableStatus);
    writeIntPreference("windowX", a.windowX);
    writeIntPreference("windowY", a.windowY);
    writeBool("autoHideMenu", a.autoHideMenu);
    writeIntPreference("language", a.language);
    writeTextPreference("languageName", a.languageName);
    writeBool("alwaysOnTop", a.alwaysOnTop);
    writeBool("pauseWhenInactive", a.pauseWhenInactive);
    writeBool("enableBackgroundInput", a.enableBackgroundInput);
    writeIntPreference("priority", a.priority);

    writeIntPreference("filenamePreference", a.filenamePreference);
    writeBool("altAviRecordMethod", a.altAviRecordMethod);
    writeIntPreference("captureFormat", a.captureFormat);
    writeIntPreference("rewindTimer", a.rewindTimer);
    writeIntPreference("rewindSlots", a.rewindSlots);
    writeBool("recentFreeze", a.recentFreeze);
    // All kRecentRoms keys are written, with "" past the end of the list. Otherwise names from a
    // longer, older list would come back at the next load.
    for (int i = 0; i < kRecentRoms; i++)
        writeTextPreference("recent" + std::to_string(i),
                            size_t(i) < a.recentRoms.size() ? a.recentRoms[size_t(i)] : "");
    writeBool("autoLoadMostRecent", a.autoLoadMostRecent);
    writeBool("loadMakesRecent", a.loadMakesRecent);
    writeBool("loadMakesCurrent", a.loadMakesCurrent);
    writeBool("saveMakesCurrent", a.saveMakesCurrent);
    writeIntPreference("currentSlot", a.currentSlot);
    writeBool("showSlotTime", a.showSlotTime);

    writeBool("cheatsEnabled", cheatsEnabled);
    writeBool("autoSaveCheatList", a.autoSaveCheatList);
    writeBool("pauseDuringCheatSearch2", a.pauseDuringCheatSearch2);
    writeIntPreference("movieOnEndBehavior", movieOnEndBehavior);
    writeBool("movieOnEndPause", movieOnEndPause);
    writeBool("autoConvertMovieWhenPlaying", autoConvertMovieWhenPlaying);
}
