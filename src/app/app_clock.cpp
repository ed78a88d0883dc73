// The monotonic system clock behind appClock().
#include "app/app_clock.h"

#include <time.h>

namespace {

class SystemClock : public AppClock {
public:
    uint32_t milliseconds() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The product is formed in 64 bits, and only the final cast cuts it to 32, where it wraps
        // after about 49.7 days.
        return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                     static_cast<uint64_t>(now.tv_nsec) / 1000000u);
    }
    void sleep(uint32_t ms) override {
        timespec delay{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // A signal can end nanosleep early; it then stores the time left in delay, and the loop
        // sleeps that remainder.
        while (nanosleep(&delay, &delay) != 0) {
        }
    }
};

SystemClock systemClock;  // not saved: stateless
AppClock* installedClock; // not saved: a test seam

} // namespace

AppClock& appClock() {
    return installedClock ? *installedClock : systemClock;
}

void setAppClock(AppClock* clock) {
    installedClock = clock;
}
