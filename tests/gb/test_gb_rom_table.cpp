// Runs every public Game Boy test ROM recorded in rom_results.tsv and checks that none
// of those recorded as passing gets worse.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "app/open_game.h"
#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/machine_ops.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "services/system.h"

namespace {

struct RomRow {
    std::string path;      // under the test ROM folder's gb/
    std::string judge;     // serial, cartram, registers or screen
    int frames = 0;        // budget
    std::string result;    // pass, fail or unjudged
    std::string reference; // screen rows: the expected picture, under gb/
};

void PrintTo(const RomRow& row, std::ostream* out) {
    *out << row.path;
}

std::vector<RomRow> loadRomTable() {
    std::vector<RomRow> rows;
    std::ifstream in(ZUB_GB_ROM_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        RomRow row;
        std::string frames;
        if (!std::getline(fields, row.path, '\t') || !std::getline(fields, row.judge, '\t') ||
            !std::getline(fields, frames, '\t') || !std::getline(fields, row.result, '\t'))
            continue;
        row.frames = std::atoi(frames.c_str());
        if (row.judge.rfind("screen:", 0) == 0) {
            row.reference = row.judge.substr(7);
            row.judge = "screen";
        }
        // Rows recorded as failing or unjudged are the record only: they cannot get worse.
        if (row.result == "pass") rows.push_back(row);
    }
    return rows;
}

std::string serialText; // what the running ROM sent

u8 recordSerial(u8 sent) {
    serialText.push_back(char(sent));
    return 0xFF;
}

enum class Verdict { Running, Pass, Fail };

// The suite's font puts each character's code in the background map: the first 20 columns
// of both maps, a row per line.
std::string backgroundMapText() {
    const u8* map = gbColorMode ? gbColorVram + 0x1800 : gbBusMemory + 0x9800;
    std::string text;
    for (int row = 0; row < 64; row++) {
        for (int column = 0; column < 20; column++) {
            const u8 c = map[row * 32 + column];
            text.push_back(c >= 0x20 && c < 0x7F ? char(c) : '.');
        }
        text.push_back('\n');
    }
    return text;
}

// The reference picture as 8-bit RGB, or empty when it cannot be read.
std::vector<u8> loadReference(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<u8> rgb(PNG_IMAGE_SIZE(image));
    if (image.width != 160 || image.height != 144 ||
        !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    return rgb;
}

// The picture in screenBuffer (32 bits per pixel, one border row, rows of 161 pixels)
// against the reference: colour games exactly, with each 5-bit channel widened as
// (c << 3) | (c >> 2); mono games by their four shades.
bool screenMatches(const std::vector<u8>& reference) {
    const u32* pixels = reinterpret_cast<const u32*>(screenBuffer);
    for (int y = 0; y < 144; y++) {
        for (int x = 0; x < 160; x++) {
            const u32 pixel = pixels[(y + 1) * 161 + x];
            const u8* want = &reference[size_t(y * 160 + x) * 3];
            const int shifts[3] = {colorShiftRed, colorShiftGreen, colorShiftBlue};
            for (int c = 0; c < 3; c++) {
                const int v = int((pixel >> shifts[c]) & 0x1F);
                if (gbColorMode) {
                    if (((v << 3) | (v >> 2)) != want[c]) return false;
                } else if (((31 - v) * 3 + 15) / 31 != (255 - want[c] + 42) / 85) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The suites' own criteria: blargg's text on the serial port or its status block in
// cartridge RAM, mooneye's Fibonacci registers (also sent over the serial port).
Verdict judge(const RomRow& row) {
    if (row.judge == "serial") {
        if (serialText.find("Passed") != std::string::npos) return Verdict::Pass;
        if (serialText.find("Failed") != std::string::npos) return Verdict::Fail;
    } else if (row.judge == "registers") {
        static const char kPass[] = {3, 5, 8, 13, 21, 34};
        static const char kFail[] = {0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
        if (serialText.find(std::string(kPass, 6)) != std::string::npos) return Verdict::Pass;
        if (serialText.find(std::string(kFail, 6)) != std::string::npos) return Verdict::Fail;
    } else if (row.judge == "screentext") {
        const std::string text = backgroundMapText();
        if (text.find("Passed") != std::string::npos) return Verdict::Pass;
        if (text.find("Failed") != std::string::npos) return Verdict::Fail;
    } else if (row.judge == "cartram") {
        if (gbCartRam && gbCartRamLength >= 4 && gbCartRam[1] == 0xDE && gbCartRam[2] == 0xB0 &&
            gbCartRam[3] == 0x61 && gbCartRam[0] != 0x80)
            return gbCartRam[0] == 0 ? Verdict::Pass : Verdict::Fail;
    }
    return Verdict::Running;
}

class GbRomTable : public GbMachineTest, public ::testing::WithParamInterface<RomRow> {};

TEST_P(GbRomTable, DoesNotGetWorse) {
    const RomRow& row = GetParam();
    const std::string path = testRomPath(("gb/" + row.path).c_str());
    if (path.empty()) GTEST_SKIP() << "test ROM folder absent";
    serialText.clear();
    ASSERT_TRUE(openGameFile(path.c_str())) << path;
    ASSERT_EQ(machineKind, 1) << path;
    gbSerialDevice = recordSerial;
    frameCompleted = 1;
    std::vector<u8> reference;
    if (row.judge == "screen") {
        reference = loadReference(testRomPath(("gb/" + row.reference).c_str()));
        ASSERT_FALSE(reference.empty()) << row.reference;
    }
    Verdict verdict = Verdict::Running;
    int frame = 0;
    for (; frame < row.frames && verdict == Verdict::Running; frame++) {
        if (gbRunFrame(gbMachineOps.ticksPerCall) == 0) break;
        verdict = reference.empty() ? judge(row)
                                    : (screenMatches(reference) ? Verdict::Pass : Verdict::Running);
    }
    EXPECT_EQ(verdict, Verdict::Pass)
        << row.path << " after " << frame << " frames; serial: " << serialText.substr(0, 200)
        << (row.judge == "screentext" ? "\nscreen:\n" + backgroundMapText().substr(0, 21 * 18)
                                      : "");
    RecordProperty("frames", frame);
}

std::string rowName(const ::testing::TestParamInfo<RomRow>& info) {
    std::string name = info.param.path;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Recorded, GbRomTable, ::testing::ValuesIn(loadRomTable()), rowName);

} // namespace
