// zub-headless records a 600-frame power-on movie of a homebrew game of each machine with
// held keys and a reset, plays it back read-only with the same per-frame digests (also with
// frame skip 9), and --verify finds the first frame of a changed movie.

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gba_fixture.h"
#include "test_helpers.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

struct Game {
    const char* name;
    const char* rom;
};

class MovieHeadless : public ::testing::TestWithParam<Game> {
protected:
    void SetUp() override {
        rom = testRomPath(GetParam().rom);
        if (!exists(rom)) GTEST_SKIP() << "homebrew games missing";
        base = ::testing::TempDir() + "zub_mh_" + GetParam().name + std::to_string(getpid());
    }
    void TearDown() override {
        for (const char* s : {".zuf", ".txt", "-play.txt", "-changed.zuf"})
            std::remove((base + s).c_str());
    }
    std::string rom, base;
};

TEST_P(MovieHeadless, RecordsAndReplaysFrameExactly) {
    const std::string movie = base + ".zuf", digests = base + ".txt";
    const HeadlessRun recorded =
        runHeadless(rom + " --frames 600 --hold 60-120:0x8 --hold 150-220:0x1 --hold 230-300:0x10" +
                    " --hold 320-320:0x800 --hold 400-599:0x41 --record " + movie +
                    " --frame-digests " + digests);
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    const std::vector<u8> file = readFile(movie);
    ASSERT_EQ(file.size(), 256u + 600u * 2u);
    EXPECT_EQ(file[256 + 2 * 320 + 1], 0x08) << "the reset request is in the log";
    EXPECT_EQ(file[256 + 2 * 321 + 1], 0x04) << "and the frame after it marks it applied";
    EXPECT_EQ(file[256 + 2 * 150], 0x01);
    // The game's identity, from its cartridge header.
    const std::vector<u8> image = readFile(rom);
    const bool gb = std::string(GetParam().name) == "gb";
    const size_t title = gb ? 0x134 : 0xA0;
    EXPECT_TRUE(std::equal(file.begin() + 0x24, file.begin() + 0x30, image.begin() + title));
    EXPECT_EQ(file[0x16], gb ? (image[0x143] & 0x80 ? 2 : 0) : 1) << "system flags";
    if (gb) {
        EXPECT_EQ(file[0x31], image[0x14D]);
        EXPECT_EQ(file[0x32], image[0x14F]) << "the big-endian global checksum, stored little";
        EXPECT_EQ(file[0x33], image[0x14E]);
        EXPECT_EQ(std::vector<u8>(file.begin() + 0x34, file.begin() + 0x38),
                  (std::vector<u8>{image[0x146], 0, 0, 0}));
    } else {
        EXPECT_EQ(file[0x31], image[0xBD]);
        EXPECT_TRUE(std::equal(file.begin() + 0x34, file.begin() + 0x38, image.begin() + 0xAC));
    }

    const HeadlessRun played = runHeadless(rom + " --play " + movie +
                                           " --read-only --frame-digests " + base + "-play.txt");
    ASSERT_EQ(played.status, 0) << played.out;
    EXPECT_EQ(readFile(base + "-play.txt"), readFile(digests));
    EXPECT_EQ(readFile(movie), file) << "read-only playback writes nothing";

    const HeadlessRun skipping =
        runHeadless(rom + " --play " + movie + " --read-only --frame-skip 9 --verify " + digests);
    EXPECT_EQ(skipping.status, 0) << skipping.out;
    EXPECT_NE(skipping.out.find("verified 600 frames"), std::string::npos) << skipping.out;

    // The digests change at the reset: the machine restarted.
    const std::vector<u8> d = readFile(digests);
    const std::string text(d.begin(), d.end());
    EXPECT_NE(text.find("\n320 "), std::string::npos);

    // A changed movie: A, held over frames 150-220, taken away in frame 180.
    std::vector<u8> changed = file;
    changed[256 + 2 * 180] = 0;
    const std::string changedPath = base + "-changed.zuf";
    std::FILE* f = std::fopen(changedPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(changed.data(), 1, changed.size(), f);
    std::fclose(f);
    const HeadlessRun verify =
        runHeadless(rom + " --play " + changedPath + " --read-only --verify " + digests);
    EXPECT_EQ(verify.status, 1) << verify.out;
    // The game may take a frame or two to show the change in what the digests cover.
    int first = -1;
    const size_t at = verify.out.find("frame ");
    ASSERT_NE(at, std::string::npos) << verify.out;
    std::sscanf(verify.out.c_str() + at, "frame %d differs", &first);
    EXPECT_GE(first, 180) << verify.out;
    EXPECT_LE(first, 190) << verify.out;
}

// The digest fields after the frame number, so lines of two runs compare frame for frame.
std::vector<std::string> digestTails(const std::vector<u8>& file) {
    std::vector<std::string> tails;
    std::string line;
    for (u8 c : file) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        tails.push_back(line.substr(line.find(' ') + 1));
        line.clear();
    }
    return tails;
}

// Re-recording: a state taken at frame 100 of a 300-frame movie, loaded while the movie is
// editable, records a 50-frame branch from there; a fresh read-only playback reproduces the
// branch, the re-record count is 2, and a state off the new path is refused read-only.
TEST_P(MovieHeadless, AStateLoadedInEditModeRecordsABranch) {
    const std::string movie = base + ".zuf";
    const std::string s100 = base + "-100.sgm", s120 = base + "-120.sgm";
    ASSERT_EQ(
        runHeadless(rom + " --frames 300 --hold 30-60:0x8 --hold 90-250:0x10 --record " + movie)
            .status,
        0);
    ASSERT_EQ(runHeadless(rom + " --play " + movie + " --frames 100 --save-state " + s100).status,
              0);
    ASSERT_EQ(runHeadless(rom + " --play " + movie + " --frames 120 --save-state " + s120).status,
              0);
    const HeadlessRun branch =
        runHeadless(rom + " --play " + movie + " --load-state " + s100 +
                    " --frames 50 --hold 0-49:0x21 --frame-digests " + base + ".txt");
    ASSERT_EQ(branch.status, 0) << branch.out;
    const std::vector<u8> file = readFile(movie);
    ASSERT_EQ(file.size(), 256u + 150u * 2u) << "the branch ends the movie";
    EXPECT_EQ(file[0x10] | file[0x11] << 8 | file[0x12] << 16 | file[0x13] << 24, 2)
        << "the re-record count";
    EXPECT_EQ(file[256 + 2 * 120], 0x21) << "the branch's keys are in the log";

    const HeadlessRun played = runHeadless(rom + " --play " + movie +
                                           " --read-only --frame-digests " + base + "-play.txt");
    ASSERT_EQ(played.status, 0) << played.out;
    const std::vector<std::string> full = digestTails(readFile(base + "-play.txt"));
    const std::vector<std::string> tail = digestTails(readFile(base + ".txt"));
    ASSERT_EQ(full.size(), 150u);
    ASSERT_EQ(tail.size(), 50u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), full.begin() + 100));

    const HeadlessRun offPath =
        runHeadless(rom + " --play " + movie + " --read-only --load-state " + s120);
    EXPECT_EQ(offPath.status, 1) << offPath.out;
    EXPECT_NE(offPath.out.find("Failed to load movie snapshot;\nSnapshot inconsistent with movie."),
              std::string::npos)
        << offPath.out;
    EXPECT_EQ(readFile(movie), file) << "the refused load wrote nothing";
    for (const std::string& f : {s100, s120})
        std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Games, MovieHeadless,
                         ::testing::Values(Game{"gba", "homebrew/gba/minicraft-gba/minicraft.gba"},
                                           Game{"gb", "homebrew/gb/ucity/ucity.gbc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovieHeadlessEnd, EndBehavioursAndRefusedFiles) {
    const std::string program = testProgramPath("halt_loop.gba");
    const std::string movie =
        ::testing::TempDir() + "zub_mh_end" + std::to_string(getpid()) + ".zuf";
    ASSERT_EQ(runHeadless(program + " --frames 10 --record " + movie).status, 0);
    struct Case {
        int behaviour;
        const char* expected;
        const char* absent;
    };
    const Case cases[] = {
        {0, "message: Movie stop", "Movie replay (restart)"},
        {1, "message: Movie replay (restart)", "Movie stop"},
        {2, "message: Movie end", "Recording resumed"}, // nothing recorded since opening
        {3, "message: Movie end", "Movie stop"},
    };
    for (const Case& c : cases) {
        const HeadlessRun r =
            runHeadless(program + " --play " + movie + " --frames 12 --show-messages" +
                        " --movie-end " + std::to_string(c.behaviour));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.behaviour << r.out;
        EXPECT_EQ(r.out.find(c.absent), std::string::npos) << c.behaviour << r.out;
    }
    // Not a movie: refused with its text, the file left as it was.
    std::FILE* f = std::fopen(movie.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a movie at all", f);
    std::fclose(f);
    const HeadlessRun bad = runHeadless(program + " --play " + movie);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("is not in proper ZUF format."), std::string::npos) << bad.out;
    const std::vector<u8> after = readFile(movie);
    EXPECT_EQ(std::string(after.begin(), after.end()), "not a movie at all");
    std::remove(movie.c_str());
}

} // namespace

namespace {

int headerWord(const std::vector<u8>& file, size_t at) {
    return file.size() < at + 4
               ? -1
               : int(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | u32(file[at + 3]) << 24);
}

} // namespace

// A state saved during a recording carries the movie: loaded into the read-only movie it
// plays on from its frame; loaded into the editable movie it re-records from there.
TEST(MovieHeadlessStates, LoadStateDuringPlayAndRecord) {
    const std::string program = testProgramPath("halt_loop.gba");
    const std::string base = ::testing::TempDir() + "zub_mh_state" + std::to_string(getpid());
    const std::string movie = base + ".zuf", state = base + ".sgm";
    ASSERT_EQ(runHeadless(program + " --frames 40 --hold 0-39:0x1 --record " + movie +
                          " --save-state " + state)
                  .status,
              0);
    const std::vector<u8> recorded = readFile(movie);
    ASSERT_EQ(recorded.size(), 256u + 80u);

    const HeadlessRun readOnly =
        runHeadless(program + " --play " + movie + " --read-only" + " --load-state " + state +
                    " --frames 5 --show-messages");
    EXPECT_EQ(readOnly.status, 0) << readOnly.out;
    EXPECT_NE(readOnly.out.find("message: Movie end"), std::string::npos) << readOnly.out;
    EXPECT_EQ(readFile(movie), recorded);

    const HeadlessRun editable = runHeadless(program + " --play " + movie + " --load-state " +
                                             state + " --frames 10 --hold 0-9:0x2");
    EXPECT_EQ(editable.status, 0) << editable.out;
    const std::vector<u8> extended = readFile(movie);
    ASSERT_EQ(extended.size(), 256u + 100u);
    EXPECT_EQ(headerWord(extended, 0x0C), 49) << "50 frames";
    EXPECT_EQ(headerWord(extended, 0x10), 2) << "the start and one re-record";
    EXPECT_EQ(extended[256 + 2 * 39], 0x01);
    EXPECT_EQ(extended[256 + 2 * 40], 0x02);

    // A state from outside the movie is refused while it plays.
    const HeadlessRun plain = runHeadless(program + " --frames 3 --save-state " + state);
    ASSERT_EQ(plain.status, 0);
    const HeadlessRun refused =
        runHeadless(program + " --play " + movie + " --read-only --load-state " + state);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("Can't load a non-movie snapshot while a movie is active."),
              std::string::npos)
        << refused.out;
    std::remove(movie.c_str());
    std::remove(state.c_str());
}

// A state with a movie block, saved by an earlier build during the stored movie, still loads
// into that movie read-only and plays on from its frame.
TEST(MovieHeadlessFixtures, AStoredStateWithAMovieBlockLoads) {
    const std::string fixtures = std::string(ZUB_TOOL_FIXTURES);
    const std::string movie =
        ::testing::TempDir() + "zub_mh_fixture" + std::to_string(getpid()) + ".zuf";
    const std::vector<u8> stored = readFile(fixtures + "/halt_loop_movie.zuf");
    ASSERT_FALSE(stored.empty());
    std::FILE* f = std::fopen(movie.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(stored.data(), 1, stored.size(), f);
    std::fclose(f);
    const HeadlessRun r = runHeadless(testProgramPath("halt_loop.gba") + " --play " + movie +
                                      " --read-only --load-state " + fixtures +
                                      "/halt_loop_movie_frame10.sgm --frames 5");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frames=5 "), std::string::npos) << r.out;
    EXPECT_EQ(readFile(movie), stored);
    std::remove(movie.c_str());
}
