/*
 * Follows Game Boy cheat codes from their text to their effect on a running program, and through
 * save states, list files and code files. Parsed codes land in gbCheatTable. From it
 * rebuildGbCheatMap derives the map that marks addresses whose reads are substituted, while
 * GameShark codes are written to memory at VBlank. The table is global, so the fixture empties it
 * before and after each test, and loops empty it again where cases must not mix. Failures show in
 * the error ids and texts that the headless shell collects, which pile up until resetHeadlessShell
 * is called.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cheat_test_files.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_io_registers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba/state_stream.h"
#include "headless_shell.h"
#include "services/cheats.h"

namespace {

// Leaves cheats switched on, the table empty and the GameShark turn back at 0. The rebuild comes
// last because the map is derived from the table; without it, addresses marked by earlier codes
// would stay marked.
void clearGbCheats() {
    std::memset(gbCheatTable, 0, sizeof gbCheatTable);
    gbCheatCount = 0;
    gbCheatNextIndex = 0;
    cheatsEnabled = 1;
    rebuildGbCheatMap();
}

// The base fixture is set up first and torn down last, so the table is cleared and the map rebuilt
// while the base fixture is in place.
class GbCheatTest : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        clearGbCheats();
    }
    void TearDown() override {
        clearGbCheats();
        GbMachineTest::TearDown();
    }
    void runFrames(int n) {
        for (int i = 0; i < n; i++)
            gbRunFrame(gbMachineOps.ticksPerCall);
    }
    // The GameShark bytes the program saw at its last VBlank.
    static std::string seen() {
        // Three two-digit bytes, two spaces and the terminator take 9 of the 16 characters, as in
        // "AA 00 00".
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X", gbPeekByte(0xC040), gbPeekByte(0xC041),
                      gbPeekByte(0xC042));
        return text;
    }
};

TEST_F(GbCheatTest, GameGenieCodesParseOrAreRefused) {
    const struct {
        const char* code;
        bool ok;
        u16 address;
        u8 value;
        s32 type;
        u8 compare;
    } cases[] = {
        {"998-00F", true, 0x0800, 0x99, 257, 0},
        {"998-00F-AAE", true, 0x0800, 0x99, 256, 0x11},
        {"001-23E", true, 0x1123, 0x00, 257, 0},
        {"3A0-005", true, 0xA000, 0x3A, 257, 0},
        {"998-00F-1A2", true, 0x0800, 0x99, 256, 0x3E},
        {"998-00F-032", true, 0x0800, 0x99, 256, 0x3A},
        {"000-007", false, 0, 0, 0, 0}, // 0x8000
        {"000-003", false, 0, 0, 0, 0}, // 0xC000
        {"998-00F-132", false, 0, 0, 0, 0},
        {"99a-00F", false, 0, 0, 0, 0},
        {"99800F", false, 0, 0, 0, 0},
        {"998_00F", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        clearGbCheats();
        // Emptied per case, so that the check below can expect exactly one id.
        resetHeadlessShell();
        EXPECT_EQ(addGameGenieCode(c.code, "d"), c.ok);
        if (!c.ok) {
            EXPECT_EQ(headlessShell.errorIds, std::vector<int>{28});
            EXPECT_EQ(gbCheatCount, 0);
            continue;
        }
        ASSERT_EQ(gbCheatCount, 1);
        const GBCheatEntry& e = gbCheatTable[0];
        EXPECT_EQ(e.address, c.address);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.compare, c.compare);
        EXPECT_EQ(gbCheatMap[c.address], 1);
    }
    // Verifying accepts the empty text although adding it is refused with error 28 in the table
    // above.
    EXPECT_TRUE(verifyGameGenieCode(""));
    // 1-7 for G XOR H is refused, 0 and 8 or more pass.
    EXPECT_FALSE(verifyGameGenieCode("998-00F-172"));
    // 1 XOR 9 is 8 and passes, while 1 XOR 7 is 6 and does not. In the table above 132 gives 2 and
    // is refused, but 032, whose G is 0, is accepted even though 0 XOR 3 is 3.
    EXPECT_TRUE(verifyGameGenieCode("998-00F-192"));
}

// The eight upper-case digits are type, value, address low byte and address high byte. A doubtful
// type only yields a warning text: the line is still added and the call returns true. A wrong
// length or a lower-case digit gives error 27 and false.
TEST_F(GbCheatTest, GameSharkCodesParseWithTheirTypeWarnings) {
    const struct {
        const char* code;
        bool ok;
        const char* warning;
    } cases[] = {
        {"01FF30C0", true, nullptr},
        {"91FF00D0", true, nullptr},
        {"AA0030C0", true, "Unsupported GameShark code type : AA0030C0"},
        {"F10030C0", true, "Unsupported GameShark code type : F10030C0"},
        {"550030C0", true, "Wrong GameShark code type : 550030C0"},
        {"01FF30C", false, nullptr},
        {"01ff30c0", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        clearGbCheats();
        resetHeadlessShell();
        EXPECT_EQ(addGbGameSharkCode(c.code, ""), c.ok);
        if (!c.ok) {
            EXPECT_EQ(headlessShell.errorIds, std::vector<int>{27});
            continue;
        }
        EXPECT_EQ(gbCheatCount, 1);
        if (c.warning) {
            ASSERT_EQ(headlessShell.errors.size(), 1u);
            EXPECT_EQ(headlessShell.errors[0], c.warning);
        } else {
            EXPECT_TRUE(headlessShell.errors.empty());
        }
    }
    clearGbCheats();
    // Splits into 01, FF, 30 and C0; the address bytes stand low byte first, so 30 C0 means
    // 0xC030.
    addGbGameSharkCode("01FF30C0", "");
    EXPECT_EQ(gbCheatTable[0].address, 0xC030);
    EXPECT_EQ(gbCheatTable[0].value, 0xFF);
    EXPECT_EQ(gbCheatTable[0].type, 0x01);

    // One line is already there, so 99 of these calls fill the table to 100 and the last finds it
    // full. The shell is reset afterwards, so only the next call's error, id 26, is counted.
    for (int i = 0; i < 100; i++)
        addGbGameSharkCode("01FF30C0", "");
    resetHeadlessShell();
    EXPECT_FALSE(addGameGenieCode("998-00F", ""));
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{26});
    EXPECT_EQ(gbCheatCount, 100);
}

TEST_F(GbCheatTest, GameGenieCodesReplaceTheBytesTheProgramReads) {
    ASSERT_TRUE(loadProgramFile("cheat_counter.gb"));
    runFrames(3);
    EXPECT_EQ(gbPeekByte(0xC020), 0x11);
    const struct {
        const char* code;
        u8 read;
    } cases[] = {{"998-00F", 0x99}, {"998-00F-AAE", 0x99}, {"998-00F-AAF", 0x11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        clearGbCheats();
        ASSERT_TRUE(addGameGenieCode(c.code, ""));
        // A substituted read shows at 0xC020 only after the program has read and stored the byte
        // again, so frames must run before the check. AAE carries compare byte 0x11, which matches
        // the original; AAF decodes to 0x51, so the original byte is read.
        runFrames(2);
        EXPECT_EQ(gbPeekByte(0xC020), c.read);
    }
    cheatsEnabled = 0;
    runFrames(2);
    EXPECT_EQ(gbPeekByte(0xC020), 0x11) << "the switch turns substitution off";
    cheatsEnabled = 1;
    disableGbCheat(0);
    // The table holds a single line here, so disabling it leaves no marked address.
    EXPECT_EQ(gbCheatMapActive, 0);
    runFrames(2);
    EXPECT_EQ(gbPeekByte(0xC020), 0x11);
}

TEST_F(GbCheatTest, GameSharkCodesWriteOnePerVBlankInTurn) {
    ASSERT_TRUE(loadProgramFile("cheat_counter.gb"));
    runFrames(2);
    // Three codes: each is written every third frame. With a Game Genie line among them
    // and a disabled code last, the scan that finds nothing after the third code ends the
    // round, so the cycle has one frame without a write.
    const struct {
        const char* name;
        bool extras;
        std::vector<std::string> cycle;
    } cases[] = {
        {"three codes", false, {"AA 00 00", "00 BB 00", "00 00 CC"}},
        {"with other lines", true, {"AA 00 00", "00 BB 00", "00 00 CC", "00 00 00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearGbCheats();
        addGbGameSharkCode("01AA30C0", "");
        addGbGameSharkCode("01BB31C0", "");
        // Takes a table slot between the second and third GameShark codes, which the search for
        // the next code has to pass over.
        if (c.extras) addGameGenieCode("998-00F", "");
        addGbGameSharkCode("01CC32C0", "");
        if (c.extras) {
            addGbGameSharkCode("01DD33C0", "");
            disableGbCheat(gbCheatCount - 1);
        }
        rebuildGbCheatMap();
        runFrames(1);
        std::vector<std::string> order;
        // Two full rounds are recorded, so the step from the last entry back to the first is
        // checked too.
        for (size_t i = 0; i < 2 * c.cycle.size(); i++) {
            runFrames(1);
            order.push_back(seen());
        }
        // The round may be at any point when recording starts, so the first text is looked up in
        // the cycle and the rest compared from there. If order[0] is "00 BB 00", start is 1 and
        // order[2] must equal cycle[(1 + 2) % 3], the first entry. The entries of a cycle differ,
        // so the match is unique.
        size_t start = 0;
        while (start < c.cycle.size() && c.cycle[start] != order[0])
            start++;
        ASSERT_LT(start, c.cycle.size()) << order[0];
        for (size_t i = 0; i < order.size(); i++)
            EXPECT_EQ(order[i], c.cycle[(start + i) % c.cycle.size()]) << i;
    }
}

TEST_F(GbCheatTest, BankedCodesSelectTheirBankAndPutItBack) {
    ASSERT_TRUE(loadImage(makeGbImage(0x00, 0, 0, 0x80)));
    ASSERT_TRUE(gbColorWram);
    // Bank 3 is selected first, so a write that ignored the code's own bank would land at offset
    // 0x3000 of the color work RAM, not at 0x1000, where the 4 KiB bank 1 begins.
    gbWriteByte(0xFF70, 3);
    addGbGameSharkCode("915A00D0", "");
    applyGbGameSharkCodes(false);
    EXPECT_EQ(gbColorWram[0x1000], 0x5A) << "work RAM bank 1";
    // Both the register variable and the value read over the bus must show bank 3 again; otherwise
    // the program would go on in the wrong bank.
    EXPECT_EQ(gbIoSvbk & 7, 3);
    EXPECT_EQ(gbPeekByte(0xFF70) & 7, 3);

    ASSERT_TRUE(loadImage(makeGbImage(0x03, 0, 2)));
    clearGbCheats();
    addGbGameSharkCode("806600A0", "");
    addGbGameSharkCode("016600C1", ""); // not written at reset
    applyGbGameSharkCodes(false);
    EXPECT_EQ(gbCartRam[0], 0x66) << "RAM switched on and bank 0 chosen";
    // Takes back what the first pass wrote and returns the turn to the first line, so the value
    // found after the reset pass can only come from that pass.
    gbCartRam[0] = 0;
    gbBusMemory[0xC100] = 0;
    gbCheatNextIndex = 0;
    applyGbGameSharkCodes(true);
    EXPECT_EQ(gbCartRam[0], 0x66);
    // One call handles one code, so a second reset pass is made to give the 01 line its turn.
    applyGbGameSharkCodes(true);
    EXPECT_EQ(gbBusMemory[0xC100], 0);
}

TEST_F(GbCheatTest, StatesCarryTheCheatsAndReplayTheRun) {
    ASSERT_TRUE(loadProgramFile("cheat_counter.gb"));
    addGbGameSharkCode("01AA30C0", "");
    addGbGameSharkCode("01BB31C0", "");
    addGbGameSharkCode("01CC32C0", "");
    addGameGenieCode("998-00F", "");
    // Saved in mid-cycle, where the next GameShark code is not the first.
    for (int i = 0; i < 10 && gbCheatNextIndex != 2; i++)
        runFrames(1);
    // The loop gives up after 10 frames; this stops the test if the index never reached 2.
    ASSERT_EQ(gbCheatNextIndex, 2);
    // Both buffers start zero-filled and equally long, so the unused bytes behind the states match
    // and the vectors can be compared whole.
    std::vector<u8> a(1 << 20), b(1 << 20);
    ASSERT_TRUE(gbSaveStateToMemory(a.data(), int(a.size())));
    const std::vector<GBCheatEntry> table(gbCheatTable, gbCheatTable + gbCheatCount);
    std::vector<std::string> reference;
    for (int i = 0; i < 6; i++) {
        runFrames(1);
        reference.push_back(seen() + " " + std::to_string(gbPeekByte(0xC020)));
    }
    // Emptied before loading, so the lines, the map and the turn found afterwards must come from
    // the state.
    clearGbCheats();
    ASSERT_TRUE(gbLoadStateFromMemory(a.data(), int(a.size())));
    ASSERT_EQ(gbCheatCount, 4);
    EXPECT_EQ(std::memcmp(gbCheatTable, table.data(), sizeof(GBCheatEntry) * 4), 0);
    EXPECT_EQ(gbCheatMap[0x0800], 1) << "the map is rebuilt";
    ASSERT_TRUE(gbSaveStateToMemory(b.data(), int(b.size())));
    EXPECT_EQ(a, b) << "a state saved right after a load equals it";
    for (int i = 0; i < 6; i++) {
        runFrames(1);
        EXPECT_EQ(seen() + " " + std::to_string(gbPeekByte(0xC020)), reference[size_t(i)])
            << "frame " << i;
    }
}

// Write callback of the capture stream: the handle is the byte vector, and returning count reports
// the whole write as done.
int appendWrite(void* handle, const void* data, int count) {
    auto* bytes = static_cast<std::vector<u8>*>(handle);
    bytes->insert(bytes->end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + count);
    return count;
}
// The capture stream is only written to, so a read reports failure.
int noRead(void*, void*, int) {
    return -1;
}
int noClose(void*) {
    return 0;
}
constexpr StateStreamOps kCaptureOps = {appendWrite, noRead, noClose, nullptr, nullptr};

// Writes the machine through the callbacks above into a vector, so that fields can be found and
// changed in place. The write is checked with EXPECT because a gtest ASSERT cannot be used in a
// function that returns a value.
std::vector<u8> plainState() {
    std::vector<u8> bytes;
    StateStream s = openCustomStateStream(&kCaptureOps, &bytes, "wb");
    EXPECT_TRUE(gbWriteState(s));
    streamClose(s);
    return bytes;
}

TEST_F(GbCheatTest, AStateWithABadCheatCountIsRefusedUnchanged) {
    ASSERT_TRUE(loadProgramFile("cheat_counter.gb"));
    addGameGenieCode("998-00F", "genie");
    addGbGameSharkCode("01AA30C0", "shark");
    runFrames(3);
    std::vector<u8> bad = plainState();
    const std::vector<u8> before = bad;
    const std::vector<GBCheatEntry> table(gbCheatTable, gbCheatTable + kMaxGbCheats);
    // The count stands right before the first record, which begins with its code text.
    size_t at = 0;
    // The compare covers 8 bytes, the 7 characters and their terminator. Starting at 4 keeps i - 4
    // from going below zero, and at staying 0 means nothing was found.
    for (size_t i = 4; i + 8 <= bad.size() && !at; i++)
        if (std::memcmp(bad.data() + i, "998-00F", 8) == 0) at = i - 4;
    ASSERT_NE(at, 0u);
    // Confirms that the position really is the count: two codes were added.
    ASSERT_EQ(readLe32(bad.data() + at), 2u);
    // 101 is one more than the table holds, and 0xFFFFFFFF is -1 when read as a signed count.
    for (u32 count : {101u, 0xFFFFFFFFu}) {
        putLe32(bad, at, count);
        StateStream s = openPlainStateStream(bad.data(), int(bad.size()));
        EXPECT_FALSE(gbReadState(s)) << count;
        streamClose(s);
        EXPECT_EQ(gbCheatCount, 2);
        EXPECT_EQ(std::memcmp(gbCheatTable, table.data(), sizeof gbCheatTable), 0);
        // Comparing a complete new state shows that the refused read changed nothing that a state
        // records, not just that the table survived.
        EXPECT_EQ(plainState(), before) << "the machine is as it was";
    }
}

TEST_F(GbCheatTest, OldStateBlocksAddTheirCodesToTheTable) {
    // This line must still be first afterwards, since the old block is added to the table and does
    // not replace it.
    addGbGameSharkCode("01AA30C0", "already there");
    // Before version 9: a flag, a count and {description[100], code[20]} per list.
    std::vector<u8> block;
    auto putInt = [&block](u32 v) {
        for (int k = 0; k < 4; k++)
            block.push_back(u8(v >> (8 * k)));
    };
    // Builds one zero-filled record of 120 bytes. A description of 100 or more characters fills
    // its field with no terminator, so the reader has to limit the copy itself.
    auto putRecord = [&block](const std::string& description, const char* code) {
        std::vector<u8> r(120);
        std::memcpy(r.data(), description.data(), std::min<size_t>(description.size(), 100));
        std::memcpy(r.data() + 100, code, std::strlen(code));
        block.insert(block.end(), r.begin(), r.end());
    };
    // The Game Genie list comes first with two records, then the GameShark list with one; together
    // with the existing line that makes 4.
    putInt(1);
    putInt(2);
    putRecord(std::string(120, 'x'), "998-00F");
    putRecord("second", "001-23E");
    putInt(1);
    putInt(1);
    putRecord("shark", "01BB31C0");
    StateStream s = openPlainStateStream(block.data(), int(block.size()));
    readGbStateCheats(s, 8);
    streamClose(s);
    ASSERT_EQ(gbCheatCount, 4);
    EXPECT_STREQ(gbCheatTable[0].codeText, "01AA30C0");
    EXPECT_EQ(gbCheatTable[1].type, 257);
    // The 100 stored characters are cut to 31, which leaves room for the terminator.
    EXPECT_EQ(std::string(gbCheatTable[1].description), std::string(31, 'x'));
    EXPECT_EQ(gbCheatTable[2].address, 0x1123);
    EXPECT_EQ(gbCheatTable[3].address, 0xC031);
    EXPECT_EQ(gbCheatMap[0x0800], 1);
}

// ---- Files -------------------------------------------------------------------------------

std::vector<u8> gcfFile(int count, int records) {
    // A 26-byte header with the count in bytes 24 and 25, low byte first, then 22-byte records: 2
    // bytes left at zero, 12 of description and 8 of code. The count is a separate argument, so it
    // need not match the records present.
    std::vector<u8> f(26 + 22 * size_t(records));
    f[24] = u8(count);
    f[25] = u8(count >> 8);
    for (int i = 0; i < records; i++) {
        u8* r = f.data() + 26 + 22 * i;
        char text[24];
        // "Code " and seven digits are exactly 12 characters, so the field is full and has no
        // terminator.
        std::snprintf(text, sizeof text, "Code %07d", i);
        std::memcpy(r + 2, text, 12);
        // The record number becomes the value byte, so record 7 reads 010730C0 and must arrive
        // with value 7.
        std::snprintf(text, sizeof text, "01%02X30C0", i & 0xFF);
        std::memcpy(r + 14, text, 8);
    }
    return f;
}

TEST_F(GbCheatTest, GameSharkFilesArriveDisabled) {
    const std::string path = cheatTestPath("codes.gcf");
    ASSERT_TRUE(writeBytes(path, gcfFile(150, 150)));
    EXPECT_TRUE(importGbGameSharkFile(path.c_str()));
    EXPECT_EQ(gbCheatCount, 100);
    // 100 of the 150 records fit and the other 50 each report a full table, yet the import returns
    // true. The parentheses matter: with braces the vector would hold the two numbers 50 and 26.
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>(50, 26));
    for (int i = 0; i < gbCheatCount; i++)
        EXPECT_EQ(gbCheatTable[i].enabled, 0) << i;
    EXPECT_STREQ(gbCheatTable[7].description, "Code 0000007");
    EXPECT_EQ(gbCheatTable[7].value, 7);

    // A cut file gives its whole records only.
    std::vector<u8> cut = gcfFile(5, 5);
    // Keeps the header, three records and 10 bytes of the fourth, while the header still says 5.
    // The resulting count of 3 also shows that an import replaces the 100 lines from before.
    cut.resize(26 + 22 * 3 + 10);
    ASSERT_TRUE(writeBytes(path, cut));
    EXPECT_TRUE(importGbGameSharkFile(path.c_str()));
    EXPECT_EQ(gbCheatCount, 3);
    resetHeadlessShell();
    EXPECT_FALSE(importGbGameSharkFile(cheatTestPath("missing.gcf").c_str()));
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{6});
    std::filesystem::remove(path);
}

TEST_F(GbCheatTest, ListFilesRoundTripAndBadOnesLeaveTheTableEmpty) {
    const std::string path = cheatTestPath("gb.clt");
    addGameGenieCode("998-00F-AAE", "genie");
    addGbGameSharkCode("01AA30C0", "shark");
    disableGbCheat(1);
    ASSERT_TRUE(saveGbCheatList(path.c_str()));
    const std::vector<u8> saved = readBytes(path);
    // A 12-byte header and the whole table of 100 entries of 64 bytes, however few are in use.
    ASSERT_EQ(saved.size(), 12u + 6400u);
    const std::vector<GBCheatEntry> table(gbCheatTable, gbCheatTable + kMaxGbCheats);
    clearGbCheats();
    ASSERT_TRUE(loadGbCheatList(path.c_str()));
    EXPECT_EQ(gbCheatCount, 2);
    EXPECT_EQ(std::memcmp(gbCheatTable, table.data(), sizeof gbCheatTable), 0);
    EXPECT_EQ(gbCheatMap[0x0800], 1);
    EXPECT_EQ(gbCheatMap[0xC030], 0) << "a disabled line is not marked";
    ASSERT_TRUE(saveGbCheatList(path.c_str()));
    EXPECT_EQ(readBytes(path), saved);

    // Each case overwrites one header word of a good file: version at 0, type at 4, count at 8.
    // The "short" case writes the true count of 2, so only the missing last byte is at fault. An
    // errorId of 0 means that the reported id is not checked.
    const struct {
        const char* name;
        size_t at;
        u32 value;
        size_t size;
        int errorId;
    } bad[] = {
        {"version", 0, 2, saved.size(), 31},  {"type", 4, 0, saved.size(), 32},
        {"count", 8, 101, saved.size(), 0},   {"negative count", 8, 0xFFFFFFFF, saved.size(), 0},
        {"short", 8, 2, saved.size() - 1, 0},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        resetHeadlessShell();
        std::vector<u8> f = saved;
        putLe32(f, c.at, c.value);
        f.resize(c.size);
        ASSERT_TRUE(writeBytes(path, f));
        EXPECT_FALSE(loadGbCheatList(path.c_str()));
        EXPECT_EQ(gbCheatCount, 0);
        EXPECT_EQ(gbCheatMapActive, 0);
        if (c.errorId) {
            EXPECT_EQ(headlessShell.errorIds, std::vector<int>{c.errorId});
        }
    }
    std::filesystem::remove(path);
}

TEST_F(GbCheatTest, MutatedListAndCodeFilesAreReadSafely) {
    const std::string path = cheatTestPath("fuzz.gb.clt");
    addGameGenieCode("998-00F", "genie");
    ASSERT_TRUE(saveGbCheatList(path.c_str()));
    const std::vector<u8> list = readBytes(path);
    for (const auto& input : mutationsOf(list, 300, 61)) {
        ASSERT_TRUE(writeBytes(path, input));
        // A mutated file may be accepted or refused. If accepted, the count must fit the table and
        // the descriptions must be terminated; if refused, the table must be empty.
        if (loadGbCheatList(path.c_str())) {
            ASSERT_LE(gbCheatCount, kMaxGbCheats);
            // Goes through the whole table, not just the lines in use, because a load fills every
            // entry.
            for (const GBCheatEntry& e : gbCheatTable)
                ASSERT_LT(std::strlen(e.description), sizeof e.description);
        } else {
            ASSERT_EQ(gbCheatCount, 0);
        }
    }
    for (const auto& input : mutationsOf(gcfFile(20, 20), 300, 62)) {
        ASSERT_TRUE(writeBytes(path, input));
        importGbGameSharkFile(path.c_str());
        // The unmutated file has 20 records, so a changed count field must not produce more lines
        // than that. The return value is ignored, as either answer is allowed.
        ASSERT_LE(gbCheatCount, 20);
    }
    std::filesystem::remove(path);
}

} // namespace
