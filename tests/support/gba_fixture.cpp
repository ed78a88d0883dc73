/*
 * Prepares the GBA machine for tests and finds and reads the files they run. SetUp resets the
 * session and starts a machine with a zeroed ROM; loadProgram then copies an image in and resets
 * again, and runToBreakpoint drives frames through activeMachine.
 */
#include "gba_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "app/open_game.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"
#include "headless_shell.h"
#include "services/cheats.h"
#include "services/sound_output.h"
#include "services/system.h"

std::string testProgramPath(const char* name) {
    return std::string(ZUB_TEST_PROGRAMS) + "/" + name;
}

std::string testRomPath(const char* relative) {
    struct stat st;
    if (stat(ZUB_TESTROMS, &st) != 0) {
        // Only a developer who asks for it runs without them; anywhere else their absence
        // fails the test that needed them instead of passing it by a skip.
        const char* allow = std::getenv("ZUB_SKIP_MISSING_TESTROMS");
        // An unset or empty variable, or one that starts with 0, counts as no. The empty path is
        // returned either way, so the caller still has to check it and skip.
        if (!allow || !*allow || *allow == '0')
            ADD_FAILURE() << ZUB_TESTROMS " is missing (set ZUB_SKIP_MISSING_TESTROMS=1 to skip)";
        return {};
    }
    return std::string(ZUB_TESTROMS) + "/" + relative;
}

// A missing file and an empty one give the same result, and a read error partway returns the bytes
// read up to then.
std::vector<u8> readFile(const std::string& path) {
    std::vector<u8> data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    u8 buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

void resetProgramSession() {
    std::memset(gbaCheatTable, 0, sizeof gbaCheatTable);
    gbaCheatCount = 0;
    removeAllGbCheats();
    soundOutputOpen = 0;
    soundVolume = soundEcho = soundLowPass = soundReverse = 0;
    soundChannelMask = 0x3FF;
    setSoundQuality(2);
    userLayerMask = 0xFF00;
    useOldGbTiming = 0; // the frame loops of both machines follow it
}

void GbaMachineTest::SetUp() {
    resetProgramSession();
    resetHeadlessShell();
    buildColorLookup(32, 19, 11, 3);
    multibootImage = 0;
    skipBios = 0;
    // When this fails, SetUp ends at once and GoogleTest leaves out the test body but still runs
    // TearDown.
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    // Bytes past the end of a shorter image then read as zero.
    std::memset(romBuffer, 0, kRomSize);
    startGbaGame();
}

void GbaMachineTest::TearDown() {
    closeGame();
    gbaShutDown();
}

void GbaMachineTest::loadProgram(const std::vector<u8>& image) {
    ASSERT_LE(image.size(), size_t(kRomSize));
    // The image and its size are in place before gbaInit and gbaReset run, so both work on the new
    // program.
    std::memcpy(romBuffer, image.data(), image.size());
    romSize = int(image.size());
    gbaInit();
    gbaReset();
}

void GbaMachineTest::loadProgramFile(const char* name) {
    const std::vector<u8> image = readFile(testProgramPath(name));
    // A failed assertion leaves only this function; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_FALSE(image.empty()) << "missing test program " << name;
    loadProgram(image);
}

bool GbaMachineTest::runToBreakpoint(int maxFrames) {
    for (int i = 0; i < maxFrames; i++)
        if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0) return true;
    return false;
}
