#pragma once
// Settings that the machines and services read and the application shell fills from the
// preferences (and from the command line). Plain globals with their stored defaults; none
// is saved in states.

#include "gba/types.h"

extern int frameSkip;             // GBA frame skip, 0..9 ("frameSkip")
extern int gbFrameSkip;           // Game Boy frame skip, 0..9 ("gbFrameSkip")
extern u8 synchronize;            // sound paces the emulation ("synchronize")
extern u8 enhancedDetection;      // GBA save-type detection ("enhancedDetection")
extern u8 gbV20GBFrameTimingHack; // the stored Game Boy frame-timing kludge setting
extern int borderOn;              // the Super Game Boy border setting ("borderOn")
extern int textColor;             // on-screen text colour 0..7 ("textColor")
extern int textMethod;            // 0 emulated picture, 1 filtered, 2 window fonts
extern u8 outlinedText;           // ("outlinedText")
extern u8 transparentText;        // ("transparentText")
extern u8 showFrameCounter;       // head-up display items ("frameCounter",
extern u8 showLagCounter;         //  "lagCounter", "extraCounter",
extern u8 showExtraCounter;       //  "inputDisplay")
extern u8 showInputDisplay;
