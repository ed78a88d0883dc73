// Cartridge backup memories: the switches and the write handler that route region 0x0E.

#include "gba/backup_memory.h"

u8 sramEnabled = 1;                                        // not saved: set from saveTypeOption
u8 flashEnabled = 1;                                       // not saved: set from saveTypeOption
u8 eepromEnabled = 1;                                      // not saved: set from saveTypeOption
u8 tiltSensorEnabled = 0;                                  // not saved: set from saveTypeOption
s32 resolvedSaveType = SAVE_UNKNOWN;                       // not saved: rebuilt by the state loader
s32 detectedSaveType = SAVE_UNKNOWN;                       // saved in states
s32 saveTypeOption = SAVE_OPTION_AUTO;                     // not saved: the user's setting
SaveWriteHandler saveWriteHandler = detectSaveTypeOnWrite; // not saved: rebuilt from the type

void detectSaveTypeOnWrite(u32 address, u8 value) {
    if (address == 0x0E005555) {
        detectedSaveType = SAVE_FLASH;
        saveWriteHandler = writeFlashCommand;
    } else {
        detectedSaveType = SAVE_SRAM;
        saveWriteHandler = writeSramByte;
    }
    saveWriteHandler(address, value);
}

void sramDetectWrite(u32 address, u8 value) {
    detectedSaveType = SAVE_SRAM;
    saveWriteHandler = writeSramByte;
    writeSramByte(address, value);
}

void flashDetectWrite(u32 address, u8 value) {
    detectedSaveType = SAVE_FLASH;
    saveWriteHandler = writeFlashCommand;
    writeFlashCommand(address, value);
}

void resetBackupContents() {
    flashResetMemory();
    eepromEraseMemory();
}

void resetBackupState() {
    eepromResetState();
    flashResetState();
}
