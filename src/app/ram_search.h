#pragma once
// The RAM search: narrows the running machine's writable memory down to the addresses that
// hold a value the player looks for. The candidates are runs of addresses that lie together
// both in the emulated address space and in host memory; after every presented frame their
// bytes are sampled and their changes counted, and a search pass removes the addresses that
// fail the chosen comparison. Everything runs on the GUI thread. The RAM Search window
// drives it through these functions and shows it through RamSearchView; the frame services
// call refreshRamSearchAfterFrame.

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "gba/types.h"

using ValueSizeCode = char;   // 'b' 1 byte, 'w' 2 bytes, 'd' 4 bytes
using ValueFormatCode = char; // 's' signed, 'u' unsigned, 'h' hexadecimal
using CompareTarget = char;   // 'r' previous value, 's' specific value, 'a' address, 'n' changes
using SearchOperator = char;  // '<' '>' 'l' (<=) 'm' (>=) '=' '!' 'd' (different by) '%'

// ---- Settings (not in the preferences: every program start begins with these values)
extern ValueSizeCode searchSizeCode;
extern ValueFormatCode searchFormatCode;
extern bool searchAlignedOnly; // 2- and 4-byte values start at even addresses only
extern CompareTarget searchTargetCode;
extern SearchOperator searchOperatorCode;
// The size and alignment the window's rows were last numbered for.
extern ValueSizeCode listedSizeCode;
extern bool listedAlignedOnly;
extern s32 searchOperand;   // the specific value, address or number of changes
extern s32 searchParameter; // the different-by amount or the divisor; 0 otherwise
extern bool searchOperandValid;
extern bool autosearchEnabled;
extern bool autosearchSilentReset;

// One run of candidate addresses.
struct CandidateRange {
    u32 address = 0;
    u32 length = 0;
    u8* hostBytes = nullptr; // the host byte of address; the range's bytes follow it
    u32 snapshotOffset = 0;  // index of the range's first byte in the snapshot buffers
    u32 firstRow = 0;
    // One past the last host byte of the memory block the range was cut from: a value
    // that reaches past the range's end never reads beyond it.
    u8* blockEnd = nullptr;
};

// ---- Engine state
extern std::list<CandidateRange> candidateRanges; // ascending addresses
extern std::list<CandidateRange> undoRanges;      // the other side of Undo/Redo
// The four buffers, indexed by snapshot offset, each with 4 spare elements past
// snapshotSize so a value read at the last byte stays inside. Null when none could be had.
extern u8* currentSnapshot;
extern u8* previousSnapshot;
extern u16* changeCounts; // wrapping at 65536
extern CandidateRange** candidateRows;
extern u32 snapshotSize;
extern u32 candidateRowCount;
extern bool rowTableStale;
extern int candidateCount; // rows at the last recount
extern bool baselineDue;   // the next sample first takes the current values as previous
// 0 nothing to undo, 1 Undo, 2 Redo, -1 undone with no Redo possible.
extern int searchUndoState;
extern bool reopenSearchWindow, reopenWatchWindow;
// What the window's title shows: -1 forces a rewrite.
extern int titleCandidateCount;
extern int titleRegionCount;

// Undo copies are not made of more ranges than this.
constexpr size_t kMaxUndoRanges = 9999;

// The answer to the autosearch's "out of results" question.
enum class AutosearchAnswer { Abort, Retry, Ignore };

// The RAM Search window as the engine sees it; ramSearchView is null while it is closed.
class RamSearchView {
public:
    virtual ~RamSearchView() = default;
    virtual void setItemCount(int count) = 0;
    // The caption from ramSearchTitle with no percentage.
    virtual void titleChanged() = 0;
    // The Undo button: its text ("Redo" or "Undo") and whether it is enabled.
    virtual void showUndoState(bool redo, bool enabled) = 0;
    // Per-frame redraw: all rows when a baseline was taken in the frame, else the visible
    // rows whose change count moved.
    virtual void redrawAfterFrame(bool allRows) = 0;
    // Reads the operand edits again (readSearchOperand) and returns the result.
    virtual bool rereadOperand() = 0;
    // Unchecks the Autosearch box and turns autosearch off.
    virtual void stopAutosearch() = 0;
    virtual AutosearchAnswer askOutOfResults() = 0;
    // Shuts the window (ramSearchView becomes null).
    virtual void closeWindow() = 0;
};
extern RamSearchView* ramSearchView;

// The RAM Watch window's part in the ROM open and close steps, installed by the watch
// window's code (ram_watch.h); null hooks skip the step.
struct RamToolHooks {
    bool (*watchWindowOpen)() = nullptr;
    void (*closeWatchWindow)() = nullptr;
    // Brings the RAM Watch window to the front, creating it when it is not open.
    void (*showWatchWindow)() = nullptr;
    // Brings the RAM Search window to the front, creating it when it is not open.
    void (*showSearchWindow)() = nullptr;
    // Main window activation around the reopening.
    bool (*mainWindowActive)() = nullptr;
    void (*activateMainWindow)() = nullptr;
};
extern RamToolHooks ramToolHooks;
// Add Cheat of both tool windows: opens the loaded machine's add-cheat dialog for an address,
// with its size field 0, 1 or 2 ('b', 'w', 'd') and its number-format field 0, 1 or 2 ('s',
// 'u', 'h'); -1 leaves a field at the dialog's default. Null until the cheat dialogs exist.
extern void (*openAddCheatDialog)(u32 address, int sizeField, int formatField);
// The snapshot buffers' allocator; null uses the heap (tests make it fail).
extern void* (*ramSearchAllocate)(size_t bytes);

// Host byte of an emulated address of the running machine, or null (no ROM, unmapped).
u8* mapEmulatedAddress(u32 address);
// A 1-, 2- or 4-byte little-endian value, byte by byte through mapEmulatedAddress so that a
// value at a block's end never reads past it; unmapped bytes read 0.
u32 readEmulatedValue(u32 address, int bytes);

void rebuildCandidateRanges();
void sampleCandidateMemory();
void recountCandidates();
// One search with the current settings, operand and parameter.
void runSearchPass(bool isSigned);
// Whether a pass with the current settings would keep the row (true while the operand is
// not valid).
bool testCandidate(int row);
// Removes the span [start, start + length) from the range at position: 0 no overlap, 1 the
// range was trimmed, 2 it was erased or split (position then names the range after it, or
// the new second half).
int splitCandidateRange(std::list<CandidateRange>::iterator& position, u32 start, u32 length);
void saveSearchUndo();
void undoSearch();
void setSearchUndoState(int state);
void resetRamSearch();
void restartRamSearch();
// After every presented frame and on repaints while paused: samples, autosearches and
// refreshes both windows (installed as the frame services' RAM search hook).
void refreshRamToolsAfterFrame();
// File > Close, before the ROM is closed: clears the watch list (asking to save: false
// when the player cancelled, and then nothing was done) and empties and shuts the tools.
bool closeRamTools();
// After a ROM was opened: reopens what closeRamTools shut and auto-loads the watch list.
void reopenRamTools();
// Puts the per-frame work into the frame services.
void installRamSearch();
// Back to the start-up state (tests): settings, lists, buffers and flags.
void resetRamSearchEngine();

// ---- Rows
// 2 when 2- and 4-byte values are aligned, else 1.
int rowStep(ValueSizeCode size, bool alignedOnly);
int currentRowStep();
u32 candidateAddress(int row);
u32 candidateSnapshotOffset(int row);
u32 candidateValue(int row);
u32 candidatePreviousValue(int row);
u16 candidateChangeCount(int row);
// The row of an address, or -1 when no range holds it as a row.
int candidateRowOfAddress(u32 address);
// The row of the nearest address at or below address and not below floor, or -1.
int candidateRowAtOrBelow(u32 address, u32 floor);
int candidateRangeCount();
void clearChangeCounts();

// ---- What the window shows and reads
// " RAM Search - n Possibilities (k Regions)", with a percentage while Eliminate runs.
std::string ramSearchTitle(int percent);
// A value of the size in the format: "%d", "%u" or hexadecimal digits by size.
std::string formatSearchValue(u32 value, ValueSizeCode size, ValueFormatCode format);
// A number typed in an operand edit; ok false when the text holds none.
s32 parseSearchNumber(const std::string& text, bool hexadecimal, bool& ok);
// The operand edits' texts.
struct SearchOperandTexts {
    std::string specificValue, specificAddress, changeCount, differentBy, modulo;
};
// Stores searchOperand and searchParameter; whether both are acceptable.
bool readSearchOperand(const SearchOperandTexts& texts);
// Removes the rows (ascending) by hand; Undo is saved first.
void eliminateCandidateRows(const std::vector<int>& rows, void (*progress)(int percent) = nullptr);
// Applies a change of size or alignment: the rows selected under the old numbering come back
// as the rows to select under the new one, and topRow likewise. True when the step changed
// (otherwise both are left as they were).
bool renumberCandidateRows(std::vector<int>& selectedRows, int& topRow);
