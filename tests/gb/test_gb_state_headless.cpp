// The headless runner's state and battery options with Game Boy images.

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "gb_fixture.h"
#include "gba_fixture.h"
#include "test_helpers.h"

namespace {

// The workout program, made a battery MBC1 cartridge with 8 KB of RAM.
TEST(GbStateHeadless, StatesAndBatteryFilesCarryARunOn) {
    std::vector<u8> image = readFile(testProgramPath("state_workout.gb"));
    if (image.empty()) GTEST_SKIP() << "test program missing";
    image[0x147] = 0x03;
    image[0x149] = 0x02;
    const std::string dir =
        ::testing::TempDir() + "zub_gb_state_headless_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string rom = dir + "/workout.gb";
    std::FILE* f = std::fopen(rom.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    const std::string state = dir + "/workout.sgm";
    const std::string sav = dir + "/workout.sav";
    const std::string peek = " --peek 0xC000:2 --peek 0xA000:4 ";

    const std::string straight = runHeadless("--frames 50 --quiet" + peek + "'" + rom + "'").out;
    runHeadless("--frames 30 --quiet --save-state '" + state + "' --battery '" + sav + "' '" + rom +
                "'");
    ASSERT_TRUE(std::filesystem::exists(state));
    ASSERT_EQ(std::filesystem::file_size(sav), 8192u);
    const std::string resumed =
        runHeadless("--frames 20 --quiet --load-state '" + state + "'" + peek + "'" + rom + "'")
            .out;
    const auto bytes = [](const std::string& out) { return out.substr(0, out.find("frames=")); };
    EXPECT_EQ(bytes(resumed), bytes(straight)) << resumed << "\nvs\n" << straight;
    EXPECT_NE(bytes(straight).find("C000:"), std::string::npos);

    // The battery file written at the end of the first run is loaded by the next one.
    // (Ten frames in, the program has enabled its RAM but not yet reached these bytes.)
    const std::string withBattery =
        runHeadless("--frames 10 --quiet --battery '" + sav + "' --peek 0xA008:4 '" + rom + "'")
            .out;
    EXPECT_NE(withBattery.find("A008: 08 09 0A 0B"), std::string::npos) << withBattery;

    // A state of another game is refused.
    image[0x134] ^= 1;
    f = std::fopen(rom.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    const std::string refused =
        runHeadless("--frames 1 --load-state '" + state + "' '" + rom + "'").out;
    EXPECT_NE(refused.find("Cannot load save game for"), std::string::npos) << refused;
    std::filesystem::remove_all(dir);
}

// A clock cartridge's battery file without its clock block: the message says the run
// continues, and it does, with the RAM loaded.
TEST(GbStateHeadless, ClockBatteryWithoutItsClockBlockContinues) {
    std::vector<u8> image = readFile(testProgramPath("state_workout.gb"));
    if (image.empty()) GTEST_SKIP() << "test program missing";
    image[0x147] = 0x10; // MBC3 with clock, RAM and battery
    image[0x149] = 0x02;
    const std::string dir =
        ::testing::TempDir() + "zub_gb_clock_headless_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string rom = dir + "/clock.gb";
    const std::string sav = dir + "/clock.sav";
    std::FILE* f = std::fopen(rom.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    std::vector<u8> ram(8192);
    for (size_t i = 0; i < ram.size(); i++)
        ram[i] = u8(i * 5 + 1);
    f = std::fopen(sav.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(ram.data(), 1, ram.size(), f);
    std::fclose(f);
    const std::string out =
        runHeadless("--frames 1 --battery '" + sav + "' --peek 0xA000:2 '" + rom + "'").out;
    EXPECT_NE(out.find("Failed to read RTC from save game " + sav + " (continuing)"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("cannot load"), std::string::npos) << out;
    EXPECT_NE(out.find("frames=1 "), std::string::npos) << "the run went on\n" << out;
    EXPECT_GT(std::filesystem::file_size(sav), 8192u) << "written back with a clock block";
    std::filesystem::remove_all(dir);
}

} // namespace
