#pragma once

// GBA machine set-up: ROM load, init, reset and shut-down.

#include "gba/types.h"

extern s32 romSize;
extern u8 multibootImage;
extern u8 skipBios;

// Allocates the blocks and loads the image; returns its size, or 0 on failure (the
// machine is then shut down).
int gbaLoadRom(const char* path);
void gbaMirrorRom(bool mirroring);
void gbaInit();
void gbaReset();
void gbaShutDown();
bool gbaSavePngScreenshot(const char* path);
bool gbaSaveBmpScreenshot(const char* path);
