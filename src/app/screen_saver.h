#pragma once
// The screen saver and the monitor's power-down do not start while a game runs and is not
// paused; paused, stopped or without a game they may. The platform layer behind the port
// suspends them; this decides when.

class ScreenSaverPort {
public:
    virtual ~ScreenSaverPort() = default;
    virtual void holdOff(bool on) = 0;
    // Called on every check while held, for layers that must keep resetting a timer.
    virtual void stillHeld() {}
};

extern bool screenSaverHeld; // the port was last told to hold the saver off

// Frames run: a game is loaded, not paused, and the window lets it run.
bool screenSaverHeldOff(bool romLoaded, bool paused, bool appActive);
// Tells the port when the hold changes, and that it still holds while it does.
void checkScreenSaver(ScreenSaverPort& port, bool held);
