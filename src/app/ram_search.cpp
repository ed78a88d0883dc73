/*
 * Narrows the emulated machine's memory down to the addresses whose values pass a series of
 * comparisons. rebuildCandidateRanges turns mapped memory into a list of ranges,
 * sampleCandidateMemory copies their live bytes into a snapshot and counts changes, and
 * runSearchPass cuts failing addresses out of the ranges. The view works with row numbers, which a
 * table maps back to ranges; recountCandidates renumbers them after a cut. Ranges hold pointers
 * into the game's memory, so they have to be emptied before a game closes, as closeRamTools does.
 * refreshRamToolsAfterFrame ties sampling, autosearch and redrawing together.
 */
#include "app/ram_search.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AppCore.h"
#include "app/frame_services.h"
#include "app/ram_watch.h"
#include "app/screen_messages.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"
#include "services/system.h"

// 'w' is 2 bytes and 'd' is 4; sizeBytes takes other codes, 'b' among them, as 1.
ValueSizeCode searchSizeCode = 'b';
ValueFormatCode searchFormatCode = 's';
bool searchAlignedOnly = true;
// Chooses the two sides of the comparison: 's' sets the current value against the operand, 'r' the
// current against the previous value, 'a' the address and 'n' the change count against the
// operand.
CompareTarget searchTargetCode = 's';
// 'l' means at most, 'm' at least, '!' unequal, 'd' differs by the parameter, and '%' compares the
// remainder after division by the parameter.
SearchOperator searchOperatorCode = '=';
// The size and alignment the rows were last numbered with. renumberCandidateRows compares them
// with the search settings to see whether row numbers have to be converted.
ValueSizeCode listedSizeCode = 'b';
bool listedAlignedOnly = true;
s32 searchOperand = 0;
s32 searchParameter = 0;
bool searchOperandValid = false;
bool autosearchEnabled = false;
bool autosearchSilentReset = false;

std::list<CandidateRange> candidateRanges;
std::list<CandidateRange> undoRanges;
// Both snapshots and the change counts share one index: a range's snapshotOffset plus the distance
// into the range. Cutting a range moves its offset along, so stored bytes stay where they are.
u8* currentSnapshot = nullptr;
u8* previousSnapshot = nullptr;
u16* changeCounts = nullptr;
// One pointer per row into the nodes of candidateRanges. It dangles once a node is erased, so
// rowTableStale has to be set then.
CandidateRange** candidateRows = nullptr;
u32 snapshotSize = 0;
u32 candidateRowCount = 0;
bool rowTableStale = true;
int candidateCount = 0;
// Set after a pass: the next sample first copies current over previous. "Previous" therefore means
// the values at the last pass, not those of the last frame.
bool baselineDue = false;
// 0: nothing to undo; 1: undo is offered; 2: redo is offered; -1: the redo label shows but is not
// available, because the replaced list was too long to keep.
int searchUndoState = 0;
bool reopenSearchWindow = false, reopenWatchWindow = false;
// -1 differs from every real count, so the first recount updates the title.
int titleCandidateCount = -1;
int titleRegionCount = 0;
RamSearchView* ramSearchView = nullptr;
RamToolHooks ramToolHooks;
void* (*ramSearchAllocate)(size_t bytes) = nullptr;
void (*openAddCheatDialog)(u32 address, int sizeField, int formatField) = nullptr;

namespace {

constexpr u32 kPageBytes = 0x100;
constexpr u32 kLastPage = 0x10000000;
// A 4-byte value that starts at the last snapshot byte reads 3 bytes further; the spare bytes keep
// that read inside the buffers.
constexpr u32 kSpare = 4;

int tableStep = 1; // the step the row table was built for

int sizeBytes(ValueSizeCode size) {
    return size == 'd' ? 4 : size == 'w' ? 2 : 1;
}

// releaseBuffers uses std::free whichever way the memory was made, so the hook has to return
// memory that std::free accepts.
void* allocateZeroed(size_t bytes) {
    if (ramSearchAllocate) {
        void* p = ramSearchAllocate(bytes);
        if (p) std::memset(p, 0, bytes);
        return p;
    }
    return std::calloc(bytes, 1);
}

void releaseBuffers() {
    std::free(currentSnapshot);
    std::free(previousSnapshot);
    std::free(changeCounts);
    std::free(candidateRows);
    currentSnapshot = previousSnapshot = nullptr;
    changeCounts = nullptr;
    candidateRows = nullptr;
    snapshotSize = 0;
}

// Grows the four buffers to hold total bytes; false (and none left) when they cannot be had.
bool growBuffers(u32 total) {
    // Buffers that are large enough are kept along with their old contents. snapshotSize is thus a
    // capacity and can exceed the sum of the range lengths.
    if (total <= snapshotSize && currentSnapshot) return true;
    releaseBuffers();
    const size_t n = size_t(total) + kSpare;
    currentSnapshot = static_cast<u8*>(allocateZeroed(n));
    previousSnapshot = static_cast<u8*>(allocateZeroed(n));
    changeCounts = static_cast<u16*>(allocateZeroed(n * sizeof(u16)));
    // One entry per byte is enough, as step 1 gives one row per byte and step 2 fewer.
    candidateRows = static_cast<CandidateRange**>(allocateZeroed(n * sizeof(CandidateRange*)));
    if (!currentSnapshot || !previousSnapshot || !changeCounts || !candidateRows) {
        releaseBuffers();
        return false;
    }
    snapshotSize = total;
    return true;
}

// First candidate byte of a range, relative to its start, for a row step.
u32 firstCandidateByte(const CandidateRange& r, int step) {
    return step == 2 && (r.address & 1) ? 1 : 0;
}

// Step 2 counts the even addresses: 5 bytes from 0x100 give (5 + 1) / 2 = 3 rows, while 5 bytes
// from 0x101 give 5 / 2 = 2, namely 0x102 and 0x104.
u32 rowsInRange(const CandidateRange& r, int step) {
    if (step == 1) return r.length;
    return (r.length + ((r.address & 1) ? 0 : 1)) / 2;
}

// Numbers the rows through the ranges in list order. The step is kept in tableStep because a row
// turns back into an address only with the step it was numbered by. Without a table the count is
// 0, so row lookups find nothing.
void rebuildRowTable(int step) {
    u32 n = 0;
    for (CandidateRange& r : candidateRanges) {
        r.firstRow = n;
        const u32 rows = rowsInRange(r, step);
        if (candidateRows)
            for (u32 i = 0; i < rows; i++)
                candidateRows[n + i] = &r;
        n += rows;
    }
    candidateRowCount = candidateRows ? n : 0;
    tableStep = step;
    rowTableStale = false;
}

void ensureRowTable() {
    if (rowTableStale) rebuildRowTable(currentRowStep());
}

// The offset is not checked: it has to lie below snapshotSize, with kSpare covering the rest of
// the value. Without a buffer the value is 0.
u32 readSnapshotValue(const u8* buffer, u32 offset, int bytes) {
    if (!buffer) return 0;
    const u8* p = buffer + offset;
    switch (bytes) {
    case 4: return readLe32(p);
    case 2: return readLe16(p);
    default: return p[0];
    }
}

// The cast drops the bits above the size first: 0xFF as one byte is -1 when signed and 255 when
// not.
s64 widen(u32 v, int bytes, bool isSigned) {
    switch (bytes) {
    case 1: return isSigned ? s64(s8(v)) : s64(u8(v));
    case 2: return isSigned ? s64(s16(v)) : s64(u16(v));
    default: return isSigned ? s64(s32(v)) : s64(u32(v));
    }
}

// The comparisons work on 64-bit widenings, so a 32-bit difference or remainder neither
// wraps nor overflows (the most negative value modulo -1 included).
using Comparison = bool (*)(s64 x, s64 y, s64 p);
// 'd' holds both ways: 5 and 8 differ by 3 whichever is x. '%' keeps x = 10 for p = 4 and y = 2;
// the remainder has the sign of x, so -7 leaves -3. A p of 0 matches nothing instead of dividing
// by zero.
template <char Op> bool compareValues(s64 x, s64 y, s64 p) {
    if constexpr (Op == '<')
        return x < y;
    else if constexpr (Op == '>')
        return x > y;
    else if constexpr (Op == 'l')
        return x <= y;
    else if constexpr (Op == 'm')
        return x >= y;
    else if constexpr (Op == '=')
        return x == y;
    else if constexpr (Op == '!')
        return x != y;
    else if constexpr (Op == 'd')
        return x - y == p || y - x == p;
    else
        return p != 0 && x % p == y;
}

Comparison comparisonFor(SearchOperator op) {
    switch (op) {
    case '<': return compareValues<'<'>;
    case '>': return compareValues<'>'>;
    case 'l': return compareValues<'l'>;
    case 'm': return compareValues<'m'>;
    case '!': return compareValues<'!'>;
    case 'd': return compareValues<'d'>;
    case '%': return compareValues<'%'>;
    default: return compareValues<'='>;
    }
}

// The settings of one pass, fixed before its walk.
struct PassRule {
    Comparison compare;
    CompareTarget target;
    int bytes;
    bool isSigned;
    s64 y, p; // the operand and parameter, widened (unused for target 'r''s y)
};

// Addresses and change counts are unsigned whatever the display format is, so they are widened
// apart from values. Both sides of a comparison need the same widening: the operand -1 for a
// signed byte has to equal a stored 0xFF.
PassRule makePassRule(bool isSigned) {
    PassRule rule{comparisonFor(searchOperatorCode),
                  searchTargetCode,
                  sizeBytes(searchSizeCode),
                  isSigned,
                  0,
                  0};
    switch (rule.target) {
    case 'a':
        rule.y = s64(u32(searchOperand));
        rule.p = s64(u32(searchParameter));
        break;
    case 'n':
        rule.y = s64(u16(searchOperand));
        rule.p = s64(u16(searchParameter));
        break;
    default:
        rule.y = widen(u32(searchOperand), rule.bytes, isSigned);
        rule.p = widen(u32(searchParameter), rule.bytes, isSigned);
        break;
    }
    return rule;
}

// offset must be the snapshot position that belongs to address. For 'r' the current value is x and
// the previous one y, so '>' keeps values that rose.
bool keepsCandidate(const PassRule& rule, u32 address, u32 offset) {
    switch (rule.target) {
    case 'a': return rule.compare(s64(address), rule.y, rule.p);
    case 'n': return rule.compare(s64(changeCounts[offset]), rule.y, rule.p);
    case 'r':
        return rule.compare(widen(readSnapshotValue(currentSnapshot, offset, rule.bytes),
                                  rule.bytes, rule.isSigned),
                            widen(readSnapshotValue(previousSnapshot, offset, rule.bytes),
                                  rule.bytes, rule.isSigned),
                            rule.p);
    default:
        return rule.compare(widen(readSnapshotValue(currentSnapshot, offset, rule.bytes),
                                  rule.bytes, rule.isSigned),
                            rule.y, rule.p);
    }
}

// The view is told only when the label or its availability changes: going from 1 to 0 does that,
// going from 0 to 0 does not.
void notifyUndoState(int oldState, int newState) {
    if (!ramSearchView) return;
    const bool oldRedo = oldState == 2 || oldState == -1, newRedo = newState == 2 || newState == -1;
    if (oldRedo != newRedo || (oldState > 0) != (newState > 0))
        ramSearchView->showUndoState(newRedo, newState > 0);
}

} // namespace

// ---- Address translation

u8* mapEmulatedAddress(u32 address) {
    if (!romLoaded) return nullptr;
    if (machineKind == 1) {
        // The echo area repeats work RAM: 0xE123 is looked up as 0xC123.
        if (address >= 0xE000 && address < 0xFE00) address -= 0x2000;
        if (address >= 0x10000) return nullptr;
        u8* page = gbPageMap[address >> 12];
        return page ? page + (address & 0xFFF) : nullptr;
    }
    // An offset above the mask counts as unmapped instead of wrapping, so repeats inside one 16 MB
    // region are not found: with a mask of 0x7FFF, offset 0x8000 gives null.
    const PageMapEntry& e = pageMap[address >> 24];
    if (e.mask == 0 || (address & 0xFFFFFF) > e.mask) return nullptr;
    return e.base + (address & e.mask);
}

// Goes byte by byte, low byte first, so a value can cross from one mapped block to another. A byte
// that is not mapped counts as 0.
u32 readEmulatedValue(u32 address, int bytes) {
    u32 value = 0;
    for (int i = 0; i < bytes; i++) {
        const u8* p = mapEmulatedAddress(address + u32(i));
        if (p) value |= u32(*p) << (8 * i);
    }
    return value;
}

// ---- Ranges and samples

void rebuildCandidateRanges() {
    silenceSoundBuffer();
    candidateRanges.clear();
    rowTableStale = true;
    // A run whose host memory begins at this pointer is dropped in closeRun, which keeps the ROM
    // out of the search.
    const u8* romStart = machineKind == 1 ? gbCartRom : romBuffer;
    // A run is a stretch of pages that follow each other both in emulated addresses and in host
    // memory. Neighbouring addresses backed by separate host blocks therefore become separate
    // ranges.
    bool open = false;
    u32 runStart = 0;
    u8* runFirst = nullptr;
    u8* runLast = nullptr;
    const auto closeRun = [&] {
        open = false;
        u32 length = u32(runLast - runFirst) + kPageBytes;
        // Stays at the end of the whole run when the range is trimmed later, so sampling knows how
        // far past the range it can still read.
        u8* blockEnd = runLast + kPageBytes;
        for (const CandidateRange& r : candidateRanges) {
            // A mirror of memory seen earlier in the walk, also one that starts inside an
            // earlier range (the Game Boy's echo area when work RAM joins the memory below it).
            if (runFirst < r.hostBytes || runFirst >= r.hostBytes + r.length) continue;
            // The part of the run that the earlier range already covers. A run of 0x300 bytes that
            // starts 0x100 before that range's end keeps its last 0x200 bytes, and its address
            // moves up by 0x100.
            const u32 seen = u32(r.hostBytes + r.length - runFirst);
            if (seen >= length) return;
            runStart += seen;
            runFirst += seen;
            length -= seen;
            break;
        }
        if (runFirst == romStart) return;
        CandidateRange r;
        r.address = runStart;
        r.length = length;
        r.hostBytes = runFirst;
        r.blockEnd = blockEnd;
        candidateRanges.push_back(r);
    };
    if (romLoaded) {
        // The walk includes kLastPage itself: a run is closed by a later page that does not
        // continue it, so it needs one more step after its own last page.
        for (u64 page = 0; page <= kLastPage; page += kPageBytes) {
            u8* host = mapEmulatedAddress(u32(page));
            if (open && host == runLast + kPageBytes) {
                runLast = host;
                continue;
            }
            if (open) closeRun();
            if (host) {
                open = true;
                runStart = u32(page);
                runFirst = runLast = host;
            }
        }
    }
    u32 total = 0;
    for (CandidateRange& r : candidateRanges) {
        // Ranges are packed one after another in the snapshots, in ascending address order. Later
        // cuts can only move an offset forward.
        r.snapshotOffset = total;
        total += r.length;
    }
    if (!growBuffers(total)) {
        // Nothing may be sampled into buffers that are not there.
        candidateRanges.clear();
        // The undo list goes too, as its offsets refer to the released buffers.
        undoRanges.clear();
        searchUndoState = 0;
        showErrorBox(0, "Not enough memory for the RAM search: the search is empty.");
    }
}

void sampleCandidateMemory() {
    if (!romLoaded || !currentSnapshot) return;
    // This has to come before the live bytes are read, or previous would already hold the new
    // values.
    if (baselineDue) std::memcpy(previousSnapshot, currentSnapshot, size_t(snapshotSize) + kSpare);
    const int step = currentRowStep();
    const u32 size = u32(sizeBytes(searchSizeCode));
    for (auto it = candidateRanges.begin(); it != candidateRanges.end(); ++it) {
        const CandidateRange& r = *it;
        const u32 first = firstCandidateByte(r, step);
        if (first >= r.length) continue;
        const u32 lastCandidate =
            step == 2 ? ((r.address + r.length - 1) & ~1u) - r.address : r.length - 1;
        // The scan takes in the last candidate's whole value: with size 4 it runs 3 bytes past
        // that candidate's first byte, even outside the range.
        const u32 scanEnd = lastCandidate + size;
        const u32 readable = u32(r.blockEnd - r.hostBytes);
        auto next = std::next(it);
        // A byte read past this range can share its slot with the next range. It is stored only
        // below that range's first candidate byte; otherwise the next range would compare its own
        // memory with a foreign byte.
        const u32 nextFirst = next == candidateRanges.end()
                                  ? UINT32_MAX
                                  : next->snapshotOffset + firstCandidateByte(*next, step);
        s64 lastCounted = s64(first) - 1;
        for (u32 k = first; k < scanEnd; k++) {
            if (k >= r.length && k >= readable) break; // past the memory block: never read
            const u8 live = r.hostBytes[k];
            const u32 offset = r.snapshotOffset + k;
            if (live == currentSnapshot[offset]) continue;
            if (k < r.length || offset < nextFirst) currentSnapshot[offset] = live;
            // Every position whose value holds this byte counts one change per sample.
            const s64 low = std::max<s64>({s64(first), s64(k) - s64(size) + 1, lastCounted + 1});
            // With size 4, a change at byte 10 counts for positions 7 to 10. If byte 11 changed as
            // well, lastCounted is 10 and just position 11 is added.
            const s64 high = std::min<s64>(s64(k), s64(r.length) - 1);
            for (s64 j = low; j <= high; j++)
                changeCounts[r.snapshotOffset + u32(j)]++;
            lastCounted = std::max(lastCounted, high);
        }
    }
    baselineDue = false;
}

// Has to follow a change to the ranges or the step. The view hears about the title and the item
// count only when the number differs from the one it was last given.
void recountCandidates() {
    rebuildRowTable(currentRowStep());
    const int before = candidateCount;
    candidateCount = int(candidateRowCount);
    if (candidateCount != titleCandidateCount) {
        titleCandidateCount = candidateCount;
        titleRegionCount = int(candidateRanges.size());
        if (ramSearchView) ramSearchView->titleChanged();
    }
    if (candidateCount != before && ramSearchView) ramSearchView->setItemCount(candidateCount);
}

// Cuts length bytes from start out of the one range at position. Returns 0 when they do not
// overlap, 1 when the range was shortened in place, and 2 when position has moved: to the next
// range after an erase, to the tail after a split. A result of 1 leaves rowTableStale alone, so
// the caller has to renumber.
int splitCandidateRange(std::list<CandidateRange>::iterator& position, u32 start, u32 length) {
    CandidateRange& r = *position;
    // The ends are 64 bits wide, so a span that reaches the top of the 32-bit space does not wrap
    // to a small number.
    const u64 spanEnd = u64(start) + length, rangeEnd = u64(r.address) + r.length;
    if (spanEnd <= r.address || start >= rangeEnd) return 0;
    if (start <= r.address && spanEnd >= rangeEnd) {
        position = candidateRanges.erase(position);
        rowTableStale = true;
        return 2;
    }
    if (start <= r.address) {
        // Address, host pointer and snapshot offset move by the same amount; if one lagged behind,
        // addresses would be paired with foreign bytes.
        const u32 cut = u32(spanEnd - r.address);
        r.address += cut;
        r.hostBytes += cut;
        r.snapshotOffset += cut;
        r.length -= cut;
        return 1;
    }
    if (spanEnd >= rangeEnd) {
        r.length = start - r.address;
        return 1;
    }
    // Cutting 2 bytes at 0x104 from 16 bytes at 0x100 gives a skip of 6: the head keeps 4 bytes,
    // and the tail starts at 0x106 with 10.
    const u32 skip = u32(spanEnd - r.address);
    CandidateRange tail = r;
    tail.address = u32(spanEnd);
    tail.hostBytes = r.hostBytes + skip;
    tail.snapshotOffset = r.snapshotOffset + skip;
    tail.length = r.length - skip;
    tail.firstRow = 0;
    r.length = start - r.address;
    position = candidateRanges.insert(std::next(position), tail);
    rowTableStale = true;
    return 2;
}

// Tests the snapshots, not live memory, so it judges the values of the latest sample. At step 2 a
// failing candidate takes the odd byte after it out of the range as well.
void runSearchPass(bool isSigned) {
    if (!currentSnapshot) return;
    const PassRule rule = makePassRule(isSigned);
    const u32 step = u32(currentRowStep());
    const int before = candidateCount;
    for (auto it = candidateRanges.begin(); it != candidateRanges.end();) {
        bool moved = false;
        u32 a = it->address + firstCandidateByte(*it, int(step));
        while (a < it->address + it->length) {
            const u32 offset = it->snapshotOffset + (a - it->address);
            if (keepsCandidate(rule, a, offset)) {
                a += step;
                continue;
            }
            const int result = splitCandidateRange(it, a, step);
            if (result == 2) {
                moved = true; // erased (now at the next range) or split (now at the tail)
                break;
            }
            // A head trim leaves the walk in this range after the removed bytes; a tail trim
            // ends it.
            a = std::max(a + step, it->address);
        }
        if (!moved) ++it;
    }
    baselineDue = true;
    recountCandidates();
    // A pass that removed nothing leaves nothing to take back, so undo is withdrawn.
    if (candidateCount == before) setSearchUndoState(0);
}

// Tells whether a row would survive a pass with the present settings, without removing it. Lacking
// a valid operand, a snapshot or a valid row, it answers true.
bool testCandidate(int row) {
    if (!searchOperandValid || !currentSnapshot) return true;
    ensureRowTable();
    if (row < 0 || u32(row) >= candidateRowCount) return true;
    return keepsCandidate(makePassRule(searchFormatCode == 's'), candidateAddress(row),
                          candidateSnapshotOffset(row));
}

// ---- Undo

void saveSearchUndo() {
    // Called before a cut. The ranges are saved but not the memory they describe: cuts leave the
    // snapshot bytes in place, so the saved offsets still fit. A list above the limit is not
    // copied, and undo is switched off.
    if (candidateRanges.size() > kMaxUndoRanges) {
        setSearchUndoState(0);
        return;
    }
    undoRanges = candidateRanges;
    setSearchUndoState(1);
}

void undoSearch() {
    if (searchUndoState < 1) return;
    silenceSoundBuffer();
    // A current list above the limit is not kept for redo: the saved one is copied over it and the
    // state becomes -1. Otherwise the two lists change places, and 3 - state turns 1 into 2 and 2
    // into 1.
    if (candidateRanges.size() > kMaxUndoRanges) {
        candidateRanges = undoRanges;
        setSearchUndoState(-1);
    } else {
        candidateRanges.swap(undoRanges);
        setSearchUndoState(3 - searchUndoState);
    }
    rowTableStale = true;
    recountCandidates();
}

void setSearchUndoState(int state) {
    notifyUndoState(searchUndoState, state);
    searchUndoState = state;
}

// ---- Reset, restart, per frame

void resetRamSearch() {
    // Off for the first sample and on for the second, which copies the fresh current snapshot to
    // previous, so both start from the same memory. The counts are cleared afterwards because the
    // first sample books differences from the old buffer contents as changes.
    baselineDue = false;
    rebuildCandidateRanges();
    if (ramSearchView) {
        sampleCandidateMemory();
        baselineDue = true;
        sampleCandidateMemory();
    } else {
        // Nothing is sampled while no window is open, so the list is left empty.
        candidateRanges.clear();
        candidateCount = 0;
    }
    clearChangeCounts();
    rowTableStale = true;
    recountCandidates();
}

// Unlike resetRamSearch this also drops the undo list, whose host pointers and offsets belong to
// the ranges about to be replaced.
void restartRamSearch() {
    setSearchUndoState(0);
    undoRanges.clear();
    if (currentSnapshot)
        std::memcpy(previousSnapshot, currentSnapshot, size_t(snapshotSize) + kSpare);
    resetRamSearch();
}

void refreshRamToolsAfterFrame() {
    // Autosearch acts only while the window that shows it is open.
    const bool autosearch = autosearchEnabled && ramSearchView;
    // Kept to tell the view whether baselineDue changed in this frame. The first plain sample
    // after a pass turns it from true to false; an autosearch pass sets it again, so the view then
    // sees no change.
    bool before = baselineDue;
    if (!autosearch || candidateCount > 0) {
        if (ramSearchView) sampleCandidateMemory();
        if (autosearch && candidateCount > 0) {
            silenceSoundBuffer();
            // While the operand still cannot be read, the candidates stay as they are for this
            // frame.
            if (!searchOperandValid) searchOperandValid = ramSearchView->rereadOperand();
            if (searchOperandValid) runSearchPass(searchFormatCode == 's');
        }
    }
    if (autosearch && candidateCount == 0) {
        if (!autosearchSilentReset) {
            silenceSoundBuffer();
            // The three answers all lead to the restart below. Abort also ends autosearch, and
            // Ignore suppresses the question from then on. The view cannot be null here, as
            // autosearch includes that test.
            switch (ramSearchView->askOutOfResults()) {
            case AutosearchAnswer::Abort: ramSearchView->stopAutosearch(); break;
            case AutosearchAnswer::Ignore: autosearchSilentReset = true; break;
            case AutosearchAnswer::Retry: break;
            }
        }
        restartRamSearch();
        before = baselineDue;
    }
    if (ramSearchView) ramSearchView->redrawAfterFrame(baselineDue != before);
    refreshWatchValues();
}

void installRamSearch() {
    refreshRamSearchAfterFrame = refreshRamToolsAfterFrame;
}

bool closeRamTools() {
    // Asked before a window closes, so a refusal leaves both tool windows and the search as they
    // were.
    if (!clearWatchList()) return false;
    // The windows close first, so the restart leaves no range pointing into the memory of
    // the game about to be closed.
    if (ramSearchView) {
        ramSearchView->setItemCount(0);
        ramSearchView->closeWindow();
        ramSearchView = nullptr;
        reopenSearchWindow = true;
    }
    if (ramToolHooks.watchWindowOpen && ramToolHooks.watchWindowOpen()) {
        if (ramToolHooks.closeWatchWindow) ramToolHooks.closeWatchWindow();
        reopenWatchWindow = true;
    }
    restartRamSearch();
    candidateCount = 0;
    return true;
}

void reopenRamTools() {
    const bool wasActive = ramToolHooks.mainWindowActive && ramToolHooks.mainWindowActive();
    if (reopenSearchWindow) {
        reopenSearchWindow = false;
        if (!ramSearchView) restartRamSearch();
        if (ramToolHooks.showSearchWindow) ramToolHooks.showSearchWindow();
    }
    if (reopenWatchWindow || appCore.watchAutoLoad) {
        reopenWatchWindow = false;
        const bool open = ramToolHooks.watchWindowOpen && ramToolHooks.watchWindowOpen();
        // The recent file is loaded only when the watch window is not open yet; otherwise the
        // window is shown with the list it has.
        if (!open && appCore.watchAutoLoad) openRecentWatchFile(0);
        if (ramToolHooks.showWatchWindow) ramToolHooks.showWatchWindow();
    }
    // Showing the tools can take the focus, so it is handed back if the main window had it on
    // entry.
    if (wasActive && ramToolHooks.mainWindowActive && !ramToolHooks.mainWindowActive() &&
        ramToolHooks.activateMainWindow)
        ramToolHooks.activateMainWindow();
}

// Puts settings, lists and buffers back to their start values by plain assignment. The view is
// dropped without being told, and ramToolHooks, ramSearchAllocate and openAddCheatDialog keep what
// they hold.
void resetRamSearchEngine() {
    searchSizeCode = listedSizeCode = 'b';
    searchFormatCode = 's';
    searchAlignedOnly = listedAlignedOnly = true;
    searchTargetCode = 's';
    searchOperatorCode = '=';
    searchOperand = searchParameter = 0;
    searchOperandValid = autosearchEnabled = autosearchSilentReset = false;
    candidateRanges.clear();
    undoRanges.clear();
    releaseBuffers();
    candidateRowCount = 0;
    rowTableStale = true;
    candidateCount = 0;
    baselineDue = false;
    searchUndoState = 0;
    reopenSearchWindow = reopenWatchWindow = false;
    titleCandidateCount = -1;
    titleRegionCount = 0;
    ramSearchView = nullptr;
    tableStep = 1;
}

// ---- Rows

int rowStep(ValueSizeCode size, bool alignedOnly) {
    // Four-byte values are aligned to 2 as well, not to 4: aligned 'd' rows run 0x100, 0x102,
    // 0x104.
    return alignedOnly && (size == 'w' || size == 'd') ? 2 : 1;
}

int currentRowStep() {
    return rowStep(searchSizeCode, searchAlignedOnly);
}

// Row 12 in a range at 0x101 whose firstRow is 10 gives, at step 2, 0x101 + 1 + 2 * 2 = 0x106. A
// row outside the table gives 0.
u32 candidateAddress(int row) {
    ensureRowTable();
    if (row < 0 || u32(row) >= candidateRowCount) return 0;
    const CandidateRange& r = *candidateRows[row];
    return r.address + firstCandidateByte(r, tableStep) + (u32(row) - r.firstRow) * u32(tableStep);
}

// A row outside the table gives 0, which is also a real offset: the value functions below then
// read the start of the buffer, so their callers need a valid row.
u32 candidateSnapshotOffset(int row) {
    ensureRowTable();
    if (row < 0 || u32(row) >= candidateRowCount) return 0;
    const CandidateRange& r = *candidateRows[row];
    return r.snapshotOffset + (candidateAddress(row) - r.address);
}

u32 candidateValue(int row) {
    return readSnapshotValue(currentSnapshot, candidateSnapshotOffset(row),
                             sizeBytes(searchSizeCode));
}

u32 candidatePreviousValue(int row) {
    return readSnapshotValue(previousSnapshot, candidateSnapshotOffset(row),
                             sizeBytes(searchSizeCode));
}

u16 candidateChangeCount(int row) {
    return changeCounts ? changeCounts[candidateSnapshotOffset(row)] : 0;
}

// Relies on the ranges being in ascending order: an address below the next range lies in a gap and
// ends the search. At step 2 an odd address has no row and gives -1.
int candidateRowOfAddress(u32 address) {
    ensureRowTable();
    for (const CandidateRange& r : candidateRanges) {
        if (address < r.address) return -1;
        if (address - r.address >= r.length) continue;
        const u32 first = r.address + firstCandidateByte(r, tableStep);
        if (address < first || (address - first) % u32(tableStep) != 0) return -1;
        return int(r.firstRow + (address - first) / u32(tableStep));
    }
    return -1;
}

// Finds the last row whose address is at most address and at least floor, or -1. At step 2, with 8
// bytes at 0x100, address 0x105 is lowered to 0x104, the third row of that range.
int candidateRowAtOrBelow(u32 address, u32 floor) {
    ensureRowTable();
    int best = -1;
    for (const CandidateRange& r : candidateRanges) {
        const u32 first = r.address + firstCandidateByte(r, tableStep);
        if (first >= r.address + r.length) continue;
        if (first > address) break;
        u32 a = std::min(address, r.address + r.length - 1);
        a -= (a - first) % u32(tableStep);
        if (a < floor) continue;
        best = int(r.firstRow + (a - first) / u32(tableStep));
    }
    return best;
}

int candidateRangeCount() {
    return int(candidateRanges.size());
}

void clearChangeCounts() {
    if (changeCounts) std::memset(changeCounts, 0, (size_t(snapshotSize) + kSpare) * sizeof(u16));
}

// ---- Texts and operands

std::string ramSearchTitle(int percent) {
    // These are the counts stored by the last recount, so the title shown during a removal still
    // gives the old total.
    const int n = titleCandidateCount, k = titleRegionCount;
    if (n <= 0) return " RAM Search";
    char text[128];
    if (percent > 0)
        std::snprintf(text, sizeof text, " %d%% ... %d Possibilit%s (%d Region%s)", percent, n,
                      n == 1 ? "y" : "ies", k, k == 1 ? "" : "s");
    else
        std::snprintf(text, sizeof text, " RAM Search - %d Possibilit%s (%d Region%s)", n,
                      n == 1 ? "y" : "ies", k, k == 1 ? "" : "s");
    return text;
}

// The byte 0xFF reads "-1" for 's', "255" for 'u' and "FF" for other formats.
std::string formatSearchValue(u32 value, ValueSizeCode size, ValueFormatCode format) {
    const int bytes = sizeBytes(size);
    char text[16];
    if (format == 's')
        std::snprintf(text, sizeof text, "%d", s32(widen(value, bytes, true)));
    else if (format == 'u')
        std::snprintf(text, sizeof text, "%u", u32(widen(value, bytes, false)));
    else if (bytes == 4)
        std::snprintf(text, sizeof text, "%08X", value);
    else if (bytes == 2)
        std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    else
        std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

namespace {

// The platform's integer reading of an edit: the whole text one decimal number (a sign only
// when signed) that fits 32 bits.
bool readWholeInteger(const std::string& text, bool isSigned, s32& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        i++;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        i++;
    }
    if (i >= text.size()) return false;
    u64 magnitude = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + u64(text[i] - '0');
        // Tested at each digit, so a long text is refused before magnitude can overflow.
        if (magnitude > 0xFFFFFFFFull) return false;
    }
    if (isSigned) {
        // Signed, -2147483648 is accepted and 2147483648 is not. Unsigned, 4294967295 is returned
        // as the same 32 bits, which s32 shows as -1.
        if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
        value = s32(negative ? -s64(magnitude) : s64(magnitude));
    } else {
        value = s32(u32(magnitude));
    }
    return true;
}

} // namespace

// Tries the strict decimal reading first, unless hexadecimal is asked for, then a lenient one on
// the first 15 characters. There the letter o counts as 0, minus signs cancel in pairs, and "0x",
// "$" or a letter from a to f means hexadecimal: "1F" is 31, "-$10" is -16, "--5" is 5.
s32 parseSearchNumber(const std::string& text, bool hexadecimal, bool& ok) {
    ok = false;
    s32 value = 0;
    if (!hexadecimal && readWholeInteger(text, searchFormatCode == 's', value)) {
        ok = true;
        return value;
    }
    std::string t = text.substr(0, 15);
    if (t.empty()) return 0;
    for (char& c : t)
        if (c == 'o' || c == 'O') c = '0';
    size_t i = 0;
    int minus = 0;
    while (i < t.size() && t[i] == '-') {
        minus++;
        i++;
    }
    if (i < t.size() && t[i] == '+') i++;
    bool hex = hexadecimal, prefixed = false;
    if (t.compare(i, 2, "0x") == 0 || t.compare(i, 2, "0X") == 0) {
        hex = prefixed = true;
        i += 2;
    } else if (i < t.size() && t[i] == '$') {
        hex = prefixed = true;
        i++;
    }
    const std::string rest = t.substr(i);
    if (!prefixed && !hex)
        for (char c : rest)
            if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) hex = true;
    int converted;
    if (hex) {
        unsigned int u = 0;
        converted = std::sscanf(rest.c_str(), "%X", &u);
        value = s32(u);
    } else if (searchFormatCode == 's') {
        int d = 0;
        converted = std::sscanf(rest.c_str(), "%d", &d);
        value = d;
    } else {
        unsigned int u = 0;
        converted = std::sscanf(rest.c_str(), "%u", &u);
        value = s32(u);
    }
    // sscanf takes the leading part that fits, so "12xyz" gives 12; without a digit at the front
    // ok stays false.
    if (converted != 1) return 0;
    ok = true;
    // Negated as unsigned, because negating the smallest s32 would overflow.
    return minus % 2 ? s32(0u - u32(value)) : value;
}

// Stores the operand and the parameter even when it returns false, and leaves searchOperandValid
// to the caller.
bool readSearchOperand(const SearchOperandTexts& texts) {
    bool ok = true;
    const int bytes = sizeBytes(searchSizeCode);
    const bool isSigned = searchFormatCode == 's';
    switch (searchTargetCode) {
    case 'a':
        searchOperand = parseSearchNumber(texts.specificAddress, true, ok);
        ok = ok && u32(searchOperand) <= 0x6040000;
        break;
    case 'n':
        searchOperand = parseSearchNumber(texts.changeCount, false, ok);
        ok = ok && searchOperand >= 0 && searchOperand <= 65535;
        break;
    case 's': {
        searchOperand = parseSearchNumber(texts.specificValue, searchFormatCode == 'h', ok);
        const s64 v = searchOperand;
        // The unsigned limits are tested through u32, where a negative number turns large and is
        // refused: -1 becomes 4294967295.
        if (bytes == 1) ok = ok && (isSigned ? v >= -128 && v <= 127 : u32(v) <= 255);
        if (bytes == 2) ok = ok && (isSigned ? v >= -32768 && v <= 32767 : u32(v) <= 65535);
        break;
    }
    default: searchOperand = 0; break;
    }
    bool parameterOk = true;
    if (searchOperatorCode == '%') {
        searchParameter = parseSearchNumber(texts.modulo, searchFormatCode == 'h', parameterOk);
        parameterOk = parameterOk && searchParameter != 0;
    } else if (searchOperatorCode == 'd') {
        searchParameter =
            parseSearchNumber(texts.differentBy, searchFormatCode == 'h', parameterOk);
        // The 'd' comparison works both ways, so the sign is dropped: -3 is stored as 3.
        if (searchParameter < 0) searchParameter = s32(0u - u32(searchParameter));
    } else {
        searchParameter = 0;
    }
    if (parameterOk) {
        // As u32 a negative modulo exceeds the byte and word limits and is refused. Addresses and
        // four-byte values set no limit.
        const u32 p = u32(searchParameter);
        if (searchTargetCode == 'n')
            parameterOk = p <= 65535;
        else if (searchTargetCode != 'a' && bytes == 1)
            parameterOk = p <= 255;
        else if (searchTargetCode != 'a' && bytes == 2)
            parameterOk = p <= 65535;
    }
    return ok && parameterOk;
}

namespace {

struct Span {
    u32 start, length;
};

// Removes spans in ascending order, walking the ranges forward.
void removeSpans(const std::vector<Span>& spans, void (*progress)(int), int rows) {
    // The iterator is not reset between spans, which makes the removal a single walk; this is why
    // the spans have to ascend like the ranges.
    auto it = candidateRanges.begin();
    int lastPercent = -1;
    for (size_t s = 0; s < spans.size(); s++) {
        const Span& span = spans[s];
        bool seen = false;
        while (it != candidateRanges.end()) {
            if (!seen && it->address >= u64(span.start) + span.length) break;
            const int result = splitCandidateRange(it, span.start, span.length);
            if (result == 0) {
                if (seen) break;
                ++it;
                continue;
            }
            // Once a span has met a range it goes on into the following ones, until a range does
            // not overlap. That range is left in place for the next span.
            seen = true;
            if (result == 2) continue;
            // A tail trim may leave the rest of the span in the next range.
            if (u64(it->address) + it->length <= span.start) {
                ++it;
                continue;
            }
            break;
        }
        if (progress && rows > 0 && s % 16 == 15) {
            // The second half of the progress, from 50 up. There are at most as many spans as
            // rows, so it does not pass 100.
            const int percent = int(s64(s + 1) * 50 / rows) + 50;
            if (percent != lastPercent) progress(lastPercent = percent);
        }
    }
}

} // namespace

// The rows must be valid and ascending. Adjacent ones merge into one span: at step 2, rows at
// 0x100, 0x102 and 0x108 become 4 bytes from 0x100 and 2 from 0x108. The addresses are gathered
// before the first cut, since cuts make the row numbers invalid.
void eliminateCandidateRows(const std::vector<int>& rows, void (*progress)(int percent)) {
    saveSearchUndo();
    const u32 step = u32(currentRowStep());
    std::vector<Span> spans;
    int lastPercent = -1;
    for (size_t i = 0; i < rows.size(); i++) {
        const u32 a = candidateAddress(rows[i]);
        if (!spans.empty() && spans.back().start + spans.back().length == a)
            spans.back().length += step;
        else
            spans.push_back({a, step});
        if (progress && i % 1024 == 1023) {
            const int percent = int(s64(i + 1) * 50 / s64(rows.size()));
            if (percent != lastPercent) progress(lastPercent = percent);
        }
    }
    removeSpans(spans, progress, int(rows.size()));
    rowTableStale = true;
    recountCandidates();
    // recountCandidates stays silent when the count is unchanged; this call refreshes the title in
    // that case too.
    if (ramSearchView) ramSearchView->titleChanged();
}

// Carries the selection and the scroll position over to a new row step by way of addresses.
// Returns false when the step is the same, as from aligned 'w' to aligned 'd', and then leaves
// both arguments alone.
bool renumberCandidateRows(std::vector<int>& selectedRows, int& topRow) {
    const int oldStep = rowStep(listedSizeCode, listedAlignedOnly);
    const int newStep = currentRowStep();
    // The row numbers passed in belong to the old step, so a table of that step is needed to turn
    // them into addresses.
    if (rowTableStale || tableStep != oldStep) rebuildRowTable(oldStep);
    const u32 topAddress = candidateAddress(topRow);
    const bool changed = oldStep != newStep;
    std::vector<Span> spans;
    if (changed) {
        silenceSoundBuffer();
        for (int row : selectedRows) {
            // From step 1 to step 2 a span cannot start at an odd address: selected rows 0x101,
            // 0x102 and 0x103 give one span of 2 bytes from 0x102.
            const u32 a = candidateAddress(row);
            if (!spans.empty() && spans.back().start + spans.back().length == a)
                spans.back().length += u32(oldStep);
            else if (!searchAlignedOnly || oldStep >= newStep || a % u32(newStep) == 0)
                spans.push_back({a, u32(oldStep)});
        }
    }
    // The table has the new step from here on, so old row numbers cannot be looked up below this
    // line.
    recountCandidates();
    listedSizeCode = searchSizeCode;
    listedAlignedOnly = searchAlignedOnly;
    if (!changed) return false;
    selectedRows.clear();
    for (const Span& span : spans) {
        // One old row can become several: a step-2 row at 0x100 spans two bytes and selects 0x100
        // and 0x101 at step 1.
        const int first = candidateRowOfAddress(span.start);
        const int last = candidateRowAtOrBelow(span.start + span.length - 1, span.start);
        if (first < 0 || last < first) continue;
        for (int row = first; row <= last; row++)
            selectedRows.push_back(row);
    }
    // Takes the nearest row at or below the old top address, or row 0 when there is none.
    const int top = candidateCount > 0 ? candidateRowAtOrBelow(topAddress, 0) : -1;
    topRow = std::max(top, 0);
    return true;
}
