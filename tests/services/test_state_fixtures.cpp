// The state formats of both machines stay byte for byte what they were: fixed runs of the
// assembled test programs save state files, memory images and battery files, and the
// uncompressed bytes are compared (size and hash) with the table state_fixtures.tsv.
// The table holds the uncompressed payloads only, since zlib may compress differently.
// After a deliberate format change, ZUB_WRITE_STATE_FIXTURES=1 rewrites the table.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/open_game.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb/sgb.h"
#include "gb_fixture.h"
#include "gba/cart_clock.h"
#include "gba/eeprom.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/ram_gzip_stream.h"
#include "gba/save_state.h"
#include "gba/sound_channels.h"
#include "gba/state_stream.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/sound_output.h"
#include "services/system.h"
#include "services/time_source.h"
#include "test_helpers.h"

namespace {

s64 fixedClock() {
    return 1700000000;
}

std::string fixturePath() {
    return ZUB_STATE_FIXTURES;
}

struct Payload {
    size_t size;
    u64 hash;
};

std::map<std::string, Payload> readTable() {
    std::map<std::string, Payload> table;
    std::ifstream in(fixturePath());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        size_t size = 0;
        if (fields >> name >> size >> hash) table[name] = {size, std::stoull(hash, nullptr, 16)};
    }
    return table;
}

bool rewriting() {
    const char* v = std::getenv("ZUB_WRITE_STATE_FIXTURES");
    return v && *v && *v != '0';
}

// Rewriting: replaces the row of name in the table file; otherwise compares with it.
void expectPayload(const std::string& name, const std::vector<u8>& bytes) {
    ASSERT_FALSE(bytes.empty()) << name;
    std::map<std::string, Payload> table = readTable();
    if (rewriting()) {
        table[name] = {bytes.size(), fnv(bytes.data(), bytes.size())};
        std::ofstream out(fixturePath(), std::ios::trunc);
        out << "# name\tuncompressed bytes\tFNV-1a 64 of them\n";
        for (const auto& [row, p] : table) {
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)p.hash);
            out << row << '\t' << p.size << '\t' << hash << '\n';
        }
        return;
    }
    const auto it = table.find(name);
    ASSERT_NE(it, table.end()) << "no row " << name << " in " << fixturePath();
    EXPECT_EQ(bytes.size(), it->second.size) << name;
    EXPECT_EQ(fnv(bytes.data(), bytes.size()), it->second.hash) << name;
}

std::string tempFile(const char* name) {
    return ::testing::TempDir() + "zub_fixture_" + std::to_string(getpid()) + "_" + name;
}

std::vector<u8> unpackImage(std::vector<u8>& image) {
    std::vector<u8> out;
    StateStream stream = openRamStateStream(image.data(), int(image.size()), "r");
    u8 chunk[65536];
    int n;
    while ((n = streamRead(stream, chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    streamClose(stream);
    return out;
}

// Saves the running machine to a file and to a memory image; both hold the same bytes.
void expectState(const std::string& name) {
    const std::string path = tempFile((name + ".sgm").c_str());
    ASSERT_TRUE(activeMachine.saveStateFile(path.c_str())) << name;
    const std::vector<u8> file = gunzipFile(path);
    std::remove(path.c_str());
    std::vector<u8> image(2 << 20);
    ASSERT_TRUE(activeMachine.saveStateToMemory(image.data(), int(image.size()))) << name;
    EXPECT_EQ(unpackImage(image), file) << name << ": the file and the image differ";
    expectPayload(name, file);
}

void expectBattery(const std::string& name) {
    const std::string path = tempFile((name + ".sav").c_str());
    ASSERT_TRUE(activeMachine.saveBatteryFile(path.c_str())) << name;
    const std::vector<u8> bytes = readFile(path);
    std::remove(path.c_str());
    expectPayload(name, bytes);
}

void runFrames(int n) {
    for (int i = 0; i < n; i++)
        activeMachine.runFrame(activeMachine.ticksPerCall);
}

class GbaStateFixtures : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        setClockSecondsSource(fixedClock);
        soundOutputOpen = 1;
        setSoundQuality(2);
    }
    void TearDown() override {
        setClockSecondsSource(nullptr);
        rtcActive = 0;
        soundOutputOpen = 0;
        GbaMachineTest::TearDown();
    }
    // The runs of the table, each from a newly opened game.
    void busyMachine() {
        rtcActive = 1;
        loadProgramFile("busy_machine.gba");
        runFrames(60);
        expectState("gba_busy_machine_60");
        rtcActive = 0;
    }
    void soundMix() {
        loadProgramFile("sound_mix.gba");
        runFrames(30);
        expectState("gba_sound_mix_30");
    }
    void backupMemory() {
        loadProgramFile("backup_memory.gba");
        ASSERT_TRUE(runToBreakpoint());
        expectState("gba_backup_memory");
        expectBattery("gba_backup_memory_battery");
    }
};

class GbStateFixtures : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        setClockSecondsSource(fixedClock);
        soundOutputOpen = 1;
        setSoundQuality(2);
    }
    void TearDown() override {
        soundOutputOpen = 0;
        GbMachineTest::TearDown();
    }
    void run(const struct GbRun& r);
    // A test program with its header's colour and Super Game Boy flags, cartridge type and
    // RAM size set.
    bool load(const char* program, u8 colourFlag, u8 sgbFlag, u8 type, u8 ramCode) {
        std::vector<u8> image = readFile(testProgramPath(program));
        if (image.empty()) return false;
        image[0x143] = colourFlag;
        image[0x146] = sgbFlag;
        image[0x147] = type;
        image[0x149] = ramCode;
        return loadImage(image);
    }
};

} // namespace

namespace {

struct GbRun {
    const char* name;
    const char* program;
    u8 colourFlag, sgbFlag, type, ramCode;
    int frames;
    bool battery;
};

constexpr GbRun kGbRuns[] = {
    {"gb_workout_mono_mbc1", "state_workout.gb", 0x00, 0x00, 0x03, 2, 60, true},
    {"gb_workout_colour_mbc1", "state_workout.gb", 0x80, 0x00, 0x03, 2, 100, false},
    {"gb_workout_sgb_mbc1", "state_workout.gb", 0x00, 0x03, 0x03, 2, 60, false},
    {"gb_workout_mono_mbc3_clock", "state_workout.gb", 0x00, 0x00, 0x10, 3, 40, true},
    {"gb_workout_mono_tama5", "state_workout.gb", 0x00, 0x00, 0xFD, 0, 40, true},
    {"gb_mbc7_eeprom", "mbc7_eeprom.gb", 0x00, 0x00, 0x22, 0, 40, true},
};

} // namespace

TEST_F(GbaStateFixtures, StatesAndBatteryFilesKeepTheirBytes) {
    busyMachine();
    soundMix();
    backupMemory();
    EXPECT_TRUE(headlessShell.errors.empty()) << headlessShell.errors.front();
}

// Closing a game brings back the records a reset keeps (the noise channel's accumulators and
// routing, the backup chip's last request, a transfer's owed cycles): the next game does not
// start with them.
TEST_F(GbaStateFixtures, ClosingAGameDropsTheRecordsAResetKeeps) {
    loadProgramFile("sound_mix.gba");
    runFrames(5);
    psg.ch4ShiftStep = 0x1234;
    psg.ch4ShiftPhase = 0x5678;
    psg.psgRouting = 0x55;
    eepromShiftBuffer[3] = 0x9A;
    dmaTicksOwed = 70000;
    gbaShutDown();
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    startGbaGame();
    EXPECT_EQ(psg.ch4ShiftStep, 0);
    EXPECT_EQ(psg.ch4ShiftPhase, 0);
    EXPECT_EQ(psg.psgRouting, 0);
    EXPECT_EQ(eepromShiftBuffer[3], 0);
    EXPECT_EQ(dmaTicksOwed, 0);
    // The reset alone keeps them, as the hardware does.
    psg.ch4ShiftStep = 0x1234;
    gbaReset();
    EXPECT_EQ(psg.ch4ShiftStep, 0x1234);
}

void GbStateFixtures::run(const GbRun& r) {
    ASSERT_TRUE(load(r.program, r.colourFlag, r.sgbFlag, r.type, r.ramCode)) << r.name;
    tiltX = 0x0812;
    tiltY = 0x07A3;
    for (int i = 0; i < r.frames; i++)
        // The stopping opcode ends a program's frames; the state is saved where it stops.
        if (activeMachine.runFrame(activeMachine.ticksPerCall) == 0) break;
    expectState(r.name);
    if (r.battery) expectBattery(std::string(r.name) + "_battery");
    tiltX = tiltY = 2047;
}

TEST_F(GbStateFixtures, StatesAndBatteryFilesKeepTheirBytes) {
    for (const GbRun& r : kGbRuns)
        run(r);
    EXPECT_TRUE(headlessShell.errors.empty()) << headlessShell.errors.front();
}

// Closing a game brings back what a reset keeps (the cartridge clocks, the Super Game Boy
// transfer buffer, the noise channel) and what the game's automatic border changed: a game
// without a battery file does not start with the clock of the game before.
TEST_F(GbStateFixtures, ClosingAGameDropsTheRecordsAResetKeeps) {
    ASSERT_TRUE(load("state_workout.gb", 0x00, 0x03, 0x10, 3));
    runFrames(5);
    gbMbc3State.clock.hours = 17;
    gbTama5State.clock.month = 7;
    sgbTransferBuffer[10] = 0x42;
    psg.ch4ShiftStep = 0x1234;
    gbBorderShown = 1;
    gbScreenWidth = 256;
    gbScreenXOffset = 48;
    gbSgbActive = 1;
    gbShutDown();
    EXPECT_EQ(gbSgbActive, 0);
    ASSERT_TRUE(load("state_workout.gb", 0x00, 0x00, 0x03, 2));
    EXPECT_EQ(gbMbc3State.clock.hours, 0);
    EXPECT_EQ(gbTama5State.clock.month, 0);
    EXPECT_EQ(sgbTransferBuffer[10], 0);
    EXPECT_EQ(gbBorderShown, 0);
    EXPECT_EQ(gbScreenWidth, 160);
    EXPECT_EQ(gbScreenXOffset, 0);
    // A reset alone keeps the clock, as the cartridge does.
    gbMbc3State.clock.hours = 17;
    gbResetMachine();
    EXPECT_EQ(gbMbc3State.clock.hours, 17);
}

namespace {
// The uncompressed bytes of a state saved to memory now.
std::vector<u8> stateBytesNow() {
    std::vector<u8> image(2 << 20);
    if (!activeMachine.saveStateToMemory(image.data(), int(image.size()))) return {};
    return unpackImage(image);
}

// Two saves of one paused frame, with the sound driver's start pending toggled between them
// (as pausing and unpausing do), give the same bytes.
void expectPausedSavesEqual() {
    soundStartPending = 0;
    const std::vector<u8> first = stateBytesNow();
    soundStartPending = 1;
    const std::vector<u8> second = stateBytesNow();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(soundStartPending, 1) << "saving leaves the driver's flag alone";
}
} // namespace

TEST_F(GbaStateFixtures, TwoSavesOfAPausedFrameAreTheSame) {
    loadProgramFile("sound_mix.gba");
    runFrames(10);
    expectPausedSavesEqual();
}

TEST_F(GbStateFixtures, TwoSavesOfAPausedFrameAreTheSame) {
    ASSERT_TRUE(load("state_workout.gb", 0x00, 0x00, 0x03, 2));
    runFrames(10);
    expectPausedSavesEqual();
}
