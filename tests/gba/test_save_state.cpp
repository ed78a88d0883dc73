/*
 * Checks that machine states and battery files restore what was stored, and that a refused load or
 * failed save leaves the machine or the old file as it was. Most state tests take the machine's
 * uncompressed state as a byte vector, edit it at known offsets, load it, and compare a second
 * full state with the first. The machine, the movie and the recorded shell messages are globals
 * shared by the tests, so they are reset before a result is read from them. Older layouts are
 * derived from a current state, and battery tests work on temporary files.
 */
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gba/backup_memory.h"
#include "gba/battery_file.h"
#include "gba/cart_clock.h"
#include "gba/cpu/cpu_state.h"
#include "gba/direct_sound.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/ram_gzip_stream.h"
#include "gba/save_state.h"
#include "gba/sound_channels.h"
#include "gba/timers.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/cheats.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"
#include "state_bytes.h"
#include "test_helpers.h"

namespace {

// Offsets of the version-14 layout.
constexpr int kCpuAt = 204;
constexpr int kWramAt = 34271;
// From here to the clock the blocks are adjacent: 585703 + 545 = 586248, adding 4 + 8192 gives
// 594444, adding 131088 gives 725532, and adding 6206 gives 731738. Resizing one block moves the
// offsets after it.
constexpr int kEepromAt = 585703;
constexpr int kEepromSizeAt = 586248;
constexpr int kFlashAt = 594444;
constexpr int kSoundAt = 725532;
constexpr int kWaveBankAt = 731738;
constexpr int kQualityAt = 731782;
constexpr int kCheatCountAt = 731786;
// The cheat count takes 4 bytes and the table 100 entries of 84 bytes: 731786 + 4 + 8400 = 740190.
constexpr int kClockAt = 740190;
// This byte is 0 without a movie. When it is 1, a four-byte length and a movie block of that
// length follow it.
constexpr int kMovieByteAt = 740246;

// Gives the tests a machine with a known game name, no movie and recognisable values in many
// blocks, so that a block lost by a save or load shows up in a comparison.
class GbaStateTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        // The 12-byte title and the 4-byte game code sit next to each other in the cartridge
        // header. A state carries them as 16 bytes at offset 4, and they decide whether it belongs
        // to this game.
        std::memcpy(romBuffer + 0xA0, "ZUBSTATETEST", 12);
        std::memcpy(romBuffer + 0xAC, "ZSTE", 4);
        currentMovie = {};
        gbaCheatCount = 0;
        makeBusy();
    }
    void TearDown() override {
        // A failed assertion can leave a test early with a movie still active, so the reset
        // belongs here and not just at the end of a test.
        currentMovie = {};
        GbaMachineTest::TearDown();
    }
    // Gives every block something to carry.
    static void makeBusy() {
        // Several tests use element 5 as their witness: 5 * 7 + 3 = 38, which differs from the
        // fill values they overwrite work RAM with.
        for (u32 i = 0; i < kWramSize; i++)
            wramBuffer[i] = u8(i * 7 + 3);
        for (u32 i = 0; i < kIramSize; i++)
            iramBuffer[i] = u8(i ^ 0x5A);
        vramBuffer[100] = 0x42;
        // Index 600 lies beyond the 545-byte EEPROM block, so this value can survive just through
        // the separate 8192-byte block.
        eepromBuffer[600] = 0x33;
        // This index is above 0x10000, so it falls in the second 64 KB of flash and a state that
        // stores half the flash does not carry it.
        flashBuffer[0x12345] = 0x77;
        armRegisterFile[3] = 0xDEADBEEF;
        // The current DMA addresses differ from the register pairs below, which hold 0x0800ABCD
        // and 0x06000010. A load that mixes up the two sets is therefore noticed.
        dmaSource[1] = 0x02001234;
        dmaDest[1] = 0x03000100;
        DM1SAD_L = 0xABCD;
        DM1SAD_H = 0x0800;
        DM1DAD_L = 0x0010;
        DM1DAD_H = 0x0600;
        TM2D = 0x1234;
        TM2CNT = 0x0081;
        // These values match the registers above: the counter is 0x1234, and control 0x0081
        // selects a prescaler of 64, which is a shift of 6. The conversion for old versions
        // depends on that agreement.
        gbaTimers[2] = {1, 1000, 0x1234, 6};
        tiltX = 1999;
        emulatedFrameCount = 77;
        lagFrameCount = 5;
        gbaCheatCount = 1;
        // States are compared byte for byte, so the parts of the entry that are not set below need
        // known contents too.
        std::memset(&gbaCheatTable[0], 0, sizeof gbaCheatTable[0]);
        gbaCheatTable[0].enabled = 1;
        std::memcpy(gbaCheatTable[0].codeText, "02000000:12", 11);
    }
};

TEST_F(GbaStateTest, VersionFourteenWithoutMovieHasTheFixedSizeAndRoundTrips) {
    const std::vector<u8> state = currentStateBytes();
    ASSERT_EQ(state.size(), size_t(kGbaStateBytesNoMovie));
    EXPECT_EQ(getLe32(state, 0), 14u);
    EXPECT_EQ(std::memcmp(state.data() + 4, "ZUBSTATETESTZSTE", 16), 0);
    EXPECT_EQ(state[kWramAt + 5], u8(5 * 7 + 3));
    EXPECT_EQ(state[kMovieByteAt], 0);

    // Change the machine, load, and the saved-after-load state is the loaded one.
    std::memset(wramBuffer, 0, kWramSize);
    armRegisterFile[3] = 0;
    tiltX = 0;
    ASSERT_TRUE(loadStateBytes(state));
    EXPECT_EQ(wramBuffer[5], u8(5 * 7 + 3));
    EXPECT_EQ(armRegisterFile[3], 0xDEADBEEFu);
    EXPECT_EQ(tiltX, 1999);
    EXPECT_EQ(currentStateBytes(), state);
}

TEST_F(GbaStateTest, FileAndMemoryImageCarryTheSameState) {
    const std::vector<u8> state = currentStateBytes();
    const std::string path = tempPath("zub_state_roundtrip.sgm");
    ASSERT_TRUE(gbaSaveStateFile(path.c_str()));
    // Work RAM is wiped between save and load, otherwise a load that did nothing would pass the
    // comparison.
    std::memset(wramBuffer, 0, kWramSize);
    ASSERT_TRUE(gbaLoadStateFile(path.c_str()));
    EXPECT_EQ(currentStateBytes(), state);

    // The memory image is compressed, which is why 400000 bytes can hold a state of more than
    // 740000.
    std::vector<u8> image(400000);
    ASSERT_TRUE(gbaSaveStateToMemory(image.data(), int(image.size())));
    std::memset(wramBuffer, 0, kWramSize);
    ASSERT_TRUE(gbaLoadStateFromMemory(image.data(), int(image.size())));
    EXPECT_EQ(currentStateBytes(), state);
    std::remove(path.c_str());
}

TEST_F(GbaStateTest, TheStreamReaderTakesADescriptorStream) {
    // As the movie engine reads a start state from its open file.
    const std::string path = tempPath("zub_state_fd.sgm");
    ASSERT_TRUE(gbaSaveStateFile(path.c_str()));
    const std::vector<u8> state = currentStateBytes();
    std::memset(wramBuffer, 0, kWramSize);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    StateStream stream = openGzipStateStreamFd(fd, "rb");
    EXPECT_TRUE(gbaReadState(stream));
    // gbaReadState leaves the stream open for its caller, so the close is a separate step with its
    // own result.
    EXPECT_GE(streamClose(stream), 0);
    EXPECT_EQ(currentStateBytes(), state);
    std::remove(path.c_str());
}

TEST_F(GbaStateTest, MemoryImageTooSmallFails) {
    std::vector<u8> image(20000);
    // Random work RAM does not compress into 20000 bytes.
    u32 x = 1;
    for (u32 i = 0; i < kWramSize; i++) {
        x = x * 1103515245u + 12345u;
        // The low bits of a generator like this repeat after short periods and would compress, so
        // the byte is taken from bit 16 upwards.
        wramBuffer[i] = u8(x >> 16);
    }
    EXPECT_FALSE(gbaSaveStateToMemory(image.data(), int(image.size())));
}

// Each row damages a good state; the load must fail and change nothing.
struct Damage {
    const char* name;
    // Edits a copy of the good state in place and may shorten it, so the damage of one row does
    // not reach the next.
    std::function<void(std::vector<u8>&)> apply;
    int messageId; // -1: any
};

// Looks the position up in the table that describes the sound block, so the rows below name a
// variable instead of a raw offset. The variable has to be listed in that table.
int soundField(const void* variable) {
    return kSoundAt + tableFieldOffset(soundStateVariables, variable);
}

int cpuField(const void* variable) {
    return kCpuAt + tableFieldOffset(cpuStateVariables, variable);
}

TEST_F(GbaStateTest, RefusedLoadsLeaveTheMachineByteForByte) {
    const std::vector<u8> good = currentStateBytes();
    ASSERT_EQ(good.size(), size_t(kGbaStateBytesNoMovie));
    // Several values sit one step outside what is accepted: version 15 when 14 is current, or 101
    // cheats for a table of 100. A comparison that is off by one therefore fails here.
    const std::vector<Damage> rows = {
        {"version 0", [](auto& s) { putLe32(s, 0, 0); }, 43},
        {"version 15", [](auto& s) { putLe32(s, 0, 15); }, 43},
        {"another game",
         [](auto& s) {
             s[4] = 'X';
             s[5] = 0x01;
         },
         2},
        {"BIOS in use", [](auto& s) { putLe32(s, 20, 1); }, 4},
        {"truncated", [](auto& s) { s.resize(s.size() - 1); }, -1},
        {"truncated in memory", [](auto& s) { s.resize(300000); }, -1},
        {"header only", [](auto& s) { s.resize(10); }, -1},
        {"EEPROM size", [](auto& s) { putLe32(s, kEepromSizeAt, 1024); }, -1},
        {"EEPROM address",
         [](auto& s) {
             putLe32(s, kEepromAt + tableFieldOffset(eepromStateVariables, &eepromAddress), 5000);
         },
         -1},
        {"flash capacity",
         [](auto& s) {
             // 0x30000 would be 192 KB, while the flash sizes used here are 0x10000 and 0x20000.
             putLe32(s, kFlashAt + tableFieldOffset(flashStateVariables, &flashCapacity), 0x30000);
         },
         -1},
        {"flash bank",
         [](auto& s) {
             // A bank is 64 KB, so bank 2 would start at 0x20000, just past the 131072 bytes of
             // flash data.
             putLe32(s, kFlashAt + tableFieldOffset(flashStateVariables, &flashBank), 2);
         },
         -1},
        {"timer shift", [](auto& s) { putLe32(s, cpuField(&gbaTimers[1].shift), 40); }, -1},
        {"processor mode", [](auto& s) { putLe32(s, cpuField(&cpuMode), 0x14); }, -1},
        {"clock byte count",
         [](auto& s) { putLe32(s, kClockAt + int(offsetof(CartClockState, byteCount)), 1000); },
         -1},
        {"FIFO read index", [](auto& s) { putLe32(s, soundField(&fifoAReadIndex), 32); }, -1},
        {"FIFO write index", [](auto& s) { putLe32(s, soundField(&fifoBWriteIndex), -2); }, -1},
        {"sound index", [](auto& s) { putLe32(s, soundField(&soundTickIndex), 735); }, -1},
        {"wave bank",
         [](auto& s) {
             putLe32(s, kWaveBankAt + tableFieldOffset(soundWaveBankVariables, &psg.ch3Bank), 2);
         },
         -1},
        {"sound quality", [](auto& s) { putLe32(s, kQualityAt, 3); }, -1},
        {"ticks per sample", [](auto& s) { putLe32(s, soundField(&savedTicksPerSample), 0); }, -1},
        {"cheat count", [](auto& s) { putLe32(s, kCheatCountAt, 101); }, -1},
        {"movie flag", [](auto& s) { s[kMovieByteAt] = 2; }, -1},
        {"movie block length",
         [](auto& s) {
             // Setting the flag makes the next four bytes count as a block length. The length
             // written there is far larger than the rest of the state.
             s[kMovieByteAt] = 1;
             putLe32(s, kMovieByteAt + 1, 0x7FFFFFFF);
         },
         0},
    };
    // The machine differs from the state, so a partial load would show.
    std::memset(wramBuffer, 0x11, kWramSize);
    flashBuffer[0x12345] = 0;
    armRegisterFile[3] = 1;
    gbaTimers[2].ticksLeft = 55;
    // Taken after the changes above, so it describes the machine as the refused loads find it, not
    // the state they are given.
    const std::vector<u8> before = currentStateBytes();
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<u8> bad = good;
        row.apply(bad);
        // Clearing the list for each row ensures that the last id belongs to this load and not to
        // an earlier row.
        headlessShell.errorIds.clear();
        EXPECT_FALSE(loadStateBytes(bad));
        ASSERT_FALSE(headlessShell.errorIds.empty());
        if (row.messageId >= 0) {
            EXPECT_EQ(headlessShell.errorIds.back(), row.messageId);
        }
        EXPECT_EQ(currentStateBytes(), before);
    }
}

TEST_F(GbaStateTest, AnotherGameIsNamedWithControlCharactersAsBlanks) {
    std::vector<u8> state = currentStateBytes();
    // The name field has no terminator and contains zero bytes, so the full 16 bytes are copied by
    // count. In the message the two control characters and the five zeros each become a blank,
    // which keeps the name 16 characters wide.
    std::memcpy(state.data() + 4, "OTHER\x01GAME\x1F\x00\x00\x00\x00\x00", 16);
    EXPECT_FALSE(loadStateBytes(state));
    ASSERT_FALSE(headlessShell.errors.empty());
    EXPECT_EQ(headlessShell.errors.back(), "Cannot load save game for OTHER GAME      ");
}

TEST_F(GbaStateTest, DamagedFilesAndImagesAreRefusedWithoutChange) {
    const std::string path = tempPath("zub_state_damaged.sgm");
    ASSERT_TRUE(gbaSaveStateFile(path.c_str()));
    std::vector<u8> file = readFile(path);
    std::memset(wramBuffer, 0x22, kWramSize);
    const std::vector<u8> before = currentStateBytes();

    // A flipped byte in the compressed data (CRC or inflate error), and a cut file.
    std::vector<u8> flipped = file;
    flipped[flipped.size() / 2] ^= 0x40;
    for (const std::vector<u8>* bytes : {&flipped}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes->data(), 1, bytes->size(), f);
        std::fclose(f);
        EXPECT_FALSE(gbaLoadStateFile(path.c_str()));
        EXPECT_EQ(currentStateBytes(), before);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Nine bytes are the 8-byte gzip trailer and one byte of compressed data, so the stream breaks
    // off before deflate has ended.
    std::fwrite(file.data(), 1, file.size() - 9, f);
    std::fclose(f);
    EXPECT_FALSE(gbaLoadStateFile(path.c_str()));
    EXPECT_EQ(currentStateBytes(), before);

    // A memory image that cannot be opened reads as version 0; a flipped payload byte
    // fails its check.
    std::vector<u8> image(400000);
    ASSERT_TRUE(gbaSaveStateToMemory(image.data(), int(image.size())));
    std::vector<u8> noMagic = image;
    noMagic[0] = 'X';
    headlessShell.errorIds.clear();
    EXPECT_FALSE(gbaLoadStateFromMemory(noMagic.data(), int(noMagic.size())));
    ASSERT_FALSE(headlessShell.errorIds.empty());
    EXPECT_EQ(headlessShell.errorIds.back(), 43);
    // The image was made with 0x22 in work RAM. Another fill value makes a partly applied load
    // visible in the comparison below.
    std::memset(wramBuffer, 0x33, kWramSize);
    const std::vector<u8> before2 = currentStateBytes();
    // Offset 200 is 192 bytes into the gzip member, well past its 10-byte header, so the image
    // still opens and fails later while its data is read.
    image[200] ^= 0x01;
    EXPECT_FALSE(gbaLoadStateFromMemory(image.data(), int(image.size())));
    EXPECT_EQ(currentStateBytes(), before2);
    std::remove(path.c_str());
}

TEST_F(GbaStateTest, AFailedSaveKeepsTheOldSlotFile) {
    const std::string path = tempPath("zub_state_slot.sgm");
    ASSERT_TRUE(gbaSaveStateFile(path.c_str()));
    const std::vector<u8> slot = readFile(path);
    ASSERT_FALSE(slot.empty());
    // A movie whose snapshot cannot be made fails the save with both messages.
    // (A movie whose log is missing from memory.)
    currentMovie.state = MOVIE_RECORDING;
    // One frame of two bytes means the log should hold two bytes, and there is no log to take them
    // from.
    currentMovie.header.length = 1;
    currentMovie.bytesPerFrame = 2;
    headlessShell.errors.clear();
    EXPECT_FALSE(gbaSaveStateFile(path.c_str()));
    // The movie part reports its own failure first, and the save then adds the general message
    // with id 16.
    ASSERT_EQ(headlessShell.errors.size(), 2u);
    EXPECT_EQ(headlessShell.errors[0], "Failed to save movie snapshot.");
    EXPECT_EQ(headlessShell.errorIds[1], 16);
    EXPECT_EQ(readFile(path), slot);
    // A folder that does not exist.
    currentMovie = {};
    // The movie has to be cleared before this call, or the save could fail on the snapshot again
    // instead of on the missing folder.
    EXPECT_FALSE(gbaSaveStateFile(tempPath("no_such_dir/x.sgm").c_str()));
    EXPECT_EQ(headlessShell.errorIds.back(), 16);
    std::remove(path.c_str());
}

TEST_F(GbaStateTest, NonMovieStateWhileAMovieIsActiveIsRefused) {
    const std::vector<u8> state = currentStateBytes();
    currentMovie.state = MOVIE_PLAYING;
    std::memset(wramBuffer, 0, kWramSize);
    EXPECT_FALSE(loadStateBytes(state));
    EXPECT_EQ(headlessShell.errors.back(),
              "Can't load a non-movie snapshot while a movie is active.");
    // Work RAM was zeroed after the state was taken. A load that got as far as that block would
    // have put 38 here.
    EXPECT_EQ(wramBuffer[5], 0);
    // A movie state the open movie refuses: the block is another movie's.
    currentMovie.header.movieId = 1234;
    // Rebuilds the state with a movie block: everything before the flag, the flag as 1, a
    // little-endian length of 12, twelve zeros, then the rest of the state. The zeros cannot match
    // the movie id 1234 set above.
    std::vector<u8> withMovie(state.begin(), state.begin() + kMovieByteAt);
    withMovie.push_back(1);
    for (u8 b : {12, 0, 0, 0})
        withMovie.push_back(b);
    withMovie.insert(withMovie.end(), 12, 0);
    withMovie.insert(withMovie.end(), state.begin() + kMovieByteAt + 1, state.end());
    EXPECT_FALSE(loadStateBytes(withMovie));
    EXPECT_EQ(headlessShell.errors.back(),
              "Failed to load movie snapshot;\nSnapshot not from this movie.");
    EXPECT_EQ(wramBuffer[5], 0);
    // Without a movie the block is passed over.
    currentMovie = {};
    // The same bytes now load, which shows that the block's length is used to step over it to the
    // fields behind.
    EXPECT_TRUE(loadStateBytes(withMovie));
    EXPECT_EQ(wramBuffer[5], u8(5 * 7 + 3));
}

// ---- Older versions, made by a generator of their layouts -----------------------------

// Rebuilds a version-14 state in the layout of an older version.
std::vector<u8> olderState(const std::vector<u8>& v14, int version) {
    // The output grows from front to back in file order, while copy takes offsets of the
    // version-14 layout. A block that a version does not have is simply not copied, and the later
    // ones move up.
    std::vector<u8> out;
    auto copy = [&](int at, int n) {
        out.insert(out.end(), v14.begin() + at, v14.begin() + at + n);
    };
    auto putInt = [&](u32 v) {
        for (int i = 0; i < 4; i++)
            out.push_back(u8(v >> (8 * i)));
    };
    putInt(u32(version));
    copy(4, 20);
    // The length is taken before the copy: 24 bytes are out so far, and 180 more come before the
    // processor block, which puts it at 204 as in version 14.
    const size_t cpuAt = out.size() + 180;
    copy(24, 180 + 267);
    std::vector<u8> cpu(out.begin() + long(cpuAt), out.begin() + long(cpuAt) + 267);
    if (version <= 7) {
        // The register pairs and the current addresses change places.
        for (int n = 0; n < 4; n++) {
            // Channel n's address registers start at halfword 41 + 6n of the block, because a DMA
            // channel has six 16-bit registers. Channel 1 starts at byte 2 * 47 = 94.
            const int pair = 2 * (41 + 6 * n);
            const int current = tableFieldOffset(cpuStateVariables, &dmaSource[n]);
            // The first pass swaps the source address with its register pair, the second does the
            // same for the destination. For channel 1, 0x02001234 and 0x0800ABCD trade places.
            for (int k = 0; k < 2; k++) {
                const int p = pair + 4 * k;
                const int c = current + 4 * k; // dmaDest follows dmaSource
                for (int b = 0; b < 4; b++)
                    std::swap(cpu[size_t(p + b)], cpu[size_t(c + b)]);
            }
        }
    }
    if (version <= 8) {
        // Ticks run instead of ticks left; the shift field is not trusted.
        for (int n = 0; n < 4; n++) {
            const int ticks = tableFieldOffset(cpuStateVariables, &gbaTimers[n].ticksLeft);
            const int shiftAt = tableFieldOffset(cpuStateVariables, &gbaTimers[n].shift);
            const u32 counter =
                u32(cpu[size_t(2 * (65 + 2 * n))]) | u32(cpu[size_t(2 * (65 + 2 * n) + 1)]) << 8;
            const u32 shift = getLe32(cpu, shiftAt);
            const u32 left = getLe32(cpu, ticks);
            // Timer 2 as a worked case: 0x10000 - 0x1234 = 60876, shifted left by 6 gives 3896064
            // ticks for the whole period, and less the 1000 left that is 3895064 ticks run. The
            // loader has to turn this back into 1000.
            putLe32(cpu, ticks, ((0x10000 - counter) << shift) - left);
            // With a useless value stored here, a correct shift after the load must have been
            // worked out from something else, such as the timer's control register.
            putLe32(cpu, shiftAt, 0x55);
        }
    }
    std::copy(cpu.begin(), cpu.end(), out.begin() + long(cpuAt));
    // Versions before 3 lack the first of these fields and versions before 4 the second, so the
    // loader must come up with values for them itself.
    if (version >= 3) copy(471, 4);
    if (version >= 4) copy(475, 4);
    copy(479, 428511 - 479);
    // In version 14 this block runs to 428511 + 156168 = 584679, where the next copy begins.
    // Versions before 6 have just its first 153600 bytes.
    copy(428511, version >= 6 ? 156168 : 153600);
    copy(584679, 1024);
    copy(kEepromAt, 545);
    if (version >= 3) copy(kEepromSizeAt, 4 + 8192);
    // The flash block is 16 bytes of fields and 131072 bytes of data. Versions 5 and 6 have 12
    // bytes of fields, and earlier ones have 8 bytes of fields and the first 64 KB of data.
    if (version >= 7) {
        copy(kFlashAt, 131088);
    } else if (version >= 5) {
        copy(kFlashAt, 12);
        copy(kFlashAt + 16, 131072);
    } else {
        copy(kFlashAt, 8);
        copy(kFlashAt + 16, 65536);
    }
    copy(kSoundAt, 6206);
    if (version >= 3) copy(kWaveBankAt, 44);
    copy(kQualityAt, 4);
    if (version >= 2) {
        const u32 count = getLe32(v14, kCheatCountAt);
        putInt(count);
        // From version 9 on the full table is stored whatever the count is. Before that, just the
        // entries in use follow the count.
        if (version >= 9) {
            copy(kCheatCountAt + 4, 8400);
        } else {
            for (u32 i = 0; i < count; i++) {
                const int e = kCheatCountAt + 4 + int(84 * i);
                copy(e, 12);
                // The single byte at +12 becomes a four-byte integer and the seven bytes after it
                // are dropped, so an old entry takes 12 + 4 + 12 + 52 = 80 bytes instead of 84.
                putInt(v14[size_t(e + 12)]);
                copy(e + 20, 12);
                copy(e + 32, 52);
            }
        }
    }
    if (version >= 7) copy(kClockAt, 48);
    // These 13 bytes are the 8 between the clock and the movie flag, the flag itself, and 4 after
    // it. They end at 740251, where the version 13 addition starts.
    if (version >= 9) copy(740238, 9 + 4);
    // Versions 10 to 13 have bytes here that version 14 does not: 384 in version 10, 387 in
    // version 11 and 389 from version 12. The 0xEE filler shows that the loader passes over them.
    if (version >= 10)
        out.insert(out.end(), 384 + (version >= 11 ? 3 : 0) + (version >= 12 ? 2 : 0), 0xEE);
    if (version >= 13) copy(740251, 6);
    return out;
}

TEST_F(GbaStateTest, OlderVersionsLoadWithTheirConversions) {
    // Keep the state inside what every version can say: no stop, no delayed interrupt,
    // a 512-byte EEPROM, the wave banks as the I/O bytes hold them.
    cpuStopped = 0;
    irqDelayActive = 0;
    eepromSize = 512;
    const std::vector<u8> v14 = currentStateBytes();
    // Loading once before taking the reference means that values a load sets up by itself are
    // already in it, so later comparisons show differences due to the version alone.
    ASSERT_TRUE(loadStateBytes(v14));
    const std::vector<u8> reference = currentStateBytes();
    for (int version = 13; version >= 1; version--) {
        SCOPED_TRACE(version);
        std::vector<u8> old = olderState(reference, version);
        // Just a few witnesses are cleared. What an old layout omits, such as the upper flash half
        // before version 5, has to be in the machine already for the full comparison below to
        // hold.
        std::memset(wramBuffer, 0, kWramSize);
        dmaSource[1] = 0;
        gbaTimers[2].ticksLeft = 0;
        ASSERT_TRUE(loadStateBytes(old))
            << (headlessShell.errors.empty() ? "" : headlessShell.errors.back());
        EXPECT_EQ(wramBuffer[5], u8(5 * 7 + 3));
        EXPECT_EQ(armRegisterFile[3], 0xDEADBEEFu);
        // The DMA exchange (versions 1-7) and the timer conversion (1-8) undo the
        // generator's.
        EXPECT_EQ(dmaSource[1], 0x02001234u);
        EXPECT_EQ(DM1SAD_L, 0xABCD);
        EXPECT_EQ(DM1SAD_H, 0x0800);
        EXPECT_EQ(dmaDest[1], 0x03000100u);
        EXPECT_EQ(gbaTimers[2].ticksLeft, 1000);
        EXPECT_EQ(gbaTimers[2].shift, 6);
        // Versions 1 and 2 lack the EEPROM size, its 8192-byte block and the wave banks, so their
        // result is not compared as a whole.
        if (version >= 3) {
            EXPECT_EQ(currentStateBytes(), reference);
        }
        if (version >= 2) {
            EXPECT_EQ(gbaCheatCount, 1);
            EXPECT_EQ(gbaCheatTable[0].enabled, 1);
            EXPECT_EQ(std::memcmp(gbaCheatTable[0].codeText, "02000000:12", 11), 0);
        }
    }
}

TEST_F(GbaStateTest, VersionFiveFlashOfSixtyFourKilobytesGetsItsIdsAndBankZero) {
    gbaSetFlashSize(0x10000);
    // Bank 1 is set while the state is made, so finding bank 0 after the load shows that the
    // loader chose it.
    flashBank = 1;
    std::vector<u8> old = olderState(currentStateBytes(), 5);
    // The machine is switched to 128 KB before the load, so the 64 KB capacity found afterwards
    // must come from the state.
    gbaSetFlashSize(0x20000);
    ASSERT_TRUE(loadStateBytes(old));
    EXPECT_EQ(flashCapacity, 0x10000);
    EXPECT_EQ(flashMakerId, 0x32);
    EXPECT_EQ(flashDeviceId, 0x1B);
    EXPECT_EQ(flashBank, 0);
}

TEST_F(GbaStateTest, SaveTypeIsRestoredFromTheState) {
    detectedSaveType = SAVE_FLASH;
    eepromSeen = 0;
    std::vector<u8> state = currentStateBytes();
    // This handler is the one in place while the save type is still open. The load must replace it
    // with the one that fits the stored type.
    saveWriteHandler = detectSaveTypeOnWrite;
    ASSERT_TRUE(loadStateBytes(state));
    EXPECT_EQ(saveWriteHandler, &writeFlashCommand);
    EXPECT_EQ(resolvedSaveType, SAVE_FLASH);
    // An unknown type is reported and leaves the type unresolved.
    putLe32(state, cpuField(&detectedSaveType), 9);
    headlessShell.errorIds.clear();
    ASSERT_TRUE(loadStateBytes(state));
    EXPECT_EQ(headlessShell.errorIds.back(), 5);
    EXPECT_EQ(resolvedSaveType, 0);
}

// ---- Battery files ---------------------------------------------------------------------

void writeBytes(const std::string& path, const std::vector<u8>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An empty vector may return a null data pointer, so fwrite is skipped for it. The file is
    // still created, with no bytes.
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

TEST_F(GbaStateTest, BatteryFilesLoadAndSaveByTheirSizes) {
    const std::string path = tempPath("zub_battery.sav");
    struct Row {
        int size;
        int type;
        bool loads;
    };
    for (const Row& row :
         {Row{512, SAVE_EEPROM, true}, Row{8192, SAVE_EEPROM, true}, Row{65536, SAVE_FLASH, true},
          Row{131072, SAVE_FLASH, true}, Row{32768, SAVE_SRAM, false}}) {
        SCOPED_TRACE(row.size);
        std::vector<u8> data(size_t(row.size));
        // The size shifts the pattern: a 512-byte file starts with 1 and an 8192-byte file with
        // 16. Contents left over from the row before would therefore not compare equal.
        for (size_t i = 0; i < data.size(); i++)
            data[i] = u8(i * 13 + row.size / 512);
        writeBytes(path, data);
        std::memset(eepromBuffer, 0xFF, kEepromBufferSize);
        std::memset(flashBuffer, 0xFF, kFlashBufferSize);
        // Starting from 64 KB means the 131072-byte row has to raise the capacity through the load
        // itself.
        gbaSetFlashSize(0x10000);
        EXPECT_EQ(gbaLoadBatteryFile(path.c_str()), row.loads);
        if (!row.loads) {
            // Nothing of the short file reached the save memory.
            EXPECT_EQ(flashBuffer[0], 0xFF);
            EXPECT_EQ(flashBuffer[100], 0xFF);
            continue;
        }
        const u8* memory = row.type == SAVE_EEPROM ? eepromBuffer : flashBuffer;
        EXPECT_EQ(std::memcmp(memory, data.data(), data.size()), 0);
        if (row.size == 131072) {
            EXPECT_EQ(flashCapacity, 0x20000);
        }
        if (row.size == 65536) {
            EXPECT_EQ(flashCapacity, 0x10000);
        }

        // The save picks the file size from the save type, and for EEPROM from eepromSize as well,
        // so both are set to match the row. For flash the capacity comes from the load above.
        resolvedSaveType = row.type;
        eepromSize = row.size == 8192 ? 8192 : 512;
        // With the old file gone, the comparison below can succeed just through what the save
        // writes.
        std::remove(path.c_str());
        ASSERT_TRUE(gbaSaveBatteryFile(path.c_str()));
        EXPECT_EQ(readFile(path), data);
    }
    std::remove(path.c_str());
}

// A file of another save type's size loads, and the game then writes its own size: the
// old file is kept first under a free backup name, once, and the screen says so.
TEST_F(GbaStateTest, BatteryOfAnotherTypesSizeIsKeptBeforeItIsOverwritten) {
    const std::string path = tempPath("zub_battery_other.sav");
    // Leftovers of an interrupted run would change which backup name counts as free.
    for (const char* stale : {".bak", ".1.bak", ".2.bak"})
        std::remove((path + stale).c_str());
    std::vector<u8> data(131072);
    // 65536 * 7 is a multiple of 256, so without the added i >> 16 both 64 KB halves would be
    // equal and a backup holding the wrong half twice would go unnoticed.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = u8(i * 7 + (i >> 16));
    writeBytes(path, data);
    writeBytes(path + ".bak", {'o', 'l', 'd'}); // taken: the next free name is used
    gbaBatteryWritesEnabled = 1;
    ASSERT_TRUE(gbaLoadBatteryFile(path.c_str()));
    resolvedSaveType = SAVE_SRAM; // the game writes 64 KB
    // Drops messages from the load, so the single one counted below comes from the save.
    resetHeadlessShell();
    ASSERT_TRUE(gbaSaveBatteryFile(path.c_str()));
    EXPECT_EQ(readFile(path).size(), 65536u);
    EXPECT_EQ(readFile(path + ".1.bak"), data) << "the whole 128 KB file is kept";
    EXPECT_EQ(readFile(path + ".bak"), (std::vector<u8>{'o', 'l', 'd'}));
    ASSERT_EQ(headlessShell.messages.size(), 1u);
    EXPECT_EQ(headlessShell.messages[0].second,
              "Battery file of 131072 bytes kept as " + path + ".1.bak");
    // Later writes are of the same size: nothing more is kept.
    resetHeadlessShell();
    ASSERT_TRUE(gbaSaveBatteryFile(path.c_str()));
    EXPECT_TRUE(headlessShell.messages.empty());
    EXPECT_TRUE(readFile(path + ".2.bak").empty());
    // Where no copy can be made, the file is not overwritten.
    for (const char* stale : {".bak", ".1.bak"})
        std::remove((path + stale).c_str());
    writeBytes(path, data);
    {
        // 70000 lies between the 65536 bytes of the new file and the 131072 of the old one. The
        // enclosing block ends the limit before the results are read and more files are touched.
        const FileSizeLimit limit(70000); // room for the new file, not for a copy of the old
        resetHeadlessShell();
        EXPECT_FALSE(gbaSaveBatteryFile(path.c_str()));
    }
    EXPECT_EQ(readFile(path), data);
    EXPECT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_TRUE(readFile(path + ".bak").empty()) << "no partial copy left";
    for (const char* name : {"", ".bak"})
        std::remove((path + name).c_str());
}

TEST_F(GbaStateTest, BatteryOfNoSaveTypesSizeIsRefusedAndNeverOverwritten) {
    const std::string path = tempPath("zub_battery_odd.sav");
    // Besides an empty file, these are the neighbours on both sides of the four accepted sizes,
    // 512, 8192, 65536 and 131072, and the powers of two 32768 and 262144.
    for (int size : {0, 1, 511, 513, 8191, 8193, 32768, 65535, 65537, 131071, 131073, 262144}) {
        SCOPED_TRACE(size);
        // A refused load switches battery writing off, so it has to be turned on again for each
        // size. Otherwise the refused save below would prove nothing about this file.
        gbaBatteryWritesEnabled = 1;
        resetHeadlessShell();
        std::vector<u8> data(static_cast<size_t>(size));
        for (size_t i = 0; i < data.size(); i++)
            data[i] = u8(i * 29 + 1);
        writeBytes(path, data);
        std::memset(flashBuffer, 0xFF, kFlashBufferSize);
        std::memset(eepromBuffer, 0xFF, kEepromBufferSize);
        EXPECT_FALSE(gbaLoadBatteryFile(path.c_str()));
        ASSERT_EQ(headlessShell.errorIds, std::vector<int>{17});
        EXPECT_NE(headlessShell.errors[0].find(path + " (" + std::to_string(size) + ")"),
                  std::string::npos)
            << headlessShell.errors[0];
        EXPECT_EQ(flashBuffer[0], 0xFF) << "nothing of it was loaded";
        EXPECT_EQ(eepromBuffer[0], 0xFF);
        // The game saves: the file keeps what the user had.
        resolvedSaveType = SAVE_FLASH;
        // The save type is valid here, so the refusal comes from the failed load before it and not
        // from a lack of something to write.
        EXPECT_FALSE(gbaSaveBatteryFile(path.c_str()));
        EXPECT_EQ(readFile(path), data);
    }
    std::remove(path.c_str());
    // A missing file is a new game; a folder in its place is refused by name.
    gbaBatteryWritesEnabled = 1;
    resetHeadlessShell();
    EXPECT_FALSE(gbaLoadBatteryFile(path.c_str()));
    EXPECT_TRUE(headlessShell.errors.empty());
    EXPECT_EQ(gbaBatteryWritesEnabled, 1);
    std::filesystem::create_directories(path);
    EXPECT_FALSE(gbaLoadBatteryFile(path.c_str()));
    EXPECT_EQ(headlessShell.errors,
              std::vector<std::string>{"Cannot open file " + path + ": Is a directory"});
    EXPECT_EQ(gbaBatteryWritesEnabled, 0);
    std::filesystem::remove(path);
    // Loading a game lifts the block on battery writes, so one unusable file does not stop the
    // next game from saving.
    ASSERT_GT(gbaLoadRom(nullptr), 0);
    EXPECT_EQ(gbaBatteryWritesEnabled, 1) << "a new game writes its battery again";
}

TEST_F(GbaStateTest, CountersAtTheirMaximumWrapOnTheNextFrame) {
    // A halted processor runs no game code in the frame, so the keys are not read and the lag
    // counter has to advance as well.
    cpuHalted = 1;
    emulatedFrameCount = 0x7FFFFFFF;
    lagFrameCount = 0x7FFFFFFF;
    const std::vector<u8> state = currentStateBytes();
    emulatedFrameCount = lagFrameCount = 0;
    ASSERT_TRUE(loadStateBytes(state));
    EXPECT_EQ(emulatedFrameCount, 0x7FFFFFFF);
    ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
    // 0x7FFFFFFF is the largest signed 32-bit value. Seen as unsigned, the next count is
    // 0x80000000, which avoids writing the expected result as a negative number.
    EXPECT_EQ(u32(emulatedFrameCount), 0x80000000u);
    EXPECT_EQ(u32(lagFrameCount), 0x80000000u) << "a frame that read no keys is lagged";
}

TEST_F(GbaStateTest, WritesThroughALinkKeepTheLinkAndTheFilesMode) {
    const std::string dir = tempPath("zub_links");
    std::filesystem::create_directories(dir + "/saves");
    // A battery save writes nothing for a game without a save type, so one is set to give the
    // battery case real contents.
    resolvedSaveType = SAVE_FLASH;
    struct Case {
        const char* name;
        bool (*save)(const char*);
    };
    const Case cases[] = {{"state", gbaSaveStateFile}, {"battery", gbaSaveBatteryFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = dir + "/saves/" + c.name;
        const std::string link = dir + "/" + c.name + ".link";
        // Three bytes are far fewer than either save produces, so the size check below can tell
        // new contents from old.
        writeBytes(real, {1, 2, 3});
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        // The target is relative and is resolved from the folder that holds the link. A save that
        // resolved it from the working directory would miss the real file.
        std::filesystem::create_symlink(std::string("saves/") + c.name, link);
        ASSERT_TRUE(c.save(link.c_str()));
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
        EXPECT_GT(readFile(real).size(), 3u) << "the linked file got the new contents";
        struct stat st;
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // A name containing ".tmp" would mean that an intermediate file was left behind next to
        // the real one.
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/saves"))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        // A plain file keeps its mode too.
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        ASSERT_TRUE(c.save(real.c_str()));
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // A failure says which file and the system's reason.
        resetHeadlessShell();
        const std::string nowhere = dir + "/missing/" + c.name;
        EXPECT_FALSE(c.save(nowhere.c_str()));
        ASSERT_EQ(headlessShell.errors.size(), 1u);
        EXPECT_EQ(headlessShell.errors[0],
                  "Error creating file " + nowhere + ": No such file or directory");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(GbaStateTest, StateFilesThatCannotBeStatesSayWhichAndWhy) {
    const std::string dir = tempPath("zub_no_states");
    std::filesystem::create_directories(dir);
    expectUnusableStateFilesRefused(gbaLoadStateFile, dir);
    std::filesystem::remove_all(dir);
}

TEST_F(GbaStateTest, BatteryOfAnUntouchedGameIsNotWritten) {
    const std::string path = tempPath("zub_battery_untouched.sav");
    std::remove(path.c_str());
    resolvedSaveType = SAVE_UNKNOWN;
    detectedSaveType = SAVE_UNKNOWN;
    eepromSeen = 0;
    // Having nothing to save counts as success: the call returns true and creates no file.
    EXPECT_TRUE(gbaSaveBatteryFile(path.c_str()));
    EXPECT_TRUE(readFile(path).empty());
    resolvedSaveType = SAVE_NONE;
    EXPECT_TRUE(gbaSaveBatteryFile(path.c_str()));
    EXPECT_TRUE(readFile(path).empty());
    // A touched SRAM game writes 64 KB.
    resolvedSaveType = SAVE_UNKNOWN;
    // With the resolved type still unknown, the type detected from the game decides what is
    // written.
    detectedSaveType = SAVE_SRAM;
    EXPECT_TRUE(gbaSaveBatteryFile(path.c_str()));
    EXPECT_EQ(readFile(path).size(), 65536u);
    std::remove(path.c_str());
}

TEST_F(GbaStateTest, BatteryStreamRoundTripsAndRefusesDamage) {
    std::vector<u8> image(300000);
    StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
    ASSERT_TRUE(gbaSaveBatteryToStream(out));
    ASSERT_GE(streamClose(out), 0);
    // The memory is cleared after saving, so the values found at the end must come from the
    // stream.
    std::memset(eepromBuffer, 0, kEepromBufferSize);
    flashBuffer[0x12345] = 0;
    StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
    std::vector<u8> plain = readAllOfStream(in);
    streamClose(in);
    // The stream holds 4 bytes, then the EEPROM fields, the EEPROM size, its 8192 bytes and the
    // flash block, 139833 bytes altogether.
    ASSERT_EQ(plain.size(), size_t(4 + 545 + 4 + 8192 + 131088));

    StateStream bad = nullptr;
    std::vector<u8> damaged = plain;
    // The size field follows the first 4 bytes and the 545-byte block, at offset 549. 4096 is
    // neither of the two EEPROM sizes, 512 and 8192.
    putLe32(damaged, 4 + 545, 4096); // EEPROM size
    bad = openPlainStateStream(damaged.data(), int(damaged.size()));
    EXPECT_FALSE(gbaLoadBatteryFromStream(bad));
    streamClose(bad);
    EXPECT_EQ(eepromBuffer[600], 0);

    StateStream good = openPlainStateStream(plain.data(), int(plain.size()));
    EXPECT_TRUE(gbaLoadBatteryFromStream(good));
    streamClose(good);
    EXPECT_EQ(eepromBuffer[600], 0x33);
    EXPECT_EQ(flashBuffer[0x12345], 0x77);
}

} // namespace
