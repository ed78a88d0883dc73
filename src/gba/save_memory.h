#pragma once

#include "gba/types.h"

// Detected backup memory.
enum SaveType {
    SAVE_UNKNOWN = 0,
    SAVE_SRAM = 1,
    SAVE_FLASH = 2,
    SAVE_EEPROM = 3,
    SAVE_EEPROM_SENSOR = 4,
    SAVE_NONE = 5,
};
// The user's choice (the setting "saveType").
enum SaveTypeOption {
    SAVE_OPTION_AUTO = 0,
    SAVE_OPTION_EEPROM = 1,
    SAVE_OPTION_SRAM = 2,
    SAVE_OPTION_FLASH = 3,
    SAVE_OPTION_EEPROM_SENSOR = 4,
    SAVE_OPTION_NONE = 5,
};

using SaveWriteHandler = void (*)(u32 address, u8 value);

extern u8 sramEnabled;
extern u8 flashEnabled;
extern u8 eepromEnabled;
extern u8 eepromSeen;
extern u8 tiltSensorEnabled;
extern s32 resolvedSaveType;
extern s32 detectedSaveType;
extern s32 saveTypeOption;
extern SaveWriteHandler saveWriteHandler;

constexpr int kFlashBufferSize = 0x20000;
constexpr int kEepromDataSize = 0x2000;
extern u8 flashBuffer[kFlashBufferSize + 4]; // SRAM or flash contents, page map region 14
extern u8 eepromData[kEepromDataSize];
extern s32 flashCapacity;

void detectSaveTypeOnWrite(u32 address, u8 value);
void sramDetectWrite(u32 address, u8 value);
void flashDetectWrite(u32 address, u8 value);
u8 readFlashByte(u32 address);
int eepromReadBit(u32 address);
void eepromWriteBit(u32 address, u8 value);
void gbaSetFlashSize(int size);

// gbaLoadRom: flash erased at 64 KB, EEPROM memory all 0xFF.
void resetBackupContents();
// gbaReset: serial and command state of EEPROM and flash.
void resetBackupState();
