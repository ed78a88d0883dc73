// zub-headless draws the status lines it is asked for into the screenshot, in the front
// end's places: the frame counter 20 rows above the bottom, the live input 30 rows above.

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "gba_fixture.h"
#include "png_reader.h"
#include "test_helpers.h"

namespace {

TEST(HeadlessStatusText, ScreenshotShowsTheLinesSwitchedOn) {
    const std::string base = ::testing::TempDir() + "zub_osd_" + std::to_string(getpid());
    const std::string program = testProgramPath("halt_loop.gba") + " --frames 5 --quiet";
    struct Row {
        const char* flags;
        bool counter, input;
    };
    const Row rows[] = {
        {"", false, false},
        {" --show-frame-counter", true, false},
        {" --show-lag", true, false},
        {" --show-input --hold 0-4:0x1", false, true},
        {" --show-frame-counter --show-input --hold 0-4:0x1", true, true},
    };
    // Pixels that differ from the plain screenshot within one 10-row line (white glyphs
    // with black outlines change any background).
    auto changedRows = [](const RgbPicture& a, const RgbPicture& b, int top) {
        int changed = 0;
        for (int y = top; y < top + 10; y++)
            for (int x = 0; x < 240; x++)
                changed += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
        return changed;
    };
    RgbPicture plain;
    for (const Row& row : rows) {
        const std::string png = base + ".png";
        const HeadlessRun run = runHeadless(program + row.flags + " --screenshot " + png);
        ASSERT_EQ(run.status, 0) << run.out;
        RgbPicture picture;
        ASSERT_TRUE(readPngPicture(png, picture));
        std::remove(png.c_str());
        ASSERT_EQ(picture.width, 240);
        ASSERT_EQ(picture.height, 160);
        if (plain.rgb.empty()) plain = picture;
        EXPECT_EQ(changedRows(plain, picture, 140) > 0, row.counter) << row.flags;
        EXPECT_EQ(changedRows(plain, picture, 130) > 0, row.input) << row.flags;
        EXPECT_EQ(changedRows(plain, picture, 0), 0) << row.flags << ": nothing above the lines";
    }
}

} // namespace
