/*
 * Runs the one open movie: a file of header, metadata, optional start block and per-frame
 * controller words, with the words mirrored in a log in memory. Starting a recording or a playback
 * takes over the session's settings, brings the machine to the start point and fills currentMovie;
 * endMovie settles the file and gives the settings back. While a movie runs, the controller
 * functions read or write the record at logPosition, and advanceMovieFrame then steps the frame
 * number. setMovieMode carries out changes of mode and may turn a request into MOVIE_FINISHED, or
 * stop or restart the movie at its end.
 */
#include "services/movie/movie_engine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/flash.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/ram_gzip_stream.h"
#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "services/lua/lua_host.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"
#include "services/system.h"
#include "services/time_source.h"

MovieRecord currentMovie = {};         // not saved: states carry the movie block instead
u8 movieResetRequested = 0;            // not saved: a pending user request
u8 movieResetThisFrame = 0;            // not saved: rebuilt from the log by a state load
u16 movieStartControllerWords[4] = {}; // not saved: captured at playback start
u8 movieLoading = 0;                   // not saved: only during a start operation
s32 movieSavedOptions[4] = {};         // not saved: the session's own settings
u8 autoConvertMovieWhenPlaying = 0;    // not saved: preferences
u8 movieOnEndPause = 0;
s32 movieOnEndBehavior = MOVIE_END_STOP;

namespace {

constexpr int kMessageSlot = 0;
constexpr int kMessageMs = 3000;
constexpr u32 kLogGrowth = 4096;
// The largest start block written or read: a state of either machine, compressed.
constexpr int kMaxStartBlockBytes = 32 << 20;

// Controllers latched in the current frame: a repeated call in the same frame (the GBA's
// cheat hook polls mid-frame) works from what the first call found.
// The Game Boy frame-timing setting the movie's own value replaced.
u8 savedGbFrameTiming = 0; // not saved: the session's own setting

u8 latchedControllers = 0;       // not saved: one frame's
u16 latchedStoredWords[4] = {};  // the record's words before the first call
u16 latchedResetRequest[4] = {}; // the 0x800 the first call recorded

void message(const char* text) {
    postScreenMessage(kMessageSlot, text, kMessageMs);
}

// Log words are little-endian whatever the host: the bytes 34 12 give 0x1234.
u16 get16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}

// Stores the low 16 bits of v; higher bits are dropped, so callers may pass a full controller
// word.
void put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

// Bit c of controllerFlags stands for controller c: flags 5 mean controllers 0 and 2. An index
// outside 0 to 3 counts as absent.
bool controllerPresent(int c) {
    return c >= 0 && c <= 3 && (currentMovie.header.controllerFlags >> c) & 1;
}

u32 logOffset() {
    return u32(currentMovie.logPosition - currentMovie.logBuffer);
}

// Grows the log to hold bytes, in 4096-byte steps, new bytes zeroed; the log position
// survives as an offset.
bool growLog(u64 bytes) {
    if (bytes <= currentMovie.logCapacity) return true;
    // Rounds up to whole steps: 4097 bytes asked for become 8192. The capacity is a 32-bit field,
    // so a larger result is refused.
    const u64 grown = (bytes + kLogGrowth - 1) / kLogGrowth * kLogGrowth;
    if (grown > 0xFFFFFFFFu) return false;
    const u32 offset = currentMovie.logBuffer ? logOffset() : 0;
    u8* p = static_cast<u8*>(std::realloc(currentMovie.logBuffer, size_t(grown)));
    // On failure realloc leaves the old block alone, so the log and its position stay valid.
    if (!p) return false;
    // realloc leaves the added part undefined, yet recordControllerInput reads a slot's old word
    // before writing it, and a fresh record has to read as 0.
    std::memset(p + currentMovie.logCapacity, 0, size_t(grown - currentMovie.logCapacity));
    currentMovie.logBuffer = p;
    currentMovie.logCapacity = u32(grown);
    currentMovie.logPosition = p + offset;
    return true;
}

void setLogPosition(u32 frame) {
    // No bounds check here: the frame has to lie within the grown log, or be its end. The product
    // is 64-bit so that a long movie does not wrap it.
    currentMovie.logPosition = currentMovie.logBuffer + u64(frame) * currentMovie.bytesPerFrame;
}

// Every write to the movie file goes through here: a failure is shown once, the input
// stays in memory and stopping the movie writes the whole file again.
bool checkWrite(bool ok) {
    // Marked for a failed write too, since part of it may have reached the file; endMovie uses the
    // mark to decide whether the length on disk needs settling.
    currentMovie.fileDirty = 1;
    if (ok) return true;
    if (!currentMovie.writeFailed)
        message("Movie file write failed: input kept in memory until the movie stops");
    currentMovie.writeFailed = 1;
    return false;
}

// Leaves the file position just past the written bytes, which setMovieMetadata relies on to
// continue with the metadata. The data may still sit in the stream's buffer, so a full disk can
// show itself as late as the caller's fflush.
bool writeAt(long offset, const void* data, size_t bytes) {
    std::FILE* f = currentMovie.file;
    bool ok = f && std::fseek(f, offset, SEEK_SET) == 0;
    if (ok && bytes) ok = std::fwrite(data, 1, bytes, f) == bytes;
    return ok;
}

// With the log at offset 1000 and 4 bytes per frame, frame 3 lies at 1012.
long recordFileOffset(u32 frame) {
    return long(currentMovie.header.controllerDataOffset) +
           long(u64(frame) * currentMovie.bytesPerFrame);
}

// An empty result means failure, also for a null or empty path; both start functions test for it.
std::string absolutePath(const char* path) {
    if (!path || !*path) return {};
    std::error_code error;
    std::filesystem::path p = std::filesystem::absolute(path, error);
    if (error) return {};
    return p.lexically_normal().string();
}

// weakly_canonical follows links and accepts a last part that does not exist yet, so a new file's
// name can be compared as well. Its error case falls back to the plain absolute path.
std::string canonicalPath(const char* path) {
    std::error_code error;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, error);
    if (error) return absolutePath(path);
    return p.string();
}

void copyPath(char* to, const std::string& from) {
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand.
    std::strncpy(to, from.c_str(), kMoviePathChars - 1);
    to[kMoviePathChars - 1] = 0;
}

// ---- Settings the movie carries ----------------------------------------------------

void captureMovieSettings(MovieFileHeader& h) {
    // The header and the saved options take the session's values first; the assignments after them
    // change the session. The other way round, restoreMovieSettings would bring back the movie's
    // values instead of the user's.
    h.optionFlags =
        u8((biosFileInUse ? kMovieOptionUseBios : 0) | (skipBios ? kMovieOptionSkipBios : 0) |
           (rtcActive ? kMovieOptionClock : 0) |
           (gbV20FrameTimingHack ? kMovieOptionGbFrameTiming : 0) | kMovieOptionAlwaysSet);
    h.saveType = u32(saveTypeOption);
    h.flashSize = u32(flashCapacity);
    h.gbEmulatorType = u32(gbEmulatorType);
    movieSavedOptions[0] = gbEmulatorType;
    movieSavedOptions[1] = gbBorderShown;
    movieSavedOptions[2] = gbBorderShown;
    movieSavedOptions[3] = borderAutomatic;
    savedGbFrameTiming = gbV20FrameTimingHack;
    // applyMovieHeaderSettings forces the same two values, because a replay has to run under the
    // conditions of its recording.
    setSoundQuality(1);
    useOldGbTiming = 0;
    // The border follows from the emulator type by the same test in recording and playback, so the
    // file needs no field for it.
    gbBorderShown = (gbEmulatorType == 2 || gbEmulatorType == 5) ? 1 : 0;
    borderAutomatic = 0;
}

// The playback counterpart of captureMovieSettings: each session value that restoreMovieSettings
// gives back is saved before it is replaced. It runs before the start block is loaded or the ROM
// reopened, so the machine starts with the movie's settings.
void applyMovieHeaderSettings(const MovieFileHeader& h) {
    movieSavedOptions[0] = gbEmulatorType;
    savedGbFrameTiming = gbV20FrameTimingHack;
    gbEmulatorType = int(h.gbEmulatorType);
    skipBios = (h.optionFlags & kMovieOptionSkipBios) ? 1 : 0;
    rtcActive = (h.optionFlags & kMovieOptionClock) ? 1 : 0;
    gbV20FrameTimingHack = (h.optionFlags & kMovieOptionGbFrameTiming) ? 1 : 0;
    setSoundQuality(1);
    useOldGbTiming = 0;
    // These values come from a file. A save type above SAVE_OPTION_NONE, or a flash size other
    // than 64 KiB or 128 KiB, leaves the current setting in place.
    if (h.saveType <= SAVE_OPTION_NONE) saveTypeOption = s32(h.saveType);
    if (h.flashSize == 0x10000 || h.flashSize == 0x20000) flashCapacity = s32(h.flashSize);
    movieSavedOptions[1] = gbBorderShown;
    movieSavedOptions[2] = gbBorderShown;
    movieSavedOptions[3] = borderAutomatic;
    gbBorderShown = (h.gbEmulatorType == 2 || h.gbEmulatorType == 5) ? 1 : 0;
    borderAutomatic = 0;
}

// Needs a capture or apply call before it. The start functions therefore guard their failure path
// with a flag: restoring too early would bring back values saved for an earlier movie.
void restoreMovieSettings() {
    gbBorderShown = u8(movieSavedOptions[1]);
    borderAutomatic = movieSavedOptions[3];
    gbEmulatorType = movieSavedOptions[0];
    gbV20FrameTimingHack = savedGbFrameTiming;
}

void powerOnForMovie() {
    // The battery is dealt with before the ROM is opened again, so that a power-on start does not
    // pick up earlier save data.
    deleteBatteryForRom();
    if (!reopenRomForMovie()) closeRom();
}

// ---- Start blocks ------------------------------------------------------------------

// Saves the machine (or its battery) as one gzip stream at the file's position.
int writeStartBlock(std::FILE* file, bool snapshot) {
    // The stream is built in memory first, so a machine that fails to save writes nothing into the
    // movie file.
    u8* image = static_cast<u8*>(std::malloc(kMaxStartBlockBytes));
    if (!image) return kMovieStartNoGame;
    StateStream stream = openRamStateStream(image, kMaxStartBlockBytes, "w");
    if (!stream) {
        std::free(image);
        return kMovieStartNoFile;
    }
    // A machine without the needed operation counts as a failed save: the && stops before the null
    // pointer is called.
    bool saved =
        snapshot ? activeMachine.saveStateToStream && activeMachine.saveStateToStream(stream)
                 : activeMachine.saveBatteryToStream && activeMachine.saveBatteryToStream(stream);
    // Closing finishes the compressed data, so it has to come before the length is read from the
    // image, and its failure spoils the save.
    if (streamClose(stream) < 0) saved = false;
    // A battery movie begins at a reset. Resetting after the save puts the recording at the same
    // point that readStartBlock reaches by resetting and loading the battery.
    if (!snapshot && saved && activeMachine.reset) activeMachine.reset();
    int result = saved ? kMovieStartOk : kMovieStartNoGame;
    if (saved) {
        // The image begins with a magic and the stream's length in little-endian order: 00 10 00
        // 00 means 4096 bytes. The stream alone goes into the movie, and readStartBlock builds
        // this prefix again.
        const u32 bytes =
            u32(image[4]) | u32(image[5]) << 8 | u32(image[6]) << 16 | u32(image[7]) << 24;
        if (std::fwrite(image + kRamStateHeaderSize, 1, bytes, file) != bytes)
            result = kMovieStartNoFile;
    }
    std::free(image);
    return result;
}

// Loads the start block, which lies between the two offsets of the header.
bool readStartBlock(std::FILE* file, const MovieFileHeader& h) {
    // Unsigned subtraction: an end before the start wraps to a large number, as 100 - 200 gives
    // 0xFFFFFF9C, and the size limit then refuses it.
    const u32 bytes = h.controllerDataOffset - h.startStateOffset;
    if (bytes == 0 || bytes > u32(kMaxStartBlockBytes)) return false;
    u8* image = static_cast<u8*>(std::malloc(size_t(bytes) + kRamStateHeaderSize));
    if (!image) return false;
    // Puts back the magic and length that writeStartBlock left out, so the same in-memory stream
    // reader can open the block.
    std::memcpy(image, kRamStateMagic, 4);
    image[4] = u8(bytes);
    image[5] = u8(bytes >> 8);
    image[6] = u8(bytes >> 16);
    image[7] = u8(bytes >> 24);
    bool ok = std::fseek(file, long(h.startStateOffset), SEEK_SET) == 0 &&
              std::fread(image + kRamStateHeaderSize, 1, bytes, file) == bytes;
    StateStream stream =
        ok ? openRamStateStream(image, int(bytes) + kRamStateHeaderSize, "r") : nullptr;
    if (!stream) {
        std::free(image);
        return false;
    }
    if (h.startFlags & kMovieStartSnapshot) {
        ok = activeMachine.loadStateFromStream && activeMachine.loadStateFromStream(stream);
        if (ok) {
            // Keeps the buttons held at the snapshot for upgradeMovieRevision, which writes them
            // into an older movie's first record. Game Boy controllers have a word each; otherwise
            // the ten button bits of controller 0 serve for all four.
            for (int c = 0; c < 4; c++)
                movieStartControllerWords[c] =
                    machineKind == 1 ? u16(gbPadState[c]) : u16(currentControllerWords[0] & 0x3FF);
        }
    } else {
        // The reset comes first, so that it cannot undo anything the battery load sets up.
        if (activeMachine.reset) activeMachine.reset();
        ok = activeMachine.loadBatteryFromStream && activeMachine.loadBatteryFromStream(stream);
    }
    streamClose(stream);
    std::free(image);
    return ok;
}

// Once movieLoading is set, each return of the start functions passes through here; a plain return
// would leave isMovieLoading true.
int finishStart(int result) {
    movieLoading = 0;
    return result;
}

// Does not close the file: callers close it or hand it over first. A pause frame of -1 means none,
// as 0 is a real frame. The edit mode and the modified mark are cleared too, so
// restartMoviePlayback carries them across.
void freeMovie() {
    std::free(currentMovie.logBuffer);
    currentMovie = {};
    currentMovie.pauseFrame = -1;
    latchedControllers = 0;
}

// A failed write earlier: header, metadata and the whole log once more.
bool rewriteWholeFile() {
    // The start block between metadata and log is left as it stands in the file; the recording and
    // editing of frames do not change it.
    u8 header[kMovieHeaderBytes];
    encodeMovieHeader(currentMovie.header, header);
    bool ok = writeAt(0, header, sizeof header) &&
              writeAt(kMovieHeaderBytes, currentMovie.metadata, kMovieMetadataBytes);
    // Cleared before the log is written, because writeMovieInputLog sets it again through
    // checkWrite if that fails.
    currentMovie.writeFailed = 0;
    ok = ok && writeMovieInputLog() && std::fflush(currentMovie.file) == 0;
    message(ok ? "Movie file written again after a failed write"
               : "Movie file could not be written");
    return ok;
}

void endMovie() {
    // With no failed write the first test settles it and nothing is rewritten.
    const bool written = !currentMovie.writeFailed || rewriteWholeFile();
    // A movie only played keeps its file byte for byte; one whose log could not be written
    // is not cut or padded to a length it does not hold.
    if (written && currentMovie.fileDirty) setMovieLengthOnDisk(int(currentMovie.header.length));
    // Closed after the length is settled, which needs the open file and the path, and before
    // freeMovie, which wipes the record holding the pointer.
    if (currentMovie.file) std::fclose(currentMovie.file);
    currentMovie.file = nullptr;
    restoreMovieSettings();
    freeMovie();
    movieResetRequested = 0;
    movieResetThisFrame = 0;
}

} // namespace

// ---- Paths -------------------------------------------------------------------------

bool moviePathsEqual(const char* a, const char* b) {
    // A null or empty path equals nothing, not even another empty one.
    if (!a || !b || !*a || !*b) return false;
    return canonicalPath(a) == canonicalPath(b);
}

// ---- File operations ---------------------------------------------------------------

bool rewriteMovieHeader() {
    std::FILE* f = currentMovie.file;
    if (!f) return false;
    // The position is put back afterwards so that a rewrite in mid-recording does not move the
    // file away from the current frame. ftell gives -1 on failure, and then there is nothing to go
    // back to.
    const long position = std::ftell(f);
    u8 bytes[kMovieHeaderBytes];
    encodeMovieHeader(currentMovie.header, bytes);
    // The flush belongs to the test, since a buffered write can fail as late as here.
    bool ok = writeAt(0, bytes, sizeof bytes) && std::fflush(f) == 0;
    if (position >= 0) std::fseek(f, position, SEEK_SET);
    return checkWrite(ok);
}

bool writeMovieInputLog() {
    std::FILE* f = currentMovie.file;
    if (!f) return false;
    const long position = std::ftell(f);
    const size_t bytes = size_t(u64(currentMovie.header.length) * currentMovie.bytesPerFrame);
    // The capacity test comes first and stops the write: a length beyond the log held in memory
    // would otherwise read past the buffer.
    bool ok =
        bytes <= currentMovie.logCapacity &&
        writeAt(long(currentMovie.header.controllerDataOffset), currentMovie.logBuffer, bytes) &&
        std::fflush(f) == 0;
    if (position >= 0) std::fseek(f, position, SEEK_SET);
    return checkWrite(ok);
}

bool setMovieLengthOnDisk(int frames) {
    // With the two offsets out of order the computed size could cut into the start block, so the
    // file is not touched.
    if (!currentMovie.file || frames < 0 ||
        currentMovie.header.startStateOffset > currentMovie.header.controllerDataOffset)
        return false;
    currentMovie.header.length = u32(frames);
    if (!rewriteMovieHeader()) return false;
    // The exact size the file should have: a log at offset 1000 with 10 frames of 4 bytes ends at
    // 1040. A file already of that size is left alone.
    const u64 size =
        currentMovie.header.controllerDataOffset + u64(u32(frames)) * currentMovie.bytesPerFrame;
    const long now = getFileSize(currentMovie.file);
    if (now >= 0 && u64(now) == size) return true;
    // The resize goes by path, past the stream. Bytes still buffered would land after it and could
    // lengthen the file again. A file that is too short is extended with zeros, which read as
    // empty frames.
    std::fflush(currentMovie.file);
    std::error_code error;
    std::filesystem::resize_file(currentMovie.path, size, error);
    return checkWrite(!error);
}

// ---- Starting ----------------------------------------------------------------------

int startMovieRecording(const char* path, const u8 metadata[kMovieMetadataBytes], u8 startFlags,
                        u8 controllerFlags, u8 systemFlags) {
    // Controllers have to be present without gaps from the first: 1, 3, 7 and 15 pass, while 5,
    // the first and third, is refused.
    const u8 controllers = controllerFlags & 0x0F;
    if (controllers != 1 && controllers != 3 && controllers != 7 && controllers != 15)
        return kMovieStartNoController;
    if (!romLoaded) return kMovieStartNoGame;
    movieLoading = 1;
    const std::string absolute = absolutePath(path);
    bool stopped = false;
    if (isMovieActive() && !absolute.empty() &&
        moviePathsEqual(currentMovie.path, absolute.c_str())) {
        // Recording over the open movie's own file: that movie is closed first, so its last writes
        // and its open handle are done with before the new file is renamed over it.
        setMovieMode(MOVIE_INACTIVE);
        stopped = true;
    }
    if (absolute.empty()) return finishStart(kMovieStartNoFile);

    // The movie is written beside its name and renamed over it once its start is complete,
    // so a failed start never costs an existing movie.
    ReplacingFile out;
    std::FILE* file = out.open(absolute.c_str(), "wb+");
    if (!file) return finishStart(kMovieStartNoFile);
    // A movie at another path is stopped only now, so that a new file that cannot be created
    // leaves it running.
    if (!stopped) setMovieMode(MOVIE_INACTIVE);

    bool settingsTaken = false;
    // A failed start leaves the settings as they were and no file of its own behind.
    auto fail = [&](int code) {
        out.abandon();
        if (settingsTaken) restoreMovieSettings();
        return finishStart(code);
    };

    MovieFileHeader h = {};
    h.movieId = u32(hostClockSeconds());
    h.startFlags = startFlags;
    std::memcpy(h.magic, kMovieMagic, 4);
    h.version = kMovieVersion;
    h.controllerFlags = controllerFlags;
    h.systemFlags = systemFlags;
    h.revision = kMovieRevision;
    // Has to follow the stop above: endMovie restores the session's settings, and a capture before
    // that would save the old movie's values as the user's.
    captureMovieSettings(h);
    settingsTaken = true;
    collectRomIdentity(h, h.romTitle, h.gameCode, h.checksum, h.romCheckByte);

    u8 meta[kMovieMetadataBytes];
    std::memcpy(meta, metadata, kMovieMetadataBytes);
    meta[kMovieMetadataBytes - 1] = 0;
    if (!writeMovieHeader(file, h) ||
        std::fwrite(meta, 1, kMovieMetadataBytes, file) != kMovieMetadataBytes)
        return fail(kMovieStartNoFile);

    // A power-on movie has no start block: startStateOffset stays 0 and the log follows the
    // metadata directly.
    if ((startFlags & (kMovieStartSnapshot | kMovieStartBattery)) == 0) {
        powerOnForMovie();
    } else {
        h.startStateOffset = u32(std::ftell(file));
        const int result = writeStartBlock(file, startFlags & kMovieStartSnapshot);
        if (result != kMovieStartOk) return fail(result);
        if (std::fseek(file, 0, SEEK_END) != 0) return fail(kMovieStartNoFile);
    }
    const long dataOffset = std::ftell(file);
    // Also catches ftell's -1, before the cast below turns it into a huge offset.
    if (dataOffset < long(kMoviePowerOnDataOffset)) return fail(kMovieStartNoFile);
    h.controllerDataOffset = u32(dataOffset);
    // The start block's offset is known only now: the header goes in again.
    if (std::fseek(file, 0, SEEK_SET) != 0 || !writeMovieHeader(file, h) ||
        std::fseek(file, dataOffset, SEEK_SET) != 0 || std::fflush(file) != 0)
        return fail(kMovieStartNoFile);
    if (!out.commit(true)) {
        restoreMovieSettings();
        return finishStart(kMovieStartNoFile);
    }
    // The open handle now belongs to currentMovie, so the writer has to let go of it before going
    // out of scope.
    out.release();

    // A pause frame set while no movie was open applies to the new one.
    const s32 pauseFrame = currentMovie.pauseFrame;
    freeMovie();
    currentMovie.pauseFrame = pauseFrame;
    currentMovie.header = h;
    std::memcpy(currentMovie.metadata, meta, kMovieMetadataBytes);
    copyPath(currentMovie.path, absolute);
    currentMovie.file = file;
    currentMovie.bytesPerFrame = getMovieBytesPerFrame(h);
    currentMovie.logPosition = currentMovie.logBuffer;
    currentMovie.currentFrame = 0;
    currentMovie.readOnly = 0;
    currentMovie.fileDirty = 1;
    movieResetRequested = 0;
    movieResetThisFrame = 0;
    // Two records: the first frame's and the one after it, which the overwrite and XOR modes write
    // ahead. This also gives logPosition its first real address. On failure the file is closed
    // here because freeMovie does not do it.
    if (!growLog(currentMovie.bytesPerFrame * 2)) {
        std::fclose(file);
        freeMovie();
        restoreMovieSettings();
        return finishStart(kMovieStartNoGame);
    }
    currentMovie.state = MOVIE_RECORDING; // so that setMovieMode sees an active movie
    setMovieMode(MOVIE_RECORDING);
    message("Recording movie...");
    return finishStart(kMovieStartOk);
}

int startMoviePlayback(const char* path, u8 readOnlyChoice) {
    movieLoading = 1;
    const std::string absolute = absolutePath(path);
    if (absolute.empty()) return finishStart(kMovieStartNoFile);
    if (!romLoaded) return finishStart(kMovieStartNoGame);
    // Comes before the file is opened: stopping may still write the header and length of this very
    // file, and it gives back the settings that are saved anew below.
    stopMovie(true);

    u8 readOnly = readOnlyChoice ? 1 : 0;
    std::FILE* file = std::fopen(absolute.c_str(), "rb+");
    if (!file) {
        // A file that cannot be opened for writing is tried for reading alone. The value 2 marks
        // this, and toggleMovieReadOnly refuses to change it.
        file = std::fopen(absolute.c_str(), "rb");
        readOnly = 2;
    }
    if (!file) return finishStart(kMovieStartNoFile);
    bool settingsApplied = false;
    auto fail = [&](int code) {
        std::fclose(file);
        if (settingsApplied) restoreMovieSettings();
        return finishStart(code);
    };

    MovieFileHeader h = {};
    const int headerResult = readMovieHeader(file, h);
    if (headerResult != kMovieHeaderOk) return fail(headerResult);
    // The metadata is read right after the header, so asking for the size in between has to leave
    // the file position alone.
    const long size = getFileSize(file);
    if (size < 0 || !movieHeaderFitsFile(h, u64(size))) return fail(kMovieStartBadFormat);
    u8 meta[kMovieMetadataBytes];
    if (std::fread(meta, 1, sizeof meta, file) != sizeof meta) return fail(kMovieStartBadFormat);

    applyMovieHeaderSettings(h);
    settingsApplied = true;
    if (h.startFlags & (kMovieStartSnapshot | kMovieStartBattery)) {
        if (!readStartBlock(file, h)) return fail(kMovieStartBadFormat);
    } else {
        powerOnForMovie();
    }

    const u32 bytesPerFrame = getMovieBytesPerFrame(h);
    // The length is worked out again from the file's size, and the log is then allocated and read
    // by this value.
    h.length = movieLengthFromFileSize(h, u64(size));
    if (std::fseek(file, long(h.controllerDataOffset), SEEK_SET) != 0)
        return fail(kMovieStartBadFormat);

    const s32 pauseFrame = currentMovie.pauseFrame;
    freeMovie();
    currentMovie.pauseFrame = pauseFrame;
    currentMovie.header = h;
    std::memcpy(currentMovie.metadata, meta, sizeof meta);
    copyPath(currentMovie.path, absolute);
    currentMovie.file = file;
    currentMovie.bytesPerFrame = bytesPerFrame;
    currentMovie.currentFrame = 0;
    currentMovie.readOnly = readOnly;
    const u64 logBytes = u64(h.length) * bytesPerFrame;
    // Two spare records leave room for recording to take over at the end with its look-ahead. They
    // also make the buffer non-null for a movie without frames.
    if (!growLog(logBytes + 2 * bytesPerFrame) ||
        std::fread(currentMovie.logBuffer, 1, size_t(logBytes), file) != logBytes) {
        // fail closes the file through its own variable, so the record gives up its pointer first.
        currentMovie.file = nullptr;
        freeMovie();
        return fail(kMovieStartBadFormat);
    }
    currentMovie.logPosition = currentMovie.logBuffer;
    movieResetRequested = 0;
    movieResetThisFrame = 0;

    // setMovieMode ignores a request while no movie is active, hence the state before the call. A
    // movie of length 0 comes out of it as finished, which the text below shows.
    currentMovie.state = MOVIE_PLAYING;
    setMovieMode(MOVIE_PLAYING);

    std::string text = "Movie ";
    if (autoConvertMovieWhenPlaying) {
        // 1 means the log was brought to the current revision, -2 that the movie is newer and
        // stays untouched, and 0 that there was nothing to do.
        const int converted = upgradeMovieRevision();
        if (converted == 1) text += "converted and ";
        if (converted == -2) text += "higher revision ";
    } else if (h.revision > kMovieRevision) {
        text += "higher revision ";
    }
    text += isMoviePlaying() ? "replaying " : "finished ";
    text += currentMovie.readOnly ? "(read)" : "(edit)";
    message(text.c_str());

    // Puts frame 0's words into nextControllerWords before the machine runs its first frame.
    loadNextFrameInputs();
    updateInputDisplayText();
    updateMovieFrameCounterText();
    requestRepaint();
    return finishStart(kMovieStartOk);
}

void stopMovie(bool quiet) {
    if (!isMovieActive()) return;
    setMovieMode(MOVIE_INACTIVE);
    if (!quiet) message("Movie stop");
}

// ---- State changes -----------------------------------------------------------------

void setMovieMode(MovieState state) {
    // A change of mode drops any frame search and the latch, so the next poll reads the record at
    // the new position afresh.
    endFrameSearch();
    latchedControllers = 0;
    if (state == MOVIE_INACTIVE) {
        if (isMovieActive()) endMovie();
        return;
    }
    if (!isMovieActive()) return;
    MovieRecord& m = currentMovie;
    if (state == MOVIE_PLAYING) {
        // Frames 0 to length - 1 can be played, but recording may also begin at length, to append.
        // For a movie of 100 frames, frame 100 is finished for playback and still open for
        // recording, hence >= here and > below.
        if (m.currentFrame >= m.header.length) {
            setLogPosition(m.header.length);
            state = MOVIE_FINISHED;
        } else if (m.state == MOVIE_RECORDING) {
            m.rerecordPending = 0;
            message("Movie replay (continue)");
        }
    } else if (state == MOVIE_RECORDING) {
        upgradeMovieRevision();
        if (m.currentFrame > m.header.length) {
            setLogPosition(m.header.length);
            state = MOVIE_FINISHED;
        } else {
            // Counted by advanceMovieFrame once a frame has really been recorded; going back to
            // playback before that cancels it above.
            m.rerecordPending = 1;
            if (m.file) std::fseek(m.file, recordFileOffset(m.currentFrame), SEEK_SET);
            message("Movie re-record");
        }
    }
    if (state == MOVIE_FINISHED && m.state != MOVIE_FINISHED) message("Movie end");

    // Set before the end actions below, because resuming, restarting and stopping call
    // setMovieMode again and have to see the new state.
    m.state = state;
    bool pause = false;
    // The sign is tested first, since -1 cast to u32 would match frame 0xFFFFFFFF. Clearing it
    // makes the pause happen once.
    if (m.pauseFrame >= 0 && u32(m.pauseFrame) == m.currentFrame) {
        m.pauseFrame = -1;
        pause = true;
    }
    if (state == MOVIE_FINISHED) {
        // For a length of 100, frame 100 is the moment the last record has been used: pause or
        // append. Frame 101 is the first one past it, and there the movie restarts, stops or is
        // kept.
        if (m.currentFrame == m.header.length) {
            if (movieOnEndPause) pause = true;
            // Appending needs a movie that has recorded something in this session. The nested call
            // has already set the final state, so the function leaves without touching it again.
            if (movieOnEndBehavior == MOVIE_END_APPEND && m.modified) {
                resumeMovieRecording();
                message("Recording resumed");
                setEmulationPaused(true);
                return;
            }
        } else if (m.currentFrame > m.header.length) {
            switch (movieOnEndBehavior) {
            case MOVIE_END_RESTART: restartMoviePlayback(); break;
            case MOVIE_END_APPEND:
            case MOVIE_END_KEEP: break;
            default: stopMovie(false); break;
            }
        }
    }
    if (pause) setEmulationPaused(true);
}

void advanceMovieFrame() {
    // A new frame begins: a latch left from the last one would make recordControllerInput use that
    // frame's stored words.
    latchedControllers = 0;
    MovieRecord& m = currentMovie;
    if (m.state == MOVIE_INACTIVE) return;
    m.currentFrame++;
    switch (m.state) {
    case MOVIE_PLAYING:
        m.logPosition += m.bytesPerFrame;
        if (m.currentFrame >= m.header.length) setMovieMode(MOVIE_FINISHED);
        break;
    case MOVIE_RECORDING: {
        // currentFrame has already been stepped, so the record just filled is the one before it.
        const u32 recorded = m.currentFrame - 1;
        // Grown before logPosition is used, as the buffer may move. On failure the frame step is
        // taken back and the state set directly, which keeps the end actions of setMovieMode out
        // of it.
        if (!growLog(u64(m.currentFrame + 1) * m.bytesPerFrame)) {
            message("Movie memory full: recording stopped");
            m.state = MOVIE_FINISHED;
            m.currentFrame = recorded;
            break;
        }
        checkWrite(writeAt(recordFileOffset(recorded), m.logPosition, m.bytesPerFrame));
        m.logPosition += m.bytesPerFrame;
        // Discard mode cuts the movie where it is re-recorded: 100 frames resumed at frame 40 have
        // length 41 after one frame. The other modes keep the later records, and the length grows
        // only once the end is reached.
        if (m.editMode != EDIT_DISCARD && m.currentFrame < m.header.length) {
            // The next frame's reset-applied bits may have changed.
            checkWrite(writeAt(recordFileOffset(m.currentFrame), m.logPosition, m.bytesPerFrame));
        } else {
            m.header.length = m.currentFrame;
        }
        if (m.file) std::fseek(m.file, recordFileOffset(m.currentFrame), SEEK_SET);
        if (m.rerecordPending) {
            // A suppressed count still uses up the pending mark, so this re-record is not counted
            // later.
            if (!isRerecordCountingSuppressed()) m.header.rerecordCount++;
            m.rerecordPending = 0;
        }
        m.modified = 1;
        // Its flush also pushes out the records written above, so header and log on disk agree
        // after each frame.
        rewriteMovieHeader();
        break;
    }
    // Asked again on every frame, because the restart or stop is due on the first frame past the
    // end, after the movie is already finished.
    case MOVIE_FINISHED: setMovieMode(MOVIE_FINISHED); break;
    default: break;
    }
    // The pause frame is reached by playing or recording up to it too, not only by a change
    // of state there (a state load, the start, the end).
    if (m.state != MOVIE_INACTIVE && m.pauseFrame >= 0 && u32(m.pauseFrame) == m.currentFrame) {
        m.pauseFrame = -1;
        setEmulationPaused(true);
    }
}

// ---- Controller words --------------------------------------------------------------

void recordControllerInput(int c) {
    // Turns the live word of one controller into the frame's record and puts the same word back
    // into currentControllerWords, so the machine runs on exactly what the log holds.
    MovieRecord& m = currentMovie;
    if (c < 0 || c > 3) return;
    const bool lookAhead = m.editMode == EDIT_OVERWRITE || m.editMode == EDIT_XOR;
    // Overwrite and XOR also write the following record, so they need two. The slot pointers are
    // taken after this call because it can move the buffer.
    if (!growLog(u64(m.currentFrame + (lookAhead ? 2 : 1)) * m.bytesPerFrame)) {
        message("Movie memory full: recording stopped");
        m.state = MOVIE_FINISHED;
        return;
    }
    if (!controllerPresent(c)) {
        // Input the file has no place for is removed, as a replay could not reproduce it.
        currentControllerWords[c] = 0;
        return;
    }
    u8* slot = m.logPosition + 2 * c;
    u8* nextSlot = slot + m.bytesPerFrame;
    const bool repeated = (latchedControllers >> c) & 1;
    // The first call replaces the slot with its result, so a second must not read it back. With
    // stored 1 and live 2, XOR gives 3; a repeat against 3 would give 1, against the latched 1 it
    // gives 3 again.
    if (!repeated) {
        latchedStoredWords[c] = get16(slot);
        latchedResetRequest[c] = movieResetRequested ? u16(kResetRequestBit) : 0;
        latchedControllers |= u8(1 << c);
    }
    // 0xF3FF clears 0x400 and 0x800, the reset-applied and reset-request bits, so the live word
    // cannot bring in either.
    u32 w = (currentControllerWords[c] & 0xF3FF) | latchedResetRequest[c];
    if (m.editMode == EDIT_OVERWRITE) {
        // A reset requested in this frame is marked as applied in the next one, so the two records
        // have to change together.
        nextControllerWords[c] = (nextControllerWords[c] & ~kResetAppliedBit) |
                                 (latchedResetRequest[c] ? kResetAppliedBit : 0);
        put16(nextSlot, nextControllerWords[c]);
    } else if (m.editMode == EDIT_XOR) {
        // Live buttons toggle the stored ones: pressing a button the record already holds releases
        // it. The stored request bit takes part, so the next record's mark is taken from the
        // result rather than from the live request.
        w ^= latchedStoredWords[c];
        nextControllerWords[c] = (nextControllerWords[c] & ~kResetAppliedBit) |
                                 ((w & kResetRequestBit) ? kResetAppliedBit : 0);
        put16(nextSlot, nextControllerWords[c]);
    }
    // The applied bit states what happened in this run, overriding whatever the XOR or the old
    // record left there.
    w = (w & ~kResetAppliedBit) | (movieResetThisFrame ? kResetAppliedBit : 0);
    // Cleared by the first present controller, so one request enters one controller's word;
    // repeated calls still have it in the latch.
    movieResetRequested = 0;
    put16(slot, w);
    currentControllerWords[c] = w & 0xFFFF;
}

void playControllerInput(int c) {
    MovieRecord& m = currentMovie;
    if (c < 0 || c > 3) return;
    // Past the end, and for an absent controller, the word is 0 and the log is not read.
    u32 word = 0;
    if (controllerPresent(c) && m.currentFrame < m.header.length)
        word = get16(m.logPosition + 2 * c);
    word = (word & ~kResetAppliedBit) | (movieResetThisFrame ? kResetAppliedBit : 0);
    // Live input toggles the played buttons here without changing the log. A reset request toggles
    // too, so it cancels one already stored in this frame.
    if (m.editMode == EDIT_XOR) {
        currentControllerWords[c] =
            (currentControllerWords[c] ^ word ^ (movieResetRequested ? kResetRequestBit : 0)) &
            0xFFFF;
        movieResetRequested = 0;
    } else {
        currentControllerWords[c] = word;
    }
}

void applyMovieResetRequest() {
    bool requested = false;
    // A request in any one controller's word is enough. The flag becomes the reset-applied bit of
    // the words handled afterwards and goes back to 0 on the next call without a request.
    for (u32 word : currentControllerWords)
        if (word & kResetRequestBit) requested = true;
    if (requested && activeMachine.reset) {
        activeMachine.reset();
        movieResetThisFrame = 1;
    } else {
        movieResetThisFrame = 0;
    }
}

void loadNextFrameInputs() {
    const MovieRecord& m = currentMovie;
    // At the end or past it nextControllerWords keeps its old contents; it is not zeroed.
    if (!isMovieActive() || m.currentFrame >= m.header.length) return;
    const u8* record = m.logBuffer + u64(m.currentFrame) * m.bytesPerFrame;
    for (int c = 0; c < 4; c++)
        nextControllerWords[c] = controllerPresent(c) ? get16(record + 2 * c) : 0;
}

u32 getNextFrameInput(int c) {
    const MovieRecord& m = currentMovie;
    // Looks one record past the current frame: at frame 9 of 10 there is none and the result is 0.
    // The sum is 64-bit so that the largest frame number does not wrap to 0.
    if (!isMovieActive() || !controllerPresent(c) || u64(m.currentFrame) + 1 >= m.header.length)
        return 0;
    return get16(m.logBuffer + (u64(m.currentFrame) + 1) * m.bytesPerFrame + 2 * c);
}

void requestMovieReset() {
    // Held until a word is recorded or played in XOR mode; without a movie the request is dropped.
    if (isMovieActive()) movieResetRequested = 1;
}

// ---- Front-end commands ------------------------------------------------------------

bool resumeMovieRecording() {
    // Resuming exactly at the end is allowed and appends; past the end there would be a gap of
    // unrecorded frames.
    if (!isMovieActive() || currentMovie.currentFrame > currentMovie.header.length) return false;
    if (currentMovie.readOnly != 0) toggleMovieReadOnly();
    setMovieMode(MOVIE_RECORDING);
    return true;
}

bool resumeMoviePlayback() {
    if (!isMovieActive()) return false;
    if (currentMovie.readOnly == 0) toggleMovieReadOnly();
    setMovieMode(MOVIE_PLAYING);
    return true;
}

void toggleMovieReadOnly() {
    if (!isMovieActive()) return;
    if (currentMovie.readOnly == 2) {
        message("Can't toggle read-only movie");
        return;
    }
    currentMovie.readOnly = currentMovie.readOnly ? 0 : 1;
    message(currentMovie.readOnly ? "Movie now read-only" : "Movie now editable");
}

void restartMoviePlayback() {
    if (!isMovieActive()) return;
    zeroPlaybackBuffer();
    char path[kMoviePathChars];
    // Copied because stopMovie clears the record, and a pointer into it would then name an empty
    // path.
    std::memcpy(path, currentMovie.path, sizeof path);
    const MovieEditMode mode = currentMovie.editMode;
    const u8 modified = currentMovie.modified;
    // A read-only value of 2 becomes 1, as startMoviePlayback finds out again whether the file can
    // be written.
    const u8 readOnly = currentMovie.readOnly ? 1 : 0;
    stopMovie(true);
    // Set here for a start that fails early, and again after a successful one, whose freeMovie
    // clears both.
    currentMovie.editMode = mode;
    currentMovie.modified = modified;
    if (startMoviePlayback(path, readOnly) == kMovieStartOk) {
        currentMovie.editMode = mode;
        currentMovie.modified = modified;
    }
    message("Movie replay (restart)");
}

void setMovieEditMode(MovieEditMode mode) {
    currentMovie.editMode = mode;
}

MovieEditMode getMovieEditMode() {
    return currentMovie.editMode;
}

void cycleMovieEditMode() {
    switch (currentMovie.editMode) {
    case EDIT_DISCARD: currentMovie.editMode = EDIT_OVERWRITE; break;
    case EDIT_OVERWRITE: currentMovie.editMode = EDIT_XOR; break;
    default: currentMovie.editMode = EDIT_DISCARD; break;
    }
}

void setMoviePauseFrame(s32 frame) {
    // Works without an open movie too: both start functions carry the value into the new one. A
    // negative frame means no pause.
    currentMovie.pauseFrame = frame;
}

s32 getMoviePauseFrame() {
    return currentMovie.pauseFrame;
}

u32 setMovieRerecordCount(u32 count) {
    if (!isMovieActive()) return 0;
    const u32 previous = currentMovie.header.rerecordCount;
    // Changes the header in memory; the next header write takes it to the file.
    currentMovie.header.rerecordCount = count;
    return previous;
}

void setMovieMetadata(const u8 metadata[kMovieMetadataBytes]) {
    u8 meta[kMovieMetadataBytes];
    std::memcpy(meta, metadata, sizeof meta);
    meta[kMovieMetadataBytes - 1] = 0;
    // Unchanged metadata returns before the file is touched, so merely confirming the same text
    // does not mark the file as dirty.
    if (std::memcmp(meta, currentMovie.metadata, sizeof meta) == 0) return;
    std::memcpy(currentMovie.metadata, meta, sizeof meta);
    if (!currentMovie.file) return;
    u8 header[kMovieHeaderBytes];
    encodeMovieHeader(currentMovie.header, header);
    // The metadata directly follows the header, so writing the header also brings the file to the
    // right place. The position is not put back, since later record writes seek for themselves.
    checkWrite(writeAt(0, header, sizeof header) &&
               std::fwrite(meta, 1, sizeof meta, currentMovie.file) == sizeof meta &&
               std::fflush(currentMovie.file) == 0);
}

int upgradeMovieRevision() {
    MovieRecord& m = currentMovie;
    if (!isMovieActive()) return 0;
    if (m.header.revision > kMovieRevision) return -2;
    if (m.header.revision == kMovieRevision) return 0;
    m.header.revision = kMovieRevision;
    // With no records to convert, writing the header with its new revision and settling the file's
    // length is enough.
    if (m.header.length == 0) {
        setMovieLengthOnDisk(0);
        return 1;
    }
    if (m.header.startFlags & kMovieStartSnapshot) {
        // Has to come before the loop below: it overwrites the whole first record and would erase
        // a request bit set there.
        for (int c = 0; c < 4; c++)
            if (controllerPresent(c)) put16(m.logBuffer + 2 * c, movieStartControllerWords[c]);
        for (int c = 0; c < 4; c++) {
            if (!controllerPresent(c)) continue;
            // Each reset mark gets its request one frame earlier: an applied bit in record 7 sets
            // the request bit in record 6. The last record has no successor and is left out.
            for (u32 f = 0; f + 1 < m.header.length; f++) {
                u8* word = m.logBuffer + u64(f) * m.bytesPerFrame + 2 * c;
                if (get16(word + m.bytesPerFrame) & kResetAppliedBit)
                    put16(word, get16(word) | kResetRequestBit);
            }
        }
    }
    rewriteMovieHeader();
    writeMovieInputLog();
    return 1;
}

// ---- Queries -----------------------------------------------------------------------

bool isMovieActive() {
    return currentMovie.state != MOVIE_INACTIVE;
}
bool isMoviePlaying() {
    return currentMovie.state == MOVIE_PLAYING;
}
bool isMovieRecording() {
    return currentMovie.state == MOVIE_RECORDING;
}
bool isMovieFinished() {
    return currentMovie.state == MOVIE_FINISHED;
}
bool isMovieReadOnly() {
    return isMovieActive() && currentMovie.readOnly != 0;
}
bool isMovieXorMode() {
    return isMovieActive() && currentMovie.editMode == EDIT_XOR;
}
bool isMovieFrameInRange() {
    // The end itself counts as in range, since recording can continue there.
    return isMovieActive() && currentMovie.currentFrame <= currentMovie.header.length;
}
bool isMovieLoading() {
    return movieLoading != 0;
}
u32 getMovieCurrentFrame() {
    // Like the queries after it, this gives 0 without a movie, so a caller that must tell this
    // from frame 0 asks isMovieActive.
    return isMovieActive() ? currentMovie.currentFrame : 0;
}
u32 getMovieLength() {
    return isMovieActive() ? currentMovie.header.length : 0;
}
u32 getMovieRerecordCount() {
    return isMovieActive() ? currentMovie.header.rerecordCount : 0;
}
u32 getMovieId() {
    return isMovieActive() ? currentMovie.header.movieId : 0;
}
u32 getMovieRevision() {
    return isMovieActive() ? currentMovie.header.revision : 0;
}
const char* getMovieFileName() {
    // Points into currentMovie, so the text changes when the movie stops or another starts; copy
    // it to keep it.
    return isMovieActive() ? currentMovie.path : "";
}
void getMovieAuthor(char out[65]) {
    // The 64 bytes of metadata may be filled to the last without a terminator; the 65th byte
    // cleared here supplies it.
    std::memset(out, 0, 65);
    if (isMovieActive()) std::memcpy(out, currentMovie.metadata, 64);
}

// ---- Dialog information ------------------------------------------------------------

int readMovieFileInfo(const char* path, MovieFileInfo* info) {
    if (!info) return kMovieHeaderBadFormat;
    *info = {};
    if (!path || !*path) return kMovieFileNotOpened;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return kMovieFileNotOpened;
    // Each later check runs only while the result is still good, so the first failure decides the
    // code and the file is closed in one place.
    int result = readMovieHeader(file, info->header);
    const long size = getFileSize(file);
    if (result == kMovieHeaderOk && (size < 0 || !movieHeaderFitsFile(info->header, u64(size))))
        result = kMovieHeaderBadFormat;
    if (result == kMovieHeaderOk &&
        std::fread(info->metadata, 1, kMovieMetadataBytes, file) != kMovieMetadataBytes)
        result = kMovieHeaderBadFormat;
    std::fclose(file);
    if (result != kMovieHeaderOk) return result;
    info->metadata[kMovieMetadataBytes - 1] = 0;
    copyPath(info->path, path);
    // For the open movie the record in memory is ahead of the file when a write has failed, so its
    // length is used rather than one derived from the file size.
    if (isMovieActive() && moviePathsEqual(path, currentMovie.path)) {
        info->bytesPerFrame = currentMovie.bytesPerFrame;
        info->length = currentMovie.header.length;
    } else {
        info->bytesPerFrame = getMovieBytesPerFrame(info->header);
        info->length = movieLengthFromFileSize(info->header, u64(size));
    }
    info->header.length = info->length;
    // The mode rb+ neither creates nor empties the file, so opening and closing it tests for write
    // access without changing anything.
    std::FILE* writable = std::fopen(path, "rb+");
    if (writable)
        std::fclose(writable);
    else
        info->readOnly = 1;
    return kMovieHeaderOk;
}
