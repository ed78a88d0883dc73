/*
 * Drives cheat entry, the cheat lists, the memory search, code file import and the cheat menu
 * commands without a window, and checks what the user would see. Codes go in as pasted text or as
 * a filled form, land in global tables, and are read back as list rows; complaints are collected
 * in headlessShell by message id and text. A search first needs blocks bound to the running
 * machine's memory, then narrows a bitmap of candidates and lists what is left. The tables,
 * cheatSearchData, romLoaded and machineKind are globals that outlive a test, so the fixtures
 * clear or restore them around each one.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/cheat_commands.h"
#include "app/cheat_dialogs.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/game_files.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "recording_hooks.h"
#include "services/cheats.h"
#include "shell_fixture.h"

namespace {

// The tables belong to the process, so codes from one test would show up in the next. Besides the
// entries this resets what code entry can carry over: the master address, the ROM patch slots, a
// half-read CodeBreaker sequence and the device key pointer. Tests also call it between cases to
// make index 0 the code just added.
void clearCheatTables() {
    std::memset(gbaCheatTable, 0, sizeof gbaCheatTable);
    gbaCheatCount = 0;
    cheatMasterAddress = 0;
    std::memset(romPatchSlots, 0, sizeof romPatchSlots);
    codeBreakerPendingLines = 0;
    cheatDeviceKeys = &defaultCheatDeviceKeys;
    std::memset(gbCheatTable, 0, sizeof gbCheatTable);
    removeAllGbCheats();
}

std::vector<std::string> gbaCodes() {
    std::vector<std::string> codes;
    for (const CheatListRow& r : gbaCheatListRows())
        codes.push_back(r.code);
    return codes;
}

std::vector<std::string> gbCodes() {
    std::vector<std::string> codes;
    for (const CheatListRow& r : gbCheatListRows())
        codes.push_back(r.code);
    return codes;
}

// The shell's preferences over the fake file system, with empty cheat tables.
class CheatDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Errors recorded by an earlier test are dropped here, so a test can compare the whole
        // error list and not just its tail.
        resetHeadlessShell();
        clearCheatTables();
    }
    void TearDown() override {
        clearCheatTables();
        ShellTest::TearDown();
    }
};

// A running GBA program, for the codes that read memory and for the search.
class CheatGbaMachineTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        clearCheatTables();
        // Both globals are saved before the program is loaded and before they are overwritten, so
        // TearDown puts back the values from outside the test.
        savedLoaded = romLoaded, savedKind = machineKind;
        loadProgramFile("cheat_counter.gba");
        romLoaded = 1, machineKind = 0;
    }
    void TearDown() override {
        // The search blocks hold pointers into the machine's memory, so they are dropped before
        // the base fixture takes the machine down.
        clearCheatSearch();
        clearCheatTables();
        romLoaded = savedLoaded, machineKind = savedKind;
        GbaMachineTest::TearDown();
    }
    void runFrames(int n) {
        for (int i = 0; i < n; i++)
            activeMachine.runFrame(activeMachine.ticksPerCall);
    }
    int savedLoaded = 0, savedKind = 0;
};

// Unlike the GBA fixture, this one loads no program in SetUp: each test calls load() itself,
// because the block sizes depend on whether the cartridge is a colour one.
class CheatGbMachineTest : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        savedLoaded = romLoaded, savedKind = machineKind;
    }
    void TearDown() override {
        clearCheatSearch();
        romLoaded = savedLoaded, machineKind = savedKind;
        GbMachineTest::TearDown();
    }
    // A cartridge with 32 KB of RAM (MBC1, RAM code 3), colour or not.
    void load(bool colour) {
        // The last argument is the colour flag of the header: 0x80 marks a colour cartridge, 0x00
        // a plain one. The RAM size is the same for both, so differences between the cases come
        // from the model alone.
        ASSERT_TRUE(loadImage(makeGbImage(0x03, 0, 3, colour ? 0x80 : 0x00)));
        romLoaded = 1, machineKind = 1;
    }
    int savedLoaded = 0, savedKind = 0;
};

// Leaves exactly the given block offsets as candidates.
void keepOnly(const std::vector<std::pair<int, s32>>& offsets) {
    // The candidate bitmap has one bit per byte of the block, so its length is the size divided by
    // 8, rounded up. A block that is absent on this model has no bitmap and is skipped.
    for (s32 b = 0; b < cheatSearchData.count; b++) {
        CheatSearchBlock& block = cheatSearchData.blocks[b];
        if (block.candidates) std::memset(block.candidates, 0, size_t(block.size + 7) / 8);
    }
    // Offset p lives in byte p / 8 at bit p % 8: 0x3456 sets bit 6 of byte 0x68A. Nothing is
    // checked here, so the block must exist and the offset must be below its size.
    for (const auto& [b, p] : offsets)
        cheatSearchData.blocks[b].candidates[p >> 3] |= u8(1 << (p & 7));
}

} // namespace

TEST(CheatTokenizer, RunsOfDelimitersGiveNoEmptyPieces) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"  a\t\tbc \n", {"a", "bc"}},
        {"", {}},
        {" \r\n\t ", {}},
        {"x", {"x"}},
        {"02000000:0A\r\n02000001:0B", {"02000000:0A", "02000001:0B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StringTokenizer t(c.text, " \t\n\r");
        std::vector<std::string> got;
        // Every piece is copied into a string before the next call, so the comparison does not
        // depend on how long the returned pointer stays valid.
        while (const char* piece = t.nextToken())
            got.push_back(piece);
        EXPECT_EQ(got, c.pieces);
        // Asking again after the end must keep returning null and not start over.
        EXPECT_EQ(t.nextToken(), nullptr);
    }
}

TEST(CheatTokenizer, DescriptionsFitTheirFieldWithoutCuttingACharacter) {
    // The limit is 31 bytes because the table's description field also needs a terminating zero.
    // The three inputs are one well over the limit, one exactly on it, and one where the limit
    // falls inside a character: 30 + 2 bytes is 32, and a plain cut at 31 would leave a lone 0xC3.
    EXPECT_EQ(cheatDescription(std::string(40, 'd')), std::string(31, 'd'));
    EXPECT_EQ(cheatDescription(std::string(31, 'd')), std::string(31, 'd'));
    // 30 bytes and a two-byte character: the character does not fit and goes whole.
    EXPECT_EQ(cheatDescription(std::string(30, 'd') + "\xc3\xa9"), std::string(30, 'd'));
}

TEST_F(CheatGbaMachineTest, PastedCodesBecomeOneEntryEach) {
    addCheatCodes(CHEAT_ENTRY_RAW, "02000000:0a\r\n02000001:0B", "two");
    // The lower-case digits come back in upper case, and both entries carry the description given
    // once for the whole paste.
    EXPECT_EQ(gbaCodes(), (std::vector<std::string>{"02000000:0A", "02000001:0B"}));
    EXPECT_EQ(gbaCheatListRows()[1].description, "two");

    // Halves pair up: 8 + 4 digits are one CodeBreaker code, as are 12 digits written whole.
    clearCheatTables();
    addCheatCodes(CHEAT_ENTRY_CODEBREAKER, "9266FA6C 97BD\nae44960e2dd6", "");
    // However the digits were split or cased on input, the list shows them as 8 and 4 digits in
    // upper case.
    EXPECT_EQ(gbaCodes(), (std::vector<std::string>{"9266FA6C 97BD", "AE44960E 2DD6"}));
    EXPECT_EQ(gbaCheatTable[0].origin, kGbaCheatOriginCodeBreaker);

    // A 16-digit code whole is a version 1 code; in two halves a version 3 one.
    const struct {
        const char* text;
        s32 origin;
    } devices[] = {{"502F4DE975D4B6CA", kGbaCheatOriginGameSharkV1},
                   {"502F4DE9 75D4B6CA", kGbaCheatOriginGameSharkV3}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.text);
        clearCheatTables();
        addCheatCodes(CHEAT_ENTRY_GAMESHARK, d.text, "");
        ASSERT_EQ(gbaCheatCount, 1);
        EXPECT_EQ(gbaCheatTable[0].origin, d.origin);
    }

    // A half left at the end, or only blanks: nothing, and nothing to say.
    clearCheatTables();
    // The error list is emptied first, so the check below covers just the two calls that follow.
    resetHeadlessShell();
    addCheatCodes(CHEAT_ENTRY_GAMESHARK, "502F4DE9", "");
    addCheatCodes(CHEAT_ENTRY_RAW, " \r\n ", "");
    EXPECT_EQ(gbaCheatCount, 0);
    EXPECT_TRUE(headlessShell.errorIds.empty());

    // A bad code is reported and the next one still goes in.
    addCheatCodes(CHEAT_ENTRY_RAW, "0E000000:01 02000000:01", std::string(40, 'x'));
    // Exactly one error is expected for two codes: the refused address does not stop the loop over
    // the pieces. The 40-character description goes in with the good code, cut to 31.
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{30});
    EXPECT_EQ(gbaCodes(), std::vector<std::string>{"02000000:01"});
    EXPECT_EQ(std::strlen(gbaCheatTable[0].description), 31u);
}

TEST_F(CheatGbaMachineTest, ListButtonsActOnEverySelectedRow) {
    addCheatCodes(CHEAT_ENTRY_RAW, "02000010:01 02000011:02 02000012:03 02000013:04", "");
    // Row 1 starts disabled so that the toggle has to work in both directions: rows 0 and 2 turn
    // off, row 1 turns on and row 3 is not named, giving D, E, D, E. Index 99 lies outside the
    // list and must change nothing.
    disableGbaCheat(1);
    toggleGbaCheats({0, 1, 2, 99});
    const std::vector<CheatListRow> rows = gbaCheatListRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(std::string(cheatStatusText(rows[0].enabled)) + cheatStatusText(rows[1].enabled) +
                  cheatStatusText(rows[2].enabled) + cheatStatusText(rows[3].enabled),
              "DEDE");
    setGbaCheatEnabled(0, true);
    EXPECT_TRUE(gbaCheatListRows()[0].enabled);
    // The rows are given out of order on purpose. Removing them one by one as listed would shift
    // the later ones: after 2 and 0 are gone, index 1 is the old row 3, and 02000011 would be
    // left. The indices have to mean the rows as they were before the call.
    removeGbaCheats({2, 0, 1}, false);
    EXPECT_EQ(gbaCodes(), std::vector<std::string>{"02000013:04"});
}

TEST_F(CheatGbaMachineTest, RemovingWithRestorePutsTheOldValueBack) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        // The byte is set before the code is added and applied, so 0x11 is the old value whichever
        // of the two steps records it. Address 02000100 is offset 0x100 of wramBuffer.
        wramBuffer[0x100] = 0x11;
        addCheatCodes(CHEAT_ENTRY_RAW, "02000100:22", "");
        applyGbaCheats(0, 0);
        ASSERT_EQ(wramBuffer[0x100], 0x22);
        removeGbaCheats({0}, restore);
        EXPECT_EQ(gbaCheatCount, 0);
        // With restore the byte returns to 0x11. Without it the cheat's 0x22 stays in memory, even
        // though the entry is gone.
        EXPECT_EQ(wramBuffer[0x100], restore ? 0x11 : 0x22);
    }
}

TEST_F(CheatDialogTest, GameBoyListActsOnTheMarkedRowOnly) {
    addCheatCodes(CHEAT_ENTRY_GB_GAMESHARK, "01FF30C0 01FE31C0\n01FD32C0", "gs");
    addCheatCodes(CHEAT_ENTRY_GB_GAME_GENIE, "998-00F", "gg");
    // GameShark and Game Genie codes share one list in the order of entry, so a row index counts
    // across both kinds.
    EXPECT_EQ(gbCodes(), (std::vector<std::string>{"01FF30C0", "01FE31C0", "01FD32C0", "998-00F"}));
    toggleGbCheat(1);
    EXPECT_FALSE(gbCheatListRows()[1].enabled);
    EXPECT_TRUE(gbCheatListRows()[0].enabled);
    // Removal closes the gap: the code that was row 1 becomes row 0, which is why the list below
    // starts with 01FE31C0.
    removeGbCheatAt(0);
    removeGbCheatAt(7); // outside: ignored, no message
    EXPECT_TRUE(headlessShell.errorIds.empty());
    EXPECT_EQ(gbCodes(), (std::vector<std::string>{"01FE31C0", "01FD32C0", "998-00F"}));
    removeAllGbCheatsFromList();
    EXPECT_TRUE(gbCheatListRows().empty());

    EXPECT_FALSE(readCheatsRestore());
    writeCheatsRestore(true);
    // The text of the preferences is checked as well as the value read back, since the key's name
    // and its 1 are what an existing settings file contains.
    EXPECT_NE(ini().find("cheatsRestore=1"), std::string::npos);
    EXPECT_TRUE(readCheatsRestore());
}

TEST_F(CheatDialogTest, AddCheatChecksAddressAlignmentAndValue) {
    // The limits are tested from both sides: 03007fff is the last byte of the 32 KB internal RAM
    // and 03008000 the first one past it. Text that is no number reads as address 0, which is
    // refused and shown as 00000000. An accepted value is padded to its size, so 1 becomes 01 in 8
    // bits, while -1 in 32 bits becomes ffffffff and decimal 4660 becomes 1234.
    const struct {
        const char* address;
        int size, format;
        const char* value;
        int errorId;        // -1: added
        const char* result; // the code text, or the message
    } cases[] = {
        {"02000001", CHEAT_SIZE_16, CHEAT_HEX, "1", 60, "Misaligned half-word address: 02000001"},
        {"02000001", CHEAT_SIZE_8, CHEAT_HEX, "1", -1, "02000001:01"},
        {"02000002", CHEAT_SIZE_32, CHEAT_HEX, "1", 61, "Misaligned word address: 02000002"},
        {"03008000", CHEAT_SIZE_8, CHEAT_HEX, "1", 59, "Invalid address: 03008000"},
        {"03007fff", CHEAT_SIZE_8, CHEAT_HEX, "1", -1, "03007fff:01"},
        {"0203ffff", CHEAT_SIZE_8, CHEAT_HEX, "1F", -1, "0203ffff:1f"},
        {"nothing", CHEAT_SIZE_8, CHEAT_HEX, "1", 59, "Invalid address: 00000000"},
        {"02000000", CHEAT_SIZE_8, CHEAT_HEX, "", 62, "Value cannot be empty"},
        {"02000000", CHEAT_SIZE_8, CHEAT_HEX, "zz", 62, "Value cannot be empty"},
        {"02000000", CHEAT_SIZE_8, CHEAT_SIGNED, "ten", 62, "Value cannot be empty"},
        {"02000000", CHEAT_SIZE_32, CHEAT_SIGNED, "-1", -1, "02000000:ffffffff"},
        {"02000000", CHEAT_SIZE_16, CHEAT_UNSIGNED, "4660", -1, "02000000:1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.value);
        clearCheatTables();
        resetHeadlessShell();
        // The form is built anew for each case and then overwritten field by field, so the stored
        // size and format preferences do not influence the outcome.
        AddCheatForm form = initialAddGbaCheatForm(0);
        form.address = c.address;
        form.size = c.size;
        form.format = c.format;
        form.value = c.value;
        form.description = std::string(32, 'q');
        EXPECT_EQ(addGbaCheatFromForm(form), c.errorId < 0);
        if (c.errorId < 0) {
            EXPECT_EQ(gbaCodes(), std::vector<std::string>{c.result});
            // The size choice is stored unchanged as the entry's type, so the CHEAT_SIZE constants
            // have to keep matching the type numbers of the table.
            EXPECT_EQ(gbaCheatTable[0].type, c.size);
            EXPECT_EQ(gbaCheatTable[0].origin, kGbaCheatOriginDialog);
            EXPECT_EQ(std::string(gbaCheatTable[0].description), std::string(31, 'q'));
        } else {
            EXPECT_EQ(gbaCheatCount, 0);
            EXPECT_EQ(headlessShell.errorIds, std::vector<int>{c.errorId});
            EXPECT_EQ(headlessShell.errors.back(), c.result);
        }
    }
}

TEST_F(CheatDialogTest, AddCheatChoicesAreStoredAtOnce) {
    AddCheatForm form = initialAddGbaCheatForm(0x02000010);
    EXPECT_EQ(form.size, CHEAT_SIZE_8);
    EXPECT_EQ(form.format, CHEAT_HEX);
    EXPECT_EQ(form.address, "02000010");
    EXPECT_TRUE(form.addressGiven);
    // The second argument selects the machine, false for GBA and true for Game Boy, and each has
    // its own stored choice. The choice goes to the preferences without the form being submitted,
    // which is why a newly built form already shows it.
    chooseAddCheatSize(form, false, CHEAT_SIZE_32);
    chooseAddCheatFormat(form, true, CHEAT_SIGNED);
    EXPECT_EQ(initialAddGbaCheatForm(0).size, CHEAT_SIZE_32);
    EXPECT_FALSE(initialAddGbaCheatForm(0).addressGiven);
    EXPECT_EQ(initialAddGbCheatForm(0x2D123, true).format, CHEAT_SIGNED);
    // The bank sits above the low 16 bits: 0x2D123 is bank 2, address D123. The form shows the
    // address part padded to eight digits.
    EXPECT_EQ(initialAddGbCheatForm(0x2D123, true).address, "02:0000d123");
    // The search reads the same keys.
    EXPECT_EQ(readCheatSearchForm(false).size, CHEAT_SIZE_32);
    // Assigning the whole text also drops the choices stored above. A stored number that names no
    // size, here 7, must not reach the form: it falls back to 8 bits.
    ini() = "[preferences]\ncheatsSizeType=7\ngbCheatsValueType=5\n";
    EXPECT_EQ(initialAddGbaCheatForm(0).size, CHEAT_SIZE_8);
    EXPECT_EQ(readCheatSearchForm(true).searchType, 2);
    EXPECT_EQ(readCheatSearchForm(false).searchType, 0);
}

TEST_F(CheatDialogTest, GameBoyCheatsAreOneGameSharkCodePerByte) {
    // A code holds one byte: a type and bank byte, the value, then the address with its low byte
    // first. 1234 at 2:D123 therefore becomes 34 at D123 and 12 at D124, lowest byte first as in
    // memory. The 32-bit case starts at C0FF so that the second byte has to carry into the high
    // address byte: FFC0 is followed by 00C1. The refused values are each just outside their
    // range, such as -129 or hexadecimal 100 for 8 bits, or are empty.
    const struct {
        u32 bankAddress;
        int size, format;
        const char* value;
        std::vector<std::string> codes; // empty: refused
    } cases[] = {
        {0x2D123, CHEAT_SIZE_16, CHEAT_HEX, "1234", {"923423D1", "921224D1"}},
        {0x0C0FF,
         CHEAT_SIZE_32,
         CHEAT_HEX,
         "11223344",
         {"0144FFC0", "013300C1", "012201C1", "011102C1"}},
        {0x0C000, CHEAT_SIZE_8, CHEAT_SIGNED, "-1", {"01FF00C0"}},
        {0x0C000, CHEAT_SIZE_8, CHEAT_SIGNED, "-129", {}},
        {0x0C000, CHEAT_SIZE_8, CHEAT_HEX, "100", {}},
        {0x0C000, CHEAT_SIZE_16, CHEAT_UNSIGNED, "65536", {}},
        {0x0C000, CHEAT_SIZE_8, CHEAT_UNSIGNED, "-1", {}},
        {0x0C000, CHEAT_SIZE_8, CHEAT_HEX, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        clearCheatTables();
        resetHeadlessShell();
        AddCheatForm form = initialAddGbCheatForm(c.bankAddress, true);
        form.size = c.size;
        form.format = c.format;
        form.value = c.value;
        form.description = "life";
        EXPECT_EQ(addGbCheatFromForm(form, c.bankAddress), !c.codes.empty());
        // The range check has to come before the first code is added; otherwise a refused value
        // could leave part of a multi-byte cheat in the table.
        EXPECT_EQ(gbCodes(), c.codes) << "a refused value adds no code at all";
        if (c.codes.empty()) {
            EXPECT_EQ(headlessShell.errorIds.size(), 1u);
        } else {
            EXPECT_TRUE(headlessShell.errorIds.empty());
            EXPECT_EQ(gbCheatListRows()[0].description, "life");
        }
    }
}

TEST_F(CheatGbaMachineTest, SearchFindsTheProgramsCounter) {
    runFrames(2);
    ASSERT_TRUE(startCheatSearch(false));
    // A GBA search covers two blocks, work RAM and the 32 KB internal RAM, and reads the machine's
    // own buffers instead of copies of them.
    ASSERT_EQ(cheatSearchData.count, 2);
    EXPECT_EQ(cheatSearchData.blocks[0].memory, wramBuffer);
    EXPECT_EQ(cheatSearchData.blocks[1].baseAddress, 0x03000000u);
    EXPECT_EQ(cheatSearchData.blocks[1].size, 0x8000);

    CheatSearchForm form;
    form.size = CHEAT_SIZE_16;
    form.compare = SEARCH_GT;
    form.updates = true;
    std::vector<CheatSearchResult> rows;
    // Each round runs one more frame and keeps the 16-bit locations that have grown, so a location
    // must have increased in all three rounds to survive.
    for (int i = 0; i < 3; i++) {
        runFrames(1);
        ASSERT_TRUE(runCheatSearch(form, false, rows));
    }
    // The expected value is taken straight from internal RAM, low byte first, with no frame run
    // since the last search. Running one in between would let the counter move on and the equality
    // search below miss it.
    const u16 counter = u16(iramBuffer[0x10] | iramBuffer[0x11] << 8);
    // From here the memory is compared with the typed value instead of its earlier contents. The
    // value is written as hexadecimal without a prefix, matching the form's format at this point.
    form.searchType = 1;
    form.compare = SEARCH_EQ;
    char value[8];
    std::snprintf(value, sizeof value, "%x", counter);
    form.value = value;
    ASSERT_TRUE(runCheatSearch(form, false, rows));
    bool found = false;
    for (const CheatSearchResult& r : rows) {
        EXPECT_EQ(r.itemData % 2, 0u) << "16-bit results sit at even offsets";
        // For the GBA, itemData is the full address, so offset 0x10 of the second block appears as
        // 0x03000010.
        if (r.itemData != 0x03000010) continue;
        found = true;
        EXPECT_EQ(r.address, "03000010");
        char shown[8];
        std::snprintf(shown, sizeof shown, "%04x", counter);
        EXPECT_EQ(r.newValue, shown);
    }
    EXPECT_TRUE(found);

    // The format re-formats the same candidates; signed values are sign-extended.
    form.format = CHEAT_UNSIGNED;
    const std::vector<CheatSearchResult> again = listCheatSearchResults(form, false, false);
    ASSERT_EQ(again.size(), rows.size());

    // A search that leaves nothing says so and starts again over every location.
    resetHeadlessShell();
    form.format = CHEAT_HEX;
    // No byte can be greater than this value, so the search is certain to empty the candidates
    // whatever the program has in memory.
    form.value = "ffff";
    form.compare = SEARCH_GT;
    form.size = CHEAT_SIZE_8;
    ASSERT_TRUE(runCheatSearch(form, false, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{125});
    // Every byte is a candidate again: 0x40000 of work RAM plus 0x8000 of internal RAM.
    EXPECT_EQ(countCheatSearchResults(cheatSearchData, CHEAT_SIZE_8), 0x48000u);

    // An empty or unreadable number searches nothing.
    for (const char* text : {"", "zz"}) {
        // This is a refusal, unlike the empty result above: the call returns false, with a
        // different message.
        resetHeadlessShell();
        form.value = text;
        EXPECT_FALSE(runCheatSearch(form, false, rows));
        EXPECT_EQ(headlessShell.errorIds, std::vector<int>{58});
    }
}

TEST_F(CheatGbaMachineTest, SearchListsAtMostFourThousandResults) {
    ASSERT_TRUE(startCheatSearch(false));
    CheatSearchForm form;
    for (int n : {4000, 4001}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<int, s32>> offsets;
        // The offsets alternate between the two blocks, so 4001 of them are 2001 in the first and
        // 2000 in the second. Neither block is over the limit alone; the count has to be taken
        // over both.
        for (int i = 0; i < n; i++)
            offsets.push_back({i % 2, i / 2});
        keepOnly(offsets);
        resetHeadlessShell();
        const auto rows = listCheatSearchResults(form, false, true);
        if (n == 4000) {
            EXPECT_EQ(rows.size(), 4000u);
            EXPECT_TRUE(headlessShell.errorIds.empty());
        } else {
            // One result too many gives an empty list and a message with the count, not the first
            // 4000 rows.
            EXPECT_TRUE(rows.empty());
            EXPECT_EQ(headlessShell.errorIds, std::vector<int>{57});
            EXPECT_EQ(headlessShell.errors.back().substr(0, 25), "Search produced 4001 resu");
        }
    }
}

TEST_F(CheatGbaMachineTest, SearchNeverRunsOverAnotherMachinesMemory) {
    ASSERT_TRUE(startCheatSearch(false));
    // Just the machine number changes here, while the blocks still point at GBA memory. Both the
    // GBA and the Game Boy form of the search must refuse to touch them.
    machineKind = 1;
    EXPECT_FALSE(startCheatSearch(false));
    EXPECT_FALSE(startCheatSearch(true));
    std::vector<CheatSearchResult> rows;
    EXPECT_FALSE(runCheatSearch(CheatSearchForm{}, false, rows));
    EXPECT_TRUE(listCheatSearchResults(CheatSearchForm{}, false, true).empty());
    machineKind = 0;
    // The kind matches again, but with no game loaded the search still refuses.
    romLoaded = 0;
    EXPECT_FALSE(runCheatSearch(CheatSearchForm{}, false, rows));

    // A new game cleared the search: Search says there is nothing left and starts again.
    romLoaded = 1;
    clearCheatSearch();
    resetHeadlessShell();
    EXPECT_TRUE(runCheatSearch(CheatSearchForm{}, false, rows));
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{125});
    EXPECT_EQ(countCheatSearchResults(cheatSearchData, CHEAT_SIZE_8), 0x48000u);
}

TEST_F(CheatGbMachineTest, SearchNamesBanksAndAddresses) {
    // Cartridge RAM is split into 8 KB banks shown at A000: offset 0x3456 is bank 1 with 0x1456
    // left over, so b456. Colour work RAM is split into 4 KB banks shown at D000: offset 0x2345 is
    // bank 2, d345. The fixed block starts at C000, and on a plain machine it is 8 KB long, so
    // 0x1234 runs on to d234 in bank 00. itemData is the bank shifted left by 16 plus the address.
    const struct {
        bool colour;
        int block;
        s32 offset;
        const char* address;
        u32 itemData;
    } cases[] = {
        {true, 0, 0x3456, "01:b456", 0x1B456},
        {true, 2, 0x2345, "02:d345", 0x2D345},
        {true, 1, 0x0FFF, "00:cfff", 0x0CFFF},
        {false, 1, 0x1234, "00:d234", 0x0D234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        load(c.colour);
        // Clearing between load and start drops blocks set up for the previous case, whose sizes
        // and buffers may differ.
        clearCheatSearch();
        ASSERT_TRUE(startCheatSearch(true));
        ASSERT_EQ(cheatSearchData.count, 3);
        EXPECT_EQ(cheatSearchData.blocks[0].size, 0x8000);
        EXPECT_EQ(cheatSearchData.blocks[1].size, c.colour ? 0x1000 : 0x2000);
        EXPECT_EQ(cheatSearchData.blocks[2].size, c.colour ? 0x8000 : 0);
        // There are three blocks on either model. On a plain machine the third is kept with size 0
        // and no memory, so block numbers mean the same on both.
        EXPECT_EQ(cheatSearchData.blocks[2].memory == nullptr, !c.colour);
        keepOnly({{c.block, c.offset}});
        const auto rows = listCheatSearchResults(CheatSearchForm{}, true, true);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].address, c.address);
        EXPECT_EQ(rows[0].itemData, c.itemData);
    }
}

TEST_F(CheatGbMachineTest, SearchBlocksFollowTheMachineAfterAReload) {
    load(true);
    ASSERT_TRUE(startCheatSearch(true));
    // Without its own buffer the cartridge RAM is the bus's 8 KB window and no more.
    u8* ram = gbCartRam;
    gbCartRam = nullptr;
    clearCheatSearch();
    ASSERT_TRUE(setUpGbCheatSearchBlocks());
    EXPECT_EQ(cheatSearchData.blocks[0].size, 0x2000);
    gbCartRam = ram;

    // A reload as another model: the blocks take the new sizes and buffers.
    clearCheatSearch();
    ASSERT_TRUE(startCheatSearch(true));
    // The search is deliberately not cleared before this load: the blocks still describe the
    // colour machine until cheatSearchAfterRomOpen binds them again.
    load(false);
    cheatSearchAfterRomOpen(1, true);
    EXPECT_EQ(cheatSearchData.count, 3);
    EXPECT_EQ(cheatSearchData.blocks[0].memory, gbCartRam);
    EXPECT_EQ(cheatSearchData.blocks[1].size, 0x2000);
    EXPECT_EQ(cheatSearchData.blocks[2].memory, nullptr);
    EXPECT_EQ(cheatSearchData.blocks[2].snapshot, nullptr);
    // All locations are candidates after the rebinding: 32 KB of cartridge RAM plus 8 KB of work
    // RAM. The third block must add nothing, and its old snapshot must be gone.
    EXPECT_EQ(countCheatSearchResults(cheatSearchData, CHEAT_SIZE_8), 0x8000u + 0x2000u);
    EXPECT_FALSE(bindGbaCheatSearchBlocks());

    // The counter is static so that the lambda can reach it without a capture, and it is set to 0
    // separately because a static keeps its value if the test is repeated in one process.
    static int closes = 0;
    closes = 0;
    closeCheatSearchWindows = [] { closes++; };
    cheatSearchAfterRomOpen(1, false);
    cheatSearchAfterRomOpen(0, false);
    closeCheatSearchWindows = nullptr;
    EXPECT_EQ(closes, 1) << "only a change of machine closes the windows";
}

namespace {

// The digits must be 16 characters long, as the file builder cuts them into two halves of 8.
struct SharkGame {
    std::string name;
    std::vector<std::pair<std::string, std::string>> codes; // description, 16 digits
};

// Writes the lowest byte first whatever the host's byte order, so the built files are the same
// everywhere.
void putLe32(std::string& s, u32 v) {
    for (int i = 0; i < 4; i++)
        s += char(v >> (8 * i));
}

// Builds a code file in memory. The signature follows its own length, 14, and the header is padded
// so that the number of games sits at offset 30 and the first game's name length at 34. Names and
// descriptions are preceded by their length. Each code ends in a line count of 2 and two lines of
// 12 bytes: four zero bytes and eight digits. The damaged files below are cut at offsets that
// follow from this layout.
std::string sharkPortFile(const std::vector<SharkGame>& games) {
    std::string f;
    putLe32(f, 14);
    f += "SharkPortCODES";
    f.resize(30, '\0');
    putLe32(f, u32(games.size()));
    for (const SharkGame& g : games) {
        putLe32(f, u32(g.name.size()));
        f += g.name;
        putLe32(f, u32(g.codes.size()));
        for (const auto& [description, digits] : g.codes) {
            putLe32(f, u32(description.size()));
            f += description;
            putLe32(f, 0); // no note
            putLe32(f, 0);
            putLe32(f, 2);
            for (int half = 0; half < 2; half++) {
                f += std::string(4, '\0');
                f += digits.substr(size_t(half) * 8, 8);
            }
        }
    }
    return f;
}

} // namespace

TEST_F(CheatDialogTest, CodeFileGamesAreListedInFileOrder) {
    const std::string file =
        sharkPortFile({{"B", {{"b code", "502F4DE975D4B6CA"}}},
                       {"A", {{"a code", "502F4DE975D4B6CA"}, {"a two", "8791F57420D9F121"}}},
                       {std::string(1023, 'C'), {}}});
    fs.files["/codes/games.spc"] = file;
    std::vector<std::string> names;
    ASSERT_TRUE(readCodeFileGames("/codes/games.spc", names));
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", std::string(1023, 'C')}));

    // Damaged files: only the games that fit the file whole are offered.
    const struct {
        std::string bytes;
        std::vector<std::string> names;
    } damaged[] = {
        {file.substr(0, file.size() - 10), {"B", "A"}}, // C's name cut short
        {file.substr(0, 65 + 12), {}},                  // B's second line missing
        {sharkPortFile({{std::string(1500, 'L'), {}}}), {std::string(1023, 'L')}},
        {sharkPortFile({}), {}},
    };
    for (size_t i = 0; i < std::size(damaged); i++) {
        SCOPED_TRACE(i);
        fs.files["/codes/bad.spc"] = damaged[i].bytes;
        ASSERT_TRUE(readCodeFileGames("/codes/bad.spc", names));
        EXPECT_EQ(names, damaged[i].names);
    }
    std::string huge = file;
    // These are the three low bytes of the first name's length, which becomes 0xFFFFFF. The length
    // has to be checked against the file before it is used to read or to skip ahead.
    huge[34] = char(0xFF), huge[35] = char(0xFF), huge[36] = char(0xFF); // a name past the end
    fs.files["/codes/huge.spc"] = huge;
    ASSERT_TRUE(readCodeFileGames("/codes/huge.spc", names));
    EXPECT_TRUE(names.empty());
    fs.files["/codes/not.spc"] = "SharkPort";
    // False means the file is missing or lacks the full signature. A damaged file that has it
    // returns true with fewer names or none.
    EXPECT_FALSE(readCodeFileGames("/codes/not.spc", names));
    EXPECT_FALSE(readCodeFileGames("/codes/missing.spc", names));
}

TEST_F(CheatDialogTest, CodeFileImportTakesTheChosenGameOrSaysWhyNot) {
    // The import reads the file from disk, the chooser through the shell's file system.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zub_cheat_dialogs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto put = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the import opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        fs.files[path] = bytes;
        return path;
    };
    const std::string games =
        put("games.spc",
            sharkPortFile({{"B", {{"b code", "502F4DE975D4B6CA"}}},
                           {"A", {{"a code", "502F4DE975D4B6CA"}, {"a two", "8791F57420D9F121"}}},
                           {"C", {}}}));
    const int savedKind = machineKind;
    machineKind = 0;

    static int chosen = 0;
    codeFileGameChooser = [](const std::string& path, int count) {
        std::vector<std::string> names;
        // The chooser reads the file by itself, so its list must be as long as the count the
        // import passes in; otherwise an index could point at a different game in each. A is
        // second in the file, so taking the first game by default would fail the test.
        if (!readCodeFileGames(path, names) || int(names.size()) != count) return -2;
        chosen = int(std::find(names.begin(), names.end(), "A") - names.begin());
        return chosen;
    };
    EXPECT_TRUE(importCheatCodeFile(games));
    EXPECT_EQ(chosen, 1);
    // Exactly A's two codes arrive: B's code before them has been stepped over, not imported.
    ASSERT_EQ(gbaCheatCount, 2);
    EXPECT_STREQ(gbaCheatTable[0].description, "a code");
    EXPECT_STREQ(gbaCheatTable[1].description, "a two");

    // Cancelled, or no game at all: nothing imported, and no success claimed.
    clearCheatTables();
    codeFileGameChooser = [](const std::string&, int) { return -1; };
    EXPECT_FALSE(importCheatCodeFile(games));
    EXPECT_EQ(appCore.screenMessages[0].text, "Code file import cancelled");
    codeFileGameChooser = nullptr;
    resetHeadlessShell();
    EXPECT_FALSE(importCheatCodeFile(put("none.spc", sharkPortFile({}))));
    EXPECT_EQ(headlessShell.errorIds, std::vector<int>{0});
    // A single game whose codes run past the end of the file.
    std::string cut = sharkPortFile({{"B", {{"b code", "502F4DE975D4B6CA"}}}});
    // This removes the last four digits of the second line. With a single game no chooser is
    // needed, and the damage must be found before anything is added.
    cut.resize(cut.size() - 4);
    resetHeadlessShell();
    const std::string cutPath = put("cut.spc", cut);
    EXPECT_FALSE(importCheatCodeFile(cutPath));
    EXPECT_EQ(headlessShell.errors,
              std::vector<std::string>{"The code file " + cutPath + " is cut short or damaged."});
    EXPECT_EQ(gbaCheatCount, 0);

    machineKind = savedKind;
    std::filesystem::remove_all(dir);
}

namespace {

// The cheat commands over recording hooks.
class CheatCommandsTest : public CheatDialogTest {
protected:
    void SetUp() override {
        CheatDialogTest::SetUp();
        savedLoaded = romLoaded, savedKind = machineKind, savedCheats = cheatsEnabled;
        // Each test starts with no game loaded and cheats on, whatever ran before. The commands
        // are registered with the recorder's hooks, so dialogs and file choices are written down
        // and answered from recorder fields instead of being shown.
        romLoaded = 0, machineKind = 0, cheatsEnabled = 1;
        addCheatCommands(table, recorder.hooks());
    }
    void TearDown() override {
        romLoaded = savedLoaded, machineKind = savedKind, cheatsEnabled = savedCheats;
        CheatDialogTest::TearDown();
    }
    // The recorder is declared before the table, so it is destroyed after it and outlives the
    // commands that hold its hooks.
    RecordingHooks recorder;
    CommandTable table;
    int savedLoaded = 0, savedKind = 0;
    u8 savedCheats = 1;
};

} // namespace

TEST_F(CheatCommandsTest, GameCommandsWaitForAGame) {
    const int gameCommands[] = {cmd::OldCheatSearch, cmd::ViewCheatList, cmd::LoadCheatList,
                                cmd::SaveCheatList, cmd::ImportSharkCodeFile};
    const int always[] = {cmd::PauseDuringCheatSearch, cmd::AutoSaveLoadCheatList,
                          cmd::DisableAllCheats};
    for (int id : gameCommands) {
        EXPECT_FALSE(table.update(id).enabled) << id;
        // A disabled command must also refuse to run, since execute can be reached without the
        // menu state having been looked at. The empty call list further down confirms that no hook
        // was touched.
        EXPECT_FALSE(table.execute(id)) << id;
    }
    for (int id : always)
        EXPECT_TRUE(table.update(id).enabled) << id;
    EXPECT_TRUE(recorder.calls.empty());
    // Nothing is registered again after this change: the enabled state is worked out from
    // romLoaded each time it is asked for.
    romLoaded = 1;
    for (int id : gameCommands)
        EXPECT_TRUE(table.update(id).enabled) << id;
}

TEST_F(CheatCommandsTest, SwitchesAndDialogs) {
    romLoaded = 1;
    addCheatCodes(CHEAT_ENTRY_GB_GAMESHARK, "01FF30C0", "");
    // Disable All Cheats: checked while cheats are off; the table stays.
    EXPECT_TRUE(table.isCheckable(cmd::DisableAllCheats));
    // The check mark is the inverse of cheatsEnabled, so it starts off. Running the command twice
    // returns to the start, and the code entered above stays in the table throughout.
    EXPECT_FALSE(table.update(cmd::DisableAllCheats).checked);
    table.execute(cmd::DisableAllCheats);
    EXPECT_EQ(cheatsEnabled, 0);
    EXPECT_TRUE(table.update(cmd::DisableAllCheats).checked);
    EXPECT_EQ(gbCheatCount, 1);
    table.execute(cmd::DisableAllCheats);
    EXPECT_EQ(cheatsEnabled, 1);

    table.execute(cmd::AutoSaveLoadCheatList);
    EXPECT_TRUE(appCore.autoSaveCheatList);
    EXPECT_TRUE(table.update(cmd::AutoSaveLoadCheatList).checked);

    // The cheat search is modal exactly when the game is to wait behind it.
    table.execute(cmd::OldCheatSearch);
    // Running this command turns the pause on, so the two searches around it record the same call
    // without and with the modal mark.
    table.execute(cmd::PauseDuringCheatSearch);
    EXPECT_TRUE(table.update(cmd::PauseDuringCheatSearch).checked);
    table.execute(cmd::OldCheatSearch);
    table.execute(cmd::ViewCheatList);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"showCheatSearch", "showCheatSearch modal", "showDialog"}));
    EXPECT_EQ(recorder.dialogs, std::vector<CommandDialog>{CommandDialog::CheatList});
}

TEST_F(CheatCommandsTest, CheatListFilesAndCodeFileImport) {
    romLoaded = 1;
    appCore.loadedRomFileName = "/roms/game.gba";
    table.execute(cmd::LoadCheatList);
    table.execute(cmd::SaveCheatList);
    ASSERT_EQ(recorder.fileChoices.size(), 2u);
    for (const FileChoice& c : recorder.fileChoices) {
        // The suggested name is the loaded game's base name with the list extension, placed in the
        // cheats directory instead of beside the game. Load and save ask with the same settings
        // apart from the save flag.
        EXPECT_EQ(c.initialName, "/prog/cheats/game.clt");
        EXPECT_EQ(c.initialDirectory, "/prog/cheats");
        EXPECT_EQ(c.filterId, 106);
        EXPECT_EQ(c.titleId, 102);
        EXPECT_EQ(c.defaultExtension, "CLT");
        EXPECT_EQ(c.extensions, std::vector<std::string>{".clt"});
    }
    EXPECT_FALSE(recorder.fileChoices[0].save);
    EXPECT_TRUE(recorder.fileChoices[1].save);

    // The list files are the machine's own: written and read back through the commands.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zub_cheat_commands_" + std::to_string(getpid()) + ".clt"))
                                 .string();
    addCheatCodes(CHEAT_ENTRY_RAW, "02000000:01 02000001:02", "kept");
    recorder.file.path = path;
    table.execute(cmd::SaveCheatList);
    // The table is emptied between saving and loading, so the codes found afterwards can only have
    // come from the file.
    clearCheatTables();
    table.execute(cmd::LoadCheatList);
    EXPECT_EQ(gbaCodes(), (std::vector<std::string>{"02000000:01", "02000001:02"}));
    EXPECT_EQ(appCore.screenMessages[0].text, "Loaded cheats");
    std::filesystem::remove(path);

    // The import asks first; Cancel leaves the entered codes untouched.
    for (int kind : {0, 1}) {
        machineKind = kind;
        recorder.fileChoices.clear();
        recorder.questions.clear();
        recorder.file.path = "/codes/missing.gcf";
        recorder.answer = false;
        resetHeadlessShell();
        table.execute(cmd::ImportSharkCodeFile);
        ASSERT_EQ(recorder.fileChoices.size(), 1u);
        const FileChoice& c = recorder.fileChoices[0];
        EXPECT_EQ(c.filterId, kind == 1 ? 113 : 118);
        EXPECT_EQ(c.titleId, 114);
        EXPECT_TRUE(c.initialName.empty() && c.initialDirectory.empty() && c.extensions.empty());
        EXPECT_EQ(recorder.questions, std::vector<std::string>{"Importing a code file will erase "
                                                               "any entered codes. Do you want to "
                                                               "continue?"});
        EXPECT_TRUE(headlessShell.errorIds.empty()) << "cancelled: nothing was read";
        EXPECT_EQ(gbaCheatCount, 2);
        recorder.answer = true;
        table.execute(cmd::ImportSharkCodeFile);
        EXPECT_EQ(headlessShell.errorIds, std::vector<int>{6});
    }
    // An empty path stands for a cancelled file dialog, and the command must stop there without
    // asking about erasing codes.
    recorder.file.path.clear();
    recorder.calls.clear();
    table.execute(cmd::ImportSharkCodeFile);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"chooseFile"}) << "no file, no question";
}
