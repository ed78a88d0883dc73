/*
 * Runs the headless program as a child process once per filter name and reads the size of the PNG
 * it writes, because a filter shows there as a multiple of the 240x160 screen. An unknown name
 * must instead end in status 2 with an explanatory message.
 */
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "gba_fixture.h"

namespace {

// Gives -1 when the pipe can't be opened or the child ends abnormally, which no expected status
// matches.
int runQuiet(const std::string& arguments, std::string* out = nullptr) {
    const std::string command = std::string(ZUB_HEADLESS) + " " + arguments + " 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    // Reads to the end even without out, so the child can't block on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        if (out) out->append(buffer, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a PNG's header, or 0 x 0.
std::pair<int, int> pngSize(const std::string& path) {
    unsigned char h[24] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {0, 0};
    const size_t got = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (got != sizeof h) return {0, 0};
    // PNG stores numbers big-endian: bytes 00 00 02 D0 give 2 * 256 + 208 = 720.
    auto be = [&](int at) { return h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(HeadlessFilter, ScreenshotGoesThroughTheNamedFilter) {
    const std::string shot =
        ::testing::TempDir() + "zub" + std::to_string(getpid()) + "_filtered.png";
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"hq3x", 720, 480}, {"super2xsai", 480, 320}, {"Simple4x", 960, 640}, {"none", 240, 160}};
    for (const auto& c : cases) {
        // Without this, a run that writes nothing could pass on the previous case's picture.
        std::remove(shot.c_str());
        EXPECT_EQ(runQuiet(testProgramPath("halt_loop.gba") + " --frames 2 --quiet --filter " +
                           c.name + " --screenshot " + shot),
                  0);
        EXPECT_EQ(pngSize(shot), std::make_pair(c.width, c.height)) << c.name;
    }
    std::remove(shot.c_str());
    std::string out;
    EXPECT_EQ(
        runQuiet(testProgramPath("halt_loop.gba") + " --filter hq5x --screenshot " + shot, &out),
        2);
    EXPECT_NE(out.find("unknown filter hq5x"), std::string::npos) << out;
    EXPECT_NE(out.find(" hq2xs "), std::string::npos) << out;
}

} // namespace
