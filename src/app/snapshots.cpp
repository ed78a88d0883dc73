#include "app/snapshots.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppCore.h"
#include "app/preferences.h"
#include "gba/machine_ops.h"
#include "gba/ram_gzip_stream.h"
#include "gba/state_blocks.h"
#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

bool checkRewindDifferences = false;
int rewindDifferenceFaults = 0;

namespace {

// One write of a plain state's stream: the bytes it came from and where they went.
struct PlainPiece {
    const void* source;
    size_t offset;
    int count;
    bool operator==(const PlainPiece&) const = default;
};

// A state written as plain bytes: size of them used, the storage kept between states.
// The bytes are written over the state they held before: a piece that comes from the same
// marked memory to the same place as then gets only the blocks written since (most of a
// game's memory stays as it was over a rewind interval), every other piece is copied whole.
struct PlainState {
    std::vector<u8> bytes;
    size_t size = 0;
    std::vector<PlainPiece> pieces; // the large ones of the last write that ended well
    size_t pieceCount = 0;          // large pieces of the write in hand
    // The marks' fold the bytes hold (0: none usable) and the marked regions' epoch then;
    // both stay while a write goes over the bytes, which copies the blocks newer than it.
    u32 fold = 0;
    u32 epoch = 0;
};

// A rewind state is taken in two steps, so that rewinding costs the game almost nothing: at
// the frame's end the machine writes its state as plain bytes (a copy, fast), and a worker
// thread packs them into an image of its own while the next frames run. Packed images go
// into the ring, in the order taken, when they are settled: as soon as they are done, and
// before anything reads or resets the ring's count, position or slots. The outcome is the
// one an immediate save would have had, a state too big for a slot included.
class RewindPacker {
public:
    ~RewindPacker() {
        if (!worker_.joinable()) return;
        wait();
        state_.store(kQuit);
        state_.notify_all();
        worker_.join();
    }

    // Hands over the plain state (swapped with the caller's buffer, whose capacity stays).
    // Only a packer that is not pending takes a state, so its worker is idle.
    void submit(PlainState& plain) {
        if (!worker_.joinable()) {
            image_.resize(kStateImageBytes);
            worker_ = std::thread([this] { work(); });
        }
        std::swap(plain_, plain);
        pending_ = true;
        // No lock, and no wake while the worker looks out for the state: waking a thread
        // costs the game's thread nearly as much as the state's copy.
        state_.store(kBusy);
        if (sleeping_.load()) state_.notify_all();
    }

    bool pending() const { return pending_; }
    bool done() const { return state_.load(std::memory_order_acquire) != kBusy; }
    // Waits for the packing in hand: true when its image fitted. It is no longer pending.
    bool finish() {
        wait();
        pending_ = false;
        return fitted_;
    }
    const u8* image() const { return image_.data(); }

private:
    static constexpr int kIdle = 0, kBusy = 1, kQuit = 2;

    void wait() {
        for (int s; (s = state_.load(std::memory_order_acquire)) == kBusy;)
            state_.wait(s, std::memory_order_acquire);
    }

    // The next state, or the end: a fast game's next state comes within moments, so the
    // worker looks out for it a while before it sleeps until woken. The while covers ten
    // frames of any game running eight times faster than real time or more (a wake costs
    // the game's thread tens of microseconds); the state need not be seen at once.
    int nextTask() {
        using Clock = std::chrono::steady_clock;
        int s = state_.load(std::memory_order_acquire);
        for (const Clock::time_point until = Clock::now() + std::chrono::milliseconds(20);
             s == kIdle && Clock::now() < until; s = state_.load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        while (s == kIdle) {
            // Seen together with the submit's store of the state: one of the two sees the
            // other's, so a state is never left waiting for a wake that does not come.
            sleeping_.store(true);
            if (state_.load() == kIdle) state_.wait(kIdle);
            sleeping_.store(false);
            s = state_.load(std::memory_order_acquire);
        }
        return s;
    }

    void work() {
        while (nextTask() != kQuit) {
            // Only this thread touches the image, the packer and the plain bytes while busy.
            const u8* bytes = plain_.bytes.data();
            const int count = int(plain_.size);
            fitted_ = packer_.pack(bytes, count, image_.data(), kStateImageBytes) ||
                      packStateImage(bytes, count, image_.data(), kStateImageBytes);
            state_.store(kIdle, std::memory_order_release);
            state_.notify_all();
        }
    }

    std::thread worker_;
    std::atomic<int> state_{kIdle};     // busy from a submit until the image is done
    std::atomic<bool> sleeping_{false}; // the worker waits for a wake
    PlainState plain_;
    std::vector<u8> image_;
    StateImagePacker packer_; // keeps the pieces of this packer's last state
    bool fitted_ = false;     // the worker's while busy, the main thread's after
    bool pending_ = false;    // submitted and not yet taken into the ring (the main thread's)
};

// Packing a state whose memory changed much can take longer than ten frames of a fast game:
// packers on the processors the game leaves free then take turns.
constexpr int kMaxRewindPackers = 6;
RewindPacker rewindPackers[kMaxRewindPackers];
const int kRewindPackers =
    std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, kMaxRewindPackers);
int oldestPacker = 0; // the next to settle, and the next to take a state

PlainState rewindPlain; // the state being written

// Copies the blocks of a marked memory written after fold since (and those it always
// copies), in runs.
void copyWrittenBlocks(const StateBlockRegion& region, u8* to, u32 since) {
    const u32 blocks = (region.size + kStateBlockBytes - 1) >> kStateBlockShift;
    const u32* sequence = stateBlockSequence + region.firstBlock;
    const auto due = [&](u32 b) {
        return sequence[b] > since || (b < 64 && ((region.alwaysCopied >> b) & 1));
    };
    for (u32 b = 0; b < blocks;) {
        if (!due(b)) {
            b++;
            continue;
        }
        u32 end = b + 1;
        while (end < blocks && due(end))
            end++;
        const u32 from = b << kStateBlockShift;
        const u32 last = std::min(end << kStateBlockShift, region.size);
        std::memcpy(to + from, region.base + from, last - from);
        b = end;
    }
}

int appendPlain(void* handle, const void* data, int count) {
    auto* plain = static_cast<PlainState*>(handle);
    if (count <= 0) return 0;
    // Only pieces of a block or more can be marked memories; the others are only copied.
    const bool large = size_t(count) >= kStateBlockBytes;
    const size_t index = plain->pieceCount;
    try {
        if (plain->bytes.size() - plain->size < size_t(count))
            plain->bytes.resize(std::max(plain->bytes.size() * 2, plain->size + size_t(count)));
        if (large && index == plain->pieces.size()) plain->pieces.push_back({});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    u8* to = plain->bytes.data() + plain->size;
    if (!large) {
        std::memcpy(to, data, size_t(count));
        plain->size += size_t(count);
        return count;
    }
    // The bytes there came from this memory at fold only when the last write put the
    // same piece at the same place (a write that did not end well left fold 0).
    const PlainPiece piece{data, plain->size, count};
    // The regions may change while the state is written (a machine registering its
    // memories anew): then the marks no longer say what the bytes hold.
    const StateBlockRegion* region =
        plain->fold != 0 && plain->epoch == stateBlockEpoch && plain->pieces[index] == piece
            ? findStateBlockRegion(data, u32(count))
            : nullptr;
    if (region)
        copyWrittenBlocks(*region, to, plain->fold);
    else
        std::memcpy(to, data, size_t(count));
    plain->pieces[index] = piece;
    plain->pieceCount++;
    plain->size += size_t(count);
    return count;
}
int refusePlainRead(void*, void*, int) {
    return -1;
}
int closePlain(void*) {
    return 0;
}
long plainTell(void* handle) {
    return long(static_cast<PlainState*>(handle)->size);
}
constexpr StateStreamOps kPlainWriteOps = {appendPlain, refusePlainRead, closePlain, nullptr,
                                           plainTell};

// The machine's state as plain bytes into plain, over what it held; false when the machine
// cannot.
bool writePlainState(PlainState& plain) {
    if (!activeMachine.saveStateToStream) return false;
    const u32 fold = foldStateBlocks();
    plain.size = 0;
    plain.pieceCount = 0;
    StateStream stream = openCustomStateStream(&kPlainWriteOps, &plain, "wb");
    bool ok = stream && activeMachine.saveStateToStream(stream) && !streamFailed(stream);
    ok = stream && streamClose(stream) >= 0 && ok;
    plain.fold = ok ? fold : 0;
    plain.epoch = stateBlockEpoch;
    if (ok) plain.pieces.resize(plain.pieceCount);
    return ok;
}

// The rewind state as plain bytes into rewindPlain; with the check on, written whole as
// well and compared.
bool writePlainState() {
    if (!writePlainState(rewindPlain)) return false;
    if (checkRewindDifferences) {
        PlainState whole;
        if (!writePlainState(whole) || whole.size != rewindPlain.size ||
            std::memcmp(whole.bytes.data(), rewindPlain.bytes.data(), whole.size) != 0)
            rewindDifferenceFaults++;
    }
    return true;
}

// Packings not yet in the ring: they follow one another from the oldest.
int pendingPackings() {
    int n = 0;
    while (n < kRewindPackers && rewindPackers[(oldestPacker + n) % kRewindPackers].pending())
        n++;
    return n;
}

// The oldest packing into the ring's next slot (when it fitted), as an immediate save.
void storeOldestPacked() {
    RewindPacker& packer = rewindPackers[oldestPacker];
    oldestPacker = (oldestPacker + 1) % kRewindPackers;
    if (!packer.finish()) return;
    AppCore& a = appCore;
    // A ring freed or resized since the state was taken has no slot for it.
    if (a.rewindSlots <= 0 || a.rewindRing.size() < size_t(a.rewindSlots) * kStateImageBytes)
        return;
    int length = 0;
    std::memcpy(&length, packer.image() + 4, 4);
    std::memcpy(a.rewindRing.data() + size_t(a.rewindWritePos) * kStateImageBytes, packer.image(),
                size_t(kRamStateHeaderSize + length));
    if (a.rewindStoredCount < a.rewindSlots) a.rewindStoredCount++;
    a.rewindWritePos = (a.rewindWritePos + 1) % a.rewindSlots;
}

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
    settleRewindRing();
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

void settleRewindRing() {
    while (rewindPackers[oldestPacker].pending())
        storeOldestPacked();
}

void takePostFrameSnapshots() {
    AppCore& a = appCore;
    if (a.rewindSnapshotRequest && !a.rewindRing.empty() && a.rewindSlots > 0) {
        // The packings done so far go in; with every packer busy, the oldest is waited for.
        while (pendingPackings() > 0 &&
               (rewindPackers[oldestPacker].done() || pendingPackings() == kRewindPackers))
            storeOldestPacked();
        // While the packers keep up the first one takes every state: its last state is the
        // one before, most of whose packed pieces the new one can keep.
        if (pendingPackings() == 0) oldestPacker = 0;
        RewindPacker& next = rewindPackers[(oldestPacker + pendingPackings()) % kRewindPackers];
        if (writePlainState()) {
            next.submit(rewindPlain);
        } else if (activeMachine.saveStateToMemory) {
            settleRewindRing(); // the states before this one go in first
            u8* slot = a.rewindRing.data() + size_t(a.rewindWritePos) * kStateImageBytes;
            if (activeMachine.saveStateToMemory(slot, kStateImageBytes)) {
                if (a.rewindStoredCount < a.rewindSlots) a.rewindStoredCount++;
                a.rewindWritePos = (a.rewindWritePos + 1) % a.rewindSlots;
            }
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
    if (!romLoaded || a.rewindRing.empty()) return false;
    // The menu may ask at any frame: the states being packed can only add to a count that is
    // already above 0, so only an empty ring waits for them.
    if (a.rewindStoredCount == 0) settleRewindRing();
    return a.rewindStoredCount > 0;
}

void rewindOneState() {
    settleRewindRing();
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
        settleRewindRing();
        a.rewindSnapshotRequest = false;
    }
}

bool allocateRewindRing() {
    settleRewindRing();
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
