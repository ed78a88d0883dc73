#pragma once

// Cartridge backup memories: SRAM, flash and EEPROM and how a game's kind is told.

#include "gba/eeprom.h"
#include "gba/flash.h"
#include "gba/types.h"

// Which backup memory a game uses, and the switches and write handler that route the
// bus to it. The memories themselves are in eeprom.h and flash.h.

// Detected backup memory (4 is not used).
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
extern u8 tiltSensorEnabled;
extern s32 resolvedSaveType; // the type the battery file uses; 0 until resolved
extern s32 detectedSaveType; // what the first write to region 0x0E showed
extern s32 saveTypeOption;
extern SaveWriteHandler saveWriteHandler;

// The handler after every reset: a first write to 0x0E005555 makes a flash game, any
// other an SRAM game; the write then goes to the new handler.
void detectSaveTypeOnWrite(u32 address, u8 value);
// Installed by a fixed save type: mark the type, install its writer, pass the write on.
void sramDetectWrite(u32 address, u8 value);
void flashDetectWrite(u32 address, u8 value);

// gbaLoadRom: flash erased at 64 KB, EEPROM memory all 0xFF.
void resetBackupContents();
// gbaReset: serial and command state of EEPROM and flash.
void resetBackupState();
