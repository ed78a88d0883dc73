#pragma once

// The encrypted codes of the GBA cheat devices: CodeBreaker codes with their master-code
// seeds and game check, GameShark Advance (version 1) and Action Replay (version 3) codes
// under TEA with seed-change codes and the game-ID check, and SharkPort code files.

#include "gba/types.h"

// The devices' own constants. The engine works with any set; tests inject their own.
struct CheatDeviceKeys {
    u16 codeBreakerSeedXor1; // mixed into the low byte of a master code's value
    u32 codeBreakerStart;    // the generator's start value of the second XOR pair
    u16 codeBreakerSeedXor2; // mixed into the high byte of a master code's value
    u8 gameSharkLow[2][256]; // per device version: [0] version 1, [1] version 3
    u8 gameSharkHigh[2][256];
};

extern const CheatDeviceKeys defaultCheatDeviceKeys;
// The set in use; never null.
extern const CheatDeviceKeys* cheatDeviceKeys;

struct CodeBreakerSeeds {
    u8 permutation[48];
    u32 xorWord1;
    u16 xorHalf1;
    u32 xorWord2;
    u16 xorHalf2;
    u32 mixingWord; // the master code's address word
    u32 masterValue;
    u32 generatorState;
};

// What a master code (A, V) gives the seed derivation.
struct CodeBreakerSeedRecord {
    u8 flag;
    u8 valueLow;    // V & 0xFF
    u8 addressMid;  // (A >> 16) & 0xFF
    u8 valueHigh;   // (V >> 8) & 0xFF
    u8 rounds;      // (A >> 24) & 0x0F
    u16 addressLow; // A & 0xFFFF
    u32 address;
    u32 value;
};

extern CodeBreakerSeeds codeBreakerSeeds;
extern u16 codeBreakerPendingLines;
extern u32 gameSharkKeys[2][4]; // [0] version 1, [1] version 3
extern u16 romCrc16Table[256];
extern bool romCrc16TableBuilt;

void addCodeBreakerCode(const char* code, const char* description);
void addGameSharkAdvanceCode(const char* code, const char* description, bool actionReplay);
// Reads the codes of the game at gameIndex; true when that game's codes were read.
bool importSharkPortFile(const char* path, int gameIndex, bool actionReplay);
// The number of games in a SharkPort file, or -1 when it is not one.
int countSharkPortGames(const char* path);
s32 countCodeBreakerCodes();

void buildCrc16Table();
u16 computeRomCrc16();
CodeBreakerSeedRecord makeCodeBreakerSeedRecord(u32 address, u32 value);
void deriveCodeBreakerSeeds(const CodeBreakerSeedRecord& record);
void seedCodeBreakerFromMaster(u32 address, u32 value);
void decryptCodeBreakerCode(u32& address, u32& value);

void makeGameSharkKeys(u16 seed, bool actionReplay);
void decryptGameSharkCode(u32& address, u32& value, bool actionReplay);
