// The cartridge EEPROM and its bit-serial protocol.

#include "gba/eeprom.h"

#include <cstring>

#include "gba/dma.h"
#include "gba/state_blocks.h"
#include "services/system.h"

u8 eepromBuffer[kEepromBufferSize] = {}; // saved in states
s32 eepromSize = 512;                    // saved in states
s32 eepromMode = EEPROM_IDLE;            // saved in states
s32 eepromBitCount = 0;                  // saved in states
s32 eepromByteIndex = 0;                 // saved in states
s32 eepromAddress = 0;                   // saved in states
u8 eepromShiftBuffer[16] = {};           // saved in states
u8 eepromSeen = 0;                       // saved in states

constexpr StateVariable eepromStateVariables[] = {
    {&eepromMode, 4}, {&eepromByteIndex, 4}, {&eepromBitCount, 4},    {&eepromAddress, 4},
    {&eepromSeen, 1}, {eepromBuffer, 512},   {eepromShiftBuffer, 16}, {nullptr, 0},
};
static_assert(stateTableBytes(eepromStateVariables) == 545);

namespace {

constexpr int kDirtyFrames = 30;
constexpr int kBlockBits = 64;

// The DMA lengths of 14-bit requests: a read request (2 + 14 + 1 bits) and a write
// (2 + 14 + 64 + 1 bits).
bool wideAddressTransfer() {
    return dmaUnitCount == 17 || dmaUnitCount == 81;
}

// Bits enter at the low end of the current byte, most significant first. The indices
// are masked because a loaded state may hold anything.
void shiftIn(int bit) {
    u8& byte = eepromShiftBuffer[eepromByteIndex & 15];
    byte = u8(byte << 1 | bit);
    eepromBitCount = s32(u32(eepromBitCount) + 1);
    if ((eepromBitCount & 7) == 0) eepromByteIndex++;
}

u8* blockAt(s32 address) {
    // A 14-bit address names up to 16384 blocks; the memory holds 1024.
    return eepromBuffer + (address & kEepromBlockMask) * 8;
}

void takeAddress(s32 address, int bit) {
    eepromAddress = address & kEepromBlockMask;
    eepromSeen = 1;
    eepromByteIndex = 0;
    if (eepromShiftBuffer[0] & 0x40) {
        eepromMode = EEPROM_READ_WAIT;
        eepromBitCount = 0;
    } else {
        // The bit that completed the address is the first data bit.
        eepromShiftBuffer[0] = u8(bit);
        eepromBitCount = 1;
        eepromMode = EEPROM_RECEIVING;
    }
}

} // namespace

void eepromWriteBit(u32, u8 value) {
    const int bit = value & 1;
    switch (eepromMode) {
    case EEPROM_IDLE:
        eepromShiftBuffer[0] = u8(bit);
        eepromBitCount = 1;
        eepromByteIndex = 0;
        eepromMode = EEPROM_ADDRESS;
        break;
    case EEPROM_ADDRESS:
        shiftIn(bit);
        if (wideAddressTransfer()) {
            if (eepromBitCount == 17) {
                eepromSize = kEepromBufferSize;
                takeAddress((eepromShiftBuffer[0] & 0x3F) << 8 | eepromShiftBuffer[1], bit);
            }
        } else if (eepromBitCount == 9) {
            takeAddress(eepromShiftBuffer[0] & 0x3F, bit);
        }
        break;
    case EEPROM_READ_WAIT:
    case EEPROM_SENDING: eepromMode = EEPROM_IDLE; break;
    case EEPROM_RECEIVING:
        shiftIn(bit);
        if (eepromBitCount == kBlockBits) {
            eepromSeen = 1;
            saveDirtyCounter = kDirtyFrames;
            std::memcpy(blockAt(eepromAddress), eepromShiftBuffer, 8);
            markStateBytes(blockAt(eepromAddress), 8);
        } else if (eepromBitCount == kBlockBits + 1) {
            // The stop bit.
            eepromMode = EEPROM_IDLE;
            eepromBitCount = 0;
            eepromByteIndex = 0;
        }
        break;
    default: break;
    }
}

int eepromReadBit(u32) {
    switch (eepromMode) {
    case EEPROM_IDLE:
    case EEPROM_ADDRESS:
    case EEPROM_RECEIVING: return 1; // ready
    case EEPROM_READ_WAIT:
        // Four dummy bits precede the data.
        eepromBitCount = s32(u32(eepromBitCount) + 1);
        if (eepromBitCount >= 4) {
            eepromMode = EEPROM_SENDING;
            eepromBitCount = 0;
            eepromByteIndex = 0;
        }
        return 0;
    case EEPROM_SENDING: {
        const u8 byte = blockAt(eepromAddress)[eepromByteIndex & 7];
        const int bit = (byte >> (7 - (eepromBitCount & 7))) & 1;
        eepromBitCount = s32(u32(eepromBitCount) + 1);
        if ((eepromBitCount & 7) == 0) eepromByteIndex++;
        if (eepromBitCount >= kBlockBits) {
            eepromMode = EEPROM_IDLE;
            eepromBitCount = 0;
            eepromByteIndex = 0;
        }
        return bit;
    }
    default: return 0;
    }
}

void eepromEraseMemory() {
    std::memset(eepromBuffer, 0xFF, sizeof eepromBuffer);
    markStateBytes(eepromBuffer, sizeof eepromBuffer);
}

void eepromResetState() {
    eepromMode = EEPROM_IDLE;
    eepromByteIndex = 0;
    eepromBitCount = 0;
    eepromAddress = 0;
    eepromSeen = 0;
    eepromSize = 512;
}

void eepromWriteBlock(StateStream stream) {
    writeVariableList(stream, eepromStateVariables);
    writeStreamInt(stream, eepromSize);
    streamWrite(stream, eepromBuffer, kEepromBufferSize);
}

void eepromReadBlock(StateStream stream) {
    const s32 size = readStreamInt(stream);
    // Only the two chip sizes exist; a damaged value must not size a battery write.
    eepromSize = size == kEepromBufferSize ? kEepromBufferSize : 512;
    streamRead(stream, eepromBuffer, kEepromBufferSize);
}
