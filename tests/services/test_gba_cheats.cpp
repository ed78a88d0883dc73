/*
 * Exercises the GBA cheat engine by single passes through applyGbaCheats and by whole frames of a
 * test program, then its save states and list files. Codes become typed lines in gbaCheatTable;
 * some types skip the lines after them or take them as data, so the order in the table matters.
 * The engine also keeps state outside the table, such as the hook address and the saved ROM
 * halfwords, which has to be reset together with it. Loading a list replaces the table only if the
 * file is accepted.
 */
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "cheat_test_files.h"
#include "gba/io_registers.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/save_state.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/cheats.h"

namespace {

constexpr u32 kHookSite = 0x08000050; // hook_site in cheat_counter.s

// Resets the table and the state kept beside it, so that no hook, pending line or device key
// carries over into the next case. Zeroing romPatchSlots only forgets the saved halfwords; it does
// not write them back to the ROM.
void clearCheats() {
    std::memset(gbaCheatTable, 0, sizeof gbaCheatTable);
    gbaCheatCount = 0;
    cheatMasterAddress = 0;
    cheatsEnabled = 1;
    std::memset(romPatchSlots, 0, sizeof romPatchSlots);
    codeBreakerPendingLines = 0;
    cheatDeviceKeys = &defaultCheatDeviceKeys;
}

// A table line in short form. The order is type, address, value, raw, so a test can leave out raw,
// which many types do not need.
struct Line {
    s32 type;
    u32 address;
    u32 value;
    u32 raw = 0;
};

// Appends the lines in order with empty texts. appendGbaCheat takes raw before the address and the
// type last, unlike the fields of Line. Lines of type -1 serve as data for the line before them.
void addLines(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        appendGbaCheat("", "", l.raw, l.address, l.value, -1, l.type);
}

u32 iram32(u32 offset) {
    return readLe32(iramBuffer + offset);
}

class GbaCheatTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        clearCheats();
    }
    void TearDown() override {
        clearCheats();
        GbaMachineTest::TearDown();
    }
    // Goes through activeMachine, so the engine runs where the machine itself calls it, unlike the
    // tests that call applyGbaCheats directly.
    void runFrames(int n) {
        for (int i = 0; i < n; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
    }
};

// The digits after the colon choose the type: two give type 0, four 114 and eight 115. Error 13
// stands for a malformed text and 30 for an address that is not accepted: 0x01FFFFFF and
// 0x0E000000 are refused, 0x02000000 and 0x0D000000 are not.
TEST_F(GbaCheatTest, RawCodesParseOrAreRefused) {
    // Planted for the last check of this test, which expects the line to remember this byte as its
    // old value.
    wramBuffer[0] = 0x77;
    const struct {
        const char* code;
        int errorId; // 0: accepted
        s32 type;
        u32 value;
    } cases[] = {
        {"02000000:0A", 0, 0, 0x0A},
        {"02000000:0A0B", 0, 114, 0x0A0B},
        {"0D000000:0A0B0C0D", 0, 115, 0x0A0B0C0D},
        {"02000000:0a", 13, 0, 0},
        {"0E000000:01", 30, 0, 0},
        {"01FFFFFF:01", 30, 0, 0},
        {"0200000:0A", 13, 0, 0},
        {"02000000-0A", 13, 0, 0},
        {"0200G000:0A", 13, 0, 0},
        {"02000000:0A0", 13, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        clearCheats();
        resetHeadlessShell();
        const bool added = addGbaRawCheat(c.code, "desc");
        EXPECT_EQ(added, c.errorId == 0);
        if (c.errorId) {
            ASSERT_EQ(headlessShell.errorIds.size(), 1u);
            EXPECT_EQ(headlessShell.errorIds[0], c.errorId);
            EXPECT_EQ(gbaCheatCount, 0);
            continue;
        }
        ASSERT_EQ(gbaCheatCount, 1);
        const GBACheatEntry& e = gbaCheatTable[0];
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.origin, c.type);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.enabled, 1);
        EXPECT_STREQ(e.codeText, c.code);
    }
    clearCheats();
    addGbaRawCheat("02000000:0A", "");
    EXPECT_EQ(gbaCheatTable[0].oldValue, 0x77u) << "the byte there when added";
}

// The 101st line is dropped without an error report. Texts are cut to leave room for the
// terminator: 19 characters of code and 31 of description.
TEST_F(GbaCheatTest, TheTableHoldsAHundredLinesAndCutsTexts) {
    for (int i = 0; i < 101; i++)
        appendGbaCheat("012345678901234567890123", "a description longer than 31 characters", 0,
                       0x02000000, u32(i), -1, -1);
    EXPECT_EQ(gbaCheatCount, 100);
    EXPECT_TRUE(headlessShell.errors.empty());
    EXPECT_STREQ(gbaCheatTable[99].codeText, "0123456789012345678");
    EXPECT_EQ(std::strlen(gbaCheatTable[99].description), 31u);
}

// Runs one engine pass over lines on a quiet machine; IWRAM from 0x100 holds the operands.
struct EngineCase {
    const char* name;
    std::vector<Line> lines;
    // Passed on to applyGbaCheats as they are. In the cases below flags 4 acts as the cheat
    // button, and keys holds the bits that the key tests look at.
    u32 keys;
    u32 flags;
    std::vector<std::pair<u32, u32>> words; // IWRAM offset, expected word
};

// In each case the word at 0x100 starts as 0x1234. A failed test skips lines: type 8 against
// 0x9999 passes over the write to 0x110 but not the one to 0x111, so the word reads 0x100. Type 25
// and the "skip k" line pass over two, which leaves only the byte at 0x112, so 0x10000. Arithmetic
// works on the same word: 0x1234 OR 0x0F00 is 0x1F34, and AND 0x0FF0 makes it 0x0F30. The value
// 0xFFFFFFFF is -1 to the signed test and the largest number to the unsigned one.
TEST_F(GbaCheatTest, EngineTypesWriteTestAndSkipAsTheirTableSays) {
    constexpr u32 I = 0x03000000;
    // Types with data lines are traced like this. The slide starts at 0x10 and its data line asks
    // for 3 halfwords, each 1 higher and 2 bytes further on: 0x10, 0x11, 0x12, which read back as
    // 0x00110010 and 0x12. The byte string takes 6 bytes from each data line, high byte first, so
    // 01 to 0C stand in order in memory and the first word reads 0x04030201. The address list
    // takes two addresses from each data line, one from value and one from raw.
    const EngineCase cases[] = {
        {"writes",
         {{0, I + 0x110, 0x1AB}, {1, I + 0x114, 0x1BEEF}, {2, I + 0x118, 0xDEADBEEF}},
         0,
         0,
         {{0x110, 0xAB}, {0x114, 0xBEEF}, {0x118, 0xDEADBEEF}}},
        {"equal test passes",
         {{8, I + 0x100, 0x1234}, {0, I + 0x110, 0x55}},
         0,
         0,
         {{0x110, 0x55}}},
        {"equal test skips",
         {{8, I + 0x100, 0x9999}, {0, I + 0x110, 0x55}, {0, I + 0x111, 1}},
         0,
         0,
         {{0x110, 0x100}}},
        {"skip 2 on 25",
         {{25, I + 0x100, 0x35}, {0, I + 0x110, 1}, {0, I + 0x111, 1}, {0, I + 0x112, 1}},
         0,
         0,
         {{0x110, 0x10000}}},
        {"button writes", {{4, I + 0x110, 7}, {5, I + 0x114, 8}}, 0, 4, {{0x110, 7}, {0x114, 8}}},
        {"button writes need the button", {{4, I + 0x110, 7}}, 0, 0, {{0x110, 0}}},
        {"key test all held", {{7, 0x20, 0x0003}, {0, I + 0x110, 9}}, 0x0001, 0, {{0x110, 9}}},
        {"key test none held", {{7, 0x20, 0x0003}, {0, I + 0x110, 9}}, 0x0000, 0, {{0x110, 0}}},
        {"key test exact", {{7, 0x00, 0x0003}, {0, I + 0x110, 9}}, 0x03FC, 0, {{0x110, 0}}},
        {"switched off until 77",
         {{78, I + 0x100, 0x99},
          {0, I + 0x110, 1},
          {16, 0, I + 0x118},
          {-1, 0, 0x00010001, 0x44},
          {77, 0, 0},
          {0, I + 0x114, 2}},
         0,
         0,
         {{0x110, 0}, {0x118, 0x44}, {0x114, 2}}},
        {"slide",
         {{9, I + 0x120, 0x0010}, {-1, 0x00010003, 2}},
         0,
         0,
         {{0x120, 0x00110010}, {0x124, 0x12}}},
        {"stepped fill of 0 writes nothing but takes its data line",
         {{17, 0, I + 0x130}, {0, 0, 0x00000001, 0x77}, {0, I + 0x110, 3}},
         0,
         0,
         {{0x130, 0}, {0x110, 3}}},
        {"stepped fill of halfwords",
         {{17, 0, I + 0x130}, {-1, 0, 0x01020001, 0x10}},
         0,
         0,
         {{0x130, 0x00110010}}},
        {"byte string",
         {{36, I + 0x120, 6}, {-1, 0x01020304, 0x0506}, {-1, 0x0708090A, 0x0B0C}},
         0,
         0,
         {{0x120, 0x04030201}, {0x124, 0x08070605}, {0x128, 0x0C0B0A09}}},
        {"pointer write",
         {{2, I + 0x104, I + 0x140}, {39, I + 0x104, 0xCAFEBABE}},
         0,
         0,
         {{0x140, 0xCAFEBABE}}},
        {"pointer outside RAM",
         {{2, I + 0x104, 0x08000000}, {39, I + 0x104, 0xCAFEBABE}},
         0,
         0,
         {{0x140, 0}}},
        {"add to halfword", {{32, I + 0x100, 0x10}}, 0, 0, {{0x100, 0x1244}}},
        {"or and and", {{33, I + 0x100, 0x0F00}, {11, I + 0x100, 0x0FF0}}, 0, 0, {{0x100, 0x0F30}}},
        {"signed below",
         {{2, I + 0x110, 0xFFFFFFFF}, {65, I + 0x110, 0}, {0, I + 0x114, 1}},
         0,
         0,
         {{0x114, 1}}},
        {"unsigned below fails",
         {{2, I + 0x110, 0xFFFFFFFF}, {45, I + 0x110, 0}, {0, I + 0x114, 1}},
         0,
         0,
         {{0x114, 0}}},
        {"many addresses",
         {{103, 4, 0x5A5A5A5A}, {-1, 0, I + 0x124, I + 0x120}, {-1, 0, I + 0x12C, I + 0x128}},
         0,
         0,
         {{0x120, 0x5A5A5A5A}, {0x124, 0x5A5A5A5A}, {0x128, 0x5A5A5A5A}, {0x12C, 0x5A5A5A5A}}},
        {"add the next line's word", {{104, 0, I + 0x100}, {-1, 0, 0, 5}}, 0, 0, {{0x100, 0x1239}}},
        {"skip k",
         {{108, I + 0x100, 0, 0x00020000}, {0, I + 0x110, 1}, {0, I + 0x111, 1}, {0, I + 0x112, 1}},
         0,
         0,
         {{0x110, 0x10000}}},
        {"codes at the end read no line past the count",
         {{0, I + 0x110, 1}, {9, I + 0x120, 1}},
         0,
         0,
         {{0x110, 1}, {0x120, 0}}},
        {"disabled slide passes over its data",
         {{9, I + 0x120, 1}, {0, I + 0x110, 1}, {0, I + 0x111, 1}},
         0,
         0,
         {{0x110, 0x100}, {0x120, 0}}},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearCheats();
        // Clears what earlier cases wrote, so an expected 0 really means that nothing was written.
        std::memset(iramBuffer, 0, 0x200);
        writeLe32(iramBuffer + 0x100, 0x1234);
        addLines(c.lines);
        // A case whose name begins with "disabled" has its first line switched off, so the name is
        // part of the test. Its data line is a real type 0 write to 0x110: had the engine not
        // passed over it, the word would be 0x101 and not 0x100.
        if (std::string(c.name).rfind("disabled", 0) == 0) gbaCheatTable[0].enabled = 0;
        // The result is the slow motion delay, which is 0 as no case has a type 31 line.
        EXPECT_EQ(applyGbaCheats(int(c.keys), int(c.flags)), 0);
        for (const auto& [offset, word] : c.words)
            EXPECT_EQ(iram32(offset), word) << std::hex << "at " << offset;
    }
}

// Puts types that take data lines into the last slot, index 99, where the next line would lie
// outside the table.
TEST_F(GbaCheatTest, LinesAtTheEndOfAFullTableStayInside) {
    for (int i = 0; i < 99; i++)
        appendGbaCheat("", "", 0, 0x03000100, 0, -1, -1);
    for (s32 type : {9, 12, 15, 16, 36, 103, 104}) {
        SCOPED_TRACE(type);
        // Setting the count back to 99 makes each type overwrite the one before it in the last
        // slot.
        gbaCheatCount = 99;
        appendGbaCheat("", "", 0, 0x03000100, 0xFFFF, -1, type);
        applyGbaCheats(0, 4);
        EXPECT_EQ(gbaCheatCount, 100);
    }
}

// Offsets 0x130 (keys) and 0x006 (VCOUNT) must stay as they are, and 0x400 is the first offset
// past the register block. For 0x131 the changed byte is at 0x130. A changed of -1 matches no
// offset, so then the whole block must be equal.
TEST_F(GbaCheatTest, IoWritesSpareTheKeyAndVcountRegisters) {
    const struct {
        u32 address;
        int changed; // offset written, or -1
    } cases[] = {{0x130, -1}, {0x006, -1}, {0x131, 0x130}, {0x050, 0x050}, {0x400, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        clearCheats();
        std::vector<u8> before(ioBuffer, ioBuffer + 0x400);
        addLines({{75, c.address, 0x5A}});
        applyGbaCheats(0, 0);
        for (int o = 0; o < 0x400; o++)
            EXPECT_EQ(ioBuffer[o], o == c.changed ? 0x5A : before[size_t(o)]) << o;
        // Puts the registers back, so one case's write does not show up in the next.
        std::memcpy(ioBuffer, before.data(), before.size());
    }
}

// The switch happens on release, after a press: pressing still returns the old delay, the release
// turns on 70 ticks for a value of 10, they last while nothing is pressed, and the next press and
// release turn them off.
TEST_F(GbaCheatTest, SlowMotionTogglesOnEachPressAndRelease) {
    addLines({{31, 0, 10}});
    const struct {
        u32 flags;
        int ticks;
    } steps[] = {{0, 0}, {4, 0}, {0, 70}, {0, 70}, {4, 70}, {0, 0}, {0, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(applyGbaCheats(0, int(s.flags)), s.ticks);
}

TEST_F(GbaCheatTest, RomPatchesLastAsLongAsTheirLines) {
    romBuffer[0x200] = 0x11;
    romBuffer[0x201] = 0x22;
    // A slot line: halfword index 0x100 (ROM 0x08000200) gets 0xBEEF.
    addLines({{15, 0, 0x100}, {-1, 0, 0, 0xBEEF}});
    applyGbaCheats(0, 0);
    // The second pass meets a ROM that is already patched. It must not save 0xBEEF as the
    // original, or the undo below would put back the patch itself.
    applyGbaCheats(0, 0);
    EXPECT_EQ(readLe16(romBuffer + 0x200), 0xBEEF);
    EXPECT_EQ(romPatchSlots[0].saved, 0x2211) << "saved from the unpatched ROM";
    disableGbaCheat(0);
    // Disabling a slot line does not touch the ROM yet; the engine undoes the slot in the next
    // pass, when no line asks for it any more.
    applyGbaCheats(0, 0);
    EXPECT_EQ(readLe16(romBuffer + 0x200), 0x2211);

    // A type 3 patch holds the ROM contents it replaced until it is disabled.
    clearCheats();
    addLines({{3, 0x08000200, 0xCAFE}});
    applyGbaCheats(0, 0);
    EXPECT_EQ(readLe16(romBuffer + 0x200), 0xCAFE);
    EXPECT_EQ(gbaCheatTable[0].oldValue, 0x2211u);
    // Here no engine pass follows: disabling a type 3 line writes its oldValue back at once,
    // unlike the slot line above.
    disableGbaCheat(0);
    EXPECT_EQ(readLe16(romBuffer + 0x200), 0x2211);

    // A 32-bit raw store at the very end of the ROM stays inside the image.
    clearCheats();
    addLines({{115, 0x09FFFFFE, 0xA1B2C3D4}});
    applyGbaCheats(0, 0);
    // The store begins two bytes before the end, so D4 and C3 take the last two bytes and B2 and
    // A1 wrap round to offsets 0 and 1.
    EXPECT_EQ(romBuffer[kRomSize - 2], 0xD4);
    EXPECT_EQ(romBuffer[kRomSize - 1], 0xC3);
    EXPECT_EQ(romBuffer[0], 0xB2);
    EXPECT_EQ(romBuffer[1], 0xA1);
}

TEST_F(GbaCheatTest, EmptyRunsClearTheHookAndUndoSlots) {
    romBuffer[0x200] = 0x11;
    addLines({{112, kHookSite, 0}, {15, 0, 0x100}, {-1, 0, 0, 0xBEEF}});
    applyGbaCheats(0, 0);
    EXPECT_EQ(cheatMasterAddress, kHookSite);
    // Removes the lines without restoring, so the hook address and the patched halfword are still
    // in place. The next pass has to clear them even though the table is empty.
    removeAllGbaCheats(false);
    EXPECT_EQ(applyGbaCheats(0, 0), 0);
    EXPECT_EQ(cheatMasterAddress, 0u);
    EXPECT_EQ(romBuffer[0x200], 0x11);
}

// The old value is taken when a code is added, so the bytes are planted first.
TEST_F(GbaCheatTest, RemovingWithRestorePutsOldValuesBack) {
    iramBuffer[0x10] = 0x33;
    iramBuffer[0x20] = 0x44;
    addGbaRawCheat("03000010:99", "");
    addGbaRawCheat("03000020:99", "");
    applyGbaCheats(0, 0);
    EXPECT_EQ(iramBuffer[0x10], 0x99);
    // Restoring writes 0x33 back and closes the gap: the second line moves to index 0, which is
    // why index 0 is removed again below.
    removeGbaCheat(0, true);
    EXPECT_EQ(iramBuffer[0x10], 0x33);
    ASSERT_EQ(gbaCheatCount, 1);
    EXPECT_STREQ(gbaCheatTable[0].codeText, "03000020:99");
    removeGbaCheat(0, false);
    EXPECT_EQ(iramBuffer[0x20], 0x99);
    EXPECT_EQ(gbaCheatCount, 0);
}

// The program copies what it reads at 0x02000000 to 0x03000020. The byte falls back to 0 once
// cheats are off, so the cheat has to be written anew for the program to keep seeing it.
TEST_F(GbaCheatTest, ARawCodeChangesWhatTheProgramReadsAfterVBlank) {
    loadProgramFile("cheat_counter.gba");
    runFrames(3);
    EXPECT_EQ(iramBuffer[0x20], 0) << "nothing but a cheat sets the byte";
    addGbaRawCheat("02000000:5A", "");
    runFrames(2);
    EXPECT_EQ(iramBuffer[0x20], 0x5A);
    cheatsEnabled = 0;
    runFrames(2);
    EXPECT_EQ(iramBuffer[0x20], 0) << "the switch stops the engine";
}

TEST_F(GbaCheatTest, AMasterCodeRunsTheCheatsAtItsHookAddress) {
    loadProgramFile("cheat_counter.gba");
    // The low 24 bits of the hook address, 0x50, index the ROM image. If a change to the test
    // program moved hook_site, this check would stop the test before the visit counts went wrong.
    ASSERT_EQ(readLe32(romBuffer + (kHookSite & 0xFFFFFF)), 0xE12FFF1Eu) << "bx lr at hook_site";
    // Adds 1 to a halfword in each engine pass, which makes the halfword a count of passes.
    addLines({{32, 0x03000040, 1}});
    runFrames(3);
    // The start-up frames may hold a different number of passes, so only the difference over one
    // later frame is checked.
    u32 before = readLe16(iramBuffer + 0x40);
    runFrames(1);
    EXPECT_EQ(readLe16(iramBuffer + 0x40) - before, 1u) << "once per frame at VBlank";
    clearCheats();
    addLines({{112, kHookSite, 0}, {32, 0x03000040, 1}});
    runFrames(2);
    // Read again because clearCheats leaves the counter in IWRAM alone, and the two frames just
    // run have raised it.
    before = readLe16(iramBuffer + 0x40);
    runFrames(1);
    EXPECT_EQ(readLe16(iramBuffer + 0x40) - before, 4u) << "and at each of three hook visits";
}

TEST_F(GbaCheatTest, StatesCarryTheCheatsAndReplayTheRun) {
    loadProgramFile("cheat_counter.gba");
    addLines({{112, kHookSite, 0}, {32, 0x03000040, 1}, {31, 0, 100}});
    addGbaRawCheat("03000050:12345678", "word");
    runFrames(2);
    // A press and a release by direct call turn slow motion on, so the saved state includes a
    // switched-on delay. The pass counter rises by these two passes too, before the state is
    // saved.
    applyGbaCheats(0, 4);
    applyGbaCheats(0, 0); // slow motion on
    runFrames(2);
    // Zero-filled and of equal size, so the comparison of the two buffers below also holds for the
    // bytes behind the state.
    std::vector<u8> a(4 << 20), b(4 << 20);
    ASSERT_TRUE(gbaSaveStateToMemory(a.data(), int(a.size())));
    std::vector<GBACheatEntry> table(gbaCheatTable, gbaCheatTable + kMaxGbaCheats);
    const s32 count = gbaCheatCount;
    std::vector<u32> reference;
    for (int i = 0; i < 6; i++) {
        runFrames(1);
        // Packs the pass counter into the low 16 bits and the byte at 0x10 above it, so one number
        // per frame covers both.
        reference.push_back(readLe16(iramBuffer + 0x40) | u32(iramBuffer[0x10]) << 16);
    }
    // Without this the table and hook address could simply be left over from before the load.
    clearCheats();
    ASSERT_TRUE(gbaLoadStateFromMemory(a.data(), int(a.size())));
    EXPECT_EQ(gbaCheatCount, count);
    EXPECT_EQ(std::memcmp(gbaCheatTable, table.data(), sizeof gbaCheatTable), 0);
    EXPECT_EQ(cheatMasterAddress, kHookSite);
    ASSERT_TRUE(gbaSaveStateToMemory(b.data(), int(b.size())));
    EXPECT_EQ(a, b) << "a state saved right after a load equals it";
    for (int i = 0; i < 6; i++) {
        runFrames(1);
        EXPECT_EQ(readLe16(iramBuffer + 0x40) | u32(iramBuffer[0x10]) << 16, reference[size_t(i)])
            << "frame " << i;
    }
}

// ---- List files --------------------------------------------------------------------------

std::vector<u8> oldListFile(int count) {
    // The old layout has a header of version 1, type 0 and count, then 80 bytes for each line in
    // use. That is 4 bytes less than the 84 of a current entry, and fields not set below stay
    // zero, including the code text.
    std::vector<u8> f(12 + 80 * size_t(count));
    putLe32(f, 0, 1);
    putLe32(f, 4, 0);
    putLe32(f, 8, u32(count));
    for (int i = 0; i < count; i++) {
        const size_t r = 12 + 80 * size_t(i);
        putLe32(f, r + 4, 0);                    // type 0
        putLe32(f, r + 12, 7);                   // enabled, any non-zero value
        putLe32(f, r + 16, 0x02000010 + u32(i)); // address
        putLe32(f, r + 20, 0x40 + u32(i));       // value
    }
    return f;
}

TEST_F(GbaCheatTest, ListFilesRoundTripByteForByte) {
    const std::string path = cheatTestPath("round.clt");
    addGbaRawCheat("02000000:0A", "first");
    addGbaRawCheat("03000000:0A0B", "second");
    addLines({{112, kHookSite, 0}});
    // Written straight into the table, so the file has to carry a switched-off line as well.
    gbaCheatTable[1].enabled = 0;
    ASSERT_TRUE(saveGbaCheatList(path.c_str()));
    const std::vector<u8> saved = readBytes(path);
    // The header and all 100 entries of 84 bytes are written, although only three are in use.
    ASSERT_EQ(saved.size(), 12u + 8400u);
    std::vector<GBACheatEntry> table(gbaCheatTable, gbaCheatTable + kMaxGbaCheats);
    clearCheats();
    ASSERT_TRUE(loadGbaCheatList(path.c_str()));
    EXPECT_EQ(gbaCheatCount, 3);
    EXPECT_EQ(std::memcmp(gbaCheatTable, table.data(), sizeof gbaCheatTable), 0);
    ASSERT_TRUE(saveGbaCheatList(path.c_str()));
    EXPECT_EQ(readBytes(path), saved);
    std::filesystem::remove(path);
}

TEST_F(GbaCheatTest, OldListsAndBadListsLoadAsTheyShould) {
    const std::string path = cheatTestPath("old.clt");
    ASSERT_TRUE(writeBytes(path, oldListFile(3)));
    ASSERT_TRUE(loadGbaCheatList(path.c_str()));
    ASSERT_EQ(gbaCheatCount, 3);
    // Old records hold one address, which must fill both rawAddress and address. For index 2 that
    // is 0x02000010 + 2, and the value is 0x40 + 2; the stored 7 for enabled becomes 1.
    EXPECT_EQ(gbaCheatTable[2].rawAddress, 0x02000012u);
    EXPECT_EQ(gbaCheatTable[2].address, 0x02000012u);
    EXPECT_EQ(gbaCheatTable[2].enabled, 1);
    EXPECT_STREQ(gbaCheatTable[2].codeText, "02000012:42") << "rebuilt from the type";

    // Taken while the good list is loaded. Unlike the Game Boy lists, which end up empty, a bad
    // file here must leave these three lines unchanged.
    std::vector<GBACheatEntry> table(gbaCheatTable, gbaCheatTable + kMaxGbaCheats);
    const struct {
        const char* name;
        std::vector<u8> file;
        int errorId;
    } bad[] = {
        {"version 2",
         [] {
             auto f = oldListFile(1);
             putLe32(f, 0, 2);
             return f;
         }(),
         31},
        {"type 5",
         [] {
             auto f = oldListFile(1);
             putLe32(f, 4, 5);
             return f;
         }(),
         32},
        {"count 101",
         [] {
             auto f = oldListFile(1);
             putLe32(f, 8, 101);
             return f;
         }(),
         0},
        {"negative count",
         [] {
             auto f = oldListFile(1);
             putLe32(f, 8, 0xFFFFFFFF);
             return f;
         }(),
         0},
        {"short record",
         [] {
             auto f = oldListFile(2);
             // One byte short, so the first record is whole and the second is not; the first must
             // not get into the table either.
             f.resize(f.size() - 1);
             return f;
         }(),
         0},
        {"short table",
         [] {
             auto f = oldListFile(0);
             // With type 1 the file has to hold the full table even when the count is 0, so 100
             // bytes are too few.
             putLe32(f, 4, 1);
             f.resize(100);
             return f;
         }(),
         0},
        {"empty", {}, 0},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        resetHeadlessShell();
        ASSERT_TRUE(writeBytes(path, c.file));
        EXPECT_FALSE(loadGbaCheatList(path.c_str()));
        EXPECT_EQ(gbaCheatCount, 3) << "the table is as it was";
        EXPECT_EQ(std::memcmp(gbaCheatTable, table.data(), sizeof gbaCheatTable), 0);
        if (c.errorId) {
            ASSERT_EQ(headlessShell.errorIds.size(), 1u);
            EXPECT_EQ(headlessShell.errorIds[0], c.errorId);
        }
    }
    EXPECT_FALSE(loadGbaCheatList(cheatTestPath("missing.clt").c_str()));
    std::filesystem::remove(path);
}

TEST_F(GbaCheatTest, SavingKeepsTheOldFileWhenTheWriteFails) {
    const std::string empty = cheatTestPath("empty.clt");
    // Returns true although there is nothing to write.
    EXPECT_TRUE(saveGbaCheatList(empty.c_str()));
    EXPECT_FALSE(std::filesystem::exists(empty)) << "an empty table writes no file";

    addGbaRawCheat("02000000:0A", "");
    EXPECT_FALSE(saveGbaCheatList("/nonexistent-folder/x.clt"));
    // A folder in the file's place cannot be replaced; nothing is left beside it.
    const std::string folder = cheatTestPath("folder.clt");
    // The inner folder makes the target a folder that is not empty, so a file cannot take its
    // place; it must also survive the attempt.
    std::filesystem::create_directories(folder + "/keep");
    EXPECT_FALSE(saveGbaCheatList(folder.c_str()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/keep"));
    // Looks for names that continue the target's name with a dot, as a temporary file left beside
    // it would.
    for (const auto& entry : std::filesystem::directory_iterator(::testing::TempDir()))
        EXPECT_EQ(entry.path().string().find(folder + "."), std::string::npos) << entry.path();
    std::filesystem::remove_all(folder);
}

TEST_F(GbaCheatTest, MutatedListFilesNeverHarmTheTable) {
    const std::string path = cheatTestPath("fuzz.clt");
    addGbaRawCheat("02000000:0A", "keep");
    ASSERT_TRUE(saveGbaCheatList(path.c_str()));
    const std::vector<u8> current = readBytes(path);
    // Both layouts are mutated, because old and current files are read in different ways.
    std::vector<std::vector<u8>> inputs = mutationsOf(current, 400, 21);
    for (auto& m : mutationsOf(oldListFile(4), 400, 22))
        inputs.push_back(m);
    for (const auto& input : inputs) {
        clearCheats();
        // Set up again for each input, since an accepted file replaces the line and the next
        // refusal needs a known table to compare with.
        addGbaRawCheat("02000000:0A", "keep");
        std::vector<GBACheatEntry> table(gbaCheatTable, gbaCheatTable + kMaxGbaCheats);
        ASSERT_TRUE(writeBytes(path, input));
        if (!loadGbaCheatList(path.c_str())) {
            ASSERT_EQ(gbaCheatCount, 1);
            ASSERT_EQ(std::memcmp(gbaCheatTable, table.data(), sizeof gbaCheatTable), 0);
            continue;
        }
        ASSERT_GE(gbaCheatCount, 0);
        ASSERT_LE(gbaCheatCount, kMaxGbaCheats);
        // Covers the unused entries too, because a file fills the whole table. A length below the
        // field size proves that the terminator lies inside the field.
        for (const GBACheatEntry& e : gbaCheatTable) {
            ASSERT_LT(std::strlen(e.codeText), sizeof e.codeText);
            ASSERT_LT(std::strlen(e.description), sizeof e.description);
        }
    }
    std::filesystem::remove(path);
}

} // namespace
