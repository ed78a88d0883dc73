#pragma once
// Settings that the machines and services read and the application shell fills from the
// preferences (and from the command line). Plain globals with their stored defaults; none
// is saved in states.

#include "gba/types.h"

extern int textColor;       // on-screen text colour 0..7 ("textColor")
extern int textMethod;      // 0 emulated picture, 1 filtered, 2 window fonts
extern u8 outlinedText;     // ("outlinedText")
extern u8 transparentText;  // ("transparentText")
extern u8 showFrameCounter; // head-up display items ("frameCounter",
extern u8 showLagCounter;   //  "lagCounter", "extraCounter",
extern u8 showExtraCounter; //  "inputDisplay")
extern u8 showInputDisplay;
