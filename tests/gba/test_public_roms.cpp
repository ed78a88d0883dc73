// Runs the public test ROMs headless and checks each result against
// public_rom_results.tsv, which records what every ROM gives today: a row fails when its
// result gets worse than the table says. Set ZUB_CAPTURE_DIR to also write each ROM's
// mode-4 page there as a PNG.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "mode4_capture.h"

namespace {

struct KeyHold {
    int first, last;
    u32 mask;
};

// One table row: the ROM, how long it runs with which keys, and its result: "r12" is the
// failing test number a suite leaves in r12 (0 passes; a higher number got further),
// "screen" the CRC of the mode-4 page (pass: the correct screen; recorded: today's).
struct RomRow {
    std::string rom;
    int frames = 0;
    std::vector<KeyHold> holds;
    std::string kind;
    u32 pass = 0;
    u32 recorded = 0;
    std::string note;
};

std::vector<std::string> splitOn(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

bool parseHolds(const std::string& text, std::vector<KeyHold>& holds) {
    if (text == "-") return true;
    for (const std::string& h : splitOn(text, ',')) {
        KeyHold k{};
        if (std::sscanf(h.c_str(), "%d-%d:%i", &k.first, &k.last, &k.mask) != 3) return false;
        holds.push_back(k);
    }
    return true;
}

std::vector<RomRow> readTable() {
    std::vector<RomRow> rows;
    const std::vector<u8> bytes = readFile(ZUB_PUBLIC_ROM_TABLE);
    std::stringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = splitOn(line, '\t');
        RomRow row;
        if (f.size() < 6) {
            ADD_FAILURE() << "short row: " << line;
            continue;
        }
        row.rom = f[0];
        row.frames = std::atoi(f[1].c_str());
        row.kind = f[3];
        row.pass = u32(std::strtoul(f[4].c_str(), nullptr, 0));
        row.recorded = u32(std::strtoul(f[5].c_str(), nullptr, 0));
        if (f.size() > 6) row.note = f[6];
        if (!parseHolds(f[2], row.holds) || row.frames <= 0) {
            ADD_FAILURE() << "bad row: " << line;
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string romFolder() {
    if (const char* dir = std::getenv("ZUB_TESTROMS_DIR")) return dir;
    return testRomPath("");
}

class PublicRoms : public GbaMachineTest {
protected:
    // Runs the ROM for its frames with its keys held; false when it cannot be read.
    bool run(const RomRow& row) {
        const std::vector<u8> image = readFile(romFolder() + "/" + row.rom);
        if (image.empty()) return false;
        loadProgram(image);
        int frame = 0;
        headlessShell.joypad = [&](int controller) -> u32 {
            if (controller != 0) return 0;
            for (const KeyHold& k : row.holds)
                if (frame >= k.first && frame <= k.last) return k.mask;
            return 0;
        };
        for (; frame < row.frames; frame++)
            if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0) break;
        headlessShell.joypad = nullptr;
        return true;
    }
    void checkRows(const std::string& prefix);
};

} // namespace

// Checks every table row whose ROM path starts with prefix.
void PublicRoms::checkRows(const std::string& prefix) {
    if (romFolder().empty()) GTEST_SKIP() << "the public test ROMs are not available";
    const char* capture = std::getenv("ZUB_CAPTURE_DIR");
    int checked = 0;
    for (const RomRow& row : readTable()) {
        if (row.rom.compare(0, prefix.size(), prefix) != 0) continue;
        checked++;
        SCOPED_TRACE(row.rom + " (" + row.kind + ")");
        if (!run(row)) {
            ADD_FAILURE() << "cannot read " << row.rom;
            continue;
        }
        if (capture) {
            std::string name = row.rom + "_" + std::to_string(row.frames);
            for (char& c : name)
                if (c == '/') c = '_';
            writeMode4Png(std::string(capture) + "/" + name + ".png");
        }
        if (row.kind == "r12") {
            const u32 failed = armRegisterFile[12];
            std::printf("%s: r12 = %u\n", row.rom.c_str(), failed);
            if (failed != 0) {
                EXPECT_TRUE(row.recorded != 0 && failed >= row.recorded)
                    << "failing test " << failed << ", the table records " << row.recorded;
            }
        } else if (row.kind == "screen") {
            const u32 crc = mode4PageCrc();
            std::printf("%s: screen 0x%08X\n", row.rom.c_str(), crc);
            EXPECT_TRUE(crc == row.pass || crc == row.recorded)
                << std::hex << "screen 0x" << crc << ", the table records 0x" << row.recorded
                << " (passing 0x" << row.pass << ")";
        } else {
            ADD_FAILURE() << "unknown check " << row.kind;
        }
    }
    EXPECT_GT(checked, 0) << "no table rows for " << prefix;
}

TEST_F(PublicRoms, Jsmolka) {
    checkRows("gba/jsmolka/");
}

TEST_F(PublicRoms, FuzzArm) {
    checkRows("gba/fuzzarm/");
}

TEST_F(PublicRoms, ArmWrestler) {
    checkRows("gba/armwrestler/");
}
