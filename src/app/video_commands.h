#pragma once
// The Options > Video commands without a toolkit: their menu rules, the graphics-layer mask,
// the full-screen scale's text, the mode confirmation's countdown and the mode list.

#include <string>
#include <vector>

#include "app/command_hooks.h"
#include "app/command_table.h"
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

// ---- The commands

// Adds the Options > Video commands and Full Screen Hide Menu to the table.
void addVideoCommands(CommandTable& table, const CommandHooks& hooks);
// Other Full Screen...: the display's mode list; a new choice becomes video mode 7.
void chooseOtherFullScreenMode(const CommandHooks& hooks);
// After a video-mode command (posted, so the menu is closed): the surface back-end in full
// screen asks to keep the new mode and goes back to the 1x window unless kept.
void confirmNewVideoMode(const CommandHooks& hooks);
