#include "app/snapshots.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/AppCore.h"
#include "app/preferences.h"
#include "gba/machine_ops.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

u8* frameSearchSlot(int index) {
    AppCore& a = appCore;
    if (a.frameSearchBuffer.size() < 3 * size_t(kStateImageBytes)) return nullptr;
    return a.frameSearchBuffer.data() + size_t(index) * kStateImageBytes;
}

void saveSearchState(int index) {
    u8* slot = frameSearchSlot(index);
    if (slot && activeMachine.saveStateToMemory)
        activeMachine.saveStateToMemory(slot, kStateImageBytes);
}

void loadSearchState(int index) {
    u8* slot = frameSearchSlot(index);
    if (slot && activeMachine.loadStateFromMemory)
        activeMachine.loadStateFromMemory(slot, kStateImageBytes);
}

// Runs the search again up to its length: nothing is drawn before the frame being tried.
void runSearch() {
    AppCore& a = appCore;
    char text[48];
    std::snprintf(text, sizeof text, "%d frame search", a.frameSearchLength);
    postScreenMessage(0, text, 3000);
    a.frameSearchInRange = true;
    a.frameSearchSkipping = true;
    setEmulationPaused(false);
}

void freeRing(AppCore& a) {
    a.rewindRing.clear();
    a.rewindRing.shrink_to_fit();
}

const char* skipSpaces(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    return p;
}

// The leading decimal number of a text as the dialog reads it; text that is none reads as 0.
// A decimal comma counts as the point, whatever the user's locale.
double leadingNumber(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    const char* end = text.data() + text.size();
    const char* p = skipSpaces(text.data(), end);
    if (p < end && *p == '+') p++;
    double value = 0;
    if (std::from_chars(p, end, value).ec != std::errc()) return 0;
    return value;
}

long leadingInteger(const std::string& text) {
    const char* end = text.data() + text.size();
    const char* p = skipSpaces(text.data(), end);
    if (p < end && *p == '+') p++;
    long value = 0;
    if (std::from_chars(p, end, value).ec != std::errc()) return 0;
    return value;
}

} // namespace

void takePostFrameSnapshots() {
    AppCore& a = appCore;
    if (a.rewindSnapshotRequest && !a.rewindRing.empty() && a.rewindSlots > 0 &&
        activeMachine.saveStateToMemory) {
        u8* slot = a.rewindRing.data() + size_t(a.rewindWritePos) * kStateImageBytes;
        if (activeMachine.saveStateToMemory(slot, kStateImageBytes)) {
            if (a.rewindStoredCount < a.rewindSlots) a.rewindStoredCount++;
            a.rewindWritePos = (a.rewindWritePos + 1) % a.rewindSlots;
        }
    }

    if (!a.frameSearchActive) {
        a.frameSearchInRange = a.frameSearchSkipping = false;
        return;
    }
    const long long frame = frameSearchFrameNumber();
    const long long target = (long long)a.frameSearchStart + a.frameSearchLength;
    a.frameSearchSkipping = false;
    a.frameSearchInRange = frame < target;
    if (frame == target) saveSearchState(1);
    if (frame == target + 1) {
        saveSearchState(2);
        a.frameSearchLoadValid = true;
    }
}

bool canRewind() {
    const AppCore& a = appCore;
    return romLoaded && !a.rewindRing.empty() && a.rewindStoredCount > 0;
}

void rewindOneState() {
    AppCore& a = appCore;
    if (!romLoaded || !activeMachine.loadStateFromMemory || a.rewindRing.empty() ||
        a.rewindSlots <= 0 || a.rewindStoredCount <= 0)
        return;
    a.rewindWritePos = (a.rewindWritePos - 1 + a.rewindSlots) % a.rewindSlots;
    activeMachine.loadStateFromMemory(
        a.rewindRing.data() + size_t(a.rewindWritePos) * kStateImageBytes, kStateImageBytes);
    a.rewindStoredCount--;
    if (a.rewindStoredCount > 0) {
        a.rewindFrameCounter = 0;
    } else {
        // The restored state becomes the ring's one entry, and the interval check after the
        // next tenth frame asks for a state at once.
        a.rewindFrameCounter = a.rewindTimer;
        a.rewindSnapshotRequest = true;
        takePostFrameSnapshots();
        a.rewindSnapshotRequest = false;
    }
}

bool allocateRewindRing() {
    AppCore& a = appCore;
    try {
        a.rewindRing.assign(size_t(a.rewindSlots) * kStateImageBytes, 0);
        return true;
    } catch (const std::bad_alloc&) {
        a.rewindRing.clear();
        a.rewindRing.shrink_to_fit();
        return false;
    }
}

u32 frameSearchFrameNumber() {
    return isMovieActive() ? getMovieCurrentFrame() : emulatedFrameCount;
}

bool canFrameSearch() {
    return romLoaded && !isMoviePlaying();
}

void frameSearchNext() {
    AppCore& a = appCore;
    if (!a.frameSearchActive) {
        a.frameSearchStart = int(frameSearchFrameNumber());
        a.frameSearchActive = true;
        a.frameSearchLength = 0;
        a.frameSearchLoadValid = false;
        saveSearchState(0);
        saveSearchState(1);
    } else {
        a.frameSearchLength++;
        loadSearchState(1);
    }
    runSearch();
}

void frameSearchPrevious() {
    AppCore& a = appCore;
    if (!a.frameSearchActive) return;
    if (a.frameSearchLength > 0) a.frameSearchLength--;
    loadSearchState(0);
    runSearch();
}

void frameSearchEnd() {
    AppCore& a = appCore;
    if (a.frameSearchLoadValid) {
        loadSearchState(2);
        setEmulationPaused(true);
        postScreenMessage(0, a.frameSearchActive ? "end frame search" : "restore search end", 3000);
    }
    cancelFrameSearch();
}

void cancelFrameSearch() {
    appCore.frameSearchActive = appCore.frameSearchInRange = false;
}

RewindSettingsCheck checkRewindSettings(const std::string& intervalText,
                                        const std::string& slotsText) {
    RewindSettingsCheck check;
    const double x = leadingNumber(intervalText);
    const long n = leadingInteger(slotsText);
    if (!(x >= 0) || std::floor(x) > 600) {
        check.error = RewindSettingsError::Interval;
        return check;
    }
    if (n < 0 || n > 256) {
        check.error = RewindSettingsError::Slots;
        return check;
    }
    int units = int(x * 6 + 0.5);
    if (x > 0 && units == 0) units = 1;
    check.result = units | int(n << 16);
    return check;
}

std::string formatRewindInterval(double seconds) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
    return end.ec == std::errc() ? std::string(text, end.ptr) : "0.0";
}

void applyRewindSettings(int result) {
    if (result < 0) return;
    AppCore& a = appCore;
    const int timer = result & 0xFFFF;
    const int slots = result >> 16;
    const int previousSlots = a.rewindSlots;
    a.rewindTimer = timer;
    a.rewindSlots = slots;
    if (timer != 0 && slots != 0) {
        writeIntPreference("rewindTimer", timer);
        writeIntPreference("rewindSlots", slots);
        if (slots != previousSlots) {
            freeRing(a);
            a.rewindWritePos = 0;
        }
        if (a.rewindRing.empty()) allocateRewindRing();
        a.rewindSnapshotRequest = true;
    } else {
        // Off in memory; the keys keep what was entered.
        a.rewindTimer = a.rewindSlots = 0;
        writeIntPreference("rewindTimer", timer);
        writeIntPreference("rewindSlots", slots);
        freeRing(a);
        a.rewindWritePos = 0;
        a.rewindFrameCounter = 0;
        a.rewindSnapshotRequest = false;
    }
    a.rewindStoredCount = 0;
}
