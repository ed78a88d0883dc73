// Game Boy battery files by cartridge type, the clock blocks, battery streams and the
// GameShark snapshot import.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "gb/gb_battery.h"
#include "gb/gb_mappers.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/ram_gzip_stream.h"
#include "gba/save_state.h"
#include "gba/state_stream.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"
#include "services/time_source.h"

namespace {

// A constant time lets the tests compare clock start values exactly.
s64 fixedClock() {
    return 1700000000; // 2023-11-14 22:13:20 UTC
}

// Gives each test its own directory, named after the process and the test, so runs side by side do
// not share files. The directory goes away with everything in it before the machine is torn down.
class GbBattery : public GbMachineTest {
protected:
    std::string dir;
    std::string sav;
    void SetUp() override {
        GbMachineTest::SetUp();
        dir = ::testing::TempDir() + "zub_gb_battery_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
        sav = dir + "/game.sav";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        GbMachineTest::TearDown();
    }
    // An assertion that fails in here leaves only this helper; the calling test runs on.
    void load(int type, int ramCode) {
        ASSERT_TRUE(loadImage(makeGbImage(type, 0, ramCode)));
        ASSERT_TRUE(gbCartHasBattery);
    }
    // Replaces whatever sav names. An empty vector leaves a file of zero bytes, which the loader
    // must tell apart from no file at all.
    void writeBytes(const std::vector<u8>& bytes) {
        std::FILE* f = std::fopen(sav.c_str(), "wb");
        ASSERT_TRUE(f);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Since 13 is odd, any 256 bytes in a row are all different, and the pattern then repeats.
    // With seed 3, byte 77 is 1004 mod 256 = 236.
    void fillRam(u8 seed) {
        for (int i = 0; i < gbCartRamLength; i++)
            gbCartRam[i] = u8(i * 13 + seed);
    }
};

// Each battery type writes the size its layout adds up to and reads it back.
TEST_F(GbBattery, EveryTypeRoundTripsInItsLayout) {
    // The sizes are RAM plus clock: type 0x10 has 8192 + 48 = 8240 bytes, type 0x0F only the 48 of
    // its clock. RAM codes do not rise with size: code 4 gives 131072 bytes, code 5 gives 65536.
    struct Case {
        int type, ramCode, fileBytes;
    } cases[] = {
        {0x03, 2, 8192}, {0x03, 1, 2048},  {0x03, 3, 32768},  {0x06, 0, 512},   {0x0F, 0, 48},
        {0x10, 2, 8240}, {0x13, 3, 32768}, {0x1B, 4, 131072}, {0x1E, 5, 65536}, {0xFF, 2, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << std::hex << c.type);
        // HuC1 runs once its mapper is part of the machine.
        if (c.type == 0xFF && !loadImage(makeGbImage(c.type, 0, c.ramCode))) continue;
        load(c.type, c.ramCode);
        if (gbCartRam) fillRam(u8(c.type));
        // The clock is set for every type but compared below only for 0x0F and 0x10, whose files
        // carry it.
        gbMbc3State.clock.minutes = 17;
        gbMbc3State.clock.lastUpdate = 1234567;
        ASSERT_TRUE(gbSaveBatteryFile(sav.c_str()));
        EXPECT_EQ(int(std::filesystem::file_size(sav)), c.fileBytes);
        // RAM and minutes are wiped so that what is compared afterwards can only have come from
        // the file.
        if (gbCartRam) std::memset(gbCartRam, 0, size_t(gbCartRamLength));
        gbMbc3State.clock.minutes = 0;
        // Any non-zero count will do: it shows that loading clears the counter, as the RAM then
        // matches the file.
        saveDirtyCounter = 30;
        EXPECT_TRUE(gbLoadBatteryFile(sav.c_str()));
        EXPECT_EQ(saveDirtyCounter, 0);
        EXPECT_TRUE(headlessShell.errors.empty());
        // Type 0x06 is compared over the 512 bytes its file holds, the others over the range of
        // the RAM mask. Where gbCartRam is null the loop compares nothing.
        const int span = c.type == 0x06 ? 512 : gbCartRamMask + 1;
        for (int i = 0; gbCartRam && i < span; i++)
            ASSERT_EQ(gbCartRam[i], u8(i * 13 + c.type)) << i;
        if (c.type == 0x0F || c.type == 0x10) {
            EXPECT_EQ(gbMbc3State.clock.minutes, 17);
            EXPECT_EQ(gbMbc3State.clock.lastUpdate, 1234567);
        }
        gbShutDown();
    }
}

// A file one byte off is refused, and from then on nothing overwrites it; only MBC3
// cartridges without a clock take a longer file.
TEST_F(GbBattery, WrongSizesAreRefusedAndStopLaterWrites) {
    // Most sizes miss by a single byte, such as 8192 + 49 where RAM and clock take 8192 + 48. The
    // 8200-byte file is 8 bytes longer than the RAM and still loads.
    struct Case {
        int type, ramCode, bytes;
        bool loads;
    } cases[] = {
        {0x03, 2, 8191, false},      {0x03, 2, 8193, false}, {0x06, 0, 511, false},
        {0x06, 0, 513, false},       {0x1B, 2, 0, false},    {0x13, 2, 8200, true},
        {0x10, 2, 8192 + 49, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << std::hex << c.type << " " << std::dec << c.bytes);
        load(c.type, c.ramCode);
        // Emptied for each case, so that the front entry is the error of this load.
        headlessShell.errorIds.clear();
        writeBytes(std::vector<u8>(size_t(c.bytes), 0x42));
        EXPECT_EQ(gbLoadBatteryFile(sav.c_str()), c.loads);
        if (!c.loads) {
            ASSERT_FALSE(headlessShell.errorIds.empty());
            EXPECT_EQ(headlessShell.errorIds.front(), 17);
            // After a refusal the RAM does not hold the player's save, so writing it out would
            // destroy the file. The block must end with the cartridge: the 8200-byte case follows
            // five refusals and has to save.
            EXPECT_FALSE(gbSaveBatteryFile(sav.c_str()));
            EXPECT_EQ(int(std::filesystem::file_size(sav)), c.bytes) << "the file survives";
        } else {
            EXPECT_TRUE(gbSaveBatteryFile(sav.c_str()));
        }
        gbShutDown();
    }
}

// Loads three files in turn: RAM with a 44-byte clock, RAM alone, and RAM with a 48-byte clock
// whose time is damaged. The copy of the RAM taken first supplies the RAM part of the first and
// third.
TEST_F(GbBattery, Mbc3ClockBlocksOfBothWidthsAndNone) {
    setClockSecondsSource(fixedClock);
    load(0x10, 2);
    fillRam(1);
    std::vector<u8> file(gbCartRam, gbCartRam + 8192);
    // The 44-byte block: the update time in 32 bits.
    const s32 clock[11] = {5, 6, 7, 300, 1, 5, 6, 7, 44, 1, 1600000000};
    // The eleven 32-bit values go into the file in the host's own byte order, 11 x 4 = 44 bytes.
    const u8* c = reinterpret_cast<const u8*>(clock);
    std::vector<u8> old = file;
    old.insert(old.end(), c, c + 44);
    writeBytes(old);
    ASSERT_TRUE(gbLoadBatteryFile(sav.c_str()));
    // The fourth value of the block lands in days, the eleventh in the update time.
    EXPECT_EQ(gbMbc3State.clock.days, 300);
    EXPECT_EQ(gbMbc3State.clock.lastUpdate, 1600000000);

    // Exported without its clock: the RAM loads, the clock starts from the clock time.
    ASSERT_TRUE(gbWriteBatteryByType(sav.c_str(), false));
    EXPECT_EQ(std::filesystem::file_size(sav), 8192u);
    // Cleared so that byte 100, 1301 mod 256 = 21, proves the RAM was read although the clock was
    // missing.
    std::memset(gbCartRam, 0, 8192);
    headlessShell.errorIds.clear();
    EXPECT_TRUE(gbLoadBatteryFile(sav.c_str())) << "the run continues, as the message says";
    EXPECT_EQ(gbCartRam[100], u8(100 * 13 + 1));
    ASSERT_FALSE(headlessShell.errorIds.empty());
    // A clock problem is reported as 18 and the load still succeeds, while a wrong size is
    // reported as 17 and fails.
    EXPECT_EQ(headlessShell.errorIds.front(), 18);
    EXPECT_EQ(gbMbc3State.clock.lastUpdate, fixedClock());
    EXPECT_TRUE(gbSaveBatteryFile(sav.c_str())) << "a clock error does not stop writes";

    // A 64-bit update time with its high half set is damage: reported, and the clock starts
    // afresh.
    std::vector<u8> wide = file;
    // The last two values are the low and high halves of the time on a little-endian host: 1 x
    // 2^32 + 1600000000 = 5894967296.
    const s32 block[12] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1600000000, 1};
    wide.insert(wide.end(), reinterpret_cast<const u8*>(block),
                reinterpret_cast<const u8*>(block) + 48);
    writeBytes(wide);
    headlessShell.errorIds.clear();
    EXPECT_TRUE(gbLoadBatteryFile(sav.c_str()));
    EXPECT_EQ(headlessShell.errorIds.front(), 18);
    // A zero high half shows that the time in the file was dropped.
    EXPECT_EQ(gbMbc3State.clock.lastUpdate >> 32, 0);
}

// No file exists yet, so the load returns false, but it must still have set the clock. The time
// source is installed before the cartridge is loaded.
TEST_F(GbBattery, ANewGameStartsItsClockFromTheClockTime) {
    setClockSecondsSource(fixedClock);
    load(0x10, 2);
    EXPECT_FALSE(gbLoadBatteryFile(sav.c_str()));
    EXPECT_EQ(gbMbc3State.clock.lastUpdate, fixedClock());
}

TEST_F(GbBattery, ClockStartsFromTheMovieTimeWhileAMovieStarts) {
    setClockSecondsSource(fixedClock);
    // This type's file holds nothing but the clock, so an empty file counts as one without its
    // clock block and not as a wrong size.
    load(0x0F, 0);
    writeBytes({});
    // The flag is global, so it is raised for this one load only. With it down the update time
    // would be 1700000000, not 0.
    movieLoading = 1;
    EXPECT_TRUE(gbLoadBatteryFile(sav.c_str())) << "no clock block: reported, and the run goes on";
    movieLoading = 0;
    EXPECT_EQ(gbMbc3State.clock.lastUpdate, 0);
    EXPECT_EQ(gbMbc3State.clock.days, 0);
    EXPECT_EQ(gbMbc3State.clock.hours, 0);
}

TEST_F(GbBattery, GzipFilesAreReadAndUnwritablePathsFail) {
    load(0x03, 2);
    fillRam(9);
    std::vector<u8> ram(gbCartRam, gbCartRam + 8192);
    // The compressed file is not 8192 bytes long, so the load can succeed only if the size is
    // judged on the unpacked data. It must be closed before loading, as closing writes out the
    // last of it.
    gzFile gz = gzopen(sav.c_str(), "wb");
    gzwrite(gz, ram.data(), 8192);
    gzclose(gz);
    std::memset(gbCartRam, 0, 8192);
    EXPECT_TRUE(gbLoadBatteryFile(sav.c_str()));
    EXPECT_EQ(std::memcmp(gbCartRam, ram.data(), 8192), 0);
    headlessShell.errorIds.clear();
    // The parent directories do not exist, so the file can be neither created nor opened.
    const std::string nowhere = dir + "/missing/dir/game.sav";
    EXPECT_FALSE(gbSaveBatteryFile(nowhere.c_str()));
    ASSERT_FALSE(headlessShell.errorIds.empty());
    EXPECT_EQ(headlessShell.errorIds.front(), 16);
    EXPECT_FALSE(gbLoadBatteryFile(nowhere.c_str()));
}

TEST_F(GbBattery, CartridgesWithoutBatteryKeepNoFile) {
    // Loaded directly, because the fixture's load insists on a battery. Saving then has nothing to
    // do and counts as success; loading finds nothing and returns false.
    ASSERT_TRUE(loadImage(makeGbImage(0x02, 0, 2)));
    EXPECT_TRUE(gbSaveBatteryFile(sav.c_str()));
    EXPECT_FALSE(std::filesystem::exists(sav));
    EXPECT_FALSE(gbLoadBatteryFile(sav.c_str()));
}

TEST_F(GbBattery, StreamsCarryTheFileBytesAndStopJustPastThem) {
    load(0x10, 2);
    fillRam(3);
    gbMbc3State.clock.hours = 21;
    // 65536 bytes leave ample room for the 8240 battery bytes and the marker after them.
    std::vector<u8> image(1 << 16);
    StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
    ASSERT_TRUE(gbSaveBatteryToStream(out));
    // The marker shows where reading stops: a loader that took one byte too many or too few would
    // make it come back wrong.
    writeStreamInt(out, 0x5EED);
    // The stream is closed before the image is read, so that everything written has reached the
    // buffer.
    ASSERT_GE(streamClose(out), 0);
    std::memset(gbCartRam, 0, 8192);
    gbMbc3State.clock.hours = 0;
    StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
    ASSERT_TRUE(gbLoadBatteryFromStream(in));
    EXPECT_EQ(readStreamInt(in), 0x5EED) << "what follows the battery bytes is still there";
    streamClose(in);
    EXPECT_EQ(gbCartRam[77], u8(77 * 13 + 3));
    EXPECT_EQ(gbMbc3State.clock.hours, 21);
}

// The EEPROM holds 512 bytes: files of either half size or whole load, all 512 are
// written, and a reset keeps them.
TEST_F(GbBattery, Mbc7EepromKeepsEveryWord) {
    load(0x22, 0);
    std::vector<u8> half(256);
    for (int i = 0; i < 256; i++)
        half[size_t(i)] = u8(i ^ 0x5A);
    writeBytes(half);
    ASSERT_TRUE(gbLoadBatteryFile(sav.c_str()));
    // This EEPROM lives in bus memory from 0xA000, not in gbCartRam.
    EXPECT_EQ(std::memcmp(gbBusMemory + 0xA000, half.data(), 256), 0);
    // The upper half is filled by hand, since the file just loaded covered only the first 256
    // bytes. Byte 300 becomes 44 and byte 511 becomes 255.
    for (int i = 256; i < 512; i++)
        gbBusMemory[0xA000 + i] = u8(i);
    gbResetMachine();
    EXPECT_EQ(gbBusMemory[0xA000 + 300], u8(300)) << "a reset keeps the EEPROM";
    ASSERT_TRUE(gbSaveBatteryFile(sav.c_str()));
    EXPECT_EQ(std::filesystem::file_size(sav), 512u);
    std::memset(gbBusMemory + 0xA000, 0, 512);
    ASSERT_TRUE(gbLoadBatteryFile(sav.c_str()));
    EXPECT_EQ(gbBusMemory[0xA000 + 511], u8(511));
    // 300 lies between the two accepted sizes, 256 and 512, and is refused.
    writeBytes(std::vector<u8>(300, 1));
    EXPECT_FALSE(gbLoadBatteryFile(sav.c_str()));
}

TEST_F(GbBattery, Tama5FileHoldsRamMemoryAndClock) {
    // The time source has to be in place before the second load below, which takes the clock's
    // start from it.
    setClockSecondsSource(fixedClock);
    load(0xFD, 0);
    ASSERT_TRUE(gbTama5Memory);
    fillRam(2);
    gbTama5Memory[10] = 0x77;
    gbTama5State.clock.month = 7;
    ASSERT_TRUE(gbSaveBatteryFile(sav.c_str()));
    // Cartridge RAM, the mapper's own memory and the clock block follow each other: 33084 bytes in
    // all.
    EXPECT_EQ(std::filesystem::file_size(sav), 32768u + 256u + 60u);
    gbTama5Memory[10] = 0;
    gbTama5State.clock.month = 1;
    ASSERT_TRUE(gbLoadBatteryFile(sav.c_str()));
    EXPECT_EQ(gbTama5Memory[10], 0x77);
    EXPECT_EQ(gbTama5State.clock.month, 7);
    // Without its clock block the clock starts from the day of the year, three years on
    // from 1970.
    ASSERT_TRUE(gbWriteBatteryByType(sav.c_str(), false));
    headlessShell.errorIds.clear();
    EXPECT_TRUE(gbLoadBatteryFile(sav.c_str()));
    EXPECT_EQ(headlessShell.errorIds.front(), 18);
    EXPECT_TRUE(gbTama5State.clock.year == 1972 || gbTama5State.clock.year == 1973);
    // The update time is compared in 32 bits; 1700000000 still fits, below 2147483647.
    EXPECT_EQ(gbTama5State.clock.lastUpdate, s32(fixedClock()));
}

TEST_F(GbBattery, WritesThroughALinkKeepTheLinkAndTheFilesMode) {
    load(0x03, 2);
    fillRam(3);
    std::filesystem::create_directories(dir + "/saves");
    struct Case {
        const char* name;
        bool (*save)(const char*);
    };
    // State and battery saves share a signature, so one loop holds both to the same rules.
    const Case cases[] = {{"state", gbSaveStateFile}, {"battery", gbSaveBatteryFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = dir + "/saves/" + c.name;
        const std::string link = dir + "/" + c.name + ".link";
        // writeBytes writes to sav, so sav is pointed at the real file first.
        sav = real;
        writeBytes({1, 2, 3});
        // Owner-only access differs from the usual mode of a new file, so a save that replaced the
        // file without carrying its mode over would show.
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        // The target is relative and resolves from the directory that holds the link, not from the
        // working directory.
        std::filesystem::create_symlink(std::string("saves/") + c.name, link);
        // Saving goes through the link: renaming a new file onto this path would leave a plain
        // file in its place and the real one unchanged.
        ASSERT_TRUE(c.save(link.c_str()));
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
        EXPECT_GT(std::filesystem::file_size(real), 3u) << "the linked file got the new contents";
        struct stat st;
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/saves"))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        headlessShell.errors.clear();
        const std::string nowhere = dir + "/missing/" + c.name;
        EXPECT_FALSE(c.save(nowhere.c_str()));
        // The battery says why; a failed state save is the caller's to tell.
        if (c.save == gbSaveBatteryFile) {
            ASSERT_EQ(headlessShell.errors.size(), 1u) << "a failed save says so";
            EXPECT_EQ(headlessShell.errors[0],
                      "Error creating file " + nowhere + ": No such file or directory");
        }
    }
}

// Adds a snapshot path beside the battery path, in the same directory, so the base fixture removes
// both.
class GbSharkSnapshot : public GbBattery {
protected:
    std::string gbs;
    void SetUp() override {
        GbBattery::SetUp();
        gbs = dir + "/game.gbs";
    }
    void writeSnapshot(const char* title, const std::vector<u8>& data) {
        // The header is 19 zero bytes with the title from byte 4, and the data starts at byte 19.
        // A title may take at most 15 bytes; the zeros after a shorter one end it.
        std::vector<u8> file(19, 0);
        std::memcpy(file.data() + 4, title, std::strlen(title));
        file.insert(file.end(), data.begin(), data.end());
        std::FILE* f = std::fopen(gbs.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
};

TEST_F(GbSharkSnapshot, ImportFillsTheRamWhereEachMapperKeepsIt) {
    for (int type : {0x03, 0x06}) {
        load(type, type == 0x03 ? 2 : 0);
        // The data length follows the mapper: 512 bytes for type 0x06, 8192 for the other.
        const int count = type == 0x06 ? 512 : 8192;
        std::vector<u8> data(static_cast<size_t>(count));
        for (int i = 0; i < count; i++)
            data[size_t(i)] = u8(i ^ type);
        writeSnapshot("ZUBTEST", data);
        ASSERT_TRUE(gbImportSharkSnapshot(gbs.c_str()));
        EXPECT_EQ(std::memcmp(gbCartRam, data.data(), size_t(count)), 0) << type;
        gbShutDown();
    }
}

TEST_F(GbSharkSnapshot, RefusalsChangeNothing) {
    load(0x03, 2);
    fillRam(5);
    const std::vector<u8> ram(gbCartRam, gbCartRam + 8192);
    // Full length but another title, so the title alone causes the refusal.
    writeSnapshot("OTHERGAME", std::vector<u8>(8192, 1));
    headlessShell.errorIds.clear();
    EXPECT_FALSE(gbImportSharkSnapshot(gbs.c_str()));
    EXPECT_EQ(headlessShell.errorIds.back(), 34);
    writeSnapshot("ZUBTEST", std::vector<u8>(100, 1)); // cut short
    EXPECT_FALSE(gbImportSharkSnapshot(gbs.c_str()));
    // The RAM still holds the seed 5 pattern after both refusals; even a partial copy of the ones
    // in the snapshots would show.
    EXPECT_EQ(std::memcmp(gbCartRam, ram.data(), 8192), 0);
    EXPECT_FALSE(gbImportSharkSnapshot((dir + "/none.gbs").c_str()));
    EXPECT_EQ(headlessShell.errorIds.back(), 6);
    gbShutDown();
    // Here title and length are both right, so the refusal comes from the cartridge, which has no
    // RAM to fill.
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 0, 0)));
    writeSnapshot("ZUBTEST", std::vector<u8>(8192, 1));
    EXPECT_FALSE(gbImportSharkSnapshot(gbs.c_str()));
    EXPECT_EQ(headlessShell.errorIds.back(), 35);
}

// Random battery files of random sizes, plain and gzip: refused or read, never more.
TEST_F(GbBattery, HostileFilesAreHandledSafely) {
    // A constant seed gives the same files on every run, so a failure can be repeated.
    std::mt19937 random(77);
    for (int type : {0x03, 0x06, 0x0F, 0x10, 0x13, 0x1B}) {
        load(type, type == 0x06 || type == 0x0F ? 0 : 2);
        for (int round = 0; round < 12; round++) {
            // Lengths run from 0 to 8999, on both sides of the valid 8192 and 8240.
            std::vector<u8> bytes(random() % 9000);
            for (u8& b : bytes)
                b = u8(random());
            // Odd rounds start with the two gzip signature bytes, which sends random data into the
            // decompressor. Shorter files are left plain.
            if (round & 1 && bytes.size() > 2) {
                bytes[0] = 0x1F;
                bytes[1] = 0x8B;
            }
            writeBytes(bytes);
            // The result is ignored, as refusing and loading are both acceptable; what counts is
            // the state left behind.
            gbLoadBatteryFile(sav.c_str());
            if (type == 0x0F || type == 0x10) {
                // Whatever the file held, both values must stay within nine bits, 0 to 511.
                for (s32 v : {gbMbc3State.clock.seconds, gbMbc3State.clock.days})
                    EXPECT_TRUE(v >= 0 && v <= 0x1FF);
            }
        }
        gbShutDown();
    }
}

} // namespace
