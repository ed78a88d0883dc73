#pragma once

// The status lines the front end draws over the picture: the frame counter (screen-message
// slot 1) and the two-line input display (slot 2 the live input of controller 0, slot 3 the
// movie's input for the coming frame). The front end rebuilds them after every presented
// frame and while paused; playback start and state loads rebuild them too.

#include "gba/types.h"

constexpr int kFrameCounterSlot = 1;
constexpr int kLiveInputSlot = 2;
constexpr int kMovieInputSlot = 3;
constexpr int kInputDisplayChars = 20; // 4 blanks and the 16 button positions

// Text colour codes of the status lines (code n selects on-screen colour n - 1).
constexpr char kCodeWhite = 1;
constexpr char kCodeRed = 2;
constexpr char kCodeYellow = 3;
constexpr char kCodeGreen = 4;
constexpr char kCodeBlue = 6;
constexpr char kCodeBlack = 9;

// The front end's autofire mask, the buttons of the current autofire phase and its
// autohold mask (controller-word bits), kept current by the shell for the input display.
extern u32 inputAutofireMask;
extern u32 inputAutofirePhaseMask;
extern u32 inputAutoholdMask;

// Rebuilds slot 1 from the movie, the frame counters and the "frameCounter",
// "lagCounter" and "extraCounter" settings.
void updateMovieFrameCounterText();
// Rebuilds slots 3 and 2 and inputDisplayWord[0] ("inputDisplay", "textMethod") from the
// controller word the last frame read.
void updateInputDisplayText();
// The same from a live word: the keys held now, which a paused game shows as the coming
// frame's input (the frame's own word, which states keep, stays as it is).
void updateInputDisplayTextFor(u32 liveWord);

// The frame-counter line itself (empty with "frameCounter" off).
void formatMovieFrameCounterText(char* out, int size);
