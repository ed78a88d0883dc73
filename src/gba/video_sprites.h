#pragma once

// GBA video sprites and the OBJ window.

#include "gba/types.h"

// The sprite line of the line being rendered: line pixels with priority << 25 and the
// sprite mode in bits 16-17, or the transparent value.
extern u32 objLineBuffer[240];
// False while objLineBuffer is known to be all transparent (no sprite touched the line).
extern bool objLineDrawn;
// 1 where an OBJ-window sprite covers the pixel, else the transparent value; left as it
// was on lines where the renderer finds that the windows change nothing.
extern u32 objWindowLineBuffer[240];
// Whether an OBJ-window sprite has budget left on the line: false while the OBJ-window
// line stays clear.
extern bool objWindowSpritesOnLine;
// The per-line budget as it stood before each sprite, handed to the OBJ-window pass.
extern int spriteBudgetLeft[128];

constexpr int kSpriteBudget = 1226;
constexpr int kSpriteBudgetHBlankFree = 954; // DISPCNT bit 5

// Rebuilds objLineBuffer and spriteBudgetLeft for the line VCOUNT.
void gbaDrawSprites();
// Rebuilds objWindowLineBuffer; runs after gbaDrawSprites of the same line.
void gbaDrawObjWindow();
