#include "app/state_slots.h"

#include <ctime>

#include "app/AppCore.h"
#include "app/FileSystem.h"
#include "app/error_box.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/screen_messages.h"
#include "app/snapshots.h"
#include "gba/machine_ops.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"

namespace {

constexpr int kSlots = 10;

std::string slotPath(int slot) {
    return buildStateSlotPath(appCore.loadedRomFileName, slot);
}

// A string-table text with one number in it.
std::string numberedText(int id, const char* fallback, int n) {
    const std::string format = loadFormatString(id, fallback);
    return formatTextF(format.c_str(), n);
}

bool slotTime(int slot, std::time_t& time) {
    return fileSystem().modificationTime(slotPath(slot), time);
}

} // namespace

bool saveStateSlot(int slot) {
    if (appCore.saveMakesCurrent) appCore.currentSlot = slot - 1;
    if (!romLoaded || !activeMachine.saveStateFile) return false;
    const std::string path = slotPath(slot);
    if (path.empty() || !activeMachine.saveStateFile(path.c_str())) return false;
    postTimedMessage(numberedText(89, "Saved %d", slot));
    return true;
}

bool loadStateSlot(int slot) {
    if (!romLoaded || !activeMachine.loadStateFile) return false;
    const std::string path = slotPath(slot);
    // The machine checks the game, the BIOS use and the movie block before anything
    // changes; a state loaded while recording resumes recording from it (a re-record).
    if (path.empty() || !activeMachine.loadStateFile(path.c_str())) return false;
    if (!isMovieActive())
        postTimedMessage(numberedText(87, "Loaded %d", slot));
    else if (isMovieReadOnly())
        postTimedMessage(numberedText(163, "Rewind to %d", slot));
    else
        postTimedMessage(numberedText(162, "Re-record from %d", slot));
    AppCore& a = appCore;
    if (a.loadMakesRecent)
        fileSystem().touchFile(path); // a file that cannot be touched keeps its time
    if (a.loadMakesCurrent) a.currentSlot = slot - 1;
    a.frameSearchActive = a.frameSearchInRange = false;
    return true;
}

int mostRecentStateSlot() {
    if (!romLoaded) return 0;
    int best = 0;
    std::time_t bestTime = 0;
    for (int n = 1; n <= kSlots; n++) {
        std::time_t t = 0;
        if (!slotTime(n, t)) continue;
        if (best == 0 || t > bestTime) {
            best = n;
            bestTime = t;
        }
    }
    return best;
}

int oldestStateSlot() {
    if (!romLoaded) return 0;
    int oldest = 0;
    std::time_t oldestTime = 0;
    for (int n = 1; n <= kSlots; n++) {
        std::time_t t = 0;
        if (!slotTime(n, t)) return n; // a free slot first
        if (oldest == 0 || t < oldestTime) {
            oldest = n;
            oldestTime = t;
        }
    }
    return oldest;
}

bool loadMostRecentStateSlot() {
    const int slot = mostRecentStateSlot();
    return slot != 0 && loadStateSlot(slot);
}

bool saveOldestStateSlot() {
    const int slot = oldestStateSlot();
    return slot != 0 && saveStateSlot(slot);
}

bool stateSlotReadable(int slot) {
    return romLoaded && fileExists(slotPath(slot));
}

bool stateSlotStatusReadable(int slot) {
    std::time_t t = 0;
    return romLoaded && slotTime(slot, t);
}

void selectStateSlot(int index) {
    appCore.currentSlot = index;
    postTimedMessage(formatTextF("Slot %d selected", index + 1));
}

namespace {

// The slot index moved by a step of +1 or -1 around the ten slots; a stored index outside
// 0..9 comes back inside.
int steppedSlot(int step) {
    const int n = (appCore.currentSlot + kSlots + step) % kSlots;
    return n < 0 ? n + kSlots : n;
}

void stepCurrentSlot(int step) {
    appCore.currentSlot = steppedSlot(step);
    postTimedMessage(formatTextF("Current Slot: %d", appCore.currentSlot + 1));
}

std::string stepItemText(const char* name, int step) {
    return formatTextF("%s (#%d -> #%d)", name, appCore.currentSlot + 1, steppedSlot(step) + 1);
}

} // namespace

void increaseCurrentSlot() {
    stepCurrentSlot(1);
}

void decreaseCurrentSlot() {
    stepCurrentSlot(-1);
}

std::string currentSlotItemText() {
    return formatTextF("&Current Slot (#%d)", appCore.currentSlot + 1);
}

std::string mostRecentSlotItemText() {
    const int slot = mostRecentStateSlot();
    return slot ? formatTextF("Most &Recent Slot (#%d)", slot) : "Most &Recent Slot";
}

std::string oldestSlotItemText() {
    const int slot = oldestStateSlot();
    return slot ? formatTextF("&Oldest Slot (#%d)", slot) : "&Oldest Slot";
}

std::string increaseSlotItemText() {
    return stepItemText("&Increase Current Slot", 1);
}

std::string decreaseSlotItemText() {
    return stepItemText("&Decrease Current Slot", -1);
}

bool loadStateFromChosenFile(const std::string& path) {
    const bool ok = romLoaded && activeMachine.loadStateFile && !path.empty() &&
                    activeMachine.loadStateFile(path.c_str());
    AppCore& a = appCore;
    settleRewindRing();
    a.rewindFrameCounter = a.rewindStoredCount = 0; // the ring's states are from before
    a.rewindSnapshotRequest = false;
    if (ok) postTimedMessage(loadResourceString(86));
    return ok;
}

bool saveStateToChosenFile(const std::string& path) {
    if (!romLoaded || !activeMachine.saveStateFile || path.empty()) return false;
    if (!activeMachine.saveStateFile(path.c_str())) return false;
    postTimedMessage(loadResourceString(88));
    return true;
}
