// The bug report: its lines with and without a game, and the save tags found in an image.
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/bug_report.h"
#include "app/display_text.h"
#include "app/rom_session.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> reportLines(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < report.size()) {
        const size_t end = report.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(report.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(report.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string labelOf(const std::string& line) {
    return line.substr(0, line.find(": "));
}

// An image holding each text at its offset.
std::vector<u8> imageWith(size_t size,
                          std::initializer_list<std::pair<size_t, const char*>> texts) {
    std::vector<u8> image(size, 0);
    for (auto [offset, text] : texts)
        for (size_t i = 0; text[i] && offset + i < size; i++)
            image[offset + i] = u8(text[i]);
    return image;
}

class BugReportTest : public ScratchShellTest {};

} // namespace

// Tags only at offsets that are multiples of 4, only the four kinds, bounded at the image's
// end.
TEST(BugReportTags, FoundOnlyWhereTheGameMarksItsSave) {
    struct Case {
        std::vector<u8> image;
        const char* want;
    };
    const Case cases[] = {
        {imageWith(64, {{16, "FLASH1M_V103"}}), "FLASH1M_V103 "},
        {imageWith(64, {{18, "FLASH1M_V103"}}), ""},
        {imageWith(64, {{16, "FLASH_V126"}}), ""},
        {imageWith(64, {{16, "FLASH512_V131"}}), ""},
        {imageWith(64, {{0, "EEPROM_V124"}, {20, "SIIRTC_V001"}, {40, "SRAM_V113"}}),
         "EEPROM_V124 SIIRTC_V001 SRAM_V113 "},
        {imageWith(64, {{0, "EEPROM_"}, {8, "EEPROMV"}, {16, "SRAMX"}}), "EEPROM_ "},
        // At the very end, with no zero after it.
        {imageWith(20, {{12, "SRAM_V11"}}), "SRAM_V11 "},
        // Too close to the end for the whole keyword.
        {imageWith(20, {{16, "SRAM_"}}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findSaveTags(c.image.data(), c.image.size()), c.want);

    // A tag that runs on without a zero is cut, and bytes that are no UTF-8 are made valid.
    std::vector<u8> image = imageWith(256, {{0, "SRAM_V"}});
    for (size_t i = 6; i < image.size(); i++)
        image[i] = 0xFF;
    const std::string tags = findSaveTags(image.data(), image.size());
    EXPECT_TRUE(isValidUtf8(tags));
    EXPECT_LT(tags.size(), 80u);
    EXPECT_EQ(findSaveTags(nullptr, 0), "");
}

// Without a game: lines 1, 2 and 8 to 34, every label 13 characters wide, CR LF ends.
TEST_F(BugReportTest, WithoutAGameOnlyTheSettings) {
    soundChannelMask = 0x3FF;
    const std::vector<std::string> lines = reportLines(buildBugReport());
    const std::vector<std::string> labels = {
        "Emu version  ", "Emu type     ", "Using BIOS   ", "Skip BIOS    ", "Disable SFX  ",
        "Throttle     ", "Rewind       ", "Lua          ", "Video option ", "Render type  ",
        "Color depth  ", "Red shift    ", "Green shift  ", "Blue shift   ", "Layer setting",
        "Save type    ", "Flash size   ", "RTC          ", "AGBPrint     ", "Turbo Mode   ",
        "Synchronize  ", "Sound OFF    ", "Channels     ", "Old Sync     ", "Priority     ",
        "Filters      ", "Cheats       ", "GB Cheats    ", "GB Emu Type  ",
    };
    ASSERT_EQ(lines.size(), labels.size());
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(labelOf(lines[i]), labels[i]) << lines[i];
    EXPECT_EQ(lines[0], "Emu version  : v24.4");
    EXPECT_EQ(lines[1], "Emu type     : Release");
    EXPECT_EQ(lines[5], "Throttle     : 100");
    EXPECT_EQ(lines[16].rfind("Flash size   : 00010000 (", 0), 0u) << lines[16];
    EXPECT_EQ(lines[22], "Channels     : 030f");
}

// With a real game loaded: its path and header lines, the save tag of its image.
TEST_F(BugReportTest, GameLinesOfBothMachines) {
    const std::string gba = testRomPath("homebrew/gba/minicraft-gba/minicraft.gba");
    const std::string gb = testRomPath("homebrew/gb/tobutobugirl/tobu.gb");
    if (gba.empty() || gb.empty()) GTEST_SKIP() << "the test ROMs are absent";

    appCore.romFileName = gba;
    ASSERT_TRUE(openRomFile(false));
    std::vector<std::string> lines = reportLines(buildBugReport());
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[2], "Game         : " + gba);
    EXPECT_EQ(labelOf(lines[3]), "BIOS checksum");
    EXPECT_EQ(lines[3].size(), 15u + 8u);
    EXPECT_EQ(lines[4], "Internal name: MINICRAFTGBA");
    EXPECT_EQ(lines[5], "Game code    : ZMCE");
    EXPECT_EQ(lines[6].rfind("Cart Save    : FLASH1M_Vnnn", 0), 0u) << lines[6];
    EXPECT_EQ(lines[6].back(), ' ');
    EXPECT_EQ(labelOf(lines[7]), "Using BIOS   ");
    EXPECT_EQ(lines.size(), 34u);

    appCore.romFileName = gb;
    ASSERT_TRUE(openRomFile(false));
    lines = reportLines(buildBugReport());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Game         : " + gb);
    EXPECT_EQ(lines[3], "Game title   : TOBU");
    EXPECT_EQ(labelOf(lines[4]), "Using BIOS   ");
    EXPECT_EQ(lines.size(), 31u);
}
