#pragma once
// The memory viewers' machine side and their dump files: reading and writing either
// machine's memory for the tools (through the page maps, no bus side effects, no hooks),
// loading a file into memory and saving a range to a file, and the memory viewer's
// stored preferences.

#include <string>

#include "gba/types.h"

enum class ViewerMachine { Gba, Gb };

// Zeros while no game of that machine runs. Game Boy addresses wrap at 16 bits.
void viewerFetchBytes(ViewerMachine machine, u32 address, int count, u8* out);
// The unit of the given bits becomes (unit AND keepMask) OR value, little-endian, byte
// by byte; nothing while no game of that machine runs.
void viewerStoreMasked(ViewerMachine machine, u32 address, int bits, u32 keepMask, u32 value);
bool viewerMachineRunning(ViewerMachine machine);

enum class DumpError { None, NoGame, Open, Write };
struct DumpResult {
    DumpError error = DumpError::None;
    u32 bytes = 0; // bytes stored or written
};
// The file's length, or -1 when it cannot be read.
long long dumpFileSize(const std::string& path);
// Reads the whole file first and stores at most size bytes of it from the address on; a
// file that cannot be read leaves memory as it was.
DumpResult loadMemoryDump(ViewerMachine machine, const std::string& path, u32 address, u32 size);
// Writes size bytes from the address on. The file is replaced as a whole, so a failed
// write leaves no partial file (and an older file as it was).
DumpResult saveMemoryDump(ViewerMachine machine, const std::string& path, u32 address, u32 size);
// Shows the dump error boxes ("Cannot open file %s", "Error creating file %s", and the
// write failure); nothing for DumpError::None.
void reportDumpError(const DumpResult& result, const std::string& path);

// "%x" of a typed field: false, leaving the value, when the text has no hexadecimal digit.
bool parseHexField(const std::string& text, u32& value);
// The top address "Go" lists from: aligned to 16 bytes with align on, else to the unit.
u32 memoryGoAddress(u32 typed, int dataSize, bool align);

// The shared preferences of both memory viewers.
struct MemoryViewerPreferences {
    bool autoUpdate = true;
    bool decimal = false;
    bool align = false;
    int dataSize = 0;
};
MemoryViewerPreferences readMemoryViewerPreferences(ViewerMachine machine);
void writeMemoryViewerPreference(const char* key, int value);
constexpr const char* kMemViewerAutoUpdateKey = "memViewerAutoUpdate";
constexpr const char* kMemViewerDecimalKey = "memViewerDecimalDisplay";
constexpr const char* kMemViewerAlignKey = "memViewerAlign";
constexpr const char* kMemViewerDataSizeKey = "memViewerDataSize";

// The region lists of the two windows: combo text and top address.
struct MemoryRegion {
    const char* text;
    u32 address;
};
constexpr int kMemoryRegionCount = 8;
extern const MemoryRegion kGbaMemoryRegions[kMemoryRegionCount];
extern const MemoryRegion kGbMemoryRegions[kMemoryRegionCount];
