// Editing an open movie (truncation, frame deletion and insertion, header repair) on movie
// files recorded over a GBA machine running a one-instruction loop: the bytes each
// operation leaves, the refusals, and a full disk that must leave the old file and the
// movie as they were. Then the status lines: the frame counter and the input display.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "movie_fixture.h"
#include "services/movie/movie_editing.h"
#include "services/movie/movie_engine.h"
#include "services/movie/movie_status_text.h"
#include "services/shell_settings.h"
#include "services/system.h"
#include "services/time_source.h"
#include "test_helpers.h"

namespace {

namespace fs = std::filesystem;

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

// The words of a one-controller file's input log.
std::vector<u16> logWords(const std::vector<u8>& file) {
    std::vector<u16> words;
    for (size_t i = 256; i + 1 < file.size(); i += 2)
        words.push_back(u16(file[i] | file[i + 1] << 8));
    return words;
}

u32 storedFrameCount(const std::vector<u8>& file) {
    return u32(file[0x0C] | file[0x0D] << 8 | file[0x0E] << 16 | u32(file[0x0F]) << 24);
}

const std::string& slotText(int slot) {
    return appCore.screenMessages[slot].text;
}
const std::string& slotCodes(int slot) {
    return appCore.screenMessages[slot].colourCodes;
}

// A file layer whose writes fail as on a full disk.
std::FILE* openFullDisk(const char*, const char* mode) {
    return std::fopen("/dev/full", mode);
}

class MovieEditingTest : public GbaMovieTest {
protected:
    void TearDown() override {
        movieEditFileOpener = savedOpener;
        GbaMovieTest::TearDown();
    }
    // Opens a movie editable and plays it up to a frame.
    void playTo(const std::string& path, int frame) {
        ASSERT_EQ(startMoviePlayback(path.c_str(), 0), kMovieStartOk);
        frames(frame);
        ASSERT_EQ(getMovieCurrentFrame(), u32(frame));
    }
    MovieEditFileOpener savedOpener = movieEditFileOpener;
};

TEST_F(MovieEditingTest, DeleteAndInsertLeaveTheFramesAndFileBytes) {
    struct Row {
        bool insert;
        int frame;
        std::vector<u16> log;
        u32 preview; // nextControllerWords[0] afterwards: the record now at the frame
    };
    const Row rows[] = {
        {false, 2, {0x001, 0x002, 0x008, 0x010}, 0x008},
        {false, 0, {0x002, 0x004, 0x008, 0x010}, 0x002},
        {false, 4, {0x001, 0x002, 0x004, 0x008}, 0},
        {true, 2, {0x001, 0x002, 0x000, 0x004, 0x008, 0x010}, 0x000},
        {true, 0, {0x000, 0x001, 0x002, 0x004, 0x008, 0x010}, 0x000},
        {true, 4, {0x001, 0x002, 0x004, 0x008, 0x000, 0x010}, 0x000},
    };
    const std::string path = record("five.zuf", {0x001, 0x002, 0x004, 0x008, 0x010});
    const std::vector<u8> original = readFile(path);
    for (const Row& row : rows) {
        writeFile(path, original);
        playTo(path, row.frame);
        nextControllerWords[0] = 0xFFFF;
        EXPECT_EQ(row.insert ? insertMovieFrame() : deleteMovieFrame(), kMovieEditDone);
        EXPECT_EQ(getMovieCurrentFrame(), u32(row.frame)) << "the current frame stays";
        EXPECT_EQ(getMovieLength(), row.log.size());
        if (u32(row.frame) < row.log.size()) {
            EXPECT_EQ(nextControllerWords[0], row.preview);
        }
        // The file holds the new log at once, with the header's count, and nothing more.
        const std::vector<u8> file = readFile(path);
        EXPECT_EQ(file.size(), 256 + 2 * row.log.size());
        EXPECT_EQ(logWords(file), row.log)
            << (row.insert ? "insert at " : "delete at ") << row.frame;
        EXPECT_EQ(storedFrameCount(file), u32(row.log.size() - 1));
        EXPECT_EQ(std::memcmp(file.data() + 0x10, original.data() + 0x10, 256 - 0x10), 0)
            << "metadata and the rest of the header stay";
        EXPECT_EQ(filesInDir(), 1u) << "no temporary file is left";
        stopMovie(true);
        EXPECT_EQ(readFile(path), file) << "stopping keeps what the edit wrote";
    }
}

TEST_F(MovieEditingTest, DeletingAtTheEndOfARecordingMovesNothing) {
    const std::string path = dir + "/end.zuf";
    u8 metadata[kMovieMetadataBytes] = {};
    ASSERT_EQ(startMovieRecording(path.c_str(), metadata, 0, 1, 1), kMovieStartOk);
    for (u32 p : {3u, 5u, 7u}) {
        pad = p;
        frames(1);
    }
    ASSERT_TRUE(isMovieRecording());
    EXPECT_EQ(deleteMovieFrame(), kMovieEditDone);
    EXPECT_EQ(getMovieLength(), 3u);
    // Recording goes on at the end of the file.
    pad = 9;
    frames(1);
    stopMovie(true);
    EXPECT_EQ(logWords(readFile(path)), (std::vector<u16>{3, 5, 7, 9}));
}

TEST_F(MovieEditingTest, ResetAppliedBitsFollowTheFrameBeforeThem) {
    std::vector<u32> pads(10, 0x020);
    const std::string path = record("ten.zuf", pads);
    std::vector<u8> file = readFile(path);
    file[256 + 1] |= 0x04; // frame 0 follows a reset
    file[256 + 5] |= 0x04; // so does frame 2
    writeFile(path, file);

    // Insertion at 0: an empty frame 0 and the old frame 0 without its reset-applied bit.
    playTo(path, 0);
    movieResetThisFrame = 0;
    ASSERT_EQ(insertMovieFrame(), kMovieEditDone);
    std::vector<u16> words = logWords(readFile(path));
    ASSERT_EQ(words.size(), 11u);
    EXPECT_EQ(words[0], 0x000);
    EXPECT_EQ(words[1], 0x020);
    EXPECT_EQ(words[3], 0x420) << "later frames keep their bits";
    stopMovie(true);

    // Deletion takes the new current frame's bit from movieResetThisFrame.
    writeFile(path, file);
    playTo(path, 1);
    movieResetThisFrame = 1;
    ASSERT_EQ(deleteMovieFrame(), kMovieEditDone);
    words = logWords(readFile(path));
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[1], 0x420) << "the old frame 2 keeps its reset mark";
    movieResetThisFrame = 0;
    ASSERT_EQ(deleteMovieFrame(), kMovieEditDone);
    EXPECT_EQ(logWords(readFile(path))[1], 0x020) << "and loses it when no reset was applied";
}

TEST_F(MovieEditingTest, TruncationCutsOrExtendsTheFileAndFinishesTheMovie) {
    const std::string path = record("cut.zuf", {1, 2, 3, 4, 5});
    playTo(path, 2);
    EXPECT_TRUE(truncateMovie());
    EXPECT_TRUE(isMovieFinished());
    EXPECT_TRUE(hasMessage("Movie truncated"));
    std::vector<u8> file = readFile(path);
    EXPECT_EQ(logWords(file), (std::vector<u16>{1, 2}));
    EXPECT_EQ(storedFrameCount(file), 1u);
    stopMovie(true);

    // Past the end of a finished movie the file is extended with empty frames.
    const std::string shortPath = record("short.zuf", {1, 2, 3});
    movieOnEndBehavior = MOVIE_END_KEEP;
    playTo(shortPath, 5);
    ASSERT_TRUE(isMovieFinished());
    EXPECT_TRUE(truncateMovie());
    EXPECT_EQ(getMovieLength(), 5u);
    file = readFile(shortPath);
    EXPECT_EQ(logWords(file), (std::vector<u16>{1, 2, 3, 0, 0}));
    EXPECT_EQ(storedFrameCount(file), 4u);
    stopMovie(true);

    // An empty cut: the frame count is stored as 0xFFFFFFFF.
    playTo(path, 0);
    EXPECT_TRUE(truncateMovie());
    file = readFile(path);
    EXPECT_EQ(file.size(), 256u);
    EXPECT_EQ(storedFrameCount(file), 0xFFFFFFFFu);
    stopMovie(true);
    EXPECT_FALSE(truncateMovie()) << "no movie";
}

TEST_F(MovieEditingTest, AFullDiskLeavesTheFileAndTheMovieAsTheyWere) {
    if (std::FILE* probe = std::fopen("/dev/full", "wb+"))
        std::fclose(probe);
    else
        GTEST_SKIP() << "no /dev/full";
    const std::string path = record("keep.zuf", {1, 2, 3, 4, 5});
    const std::vector<u8> original = readFile(path);
    playTo(path, 2);
    const u32 frame = getMovieCurrentFrame();
    movieEditFileOpener = openFullDisk;
    headlessShell.messages.clear();
    EXPECT_FALSE(truncateMovie());
    EXPECT_EQ(deleteMovieFrame(), kMovieEditNothing);
    EXPECT_EQ(insertMovieFrame(), kMovieEditNothing);
    EXPECT_TRUE(hasMessage("Movie file could not be written: movie unchanged"));
    EXPECT_FALSE(hasMessage("Movie truncated"));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(filesInDir(), 1u);
    EXPECT_TRUE(isMoviePlaying());
    EXPECT_EQ(getMovieLength(), 5u);
    EXPECT_EQ(getMovieCurrentFrame(), frame);
    // A file layer that cannot even create the file leaves nothing behind either.
    movieEditFileOpener = [](const char*, const char*) -> std::FILE* { return nullptr; };
    EXPECT_FALSE(truncateMovie());
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(filesInDir(), 1u);
    // The movie plays on from where it was, and with room again the edit goes through.
    frames(1);
    EXPECT_EQ(currentControllerWords[0], 3u);
    movieEditFileOpener = savedOpener;
    EXPECT_EQ(deleteMovieFrame(), kMovieEditDone);
    stopMovie(true);
    EXPECT_EQ(logWords(readFile(path)), (std::vector<u16>{1, 2, 3, 5}));
}

TEST_F(MovieEditingTest, RevisionsAndRefusals) {
    const std::string path = record("rev.zuf", {1, 2, 3});
    std::vector<u8> file = readFile(path);

    // A newer revision is not touched.
    file[0x30] = 2;
    writeFile(path, file);
    playTo(path, 1);
    EXPECT_EQ(deleteMovieFrame(), kMovieEditNewerRevision);
    EXPECT_EQ(insertMovieFrame(), kMovieEditNewerRevision);
    stopMovie(true);
    EXPECT_EQ(readFile(path), file);

    // A revision-0 power-on movie is converted (only its revision byte) and then edited.
    file[0x30] = 0;
    writeFile(path, file);
    playTo(path, 1);
    EXPECT_EQ(deleteMovieFrame(), kMovieEditDone);
    stopMovie(true);
    const std::vector<u8> converted = readFile(path);
    EXPECT_EQ(converted[0x30], 1);
    EXPECT_EQ(logWords(converted), (std::vector<u16>{1, 3}));

    // A finished movie, or none: nothing to do.
    playTo(path, 2);
    ASSERT_TRUE(isMovieFinished());
    movieOnEndBehavior = MOVIE_END_KEEP;
    EXPECT_EQ(deleteMovieFrame(), kMovieEditNothing);
    EXPECT_EQ(insertMovieFrame(), kMovieEditNothing);
    stopMovie(true);
    EXPECT_EQ(deleteMovieFrame(), kMovieEditNothing);
    EXPECT_EQ(insertMovieFrame(), kMovieEditNothing);
}

TEST_F(MovieEditingTest, RepairWritesTheHeaderOfTheOpenMovie) {
    const std::string path = record("repair.zuf", {1, 2, 3, 4});
    std::vector<u8> file = readFile(path);
    file[0x0C] = 1; // a count short of what the file holds (a cut-off header write)
    writeFile(path, file);
    playTo(path, 1);
    EXPECT_TRUE(repairMovieHeader());
    EXPECT_TRUE(hasMessage("Movie header fixed"));
    const std::vector<u8> repaired = readFile(path);
    EXPECT_EQ(storedFrameCount(repaired), 3u);
    EXPECT_EQ(repaired.size(), file.size());
    stopMovie(true);
    EXPECT_FALSE(repairMovieHeader());
}

// A movie recorded by the headless runner on a homebrew game, edited here: the input log is
// what the runner wrote with the edit applied, and the header keeps the game's identity.
TEST_F(MovieEditingTest, EditsAMovieTheHeadlessRunnerRecorded) {
    const std::string rom = testRomPath("homebrew/gba/minicraft-gba/minicraft.gba");
    if (!fs::exists(rom)) GTEST_SKIP() << "homebrew games missing";
    const std::string path = dir + "/minicraft.zuf";
    const HeadlessRun run =
        runHeadless(rom + " --frames 40 --quiet --hold 5-11:0x1 --hold 8-8:0x800" +
                    " --hold 20-24:0x10 --record " + path);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<u8> original = readFile(path);
    const std::vector<u16> words = logWords(original);
    ASSERT_EQ(words.size(), 40u);
    ASSERT_EQ(words[8], 0x801);
    ASSERT_EQ(words[9], 0x401);

    // Deleting frame 8 (the reset request) leaves frame 9's word at 8, its reset-applied bit
    // from this machine's frame 8 (no reset here).
    playTo(path, 8);
    ASSERT_EQ(deleteMovieFrame(), kMovieEditDone);
    std::vector<u16> expected = words;
    expected.erase(expected.begin() + 8);
    expected[8] = 0x001;
    std::vector<u8> file = readFile(path);
    EXPECT_EQ(logWords(file), expected);
    EXPECT_EQ(std::memcmp(file.data() + 0x10, original.data() + 0x10, 256 - 0x10), 0);

    // Inserting at 8 puts an empty frame before it.
    ASSERT_EQ(insertMovieFrame(), kMovieEditDone);
    expected.insert(expected.begin() + 8, 0);
    EXPECT_EQ(logWords(readFile(path)), expected);

    // And truncation at 8 keeps the first eight frames.
    ASSERT_TRUE(truncateMovie());
    expected.resize(8);
    file = readFile(path);
    EXPECT_EQ(logWords(file), expected);
    EXPECT_EQ(storedFrameCount(file), 7u);
}

// ---- Status lines --------------------------------------------------------------------

class StatusTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessShell();
        for (ScreenMessageSlot& slot : appCore.screenMessages)
            slot = {};
        currentMovie = {};
        showFrameCounter = 1;
        showLagCounter = 0;
        showExtraCounter = 0;
        showInputDisplay = 1;
        textMethod = 0;
        inputAutofireMask = inputAutofirePhaseMask = inputAutoholdMask = 0;
        inputDisplayWord[0] = 0;
        currentControllerWords[0] = 0;
        nextControllerWords[0] = 0;
    }
    void TearDown() override {
        currentMovie = {};
        showFrameCounter = showLagCounter = showExtraCounter = showInputDisplay = 0;
        textMethod = 1;
        inputAutofireMask = inputAutofirePhaseMask = inputAutoholdMask = 0;
        resetHeadlessShell();
    }
    // A movie in a state, without a file: the status lines read only the record.
    static void fakeMovie(MovieState state, MovieEditMode mode, u32 frame, u32 length,
                          u8 readOnly) {
        currentMovie = {};
        currentMovie.state = state;
        currentMovie.editMode = mode;
        currentMovie.currentFrame = frame;
        currentMovie.header.length = length;
        currentMovie.readOnly = readOnly;
        currentMovie.header.controllerFlags = 1;
    }
};

TEST_F(StatusTextTest, FrameCounterLines) {
    struct Row {
        MovieState state;
        MovieEditMode mode;
        u32 frame, length;
        u8 readOnly, lag, extra, lagged;
        const char* text;
    };
    const Row rows[] = {
        {MOVIE_FINISHED, EDIT_DISCARD, 0, 0, 0, 0, 0, 0, "0 / 0 (edit)"},
        {MOVIE_PLAYING, EDIT_DISCARD, 3, 10, 1, 0, 0, 0, "3 / 10 "},
        {MOVIE_PLAYING, EDIT_OVERWRITE, 3, 10, 1, 0, 0, 0, "3 / 10 [W]"},
        {MOVIE_PLAYING, EDIT_XOR, 3, 10, 0, 0, 0, 0, "3 / 10 [X](edit)"},
        {MOVIE_RECORDING, EDIT_DISCARD, 12, 12, 0, 0, 0, 0, "12 (discard)"},
        {MOVIE_RECORDING, EDIT_INSERT, 12, 12, 0, 0, 0, 0, "12 (discard)"},
        {MOVIE_RECORDING, EDIT_OVERWRITE, 4, 9, 0, 0, 0, 0, "4 / 9 (overwrite)"},
        {MOVIE_RECORDING, EDIT_XOR, 4, 9, 0, 0, 0, 0, "4 / 9 (invert)"},
        {MOVIE_INACTIVE, EDIT_DISCARD, 0, 0, 0, 0, 0, 0, "77 (no movie)"},
        {MOVIE_INACTIVE, EDIT_DISCARD, 0, 0, 0, 1, 0, 1, "77 (no movie) | 5 *"},
        {MOVIE_INACTIVE, EDIT_DISCARD, 0, 0, 0, 1, 1, 0, "77 (no movie) | 5 | 57"},
        {MOVIE_RECORDING, EDIT_DISCARD, 12, 12, 0, 0, 1, 0, "12 (discard) | 57"},
    };
    emulatedFrameCount = 77;
    lagFrameCount = 5;
    frameCounterOrigin = 20;
    for (const Row& row : rows) {
        fakeMovie(row.state, row.mode, row.frame, row.length, row.readOnly);
        showLagCounter = row.lag;
        showExtraCounter = row.extra;
        previousFrameLagged = row.lagged;
        updateMovieFrameCounterText();
        EXPECT_EQ(slotText(kFrameCounterSlot), row.text);
        EXPECT_EQ(slotCodes(kFrameCounterSlot), "");
    }
    showFrameCounter = 0;
    showLagCounter = showExtraCounter = 1;
    updateMovieFrameCounterText();
    EXPECT_EQ(slotText(kFrameCounterSlot), "") << "off: empty, counters too";
    emulatedFrameCount = lagFrameCount = frameCounterOrigin = 0;
    previousFrameLagged = 0;
}

std::string codes(const std::string& digits) {
    std::string out;
    for (char d : digits)
        out += char(d - '0');
    return out;
}

TEST_F(StatusTextTest, InputDisplayLettersAndColours) {
    // Bits: A 0, B 1, Select 2, Start 3, Right 4, Left 5, Up 6, Down 7, R 8, L 9.
    struct Row {
        u32 live, hold, fire, phase, before;
        int method;
        const char* text;
        const char* colourDigits; // empty: no colour codes
    };
    const Row rows[] = {
        {0xFFFF, 0, 0, 0, 0, 0, "    <^>vABLRSs{^}v?!", "11111111111111111111"},
        {0x0001, 0, 0, 0, 0, 0, "        A           ", "11111111111111111111"},
        // Held by autohold: red, yellow while also pressed.
        {0x0000, 0x0001, 0, 0, 0, 0, "        A           ", "11111111211111111111"},
        {0x0001, 0x0001, 0, 0, 0, 0, "        A           ", "11111111311111111111"},
        // Autofire, not pressed: blue; pressed in its phase: white.
        {0x0000, 0, 0x0002, 0, 0, 0, "         B          ", "11111111161111111111"},
        {0x0000, 0, 0, 0x0002, 0, 0, "         B          ", "11111111161111111111"},
        {0x0002, 0, 0x0002, 0, 0, 0, "         B          ", "11111111111111111111"},
        // Just released: black, once.
        {0x0000, 0, 0, 0, 0x0020, 0, "    <               ", "11119111111111111111"},
        // Window fonts: the pressed letters, no colours.
        {0x0030, 0x0001, 0, 0, 0, 2, "    < >             ", ""},
    };
    for (const Row& row : rows) {
        currentControllerWords[0] = row.live;
        inputAutoholdMask = row.hold;
        inputAutofireMask = row.fire;
        inputAutofirePhaseMask = row.phase;
        inputDisplayWord[0] = row.before;
        textMethod = row.method;
        updateInputDisplayText();
        EXPECT_EQ(slotText(kLiveInputSlot), row.text) << std::hex << row.live;
        EXPECT_EQ(slotCodes(kLiveInputSlot), codes(row.colourDigits)) << std::hex << row.live;
        EXPECT_EQ(inputDisplayWord[0], row.live | row.hold | row.fire | row.phase);
    }
    // Released shows once: the next update draws nothing.
    currentControllerWords[0] = 0;
    inputAutoholdMask = inputAutofireMask = inputAutofirePhaseMask = 0;
    inputDisplayWord[0] = 0x20;
    textMethod = 0;
    updateInputDisplayText();
    updateInputDisplayText();
    EXPECT_EQ(slotText(kLiveInputSlot), std::string(20, ' '));
}

TEST_F(StatusTextTest, MovieInputLineShowsTheComingFrameInGreen) {
    nextControllerWords[0] = 0x0C1; // A, Up, Down
    updateInputDisplayText();
    EXPECT_EQ(slotText(kMovieInputSlot), std::string(20, ' ')) << "no movie";
    fakeMovie(MOVIE_PLAYING, EDIT_DISCARD, 0, 5, 1);
    updateInputDisplayText();
    EXPECT_EQ(slotText(kMovieInputSlot), "     ^ vA           ");
    EXPECT_EQ(slotCodes(kMovieInputSlot), std::string(20, kCodeGreen));
    // Off: blanks on both lines, the live one white.
    showInputDisplay = 0;
    currentControllerWords[0] = 0xFF;
    updateInputDisplayText();
    EXPECT_EQ(slotText(kMovieInputSlot), std::string(20, ' '));
    EXPECT_EQ(slotText(kLiveInputSlot), std::string(20, ' '));
    EXPECT_EQ(slotCodes(kLiveInputSlot), std::string(20, kCodeWhite));
}

} // namespace
