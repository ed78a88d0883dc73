#pragma once
// Video modes as sizes: the draw area of a mode, where the picture is presented, and which
// mode a window-size command asks for. No window here, so all of it is testable.

struct DrawArea {
    int width = 0, height = 0;
};

struct PresentRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

constexpr bool isFullScreenMode(int videoMode) {
    return videoMode > 3;
}

// The largest "fsMaxScale" kept: the scale dialog and the preferences share the range, so
// a typed value survives a restart.
constexpr int kFsMaxScaleLimit = 0xFFFF;

// Modes 0-3 multiply the screen by 1-4; full-screen modes fill (fsWidth, fsHeight) when
// stretching, else scale by the smaller ratio (lowered to fsMaxScale when that is set and
// smaller), each side truncated.
DrawArea drawAreaForMode(int videoMode, int screenWidth, int screenHeight, int fsWidth,
                         int fsHeight, bool stretch, int fsMaxScale);

// The presentation rectangle: the client origin plus the draw area; in full screen centred
// in (fsWidth, fsHeight), or the whole screen below the menu when stretching.
PresentRect presentRectFor(int videoMode, int originX, int originY, DrawArea draw, int fsWidth,
                           int fsHeight, bool stretch, int menuHeight);

// A window's picture keeps the game's shape: the largest rectangle of the screen's aspect
// inside r, centred (a window wider than its picture, as the menu bar can make a 1x window,
// shows bars beside it instead of a stretched game).
PresentRect keepAspect(PresentRect r, int screenWidth, int screenHeight);

// The Options > Video size commands. Returns the mode a command id asks for and sets
// alwaysApply when it applies even when the mode is unchanged; an unknown id asks for mode 0
// applied only when it differs. For 40076, 40077 and 40164 the full-screen size is set.
int videoModeForSizeCommand(int id, bool& alwaysApply, int& fsWidth, int& fsHeight,
                            int& fsColorDepth);
