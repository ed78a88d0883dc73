#pragma once
// Switching the display back-end while the program runs, and what a display that does not
// start leaves for the next start. No window here: the caller hands in how to query, open
// and refresh the display.

#include <functional>

struct DisplayReopenOps {
    std::function<int()> runningDriverType; // the open back-end's "renderMethod"; -1: none
    std::function<bool()> openDisplay;      // replaces the display by appCore.renderMethod's
    std::function<void()> refreshPicture;   // blender and filter again, window redrawn
};

// After a render-method command changed appCore.renderMethod: when a display runs and is of
// another kind, opens the chosen one, stepping down 3 -> 2 -> 1 -> 0 after each failure
// (false when even 0 fails). Then refreshes the picture and writes "renderMethod" at once.
bool changeRenderMethod(const DisplayReopenOps& ops);

// A display that did not start in a full-screen mode: the next start opens a window ("video"
// 0) with the default driver ("defaultVideoDriver" 1 when a driver had been chosen).
void noteDisplayStartFailure();
