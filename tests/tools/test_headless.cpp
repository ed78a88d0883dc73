#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gba_fixture.h"

namespace {

struct RunResult {
    std::string out;
    int status;
};

RunResult runHeadless(const std::string& arguments) {
    const std::string command = std::string(ZUB_HEADLESS) + " " + arguments + " 2>&1";
    RunResult r{{}, -1};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(Headless, RunsAProgramToItsBreakpoint) {
    const RunResult r =
        runHeadless(testProgramPath("breakpoint.gba") + " --print-registers --peek 0x02000000:4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("r1=0000000C"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("02000000: 0C 00 00 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames=0 "), std::string::npos) << r.out;
}

TEST(Headless, RunsAHaltedVBlankLoopFor600Frames) {
    const RunResult r =
        runHeadless(testProgramPath("halt_loop.gba") + " --frames 600 --quiet --peek 0x03000000:4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("frames=600 ticks="), std::string::npos) << r.out;
    // One interrupt per frame; the last frame's handler runs only in the next frame.
    EXPECT_NE(r.out.find("03000000: 57 02 00 00"), std::string::npos) << r.out;
}

TEST(Headless, BadImagesAndOptionsFail) {
    const RunResult missing = runHeadless("/nonexistent/game.gba");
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
    const RunResult whole = runHeadless(program + " --frames 110" + peek);
    ASSERT_EQ(whole.status, 0) << whole.out;
    const RunResult first =
        runHeadless(program + " --frames 50 --save-state " + state + " --battery " + battery);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(readFile(battery).size(), 65536u) << "a flash game writes 64 KB";
    const RunResult rest = runHeadless(program + " --frames 60 --load-state " + state +
                                       " --battery " + battery + peek);
    ASSERT_EQ(rest.status, 0) << rest.out;
    // The peeked memory is the same whether the run was split or not.
    EXPECT_EQ(whole.out.substr(0, whole.out.find("frames=")),
              rest.out.substr(0, rest.out.find("frames=")));
    EXPECT_EQ(runHeadless(program + " --load-state " + dir + "missing.sgm").status, 1);
    std::remove(state.c_str());
    std::remove(battery.c_str());
}

namespace {

void copyFile(const std::string& from, const std::string& to) {
    const std::vector<u8> bytes = readFile(from);
    std::FILE* f = std::fopen(to.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

TEST(Headless, AppliesTheGamesIpsPatchAndSizesItsFlash) {
    const std::string dir = ::testing::TempDir() + "zub" + std::to_string(getpid()) + "_open";
    std::filesystem::create_directories(dir);
    copyFile(testProgramPath("breakpoint.gba"), dir + "/game.gba");
    // "mov r0, #5" becomes "mov r0, #9": r1 = r0 + 7.
    const u8 patch[] = {'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 9, 'E', 'O', 'F'};
    std::FILE* f = std::fopen((dir + "/game.ips").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(patch, 1, sizeof patch, f);
    std::fclose(f);
    const RunResult patched = runHeadless(dir + "/game.gba --print-registers");
    EXPECT_EQ(patched.status, 0) << patched.out;
    EXPECT_NE(patched.out.find("r1=00000010"), std::string::npos) << patched.out;

    // A flash game's battery at each flash size.
    for (const auto& [kb, bytes] : {std::pair{"", 65536u}, {"64", 65536u}, {"128", 131072u}}) {
        SCOPED_TRACE(kb);
        const std::string battery = dir + "/flash" + kb + ".sav";
        const std::string size = *kb ? std::string(" --flash-size ") + kb : "";
        const RunResult r = runHeadless("--quiet --frames 30 --battery " + battery + size + " " +
                                        testProgramPath("busy_machine.gba"));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(readFile(battery).size(), bytes);
    }
    EXPECT_EQ(runHeadless("--flash-size 96 " + dir + "/game.gba").status, 2);
    std::filesystem::remove_all(dir);
}
