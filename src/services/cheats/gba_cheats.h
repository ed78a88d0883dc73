#pragma once

// The GBA cheat table: its lines, raw address-and-value codes, cheat list files (".clt")
// and the cheat block of GBA save states.

#include <cstddef>

#include "gba/state_stream.h"
#include "gba/types.h"

// One line of the table, written to list files and states byte for byte as it is in
// memory (little-endian host).
struct GBACheatEntry {
    s32 origin; // -1 dialog; 0, 114, 115 raw; 256 GameShark v1; 257 v3; 512 CodeBreaker
    s32 type;   // internal type 0-115, -1 for a line that does nothing by itself
    s32 status; // bit 0 applied (type 3) or active (type 31); bit 2 button held (type 31)
    u8 enabled;
    u8 padding[3];
    u32 rawAddress; // the code's first word as parsed
    u32 address;    // the address the engine works on
    u32 value;
    u32 oldValue; // memory contents before the line changed them
    char codeText[20];
    char description[32];
};
static_assert(sizeof(GBACheatEntry) == 84);
static_assert(offsetof(GBACheatEntry, rawAddress) == 16 && offsetof(GBACheatEntry, codeText) == 32);

constexpr int kMaxGbaCheats = 100;
constexpr int kGbaCheatOriginDialog = -1;
constexpr int kGbaCheatOriginGameSharkV1 = 256;
constexpr int kGbaCheatOriginGameSharkV3 = 257;
constexpr int kGbaCheatOriginCodeBreaker = 512;

extern u32 cheatMasterAddress;
extern s32 gbaCheatCount;
extern GBACheatEntry gbaCheatTable[kMaxGbaCheats];

// Appends one line, enabled, with the memory contents at address as its old value for the
// plain writes; a full table drops it silently.
void appendGbaCheat(const char* codeText, const char* description, u32 rawAddress, u32 address,
                    u32 value, s32 origin, s32 type);
// "XXXXXXXX:YY", "XXXXXXXX:YYYY" or "XXXXXXXX:YYYYYYYY", upper-case hex.
bool addGbaRawCheat(const char* code, const char* description);

// The table lines the code at index i spans (1 outside the table).
s32 countGbaCheatLines(int i);
bool isMultiLineGbaCheat(int i);

// A bad file leaves the table as it was.
bool loadGbaCheatList(const char* path);
// True when the list was written (or the table is empty, which writes nothing); a failed
// write leaves any earlier file in place.
bool saveGbaCheatList(const char* path);
// A cheat list file of either machine: int32 version 1, int32 type, int32 count, then the
// whole table; written with ReplacingFile, so a failure leaves any earlier file in place.
bool writeCheatListFile(const char* path, s32 type, s32 count, const void* table,
                        size_t tableBytes);

// The cheat block of a state: the count, then the whole table. The reader takes a block
// already checked by the state loader (count 0-100, every byte present).
void writeGbaStateCheats(StateStream stream);
void readGbaStateCheats(StateStream stream, int version);

// Cuts text to fit size bytes with its terminator (size above 0).
void copyCheatText(char* to, const char* from, size_t size);
