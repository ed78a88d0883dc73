#pragma once
// The mouse cursor in full screen: shown whenever the mouse moves (or a context menu or
// cursor request comes), hidden once the game has run 120 frames without that. In a window
// it is never hidden.

// Frames left until the cursor hides; 0 when no hiding is due.
extern int cursorHideCountdown;

constexpr int kCursorHideFrames = 120;

// The mouse moved over the main window: the cursor is to be shown now; in a full-screen
// mode (videoMode 4 and up) the countdown starts again, in a window it stops.
void noteCursorActivity(int videoMode);
// A frame ran: true on the frame the countdown reaches 0, when the cursor is to hide.
bool countCursorHidingFrame();
