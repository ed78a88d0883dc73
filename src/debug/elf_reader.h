#pragma once

#include <cstdio>

// Loads a 32-bit ARM ELF executable's segments into work RAM or the ROM, adding their
// sizes to *size; reads and closes file. Keeps the image for the debug data.
bool loadElfFile(const char* path, int* size, std::FILE* file);
void freeElfDebugData();
