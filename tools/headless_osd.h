#pragma once
// zub-headless's on-screen texts: the status lines switched on by --show-frame-counter,
// --show-input and --show-lag, drawn into the emulated frame as the front end's "draw on
// the emulated picture" text method does, once, before the screenshot is taken (the timed
// one-shot messages are left out, so the picture does not depend on how fast the run was).

#include "headless_options.h"

// Turns the status lines on as the options ask (at start-up).
void applyHeadlessStatusTextOptions(const HeadlessOptions& options);
// Rebuilds the status lines and draws the ones in use into screenBuffer.
void paintHeadlessStatusTexts();
