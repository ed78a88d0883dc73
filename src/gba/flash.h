#pragma once

// The cartridge flash chip.

#include "gba/state_stream.h"
#include "gba/types.h"

// The flash chip (64 KB or 128 KB in two banks, driven by command sequences) and the
// 64 KB SRAM of region 0x0E; both live in flashBuffer, the SRAM in its first 64 KB.

constexpr int kFlashBufferSize = 0x20000;
constexpr int kFlashBankSize = 0x10000;

enum FlashReadMode {
    FLASH_READ_ARRAY = 0,
    FLASH_READ_ID = 3,
    FLASH_READ_ERASED = 7,
};

extern u8 flashBuffer[kFlashBufferSize + 4]; // page map region 0x0E
extern s32 flashCapacity;                    // 0x10000 or 0x20000
extern s32 flashMakerId;
extern s32 flashDeviceId;
extern s32 flashCommandState; // 0-9
extern s32 flashReadMode;
extern s32 flashBank;

// The current format (state version 7 on) and the two older ones (versions 5-6, 1-4).
extern const StateVariable flashStateVariables[];
extern const StateVariable flashStateVariablesV5[];
extern const StateVariable flashStateVariablesV1[];

// Handlers for writes to region 0x0E; they take the address's low 16 bits as the offset.
void writeFlashCommand(u32 address, u8 value);
void writeSramByte(u32 address, u8 value);
// Reads of region 0x0E for flash and SRAM alike.
u8 readFlashByte(u32 address);

// 0x10000 makes a 64 KB chip; anything else a 128 KB one (growing copies bank 0 into
// bank 1).
void gbaSetFlashSize(int size);
void flashResetMemory();
void flashResetState();
void flashWriteBlock(StateStream stream);
// The block of that state version.
void flashReadBlock(StateStream stream, int version);
