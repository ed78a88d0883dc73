// Opening and closing a game in the window's session: a failed open leaves the running
// game as it was; per-game overrides; the battery on close.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/game_files.h"
#include "app/game_overrides.h"
#include "app/rom_session.h"
#include "gba/flash.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

class RomSession : public ScratchShellTest {
protected:
    bool open(const std::string& path) {
        appCore.romFileName = path;
        return openRomFile(false);
    }
};

} // namespace

// After a game runs, a name that does not open and a file of neither kind leave that game running
// with its name and its recent entry.
TEST_F(RomSession, FailedOpensLeaveTheRunningGameUntouched) {
    const std::string game = testProgramPath("breakpoint.gba");
    ASSERT_TRUE(open(game));
    ASSERT_EQ(romLoaded, 1);
    const u8* rom = romBuffer;
    const auto runFrame = activeMachine.runFrame;
    ASSERT_EQ(appCore.recentRoms.size(), 1u);

    const std::string text = (dir / "notes.txt").string();
    std::ofstream(text) << "not a game";
    // A name that names no file says so, with the system's reason (the command line's road).
    const std::string missing = (dir / "missing.gba").string();
    EXPECT_FALSE(open(missing));
    ASSERT_FALSE(headlessShell.errorIds.empty());
    EXPECT_EQ(headlessShell.errorIds.back(), 6);
    EXPECT_NE(headlessShell.errors.back().find("missing.gba"), std::string::npos);
    EXPECT_NE(headlessShell.errors.back().find("No such file"), std::string::npos);
    EXPECT_FALSE(open(dir.string())) << "a folder";
    EXPECT_EQ(headlessShell.errorIds.back(), 6);
    EXPECT_FALSE(open(text));

    EXPECT_EQ(romLoaded, 1);
    EXPECT_EQ(romBuffer, rom) << "the running game was closed";
    EXPECT_EQ(activeMachine.runFrame, runFrame);
    EXPECT_EQ(appCore.loadedRomFileName, game);
    EXPECT_EQ(appCore.recentRoms, std::vector<std::string>{game});
    ASSERT_FALSE(headlessShell.errorIds.empty());
    EXPECT_EQ(headlessShell.errorIds.back(), 50);
    EXPECT_NE(headlessShell.errors.back().find("notes.txt"), std::string::npos);

    closeRomFile(false);
    EXPECT_EQ(romLoaded, 0);
}

// "flashSize" of the game's section wins over the global setting; an invalid one does not.
TEST_F(RomSession, OverridesFileSetsTheFlashSize) {
    // The test program with a game code of its own.
    const std::string game = (dir / "coded.gba").string();
    fs::copy_file(testProgramPath("breakpoint.gba"), game);
    {
        std::fstream f(game, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0xAC);
        f.write("ZUBT", 4);
    }
    const std::string section = readGameCodeSection(game);
    ASSERT_EQ(section, "ZUBT");
    appCore.flashSize = 0x10000;
    { std::ofstream(overridesFilePath()) << "[" << section << "]\nflashSize=131072\n"; }
    ASSERT_TRUE(open(game));
    EXPECT_EQ(flashCapacity, 0x20000);
    { std::ofstream(overridesFilePath()) << "[" << section << "]\nflashSize=12345\n"; }
    ASSERT_TRUE(open(game));
    EXPECT_EQ(flashCapacity, 0x10000);
}

// minicraft writes a 128 KB flash chip; with "zub-over.ini" giving its game that size, what
// it writes into the second bank survives closing and opening the game again.
TEST_F(RomSession, A128KFlashSaveSurvivesARestartWithTheOverride) {
    const std::string rom = testRomPath("homebrew/gba/minicraft-gba/minicraft.gba");
    if (rom.empty() || !fs::exists(rom)) GTEST_SKIP() << "homebrew games missing";
    const std::string game = (dir / "minicraft.gba").string();
    fs::copy_file(rom, game);
    const std::string section = readGameCodeSection(game);
    ASSERT_FALSE(section.empty());
    { std::ofstream(overridesFilePath()) << "[" << section << "]\nflashSize=131072\n"; }
    ASSERT_TRUE(open(game));
    ASSERT_EQ(flashCapacity, 0x20000);
    // The chip's own commands: bank 1, then program one byte there.
    auto command = [](u8 c) {
        gbaWriteByte(0x0E005555, 0xAA);
        gbaWriteByte(0x0E002AAA, 0x55);
        gbaWriteByte(0x0E005555, c);
    };
    command(0xB0);
    gbaWriteByte(0x0E000000, 1);
    command(0xA0);
    gbaWriteByte(0x0E000123, 0x5A);
    ASSERT_EQ(flashBuffer[0x10123], 0x5A);
    const std::string battery = batteryFileForRom();
    closeRomFile(false);
    ASSERT_TRUE(fs::exists(battery)) << battery;
    EXPECT_EQ(fs::file_size(battery), 131072u);

    flashBuffer[0x10123] = 0;
    ASSERT_TRUE(open(game));
    EXPECT_EQ(flashBuffer[0x10123], 0x5A) << "the second bank came back";
}
