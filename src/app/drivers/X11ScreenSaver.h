#pragma once
// The screen saver on X11: suspended through the server's screen-saver extension (which
// holds the monitor's power-down too) on a connection of its own, or, where the server has
// no such extension, its idle timer reset every few seconds while held.

#include "app/screen_saver.h"

// Null when no X server can be reached.
ScreenSaverPort* makeX11ScreenSaver();
