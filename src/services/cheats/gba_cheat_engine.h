#pragma once

// Runs the GBA cheat table over the machine: at the start of vertical blank and before the
// instruction at a master code's hook address. Enabling, disabling and removing lines, with
// the memory and ROM they changed restored.

#include "gba/types.h"

// A ROM halfword patched by a two-line code for exactly as long as its line stays enabled:
// patched at the end of a run, undone at the start of the next.
struct RomPatchSlot {
    u32 address; // 0 when empty
    u16 saved;
    u16 patch;
};

extern RomPatchSlot romPatchSlots[4];

// keys: the pressed buttons, active high, bits 0-9; flags: the front end's key bits (bit 2
// the GameShark button). Returns extra processor ticks (slow motion).
int applyGbaCheats(int keys, int flags);

void enableGbaCheat(int i);
void disableGbaCheat(int i);
// With restore, lines that wrote memory or patched the ROM put the old contents back.
void removeGbaCheat(int i, bool restore);
void removeAllGbaCheats(bool restore);
