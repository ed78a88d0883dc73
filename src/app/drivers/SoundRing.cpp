/*
 * Moves sound from a writer thread to an audio callback through one looping byte buffer, with a
 * mutex around the shared state. The writer copies blocks in with write() and paces itself with
 * playCursor() and waitForPart(); pull() copies frames out, moves the cursor on by step_ and
 * signals at part boundaries. Until configure() has sized the ring, write() does nothing and
 * pull() gives silence.
 */
#include "app/drivers/SoundRing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

void SoundRing::configure(int partBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    partBytes_ = partBytes;
    ringBytes_ = partBytes * kSoundRingParts;
    ring_.assign(size_t(ringBytes_), 0);
    cursor_ = 0;
    step_ = 4ull << 32;
    playing_ = false;
    signalled_ = false;
}

u32 SoundRing::playCursor() {
    std::lock_guard<std::mutex> lock(mutex_);
    return u32(cursor_ >> 32);
}

bool SoundRing::playing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

void SoundRing::play() {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = true;
}

void SoundRing::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
}

void SoundRing::rewind() {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
    cursor_ = 0;
}

void SoundRing::write(int offset, const u8* data, int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ringBytes_ == 0) return;
    int at = offset % ringBytes_;
    while (n > 0) {
        // In a ring of 29400 bytes, 2940 bytes at offset 29000 go in as 400 up to the end, then
        // 2540 from the start.
        const int chunk = std::min(n, ringBytes_ - at);
        if (data) {
            std::memcpy(ring_.data() + at, data, size_t(chunk));
            data += chunk;
        } else {
            std::memset(ring_.data() + at, 0, size_t(chunk));
        }
        n -= chunk;
        at = 0;
    }
}

void SoundRing::writeSilence(int offset, int n) {
    write(offset, nullptr, n);
}

void SoundRing::zero() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(ring_.begin(), ring_.end(), u8(0));
}

bool SoundRing::waitForPart(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!notifications_) return false;
    // The wait releases the mutex while asleep, or pull() could never get in to signal. The
    // predicate also catches a signal raised before the wait began.
    const bool signalled = partPassed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                [this] { return signalled_; });
    signalled_ = false;
    return signalled;
}

void SoundRing::setRate(double ratio) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = u64(std::llround(ratio * 4.0 * 4294967296.0));
    // A zero step would freeze the cursor, and a writer waiting for it to move on would never get
    // free.
    if (step_ == 0) step_ = 1;
    rateChanges_++;
}

double SoundRing::rate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return double(step_) / (4.0 * 4294967296.0);
}

int SoundRing::rateChanges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rateChanges_;
}

void SoundRing::setNotifications(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    notifications_ = on;
}

// The caller must already hold mutex_, which is not recursive.
void SoundRing::signalLocked() {
    signalled_ = true;
    partPassed_.notify_all();
}

void SoundRing::pull(u8* out, int bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_ || ringBytes_ == 0) {
        std::memset(out, 0, size_t(bytes));
        return;
    }
    const u64 ringFixed = u64(ringBytes_) << 32;
    for (int done = 0; done + 4 <= bytes; done += 4) {
        // Nearest frame: at the real-time rate every frame is copied unchanged.
        const u32 at = u32(cursor_ >> 32) & ~3u;
        std::memcpy(out + done, ring_.data() + at, 4);
        const u32 partBefore = u32(cursor_ >> 32) / u32(partBytes_);
        cursor_ += step_;
        // One subtraction is enough only while a step is shorter than the ring.
        if (cursor_ >= ringFixed) cursor_ -= ringFixed;
        if (u32(cursor_ >> 32) / u32(partBytes_) != partBefore) signalLocked();
    }
    if (bytes & 3) std::memset(out + (bytes & ~3), 0, size_t(bytes & 3));
}
