#pragma once

// Image files, the BIOS file and IPS patches.

#include <cstdio>

#include "gba/types.h"

using ImageNameCheck = bool (*)(const char* name);

bool isGbaImageName(const char* name); // also sets or clears multibootImage
bool isGbImageName(const char* name);
bool isGbaBiosName(const char* name);
bool isGzipName(const char* name);
bool isZipName(const char* name);
bool isElfName(const char* name);

// Loads a plain, gzip or zip image. *size in: the most bytes wanted (0 = all); out: the
// image's full size. With buffer null, allocates (new[]) the next power of two not
// below the wanted size; the caller owns it. Returns the buffer, or null on failure.
u8* loadImageFile(const char* path, ImageNameCheck accept, u8* buffer, int* size);
u8* loadImageFromZip(const char* path, ImageNameCheck accept, u8* buffer, int* size);
u8* loadImageFromGzip(const char* path, ImageNameCheck accept, u8* buffer, int* size);

// 0 GBA image, 1 Game Boy image, -1 none.
int detectImageKind(const char* path);
void stripGzipExtension(const char* name, char* target, int targetSize);
u32 nextPowerOfTwo(u32 n);

bool loadBiosFile(u8* buffer, const char* path);
bool checkBiosFile(const char* path);

// Patches the buffer (new[]-allocated) in place, growing it when a record needs room.
void applyIpsPatch(const char* patchPath, u8** buffer, int* size);
int readIpsOffset(std::FILE* file);
int readIpsLength(std::FILE* file);
