#pragma once
// The shell's millisecond clock: speed measurement, throttling, message timeouts and the sound
// waits all read it, and tests replace it with a fake that they advance by hand.

#include <cstdint>

class AppClock {
public:
    virtual ~AppClock() = default;
    // Milliseconds since an arbitrary origin; wraps at 2^32 like a 32-bit tick count, so
    // callers compare by unsigned difference.
    virtual uint32_t milliseconds() = 0;
    virtual void sleep(uint32_t ms) = 0;
};

// The clock in use: the monotonic system clock unless a test installed another.
AppClock& appClock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void setAppClock(AppClock* clock);

// A clock that moves only when told to; sleeping advances it, so throttles run instantly.
class FakeClock : public AppClock {
public:
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t ms) override {
        now += ms;
        slept += ms;
    }
    void advance(uint32_t ms) { now += ms; }

    uint32_t now = 0;
    uint64_t slept = 0;
};
