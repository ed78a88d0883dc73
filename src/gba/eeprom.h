#pragma once

// The cartridge EEPROM.

#include "gba/state_stream.h"
#include "gba/types.h"

// The serial EEPROM of region 0x0D: 512 bytes (6-bit block addresses) or 8 KB (14-bit),
// reached one bit per bus access of a DMA transfer.

constexpr int kEepromBufferSize = 0x2000; // 1024 blocks of 8 bytes
constexpr int kEepromBlockMask = 0x3FF;

enum EepromMode {
    EEPROM_IDLE = 0,
    EEPROM_ADDRESS = 1,
    EEPROM_READ_WAIT = 2,
    EEPROM_SENDING = 3,
    EEPROM_RECEIVING = 4,
};

extern u8 eepromBuffer[kEepromBufferSize];
extern s32 eepromSize; // 512, or 8192 after the first 14-bit address
extern s32 eepromMode;
extern s32 eepromBitCount;
extern s32 eepromByteIndex;
extern s32 eepromAddress; // block number
extern u8 eepromShiftBuffer[16];
extern u8 eepromSeen; // an address was received since the reset

// The protocol state and the first 512 bytes; the whole memory follows in the blocks.
extern const StateVariable eepromStateVariables[];

// The bus calls these for region 0x0D (writes only while a DMA runs); the address is
// not used: every access of the region is the serial line.
int eepromReadBit(u32 address);
void eepromWriteBit(u32 address, u8 value);

void eepromEraseMemory();
void eepromResetState();
// eepromStateVariables, the size, the whole memory.
void eepromWriteBlock(StateStream stream);
// The size and the whole memory (the caller reads the variables first).
void eepromReadBlock(StateStream stream);
