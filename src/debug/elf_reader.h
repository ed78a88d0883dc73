#pragma once

#include <cstdio>

#include "gba/types.h"

struct DebugInformation;
struct DebugUnit;

struct ElfSymbolEntry {
    const char* name; // into the loaded image
    u8 type;          // st_info AND 0xF
    u8 binding;       // st_info >> 4
    u32 value;
    u32 size;
};

// Loads a 32-bit little-endian ARM ELF executable into work RAM (entry 0x02000000, or a
// multiboot image) or the ROM: its program headers and allocated sections, each cut to
// the file and to its block, adding the bytes copied to *size. Reads and closes file.
// Keeps the image, its symbols and its DWARF 2 information for the debugging tools; a
// file that is not such an executable shows "Not a valid ELF file %s" and gives false.
bool loadElfFile(const char* path, int* size, std::FILE* file);
// The copy and the debug read of an image already checked by loadElfFile.
bool parseElfImage(const u8* image, u32 imageSize, int* size);
// The function or symbol at a code address: "name", "name+offset" (decimal) or "".
// The text stays valid until the next call.
const char* describeCodeAddress(u32 address);
const DebugUnit* findDebugUnitForAddress(u32 address);
// The ROM offset past the last byte the loaded ELF image copied into the ROM.
u32 elfLoadedRomEnd();
// Releases the image and everything read from it; harmless when nothing is loaded.
void freeElfDebugData();

// The loaded file's symbols (non-local first, then local ones, each in table order) and
// debug information, for the tools and tests; none while nothing is loaded.
const ElfSymbolEntry* elfSymbolTable(int* count);
const DebugInformation* elfDebugInformation();
