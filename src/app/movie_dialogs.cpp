/*
 * Translates between the choices in the two movie dialogs and what the movie engine stores: start,
 * system and BIOS choices become header bits, texts become a fixed metadata block, and a movie's
 * header is read back into choices and display lines. For recording, initialRecordMovieForm fills
 * a form, the choose functions keep it within what the cartridge and the running machine allow,
 * and startRecordingFromForm applies it. For playing, describeMovieFile supplies the view and
 * startPlaybackFromForm applies the form. Both start functions share the BIOS state (biosBuffer,
 * biosFileInUse, appCore.biosFileName) and put the right BIOS in place before the engine starts.
 */
#include "app/movie_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/AppCore.h"
#include "app/display_text.h"
#include "app/error_box.h"
#include "app/game_files.h"
#include "gb/gb_setup.h"
#include "gba/builtin_bios.h"
#include "gba/image_files.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"
#include "services/shell_settings.h"
#include "services/system.h"

namespace {

constexpr int kAuthorBytes = 64;
constexpr int kDescriptionBytes = 128;

bool gameBoyCartridge() {
    return machineKind == 1;
}

// Reads one cartridge header byte, giving 0 when no image is loaded or it is too short to hold
// that offset. The callers test for set bits or for 3, so 0 reads as "feature absent".
u8 gbHeaderByte(int offset) {
    if (!gbCartRom || gbCartRomLength <= offset) return 0;
    return gbCartRom[offset];
}

// Tests bit 7 of the colour flag at 0x143, so both 0x80 (colour supported) and 0xC0 (colour
// required) count.
bool cartridgeIsColour() {
    return gameBoyCartridge() && (gbHeaderByte(0x143) & 0x80);
}

bool cartridgeHasSgb() {
    return gameBoyCartridge() && gbHeaderByte(0x146) == 3;
}

// The Game Boy hardware a running game shows, for a movie made from a snapshot of it.
int runningGameBoySystem() {
    if (gbColorMode == 1) return SYSTEM_GBC;
    if (gbSgbActive == 1) return SYSTEM_SGB;
    return SYSTEM_GB;
}

// Goes by what the cartridge header supports, not by the hardware now running. Plain Game Boy is
// offered for any cartridge, and the GBA entry is left untouched.
void enableGameBoySystems(RecordMovieForm& form) {
    form.systemEnabled[SYSTEM_GBC] = cartridgeIsColour();
    form.systemEnabled[SYSTEM_SGB] = cartridgeHasSgb();
    form.systemEnabled[SYSTEM_GB] = true;
}

// Checks the stored file without loading it, so a click in the dialog cannot disturb the running
// machine's BIOS buffer. installBiosFile does the loading at OK.
bool biosFileValid() {
    return !appCore.biosFileName.empty() && checkBiosFile(appCore.biosFileName.c_str());
}

// Loads the BIOS file into the machine's buffer; after a failure the built-in BIOS is put
// back, so the machine never keeps half a file.
bool installBiosFile() {
    if (!biosBuffer) return false; // no GBA machine to take it
    // The flag is down while the buffer is being overwritten and goes up again only after a
    // complete load.
    biosFileInUse = 0;
    biosFileInUse = loadBiosFile(biosBuffer, appCore.biosFileName.c_str()) ? 1 : 0;
    if (!biosFileInUse) copyBuiltinBios();
    return biosFileInUse != 0;
}

// The size bounds the read, so a field from a file that has no terminating 0 cannot run into the
// bytes behind it.
std::string fieldText(const u8* bytes, size_t size) {
    return boundedDisplayText(reinterpret_cast<const char*>(bytes), size);
}

std::string titleText(const char title[12]) {
    return boundedDisplayText(title, 12);
}

// The code is packed with its first character in the lowest byte: 0x44434241 gives "ABCD".
std::string gameCodeText(u32 code) {
    const char chars[4] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
    return boundedDisplayText(chars, 4);
}

// The lowest set bit wins, and no bit means plain Game Boy: flags 6 give SYSTEM_GBC, flags 0 give
// SYSTEM_GB. Inverse of movieSystemFlagsFor.
int movieSystemOf(u8 systemFlags) {
    if (systemFlags & 1) return SYSTEM_GBA;
    if (systemFlags & 2) return SYSTEM_GBC;
    if (systemFlags & 4) return SYSTEM_SGB;
    return SYSTEM_GB;
}

// Indexed in MovieSystem order. The mask keeps any int inside the table, and " GB" is padded to
// the width of the other names.
const char* systemName(int system) {
    static const char* const names[] = {"GBA", "GBC", "SGB", " GB"};
    return names[system & 3];
}

// The movie id doubles as its creation time in seconds since 1970. ctime_r ends its text with a
// newline, which is cut off so the date fits on one line; a time it cannot convert shows as "?".
std::string movieDateText(u32 movieId) {
    const std::time_t t = std::time_t(movieId);
    char buffer[128] = {};
    if (!ctime_r(&t, buffer)) return "?";
    buffer[sizeof buffer - 1] = 0;
    std::string text = buffer;
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.erase(end);
    return text;
}

} // namespace

// ---- Shared

u8 movieStartFlagsFor(int start) {
    return start == RECORD_FROM_SNAPSHOT ? kMovieStartSnapshot
           : start == RECORD_FROM_RESET  ? kMovieStartBattery
                                         : 0;
}

u8 movieSystemFlagsFor(int system) {
    static const u8 flags[] = {1, 2, 4, 0};
    return flags[system & 3];
}

// Table in MovieSystem order, so reordering that enum means reordering this table, the one in
// movieSystemFlagsFor and the names in systemName.
int movieEmulatorTypeFor(int system) {
    static const int types[] = {4, 1, 2, 3};
    return types[system & 3];
}

// A field keeps whole characters: a cut inside a UTF-8 sequence moves back to its start.
static size_t fieldLength(const std::string& text, size_t room) {
    if (text.size() <= room) return text.size();
    // With room 63 and 62 ASCII letters followed by a two-byte character, byte 63 is a
    // continuation byte, so n steps back to 62 and the whole character is dropped.
    size_t n = room;
    while (n > 0 && (u8(text[n]) & 0xC0) == 0x80)
        n--;
    return n;
}

void buildMovieMetadata(const std::string& author, const std::string& description,
                        u8 metadata[kMovieMetadataBytes]) {
    // The zero fill supplies the terminators: the copies below take at most 63 and 127 bytes, so
    // the last byte of each field stays 0.
    std::memset(metadata, 0, kMovieMetadataBytes);
    std::memcpy(metadata, author.data(), fieldLength(author, kAuthorBytes - 1));
    std::memcpy(metadata + kAuthorBytes, description.data(),
                fieldLength(description, kDescriptionBytes - 1));
}

std::string movieMetadataAuthor(const u8 metadata[kMovieMetadataBytes]) {
    return fieldText(metadata, kAuthorBytes - 1);
}

std::string movieMetadataDescription(const u8 metadata[kMovieMetadataBytes]) {
    return fieldText(metadata + kAuthorBytes, kDescriptionBytes - 1);
}

// ---- Record Movie

RecordMovieForm initialRecordMovieForm() {
    RecordMovieForm form;
    if (gameBoyCartridge()) {
        // A cartridge that supports both colour and SGB starts out as colour.
        form.system = cartridgeIsColour() ? SYSTEM_GBC : cartridgeHasSgb() ? SYSTEM_SGB : SYSTEM_GB;
        form.bios = BIOS_NONE;
        enableGameBoySystems(form);
        form.biosEnabled[BIOS_NONE] = true;
    } else {
        form.system = SYSTEM_GBA;
        // Follows the BIOS the machine is running on now, not the one the settings name.
        form.bios = biosFileInUse ? BIOS_FILE : BIOS_EMULATOR;
        form.systemEnabled[SYSTEM_GBA] = true;
        form.biosEnabled[BIOS_EMULATOR] = form.biosEnabled[BIOS_FILE] =
            form.biosEnabled[BIOS_FILE_INTRO] = true;
    }
    form.path = buildGameFilePath(appCore.loadedRomFileName, "moviesDir", ".zuf");
    return form;
}

bool chooseRecordBios(RecordMovieForm& form, int bios, const BiosChooser& chooseBios) {
    // The choices that need no file are taken at once; the two file choices first have to pass the
    // check below.
    if (bios != BIOS_FILE && bios != BIOS_FILE_INTRO) {
        form.bios = bios;
        return true;
    }
    // The chooser may store another file name or nothing, so validity is tested again after it,
    // once. The form is written only after a pass.
    bool valid = biosFileValid();
    if (!valid) {
        if (chooseBios) chooseBios();
        valid = biosFileValid();
    }
    if (!valid) {
        showErrorBox(0, "This option requires a valid GBA BIOS file.");
        return false;
    }
    form.bios = bios;
    return true;
}

void chooseRecordStart(RecordMovieForm& form, int start, const BiosChooser& chooseBios) {
    form.start = start;
    if (!gameBoyCartridge()) {
        if (start == RECORD_FROM_SNAPSHOT) {
            // On the built-in BIOS "Emulator's BIOS" stays selectable, since that is what the
            // snapshot holds. Switching goes through chooseRecordBios, so the stored file is
            // checked and may be asked for here too.
            if (biosFileInUse) {
                if (form.bios == BIOS_EMULATOR) chooseRecordBios(form, BIOS_FILE, chooseBios);
                form.biosEnabled[BIOS_EMULATOR] = false;
            }
            if (form.bios == BIOS_FILE_INTRO) chooseRecordBios(form, BIOS_FILE, chooseBios);
            form.biosEnabled[BIOS_FILE_INTRO] = false;
        } else {
            // BIOS_FILE is not disabled by the snapshot branch, so these two are enough to undo
            // it.
            form.biosEnabled[BIOS_EMULATOR] = form.biosEnabled[BIOS_FILE_INTRO] = true;
        }
        return;
    }
    if (start == RECORD_FROM_SNAPSHOT) {
        const int running = runningGameBoySystem();
        for (int s = SYSTEM_GBC; s <= SYSTEM_GB; s++)
            form.systemEnabled[s] = s == running;
        form.system = running;
    } else {
        enableGameBoySystems(form);
    }
}

bool confirmRecordingOver(const std::string& path, const CommandHooks& hooks) {
    // Opening for reading tests for existence without altering the file. One that cannot be opened
    // counts as absent, and no question is asked.
    std::FILE* existing = std::fopen(path.c_str(), "rb");
    if (!existing) return true;
    std::fclose(existing);
    if (!hooks.askYesNo) return false;
    return hooks.askYesNo(formatTextF("The movie file \"%s\" exists already. Record over it?",
                                      boundedDisplayText(path, 1024).c_str()),
                          "Record Movie");
}

bool startRecordingFromForm(const RecordMovieForm& form) {
    const bool useFile = form.bios == BIOS_FILE || form.bios == BIOS_FILE_INTRO;
    // Saved before installBiosFile runs, because that call already changes biosFileInUse; the
    // failure path below compares against these values.
    const bool savedUseBios = appCore.useBios;
    const u8 savedSkipBios = skipBios, savedInUse = biosFileInUse;
    const int savedEmulatorType = gbEmulatorType;
    if (useFile && !installBiosFile()) {
        showErrorBox(0, "Invalid GBA BIOS file!");
        return false;
    }
    appCore.useBios = useFile;
    // 1 goes straight to the game, 0 plays the intro first. Without the BIOS file the setting is
    // left alone.
    if (useFile) skipBios = form.bios == BIOS_FILE ? 1 : 0;
    // A GBA movie without the BIOS file that starts from a reset must not boot the real
    // BIOS still in the buffer: the header would say no BIOS and playback would differ.
    const bool builtinForReset =
        !useFile && !gameBoyCartridge() && biosFileInUse && form.start != RECORD_FROM_SNAPSHOT;
    if (builtinForReset && biosBuffer) {
        biosFileInUse = 0;
        copyBuiltinBios();
    }
    gbEmulatorType = movieEmulatorTypeFor(form.system);

    u8 metadata[kMovieMetadataBytes];
    buildMovieMetadata(form.author, form.description, metadata);
    const int result =
        startMovieRecording(form.path.c_str(), metadata, movieStartFlagsFor(form.start), 1,
                            movieSystemFlagsFor(form.system));
    if (result == kMovieStartOk) return true;
    // A start that failed changes no setting.
    appCore.useBios = savedUseBios;
    skipBios = savedSkipBios;
    gbEmulatorType = savedEmulatorType;
    // The buffer is rewritten only if the BIOS in use really changed. Example: a game on the BIOS
    // file, recorded from reset with "Emulator's BIOS", went from 1 to 0, so the file is loaded
    // again; in the opposite case the built-in BIOS is copied back.
    if ((useFile || builtinForReset) && biosFileInUse != savedInUse && romLoaded &&
        !gameBoyCartridge()) {
        if (savedInUse)
            installBiosFile();
        else if (biosBuffer) {
            biosFileInUse = 0;
            copyBuiltinBios();
        }
    }
    showErrorBox(0, "Failed to create movie %s", boundedDisplayText(form.path, 1024).c_str());
    return false;
}

// ---- Play Movie

const std::vector<std::string>& movieArchiveIgnoreList() {
    static const std::vector<std::string> list = {
        // not saved: constant
        "gba", "gbc", "gb",  "sgb", "cgb", "bin",  "agb", "bios",  "mb",  "elf",
        "sgm", "clt", "dat", "gbs", "gcf", "spc",  "xpc", "pal",   "act", "dmp",
        "avi", "ini", "txt", "nfo", "htm", "html", "jpg", "jpeg",  "png", "bmp",
        "gif", "mp3", "wav", "lnk", "exe", "bat",  "sav", "luasav"};
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. Entries are lower case and have no dot.
    return list;
}

// Adding 30 before dividing rounds to the nearest second: 89 frames give 1 second, 90 give 2,
// 216000 give 01:00:00. The sum is 64-bit so that a length near the top of u32 does not wrap.
std::string formatMovieLength(u32 frames) {
    // Whole hours: a movie of more than 60 hours must not show as a short one.
    const u32 s = u32((u64(frames) + 30) / 60);
    return formatTextF("%02u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
}

bool movieRomMatches(const MovieFileInfo& info) {
    char title[12];
    u32 code = 0;
    u16 checksum = 0;
    u8 crc = 0;
    collectRomIdentity(info.header, title, code, checksum, crc);
    const MovieFileHeader& h = info.header;
    // Titles are compared over 12 bytes since they need not end in 0. Checksums must agree, except
    // that a movie made without the BIOS file also matches whenever the loaded side reports 0,
    // whatever its header holds.
    return h.romCheckByte == crc && std::strncmp(h.romTitle, title, 12) == 0 &&
           (h.checksum == checksum || (!(h.optionFlags & kMovieOptionUseBios) && checksum == 0));
}

PlayMovieView describeMovieFile(const MovieFileInfo& info) {
    const MovieFileHeader& h = info.header;
    PlayMovieView v;
    v.noWriteAccess = info.readOnly != 0;
    v.author = movieMetadataAuthor(info.metadata);
    v.description = movieMetadataDescription(info.metadata);
    // The snapshot bit is tested first and wins if both start bits are set.
    v.start = (h.startFlags & kMovieStartSnapshot)  ? RECORD_FROM_SNAPSHOT
              : (h.startFlags & kMovieStartBattery) ? RECORD_FROM_RESET
                                                    : RECORD_FROM_POWER_ON;
    v.system = movieSystemOf(h.systemFlags);
    v.showHideSgbBorder = v.system == SYSTEM_SGB;
    if (v.system == SYSTEM_GBA)
        v.bios = !(h.optionFlags & kMovieOptionUseBios)   ? BIOS_EMULATOR
                 : (h.optionFlags & kMovieOptionSkipBios) ? BIOS_FILE
                                                          : BIOS_FILE_INTRO;
    else
        v.bios = BIOS_NONE;
    v.date = movieDateText(h.movieId);
    v.length = formatMovieLength(h.length);
    v.frames = formatTextF("%ld", long(h.length));
    v.rerecords = formatTextF("%ld", long(h.rerecordCount));

    char title[12];
    u32 code = 0;
    u16 checksum = 0;
    u8 crc = 0;
    collectRomIdentity(h, title, code, checksum, crc);

    std::string movie = "title=" + titleText(h.romTitle) + "  ";
    movie += std::string("type=") + systemName(v.system) + "  ";
    movie += formatTextF("crc=%02x  ", h.romCheckByte);
    // The header has one checksum field with two uses: the BIOS for a GBA movie, the cartridge for
    // a Game Boy one, hence the different labels.
    if (v.system == SYSTEM_GBA) {
        movie += "code=" + gameCodeText(h.gameCode) + "  ";
        movie += (h.optionFlags & kMovieOptionUseBios) ? formatTextF("(bios=%04x)  ", h.checksum)
                                                       : std::string("(bios=none)  ");
    } else {
        movie += formatTextF("check=%04x  ", h.checksum);
    }

    const bool gb = gameBoyCartridge();
    // Taken from the cartridge header with the same preference as initialRecordMovieForm, so it
    // may differ from the hardware the game is running as.
    const int loadedSystem = !gb                   ? SYSTEM_GBA
                             : cartridgeIsColour() ? SYSTEM_GBC
                             : cartridgeHasSgb()   ? SYSTEM_SGB
                                                   : SYSTEM_GB;
    std::string yours = "title=" + titleText(title) + "  ";
    yours += std::string("type=") + systemName(loadedSystem) + "  ";
    yours += formatTextF("crc=%02x  ", crc);
    if (!gb) yours += "code=" + gameCodeText(code) + "  ";
    if (checksum == 0)
        yours += "(bios=none)  ";
    else
        yours += formatTextF(gb ? "check=%04x  " : "(bios=%04x)  ", checksum);

    v.movieRomLine = "Movie ROM: " + movie;
    v.yourRomLine = "Your ROM: " + yours;
    // The game code appears in both lines but is not compared, so two lines can differ there
    // without being marked as a mismatch.
    v.romMismatch = !movieRomMatches(info);
    return v;
}

// Also receives readMovieFileInfo's result, so the codes of that call have to mean the same as the
// kMovieStart ones. Any other code gets the general message.
std::string playMovieErrorText(int result, const std::string& logicalName) {
    const std::string name = boundedDisplayText(logicalName, 1024);
    switch (result) {
    case kMovieStartNoFile: return "Could not find movie file \"" + name + "\".";
    case kMovieStartBadFormat: return "Movie file \"" + name + "\" is not in proper ZUF format.";
    case kMovieStartBadVersion: return "Movie file \"" + name + "\" is not a supported version.";
    default: return "Failed to open movie \"" + name + "\".";
    }
}

bool startPlaybackFromForm(const PlayMovieForm& form, const BiosChooser& chooseBios) {
    // The engine closes the open movie before it reads the new one: a file that is no movie
    // is refused here first, so it costs nothing.
    MovieFileInfo info;
    int result = readMovieFileInfo(form.physicalPath.c_str(), &info);
    if (result != kMovieHeaderOk) {
        showErrorBox(0, "%s", playMovieErrorText(result, form.logicalName).c_str());
        return false;
    }
    bool builtinPut = false;
    if (!(info.header.optionFlags & kMovieOptionUseBios)) {
        // A movie made without the BIOS file plays without it, also when the running game
        // uses one.
        if (!gameBoyCartridge() && biosFileInUse && biosBuffer) {
            // Remembered in builtinPut, so that a refused start can load the BIOS file again for
            // the game still running.
            biosFileInUse = 0;
            copyBuiltinBios();
            builtinPut = true;
        }
    } else {
        // The file is loaded again even if one is already in use, because appCore.biosFileName may
        // have changed since. The user gets one chance to pick another.
        if (!installBiosFile()) {
            showErrorBox(0, "This movie requires a valid GBA BIOS file to play.\nPlease locate a "
                            "BIOS file.");
            if (chooseBios) chooseBios();
            if (!installBiosFile()) {
                showErrorBox(0, "\"%s\" is not a valid BIOS file; cannot play movie without one.",
                             boundedDisplayText(appCore.biosFileName, 1024).c_str());
                return false;
            }
        }
    }
    result = startMoviePlayback(form.physicalPath.c_str(), form.readOnly ? 1 : 0);
    if (result != kMovieStartOk) {
        if (builtinPut && romLoaded) installBiosFile();
        showErrorBox(0, "%s", playMovieErrorText(result, form.logicalName).c_str());
        return false;
    }
    // The file's own bytes stay unless the user changed a text: the boxes show the texts
    // made fit for display, which need not be the bytes stored.
    u8 metadata[kMovieMetadataBytes];
    std::memcpy(metadata, info.metadata, sizeof metadata);
    u8 edited[kMovieMetadataBytes];
    buildMovieMetadata(form.author, form.description, edited);
    // Compared as display text, the same form the dialog was filled with, so an untouched box
    // keeps its stored bytes. Each field is decided separately: a new description does not rewrite
    // the author.
    if (form.author != movieMetadataAuthor(info.metadata))
        std::memcpy(metadata, edited, kAuthorBytes);
    if (form.description != movieMetadataDescription(info.metadata))
        std::memcpy(metadata + kAuthorBytes, edited + kAuthorBytes, kDescriptionBytes);
    setMovieMetadata(metadata);

    // Eight characters hold at most 99999999, which fits an s32. A blank box sets no pause, where
    // atol alone would turn it into frame 0; negative numbers are ignored.
    const std::string pause = form.pauseFrameText.substr(0, 8);
    if (form.pauseAtFrame && pause.find_first_not_of(" \t") != std::string::npos) {
        const long frame = std::atol(pause.c_str());
        if (frame >= 0) setMoviePauseFrame(s32(frame));
    }
    return true;
}
