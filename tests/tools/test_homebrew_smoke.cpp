// Smoke test with real games: each homebrew game in ../shared/testroms/homebrew is opened
// through the same road as the headless runner, runs a bounded number of frames as a
// player would (keys included) and must end on a drawn, non-blank picture with no error
// box and no stopped processor. The sanitizer build turns any stray access on the way into
// a failure. The frame counts are kept small so the test stays quick under the sanitizers.

#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/open_game.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_setup.h"
#include "gba/frame_loop.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/screenshot.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "services/time_source.h"

namespace {

struct Game {
    const char* rom; // under testroms/homebrew
    int frames;      // long enough to reach a title or menu picture
    int keyFrame;    // Start is held for a few frames from here
    int width, height;
    int minColours; // that picture has at least this many colours
};

const Game kGames[] = {
    {"gba/minicraft-gba/minicraft.gba", 175, 20, 240, 160, 4},
    {"gba/meteorain-gba-jam-2021/MeteoRain.gba", 200, 20, 240, 160, 4},
    {"gb/tobutobugirl/tobu.gb", 120, 60, 160, 144, 3},
    {"gb/ucity/ucity.gbc", 200, 60, 160, 144, 4},
};

// Names the game in test listings instead of its raw bytes.
void PrintTo(const Game& game, std::ostream* out) {
    *out << game.rom;
}

// Distinct colours of the last drawn picture.
int pictureColours(int width, int height) {
    if (!convertScreenToRgb24(width, height, 0)) return 0;
    std::set<u32> colours;
    for (int i = 0; i < width * height; i++) {
        const u8* p = rgb24FrameBuffer + 3 * i;
        colours.insert(u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16);
    }
    return int(colours.size());
}

class HomebrewSmoke : public ::testing::TestWithParam<Game> {
protected:
    void SetUp() override {
        resetHeadlessShell();
        setClockSecondsSource(nullptr);
        buildColorLookup(32, 19, 11, 3);
        multibootImage = 0;
        skipBios = 0;
        gbEmulatorType = 0;
        gbColorOption = 0;
        useOldGbTiming = 0;
        gbSerialDevice = nullptr;
        frameCompleted = 1;
    }
    void TearDown() override {
        closeGame();
        machineKind = 0;
        headlessShell.joypad = nullptr;
        resetHeadlessShell();
    }
    // Opens the image as the runner does: the kind from its name, the built-in BIOS.
    bool open(const std::string& path) { return openGameFile(path.c_str()); }
};

} // namespace

TEST_P(HomebrewSmoke, RunsToANonBlankPicture) {
    const Game& game = GetParam();
    const std::string path = testRomPath((std::string("homebrew/") + game.rom).c_str());
    if (path.empty()) GTEST_SKIP() << "the test ROM folder ../shared/testroms is absent";
    ASSERT_TRUE(open(path)) << path;
    int frame = 0;
    headlessShell.joypad = [&](int controller) -> u32 {
        return controller == 0 && frame >= game.keyFrame && frame < game.keyFrame + 4 ? 0x8u : 0u;
    };
    for (; frame < game.frames; frame++)
        ASSERT_NE(activeMachine.runFrame(activeMachine.ticksPerCall), 0)
            << "the processor stopped at frame " << frame;
    EXPECT_TRUE(headlessShell.errors.empty()) << headlessShell.errors.front();
    EXPECT_GE(headlessShell.framesShown, game.frames - 1) << "every frame is drawn";
    EXPECT_GE(pictureColours(game.width, game.height), game.minColours);
}

INSTANTIATE_TEST_SUITE_P(Games, HomebrewSmoke, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& info) {
                             std::string name = std::strrchr(info.param.rom, '/') + 1;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });
