/*
 * Keeps the X server's screen saver away by one of two means, picked once in the constructor. If
 * the server can suspend it, holdOff does the whole job and stillHeld returns at once; otherwise
 * stillHeld has to be called again and again, and resets the idle timer at most once per interval.
 */
#include "app/drivers/X11ScreenSaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <cstdint>

#include "app/app_clock.h"

namespace {

constexpr unsigned kResetIntervalMs = 5000;

class X11ScreenSaver : public ScreenSaverPort {
public:
    explicit X11ScreenSaver(Display* display) : display_(display) {
        int event = 0, error = 0, major = 0, minor = 0;
        // Suspension came with version 1.1 of the extension.
        suspend_ = XScreenSaverQueryExtension(display_, &event, &error) &&
                   XScreenSaverQueryVersion(display_, &major, &minor) &&
                   (major > 1 || (major == 1 && minor >= 1));
    }
    // Closing the connection ends a suspension the server still holds for it.
    ~X11ScreenSaver() override { XCloseDisplay(display_); }

    void holdOff(bool on) override {
        if (suspend_) XScreenSaverSuspend(display_, on ? True : False);
        // Dated back a full interval so that the next stillHeld resets at once.
        lastReset_ = appClock().milliseconds() - kResetIntervalMs;
        // Xlib buffers requests; without the flush this one could sit unsent.
        XFlush(display_);
    }
    void stillHeld() override {
        if (suspend_) return;
        const uint32_t now = appClock().milliseconds();
        // The unsigned difference stays right when the millisecond counter wraps past zero.
        if (now - lastReset_ < kResetIntervalMs) return;
        lastReset_ = now;
        XResetScreenSaver(display_);
        XFlush(display_);
    }

private:
    Display* display_;
    bool suspend_ = false;
    uint32_t lastReset_ = 0;
};

} // namespace

ScreenSaverPort* makeX11ScreenSaver() {
    Display* display = XOpenDisplay(nullptr);
    return display ? new X11ScreenSaver(display) : nullptr;
}
