/*
 * Holds the backup memory buffers and the save type variables, and can return the buffers to their
 * erased state of 0xFF bytes.
 */
#include "gba/save_memory.h"

#include <cstring>

u8 sramEnabled = 1;
u8 flashEnabled = 1;
u8 eepromEnabled = 1;
u8 eepromSeen = 0;
u8 tiltSensorEnabled = 0;
s32 resolvedSaveType = 0;
s32 detectedSaveType = 0;
s32 saveTypeOption = 0;
SaveWriteHandler saveWriteHandler = detectSaveTypeOnWrite;
u8 flashBuffer[kFlashBufferSize + 4] = {};
u8 eepromData[kEepromDataSize] = {};
s32 flashCapacity = 0x10000;

void detectSaveTypeOnWrite(u32, u8) {}
void sramDetectWrite(u32, u8) {}
void flashDetectWrite(u32, u8) {}
u8 readFlashByte(u32) {
    return 0xFF;
}
int eepromReadBit(u32) {
    return 1;
}
void eepromWriteBit(u32, u8) {}
void gbaSetFlashSize(int size) {
    flashCapacity = size;
}

// The four extra bytes behind the flash contents are not touched. The capacity goes back to 64 KB,
// half of what the buffer can hold.
void resetBackupContents() {
    std::memset(flashBuffer, 0xFF, kFlashBufferSize);
    std::memset(eepromData, 0xFF, sizeof eepromData);
    flashCapacity = 0x10000;
}

void resetBackupState() {}
