#pragma once
// Settings that the machines and services read and the application shell fills from the
// preferences (and from the command line). Plain globals with their stored defaults; none
// is saved in states.

#include "gba/types.h"

extern int frameSkip;             // GBA frame skip, 0..9 ("frameSkip")
extern int gbFrameSkip;           // Game Boy frame skip, 0..9 ("gbFrameSkip")
extern u8 synchronize;            // sound paces the emulation ("synchronize")
extern u8 soundOff;               // no sound output ("soundOff")
extern int soundVolume;           // 0-3 gain 1x-4x, 4 a quarter, 5 half ("soundVolume")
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
extern int movieOnEndBehavior;         // 0 close, 1 watch again, 2 resume recording, 3 keep
extern u8 movieOnEndPause;             // pause when playback reaches the end
extern u8 autoConvertMovieWhenPlaying; // convert revision-0 movies when opened
extern s32 speedPercent;               // measured speed, written once a second
