/*
 * Drives the RAM search engine on emulated Game Boy Advance and Game Boy memory, along with the
 * watch list that is refreshed, closed and reopened with it. restartRamSearch() builds the list of
 * candidate ranges, each frame is followed by refreshRamToolsAfterFrame() to sample them, and a
 * search first saves an undo copy and then removes the rows that fail the comparison. The
 * comparison, the candidates and the attached window are globals, so fixtures reset the engine
 * before and after each test. A fake window stands in for the real one and records what the engine
 * asks of it. The last tests cover number parsing, titles and value formatting.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/ArchiveFile.h"
#include "app/ram_search.h"
#include "app/ram_watch.h"
#include "app/rom_session.h"
#include "gb/gb_frame_loop.h"
#include "gb/gb_memory_bus.h"
#include "gb_fixture.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

// The RAM Search window as a test sees it: it records what the engine asks of it.
class FakeSearchView : public RamSearchView {
public:
    void setItemCount(int count) override { itemCount = count; }
    // The engine announces a change without passing the text, so the view fetches it, as a window
    // would.
    void titleChanged() override { title = ramSearchTitle(0); }
    void showUndoState(bool isRedo, bool enabled) override {
        redo = isRedo;
        undoEnabled = enabled;
    }
    void redrawAfterFrame(bool allRows) override { redraws.push_back(allRows); }
    // Runs the real parser over the texts in operand, so a test sets those strings to decide what
    // a reread yields.
    bool rereadOperand() override { return readSearchOperand(operand); }
    void stopAutosearch() override { autosearchEnabled = false; }
    AutosearchAnswer askOutOfResults() override {
        questions++;
        return answer;
    }
    void closeWindow() override { closed = true; }

    // Starts at -1 so that a count of 0 sent by the engine can be told from none sent at all.
    int itemCount = -1;
    std::string title;
    bool redo = false, undoEnabled = false, closed = false;
    std::vector<bool> redraws;
    SearchOperandTexts operand;
    AutosearchAnswer answer = AutosearchAnswer::Retry;
    int questions = 0;
};

// The tables and calls below fill these by position. Sizes b, w and d are 1, 2 and 4 bytes, and
// formats s, u and h are signed, unsigned and hexadecimal. Target r compares with the previous
// value, s with a given value, a with an address and n with a change count. The parameter is the
// difference for operator d and the divisor for %.
struct Settings {
    ValueSizeCode size;
    ValueFormatCode format;
    CompareTarget target;
    SearchOperator op;
    s32 operand, parameter;
};

// Sets the search and listed codes together so that the row numbering already matches the new size
// and alignment. The row table is marked stale before the recount, because rows were numbered for
// the old settings.
void useSettings(const Settings& s, bool aligned = true) {
    searchSizeCode = listedSizeCode = s.size;
    searchFormatCode = s.format;
    searchAlignedOnly = listedAlignedOnly = aligned;
    searchTargetCode = s.target;
    searchOperatorCode = s.op;
    searchOperand = s.operand;
    searchParameter = s.parameter;
    // The operand is set directly and not parsed from text, so it is declared valid here to spare
    // a reread through the window.
    searchOperandValid = true;
    rowTableStale = true;
    recountCandidates();
}

// Matches a range by its start and not by an address within it. The pointer is good until the next
// search, split or restart changes the list.
const CandidateRange* rangeAt(u32 address) {
    for (const CandidateRange& r : candidateRanges)
        if (r.address == address) return &r;
    return nullptr;
}

// A search as the window's Search button runs it.
void search() {
    // The undo copy must come first, since the pass removes candidates from the list.
    saveSearchUndo();
    // Hexadecimal compares like unsigned; just the signed format passes true.
    runSearchPass(searchFormatCode == 's');
}

class RamSearchGbaTest : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        resetRamSearchEngine();
        resetRamWatch();
        // Without an attached view a restart leaves the candidate list empty.
        ramSearchView = &view;
    }
    void TearDown() override {
        // The candidate ranges point into the machine's memory, so they are dropped before the
        // base class takes the machine down.
        resetRamSearchEngine();
        resetRamWatch();
        // Keeps a failing allocator installed by one test from reaching the next.
        ramSearchAllocate = nullptr;
        GbaMachineTest::TearDown();
    }
    // A frame as the window runs it: the frame, then the tools' per-frame refresh.
    void runFrames(int n) {
        for (int i = 0; i < n; i++) {
            activeMachine.runFrame(activeMachine.ticksPerCall);
            refreshRamToolsAfterFrame();
        }
    }
    FakeSearchView view;
};

TEST_F(RamSearchGbaTest, RangesCoverTheWritableMemoryAndLeaveTheCartridgeOut) {
    restartRamSearch();
    const struct {
        u32 address, length;
    } expected[] = {{0x00000000, kBiosSize}, {0x02000000, kWramSize}, {0x03000000, kIramSize},
                    {0x04000000, kIoSize},   {0x05000000, kPramSize}, {0x06000000, kVramSize},
                    {0x07000000, kOamSize}};
    for (const auto& e : expected) {
        const CandidateRange* r = rangeAt(e.address);
        ASSERT_NE(r, nullptr) << std::hex << e.address;
        EXPECT_EQ(r->length, e.length) << std::hex << e.address;
    }
    for (const CandidateRange& r : candidateRanges)
        EXPECT_FALSE(r.address >= 0x08000000 && r.address < 0x0E000000)
            << "no cartridge ROM range at " << std::hex << r.address;
    // With one-byte values there is one row for each byte of the snapshot, so the two numbers
    // agree.
    EXPECT_EQ(candidateCount, int(snapshotSize));
    EXPECT_EQ(view.itemCount, candidateCount);
    // rfind with position 0 checks that the title starts with this text.
    EXPECT_EQ(view.title.rfind(" RAM Search - ", 0), 0u) << view.title;

    // With the window closed a restart leaves nothing.
    ramSearchView = nullptr;
    restartRamSearch();
    EXPECT_TRUE(candidateRanges.empty());
    EXPECT_EQ(candidateCount, 0);
}

TEST_F(RamSearchGbaTest, IncreasingSearchesFindTheFrameCounter) {
    loadProgramFile("cheat_counter.gba");
    runFrames(2);
    restartRamSearch();
    // 2-byte unsigned values that grew by 3 since the last search, frame after frame.
    useSettings({'w', 'u', 'r', 'd', 0, 3});
    // Eight searches at most, so a counter that is never isolated ends in a failed check and not
    // in an endless loop.
    int frames = 0;
    for (; frames < 8 && candidateCount > 1; frames++) {
        runFrames(1);
        search();
    }
    const int row = candidateRowOfAddress(0x03000010);
    ASSERT_GE(row, 0) << "the counter survives";
    EXPECT_LT(candidateCount, 10);
    // 0x03000010 is offset 0x10 in the internal work RAM, so the engine's value is compared with
    // the memory itself.
    EXPECT_EQ(candidateValue(row), readLe16(iramBuffer + 0x10));
    EXPECT_EQ(formatSearchValue(candidateValue(row), 'w', 'u'),
              std::to_string(readLe16(iramBuffer + 0x10)));
    EXPECT_EQ(candidateChangeCount(row), frames) << "one change per frame";
    runFrames(1);
    // The first frame after a search moves the old value into the baseline, so previous and
    // current are one step of 3 apart.
    EXPECT_EQ(candidatePreviousValue(row) + 3, candidateValue(row));
    EXPECT_TRUE(view.redraws.back()) << "the frame after a search takes a new baseline";
    runFrames(1);
    EXPECT_FALSE(view.redraws.back()) << "a plain sample redraws only changed rows";
}

TEST_F(RamSearchGbaTest, AlignedValuesOfAThreeByteRangeReachPastIt) {
    restartRamSearch();
    // Only 0x02000000-0x02000002 stays of the work RAM.
    auto it = candidateRanges.begin();
    while (it->address != 0x02000000)
        ++it;
    // Drops everything from the fourth byte on, leaving a range shorter than the 4-byte values
    // about to be read from it.
    splitCandidateRange(it, 0x02000003, kWramSize);
    ASSERT_EQ(rangeAt(0x02000000)->length, 3u);
    const u8 bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::memcpy(wramBuffer, bytes, sizeof bytes);
    // Aligned 4-byte values step by 2 bytes. Read low byte first, the row at offset 0 is
    // 0x44332211 and passes, while the row at offset 2 is 0x66554433 and fails.
    useSettings({'d', 'h', 's', '=', s32(0x44332211), 0});
    sampleCandidateMemory();
    const int first = candidateRowOfAddress(0x02000000);
    ASSERT_GE(first, 0);
    EXPECT_EQ(candidateAddress(first + 1), 0x02000002u);
    EXPECT_EQ(candidateValue(first + 1), 0x66554433u) << "two bytes past the range";
    EXPECT_FALSE(testCandidate(first + 1));
    search();
    ASSERT_NE(rangeAt(0x02000000), nullptr);
    EXPECT_EQ(rangeAt(0x02000000)->length, 2u) << "the failing row took two bytes";
}

TEST_F(RamSearchGbaTest, ValuesAtABlockEndNeverReadPastIt) {
    restartRamSearch();
    // Unaligned, so that the last byte of the block has a row of its own whose 4-byte value would
    // reach past the end.
    useSettings({'d', 'u', 'r', '!', 0, 0}, false);
    sampleCandidateMemory();
    const int last = candidateRowOfAddress(0x040003FF);
    ASSERT_GE(last, 0);
    const u16 before = candidateChangeCount(last);
    // A change here must not count, because the byte is outside the range even though the buffer
    // holds it.
    ioBuffer[kIoSize] ^= 0xFF; // the spare byte behind the I/O block
    sampleCandidateMemory();
    EXPECT_EQ(candidateChangeCount(last), before);
    ioBuffer[kIoSize] ^= 0xFF;
    // This byte does belong to the block. The row at 0x040003FC spans 3FC to 3FF and so changes
    // along with the last row, each of them once.
    ioBuffer[kIoSize - 1] ^= 0xFF;
    sampleCandidateMemory();
    EXPECT_EQ(candidateChangeCount(last), before + 1);
    EXPECT_EQ(candidateChangeCount(candidateRowOfAddress(0x040003FC)), 1)
        << "every value holding the byte counts once";
}

TEST_F(RamSearchGbaTest, ComparisonsWidenWithoutWrapping) {
    // Each row gives a setting, the value before and after, and whether the candidate survives.
    // Differences are taken in a wider type: 0x7FFFFFFF to 0x80000000 is a signed distance of
    // 4294967295 and not 1. The smallest 32-bit value divided by -1 would overflow in plain int
    // arithmetic, so that remainder has to be produced as 0 separately.
    const struct {
        Settings settings;
        u32 previous, current;
        bool kept;
    } cases[] = {
        {{'b', 'u', 'r', 'd', 0, 1}, 0, 255, false}, // 255 apart, not 1 modulo 256
        {{'b', 'u', 'r', 'd', 0, 1}, 7, 6, true},
        {{'b', 's', 'r', 'd', 0, 2}, 0xFF, 0x01, true}, // -1 to 1
        {{'b', 's', 's', '<', 0, 0}, 0, 0x80, true},    // -128 < 0 signed
        {{'b', 'u', 's', '<', 0, 0}, 0, 0x80, false},
        {{'d', 's', 'r', 'd', 0, 1}, 0x7FFFFFFF, 0x80000000, false},
        {{'d', 'u', 'r', 'd', 0, 1}, 0xFFFFFFFF, 0x00000000, false},
        {{'d', 's', 's', '%', 0, -1}, 0, 0x80000000, true}, // remainder 0, no overflow
        {{'w', 'u', 'r', '%', 0, 10}, 3, 23, true},         // 23 % 10 == previous 3
        {{'w', 'u', 's', '%', 4, 10}, 0, 23, false},
        {{'b', 'u', 'a', 'm', 0x02000000, 0}, 0, 0, true},
        {{'b', 'u', 'a', '>', 0x02000000, 0}, 0, 0, false},
    };
    for (const auto& c : cases) {
        restartRamSearch();
        useSettings(c.settings);
        // All four bytes are written, and a narrower size sees the low ones, as the value is
        // stored low byte first.
        writeLe32(wramBuffer, c.previous);
        sampleCandidateMemory();
        // Makes the following sample take the previous value as the baseline. Without it the later
        // comparison would have something else to measure the current value against.
        baselineDue = true;
        sampleCandidateMemory();
        writeLe32(wramBuffer, c.current);
        sampleCandidateMemory();
        const int row = candidateRowOfAddress(0x02000000);
        ASSERT_GE(row, 0);
        EXPECT_EQ(testCandidate(row), c.kept)
            << c.settings.size << c.settings.format << c.settings.target << c.settings.op << " "
            << c.previous << " -> " << c.current;
        // The preview of a single row and the real search must come to the same verdict.
        search();
        EXPECT_EQ(candidateRowOfAddress(0x02000000) >= 0, c.kept);
    }
}

TEST_F(RamSearchGbaTest, UndoAndRedoAndTheirLimitOfRanges) {
    restartRamSearch();
    const int all = candidateCount;
    useSettings({'b', 'u', 's', '=', 0x5A, 0});
    wramBuffer[0x100] = 0x5A;
    sampleCandidateMemory();
    search();
    const int found = candidateCount;
    EXPECT_LT(found, all);
    // State 1 means an undo is available and 2 means a redo is. undoSearch() swaps the current
    // list with the saved one, so calling it twice returns to the search result.
    EXPECT_EQ(searchUndoState, 1);
    undoSearch();
    EXPECT_EQ(candidateCount, all);
    EXPECT_EQ(searchUndoState, 2);
    EXPECT_TRUE(view.redo && view.undoEnabled);
    undoSearch();
    EXPECT_EQ(candidateCount, found);
    EXPECT_EQ(searchUndoState, 1);
    EXPECT_FALSE(view.redo);

    // A search that leaves more than 9999 ranges behind: Undo restores the old list but
    // offers no Redo.
    restartRamSearch();
    // Alternating 0 and 1 over 0x6000 bytes makes a search for 0 keep every second byte, which
    // leaves 12288 separate one-byte ranges and passes the limit.
    for (u32 i = 0; i < 0x6000; i++)
        wramBuffer[i] = u8(i & 1);
    sampleCandidateMemory();
    useSettings({'b', 'u', 's', '=', 0, 0});
    search();
    ASSERT_GT(candidateRanges.size(), kMaxUndoRanges);
    const int many = candidateCount;
    undoSearch();
    EXPECT_EQ(candidateCount, all);
    // State -1 is neither undo nor redo: the button reads Redo but is disabled, and another
    // undoSearch() changes nothing.
    EXPECT_EQ(searchUndoState, -1);
    EXPECT_TRUE(view.redo);
    EXPECT_FALSE(view.undoEnabled);
    undoSearch();
    EXPECT_EQ(candidateCount, all) << "no Redo";

    // A search over more than 9999 ranges keeps no undo copy.
    search();
    // Starting again from the full list gives the same result, now the starting point for a search
    // over too many ranges.
    EXPECT_EQ(candidateCount, many);
    search();
    EXPECT_EQ(searchUndoState, 0) << "the second search found nothing more to remove";
    saveSearchUndo();
    EXPECT_EQ(searchUndoState, 0);
    // With state 0 there is nothing to go back to, so the candidates stay as they are.
    undoSearch();
    EXPECT_EQ(candidateCount, many);
}

TEST_F(RamSearchGbaTest, EliminateAndRenumberKeepTheChosenAddresses) {
    restartRamSearch();
    const int all = candidateCount;
    const int first = candidateRowOfAddress(0x02000000);
    std::vector<int> rows = {first, first + 1, first + 2, first + 3};
    // Switching to aligned 2-byte values selects the rows of 0x02000000 and 0x02000002.
    searchSizeCode = 'w';
    int top = first;
    ASSERT_TRUE(renumberCandidateRows(rows, top));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(candidateAddress(rows[0]), 0x02000000u);
    EXPECT_EQ(candidateAddress(rows[1]), 0x02000002u);
    EXPECT_EQ(candidateAddress(top), 0x02000000u);
    // Going back to bytes, each selected 2-byte row widens into the two rows it covers, giving
    // four again.
    searchSizeCode = 'b';
    ASSERT_TRUE(renumberCandidateRows(rows, top));
    EXPECT_EQ(candidateCount, all);
    EXPECT_EQ(rows.size(), 4u);

    eliminateCandidateRows(rows);
    EXPECT_EQ(candidateCount, all - 4);
    EXPECT_EQ(candidateRowOfAddress(0x02000003), -1);
    // The four bytes came off the front, so what remains starts at 0x02000004 and is 4 shorter.
    EXPECT_EQ(rangeAt(0x02000004)->length, kWramSize - 4);
    // Eliminating rows saves an undo copy just as a search does.
    undoSearch();
    EXPECT_EQ(candidateCount, all);

    std::vector<int> everything(static_cast<size_t>(candidateCount));
    for (int i = 0; i < candidateCount; i++)
        everything[size_t(i)] = i;
    eliminateCandidateRows(everything);
    EXPECT_EQ(candidateCount, 0);
    EXPECT_TRUE(candidateRanges.empty());
    EXPECT_EQ(ramSearchTitle(0), " RAM Search");
}

TEST_F(RamSearchGbaTest, AFailedBufferGrowthEmptiesTheSearch) {
    // Every allocation through this hook fails, which stands for running out of memory.
    ramSearchAllocate = [](size_t) -> void* { return nullptr; };
    headlessShell.errors.clear();
    restartRamSearch();
    EXPECT_TRUE(candidateRanges.empty());
    EXPECT_EQ(candidateCount, 0);
    EXPECT_EQ(currentSnapshot, nullptr);
    // One message for the whole failed restart, however many buffers it needed.
    EXPECT_EQ(headlessShell.errors.size(), 1u);
    // Frames and searches continue with no snapshot behind them. Row 0 does not exist then, and
    // asking about it must give a harmless answer without reading memory.
    useSettings({'b', 'u', 'r', '!', 0, 0});
    runFrames(2);
    search();
    EXPECT_TRUE(testCandidate(0));
    EXPECT_EQ(candidateAddress(0), 0u);
    ramSearchAllocate = nullptr;
    restartRamSearch();
    EXPECT_GT(candidateCount, 0);
}

TEST_F(RamSearchGbaTest, AutosearchAsksWhenOutOfResultsOnlyWhileTheWindowIsOpen) {
    restartRamSearch();
    autosearchEnabled = true;
    view.operand.specificValue = "1000";
    searchFormatCode = 'u';
    searchSizeCode = 'w';
    searchTargetCode = 's';
    searchOperatorCode = '>';
    // An invalid operand makes the next frame reread it through the view, which parses the 1000
    // set above.
    searchOperandValid = false;
    runFrames(1);
    EXPECT_TRUE(searchOperandValid) << "the window was asked for the operand";
    // Replaces the parsed 1000 with the largest 2-byte value, so the next automatic search removes
    // every candidate.
    searchOperand = 0xFFFF; // nothing is greater
    view.answer = AutosearchAnswer::Abort;
    // Two frames but a single question, because Abort has already switched the autosearch off.
    runFrames(2);
    EXPECT_EQ(view.questions, 1);
    EXPECT_FALSE(autosearchEnabled) << "Abort stops the autosearch";
    EXPECT_GT(candidateCount, 0) << "and the search restarts";

    ramSearchView = nullptr;
    autosearchEnabled = true;
    runFrames(3);
    EXPECT_EQ(view.questions, 1) << "no box for a window that is not there";
}

TEST_F(RamSearchGbaTest, CloseAsksToSaveTheWatchesAndReopenBringsTheToolsBack) {
    restartRamSearch();
    // Adding an entry marks the list as modified, which is what makes closing ask about saving.
    WatchEntry e;
    e.address = 0x02000000;
    addWatchEntry(e);
    ASSERT_TRUE(watchesModified);
    struct CancellingPrompts : RamWatchPrompts {
        SaveChangesAnswer askSaveChanges() override { return SaveChangesAnswer::Cancel; }
        std::string askSavePath(const std::string&) override { return {}; }
        bool askNotes(std::string&) override { return false; }
        void showError(const std::string&, const std::string&) override {}
        bool askOkCancel(const std::string&, const std::string&) override { return false; }
    } prompts;
    ramWatchPrompts = &prompts;
    // The question comes before anything is torn down, so a refusal leaves the window and the list
    // intact.
    EXPECT_FALSE(closeRamTools()) << "Cancel keeps the game and the tools";
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(watchEntries.size(), 1u);
    ramWatchPrompts = nullptr; // answers No
    EXPECT_TRUE(closeRamTools());
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(ramSearchView, nullptr);
    EXPECT_TRUE(watchEntries.empty());
    EXPECT_TRUE(candidateRanges.empty()) << "nothing points into the closing game";
    // Remembers that the search window was open, so reopenRamTools() knows to show it again and
    // then clears the flag.
    EXPECT_TRUE(reopenSearchWindow);

    // Static so that the hook below can reach it without a capture.
    static FakeSearchView* reopened;
    reopened = &view;
    ramToolHooks.showSearchWindow = [] { ramSearchView = reopened; };
    reopenRamTools();
    ramToolHooks = RamToolHooks{};
    EXPECT_FALSE(reopenSearchWindow);
    EXPECT_EQ(ramSearchView, &view);
}

TEST_F(RamSearchGbaTest, WatchValuesRefreshAfterEveryFrame) {
    loadProgramFile("cheat_counter.gba");
    struct View : RamWatchView {
        void setItemCount(int) override {}
        void bringToFront() override {}
        // Reports rows 0 to 9 as visible, which covers the three entries added below.
        void visibleRows(int& top, int& count) override { top = 0, count = 10; }
        void redrawRows(int first, int last) override { redrawn.push_back({first, last}); }
        void rebuildRecentMenu() override {}
        void updateCommandStates() override {}
        std::vector<std::pair<int, int>> redrawn;
    } watchView;
    WatchEntry counter;
    counter.address = 0x03000010;
    counter.size = 'w';
    counter.format = 'u';
    addWatchEntry(counter);
    WatchEntry still;
    still.address = 0x03000100;
    addWatchEntry(still);
    // The counter is listed twice around an entry that does not change. Each frame must therefore
    // redraw rows 0 and 2 as two separate spans and leave row 1 alone.
    addWatchEntry(counter);
    ramWatchView = &watchView;
    runFrames(3);
    // The view is a local object, so it is detached before it goes out of scope.
    ramWatchView = nullptr;
    EXPECT_EQ(watchEntries[0].value, readLe16(iramBuffer + 0x10));
    ASSERT_FALSE(watchView.redrawn.empty());
    EXPECT_EQ(watchView.redrawn.back(), std::make_pair(2, 2));
    EXPECT_EQ(watchView.redrawn[watchView.redrawn.size() - 2], std::make_pair(0, 0));
}

class RamSearchGbTest : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        resetRamSearchEngine();
        ramSearchView = &view;
    }
    void TearDown() override {
        // Same order as in the other fixture: the ranges go before the memory they point into.
        resetRamSearchEngine();
        GbMachineTest::TearDown();
    }
    FakeSearchView view;
};

TEST_F(RamSearchGbTest, RomRangeOnlyWhileAnotherBankThanOneIsMapped) {
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 1))); // MBC1, four banks
    restartRamSearch();
    for (const CandidateRange& r : candidateRanges) {
        EXPECT_GE(r.address, 0x8000u) << "bank 1 continues the ROM's first bank";
        EXPECT_FALSE(r.address >= 0xE000 && r.address < 0xFE00) << "the echo area mirrors";
    }
    EXPECT_GE(candidateRowOfAddress(0xC000), 0);
    EXPECT_GE(candidateRowOfAddress(0xFFFF), 0);
    // The echo area repeats work RAM, so 0xE123 and 0xC123 must lead to the same host byte.
    EXPECT_EQ(mapEmulatedAddress(0xE123), mapEmulatedAddress(0xC123));
    EXPECT_EQ(mapEmulatedAddress(0x10000), nullptr);

    // On this cartridge type a write to 0x2000 selects the ROM bank shown at 0x4000. Ranges are
    // built at a restart, so the new bank appears after the next one.
    gbWriteByte(0x2000, 2);
    restartRamSearch();
    const CandidateRange* rom = rangeAt(0x4000);
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->length, 0x4000u);
    EXPECT_EQ(candidateValue(candidateRowOfAddress(0x4000)), 2u) << "bank 2's first byte";

    // The last value of the memory map stays inside the bus memory.
    searchSizeCode = listedSizeCode = 'd';
    searchAlignedOnly = listedAlignedOnly = false;
    recountCandidates();
    sampleCandidateMemory();
    EXPECT_GE(candidateRowOfAddress(0xFFFF), 0);
    // The low half of the result holds the bytes at 0xFFFE and 0xFFFF, and the upper half is what
    // lies beyond the address space.
    EXPECT_EQ(readEmulatedValue(0xFFFE, 4) >> 16, 0u) << "bytes past 0xFFFF read 0";
}

TEST_F(RamSearchGbTest, TheFrameCounterIsFoundOnTheGameBoy) {
    ASSERT_TRUE(loadProgramFile("cheat_counter.gb"));
    // The same order as in the window: run the frame, then refresh the tools so that they sample
    // its result.
    const auto frames = [](int n) {
        for (int i = 0; i < n; i++) {
            gbRunFrame(gbMachineOps.ticksPerCall);
            refreshRamToolsAfterFrame();
        }
    };
    frames(2);
    restartRamSearch();
    useSettings({'b', 'u', 'r', 'd', 0, 3});
    for (int i = 0; i < 8 && candidateCount > 1; i++) {
        frames(1);
        search();
    }
    const int row = candidateRowOfAddress(0xC010);
    ASSERT_GE(row, 0);
    EXPECT_LT(candidateCount, 10);
    EXPECT_EQ(candidateValue(row), gbPeekByte(0xC010));
}

// The window's road: a game closed by File > Close shuts the tools, the next game opened brings
// them back over its own memory.
TEST(RamToolsRomSession, ClosedToolsComeBackWithTheNextGame) {
    namespace fs = std::filesystem;
    resetHeadlessShell();
    appCore = AppCore{};
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("zub_ram_tools_" + std::to_string(getpid()));
    fs::create_directories(dir / "tmp");
    // Sends temporary files into the test's own folder, which is removed at the end.
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    appCore.programDirectory = dir.string();
    appCore.preferencesPath = (dir / "zub.ini").string();
    soundOff = 1;
    resetRamSearchEngine();
    resetRamWatch();

    static FakeSearchView view;
    static int shown;
    // A static keeps its value when the test is repeated in one process, so the count is set back
    // here.
    shown = 0;
    ramToolHooks.showSearchWindow = [] {
        shown++;
        ramSearchView = &view;
    };
    appCore.romFileName = testProgramPath("cheat_counter.gba");
    ASSERT_TRUE(openRomFile(false));
    EXPECT_EQ(shown, 0) << "nothing to reopen yet";
    ramSearchView = &view;
    restartRamSearch();
    ASSERT_GT(candidateCount, 0);
    const u8* oldWram = wramBuffer;

    // The tools close while the game is still loaded, since their ranges point into its memory.
    ASSERT_TRUE(closeRamTools());
    closeRomFile(false);
    EXPECT_EQ(ramSearchView, nullptr);
    appCore.romFileName = testProgramPath("breakpoint.gba");
    ASSERT_TRUE(openRomFile(false));
    EXPECT_EQ(shown, 1) << "the search window comes back";
    ASSERT_GT(candidateCount, 0);
    const int row = candidateRowOfAddress(0x02000000);
    ASSERT_GE(row, 0);
    bool onNewMemory = false;
    for (const CandidateRange& r : candidateRanges)
        if (r.address == 0x02000000) onNewMemory = r.hostBytes == wramBuffer;
    // The allocator may hand out the old address again, so the message prints whether it did.
    EXPECT_TRUE(onNewMemory) << "the ranges are the new game's" << (oldWram == wramBuffer);

    closeRomFile(false);
    ramToolHooks = RamToolHooks{};
    resetRamSearchEngine();
    // Temporary files are deleted while TMPDIR still names the test's folder.
    deleteAllTempFiles();
    unsetenv("TMPDIR");
    soundOff = 0;
    appCore = AppCore{};
    fs::remove_all(dir);
}

TEST(RamSearchTexts, OperandsParseAsTheWindowReadsThem) {
    // Two minus signs cancel out, a letter o counts as the digit 0, and a hexadecimal letter turns
    // the whole number hexadecimal, so "1a" is 26 even in a decimal field. 4294967295 fits in 32
    // bits and comes back as -1.
    const struct {
        const char* text;
        ValueFormatCode format;
        bool hex, ok;
        s32 value;
    } numbers[] = {
        {"-0x1F", 's', false, true, -31}, {"--5", 's', false, true, 5},
        {"1o", 's', false, true, 10},     {"1a", 's', false, true, 0x1A},
        {"$ff", 'u', false, true, 255},   {"", 's', false, false, 0},
        {"-7", 's', false, true, -7},     {"12", 'h', true, true, 0x12},
        {"xyz", 'u', false, false, 0},    {"4294967295", 'u', false, true, -1},
    };
    for (const auto& n : numbers) {
        searchFormatCode = n.format;
        bool ok = false;
        const s32 v = parseSearchNumber(n.text, n.hex, ok);
        EXPECT_EQ(ok, n.ok) << n.text;
        // The value means something just when parsing succeeded, so it is not compared otherwise.
        if (n.ok) {
            EXPECT_EQ(v, n.value) << n.text;
        }
    }

    // The texts are, in order, value, address, change count, difference and modulo, and the one
    // that applies depends on target and operator. 200 exceeds a signed byte's 127 but fits an
    // unsigned one, a modulo must be above zero, addresses are hexadecimal without a prefix, and
    // 65536 is one more than a 16-bit change count can hold.
    const struct {
        Settings settings;
        SearchOperandTexts texts;
        bool ok;
    } operands[] = {
        {{'b', 's', 's', '=', 0, 0}, {"200", "", "", "", ""}, false},
        {{'b', 'u', 's', '=', 0, 0}, {"200", "", "", "", ""}, true},
        {{'w', 's', 's', '=', 0, 0}, {"-32768", "", "", "", ""}, true},
        {{'b', 'u', 's', '%', 0, 0}, {"1", "", "", "", ""}, false},
        {{'b', 'u', 's', '%', 0, 0}, {"1", "", "", "", "0"}, false},
        {{'b', 'u', 's', '%', 0, 0}, {"1", "", "", "", "-3"}, false},
        {{'b', 'u', 'r', 'd', 0, 0}, {"", "", "", "-3", ""}, true},
        {{'b', 'u', 'a', '=', 0, 0}, {"", "6040000", "", "", ""}, true},
        {{'b', 'u', 'a', '=', 0, 0}, {"", "6040001", "", "", ""}, false},
        {{'b', 'u', 'n', '=', 0, 0}, {"", "", "65536", "", ""}, false},
    };
    for (const auto& o : operands) {
        searchSizeCode = o.settings.size;
        searchFormatCode = o.settings.format;
        searchTargetCode = o.settings.target;
        searchOperatorCode = o.settings.op;
        EXPECT_EQ(readSearchOperand(o.texts), o.ok)
            << o.settings.size << o.settings.format << o.settings.target << o.settings.op << " "
            << o.texts.specificValue << o.texts.specificAddress << o.texts.changeCount
            << o.texts.differentBy << o.texts.modulo;
    }
    searchOperatorCode = 'd';
    searchTargetCode = 'r';
    readSearchOperand({"", "", "", "-3", ""});
    EXPECT_EQ(searchParameter, 3) << "a negative difference is made positive";
    resetRamSearchEngine();
}

TEST(RamSearchTexts, TitleAndValues) {
    resetRamSearchEngine();
    EXPECT_EQ(ramSearchTitle(0), " RAM Search");
    // The title is made from these two counts, so setting them directly tests the wording without
    // running a search.
    titleCandidateCount = 1;
    titleRegionCount = 1;
    EXPECT_EQ(ramSearchTitle(0), " RAM Search - 1 Possibility (1 Region)");
    titleCandidateCount = 12;
    titleRegionCount = 3;
    // A progress above 0 replaces the window name with the percentage.
    EXPECT_EQ(ramSearchTitle(40), " 40% ... 12 Possibilities (3 Regions)");
    EXPECT_EQ(formatSearchValue(0xFF, 'b', 's'), "-1");
    // Values are first cut to their size, so 0x1FF as a byte is 0xFF, or 255. Hexadecimal is
    // padded to the full width of the size.
    EXPECT_EQ(formatSearchValue(0x1FF, 'b', 'u'), "255");
    EXPECT_EQ(formatSearchValue(0x8000, 'w', 's'), "-32768");
    EXPECT_EQ(formatSearchValue(0xABCDEF, 'w', 'h'), "CDEF");
    EXPECT_EQ(formatSearchValue(0xAB, 'd', 'h'), "000000AB");
    resetRamSearchEngine();
}

} // namespace
