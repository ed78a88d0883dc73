// Game Boy save states: determinism on every model through files and memory images, the
// exact layout, refusals that leave the machine as it was, and damaged states.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_lcd.h"
#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb/sgb_border.h"
#include "gb_fixture.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "gba/ram_gzip_stream.h"
#include "gba/save_state.h"
#include "gba/state_stream.h"
#include "gba/video_line.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/memory_hooks.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"
#include "test_helpers.h"

namespace {

struct FrameHashes {
    u64 screen, ram, sound;
    bool operator==(const FrameHashes&) const = default;
};

// Captures a state's uncompressed bytes through a stream of the test's own.
int appendWrite(void* handle, const void* data, int count) {
    auto* v = static_cast<std::vector<u8>*>(handle);
    v->insert(v->end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + count);
    return count;
}
int noRead(void*, void*, int) {
    return -1;
}
int noClose(void*) {
    return 0;
}
long vectorTell(void* handle) {
    return long(static_cast<std::vector<u8>*>(handle)->size());
}
constexpr StateStreamOps kVectorOps = {appendWrite, noRead, noClose, nullptr, vectorTell};

std::vector<u8> captureState() {
    std::vector<u8> bytes;
    StateStream s = openCustomStateStream(&kVectorOps, &bytes, "wb");
    EXPECT_TRUE(gbWriteState(s));
    streamClose(s);
    return bytes;
}

void writeGzipFile(const std::string& path, const std::vector<u8>& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    gzwrite(f, bytes.data(), unsigned(bytes.size()));
    gzclose(f);
}

bool loadPlain(const std::vector<u8>& bytes) {
    StateStream s = openPlainStateStream(bytes.data(), int(bytes.size()));
    const bool ok = gbReadState(s);
    streamClose(s);
    return ok;
}

// Offset of variable n of the variable block inside a state.
int variableOffset(int n) {
    int offset = 27;
    for (int i = 0; i < n; i++)
        offset += gbStateVariables[i].storedBytes;
    return offset;
}

u32 readLe32Test(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// Where the cartridge RAM section of a mono state without Super Game Boy or TAMA5 lies.
int monoRamOffset() {
    return variableOffset(93) + 2 + 28 + 8 + 72 + 24 + 24 + 60 + 164 + 28 + int(kGbScreenBytes) +
           256 + 0x8000;
}

void putInt(std::vector<u8>& bytes, int at, s32 value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

struct Model {
    const char* name;
    u8 colourFlag;
    u8 sgbFlag;
    bool border;
};

void PrintTo(const Model& m, std::ostream* os) {
    *os << m.name;
}

class GbSaveState : public GbMachineTest {
protected:
    std::string dir;
    u64 soundHash = 0;

    void SetUp() override {
        GbMachineTest::SetUp();
        // The process id keeps runs from other checkouts on the same machine apart.
        dir = ::testing::TempDir() + "zub_gb_state_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : dir)
            if (c == '/' && &c > dir.data() + ::testing::TempDir().size()) c = '_';
        std::filesystem::create_directories(dir);
        soundOutputOpen = 1;
        // The default rate: at 44100 Hz the sound block keeps only the first half of a
        // partly filled output buffer, so the first buffer after a load differs there.
        setSoundQuality(2);
        headlessShell.soundSink = [this](const s16* samples, int bytes) {
            soundHash = fnv(samples, size_t(bytes), soundHash);
        };
    }
    void TearDown() override {
        soundOutputOpen = 0;
        currentMovie.state = MOVIE_INACTIVE;
        std::filesystem::remove_all(dir);
        GbMachineTest::TearDown();
    }

    // The workout program as a battery MBC1 cartridge with 8 KB of RAM.
    bool loadWorkout(const Model& m, int type = 0x03, int ramCode = 2) {
        std::vector<u8> image = readFile(testProgramPath("state_workout.gb"));
        if (image.empty()) return false;
        image[0x143] = m.colourFlag;
        image[0x146] = m.sgbFlag;
        image[0x147] = u8(type);
        image[0x149] = u8(ramCode);
        if (!loadImage(image)) return false;
        if (m.border) {
            // A border as a transfer would leave it: tiles, map and its palettes.
            for (int i = 0; i < kSgbBorderTilesBytes; i++)
                sgbBorderTiles[i] = u8(i * 37 + (i >> 5));
            for (int i = 0; i < kSgbBorderMapBytes; i += 2) {
                sgbBorderMap[i] = u8(i / 2);
                sgbBorderMap[i + 1] = u8((i & 0x0C) | ((i & 0x40) << 1));
            }
            for (int i = 64; i < 128; i++)
                gbColorPalette[i] = u16(i * 0x0421);
            gbBorderShown = 1;
            gbScreenWidth = kSgbBorderWidth;
            gbScreenXOffset = kSgbGameX;
            gbScreenYOffset = kSgbGameY;
        }
        return true;
    }

    FrameHashes frame() {
        soundHash = 0;
        EXPECT_EQ(gbRunFrame(gbMachineOps.ticksPerCall), 1);
        u64 ram = fnv(gbBusMemory + 0x8000, 0x8000);
        if (gbCartRam) ram = fnv(gbCartRam, size_t(gbCartRamLength), ram);
        if (gbColorVram) ram = fnv(gbColorVram, 0x4000, ram);
        if (gbColorWram) ram = fnv(gbColorWram, 0x8000, ram);
        return {fnv(screenBuffer, kGbScreenBytes), ram, soundHash};
    }
    std::vector<FrameHashes> frames(int n) {
        std::vector<FrameHashes> out;
        for (int i = 0; i < n; i++)
            out.push_back(frame());
        return out;
    }
};

class GbStateDeterminism : public GbSaveState, public ::testing::WithParamInterface<Model> {};

TEST_P(GbStateDeterminism, FileAndMemoryStatesReplayFramesExactly) {
    const Model m = GetParam();
    if (!loadWorkout(m)) GTEST_SKIP() << "test program missing";
    ASSERT_EQ(gbColorMode != 0, m.colourFlag != 0);
    ASSERT_EQ(gbSgbActive != 0, m.sgbFlag != 0);
    frames(100);
    if (m.colourFlag) {
        EXPECT_TRUE(gbDoubleSpeed) << "the program switched speed";
        EXPECT_TRUE(gbHdmaActive || (gbIoHdma5 & 0x80)) << "an HBlank HDMA was started";
    }
    const std::string file = dir + "/a.sgm";
    ASSERT_TRUE(gbSaveStateFile(file.c_str()));
    std::vector<u8> image(1 << 20);
    ASSERT_TRUE(gbSaveStateToMemory(image.data(), int(image.size())));
    const std::vector<u8> saved = captureState();

    const std::vector<FrameHashes> reference = frames(200);
    ASSERT_NE(reference.front().screen, reference.back().screen) << "the picture moves";
    ASSERT_NE(reference.front().ram, reference.back().ram);

    ASSERT_TRUE(gbLoadStateFile(file.c_str()));
    EXPECT_EQ(captureState(), saved) << "a state saved right after a load equals it";
    {
        const std::vector<FrameHashes> replay = frames(200);
        for (size_t i = 0; i < replay.size(); i++) {
            ASSERT_EQ(replay[i].screen, reference[i].screen) << "frame " << i;
            ASSERT_EQ(replay[i].ram, reference[i].ram) << "frame " << i;
            ASSERT_EQ(replay[i].sound, reference[i].sound) << "frame " << i;
        }
    }

    ASSERT_TRUE(gbLoadStateFromMemory(image.data(), int(image.size())));
    EXPECT_EQ(captureState(), saved);
    EXPECT_TRUE(frames(200) == reference) << "after the memory state";
    EXPECT_EQ(gunzipFile(file), saved);
    EXPECT_TRUE(headlessShell.errors.empty()) << headlessShell.errors.front();
}

TEST_P(GbStateDeterminism, CountersAtTheirMaximumWrapOnTheNextFrame) {
    if (!loadWorkout(GetParam())) GTEST_SKIP() << "test program missing";
    frames(2);
    emulatedFrameCount = 0x7FFFFFFF;
    lagFrameCount = 0x7FFFFFFF;
    frameLagged = 1;
    std::vector<u8> image(1 << 20);
    ASSERT_TRUE(gbSaveStateToMemory(image.data(), int(image.size())));
    emulatedFrameCount = lagFrameCount = 0;
    ASSERT_TRUE(gbLoadStateFromMemory(image.data(), int(image.size())));
    EXPECT_EQ(emulatedFrameCount, 0x7FFFFFFF);
    frames(1);
    EXPECT_EQ(u32(emulatedFrameCount), 0x80000000u);
    EXPECT_TRUE(lagFrameCount == 0x7FFFFFFF || u32(lagFrameCount) == 0x80000000u);
}

// The frame loop skips the event pass's work while nothing can fall due; with the memory
// hook pre-filter on it does the whole pass every time, as before the shortcut. Stopped
// after odd tick counts (the old timing's call budget), mid-line and mid-instruction, both
// leave every state byte the same, and a state taken at any such point continues alike.
TEST_P(GbStateDeterminism, EventCountdownLeavesEveryStateByteAsTheFullPass) {
    static constexpr int kBudgets[] = {1,   2,   3,    5,    19,    20,    21,    43,   51,
                                       64,  113, 114,  115,  1139,  1140,  1141,  4000, 9999,
                                       500, 77,  2345, 6001, 12345, 17555, 17556, 17557};
    constexpr size_t kCalls = std::size(kBudgets) * 3;
    constexpr size_t kSavedAt[] = {4, 30, 61};
    // Runs the calls [from, to), hashing the state after each.
    const auto run = [](size_t from, size_t to, std::vector<u64>& hashes) {
        for (size_t i = from; i < to; i++) {
            EXPECT_EQ(gbRunFrame(kBudgets[i % std::size(kBudgets)]), 1);
            const std::vector<u8> bytes = captureState();
            hashes.push_back(fnv(bytes.data(), bytes.size()));
        }
    };
    useOldGbTiming = 1;
    if (!loadWorkout(GetParam())) GTEST_SKIP() << "test program missing";
    memoryHooksActive = 1;
    std::vector<u64> full;
    struct Saved {
        std::vector<u8> bytes;
        u8 frameEnded; // the front end's flag, not part of a state
    };
    std::vector<Saved> saved;
    for (size_t at : kSavedAt) {
        run(full.size(), at, full);
        saved.push_back({captureState(), frameCompleted});
    }
    run(full.size(), kCalls, full);
    memoryHooksActive = 0;

    ASSERT_TRUE(loadWorkout(GetParam()));
    std::vector<u64> counted;
    run(0, kCalls, counted);
    for (size_t i = 0; i < kCalls; i++)
        ASSERT_EQ(counted[i], full[i]) << "after call " << i;
    // After a load the countdown starts from the loaded counters. (A load leaves some of the
    // sound output layer's own values as they were, so the run to match is the full pass
    // from the same state, not the first run.)
    for (size_t k = 0; k < std::size(kSavedAt); k++) {
        std::vector<u64> resumed[2];
        for (int countdown = 0; countdown < 2; countdown++) {
            memoryHooksActive = countdown ? 0 : 1;
            ASSERT_TRUE(loadPlain(saved[k].bytes));
            frameCompleted = saved[k].frameEnded;
            run(kSavedAt[k], kCalls, resumed[countdown]);
        }
        memoryHooksActive = 0;
        EXPECT_TRUE(resumed[1] == resumed[0]) << "from the state of call " << kSavedAt[k];
    }
    useOldGbTiming = 0;
}

TEST_F(GbSaveState, StateFilesThatCannotBeStatesSayWhichAndWhy) {
    ASSERT_TRUE(loadImage(makeGbImage(0x03, 0, 2)));
    expectUnusableStateFilesRefused(gbLoadStateFile, dir);
}

INSTANTIATE_TEST_SUITE_P(Models, GbStateDeterminism,
                         ::testing::Values(Model{"mono", 0x00, 0x00, false},
                                           Model{"colour", 0x80, 0x00, false},
                                           Model{"sgb", 0x00, 0x03, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GbSaveState, MonoStateWithoutRamHasTheSizeOfItsSections) {
    if (!loadWorkout({"mono", 0, 0, false}, 0x01, 0)) GTEST_SKIP() << "test program missing";
    frames(3);
    const std::vector<u8> bytes = captureState();
    // No Super Game Boy, TAMA5, RAM, colour or movie section; an empty cheat block.
    EXPECT_EQ(int(bytes.size()), kGbStateFixedBytes + gbSoundBlockBytes() + 4);
    EXPECT_EQ(kGbStateFixedBytes, 266192);
    const s32 version = s32(readLe32Test(bytes.data()));
    EXPECT_EQ(version, 13);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, gbCartRom + 0x134, 15), 0);
}

TEST_F(GbSaveState, RefusalsLeaveTheMachineAsItWas) {
    if (!loadWorkout({"mono", 0, 0, false})) GTEST_SKIP() << "test program missing";
    frames(20);
    const std::vector<u8> good = captureState();
    frames(5);
    const std::vector<u8> before = captureState();
    struct Case {
        const char* what;
        int offset;
        s32 value;
        int errorId;
    } cases[] = {
        {"version", 0, 12, 19},
        {"title", 4, 0x41414141, 20},
        {"boot ROM mapped without a BIOS", 23, 1, 4},
        {"zero line period", variableOffset(12), 0, 0},
        {"timer select", variableOffset(31), 4, 0},
        {"LCD state", variableOffset(20), 7, 0},
        {"VRAM bank", variableOffset(35), 2, 0},
        {"WRAM bank", variableOffset(36), 9, 0},
        {"page offset past the ROM", int(good.size()) - 1, 0, 0}, // replaced below
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        if (std::string(c.what) == "page offset past the ROM") {
            // Page 4 of the ROM pages; the offsets follow the RAM section.
            const int pages = monoRamOffset() + 4 + gbCartRamLength;
            putInt(bad, pages + 16, gbCartRomLength);
        } else if (c.offset == 4) {
            bad[4] ^= 0x20;
        } else {
            putInt(bad, c.offset, c.value);
        }
        headlessShell.errors.clear();
        headlessShell.errorIds.clear();
        const std::string file = dir + "/bad.sgm";
        writeGzipFile(file, bad);
        EXPECT_FALSE(gbLoadStateFile(file.c_str())) << c.what;
        EXPECT_EQ(captureState(), before) << c.what;
        ASSERT_FALSE(headlessShell.errorIds.empty()) << c.what;
        if (c.errorId) {
            EXPECT_EQ(headlessShell.errorIds.back(), c.errorId) << c.what;
        }
    }
    EXPECT_TRUE(loadPlain(good));
}

TEST_F(GbSaveState, CutAndCorruptStatesAreRefused) {
    if (!loadWorkout({"mono", 0, 0, false})) GTEST_SKIP() << "test program missing";
    frames(10);
    const std::vector<u8> good = captureState();
    const std::vector<u8> before = good;
    for (size_t cut : {size_t(0), size_t(3), size_t(30), good.size() / 2, good.size() - 1}) {
        std::vector<u8> bad(good.begin(), good.begin() + long(cut));
        EXPECT_FALSE(loadPlain(bad)) << cut;
        EXPECT_EQ(captureState(), before) << cut;
    }
    // A gzip file cut short fails at its end, before anything changes.
    const std::string file = dir + "/cut.sgm";
    ASSERT_TRUE(gbSaveStateFile(file.c_str()));
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);
    EXPECT_FALSE(gbLoadStateFile(file.c_str()));
    EXPECT_EQ(captureState(), before);
}

TEST_F(GbSaveState, MemoryImagesNeedRoomForTheirHead) {
    if (!loadWorkout({"mono", 0, 0, false})) GTEST_SKIP() << "test program missing";
    frames(5);
    std::vector<u8> image(1 << 20);
    ASSERT_TRUE(gbSaveStateToMemory(image.data(), int(image.size())));
    const int payload = int(readLe32Test(image.data() + 4));
    // One byte short of the whole image: the trailer cannot be stored, and that is no save.
    std::vector<u8> tight(size_t(payload) + kRamStateHeaderSize - 1);
    EXPECT_FALSE(gbSaveStateToMemory(tight.data(), int(tight.size())));
    std::vector<u8> exact(size_t(payload) + kRamStateHeaderSize);
    ASSERT_TRUE(gbSaveStateToMemory(exact.data(), int(exact.size())));
    EXPECT_TRUE(gbLoadStateFromMemory(exact.data(), int(exact.size())));
    std::vector<u8> small(4096);
    EXPECT_FALSE(gbSaveStateToMemory(small.data(), int(small.size())));
    EXPECT_FALSE(gbLoadStateFromMemory(small.data(), int(small.size())));
}

TEST_F(GbSaveState, MovieRulesRefuseWithoutChangingAnything) {
    if (!loadWorkout({"mono", 0, 0, false})) GTEST_SKIP() << "test program missing";
    frames(5);
    const std::vector<u8> plain = captureState();
    const std::string file = dir + "/movie.sgm";
    currentMovie.state = MOVIE_PLAYING;
    currentMovie.header.length = 1; // a movie whose log is missing from memory
    currentMovie.bytesPerFrame = 2;
    // No movie block can be made: the save fails and leaves no file behind.
    EXPECT_FALSE(gbSaveStateFile(file.c_str()));
    EXPECT_FALSE(std::filesystem::exists(file));
    frames(2);
    const std::vector<u8> before = [] {
        currentMovie.state = MOVIE_INACTIVE;
        std::vector<u8> b = captureState();
        currentMovie.state = MOVIE_PLAYING;
        return b;
    }();
    headlessShell.errors.clear();
    EXPECT_FALSE(loadPlain(plain));
    ASSERT_FALSE(headlessShell.errors.empty());
    EXPECT_EQ(headlessShell.errors.back(),
              "Can't load a non-movie snapshot while a movie is active.");
    currentMovie.state = MOVIE_INACTIVE;
    EXPECT_EQ(captureState(), before);
}

TEST_F(GbSaveState, LoadRestoresPadsAndDropsAPendingBatteryWrite) {
    if (!loadWorkout({"mono", 0, 0, false})) GTEST_SKIP() << "test program missing";
    frames(5);
    gbPadState[0] = 0x12345;
    gbPadState[1] = 0xABCDEF01;
    const std::vector<u8> state = captureState();
    saveDirtyCounter = 30;
    currentControllerWords[0] = currentControllerWords[1] = 0;
    ASSERT_TRUE(loadPlain(state));
    EXPECT_EQ(saveDirtyCounter, 0);
    EXPECT_EQ(currentControllerWords[0], 0x2345u);
    EXPECT_EQ(currentControllerWords[1], 0xEF01u);
}

TEST_F(GbSaveState, LongerStoredRamFillsOursShorterLeavesTheRest) {
    if (!loadWorkout({"mono", 0, 0, false})) GTEST_SKIP() << "test program missing";
    frames(5);
    const std::vector<u8> state = captureState();
    // The RAM section sits right after the screen, palette and bus memory sections.
    const int ramAt = monoRamOffset();
    ASSERT_EQ(readLe32Test(state.data() + ramAt), u32(gbCartRamLength));
    std::vector<u8> longer(state.begin(), state.begin() + ramAt);
    std::vector<u8> tail(state.begin() + ramAt + 4 + gbCartRamLength, state.end());
    longer.resize(longer.size() + 4);
    putInt(longer, ramAt, gbCartRamLength + 16);
    for (int i = 0; i < gbCartRamLength + 16; i++)
        longer.push_back(u8(i * 7));
    longer.insert(longer.end(), tail.begin(), tail.end());
    ASSERT_TRUE(loadPlain(longer));
    EXPECT_EQ(gbCartRam[100], u8(700));

    std::vector<u8> shorter(state.begin(), state.begin() + ramAt);
    shorter.resize(shorter.size() + 4);
    putInt(shorter, ramAt, 16);
    for (int i = 0; i < 16; i++)
        shorter.push_back(0x5A);
    shorter.insert(shorter.end(), tail.begin(), tail.end());
    ASSERT_TRUE(loadPlain(shorter));
    EXPECT_EQ(gbCartRam[15], 0x5A);
    EXPECT_EQ(gbCartRam[100], u8(700)) << "past the stored RAM ours stays";
}

// A state taken inside the boot ROM maps it again; one taken after it loads without a BIOS.
TEST_F(GbSaveState, BootRomStatesFollowTheBiosRules) {
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 0, 0)));
    gbBootRom = new u8[kGbBootRomSize];
    for (int i = 0; i < kGbBootRomSize; i++)
        gbBootRom[i] = 0x00; // NOP slide
    gbBootRom[0x80] = 0x18;  // JR -2: the boot ROM never leaves
    gbBootRom[0x81] = 0xFE;
    biosFileInUse = 1;
    skipBios = 0;
    gbResetMachine();
    ASSERT_TRUE(gbBootRomMapped);
    gbRunFrame(gbMachineOps.ticksPerCall);
    const std::vector<u8> inside = captureState();
    gbRunFrame(gbMachineOps.ticksPerCall);
    gbBusMemory[0x10] = 0x99; // the overlay is rebuilt from the ROM and boot ROM
    ASSERT_TRUE(loadPlain(inside));
    EXPECT_TRUE(gbBootRomMapped);
    EXPECT_EQ(gbPageMap[0], gbBusMemory);
    EXPECT_EQ(gbBusMemory[0x81], 0xFE);
    EXPECT_EQ(gbBusMemory[0x10], 0x00);
    EXPECT_EQ(gbBusMemory[0x134], gbCartRom[0x134]);
    // Up to the sound block, whose driver-start flag stays the running machine's.
    const std::vector<u8> again = captureState();
    const size_t sound = inside.size() - size_t(gbSoundBlockBytes()) - 4 - 48 - 8 - 16 - 1 - 10;
    EXPECT_TRUE(std::equal(inside.begin(), inside.begin() + long(sound), again.begin()));

    // Without a BIOS now, the state inside the boot ROM is refused...
    biosFileInUse = 0;
    headlessShell.errorIds.clear();
    EXPECT_FALSE(loadPlain(inside));
    EXPECT_EQ(headlessShell.errorIds.back(), 4);
    // ... but one taken after the boot ROM was unmapped loads.
    std::vector<u8> after = inside;
    after[23] = 0; // the boot ROM flag
    EXPECT_TRUE(loadPlain(after));
    EXPECT_FALSE(gbBootRomMapped);
    EXPECT_EQ(gbPageMap[0], gbCartRom);
}

// Every mapper's state comes back byte for byte, the TAMA5 memory section included.
TEST_F(GbSaveState, EveryCartridgeKindRoundTrips) {
    for (int type : {0x01, 0x03, 0x06, 0x0B, 0x10, 0x1B, 0x22, 0xFD, 0xFE, 0xFF}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(loadImage(makeGbImage(type, 2, type == 0xFD ? 0 : 2)));
        for (int i = 0; i < 3; i++)
            gbRunFrame(gbMachineOps.ticksPerCall);
        // Record fields at the ends of their ranges.
        gbHuc3State.clockValue = s32(0xF0000001u);
        gbTama5State.clock.lastUpdate = 1700000000;
        gbMbc3State.clock.lastUpdate = 0xFFFFFFFFll;
        const std::vector<u8> a = captureState();
        for (int i = 0; i < 3; i++)
            gbRunFrame(gbMachineOps.ticksPerCall);
        ASSERT_TRUE(loadPlain(a));
        EXPECT_EQ(captureState(), a);
        gbShutDown();
    }
}

// Seeded damage anywhere in the state: every load either refuses and changes nothing, or
// gives a machine that runs.
TEST_F(GbSaveState, DamagedStatesNeverCrashOrHalfLoad) {
    for (const Model& m : {Model{"colour", 0x80, 0, false}, Model{"sgb", 0, 0x03, true}}) {
        SCOPED_TRACE(m.name);
        if (!loadWorkout(m)) GTEST_SKIP() << "test program missing";
        frames(30);
        const std::vector<u8> good = captureState();
        std::mt19937 random(20261221);
        for (int round = 0; round < 100; round++) {
            std::vector<u8> bad = good;
            const int hits = 1 + int(random() % 4);
            for (int h = 0; h < hits; h++) {
                // Most damage lands in the small sections where the checks matter: the
                // head with the variables and Super Game Boy block, and the tail with the
                // sound, cheat, LCD, movie and counter sections.
                const u32 region = random() % 3;
                const size_t at = region == 0   ? random() % 600
                                  : region == 1 ? bad.size() - 1 - random() % 9000
                                                : random() % bad.size();
                const u32 value = random();
                for (int i = 0; i < 4 && at + size_t(i) < bad.size(); i++)
                    bad[at + size_t(i)] = u8(value >> (8 * i));
            }
            const std::vector<u8> before = captureState();
            if (loadPlain(bad))
                frames(2);
            else
                EXPECT_EQ(captureState(), before) << "round " << round;
            ASSERT_TRUE(loadPlain(good));
        }
        gbShutDown();
    }
}

} // namespace
