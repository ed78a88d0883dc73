#pragma once
// The in-memory states of the running game: the rewind ring (a state every rewindTimer x 10
// frames, rewindSlots of them, the oldest replaced once the ring is full) and the frame
// search's three states (its start, the frame being tried and the one after it). States go
// through activeMachine's saveStateToMemory and loadStateFromMemory, kStateImageBytes each.

#include <string>

#include "gba/types.h"

// After every emulated frame of the idle loop: the due rewind state, and the frame search's
// states at start + length and start + length + 1.
void takePostFrameSnapshots();

// For tests: each rewind state, copied by difference over an older one, is also written whole
// and compared; rewindDifferenceFaults counts those that differ.
extern bool checkRewindDifferences;
extern int rewindDifferenceFaults;

// Waits for the rewind state being packed and stores it: whatever reads or resets the ring's
// count, position or slots settles it first.
void settleRewindRing();

// Memory for rewindSlots states; false, and no ring (rewinding then does nothing), when the
// memory cannot be had.
bool allocateRewindRing();

// File > Rewind: enabled while a game runs and the ring holds a state.
bool canRewind();
// Goes back one state; the last one is stored again at once, so Rewind returns to it.
void rewindOneState();

// The frame the search counts in: the movie's while a movie is open, else the machine's.
u32 frameSearchFrameNumber();
// The frame-search commands run while a game is loaded and no movie plays.
bool canFrameSearch();
// Starts a search at the current frame, or tries one frame further from its start.
void frameSearchNext();
// Tries one frame less (never below 0), again from the start.
void frameSearchPrevious();
// Ends the search on the frame after the one found (paused), or just ends it.
void frameSearchEnd();
// A slot load, a game opened or closed or a movie mode change ends a running search.
void cancelFrameSearch();

// The Rewind Settings dialog's OK: checks the two boxes' texts and packs them as the dialog's
// result (bits 0-15 the interval in sixths of a second, bits 16-31 the slot count).
enum class RewindSettingsError { None, Interval, Slots };
struct RewindSettingsCheck {
    RewindSettingsError error = RewindSettingsError::None;
    int result = -1;
};
RewindSettingsCheck checkRewindSettings(const std::string& intervalText,
                                        const std::string& slotsText);
// The interval as the dialog shows it: one decimal, with a point.
std::string formatRewindInterval(double seconds);
// The dialog's result applied (negative: cancelled): the new interval and slot count, both
// written to the preferences at once, the ring reallocated when its size changed.
void applyRewindSettings(int result);
