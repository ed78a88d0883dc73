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

// Everything of the attribute memory the sprite passes of the line VCOUNT read, as 16-bit
// words: whether sprites show, the first OBJ-window sprite and, for each sprite that may
// change the line, its number, its three attributes and, for a rotated or scaled one, its
// four parameters. The rest of the sprites only take their fixed share of the budget.
// Writes at most kMaxSpriteSignature words to out and returns their count. oamWritten:
// whether attribute memory may have changed since the call for the line before; without,
// the sprites of the line are found without comparing the memory with the pass's copy.
constexpr int kMaxSpriteSignature = 3 + 128 * 8;
int gbaLineSpriteSignature(u16* out, bool oamWritten);
// The sprite passes' copy of attribute memory: whether one is taken, and a count of those
// taken (0 meaning none).
extern bool oamCopyValid;
extern u32 oamCopyGeneration;
// The generation of the copy where it stands for the memory without a compare (oamWritten
// as for gbaLineSpriteSignature), else 0: the words of a line found at a generation are
// the line's words while the generation lasts.
inline u32 gbaCurrentSpriteCopy(bool oamWritten) {
    return oamCopyValid && !oamWritten ? oamCopyGeneration : 0;
}
// Whether a sprite gbaDrawSprites will walk on the line VCOUNT is semi-transparent, so
// that the line's colours may come from blending rather than from one palette entry each.
bool gbaLineHasSemiTransparentSprite();
