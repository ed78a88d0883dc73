/*
 * Opens games from files and checks the global state this leaves: the active machine, the ROM
 * buffers and the reported errors. Most tests go through openGameFile; the BIOS test works one
 * step lower, loading with gbaLoadRom and then calling startGbaGame. The patch test puts an image
 * and a patch built by ipsPatch side by side in a temporary directory and looks for the changed
 * bytes in the running machine. Because the state is global, the fixture closes the game after
 * each test.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/open_game.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_setup.h"
#include "gba/cpu/cpu_state.h"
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
        // The game is closed while machineKind still tells which machine is open; only then is the
        // kind reset.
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
    // The runFrame pointer shows which machine's operations are installed.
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
    // The count is asserted because the lines below read the first element, which an empty list
    // does not have.
    ASSERT_EQ(headlessShell.errorIds.size(), 1u);
    EXPECT_EQ(headlessShell.errorIds[0], 50);
    EXPECT_EQ(headlessShell.errors[0], "The file \"" + text + "\" is an unsupported type.");
    std::remove(text.c_str());
}

// A BIOS file that cannot be used falls back to the built-in one and says so.
TEST_F(OpenGame, AMissingBiosFileIsReported) {
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    // With the flag set, the unusable path makes the call return false, yet the game stays loaded.
    // With the flag off, the same path does no harm and the call succeeds.
    EXPECT_FALSE(startGbaGame({"/nonexistent/zub.bios", true}));
    EXPECT_EQ(biosFileInUse, 0);
    EXPECT_EQ(romLoaded, 1);
    EXPECT_TRUE(startGbaGame({"/nonexistent/zub.bios", false}));
}

namespace {

void writeBytes(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is written for it.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// An IPS patch of one record: the bytes at offset.
std::vector<u8> ipsPatch(u32 offset, const std::vector<u8>& bytes) {
    // Offset (3 bytes) and length (2 bytes) are big-endian: offset 0x2F0 with AB CD gives "PATCH",
    // 00 02 F0, 00 02, AB CD, "EOF". The bytes must not be empty, as IPS reads length 0 as a
    // run-length record.
    std::string patch = "PATCH";
    for (int shift : {16, 8, 0})
        patch += char(offset >> shift);
    patch += char(bytes.size() >> 8);
    patch += char(bytes.size());
    for (u8 b : bytes)
        patch += char(b);
    patch += "EOF";
    return std::vector<u8>(patch.begin(), patch.end());
}

} // namespace

TEST(OpenGameNames, IpsPatchIsNamedAfterTheImage) {
    EXPECT_EQ(ipsPatchPathFor("/games/game.gba"), "/games/game.ips");
    // A compression suffix goes together with the extension before it, while a dot in a directory
    // name, as in the last case, is left alone.
    EXPECT_EQ(ipsPatchPathFor("/games/game.gbc.gz"), "/games/game.ips");
    EXPECT_EQ(ipsPatchPathFor("/games/pack.zip"), "/games/pack.ips");
    EXPECT_EQ(ipsPatchPathFor("/my.games/game"), "/my.games/game.ips");
}

// Opening a game applies the patch beside it, for both machines, unless asked not to.
TEST_F(OpenGame, TheImagesIpsPatchIsApplied) {
    // The process id keeps test runs at the same time out of each other's files.
    const std::string dir = ::testing::TempDir() + "zub_ips_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // breakpoint.gba: "mov r0, #5" first; r1 = r0 + 7 at the breakpoint.
    writeBytes(dir + "/game.gba", readFile(testProgramPath("breakpoint.gba")));
    // ARM code is little-endian, so byte 0 holds the low bits of the first instruction: 5 becomes
    // 9, and r1 ends as 9 + 7 = 16 instead of 12.
    writeBytes(dir + "/game.ips", ipsPatch(0, {9}));
    std::vector<u8> gb = readFile(testProgramPath("idle.gb"));
    // The patch and the checks below use offsets 0x2F0 and 0x2F1, which must lie inside the image.
    ASSERT_GT(gb.size(), 0x300u);
    writeBytes(dir + "/other.gb", gb);
    writeBytes(dir + "/other.ips", ipsPatch(0x2F0, {0xAB, 0xCD}));
    // The unpatched round comes second, so it also shows that patching left the image file
    // unchanged.
    for (bool autoIps : {true, false}) {
        SCOPED_TRACE(autoIps);
        GameSettings settings;
        settings.autoIps = autoIps;
        ASSERT_TRUE(openGameFile((dir + "/game.gba").c_str(), {}, settings));
        // Runs until runFrame returns false, with ten calls as the limit so that a missed
        // breakpoint cannot hang the test.
        for (int i = 0; i < 10 && activeMachine.runFrame(activeMachine.ticksPerCall); i++) {
        }
        EXPECT_EQ(armRegisterFile[1], autoIps ? 16u : 12u);
        ASSERT_TRUE(openGameFile((dir + "/other.gb").c_str(), {}, settings));
        EXPECT_EQ(gbCartRom[0x2F0], autoIps ? 0xAB : gb[0x2F0]);
        EXPECT_EQ(gbCartRom[0x2F1], autoIps ? 0xCD : gb[0x2F1]);
        EXPECT_EQ(gbCartRomLength, 0x8000) << "the cartridge keeps its size";
    }
    EXPECT_TRUE(headlessShell.errors.empty());
    std::filesystem::remove_all(dir);
}
