#pragma once

#include "gba/machine_ops.h"
#include "gba/types.h"

// One GBA cheat-list record as stored in cheat lists and save states.
struct GBACheatEntry {
    u8 raw[84];
};
static_assert(sizeof(GBACheatEntry) == 84);

constexpr int kMaxGbaCheats = 100;

extern u8 cheatsEnabled;
extern u32 cheatMasterAddress;
extern s32 gbaCheatCount;
extern GBACheatEntry gbaCheatTable[kMaxGbaCheats];

// Applies every enabled GBA cheat once; returns extra processor ticks.
int applyGbaCheats(int pressedKeys, int extraKeys);

// Reads the cheat block of a GBA state of the given version (above 1): the count, then
// the whole table from version 9, before that the counted records in their old form.
void readGbaStateCheats(StateStream stream, int version);
