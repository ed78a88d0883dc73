/*
 * Reduces emulated frames to short digests that can be written, read back and compared, and starts
 * the movies of a run. For each frame the sound is hashed at frame end, and the screen and work
 * RAM are hashed when the digest is taken. While a movie is recorded, digests are kept by movie
 * frame and saved and restored along with state files, so the list follows the movie when it goes
 * back. This relies on the order captureFrameSound, noteFrameEnded, keepFrameDigest.
 */
#include "headless_movie.h"

#include <cinttypes>
#include <cstring>
#include <map>

#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"

namespace {

constexpr u64 kFnvBasis = 0xCBF29CE484222325ull;

// FNV-1a over n bytes, continuing from h. Calls can be chained: hashing two blocks in turn gives
// the same value as hashing them joined together.
u64 fnv1a(u64 h, const void* data, size_t n) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

u64 frameSoundHash = kFnvBasis; // the samples of the frame that ended last

} // namespace

std::string formatFrameDigest(const FrameDigest& d) {
    char line[128];
    // A frame that was not drawn shows "-" in place of the 16 hex digits.
    char screen[24] = "-";
    if (d.drawn) std::snprintf(screen, sizeof screen, "%016" PRIx64, d.screen);
    std::snprintf(line, sizeof line, "%u %d %s %016" PRIx64 " %016" PRIx64, d.frame, d.lagged,
                  screen, d.workRam, d.sound);
    return line;
}

bool parseFrameDigest(const std::string& line, FrameDigest& d) {
    unsigned frame = 0;
    int lagged = 0;
    char screen[24] = {};
    unsigned long long ram = 0, sound = 0;
    // All five fields must be read, or d is left untouched. The width 23 leaves room for the
    // terminator in screen.
    if (std::sscanf(line.c_str(), "%u %d %23s %llx %llx", &frame, &lagged, screen, &ram, &sound) !=
        5)
        return false;
    d.frame = frame;
    d.lagged = lagged;
    d.drawn = std::strcmp(screen, "-") != 0;
    d.screen = d.drawn ? std::strtoull(screen, nullptr, 16) : 0;
    d.workRam = ram;
    d.sound = sound;
    return true;
}

// Names the first difference in a fixed order. Screens count only when both frames were drawn, so
// runs with different frame skipping can still match.
std::string compareFrameDigests(const FrameDigest& expected, const FrameDigest& actual) {
    if (expected.lagged != actual.lagged) return "lag";
    if (expected.drawn && actual.drawn && expected.screen != actual.screen) return "screen";
    if (expected.workRam != actual.workRam) return "work RAM";
    if (expected.sound != actual.sound) return "sound";
    return {};
}

void captureFrameSound(bool hashed) {
    // Log entries are two bytes each, so an index of 100 hashes 200 bytes. The index goes back to
    // 0 even without hashing, so each frame starts with an empty log.
    if (hashed) frameSoundHash = fnv1a(kFnvBasis, soundCaptureLog, size_t(soundCaptureIndex) * 2);
    soundCaptureIndex = 0;
}

FrameDigest takeFrameDigest(u32 frame, bool drawn) {
    FrameDigest d;
    d.frame = frame;
    d.lagged = previousFrameLagged;
    d.drawn = drawn;
    // Taken from the hash stored at frame end, because the log has been emptied by now.
    d.sound = frameSoundHash;
    if (machineKind == 1) {
        if (screenBuffer) d.screen = fnv1a(kFnvBasis, screenBuffer, kGbScreenBytes);
        // Chains the 8 KB at C000-DFFF with the 32 KB of color work RAM into one hash, leaving out
        // a block that is not allocated.
        u64 h = kFnvBasis;
        if (gbBusMemory) h = fnv1a(h, gbBusMemory + 0xC000, 0x2000);
        if (gbColorWram) h = fnv1a(h, gbColorWram, 0x8000);
        d.workRam = h;
    } else {
        if (screenBuffer) d.screen = fnv1a(kFnvBasis, screenBuffer, kGbaScreenBytes);
        d.workRam = fnv1a(fnv1a(kFnvBasis, wramBuffer, kWramSize), iramBuffer, kIramSize);
    }
    return d;
}

namespace {
bool keepingDigests = false;
std::vector<FrameDigest> keptDigests; // by movie frame, up to the machine's current frame
bool frameKept = true;                // keptDigests holds the frame that ended last
std::map<std::string, std::vector<FrameDigest>> stateDigests; // by state file
bool (*machineSaveState)(const char*) = nullptr;
bool (*machineLoadState)(const char*) = nullptr;

// The frame that ended last, under its movie frame (the movie has advanced past it).
void keepEndedFrame() {
    // Makes a second call for the same frame harmless, as when a state save has already stored it
    // before the main loop asks.
    if (frameKept) return;
    frameKept = true;
    const u32 frame = getMovieCurrentFrame();
    if (frame == 0) return;
    // Cuts off digests from a later point of the movie before adding this one. With the movie at
    // frame 51, the list is set to 50 entries and the new digest lands at index 50.
    keptDigests.resize(frame - 1);
    // A drawn frame leaves the skip counter at 0.
    keptDigests.push_back(takeFrameDigest(frame - 1, frameSkipCounter == 0));
}

bool saveStateKeepingDigests(const char* path) {
    if (!machineSaveState(path)) return false;
    // A save can come before the main loop has stored the frame that just ended; it is added first
    // so that the copy under this path is complete.
    keepEndedFrame();
    stateDigests[path] = keptDigests;
    return true;
}

bool loadStateKeepingDigests(const char* path) {
    if (!machineLoadState(path)) return false;
    const auto found = stateDigests.find(path);
    // For a state with no stored list the present one stays, and the next kept frame trims it to
    // the movie's position.
    if (found != stateDigests.end()) keptDigests = found->second;
    frameKept = true; // the loaded state's frames replace the one that ended
    return true;
}
} // namespace

// Call once, with the game open: a second call would store the wrappers as the machine's own
// functions, and they would then call themselves without end.
void beginKeptFrameDigests() {
    keepingDigests = true;
    machineSaveState = activeMachine.saveStateFile;
    machineLoadState = activeMachine.loadStateFile;
    activeMachine.saveStateFile = saveStateKeepingDigests;
    activeMachine.loadStateFile = loadStateKeepingDigests;
}

bool keepingFrameDigests() {
    return keepingDigests;
}

void noteFrameEnded() {
    if (keepingDigests) frameKept = false;
}

void keepFrameDigest() {
    if (keepingDigests) keepEndedFrame();
}

bool writeKeptFrameDigests(std::FILE* file) {
    for (const FrameDigest& d : keptDigests)
        std::fprintf(file, "%s\n", formatFrameDigest(d).c_str());
    return !std::ferror(file);
}

namespace {
// A power-on start opens the game again; when that failed there is nothing to run.
bool gameStillOpen() {
    if (romLoaded && activeMachine.runFrame) return true;
    std::fprintf(stderr, "zub-headless: the game could not be opened again for the movie\n");
    stopMovie(true);
    return false;
}
} // namespace

bool startHeadlessMovie(const HeadlessOptions& options) {
    if (options.movieEnd >= 0) movieOnEndBehavior = options.movieEnd;
    if (!options.recordMovie.empty()) {
        u8 metadata[kMovieMetadataBytes] = {};
        // The system value is 1 for GBA. For Game Boy it combines 2 for color hardware and 4 for
        // an active SGB, so a plain Game Boy gives 0.
        const u8 system =
            machineKind == 1 ? (gbColorHardware() ? 2 : 0) | (gbSgbActive ? 4 : 0) : 1;
        const int result = startMovieRecording(options.recordMovie.c_str(), metadata, 0, 1, system);
        if (result != kMovieStartOk) {
            std::fprintf(stderr, "Failed to create movie %s\n", options.recordMovie.c_str());
            return false;
        }
        return gameStillOpen();
    }
    if (options.playMovie.empty()) return true;
    const char* path = options.playMovie.c_str();
    switch (startMoviePlayback(path, options.readOnly ? 1 : 0)) {
    case kMovieStartOk: return gameStillOpen();
    case kMovieStartNoFile:
        std::fprintf(stderr, "Could not find movie file \"%s\".\n", path);
        break;
    case kMovieStartBadFormat:
        std::fprintf(stderr, "Movie file \"%s\" is not in proper ZUF format.\n", path);
        break;
    case kMovieStartBadVersion:
        std::fprintf(stderr, "Movie file \"%s\" is not a supported version.\n", path);
        break;
    default: std::fprintf(stderr, "Failed to open movie \"%s\".\n", path); break;
    }
    return false;
}

// While a movie is active, a reset in the held keys becomes a movie reset request and its bit is
// removed from the word. Without a movie the word passes through unchanged.
u32 headlessMovieInput(u32 held) {
    if (!(held & kResetRequestBit) || !isMovieActive()) return held;
    requestMovieReset();
    return held & ~kResetRequestBit;
}
