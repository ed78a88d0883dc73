#pragma once

#include "gba/machine_ops.h"
#include "gba/types.h"

// Save states and battery files of the Game Boy machine.
bool gbLoadBatteryFile(const char* path);
bool gbSaveBatteryFile(const char* path);
bool gbLoadBatteryFromStream(StateStream stream);
bool gbSaveBatteryToStream(StateStream stream);
bool gbLoadStateFile(const char* path);
bool gbSaveStateFile(const char* path);
bool gbReadState(StateStream stream);
bool gbWriteState(StateStream stream);
bool gbLoadStateFromMemory(u8* buffer, int size);
bool gbSaveStateToMemory(u8* buffer, int size);
