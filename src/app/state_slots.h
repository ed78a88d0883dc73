#pragma once
// The save-state slots of the loaded game: ten numbered slot files per game (slot n is
// currentSlot n - 1), the current slot, the most recent and oldest slot by the files'
// modification times, and states loaded from or saved to a file the user chose. The
// machine writes and reads the files (activeMachine); here they are named, the outcome is
// shown on screen and the slot bookkeeping is kept. No toolkit: the window's commands call
// these and show their texts.

#include <string>

// Saves slot n (1..10). With "saveMakesCurrent" the slot becomes current first, whatever
// the outcome. Shows "Saved n" on success; the machine reports a failure itself, and a
// failed save leaves the old slot file as it was.
bool saveStateSlot(int slot);
// Loads slot n. On success shows "Loaded n", or while a movie is active "Rewind to n"
// (read-only) or "Re-record from n" (editable); with "loadMakesRecent" the file's time
// becomes now, with "loadMakesCurrent" the slot becomes current; a running frame search
// ends. A refused file changes nothing: the machine has reported why and kept its state.
bool loadStateSlot(int slot);

// The slot whose file is the newest (the lowest number among equal times); 0 when no ROM
// runs or no slot file exists.
int mostRecentStateSlot();
// The first slot without a file, else the one with the oldest file (the lowest number among
// equal times); 0 when no ROM runs.
int oldestStateSlot();
// The commands built on them: nothing without a ROM or a slot.
bool loadMostRecentStateSlot();
bool saveOldestStateSlot();

// The slot's file opens for reading (a load item is enabled), or at least its status can
// be read (the current-slot load item).
bool stateSlotReadable(int slot);
bool stateSlotStatusReadable(int slot);

// currentSlot := index (0..9) with "Slot n selected"; increase and decrease wrap around
// the ten slots with "Current Slot: n".
void selectStateSlot(int index);
void increaseCurrentSlot();
void decreaseCurrentSlot();

// Menu texts of the slot commands.
std::string currentSlotItemText();    // "&Current Slot (#n)"
std::string mostRecentSlotItemText(); // "Most &Recent Slot (#n)" or without a number
std::string oldestSlotItemText();     // "&Oldest Slot (#n)", without a number and no ROM
std::string increaseSlotItemText();   // "&Increase Current Slot (#a -> #b)"
std::string decreaseSlotItemText();   // "&Decrease Current Slot (#a -> #b)"

// A state file the user chose. A load, whatever its outcome, empties the rewind ring (the
// states in it belong to another line of play); "Loaded state" or "Saved state" on success.
bool loadStateFromChosenFile(const std::string& path);
bool saveStateToChosenFile(const std::string& path);
