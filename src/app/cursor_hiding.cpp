#include "app/cursor_hiding.h"

int cursorHideCountdown = 0; // not saved: the window's, set by the next mouse move

void noteCursorActivity(int videoMode) {
    cursorHideCountdown = videoMode >= 4 ? kCursorHideFrames : 0;
}

bool countCursorHidingFrame() {
    if (cursorHideCountdown == 0) return false;
    return --cursorHideCountdown == 0;
}
