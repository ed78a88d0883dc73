#pragma once

// Bus stores the Thumb handlers serve without the bus walk, each as the bus itself
// does them.

#include "gba/backup_memory.h"
#include "gba/flash.h"
#include "gba/state_blocks.h"
#include "services/system.h"

// Whether a byte store to page 0x0E reaches the SRAM's writer, as gbaWriteByte routes it:
// a game that keeps its save in SRAM may rewrite it byte by byte every frame.
[[gnu::always_inline]] inline bool thumbSramStoresDirect() {
    return saveWriteHandler == writeSramByte && detectedSaveType != SAVE_NONE &&
           (sramEnabled || flashEnabled || !eepromSeen);
}

// writeSramByte's work, inline for such a game's stores: the byte, the battery file's count
// (30, as every backup-memory change sets it) and the state block's mark.
[[gnu::always_inline]] inline void thumbWriteSramByte(u32 address, u8 value) {
    saveDirtyCounter = 30;
    flashBuffer[address & 0xFFFF] = value;
    markStateBlock(kFlashFirstBlock + ((address & 0xFFFF) >> kStateBlockShift));
}
