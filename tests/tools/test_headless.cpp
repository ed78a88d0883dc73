#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "gba_fixture.h"
#include "test_helpers.h"

TEST(Headless, RunsAProgramToItsBreakpoint) {
    const HeadlessRun r =
        runHeadless(testProgramPath("breakpoint.gba") + " --print-registers --peek 0x02000000:4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("r1=0000000C"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("02000000: 0C 00 00 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames=0 "), std::string::npos) << r.out;
}

TEST(Headless, RunsAHaltedVBlankLoopFor600Frames) {
    const HeadlessRun r =
        runHeadless(testProgramPath("halt_loop.gba") + " --frames 600 --quiet --peek 0x03000000:4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frames=600 ticks="), std::string::npos) << r.out;
    // One interrupt per frame; the last frame's handler runs only in the next frame.
    EXPECT_NE(r.out.find("03000000: 57 02 00 00"), std::string::npos) << r.out;
}

TEST(Headless, BadImagesAndOptionsFail) {
    const HeadlessRun missing = runHeadless("/nonexistent/game.gba");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Error opening image /nonexistent/game.gba"), std::string::npos)
        << missing.out;
    EXPECT_EQ(runHeadless("--frames").status, 2);
    EXPECT_EQ(runHeadless("--bogus x.gba").status, 2);
}

TEST(Headless, StatesAndBatteryCarryARunAcross) {
    const std::string dir = ::testing::TempDir() + "zub" + std::to_string(getpid()) + "_";
    const std::string state = dir + "headless_states.sgm";
    const std::string battery = dir + "headless_states.sav";
    std::remove(battery.c_str());
    const std::string program = testProgramPath("busy_machine.gba");
    const std::string peek = " --quiet --peek 0x03000000:16 --peek 0x0E000000:8";
    const HeadlessRun whole = runHeadless(program + " --frames 110" + peek);
    ASSERT_EQ(whole.status, 0) << whole.out;
    const HeadlessRun first =
        runHeadless(program + " --frames 50 --save-state " + state + " --battery " + battery);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(readFile(battery).size(), 65536u) << "a flash game writes 64 KB";
    const HeadlessRun rest = runHeadless(program + " --frames 60 --load-state " + state +
                                         " --battery " + battery + peek);
    ASSERT_EQ(rest.status, 0) << rest.out;
    // The peeked memory is the same whether the run was split or not.
    EXPECT_EQ(whole.out.substr(0, whole.out.find("frames=")),
              rest.out.substr(0, rest.out.find("frames=")));
    EXPECT_EQ(runHeadless(program + " --load-state " + dir + "missing.sgm").status, 1);
    std::remove(state.c_str());
    std::remove(battery.c_str());
}

TEST(Headless, RunsALuaScriptWithTheEmulation) {
    const std::string dir = ::testing::TempDir() + "zub_lua" + std::to_string(getpid()) + "_";
    const std::string script = dir + "script.lua";
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("for i = 1, 3 do emu.frameadvance() end\n"
               "print('frame', emu.framecount(), memory.readbyte(0x08000000) ~= nil)\n"
               "emu.frameadvance()\n"
               "error('stopped here')\n",
               f);
    std::fclose(f);
    const HeadlessRun r =
        runHeadless(testProgramPath("halt_loop.gba") + " --frames 6 --lua " + script);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frame\t3\ttrue\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("script.lua:4: stopped here"), std::string::npos) << r.out;
    const HeadlessRun missing =
        runHeadless(testProgramPath("halt_loop.gba") + " --lua " + dir + "none.lua");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("none.lua"), std::string::npos) << missing.out;
    std::remove(script.c_str());
}

// A script's joypad.set is the input a movie records: the movie replays without the script.
TEST(Headless, AMovieRecordedWithAScriptReplaysWithoutIt) {
    const std::string rom = testRomPath("homebrew/gba/minicraft-gba/minicraft.gba");
    if (rom.empty() || readFile(rom).empty()) GTEST_SKIP() << "homebrew games missing";
    const std::string base = ::testing::TempDir() + "zub_lua_movie" + std::to_string(getpid());
    std::FILE* f = std::fopen((base + ".lua").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("while true do\n"
               "  local n = emu.framecount()\n"
               "  joypad.set(1, {start = n % 40 < 2, A = n % 7 == 0, right = n > 200})\n"
               "  emu.frameadvance()\n"
               "end\n",
               f);
    std::fclose(f);
    const HeadlessRun recorded =
        runHeadless(rom + " --frames 300 --lua " + base + ".lua --record " + base +
                    ".zuf --frame-digests " + base + ".txt");
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    const HeadlessRun played =
        runHeadless(rom + " --play " + base + ".zuf --read-only --verify " + base + ".txt");
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_NE(played.out.find("verified 300 frames"), std::string::npos) << played.out;
    for (const char* s : {".lua", ".zuf", ".txt"})
        std::remove((base + s).c_str());
}
