#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/open_game.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

class OpenGame : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessShell();
        buildColorLookup(32, 19, 11, 3);
        multibootImage = 0;
        skipBios = 0;
    }
    void TearDown() override {
        closeGame();
        machineKind = 0;
    }
};

} // namespace

// Each machine's image opens as that machine; opening the other kind next shuts the first
// one down, and a file of neither kind leaves no game loaded.
TEST_F(OpenGame, ChoosesTheMachineAndClosesThePreviousGame) {
    ASSERT_TRUE(openGameFile(testProgramPath("breakpoint.gba").c_str()));
    EXPECT_EQ(romLoaded, 1);
    EXPECT_EQ(machineKind, 0);
    EXPECT_EQ(activeMachine.runFrame, gbaMachineOps.runFrame);
    EXPECT_NE(romBuffer, nullptr);

    ASSERT_TRUE(openGameFile(testProgramPath("idle.gb").c_str()));
    EXPECT_EQ(machineKind, 1);
    EXPECT_EQ(activeMachine.runFrame, gbMachineOps.runFrame);
    EXPECT_EQ(romBuffer, nullptr) << "the GBA game was not shut down";
    EXPECT_NE(gbCartRom, nullptr);

    const std::string text = ::testing::TempDir() + "zub_open_game.txt";
    std::FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a game", f);
    std::fclose(f);
    EXPECT_FALSE(openGameFile(text.c_str()));
    EXPECT_EQ(romLoaded, 0);
    EXPECT_EQ(gbCartRom, nullptr) << "the Game Boy game was not shut down";
    ASSERT_EQ(headlessShell.errorIds.size(), 1u);
    EXPECT_EQ(headlessShell.errorIds[0], 50);
    EXPECT_EQ(headlessShell.errors[0], "The file \"" + text + "\" is an unsupported type.");
    std::remove(text.c_str());
}

// A BIOS file that cannot be used falls back to the built-in one and says so.
TEST_F(OpenGame, AMissingBiosFileIsReported) {
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    EXPECT_FALSE(startGbaGame({"/nonexistent/zub.bios", true}));
    EXPECT_EQ(biosFileInUse, 0);
    EXPECT_EQ(romLoaded, 1);
    EXPECT_TRUE(startGbaGame({"/nonexistent/zub.bios", false}));
}
