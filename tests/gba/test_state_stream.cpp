/*
 * Writes tables of variables to saved-state streams and reads them back through a gzip file, a
 * descriptor and a memory image. The data lives in globals: a test fills them from a seed and
 * writes them, and a reader stores into the same globals, so they must be cleared in between for a
 * comparison to mean anything. The fixture owns the path and the image that a write and the
 * following read share. The last tests provoke a full buffer, a damaged file and a full disk, and
 * expect the close to report each.
 */
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gba/state_stream.h"

namespace {

// A table of the kinds of variables the machines save.
u8 flagByte;
u16 registerShadow;
s32 counter;
u8 memoryBlock[3000];

// The entry with the null pointer ends the table and adds no bytes: 1 + 2 + 4 + 3000 = 3007.
constexpr StateVariable kTable[] = {
    {&flagByte, 1}, {&registerShadow, 2}, {&counter, 4}, {memoryBlock, 3000}, {nullptr, 0},
};
static_assert(stateTableBytes(kTable) == 3007);

// The i / 100 term breaks the 256-byte repeat of i * seed, so a block restored at a shifted offset
// does not match. Seed 5 gives registerShadow 0x8005, whose two bytes differ and so reveal their
// order.
void fillVariables(int seed) {
    flagByte = u8(seed);
    registerShadow = u16(0x8000 + seed);
    counter = -123456 * seed;
    for (int i = 0; i < 3000; i++)
        memoryBlock[i] = u8(i * seed + i / 100);
}

void clearVariables() {
    flagByte = 0;
    registerShadow = 0;
    counter = 0;
    std::memset(memoryBlock, 0, sizeof memoryBlock);
}

void expectVariables(int seed) {
    EXPECT_EQ(flagByte, u8(seed));
    EXPECT_EQ(registerShadow, u16(0x8000 + seed));
    EXPECT_EQ(counter, -123456 * seed);
    for (int i = 0; i < 3000; i++)
        ASSERT_EQ(memoryBlock[i], u8(i * seed + i / 100)) << i;
}

class StateStreamTest : public ::testing::Test {
protected:
    // One file per test: ctest runs the tests of this fixture in parallel.
    std::string path = ::testing::TempDir() + "zub_state_stream_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".gz";
    std::vector<u8> image = std::vector<u8>(100000);
    void TearDown() override { std::remove(path.c_str()); }

    // The three kinds of stream, by index: gzip file, descriptor, memory image.
    StateStream open(int kind, bool write) {
        switch (kind) {
        case 0: return openGzipStateStream(path.c_str(), write ? "wb" : "rb");
        case 1: {
            // O_TRUNC matters because kinds 0 and 1 share the path: a longer file from the round
            // before would leave its tail behind the new data.
            const int fd = write ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                 : ::open(path.c_str(), O_RDONLY);
            return openGzipStateStreamFd(fd, write ? "wb" : "rb");
        }
        default: return openRamStateStream(image.data(), int(image.size()), write ? "w" : "r");
        }
    }

    // The stream's uncompressed bytes.
    std::vector<u8> contents(int kind) {
        StateStream s = open(kind, false);
        std::vector<u8> out(20000);
        const int n = streamRead(s, out.data(), int(out.size()));
        streamClose(s);
        // A failed read gives an empty vector. The 20000 bytes asked for exceed the 3007 of one
        // table, so surplus data would show in the size.
        out.resize(n > 0 ? size_t(n) : 0);
        return out;
    }
};

const char* const kKindNames[] = {"gzip file", "descriptor", "memory"};

} // namespace

TEST_F(StateStreamTest, VariableTablesRoundTripThroughEveryKind) {
    for (int kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(kKindNames[kind]);
        fillVariables(kind + 3);
        StateStream s = open(kind, true);
        ASSERT_NE(s, nullptr);
        // The integers on both sides act as markers: if the table read took a byte too many or too
        // few, the -2 would come out wrong.
        writeStreamInt(s, 14);
        writeVariableList(s, kTable);
        writeStreamInt(s, -2);
        EXPECT_FALSE(streamFailed(s));
        ASSERT_EQ(streamClose(s), 0);

        clearVariables();
        s = open(kind, false);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(readStreamInt(s), 14);
        readVariableList(s, kTable);
        EXPECT_EQ(readStreamInt(s), -2);
        EXPECT_FALSE(streamFailed(s));
        // This read past the end must follow the check for a clean stream, since the failure
        // sticks and makes the close negative too.
        EXPECT_EQ(readStreamInt(s), 0) << "the end gives 0";
        EXPECT_TRUE(streamFailed(s)) << "and is remembered as a short read";
        EXPECT_LT(streamClose(s), 0);
        expectVariables(kind + 3);
    }
}

TEST_F(StateStreamTest, FileAndMemoryCarryTheSameBytes) {
    fillVariables(5);
    StateStream s = open(0, true);
    writeVariableList(s, kTable);
    ASSERT_EQ(streamClose(s), 0);
    s = open(2, true);
    writeVariableList(s, kTable);
    ASSERT_EQ(streamClose(s), 0);
    const std::vector<u8> file = contents(0);
    EXPECT_EQ(file.size(), 3007u);
    EXPECT_EQ(file, contents(2));
    EXPECT_EQ(file[0], 5);
    EXPECT_EQ(file[1], 0x05) << "little-endian, no padding";
    EXPECT_EQ(file[2], 0x80);
}

TEST_F(StateStreamTest, SkipAndEmptyTables) {
    constexpr StateVariable kEmpty[] = {{nullptr, 0}};
    for (int kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(kKindNames[kind]);
        fillVariables(2);
        StateStream s = open(kind, true);
        writeVariableList(s, kEmpty);
        writeVariableList(s, kTable);
        writeStreamInt(s, 77);
        ASSERT_EQ(streamClose(s), 0);
        s = open(kind, false);
        readVariableList(s, kEmpty);
        // Empty tables must move nothing and the full one exactly 3007 bytes, or the 77 behind
        // them is not found.
        skipVariableList(s, kEmpty);
        skipVariableList(s, kTable);
        EXPECT_EQ(readStreamInt(s), 77);
        EXPECT_FALSE(streamFailed(s));
        EXPECT_EQ(streamClose(s), 0);
    }
}

TEST_F(StateStreamTest, MissingStreams) {
    EXPECT_EQ(openGzipStateStreamFd(-1, "rb"), nullptr);
    EXPECT_EQ(openGzipStateStream("/nonexistent/dir/file.sgm", "rb"), nullptr);
    std::vector<u8> garbage(100, 0x55);
    EXPECT_EQ(openRamStateStream(garbage.data(), 100, "r"), nullptr) << "no magic";
    // The readers run without a stream when an image cannot be opened.
    EXPECT_EQ(readStreamInt(nullptr), 0);
    readVariableList(nullptr, kTable);
    EXPECT_LT(streamWrite(nullptr, "x", 1), 0);
    EXPECT_LT(streamClose(nullptr), 0);
    EXPECT_TRUE(streamFailed(nullptr));
}

TEST_F(StateStreamTest, ShortWriteIsStickyAndFailsTheClose) {
    StateStream s = openRamStateStream(image.data(), 600, "w");
    ASSERT_NE(s, nullptr);
    u32 seed = 1;
    // The seed runs on across the rounds, so the blocks differ, and 100 tables of 3007 bytes far
    // outgrow the 600-byte image.
    for (int i = 0; i < 100; i++) {
        for (u8& b : memoryBlock) {
            seed = seed * 1103515245 + 12345; // not compressible
            b = u8(seed >> 16);
        }
        writeVariableList(s, kTable);
    }
    EXPECT_TRUE(streamFailed(s));
    EXPECT_EQ(streamTell(s) + 8, 600) << "the writers' full-buffer test";
    EXPECT_LT(streamClose(s), 0);
}

TEST_F(StateStreamTest, DamagedGzipFileFailsAtTheEnd) {
    fillVariables(4);
    StateStream s = open(0, true);
    writeVariableList(s, kTable);
    ASSERT_EQ(streamClose(s), 0);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // The gzip trailer is a 4-byte CRC and then a 4-byte length, so -6 is the third CRC byte.
    std::fseek(f, -6, SEEK_END); // inside the stored CRC
    const int c = std::fgetc(f);
    // Reading moved the position by one, and C streams need a seek between a read and a write.
    std::fseek(f, -6, SEEK_END);
    std::fputc(c ^ 0x40, f);
    std::fclose(f);
    // The whole table reads, but the check value does not match.
    s = open(0, false);
    readVariableList(s, kTable);
    EXPECT_LT(streamClose(s), 0);
}

TEST_F(StateStreamTest, FullDiskIsNotReportedAsSaved) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    fillVariables(6);
    StateStream s = openGzipStateStream("/dev/full", "wb");
    ASSERT_NE(s, nullptr);
    writeVariableList(s, kTable);
    // Only the close is checked, since buffered output may not reach the device before it.
    EXPECT_LT(streamClose(s), 0) << "the data never reached the file";
}
