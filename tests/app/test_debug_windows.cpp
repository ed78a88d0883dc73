// The debugging windows' rules without a window: the memory grid, the I/O register table,
// the log's line ends, the stored placements and the disassembly listings over assembled
// programs.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/debug_commands.h"
#include "app/disassembly_view.h"
#include "app/io_viewer_table.h"
#include "app/log_window_text.h"
#include "app/memory_dump.h"
#include "app/memory_grid.h"
#include "app/tool_window_placement.h"
#include "app/viewer_picture.h"
#include "debug/tool_memory.h"
#include "gb/gb_cpu.h"
#include "gb_fixture.h"
#include "gba/cpu/cpu_state.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "recording_hooks.h"
#include "services/system.h"
#include "shell_fixture.h"

namespace {

// A little-endian memory of 64 KB or the whole 32-bit space (sparse), as the grid sees it.
struct FakeMemory {
    // Holds only bytes that were written. read gives 0 for an absent address without inserting it,
    // so the full address range costs nothing.
    std::map<u32, u8> bytes;
    u8 read(u32 a) const {
        auto it = bytes.find(a);
        return it == bytes.end() ? 0 : it->second;
    }
    // Low byte first: put(0x100, 0x12F4, 2) stores F4 at 0x100 and 12 at 0x101. The size must not
    // exceed 4, since a shift by 32 is undefined.
    void put(u32 a, u32 value, int size) {
        for (int i = 0; i < size; i++)
            bytes[a + u32(i)] = u8(value >> (8 * i));
    }
    // Starts at the highest address so that the lowest byte ends up in the low bits: 12, then F4,
    // gives 0x12F4 again.
    u32 get(u32 a, int size) const {
        u32 v = 0;
        for (int i = size - 1; i >= 0; i--)
            v = v << 8 | read(a + u32(i));
        return v;
    }
    // Both callbacks capture this object by pointer, so it must outlive the grid and stay where it
    // is.
    MemoryGrid grid() {
        return MemoryGrid(
            [this](u32 a, int n, u8* out) {
                for (int i = 0; i < n; i++)
                    out[i] = read(a + u32(i));
            },
            [this](u32 a, int bits, u32 keep, u32 value) {
                // Bits set in keep survive and value is ORed over the rest: keep 0xFF0F with value
                // 0x00F0 turns 0x1234 into 0x12F4.
                put(a, (get(a, bits / 8) & keep) | value, bits / 8);
            });
    }
};

TEST(MemoryGrid, TypingEditsTheDigitUnderTheCaretAndMovesOn) {
    struct Case {
        // Base 2 logarithm of the unit's bytes: 0, 1 and 2 give units of 1, 2 and 4 bytes through
        // 1 << dataSize.
        int dataSize;
        u32 before;
        // Counted from the leftmost digit, so nibble 2 of 0x1234 is the 3.
        int nibble;
        char typed;
        u32 after;
        int nextNibble;
        u32 nextAddress;
    };
    const Case cases[] = {
        {1, 0x1234, 2, 'f', 0x12F4, 3, 0x100},         // the halfword example
        {1, 0x1234, 2, 'F', 0x12F4, 3, 0x100},         // capitals count as digits
        {1, 0x1234, 3, '9', 0x1239, 0, 0x102},         // the last digit goes to the next unit
        {0, 0xAB, 0, '0', 0x0B, 1, 0x100},             // bytes: the high digit first
        {2, 0x11223344, 0, 'e', 0xE1223344, 1, 0x100}, // words: digit 0 is the top nibble
        {1, 0x1234, 1, 'g', 0x1234, 1, 0x100},         // not a digit: nothing changes
    };
    for (const Case& c : cases) {
        FakeMemory memory;
        memory.put(0x100, c.before, 1 << c.dataSize);
        MemoryGrid grid = memory.grid();
        grid.setDataSize(c.dataSize);
        grid.setVisibleLines(4);
        grid.setTopAddress(0x100);
        grid.setCaret(0x100, c.nibble, false);
        // True for 'g' as well, which changes neither memory nor caret, so the result does not
        // tell whether a digit was stored.
        EXPECT_TRUE(grid.typeChar(u8(c.typed), true));
        EXPECT_EQ(memory.get(0x100, 1 << c.dataSize), c.after) << c.typed;
        EXPECT_EQ(grid.editNibble(), c.nextNibble) << c.typed;
        EXPECT_EQ(grid.editAddress(), c.nextAddress) << c.typed;
    }
}

TEST(MemoryGrid, TypingRefusedWithoutAGameAndCharactersStoreBytes) {
    FakeMemory memory;
    MemoryGrid grid = memory.grid();
    grid.setVisibleLines(2);
    grid.setCaret(0x10, 0, false);
    // The second argument says whether a game is there to edit. The next call has one but is
    // refused too, because 0x100 does not fit in a byte.
    EXPECT_FALSE(grid.typeChar('f', false));
    EXPECT_FALSE(grid.typeChar(0x100, true));
    EXPECT_EQ(memory.get(0x10, 1), 0u);
    // With the last argument true the caret is in the character column: a key stores its whole
    // code and the caret moves on by one byte, not by one digit.
    grid.setCaret(0x10, 0, true);
    EXPECT_TRUE(grid.typeChar('Z', true));
    EXPECT_EQ(memory.get(0x10, 1), u32('Z'));
    EXPECT_EQ(grid.editAddress(), 0x11u);
    // Off the screen (a narrow window) there is no caret, but typing still edits.
    grid.setCaret(0x400, 0, false);
    EXPECT_FALSE(grid.caretCell().visible);
    EXPECT_TRUE(grid.typeChar('7', true));
    EXPECT_EQ(memory.get(0x400, 1), 0x70u);
}

TEST(MemoryGrid, DecimalCellsShowOnlyWhatFits) {
    FakeMemory memory;
    MemoryGrid grid = memory.grid();
    grid.setDecimalDisplay(true);
    struct Case {
        int dataSize;
        u32 value;
        const char* text;
        int shift;
    };
    // Values are read as signed in the unit's size. A byte cell has two digits: 0x64 is 100 and
    // 0x80 is -128, so both stay blank, while 0xF6 is -10, one character too wide, and is shown
    // with a shift of -1. Halfwords do the same around four characters: -1000 is shifted, 10000 is
    // blank. Words are padded to eight.
    const Case cases[] = {
        {0, 0x80, "", 0},     {0, 0x64, "", 0},
        {0, 0xF6, "-10", -1}, {0, 0xFF, "-1", 0},
        {0, 0x63, "99", 0},   {1, 0xFC18, "-1000", -1},
        {1, 0x2710, "", 0},   {2, 0xFFFFFFFF, "      -1", 0},
    };
    for (const Case& c : cases) {
        grid.setDataSize(c.dataSize);
        const MemoryGrid::UnitText t = grid.unitText(c.value);
        EXPECT_EQ(t.text, c.text) << std::hex << c.value;
        EXPECT_EQ(t.shift, c.shift) << std::hex << c.value;
    }
    grid.setDecimalDisplay(false);
    grid.setDataSize(1);
    EXPECT_EQ(grid.unitText(0x12F4).text, "12F4");
}

TEST(MemoryGrid, LinesAndCaretCellsFollowTheUnitSize) {
    FakeMemory memory;
    // Byte 3 is 0x7F, which is not printable and so appears as a dot between C and E.
    for (int i = 0; i < 16; i++)
        memory.put(0x02000000 + u32(i), u32(i == 3 ? 0x7F : 0x41 + i), 1);
    MemoryGrid grid = memory.grid();
    grid.setVisibleLines(3);
    grid.setTopAddress(0x02000000);
    EXPECT_EQ(grid.addressText(1), "02000010");
    EXPECT_EQ(grid.asciiText(0), "ABC.EFGHIJKLMNOP");
    // Units start at column 10 and take their digits plus one space. Sixteen bytes end at 10 + 16
    // * 3 = 58 and eight halfwords at 10 + 8 * 5 = 50; the characters begin one column later, at
    // 59 and 51.
    EXPECT_EQ(grid.asciiColumn(), 59);
    grid.setDataSize(1);
    EXPECT_EQ(grid.asciiColumn(), 51);
    grid.setCaret(0x02000016, 2, false);
    // 0x16 lies on the second line at offset 6, which is halfword 3; each halfword takes five
    // columns and the caret is on digit 2, hence column 27.
    EXPECT_EQ(grid.caretCell().column, 10 + 2 + 5 * 3);
    EXPECT_EQ(grid.caretCell().row, 1);
    // A click in the second halfword's third character.
    EXPECT_TRUE(grid.click(10 + 5 + 2, 2));
    // Column 17 is 7 into the unit area: 7 / 5 is halfword 1 and the remainder 2 is the digit. Row
    // 2 starts at 0x02000020, so the address ends in 22.
    EXPECT_EQ(grid.editAddress(), 0x02000022u);
    EXPECT_EQ(grid.editNibble(), 2);
    // Right of the character column: its last character.
    EXPECT_TRUE(grid.click(90, 0));
    EXPECT_TRUE(grid.editingAscii());
    EXPECT_EQ(grid.editAddress(), 0x0200000Fu);
    // Between the unit area and the characters: ignored.
    EXPECT_FALSE(grid.click(50, 0));
    grid.setShortAddresses(true);
    EXPECT_EQ(grid.addressText(0), "0000");
}

TEST(MemoryGrid, MovesRefusedAtTheEndsAndScrollingKeepsTheLastLineInside) {
    FakeMemory memory;
    MemoryGrid grid = memory.grid();
    grid.setDataSize(1);
    grid.setVisibleLines(4);
    grid.setCaret(0, 0, false);
    EXPECT_FALSE(grid.pressKey(MemoryGrid::Key::Left, false));
    EXPECT_EQ(grid.editAddress(), 0u);
    EXPECT_EQ(grid.editNibble(), 0);
    EXPECT_FALSE(grid.pressKey(MemoryGrid::Key::Up, false));
    // The true flag moves by a whole unit, from 0 to 2 here, where a plain Right would go to the
    // next digit.
    EXPECT_TRUE(grid.pressKey(MemoryGrid::Key::Right, true));
    EXPECT_EQ(grid.editAddress(), 2u);
    // Down past the bottom line scrolls one line.
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(grid.pressKey(MemoryGrid::Key::Down, false));
    EXPECT_EQ(grid.topAddress(), 16u);

    grid.scroll(MemoryGrid::Scroll::Bottom);
    // With only 4 lines visible the bottom position still leaves 16 lines, 0x100 bytes, before the
    // end of the address space. With 20 lines it must leave 20, or the last lines would lie past
    // the end.
    EXPECT_EQ(grid.topAddress(), 0xFFFFFF00u);
    grid.setVisibleLines(20);
    grid.scroll(MemoryGrid::Scroll::Bottom);
    // The sum is done in 64 bits because 2^32 itself does not fit in a u32; the result is
    // 0xFFFFFEC0.
    EXPECT_EQ(grid.topAddress(), u32(0x100000000ull - 16 * 20));
    // The last digit of the last halfword: there is no next place, and wrapping to address 0 is
    // not allowed.
    grid.setCaret(0xFFFFFFFE, 3, false);
    EXPECT_FALSE(grid.pressKey(MemoryGrid::Key::Right, false));

    grid.setShortAddresses(true);
    grid.setTopAddress(0xFFF0);
    // Short addresses end at 0x10000, so the requested 0xFFF0 is pulled back to 0xFEC0, where 20
    // full lines still fit.
    EXPECT_EQ(grid.topAddress(), u32(0x10000 - 16 * 20));
    EXPECT_EQ(grid.scrollPage(), 1);
    // A window too small for one line still counts one, and nothing divides by zero.
    grid.setVisibleLines(0);
    EXPECT_EQ(grid.visibleLines(), 1);
    EXPECT_EQ(grid.scrollRange(), 0x10000 / 16);
    grid.setVisibleLines(-3);
    // Range and position count lines of 16 bytes, not addresses: the 64 KB space has 4096 of them.
    EXPECT_EQ(grid.scrollPosition(), int(grid.topAddress() / 16));
}

TEST(IoViewerTable, RowsNamesMasksAndBitLabels) {
    EXPECT_EQ(kIoRegisterRows, 98);
    // Strictly greater, so the rows are in address order and no offset occurs twice.
    for (int r = 1; r < kIoRegisterRows; r++)
        EXPECT_GT(ioRegisterTable[r].offset, ioRegisterTable[r - 1].offset) << r;
    struct Case {
        int row;
        const char* name;
        // A set bit can be written. 0xFFF7 lacks bit 3, so ioBitWritable refuses that bit in row 0
        // and accepts bit 15; a mask of 0 makes the whole register read-only.
        u16 mask;
        int bit;
        const char* text;
    };
    // The bit number is padded to two places. A field of several bits has its label on its top
    // bit, so the 3 bit BG Mode is named at bit 2 and bit 0 shows just its number.
    const Case cases[] = {
        {0, "0x4000000-DISPCNT", 0xFFF7, 2, " 2 BG Mode (3 bits)"},
        {0, "0x4000000-DISPCNT", 0xFFF7, 0, " 0 "},
        {2, "0x4000006-VCOUNT", 0x0000, 7, " 7 VCOUNT (8 bits)"},
        {11, "0x4000018-BG8HOFS", 0x01FF, 8, " 8 Horizontal Offset (9 bits, W)"},
        {13, "0x400001C-BG3HOFS", 0x01FF, 8, " 8 Horizontal Offset (9 bits,W)"},
        {94, "0x4000202-IF", 0x0000, 13, "13 Game Pak"},
        {97, "0x4000300-HALTCNT", 0x8001, 0, " 0 First Boot"},
        {97, "0x4000300-HALTCNT", 0x8001, 15, "15 Power Down"},
        {88, "0x400010A-TM2CNT", 0x00C7, 6, " 6 Interrupt Request"},
        {91, "0x4000130-P1", 0x03FF, 9, " 9 Shoulder Left"},
        {92, "0x4000132-P1CNT", 0xC3FF, 15, "15 Interrupt Condition"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ioRegisterTable[c.row].name, c.name);
        EXPECT_EQ(ioRegisterTable[c.row].writeMask, c.mask) << c.name;
        EXPECT_EQ(ioBitText(c.row, c.bit), c.text) << c.name;
    }
    EXPECT_FALSE(ioBitWritable(2, 7));
    EXPECT_TRUE(ioBitWritable(0, 15));
    EXPECT_FALSE(ioBitWritable(0, 3));
    // The rows without a variable: the sound block, P1CNT, WAITCNT and HALTCNT.
    int blockRows = 0;
    for (const IoRegisterRow& r : ioRegisterTable)
        blockRows += r.variable == nullptr;
    EXPECT_EQ(blockRows, 18 + 3);
    EXPECT_EQ(ioRegisterTable[11].variable, &BG2HOFS);
}

// Adds nothing to the GBA fixture; it gives these tests their own suite name.
class IoViewerMachine : public GbaMachineTest {};

TEST_F(IoViewerMachine, ApplyWritesThroughTheBusAndReadsBack) {
    loadProgramFile("halt_loop.gba");
    // WAITCNT is one of the rows without a variable, so both the write and the read back have to
    // work without one. BG0CNT below has a variable, which is checked beside the table's own
    // value.
    const int waitcnt = 95;
    ASSERT_STREQ(ioRegisterTable[waitcnt].name, "0x4000204-WAITCNT");
    EXPECT_TRUE(applyIoRegister(waitcnt, 0x4317));
    EXPECT_EQ(ioRegisterValue(waitcnt), 0x4317);
    const int bg0cnt = 3;
    EXPECT_TRUE(applyIoRegister(bg0cnt, 0x1F05));
    EXPECT_EQ(BG0CNT, 0x1F05);
    EXPECT_EQ(ioRegisterValue(bg0cnt), 0x1F05);
    // No GBA game: Apply does nothing.
    romLoaded = 0;
    // The refused value 0 differs from the stored 0x1F05, so a write that slipped through would
    // show.
    EXPECT_FALSE(applyIoRegister(bg0cnt, 0));
    EXPECT_EQ(BG0CNT, 0x1F05);
    romLoaded = 1;
    // A loaded ROM is not enough: machineKind 1 means a Game Boy game, and Apply must leave the
    // GBA registers alone then too.
    machineKind = 1;
    EXPECT_FALSE(applyIoRegister(bg0cnt, 0));
    machineKind = 0;
    EXPECT_EQ(BG0CNT, 0x1F05);
}

TEST(LogWindowText, LineEndsBecomeOneCrLfAcrossPieces) {
    struct Case {
        std::vector<const char*> pieces;
        // What the log stores, with each LF or CR LF as one CR LF. The shown text below has a
        // plain LF instead, and there a lone CR becomes an LF as well.
        const char* crlf;
        const char* shown;
    };
    const Case cases[] = {
        {{"a\nb\n"}, "a\r\nb\r\n", "a\nb\n"},   {{"a\r\n"}, "a\r\n", "a\n"},
        {{"a\r", "\nb"}, "a\r\nb", "a\nb"},     // a CR LF split over two pieces
        {{"a\r", "b\n"}, "a\rb\r\n", "a\nb\n"}, // a lone CR stays as it is
        {{"a\n", "\n"}, "a\r\n\r\n", "a\n\n"},  {{"", "\n", ""}, "\r\n", "\n"},
    };
    for (const Case& c : cases) {
        // One object takes all pieces of a case, because it must remember a CR at the end of one
        // piece: the LF that opens the next then completes that line end instead of adding a
        // second.
        LogWindowText log;
        std::string shown;
        for (const char* p : c.pieces)
            shown += log.append(p);
        EXPECT_EQ(log.text(), c.crlf);
        EXPECT_EQ(shown, c.shown);
        // Opening the window later over the whole raw log gives the same text.
        std::string raw;
        for (const char* p : c.pieces)
            raw += p;
        LogWindowText later;
        later.assign(raw);
        EXPECT_EQ(later.text(), c.crlf);
        EXPECT_EQ(logDisplayText(later.text()), c.shown);
    }
    LogWindowText log;
    log.append("x\r");
    // clear must also forget the trailing CR; otherwise the LF appended next would pass for the
    // second half of a pair.
    log.clear();
    EXPECT_EQ(log.append("\n"), "\n");
    EXPECT_EQ(log.text(), "\r\n");
}

TEST(LogWindowText, SaveReportsAFailedWrite) {
    FakeFileSystem fs;
    // The file system is a global pointer and fs lives on this test's stack, so the pointer is
    // reset before the test returns.
    setFileSystem(&fs);
    EXPECT_TRUE(saveLogText("/logs/out.txt", "a\r\n"));
    EXPECT_EQ(fs.files["/logs/out.txt"], "a\r\n");
    fs.unwritable.insert("/logs/bad.txt");
    EXPECT_FALSE(saveLogText("/logs/bad.txt", "a\r\n"));
    // A failed save leaves no entry behind, not even an empty file.
    EXPECT_EQ(fs.files.count("/logs/bad.txt"), 0u);
    setFileSystem(nullptr);
}

TEST(ToolWindowPlacement, StoredPerNameInTheViewerSection) {
    FakeFileSystem fs;
    setFileSystem(&fs);
    const std::string ini = "/prog/zub.ini";
    WindowPlacement p;
    p.showCmd = kShowMaximized;
    p.left = 10;
    p.top = 20;
    p.right = 410;
    p.bottom = 320;
    // Storing and fetching return 0 on success and -1 on failure.
    EXPECT_EQ(storeWindowPlacement(ini, kMemoryViewerPlacement, p), 0);
    EXPECT_NE(fs.files[ini].find("[Viewer]"), std::string::npos);
    EXPECT_NE(fs.files[ini].find("GBDisassembleView="), std::string::npos);
    WindowPlacement q;
    // The GBA memory viewer and the Game Boy disassembly window share one value.
    ASSERT_EQ(fetchWindowPlacement(ini, kGbDisassemblePlacement, q), 0);
    EXPECT_EQ(q.showCmd, kShowMaximized);
    EXPECT_EQ(q.left, 10);
    EXPECT_EQ(q.bottom, 320);
    // A path stores under its last part.
    EXPECT_EQ(placementValueName("Software\\Zub\\LogView"), "LogView");
    EXPECT_EQ(placementValueName("a/b/IOView"), "IOView");
    // 256 characters are too many for a value name and give an empty one; storing under an
    // overlong name fails.
    EXPECT_EQ(placementValueName(std::string(256, 'x')), "");
    EXPECT_EQ(storeWindowPlacement(ini, std::string(300, 'x'), p), -1);
    // Missing or damaged values leave the placement as it was.
    WindowPlacement untouched;
    EXPECT_EQ(fetchWindowPlacement(ini, kLogWindowPlacement, untouched), -1);
    u8 bytes[kPlacementBytes];
    encodePlacement(p, bytes);
    // Changing this one byte is enough for decodePlacement to refuse the record. It must do so
    // before touching its output, so left stays 0 and does not become the encoded 10.
    bytes[0] = 40;
    EXPECT_FALSE(decodePlacement(bytes, untouched));
    EXPECT_EQ(untouched.left, 0);
    fs.unwritable.insert(ini);
    EXPECT_EQ(storeWindowPlacement(ini, kIoViewerPlacement, p), -1);
    setFileSystem(nullptr);
}

TEST(ToolWindowPlacement, AnchorsMoveAndStretchControls) {
    struct Case {
        int flags;
        AnchorRect after;
    };
    const AnchorRect before{10, 20, 110, 70};
    // The flags are bits: 1 moves the control right, 2 moves it down, 4 stretches its right edge
    // and 8 its bottom edge. With growth of 40 and 30, flags 6 combine 2 and 4: top and bottom
    // move from 20 and 70 to 50 and 100, and right goes from 110 to 150.
    const Case cases[] = {
        {0, {10, 20, 110, 70}},  {1, {50, 20, 150, 70}},   {2, {10, 50, 110, 100}},
        {3, {50, 50, 150, 100}}, {12, {10, 20, 150, 100}}, {6, {10, 50, 150, 100}},
        {8, {10, 20, 110, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyAnchor(before, c.flags, 40, 30), c.after) << c.flags;
}

class GbaMemoryDump : public GbaMachineTest {};

TEST_F(GbaMemoryDump, LoadFillsTheRangeAndFailuresLeaveMemoryAlone) {
    loadProgramFile("halt_loop.gba");
    FakeFileSystem fs;
    setFileSystem(&fs);
    std::string dump(300, '\0');
    // The values wrap at 256, and since 7 is odd any 256 bytes in a row all differ, so a copy
    // shifted by a few bytes cannot pass.
    for (int i = 0; i < 300; i++)
        dump[i] = char(i * 7);
    fs.files["/d/a.dmp"] = dump;
    EXPECT_EQ(dumpFileSize("/d/a.dmp"), 300);
    const DumpResult loaded = loadMemoryDump(ViewerMachine::Gba, "/d/a.dmp", 0x02000000, 300);
    EXPECT_EQ(loaded.error, DumpError::None);
    EXPECT_EQ(loaded.bytes, 300u);
    for (u32 i = 0; i < 300; i++)
        ASSERT_EQ(gbaToolReadByte(0x02000000 + i), u8(i * 7)) << i;
    // 0x12C is 300, the first address past the loaded range.
    EXPECT_EQ(gbaToolReadByte(0x0200012C), 0);

    fs.unreadable.insert("/d/a.dmp");
    // A marker that differs from the file's first byte, 0: it would be lost if the failed load
    // wrote anything.
    gbaToolWriteByte(0x02000000, 0x55);
    EXPECT_EQ(loadMemoryDump(ViewerMachine::Gba, "/d/a.dmp", 0x02000000, 300).error,
              DumpError::Open);
    EXPECT_EQ(gbaToolReadByte(0x02000000), 0x55);

    const DumpResult saved = saveMemoryDump(ViewerMachine::Gba, "/d/out.dmp", 0x02000000, 4);
    EXPECT_EQ(saved.error, DumpError::None);
    // The marker, then 7, 14 and 21 left from the first load. The length is passed so that the
    // string takes exactly four bytes.
    EXPECT_EQ(fs.files["/d/out.dmp"], std::string("\x55\x07\x0e\x15", 4));
    // A length of zero is no error and still creates the file.
    EXPECT_EQ(saveMemoryDump(ViewerMachine::Gba, "/d/empty.dmp", 0x02000000, 0).error,
              DumpError::None);
    EXPECT_EQ(fs.files.count("/d/empty.dmp"), 1u);
    fs.unwritable.insert("/d/bad.dmp");
    EXPECT_EQ(saveMemoryDump(ViewerMachine::Gba, "/d/bad.dmp", 0x02000000, 4).error,
              DumpError::Write);
    EXPECT_EQ(fs.files.count("/d/bad.dmp"), 0u);
    setFileSystem(nullptr);
}

TEST(MemoryViewerFields, GoAddressAndHexFields) {
    u32 v = 7;
    EXPECT_TRUE(parseHexField("2000003", v));
    EXPECT_EQ(v, 0x2000003u);
    // A refused field leaves v alone, so it keeps the number parsed before.
    EXPECT_FALSE(parseHexField("", v));
    EXPECT_FALSE(parseHexField("zz", v));
    EXPECT_EQ(v, 0x2000003u);
    // The address is rounded down to the unit: 0x2000003 becomes 0x2000000 for words and 0x2000002
    // for halfwords, and stays as it is for bytes unless the last argument is true.
    EXPECT_EQ(memoryGoAddress(0x2000003, 2, false), 0x02000000u);
    EXPECT_EQ(memoryGoAddress(0x2000003, 0, true), 0x02000000u);
    EXPECT_EQ(memoryGoAddress(0x2000003, 0, false), 0x02000003u);
    EXPECT_EQ(memoryGoAddress(0x2000003, 1, false), 0x02000002u);
}

// The address of a listing line ("08000100 f000 bl ...").
u32 lineAddress(const std::string& line) {
    // The line must begin with its eight hex digits; stoul throws when it finds none.
    return u32(std::stoul(line.substr(0, 8), nullptr, 16));
}

class GbaDisassemblyView : public GbaMachineTest {
protected:
    // Runs even when a failed ASSERT ends a test early, so the timing flag does not leak into
    // later tests.
    void TearDown() override {
        useOldGbTiming = 0;
        GbaMachineTest::TearDown();
    }
};

TEST_F(GbaDisassemblyView, ThumbListingAroundThePcAndNext) {
    loadProgramFile("thumb_suite.gba");
    useOldGbTiming = 1;
    // The program starts in ARM state; it gets at most 200 frames to reach Thumb code, so a broken
    // CPU fails the assertion below instead of looping forever.
    for (int i = 0; i < 200 && inArmState; i++)
        gbaRunFrame(1);
    ASSERT_FALSE(inArmState);

    const u32 top = gbaTopAroundPc();
    EXPECT_EQ(top, armPipelinePc - 8);
    const Listing listing = gbaListing(top, 10, ListingMode::Automatic);
    ASSERT_EQ(listing.lines.size(), 10u);
    EXPECT_EQ(listing.current, 4);
    EXPECT_EQ(lineAddress(listing.lines[4]), armPipelinePc);
    // Holds as long as no BL pair is among these ten lines, since a pair would make a step of 4.
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(lineAddress(listing.lines[i]) - lineAddress(listing.lines[i - 1]), 2u) << i;

    // Forced ARM text finds the current line only when a line starts at the PC.
    const Listing arm = gbaListing(armPipelinePc - 2, 4, ListingMode::Arm);
    // The lines start at PC - 2, PC + 2 and so on in steps of 4, so they pass over the PC and none
    // is current.
    EXPECT_EQ(arm.current, -1);
    EXPECT_EQ(lineAddress(arm.lines[1]) - lineAddress(arm.lines[0]), 4u);

    // A BL pair takes one line of 4 bytes: find the first one in the program.
    u32 blAt = 0;
    for (u32 a = armPipelinePc; a < armPipelinePc + 0x1000 && !blAt; a += 2) {
        // Two lines are listed because the length of the first shows only in the address of the
        // second.
        const Listing one = gbaListing(a, 2, ListingMode::Thumb);
        if (one.lines[0].find(" bl ") != std::string::npos) {
            blAt = a;
            EXPECT_EQ(lineAddress(one.lines[1]), a + 4) << one.lines[0];
        }
    }
    EXPECT_NE(blAt, 0u);

    // Scrolling steps by the listed instruction size.
    EXPECT_EQ(gbaScrolledTop(top, ListingScroll::LineDown, 10, ListingMode::Automatic), top + 2);
    // A page is ten lines of 4 bytes in ARM mode, hence 40.
    EXPECT_EQ(gbaScrolledTop(top, ListingScroll::PageUp, 10, ListingMode::Arm), top - 40);
    EXPECT_EQ(gbaScrolledTop(top, ListingScroll::Other, 10, ListingMode::Arm), top);

    // "Next" with the PC on the last visible line scrolls it to the fifth line.
    const u32 lastLineTop = armPipelinePc - 2 * 4;
    const u32 next = gbaStepNext(lastLineTop, 5, ListingMode::Automatic);
    // The PC has moved by now. Five Thumb lines cover 10 bytes: a plain 2 byte step makes the
    // distance 10 and forces a new top, while a jump within the lines keeps the old one. A jump
    // backwards past the top wraps to a huge unsigned distance and also counts as outside.
    if (armPipelinePc - lastLineTop >= 10)
        EXPECT_EQ(next, armPipelinePc - 8);
    else
        EXPECT_EQ(next, lastLineTop);

    const GbaRegisterView regs = gbaRegisterView();
    EXPECT_TRUE(regs.t);
    EXPECT_EQ(regs.registers[16].size(), 8u);
    EXPECT_EQ(regs.mode.size(), 2u);

    // No game: nothing is listed and nothing runs.
    romLoaded = 0;
    EXPECT_TRUE(gbaListing(top, 10, ListingMode::Automatic).lines.empty());
    const u32 pc = armPipelinePc;
    EXPECT_EQ(gbaStepNext(top, 10, ListingMode::Automatic), top);
    EXPECT_EQ(armPipelinePc, pc);
    romLoaded = 1;
}

TEST(DisassemblyView, TinyListsStillShowOneLine) {
    // A line height of 0 must not be divided by. 5 of 16 pixels still give one line, and 159 give
    // ten although nine full lines leave only 15 pixels.
    EXPECT_EQ(listingLinesThatFit(0, 0), 1);
    EXPECT_EQ(listingLinesThatFit(5, 16), 1);
    EXPECT_EQ(listingLinesThatFit(159, 16), 10);
}

class GbDisassemblyView : public GbMachineTest {};

TEST_F(GbDisassemblyView, ListingFromThePcAndScrolling) {
    ASSERT_TRUE(loadProgramFile("idle.gb"));
    const u16 pc = gbCpuPC;
    const Listing listing = gbListing(pc, 6);
    ASSERT_EQ(listing.lines.size(), 6u);
    EXPECT_EQ(listing.current, 0);
    // end is the address after the last listed byte; the cast keeps end - 1 within 16 bits.
    const u16 lastByte = u16(listing.end - 1);
    // Game Boy instructions take one to three bytes and cannot be decoded backwards reliably, so
    // scrolling up counts bytes: one for a line, six for a page of six lines.
    EXPECT_EQ(gbScrolledTop(pc, ListingScroll::LineUp, 6, lastByte), u16(pc - 1));
    EXPECT_EQ(gbScrolledTop(pc, ListingScroll::PageUp, 6, lastByte), u16(pc - 6));
    EXPECT_EQ(gbScrolledTop(pc, ListingScroll::PageDown, 6, lastByte), lastByte);
    // Going down can follow the code: the new top is where a listing of just the first instruction
    // ends.
    EXPECT_EQ(gbScrolledTop(pc, ListingScroll::LineDown, 6, lastByte), u16(gbListing(pc, 1).end));

    // "Next" from a listing whose last byte the PC passes restarts it at the PC.
    useOldGbTiming = 1;
    // Only one instruction is listed, so running it takes the PC past the last byte and forces the
    // new top.
    const Listing first = gbListing(pc, 1);
    const u16 newTop = gbStepNext(pc, u16(first.end - 1));
    useOldGbTiming = 0;
    EXPECT_NE(gbCpuPC, pc);
    EXPECT_EQ(newTop, gbCpuPC);
    // Listing wraps at 16 bits.
    EXPECT_EQ(gbListing(0xFFFF, 2).lines.size(), 2u);
    const GbRegisterView regs = gbRegisterView();
    EXPECT_EQ(regs.pairs[5].size(), 4u);

    // A GBA game shows nothing in the Game Boy window.
    machineKind = 0;
    EXPECT_TRUE(gbListing(pc, 6).lines.empty());
    machineKind = 1;
}

} // namespace

namespace {

TEST(ViewerControls, ClicksPickThePixelAndItsBlock) {
    ViewerPicture picture;
    picture.resize(256, 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // Three bytes per pixel. The first two hold the pixel's own x and y, so a picked block
            // tells where it came from.
            u8* p = &picture.pixels[(size_t(y) * 256 + x) * 3];
            p[0] = u8(x);
            p[1] = u8(y);
        }
    // Stretched into 128 by 128: (127, 127) is (254, 254), in the block at (248, 248).
    PickedPixel hit =
        pickPicturePixel(picture.pixels.data(), 256, 256, true, 127, 127, 128, 128, 0, 0);
    ASSERT_TRUE(hit.picked);
    EXPECT_EQ(hit.x, 254);
    EXPECT_EQ(hit.y, 254);
    EXPECT_EQ(hit.block.bytes[0], 248);
    EXPECT_EQ(hit.block.bytes[1], 248);
    // A block row is 8 * 3 = 24 bytes, so this is the first byte of the bottom right pixel, whose
    // x is 248 + 7.
    EXPECT_EQ(hit.block.bytes[7 * 24 + 7 * 3], 255);
    // Not stretched: right of a 64 pixel picture nothing; scrolled by 100, x 10 is 110.
    EXPECT_FALSE(
        pickPicturePixel(picture.pixels.data(), 64, 64, false, 70, 5, 300, 300, 0, 0).picked);
    hit = pickPicturePixel(picture.pixels.data(), 256, 256, false, 10, 3, 100, 100, 100, 0);
    EXPECT_EQ(hit.x, 110);
    EXPECT_FALSE(pickPicturePixel(nullptr, 256, 256, false, 1, 1, 100, 100, 0, 0).picked);
    // Stretching scales by the size of the view, so a view of 0 by 0 must be refused before the
    // division.
    EXPECT_FALSE(pickPicturePixel(picture.pixels.data(), 256, 256, true, 0, 0, 0, 0, 0, 0).picked);
}

TEST(ViewerControls, ZoomCellsAndColours) {
    // Cells are numbered by row: in 64 pixels each is 8 wide, so (9, 9) is column 1 of row 1, cell
    // 1 + 8.
    EXPECT_EQ(zoomCellAt(9, 9, 64, 64), 9);
    EXPECT_EQ(zoomCellAt(63, 63, 64, 64), 63);
    EXPECT_EQ(zoomCellAt(64, 0, 66, 66), -1);  // the two spare pixels hold no whole cell
    EXPECT_EQ(zoomCellAt(3, 2, 5, 5), 3 + 16); // a tiny control: one-pixel cells
    // One-pixel cells cover only columns 0 to 7, so 9 is past them.
    EXPECT_EQ(zoomCellAt(9, 0, 5, 5), -1);
    PixelBlock8x8 block;
    block.bytes[9 * 3 + 0] = 0xF8; // blue 31
    block.bytes[9 * 3 + 1] = 0x00;
    block.bytes[9 * 3 + 2] = 0x08; // red 1
    // Each 8 bit channel loses its low three bits: 0xF8 becomes 31 in bits 10 to 14 and 0x08
    // becomes 1 in the lowest bits. Going back shifts left by three, so full intensity returns as
    // 248, not 255.
    const Bgr555 c = zoomCellColour(block, 9);
    EXPECT_EQ(c, (31 << 10) | 1);
    EXPECT_EQ(bgr555Red(0x1F), 248);
    EXPECT_EQ(bgr555Green(0x3E0), 248);
    EXPECT_EQ(bgr555Blue(0x7C00), 248);
}

} // namespace

namespace {

class DebugCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Both are globals that the tests overwrite; TearDown puts them back before the base
        // fixture cleans up.
        savedKind = machineKind;
        savedLoaded = romLoaded;
        addDebugCommands(table, recorder.hooks());
    }
    void TearDown() override {
        machineKind = savedKind;
        romLoaded = savedLoaded;
        ShellTest::TearDown();
    }
    CommandTable table;
    RecordingHooks recorder;
    int savedKind = 0, savedLoaded = 0;
};

TEST_F(DebugCommandsTest, ViewersOpenTheLoadedMachinesWindowInWindowModesOnly) {
    struct Case {
        int id;
        // The value for machineKind: 0 for a GBA game, 1 for a Game Boy game. Logging opens the
        // same window for both.
        int kind;
        DebugWindow window;
    };
    const Case cases[] = {
        {cmd::Disassemble, 0, DebugWindow::GbaDisassembly},
        {cmd::Disassemble, 1, DebugWindow::GbDisassembly},
        {cmd::MemoryViewer, 0, DebugWindow::GbaMemoryViewer},
        {cmd::MemoryViewer, 1, DebugWindow::GbMemoryViewer},
        {cmd::Logging, 0, DebugWindow::Logging},
        {cmd::Logging, 1, DebugWindow::Logging},
        {cmd::IoViewer, 0, DebugWindow::IoViewer},
        {cmd::PaletteViewer, 0, DebugWindow::GbaPaletteViewer},
        {cmd::PaletteViewer, 1, DebugWindow::GbPaletteViewer},
        {cmd::MapViewer, 0, DebugWindow::GbaMapViewer},
        {cmd::MapViewer, 1, DebugWindow::GbMapViewer},
        {cmd::TileViewer, 0, DebugWindow::GbaTileViewer},
        {cmd::TileViewer, 1, DebugWindow::GbTileViewer},
        {cmd::OamViewer, 0, DebugWindow::GbaOamViewer},
        {cmd::OamViewer, 1, DebugWindow::GbOamViewer},
    };
    romLoaded = 1;
    for (const Case& c : cases) {
        machineKind = c.kind;
        appCore.videoMode = 2;
        // Emptied for each case, so the comparison below sees only this command's two windows.
        recorder.debugWindows.clear();
        EXPECT_TRUE(table.update(c.id).enabled) << c.id;
        // Twice: every choice opens another window.
        EXPECT_TRUE(table.execute(c.id));
        EXPECT_TRUE(table.execute(c.id));
        EXPECT_EQ(recorder.debugWindows, std::vector<DebugWindow>(2, c.window)) << c.id;
        appCore.videoMode = 4;
        EXPECT_FALSE(table.update(c.id).enabled) << c.id;
        EXPECT_FALSE(table.execute(c.id));
        // The count stays at two because the refused command did not reach the hook.
        EXPECT_EQ(recorder.debugWindows.size(), 2u);
    }
    // No I/O viewer for a Game Boy game; without a game it shows the (empty) GBA registers.
    appCore.videoMode = 0;
    machineKind = 1;
    EXPECT_FALSE(table.update(cmd::IoViewer).enabled);
    romLoaded = 0;
    machineKind = 0;
    EXPECT_TRUE(table.update(cmd::IoViewer).enabled);
    EXPECT_TRUE(table.update(cmd::Disassemble).enabled);
}

} // namespace
