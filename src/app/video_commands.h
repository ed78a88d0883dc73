#pragma once
// The toolkit-free half of the Options > Video commands: the graphics-layer mask, the
// full-screen scale's text and the mode confirmation's countdown.

#include <string>
#include <vector>

#include "app/drivers/IDisplay.h"

// Graphics Layers 40127-40134: BG 0-3, OBJ, WIN 0, WIN 1, OBJ WIN as DISPCNT bits 8-15.
int layerBitOfCommand(int id);
// A Game Boy draws a background, sprites and a window: BG 0, OBJ and WIN 0 stand for them.
bool layerUsableOnGameBoy(int id);
// Flips the layer's bit of userLayerMask and recomputes activeLayers; a background now hidden
// has its line buffer cleared, so no stale line of it stays on screen.
void toggleUserLayer(int id);

// The maximum full-screen scale typed by the user: its leading decimal digits (0 when none,
// so "abc" means no limit); a negative number is no limit either.
int parseMaxScale(const std::string& text);

// The mode confirmation shows this many seconds and closes when they run out.
constexpr int kModeConfirmSeconds = 10;
// One second of the countdown: the new count, 0 when the dialog ends.
int modeConfirmTick(int& count);

// The full-screen modes the mode list offers: depth 16, 24 or 32, at least 640 x 480.
bool videoModeListed(int width, int height, int depth);
// "%4dx%4dx%2d": " 640x 480x16".
std::string videoModeItemText(int width, int height, int depth);
struct ListedVideoMode {
    std::string text;
    PackedScreenMode mode;
};
// Full screen here is a borderless window over the desktop, so the modes are the common
// sizes that fit the desktop and the desktop's own, at its depth; only listed ones.
std::vector<ListedVideoMode> fullScreenModeList(int desktopWidth, int desktopHeight, int depth);
