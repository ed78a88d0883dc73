#pragma once

// Bus stores the Thumb handlers serve without the bus walk, each as the bus itself
// does them.

#include "gba/backup_memory.h"

// Whether a byte store to page 0x0E reaches the SRAM's writer, as gbaWriteByte routes it:
// a game that keeps its save in SRAM may rewrite it byte by byte every frame.
[[gnu::always_inline]] inline bool thumbSramStoresDirect() {
    return saveWriteHandler == writeSramByte && detectedSaveType != SAVE_NONE &&
           (sramEnabled || flashEnabled || !eepromSeen);
}
