/*
 * Checks the export and import of SharkPort snapshot files and their checksum. The fixture writes
 * a known cartridge header into romBuffer and a pattern into flashBuffer, which the export reads
 * as save memory for every save type tested. Most tests export a file first, then inspect it, load
 * it back or damage a copy. resolvedSaveType and flashCapacity decide the exported size, so they
 * are set before the export. An import compares the game in the file with the one in romBuffer and
 * must leave flashBuffer untouched when it refuses.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gba/backup_memory.h"
#include "gba/flash.h"
#include "gba/memory_bus.h"
#include "gba/shark_snapshot.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "state_bytes.h"

namespace {

class SharkSnapshotTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        // Twelve title bytes and a four-letter code. The title ends in bytes that are not
        // printable, zeros among them, so the copy goes by length and not as a string.
        std::memcpy(romBuffer + 0xA0, "SHARKTEST\x01\x00\x00ZSHK", 16);
        // Four different values, so that the export test can tell where each lands: 0xBE, 0xBF,
        // 0xBD and 0xB0 go to record bytes 16 to 19.
        romBuffer[0xB0] = 0x30;
        romBuffer[0xBD] = 0x99;
        romBuffer[0xBE] = 0x12;
        romBuffer[0xBF] = 0x34;
        for (int i = 0; i < kFlashBufferSize; i++)
            flashBuffer[i] = u8(i * 3 + (i >> 16));
        // One file per test: ctest runs the tests of this suite in parallel.
        path = tempPath((std::string("zub_snapshot_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sps")
                            .c_str());
    }
    void TearDown() override {
        std::remove(path.c_str());
        GbaMachineTest::TearDown();
    }
    void writeFile(const std::vector<u8>& data) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    std::string path;
};

TEST(SharkChecksum, ShiftsByTheRunningSum) {
    const u8 payload[3] = {1, 2, 3};
    // Each byte is shifted left by the sum so far: 1 << 0 = 1, plus 2 << 1 gives 5, plus 3 << 5
    // gives 101.
    EXPECT_EQ(sharkChecksum(payload, 3), 101u);
    // Bytes count as signed.
    const u8 negative[1] = {0xFF};
    EXPECT_EQ(sharkChecksum(negative, 1), 0xFFFFFFFFu);
}

TEST_F(SharkSnapshotTest, ExportWritesTheHeaderRecordDataAndChecksum) {
    struct Row {
        int type;
        int capacity;
        int payload;
    };
    // A payload is a 28-byte record plus the data: 28 + 65536 = 65564, or 28 + 131072 = 131100 for
    // large flash.
    for (const Row& row : {Row{SAVE_EEPROM, 0x10000, 65564}, Row{SAVE_SRAM, 0x10000, 65564},
                           Row{SAVE_FLASH, 0x10000, 65564}, Row{SAVE_FLASH, 0x20000, 131100}}) {
        resolvedSaveType = row.type;
        flashCapacity = row.capacity;
        ASSERT_TRUE(gbaExportSharkSnapshot(path.c_str(), "Title", "Desc", "Some notes"));
        const std::vector<u8> file = readFile(path);
        ASSERT_EQ(getLe32(file, 0), 13u);
        EXPECT_EQ(std::memcmp(file.data() + 4, "SharkPortSave", 13), 0);
        EXPECT_EQ(getLe32(file, 17), 0x000F0000u);
        EXPECT_EQ(getLe32(file, 21), 5u);
        // The title, description and notes each follow a 4-byte length, and the payload length
        // comes last: the sum is 56.
        const int payloadAt = 21 + 4 + 5 + 4 + 4 + 4 + 10 + 4;
        ASSERT_EQ(getLe32(file, payloadAt - 4), u32(row.payload));
        ASSERT_EQ(file.size(), size_t(payloadAt + row.payload + 4));
        const u8* record = file.data() + payloadAt;
        EXPECT_EQ(std::memcmp(record, romBuffer + 0xA0, 16), 0);
        EXPECT_EQ(record[16], 0x12);
        EXPECT_EQ(record[17], 0x34);
        EXPECT_EQ(record[18], 0x99);
        EXPECT_EQ(record[19], 0x30);
        EXPECT_EQ(record[20], 1);
        EXPECT_EQ(std::memcmp(record + 28, flashBuffer, size_t(row.payload - 28)), 0);
        // The checksum covers the record as well as the save data, and stands in the last 4 bytes.
        EXPECT_EQ(getLe32(file, payloadAt + row.payload), sharkChecksum(record, row.payload));
    }
}

TEST_F(SharkSnapshotTest, ImportRoundTripsAndResets) {
    resolvedSaveType = SAVE_FLASH;
    flashCapacity = 0x20000;
    ASSERT_TRUE(gbaExportSharkSnapshot(path.c_str(), "T", "D", "N"));
    const std::vector<u8> saved(flashBuffer, flashBuffer + kFlashBufferSize);
    // Cleared so that the match below can only come from the file.
    std::memset(flashBuffer, 0, kFlashBufferSize);
    ASSERT_TRUE(gbaImportSharkSnapshot(path.c_str()));
    EXPECT_EQ(std::memcmp(flashBuffer, saved.data(), kFlashBufferSize), 0);
}

TEST_F(SharkSnapshotTest, RefusedImportsLeaveTheSaveMemory) {
    resolvedSaveType = SAVE_SRAM;
    ASSERT_TRUE(gbaExportSharkSnapshot(path.c_str(), "T", "D", "N"));
    const std::vector<u8> good = readFile(path);
    // The same layout with one-letter texts: 40.
    const int payloadAt = 21 + 4 + 1 + 4 + 1 + 4 + 1 + 4;
    const std::vector<u8> memory(flashBuffer, flashBuffer + kFlashBufferSize);
    struct Row {
        const char* name;
        std::vector<u8> file;
        int messageId; // -1: none
    };
    std::vector<Row> rows;
    // Applies one change to a copy of the good file, so each row has a single fault. The checksum
    // at the end stays as exported.
    auto damaged = [&](auto change) {
        std::vector<u8> f = good;
        change(f);
        return f;
    };
    rows.push_back({"another game", damaged([&](auto& f) { f[payloadAt] = 'X'; }), 34});
    rows.push_back(
        {"32 KB save", damaged([&](auto& f) { putLe32(f, payloadAt - 4, 32768 + 28); }), 35});
    // One byte above the largest save, 0x20000.
    rows.push_back({"save above 128 KB",
                    damaged([&](auto& f) { putLe32(f, payloadAt - 4, 0x20001 + 28); }), 35});
    // 0xFFFFFFF0 is -16 when read as a signed length.
    rows.push_back(
        {"negative text length", damaged([&](auto& f) { putLe32(f, 21, 0xFFFFFFF0u); }), 35});
    // Offset 31 is the length of the notes.
    rows.push_back(
        {"huge notes", damaged([&](auto& f) { putLe32(f, 21 + 4 + 1 + 4 + 1, 0x10001); }), 35});
    // The header is valid and the data stops after 1000 bytes, so the shortage shows only while
    // reading. Save memory must not be half overwritten by then.
    rows.push_back(
        {"short data", std::vector<u8>(good.begin(), good.begin() + payloadAt + 28 + 1000), -1});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(row.file);
        // Emptied for each row, so that the last id belongs to this import.
        headlessShell.errorIds.clear();
        EXPECT_FALSE(gbaImportSharkSnapshot(path.c_str()));
        if (row.messageId >= 0) {
            ASSERT_FALSE(headlessShell.errorIds.empty());
            EXPECT_EQ(headlessShell.errorIds.back(), row.messageId);
        }
        EXPECT_EQ(std::memcmp(flashBuffer, memory.data(), kFlashBufferSize), 0);
    }
    // Titles that differ only in bytes below 0x20 or from 0x80 up are the same game.
    writeFile(damaged([&](auto& f) { f[payloadAt + 9] = 0x85; }));
    // Title byte 9 is 0x01 in the cartridge and 0x85 in the file.
    EXPECT_TRUE(gbaImportSharkSnapshot(path.c_str()));
}

TEST_F(SharkSnapshotTest, AnotherGameShowsBothTitles) {
    resolvedSaveType = SAVE_SRAM;
    ASSERT_TRUE(gbaExportSharkSnapshot(path.c_str(), "T", "D", "N"));
    // The header changes after the export, so file and cartridge now name different games.
    std::memcpy(romBuffer + 0xA0, "OTHERGAME\x00\x00\x00ZOTH", 16);
    EXPECT_FALSE(gbaImportSharkSnapshot(path.c_str()));
    // The three unprintable title bytes appear as spaces, which keeps the code in its column.
    EXPECT_EQ(headlessShell.errors.back(),
              "Cannot import snapshot for SHARKTEST   ZSHK. Current game is OTHERGAME   ZOTH");
}

} // namespace
