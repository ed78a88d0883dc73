// The movie file and engine over a GBA machine running a one-instruction loop: the bytes
// of a recorded file, refused headers, end behaviours, re-records through save states,
// failed writes and starts, and a seeded mutation fuzz of movie files.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/backup_memory.h"
#include "gba/cart_clock.h"
#include "gba/flash.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "movie_fixture.h"
#include "services/movie/movie_editing.h"
#include "services/movie/movie_engine.h"
#include "services/movie/movie_state_block.h"
#include "services/system.h"
#include "services/time_source.h"
#include "test_helpers.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 kMovieId = kMovieFixtureClock;

void writeFile(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

bool hasMessage(const char* text) {
    for (const auto& m : headlessShell.messages)
        if (m.second == text) return true;
    return false;
}

class MovieTest : public GbaMovieTest {};

// Worked out field by field from the file layout: a power-on GBA movie of three frames.
std::vector<u8> goldenThreeFrameMovie() {
    std::vector<u8> b = {
        'Z',  'U',  'F',  0x1A, 1,   0,   0,   0, // magic, version 1
        0x00, 0xF1, 0x53, 0x65,                   // movie id 1700000000
        2,    0,    0,    0,                      // three frames: stored as 2
        1,    0,    0,    0,                      // one re-record: the start
        0,    1,    1,    0x60,                   // power-on, controller 0, GBA, options
        2,    0,    0,    0,                      // save type SRAM
        0,    0,    2,    0,                      // flash size 0x20000
        0,    0,    0,    0,                      // Game Boy type
        'Z',  'U',  'B',  'T',  'E', 'S', 'T', 0, 0, 0, 0, 0, // ROM title
        1,    0x5A, 0,    0,                                  // revision, check byte, no BIOS sum
        'Z',  'T',  'S',  'T',                                // game code
        0,    0,    0,    0,                                  // no start block
        0,    1,    0,    0,                                  // input log at 256
    };
    std::vector<u8> metadata(kMovieMetadataBytes, 0);
    metadata[0] = 'm';
    metadata[1] = 'e';
    b.insert(b.end(), metadata.begin(), metadata.end());
    for (u8 v : {0x01, 0x00, 0x12, 0x00, 0x00, 0x00})
        b.push_back(v);
    return b;
}

TEST_F(MovieTest, ThreeFrameRecordingMatchesTheHandWorkedFile) {
    const std::string path = record("three.zuf", {0x001, 0x012, 0x000});
    EXPECT_EQ(readFile(path), goldenThreeFrameMovie());
    EXPECT_GE(headlessShell.batteryDeletes, 1) << "a power-on movie starts without battery";
    // And it plays back the words it holds.
    ASSERT_EQ(startMoviePlayback(path.c_str(), 1), kMovieStartOk);
    std::vector<u32> played;
    pad = 0x3FF; // live keys are not used
    for (int i = 0; i < 3; i++) {
        frames(1);
        played.push_back(currentControllerWords[0]);
    }
    EXPECT_EQ(played, (std::vector<u32>{0x001, 0x012, 0x000}));
    EXPECT_TRUE(isMovieFinished());
    EXPECT_EQ(readFile(path), goldenThreeFrameMovie()) << "playing writes nothing";
}

TEST_F(MovieTest, RefusedHeadersGiveTheirCodeAndLeaveTheFile) {
    const std::vector<u8> good = goldenThreeFrameMovie();
    auto put32 = [](std::vector<u8>& b, size_t at, u32 v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = u8(v >> (8 * i));
    };
    struct Case {
        const char* what;
        void (*mutate)(std::vector<u8>&, decltype(put32)&);
        int code;
    };
    const Case cases[] = {
        {"short header", [](auto& b, auto&) { b.resize(40); }, -1},
        {"wrong magic", [](auto& b, auto&) { b[3] = 0; }, -1},
        {"version 2", [](auto& b, auto& put) { put(b, 4, 2); }, -2},
        {"no controller", [](auto& b, auto&) { b[0x15] = 0; }, -1},
        {"controllers not from 0", [](auto& b, auto&) { b[0x15] = 2; }, -1},
        {"log inside the header", [](auto& b, auto& put) { put(b, 0x3C, 100); }, -1},
        {"log past the end", [](auto& b, auto& put) { put(b, 0x3C, 100000); }, -1},
        {"snapshot without a start block", [](auto& b, auto&) { b[0x14] = 1; }, -1},
        {"start block past the end", [](auto& b, auto& put) { put(b, 0x38, 0x7FFFFFFF); }, -1},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.mutate(bytes, put32);
        const std::string path = dir + "/refused.zuf";
        writeFile(path, bytes);
        EXPECT_EQ(startMoviePlayback(path.c_str(), 0), c.code) << c.what;
        EXPECT_FALSE(isMovieActive()) << c.what;
        EXPECT_EQ(movieLoading, 0) << c.what;
        EXPECT_EQ(readFile(path), bytes) << c.what;
        MovieFileInfo info;
        EXPECT_EQ(readMovieFileInfo(path.c_str(), &info), c.code) << c.what;
    }
    EXPECT_EQ(startMoviePlayback((dir + "/missing.zuf").c_str(), 0), -3);
    EXPECT_EQ(startMoviePlayback("", 0), -3);
    // A log ending in half a record plays its whole frames.
    std::vector<u8> partial = good;
    partial.push_back(0x55);
    writeFile(dir + "/partial.zuf", partial);
    ASSERT_EQ(startMoviePlayback((dir + "/partial.zuf").c_str(), 1), kMovieStartOk);
    EXPECT_EQ(getMovieLength(), 3u);
    stopMovie(true);
}

// A recording cut short (its header counting frames the log never got) plays the frames the
// log holds, and the header repair writes the count the log gives.
TEST_F(MovieTest, AHeaderCountingMoreFramesThanTheLogPlaysTheLog) {
    for (const u32 count : {1000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(count);
        std::vector<u8> bytes = goldenThreeFrameMovie();
        for (int i = 0; i < 4; i++)
            bytes[0x0C + i] = u8(count >> (8 * i));
        const std::string path = dir + "/cut_short.zuf";
        writeFile(path, bytes);
        MovieFileInfo info;
        ASSERT_EQ(readMovieFileInfo(path.c_str(), &info), kMovieStartOk);
        EXPECT_EQ(info.length, 3u);
        ASSERT_EQ(startMoviePlayback(path.c_str(), 1), kMovieStartOk);
        EXPECT_EQ(getMovieLength(), 3u);
        frames(3);
        EXPECT_TRUE(isMovieFinished());
        EXPECT_EQ(readFile(path), bytes) << "playing writes nothing";
        ASSERT_TRUE(repairMovieHeader());
        stopMovie(true);
        const std::vector<u8> repaired = readFile(path);
        ASSERT_EQ(repaired.size(), bytes.size());
        EXPECT_EQ(
            repaired[0x0C] | repaired[0x0D] << 8 | repaired[0x0E] << 16 | repaired[0x0F] << 24, 2);
    }
}

TEST_F(MovieTest, EndBehaviours) {
    const std::string path = record("end.zuf", {1, 2, 3});
    struct Case {
        s32 behaviour;
        MovieState after;
        const char* text;
    };
    const Case cases[] = {
        {MOVIE_END_STOP, MOVIE_INACTIVE, "Movie stop"},
        {MOVIE_END_RESTART, MOVIE_PLAYING, "Movie replay (restart)"},
        {MOVIE_END_APPEND, MOVIE_FINISHED, "Movie end"}, // nothing recorded: stays finished
        {MOVIE_END_KEEP, MOVIE_FINISHED, "Movie end"},
    };
    for (const Case& c : cases) {
        movieOnEndBehavior = c.behaviour;
        movieOnEndPause = 1;
        headlessShell.messages.clear();
        headlessShell.pauses = 0;
        ASSERT_EQ(startMoviePlayback(path.c_str(), 0), kMovieStartOk);
        frames(3);
        EXPECT_TRUE(isMovieFinished()) << c.behaviour;
        EXPECT_EQ(headlessShell.pauses, 1) << "pauses where it becomes finished";
        frames(1);
        EXPECT_EQ(currentMovie.state, c.after) << c.behaviour;
        EXPECT_TRUE(hasMessage(c.text)) << c.behaviour;
        if (c.behaviour == MOVIE_END_RESTART) {
            EXPECT_EQ(getMovieCurrentFrame(), 0u);
        }
        stopMovie(true);
        EXPECT_EQ(readFile(path).size(), 256u + 6u) << "playing keeps the file";
    }
    // Append: a movie with recorded frames resumes recording at its end and pauses.
    movieOnEndBehavior = MOVIE_END_APPEND;
    headlessShell.pauses = 0;
    u8 metadata[kMovieMetadataBytes] = {};
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    frames(2);
    ASSERT_TRUE(resumeMoviePlayback()); // at the end: finished, then append
    EXPECT_TRUE(isMovieRecording());
    EXPECT_TRUE(hasMessage("Recording resumed"));
    EXPECT_GE(headlessShell.pauses, 1);
}

TEST_F(MovieTest, ThePauseFrameIsReachedAtTheStartAndByPlaying) {
    const std::string path = record("pause.zuf", {1, 2, 3, 4, 5});
    setMoviePauseFrame(0);
    headlessShell.pauses = 0;
    ASSERT_EQ(startMoviePlayback(path.c_str(), 1), kMovieStartOk);
    EXPECT_EQ(headlessShell.pauses, 1) << "a pause frame of 0 pauses at the start";
    EXPECT_EQ(getMoviePauseFrame(), -1);
    // Playing up to the pause frame pauses there, once.
    setMoviePauseFrame(2);
    frames(1);
    EXPECT_EQ(headlessShell.pauses, 1);
    frames(1);
    EXPECT_EQ(headlessShell.pauses, 2) << "frame 2 reached";
    EXPECT_EQ(getMovieCurrentFrame(), 2u);
    EXPECT_EQ(getMoviePauseFrame(), -1);
    frames(1);
    EXPECT_EQ(headlessShell.pauses, 2);
    stopMovie(true);
    EXPECT_EQ(getMoviePauseFrame(), -1) << "stopping clears it";
}

// Recording from frame 2 of a five-frame movie in each edit mode, with A and Right live.
TEST_F(MovieTest, EditModesTreatTheLaterFramesAsTheySay) {
    struct Case {
        MovieEditMode mode;
        u32 length;
        std::vector<u8> log; // low bytes of the five frames' words
    };
    const Case cases[] = {
        {EDIT_DISCARD, 3, {0x01, 0x03, 0x11}},
        {EDIT_OVERWRITE, 5, {0x01, 0x03, 0x11, 0x03, 0x01}},
        {EDIT_XOR, 5, {0x01, 0x03, 0x14, 0x03, 0x01}}, // A was stored: it toggles off
    };
    for (const Case& c : cases) {
        const std::string path = record("edit.zuf", {0x01, 0x03, 0x05, 0x03, 0x01});
        ASSERT_EQ(startMoviePlayback(path.c_str(), 0), kMovieStartOk);
        frames(2);
        setMovieEditMode(c.mode);
        const u32 rerecords = getMovieRerecordCount();
        ASSERT_TRUE(resumeMovieRecording());
        ASSERT_TRUE(resumeMoviePlayback());
        EXPECT_EQ(getMovieRerecordCount(), rerecords) << "no frame recorded: no re-record";
        ASSERT_TRUE(resumeMovieRecording());
        pad = 0x011;
        frames(1);
        EXPECT_EQ(getMovieRerecordCount(), rerecords + 1);
        EXPECT_EQ(getMovieLength(), c.length) << c.mode;
        stopMovie(true);
        const std::vector<u8> file = readFile(path);
        ASSERT_EQ(file.size(), 256 + 2 * c.log.size()) << c.mode;
        for (size_t f = 0; f < c.log.size(); f++)
            EXPECT_EQ(file[256 + 2 * f], c.log[f]) << c.mode << " frame " << f;
    }
}

TEST_F(MovieTest, AResetRequestedWhilePlayingWaitsForRecording) {
    const std::string path = record("wait.zuf", {1, 1, 1, 1});
    ASSERT_EQ(startMoviePlayback(path.c_str(), 0), kMovieStartOk);
    frames(1);
    requestMovieReset();
    frames(1);
    EXPECT_EQ(movieResetThisFrame, 0) << "playback plays the log";
    ASSERT_TRUE(resumeMovieRecording());
    frames(1);
    EXPECT_EQ(movieResetThisFrame, 1) << "recorded into the first frame recorded";
    stopMovie(true);
    EXPECT_EQ(readFile(path)[256 + 2 * 2 + 1], 0x08);
    // Stopping drops a pending request.
    ASSERT_EQ(startMoviePlayback(path.c_str(), 0), kMovieStartOk);
    requestMovieReset();
    stopMovie(true);
    EXPECT_EQ(movieResetRequested, 0);
}

// The GBA's cheat hook latches the keys again mid-frame: the frame's recorded reset request
// survives, and an XOR frame is toggled once, not once per latch.
TEST_F(MovieTest, RepeatedLatchesInAFrameRecordItOnce) {
    const std::string path = record("latch.zuf", {0x001, 0x001, 0x001});
    ASSERT_EQ(startMoviePlayback(path.c_str(), 0), kMovieStartOk);
    ASSERT_TRUE(resumeMovieRecording());
    pad = 0x010;
    requestMovieReset();
    readJoypadForCore(0, false);
    readJoypadForCore(0, false);
    EXPECT_EQ(currentControllerWords[0], 0x810u);
    setMovieEditMode(EDIT_XOR);
    advanceMovieFrame();
    pad = 0x003;
    for (int i = 0; i < 3; i++)
        readJoypadForCore(0, false);
    EXPECT_EQ(currentControllerWords[0], 0x002u) << "A toggled off once, B on";
    advanceMovieFrame();
    stopMovie(true);
    const std::vector<u8> file = readFile(path);
    ASSERT_EQ(file.size(), 256u + 6u);
    EXPECT_EQ(file[256], 0x10);
    EXPECT_EQ(file[257], 0x08);
    EXPECT_EQ(file[258], 0x02);
}

TEST_F(MovieTest, ResetRequestsAreRecordedAndReplayed) {
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string path = dir + "/reset.zuf";
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    frames(2);
    requestMovieReset();
    frames(1);
    EXPECT_EQ(movieResetThisFrame, 1);
    frames(2);
    stopMovie(true);
    const std::vector<u8> file = readFile(path);
    ASSERT_EQ(file.size(), 256u + 10u);
    EXPECT_EQ(file[256 + 2 * 2 + 1], 0x08) << "frame 2 requests the reset";
    EXPECT_EQ(file[256 + 3 * 2 + 1], 0x04) << "frame 3 follows an applied reset";
    ASSERT_EQ(startMoviePlayback(path.c_str(), 1), kMovieStartOk);
    std::vector<u8> resets;
    for (int i = 0; i < 5; i++) {
        frames(1);
        resets.push_back(movieResetThisFrame);
    }
    EXPECT_EQ(resets, (std::vector<u8>{0, 0, 1, 0, 0}));
    EXPECT_EQ(emulatedFrameCount, 5u) << "a movie's counters run on across its resets";
}

TEST_F(MovieTest, StatesReRecordAndReadOnlyLoadsCheckThePath) {
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string path = dir + "/rerecord.zuf";
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    for (u32 p : {1u, 2u, 3u}) {
        pad = p;
        frames(1);
    }
    EXPECT_EQ(getMovieRerecordCount(), 1u);
    std::vector<u8> state(1 << 20);
    ASSERT_TRUE(activeMachine.saveStateToMemory(state.data(), int(state.size())));
    pad = 7;
    frames(3);
    EXPECT_EQ(getMovieLength(), 6u);

    // Editable: the state's log replaces the movie's and recording goes on from frame 3.
    ASSERT_TRUE(activeMachine.loadStateFromMemory(state.data(), int(state.size())));
    EXPECT_TRUE(isMovieRecording());
    EXPECT_EQ(getMovieCurrentFrame(), 3u);
    EXPECT_EQ(getMovieLength(), 3u);
    pad = 9;
    frames(1);
    EXPECT_EQ(getMovieRerecordCount(), 2u);

    // Read-only: a state on the recorded path plays on; one off it is refused as it was.
    toggleMovieReadOnly();
    ASSERT_TRUE(activeMachine.loadStateFromMemory(state.data(), int(state.size())));
    EXPECT_TRUE(isMoviePlaying());
    EXPECT_EQ(getMovieCurrentFrame(), 3u);
    currentMovie.logBuffer[0] ^= 0x40; // the movie now differs in frame 0
    const MovieRecord before = currentMovie;
    headlessShell.errors.clear();
    EXPECT_FALSE(activeMachine.loadStateFromMemory(state.data(), int(state.size())));
    ASSERT_FALSE(headlessShell.errors.empty());
    EXPECT_EQ(headlessShell.errors.back(),
              "Failed to load movie snapshot;\nSnapshot inconsistent with movie.");
    EXPECT_EQ(currentMovie.currentFrame, before.currentFrame);
    EXPECT_EQ(currentMovie.state, before.state);
    // Another movie's state.
    currentMovie.logBuffer[0] ^= 0x40;
    currentMovie.header.movieId++;
    EXPECT_FALSE(activeMachine.loadStateFromMemory(state.data(), int(state.size())));
    EXPECT_EQ(headlessShell.errors.back(),
              "Failed to load movie snapshot;\nSnapshot not from this movie.");
}

TEST_F(MovieTest, StatesPastTheEndAndAfterAResetRequest) {
    movieOnEndBehavior = MOVIE_END_KEEP;
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string path = dir + "/past.zuf";
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    std::vector<u8> at3(1 << 20), at5(1 << 20);
    frames(2);
    requestMovieReset();
    frames(1); // frame 2 resets the machine
    ASSERT_TRUE(activeMachine.saveStateToMemory(at3.data(), int(at3.size())));
    frames(2);
    ASSERT_TRUE(activeMachine.saveStateToMemory(at5.data(), int(at5.size())));
    // Back to frame 3 in the editable movie: the movie is three frames long again, and the
    // next word recorded carries the reset-applied bit of the frame before.
    ASSERT_TRUE(activeMachine.loadStateFromMemory(at3.data(), int(at3.size())));
    EXPECT_EQ(getMovieLength(), 3u);
    EXPECT_EQ(movieResetThisFrame, 1);
    frames(1);
    EXPECT_EQ(currentControllerWords[0] & kResetAppliedBit, kResetAppliedBit);
    ASSERT_TRUE(activeMachine.loadStateFromMemory(at3.data(), int(at3.size())));
    // Read-only, a state beyond the end whose log agrees with the whole movie: finished there.
    toggleMovieReadOnly();
    ASSERT_TRUE(activeMachine.loadStateFromMemory(at5.data(), int(at5.size())));
    EXPECT_TRUE(isMovieFinished());
    EXPECT_EQ(getMovieCurrentFrame(), 5u);
    EXPECT_EQ(getMovieLength(), 3u) << "a read-only load keeps the movie's log";
}

TEST_F(MovieTest, AFailedWriteKeepsTheInputAndStoppingWritesItAgain) {
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string path = dir + "/full.zuf";
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    pad = 1;
    frames(1);
    // The disk fills up.
    std::FILE* real = currentMovie.file;
    currentMovie.file = std::fopen("/dev/full", "r+");
    if (!currentMovie.file) {
        currentMovie.file = real;
        GTEST_SKIP() << "no /dev/full";
    }
    pad = 2;
    frames(1);
    pad = 3;
    frames(1);
    EXPECT_TRUE(hasMessage("Movie file write failed: input kept in memory until the movie stops"));
    EXPECT_EQ(getMovieLength(), 3u);
    // Room again: the stop writes header and log in full.
    std::fclose(currentMovie.file);
    currentMovie.file = real;
    stopMovie(true);
    const std::vector<u8> file = readFile(path);
    ASSERT_EQ(file.size(), 256u + 6u);
    EXPECT_EQ(std::vector<u8>(file.begin() + 256, file.end()), (std::vector<u8>{1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(file[0x0C], 2);

    // Still full at the stop: what reached the disk stays as it was, not padded.
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    pad = 1;
    frames(1);
    real = currentMovie.file;
    currentMovie.file = std::fopen("/dev/full", "r+");
    ASSERT_NE(currentMovie.file, nullptr);
    frames(2);
    headlessShell.messages.clear();
    stopMovie(true);
    std::fclose(real);
    EXPECT_TRUE(hasMessage("Movie file could not be written"));
    const std::vector<u8> partial = readFile(path);
    ASSERT_EQ(partial.size(), 256u + 2u);
    EXPECT_EQ(partial[0x0C], 0) << "its header names the one frame it holds";
}

TEST_F(MovieTest, AFailedStartRemovesOnlyItsOwnFile) {
    const std::string path = record("keep.zuf", {1, 2});
    const std::vector<u8> kept = readFile(path);
    // A snapshot start whose state cannot be written.
    activeMachine.saveStateToStream = [](StateStream) { return false; };
    u8 metadata[kMovieMetadataBytes] = {};
    EXPECT_EQ(startMovieRecording(path.c_str(), metadata, kMovieStartSnapshot, 1, 1),
              kMovieStartNoGame);
    EXPECT_FALSE(isMovieActive());
    EXPECT_EQ(readFile(path), kept);
    EXPECT_EQ(filesInDir(), 1u) << "nothing left beside the movie";
    EXPECT_EQ(startMovieRecording(path.c_str(), metadata, 0, 0, 1), kMovieStartNoController);
    EXPECT_EQ(startMovieRecording((dir + "/no/such/dir.zuf").c_str(), metadata, 0, 1, 1),
              kMovieStartNoFile);
    EXPECT_EQ(readFile(path), kept);
}

// A movie recorded into a device is written into it: the node stays a node.
TEST_F(MovieTest, AMovieIntoADeviceLeavesTheDevice) {
    const std::string null = dir + "/null";
    if (!makeNullDevice(null)) GTEST_SKIP() << "no device nodes here";
    u8 metadata[kMovieMetadataBytes] = {};
    ASSERT_EQ(startMovieRecording(null.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    frames(2);
    stopMovie(true);
    EXPECT_TRUE(isDeviceOrFifo(null));
    EXPECT_EQ(filesInDir(), 1u) << "no temporary file beside it";
}

TEST_F(MovieTest, SnapshotMoviesStartFromTheirState) {
    pad = 0;
    frames(4);
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string path = dir + "/snap.zuf";
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, kMovieStartSnapshot, 1, 1),
              kMovieStartOk);
    for (u32 p : {4u, 5u})
        pad = p, frames(1);
    const u32 counter = emulatedFrameCount;
    stopMovie(true);
    frames(5);
    ASSERT_EQ(startMoviePlayback(path.c_str(), 1), kMovieStartOk);
    EXPECT_EQ(emulatedFrameCount, counter - 2) << "the start state's counters";
    frames(2);
    EXPECT_EQ(currentControllerWords[0], 5u);
    stopMovie(true);
    // A damaged start block: refused, and the settings the header would set stay.
    std::vector<u8> bytes = readFile(path);
    bytes[256 + 40] ^= 0xFF;
    bytes[0x20] = 3; // a Game Boy type the movie would select
    writeFile(path, bytes);
    gbEmulatorType = 1;
    EXPECT_EQ(startMoviePlayback(path.c_str(), 1), kMovieStartBadFormat);
    EXPECT_EQ(gbEmulatorType, 1);
    EXPECT_FALSE(isMovieActive());
}

TEST(MoviePaths, SameFileWhenCanonicalPathsAreEqual) {
    const std::string dir = ::testing::TempDir() + "zub_paths_" + std::to_string(getpid());
    fs::create_directories(dir + "/sub");
    writeFile(dir + "/a.zuf", {1});
    std::error_code error;
    fs::create_symlink(dir + "/a.zuf", dir + "/link.zuf", error);
    EXPECT_TRUE(moviePathsEqual((dir + "/a.zuf").c_str(), (dir + "/sub/../a.zuf").c_str()));
    EXPECT_TRUE(moviePathsEqual((dir + "/a.zuf").c_str(), (dir + "/./a.zuf").c_str()));
    if (!error) {
        EXPECT_TRUE(moviePathsEqual((dir + "/a.zuf").c_str(), (dir + "/link.zuf").c_str()));
    }
    EXPECT_FALSE(moviePathsEqual((dir + "/a.zuf").c_str(), (dir + "/A.zuf").c_str()));
    EXPECT_TRUE(moviePathsEqual((dir + "/new.zuf").c_str(), (dir + "/sub/../new.zuf").c_str()));
    fs::remove_all(dir, error);
}

TEST_F(MovieTest, ControllerIndexesStayWithinTheFourWords) {
    headlessShell.joypad = [](int controller) { return u32(0x100 + controller); };
    std::memset(currentControllerWords, 0, sizeof currentControllerWords);
    EXPECT_EQ(readJoypadForCore(7, false), 0x103u);
    EXPECT_EQ(currentControllerWords[3], 0x103u);
    EXPECT_EQ(readJoypadForCore(-2, false), 0x100u);
    // Front-end bits 18-20 pass through but stay out of the words.
    headlessShell.joypad = [](int) { return 0x1C0001u; };
    EXPECT_EQ(readJoypadForCore(0, false), 0x1C0001u);
    EXPECT_EQ(currentControllerWords[0], 1u);
}

// Seeded mutations of a power-on and a snapshot movie: whatever the bytes, playing and
// reading them neither crashes nor writes to the file.
TEST_F(MovieTest, MutatedMovieFilesAreRefusedOrPlayedWithoutWriting) {
    const std::string power = record("fuzz_power.zuf", {1, 2, 3, 0x800, 5, 6, 7, 8});
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string snap = dir + "/fuzz_snap.zuf";
    ASSERT_EQ(startMovieRecording(snap.c_str(), metadata, kMovieStartSnapshot, 1, 1),
              kMovieStartOk);
    frames(4);
    stopMovie(true);
    const std::vector<u8> sources[2] = {readFile(power), readFile(snap)};
    std::mt19937 random(0x5EED);
    const std::string path = dir + "/mutant.zuf";
    for (int round = 0; round < 160; round++) {
        std::vector<u8> bytes = sources[round & 1];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; e++) {
            const u32 kind = random() % 8;
            if (kind == 0) {
                bytes.resize(random() % bytes.size());
            } else if (kind < 5 || bytes.size() <= 64) {
                // Header fields, where the sizes and offsets live.
                if (!bytes.empty())
                    bytes[random() % std::min<size_t>(64, bytes.size())] = u8(random());
            } else {
                bytes[random() % bytes.size()] ^= u8(1 << (random() % 8));
            }
        }
        writeFile(path, bytes);
        MovieFileInfo info;
        readMovieFileInfo(path.c_str(), &info);
        if (startMoviePlayback(path.c_str(), round % 3 == 0 ? 0 : 1) == kMovieStartOk) frames(3);
        stopMovie(true);
        ASSERT_EQ(readFile(path), bytes) << "round " << round;
    }
}

} // namespace

// Movie blocks inside states, damaged at random: each state either loads or is refused
// with the machine, the movie and its file exactly as they were.
TEST_F(MovieTest, DamagedMovieBlocksInStatesChangeNothingWhenRefused) {
    u8 metadata[kMovieMetadataBytes] = {};
    const std::string path = dir + "/blocks.zuf";
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    for (u32 p : {1u, 2u, 3u, 4u}) {
        pad = p;
        frames(1);
    }
    const std::string statePath = dir + "/blocks.sgm";
    ASSERT_TRUE(activeMachine.saveStateFile(statePath.c_str()));
    const std::vector<u8> state = gunzipFile(statePath);
    ASSERT_FALSE(state.empty());
    // The block opens with the movie's id, the current frame and the last frame's number.
    u8 opening[12];
    writeLe32(opening, currentMovie.header.movieId);
    writeLe32(opening + 4, currentMovie.currentFrame);
    writeLe32(opening + 8, currentMovie.header.length - 1);
    const auto found = std::search(state.begin(), state.end(), opening, opening + 12);
    ASSERT_NE(found, state.end()) << "the state carries the movie block";
    const size_t block = size_t(found - state.begin());

    std::vector<u8> before(1 << 20), after(1 << 20);
    XorShiftRng<0, u32> rng{0x5EED1234u};
    int refused = 0;
    for (int round = 0; round < 120; round++) {
        std::vector<u8> damaged = state;
        const int flips = 1 + int(rng.below(4));
        for (int i = 0; i < flips; i++) {
            // The block's length and flag just before it, its opening and its log.
            const size_t at = block - 8 + rng.below(8 + 12 + 8);
            if (at < damaged.size()) damaged[at] = rng.byte();
        }
        const std::string damagedPath = dir + "/damaged.sgm";
        gzFile out = gzopen(damagedPath.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        gzwrite(out, damaged.data(), unsigned(damaged.size()));
        gzclose(out);

        ASSERT_TRUE(activeMachine.saveStateToMemory(before.data(), int(before.size())));
        const MovieRecord movieBefore = currentMovie;
        const std::vector<u8> fileBefore = readFile(path);
        if (activeMachine.loadStateFile(damagedPath.c_str())) {
            // A block that still makes sense: put everything back for the next round.
            ASSERT_TRUE(activeMachine.loadStateFile(statePath.c_str()));
            continue;
        }
        refused++;
        ASSERT_TRUE(activeMachine.saveStateToMemory(after.data(), int(after.size())));
        EXPECT_EQ(before, after) << "round " << round;
        EXPECT_EQ(currentMovie.state, movieBefore.state);
        EXPECT_EQ(currentMovie.currentFrame, movieBefore.currentFrame);
        EXPECT_EQ(currentMovie.header.length, movieBefore.header.length);
        EXPECT_EQ(currentMovie.header.rerecordCount, movieBefore.header.rerecordCount);
        EXPECT_EQ(readFile(path), fileBefore);
    }
    EXPECT_GT(refused, 0);
}
