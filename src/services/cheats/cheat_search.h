#pragma once

// The cheat search: narrows the memory locations holding a game value by comparisons with
// a number or with each location's value at the previous search. Works on both machines'
// memories through a list of blocks the search dialogs provide.

#include "gba/types.h"

struct CheatSearchBlock {
    u8* memory; // the machine's live memory, not owned
    s32 size;
    u32 baseAddress;
    u8* snapshot;   // size bytes, owned
    u8* candidates; // one bit per byte, owned
};

struct CheatSearchData {
    s32 count;
    CheatSearchBlock* blocks;
};

enum SearchCompare {
    SEARCH_EQ = 0,
    SEARCH_NE = 1,
    SEARCH_LT = 2,
    SEARCH_LE = 3,
    SEARCH_GT = 4,
    SEARCH_GE = 5,
};

// Size codes: 0 8-bit, 1 16-bit, 2 32-bit values.
extern CheatSearchData cheatSearchData;

bool compareSearchSignedEq(u32 a, u32 b);
bool compareSearchSignedNe(u32 a, u32 b);
bool compareSearchSignedLt(u32 a, u32 b);
bool compareSearchSignedLe(u32 a, u32 b);
bool compareSearchSignedGt(u32 a, u32 b);
bool compareSearchSignedGe(u32 a, u32 b);
bool compareSearchUnsignedEq(u32 a, u32 b);
bool compareSearchUnsignedNe(u32 a, u32 b);
bool compareSearchUnsignedLt(u32 a, u32 b);
bool compareSearchUnsignedLe(u32 a, u32 b);
bool compareSearchUnsignedGt(u32 a, u32 b);
bool compareSearchUnsignedGe(u32 a, u32 b);

// Gives a block its snapshot and candidate bitmap where it has none; false when out of memory.
bool prepareCheatSearchBlock(CheatSearchBlock& block);
void resetCheatSearch(CheatSearchData& data);
void searchCheatValue(int compare, int sizeCode, bool isSigned, s32 value);
void searchCheatSnapshot(int compare, int sizeCode, bool isSigned);
void updateCheatSearchSnapshots();
u32 countCheatSearchResults(const CheatSearchData& data, int sizeCode);
// Frees every block's buffers and forgets the blocks; a game change calls it.
void clearCheatSearch();
// A machine frees the memories the blocks point into: the blocks let go of them but keep
// their snapshots and candidates, so a reload of the same game (a power-on movie start)
// can bind the search to the new memories and go on. Until then nothing reads them.
void detachCheatSearchMemory();
