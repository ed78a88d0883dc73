#pragma once

// GBA battery files: the raw backup memory kept next to the game between sessions.

#include "gba/types.h"

// The file has no header; its kind is told by its size: 512 or 8192 bytes EEPROM, 65536
// SRAM or 64 KB flash, 131072 128 KB flash. A file whose size fits no save type is refused
// with a message, and no battery is written for the rest of the run
// (gbaBatteryWritesEnabled, set again by every ROM load), so it is never overwritten by a
// cut copy.
//
// A file of another save type's size than the game's (a 128 KB file on an SRAM game) is
// loaded, but the game writes its own size back: before that write the old file is copied
// to its first free "<file>.bak", "<file>.1.bak", ... name, with a screen message, so no
// byte of it is lost. No copy, no write.
extern u8 gbaBatteryWritesEnabled;
bool gbaLoadBatteryFile(const char* path);
bool gbaSaveBatteryFile(const char* path);
