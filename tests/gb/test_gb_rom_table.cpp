// Runs every public Game Boy test ROM recorded in rom_results.tsv and checks that none
// of those recorded as passing gets worse.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gb/gb_cpu.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/machine_ops.h"
#include "gba_fixture.h"
#include "services/system.h"

namespace {

struct RomRow {
    std::string path;   // under the test ROM folder's gb/
    std::string judge;  // serial, cartram, registers or screen
    int frames = 0;     // budget
    std::string result; // pass, fail or unjudged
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
    ASSERT_TRUE(gbOpenRomImage(path.c_str())) << path;
    gbSerialDevice = recordSerial;
    activeMachine = gbMachineOps;
    romLoaded = 1;
    machineKind = 1;
    frameCompleted = 1;
    Verdict verdict = Verdict::Running;
    int frame = 0;
    for (; frame < row.frames && verdict == Verdict::Running; frame++) {
        if (gbRunFrame(gbMachineOps.ticksPerCall) == 0) break;
        verdict = judge(row);
    }
    EXPECT_EQ(verdict, Verdict::Pass)
        << row.path << " after " << frame << " frames; serial: " << serialText.substr(0, 200);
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
