#pragma once

// Game Boy save states.

#include "gb/gb_battery.h"
#include "gba/machine_ops.h"
#include "gba/state_files.h"
#include "gba/types.h"

// Game Boy save states: one format, version 13, in gzip files and in RamStateImage
// buffers. The reader takes the whole state from its stream and checks every field
// before it changes anything, so a refused or damaged state leaves the machine exactly
// as it was (no backup file is needed for that).

constexpr int kGbStateVersion = 13;

// The stream-level reader and writer, for the movie engine and the scripts' own streams.
bool gbReadState(StateStream stream);
bool gbWriteState(StateStream stream);

// One variable of the state's variable block: stored in `storedBytes` little-endian bytes
// whatever the width of the machine's own variable (`hostBytes`), so the block keeps its
// layout while units narrow or widen their globals.
struct GbStateWord {
    void* pointer;
    u8 storedBytes;
    u8 hostBytes;
};
extern const GbStateWord gbStateVariables[];
constexpr int kGbStateVariableCount = 93;
constexpr int kGbStateVariableBytes = 256;

// Bytes of the sections that do not depend on the machine's contents: everything but the
// Super Game Boy, TAMA5, cartridge RAM, colour, sound, cheat and movie sections.
constexpr int kGbStateFixedBytes = 4 + 15 + 4 + 4 + kGbStateVariableBytes + 2 + 28 + 8 + 72 + 24 +
                                   24 + 60 + 164 + 28 + 232328 + 256 + 32768 + 64 + 48 + 8 + 16 +
                                   1 + 4 + 4 + 1 + 1;

// The uncompressed sizes of the Super Game Boy and sound blocks as their units write them.
int gbSgbBlockBytes();
int gbSoundBlockBytes();

extern const StateFormat gbStateFormat; // files and memory images, through state_files.h
inline constexpr auto& gbLoadStateFile = loadStateFileOf<gbStateFormat>;
inline constexpr auto& gbSaveStateFile = saveStateFileOf<gbStateFormat>;
inline constexpr auto& gbLoadStateFromMemory = loadStateFromMemoryOf<gbStateFormat>;
inline constexpr auto& gbSaveStateToMemory = saveStateToMemoryOf<gbStateFormat>;
