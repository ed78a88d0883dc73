// The headless runner's Game Boy road: the image kind told by the name, the registers,
// the bus peek and the serial output.

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "gb_fixture.h"
#include "gba_fixture.h"
#include "test_helpers.h"

namespace {

std::string readText(const std::string& path) {
    const std::vector<u8> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(GbHeadless, BlarggTimingPassesOverTheSerialPort) {
    const std::string rom = testRomPath("gb/blargg/instr_timing/instr_timing.gb");
    if (rom.empty()) GTEST_SKIP() << "test ROM folder absent";
    // The process id in the name gives each running test process its own serial file, so parallel
    // runs can't read or remove one another's output.
    const std::string serial =
        ::testing::TempDir() + "zub_gb_serial_" + std::to_string(getpid()) + ".txt";
    const std::string out =
        runHeadless("--frames 200 --quiet --serial '" + serial + "' '" + rom + "'").out;
    // The frame count is checked first, so a run that stopped early fails here and not only
    // through missing serial text.
    EXPECT_NE(out.find("frames=200"), std::string::npos) << out;
    EXPECT_NE(readText(serial).find("Passed"), std::string::npos) << readText(serial);
    std::filesystem::remove(serial);
}

TEST(GbHeadless, MooneyePassShowsInTheRegisters) {
    const std::string rom = testRomPath("gb/mooneye/acceptance/boot_regs-dmgABC.gb");
    if (rom.empty()) GTEST_SKIP() << "test ROM folder absent";
    const std::string out = runHeadless("--frames 60 --print-registers '" + rom + "'").out;
    // Registers print as unpadded hex: 3, 5, 8, D, 15, 22 is 3, 5, 8, 13, 21, 34, the Fibonacci
    // values a Mooneye test leaves on success. The newline keeps "B=3" from matching "B=30"; SP
    // and PC need only be present.
    for (const char* line : {"B=3\n", "C=5\n", "D=8\n", "E=D\n", "H=15\n", "L=22\n", "SP=", "PC="})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

TEST(GbHeadless, PeekReadsTheBusWithoutSideEffects) {
    const std::string program = testProgramPath("idle.gb");
    // Each peek takes address:count, so 0x0100:2 prints two bytes, 00 C3.
    const std::string out =
        runHeadless("--frames 1 --peek 0x0100:2 --peek 0xFF00:1 '" + program + "'").out;
    EXPECT_NE(out.find("0100: 00 C3"), std::string::npos) << out;
    EXPECT_NE(out.find("FF00: FF"), std::string::npos) << "the stored P1 byte, no scan\n" << out;
}

} // namespace
