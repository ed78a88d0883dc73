/*
 * The last hold is kept in screenSaverHeld, so holdOff runs on changes only; a first check without
 * a hold stays silent.
 */
#include "app/screen_saver.h"

bool screenSaverHeld = false;

bool screenSaverHeldOff(bool romLoaded, bool paused, bool appActive) {
    return romLoaded && !paused && appActive;
}

void checkScreenSaver(ScreenSaverPort& port, bool held) {
    if (held != screenSaverHeld) {
        screenSaverHeld = held;
        port.holdOff(held);
    }
    if (held) port.stillHeld();
}
