#pragma once

#include "gba/machine_ops.h"
#include "gba/types.h"

bool gbaLoadBatteryFile(const char* path);
bool gbaSaveBatteryFile(const char* path);
bool gbaLoadBatteryFromStream(StateStream stream);
bool gbaSaveBatteryToStream(StateStream stream);
bool gbaLoadStateFile(const char* path);
bool gbaSaveStateFile(const char* path);
bool gbaReadState(StateStream stream);
bool gbaWriteState(StateStream stream);
bool gbaLoadStateFromMemory(u8* buffer, int size);
bool gbaSaveStateToMemory(u8* buffer, int size);
