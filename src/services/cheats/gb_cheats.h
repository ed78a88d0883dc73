#pragma once

// Game Boy cheats: Game Genie codes substituted on reads through the bus's address map,
// GameShark codes written one per vertical-blank interrupt entry, their list files, the
// cheat block of Game Boy states and the GameShark code file (".gcf").

#include <cstddef>

#include "gba/state_stream.h"
#include "gba/types.h"

// One line, written to list files and states byte for byte as it is in memory.
struct GBCheatEntry {
    char codeText[20];
    char description[32];
    u16 address;
    u8 padding[2];
    s32 type; // 256 Game Genie with compare, 257 without; else the GameShark type byte
    u8 compare;
    u8 value;
    u8 enabled;
    u8 spare; // a state's first record carries gbCheatNextIndex here
};
static_assert(sizeof(GBCheatEntry) == 64);
static_assert(offsetof(GBCheatEntry, address) == 52 && offsetof(GBCheatEntry, type) == 56);

constexpr int kMaxGbCheats = 100;
constexpr s32 kGbCheatGameGenieCompare = 256;
constexpr s32 kGbCheatGameGenie = 257;

extern GBCheatEntry gbCheatTable[kMaxGbCheats];
extern s32 gbCheatCount;
extern s32 gbCheatNextIndex;

bool verifyGameGenieCode(const char* code);
bool addGameGenieCode(const char* code, const char* description);
bool verifyGbGameSharkCode(const char* code);
bool addGbGameSharkCode(const char* code, const char* description);

void enableGbCheat(int i);
void disableGbCheat(int i);
void removeGbCheat(int i);
void removeAllGbCheats();
void rebuildGbCheatMap();

// The byte at an address through the page map, past mappers, registers and cheats.
u8 readGbRawByte(u16 address);
// The Game Genie substitution of a marked address: the first enabled matching line's byte.
bool findGameGenieByte(u16 address, u8& value);

// A bad file leaves the table empty.
bool loadGbCheatList(const char* path);
// True when written (or the table is empty, which writes nothing); a failed write leaves
// any earlier file in place.
bool saveGbCheatList(const char* path);

// The state block: count, then count records. The reader takes a block already checked
// by the state loader (count 0-100, every record present).
void writeGbStateCheats(StateStream stream);
void readGbStateCheats(StateStream stream, int version);

bool importGbGameSharkFile(const char* path);
// One GameShark code per call: at each vertical-blank interrupt entry, and at reset.
void applyGbGameSharkCodes(bool atReset);
