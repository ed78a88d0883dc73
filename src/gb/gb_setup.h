#pragma once

// Game Boy reset, hardware model and cartridge set-up.

#include "gba/types.h"

constexpr u32 kGbScreenBytes = 232328; // 226 rows of 257 pixels at 4 bytes
constexpr int kGbHeaderEnd = 0x170;    // the header and the GameShark signature bytes
constexpr int kGbBootRomSize = 256;

// Hardware model.
extern int gbEmulatorType; // the "emulatorType" setting: 0 auto, 1 colour, 2 SGB, 3 mono,
                           // 4 GBA-hosted colour, 5 SGB2
extern u8 gbColorMode;
extern u8 gbSgbActive;
extern int gbModelBits; // 1 mono, 2 colour, 4 Super Game Boy, 8 GBA-hosted colour
extern int gbPaletteVariant;
constexpr int kGbModelMono = 1;
constexpr int kGbModelColor = 2;
constexpr int kGbModelSgb = 4;
constexpr int kGbModelGba = 8;
inline bool gbColorHardware() {
    return (gbModelBits & (kGbModelColor | kGbModelGba)) != 0;
}

// Cartridge.
extern u8* gbCartRom;
extern int gbCartRomLength;
extern int gbCartRomMask;
extern u8* gbCartRam;
extern int gbCartRamLength;
extern int gbCartRamMask;
extern int gbCartType;
extern u8 gbCartHasBattery;
extern u8 gbCartRamFill;
extern u8 gbBatteryWritesEnabled;

// Colour memories and their banks.
extern u8* gbColorVram; // 16 KB
extern u8* gbColorWram; // 32 KB
extern int gbVramBank;
extern int gbWramBank;
extern u16 gbColorPalette[128];
extern u16* gbColorFilterTable;    // 32768 entries
extern u8 gbColorOption;           // the "colorOption" setting
extern int gbPaletteOption;        // the "gbPaletteOption" setting: mono palette number
constexpr int kGbMonoPalettes = 3; // the user's three sets (preference "gbPalette")
extern u16 gbMonoPaletteTable[kGbMonoPalettes][8];
extern u8 gbBgShades[4];
extern u8 gbObj0Shades[4];
extern u8 gbObj1Shades[4];
extern u32 gbPadState[4];

// The mono boot ROM, owned here (the GBA BIOS area is never borrowed).
extern u8* gbBootRom;
extern u8 gbBootRomMapped;
extern u8 gbBorderShown;

bool gbOpenRomImage(const char* path);
// Takes ownership of a new[]-allocated image as the cartridge ROM and sets it up.
bool gbLoadRomImage(u8* image, int length);
bool gbConfigureCartridge();
void gbSelectHardwareModel();
void gbResetMachine();
void gbShutDown();
void gbBuildColorFilterTable();
bool gbSavePngScreenshot(const char* path);
bool gbSaveBmpScreenshot(const char* path);
