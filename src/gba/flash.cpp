// The cartridge flash chip and its command sequences.

#include "gba/flash.h"

#include <cstring>

#include "gba/state_blocks.h"
#include "services/system.h"

// Keeps the cartridge's save memory in one 128 KB buffer and plays the flash chip over it as a
// state machine. Each command write moves flashCommandState on; a finished sequence erases, stores
// a byte, selects a bank or changes flashReadMode, which decides what the next read returns.
// Erases and writes mark the state blocks they touch and set saveDirtyCounter. A loaded state may
// hold any values, so the bank and the capacity are forced back into range after the load.
u8 flashBuffer[kFlashBufferSize + 4] = {}; // saved in states
s32 flashCapacity = kFlashBankSize;        // saved in states
s32 flashMakerId = 0x32;                   // not saved: rebuilt by gbaSetFlashSize
s32 flashDeviceId = 0x1B;                  // not saved: rebuilt by gbaSetFlashSize
s32 flashCommandState = 0;                 // saved in states
s32 flashReadMode = FLASH_READ_ARRAY;      // saved in states
s32 flashBank = 0;                         // saved in states

constexpr StateVariable flashStateVariables[] = {
    {&flashCommandState, 4},         {&flashReadMode, 4}, {&flashCapacity, 4}, {&flashBank, 4},
    {flashBuffer, kFlashBufferSize}, {nullptr, 0},
};
static_assert(stateTableBytes(flashStateVariables) == 131088);

constexpr StateVariable flashStateVariablesV5[] = {
    {&flashCommandState, 4},         {&flashReadMode, 4}, {&flashCapacity, 4},
    {flashBuffer, kFlashBufferSize}, {nullptr, 0},
};
static_assert(stateTableBytes(flashStateVariablesV5) == 131084);

// Neither the capacity nor the bank is stored, and only the first 64 KB of memory: 8 + 65536
// bytes.
constexpr StateVariable flashStateVariablesV1[] = {
    {&flashCommandState, 4},
    {&flashReadMode, 4},
    {flashBuffer, kFlashBankSize},
    {nullptr, 0},
};
static_assert(stateTableBytes(flashStateVariablesV1) == 65544);

namespace {

constexpr int kDirtyFrames = 30;
constexpr u32 kCommandAddress1 = 0x5555;
constexpr u32 kCommandAddress2 = 0x2AAA;
constexpr int kSectorSize = 0x1000;

void resetCommand() {
    flashReadMode = FLASH_READ_ARRAY;
    flashCommandState = 0;
}

// The bank is masked because a loaded state may hold anything.
u8* bankStart() {
    return flashBuffer + (flashBank & 1) * kFlashBankSize;
}

// The command state stays 6 until a read takes the status, so another 0x30 before that erases a
// further sector without a new unlock.
void eraseDone() {
    saveDirtyCounter = kDirtyFrames;
    flashReadMode = FLASH_READ_ERASED;
}

} // namespace

// 0xAA to 0x5555, then 0x55 to 0x2AAA, leads to state 2, where the command byte picks the path: 3
// for identification, 4 to 6 for the second unlock an erase needs, 8 for one byte to store, 9 for
// a bank number.
void writeFlashCommand(u32 address, u8 value) {
    const u32 offset = address & 0xFFFF;
    switch (flashCommandState) {
    case 0:
        if (offset == kCommandAddress1 && value == 0xAA) flashCommandState = 1;
        break;
    case 1:
        // A broken unlock sequence keeps the read mode (identification stays readable).
        flashCommandState = offset == kCommandAddress2 && value == 0x55 ? 2 : 0;
        break;
    case 2:
        if (offset != kCommandAddress1) {
            resetCommand();
            break;
        }
        switch (value) {
        case 0x90:
            flashCommandState = 3;
            flashReadMode = FLASH_READ_ID;
            break;
        case 0x80: flashCommandState = 4; break;
        case 0xA0: flashCommandState = 8; break;
        case 0xB0:
            if (flashCapacity == kFlashBufferSize) {
                flashCommandState = 9;
            } else {
                resetCommand(); // a 64 KB chip has no banks
            }
            break;
        default: resetCommand(); break;
        }
        break;
    case 3:
        // The read mode stays on identification while a new unlock runs; any other write ends it
        // here.
        if (offset == kCommandAddress1 && value == 0xAA) {
            flashCommandState = 1;
        } else {
            resetCommand();
        }
        break;
    case 4:
        if (offset == kCommandAddress1 && value == 0xAA) {
            flashCommandState = 5;
        } else {
            resetCommand();
        }
        break;
    case 5:
        if (offset == kCommandAddress2 && value == 0x55) {
            flashCommandState = 6;
        } else {
            resetCommand();
        }
        break;
    case 6:
        if (value == 0x30) {
            // The address picks the 4 KB sector: offset 0x3ABC in bank 1 clears 0x13000 to 0x13FFF
            // of the buffer.
            std::memset(bankStart() + (offset & 0xF000), 0, kSectorSize);
            markStateBytes(bankStart() + (offset & 0xF000), kSectorSize);
            eraseDone();
        } else if (value == 0x10) {
            // A chip erase covers both banks of a 128 KB chip, whichever is selected.
            const int size = flashCapacity == kFlashBankSize ? kFlashBankSize : kFlashBufferSize;
            std::memset(flashBuffer, 0, size_t(size));
            markStateBytes(flashBuffer, u32(size));
            eraseDone();
        } else {
            resetCommand();
        }
        break;
    case 8:
        bankStart()[offset] = value;
        markStateBlock(kFlashFirstBlock +
                       (((flashBank & 1) * kFlashBankSize + offset) >> kStateBlockShift));
        saveDirtyCounter = kDirtyFrames;
        resetCommand();
        break;
    case 9:
        // Only a write to offset 0 selects a bank; elsewhere the command ends and the bank stays.
        if (offset == 0) flashBank = value & 1;
        resetCommand();
        break;
    default: resetCommand(); break;
    }
}

// Ignores the bank and the command state, but readFlashByte serves SRAM too: reading the byte back
// needs bank 0 selected and the array read mode on.
void writeSramByte(u32 address, u8 value) {
    saveDirtyCounter = kDirtyFrames;
    flashBuffer[address & 0xFFFF] = value;
    // Some games write their save every frame: the mark's place is known.
    markStateBlock(kFlashFirstBlock + ((address & 0xFFFF) >> kStateBlockShift));
}

u8 readFlashByte(u32 address) {
    const u32 offset = address & 0xFFFF;
    switch (flashReadMode) {
    case FLASH_READ_ARRAY: return bankStart()[offset];
    case FLASH_READ_ID:
        switch (offset & 0xFF) {
        case 0: return u8(flashMakerId);
        case 1: return u8(flashDeviceId);
        default: return 0;
        }
    case FLASH_READ_ERASED:
        // The erase status poll: done, and the chip returns to reading its array.
        flashCommandState = 0;
        flashReadMode = FLASH_READ_ARRAY;
        return 0xFF;
    default: return 0;
    }
}

void gbaSetFlashSize(int size) {
    if (size == kFlashBankSize) {
        flashMakerId = 0x32;
        flashDeviceId = 0x1B;
        flashCapacity = kFlashBankSize;
        return;
    }
    flashMakerId = 0x62;
    flashDeviceId = 0x13;
    // Only growth from 64 KB copies: a second call for 128 KB must leave bank 1's own data alone.
    if (size == kFlashBufferSize && flashCapacity == kFlashBankSize) {
        std::memcpy(flashBuffer + kFlashBankSize, flashBuffer, kFlashBankSize);
        markStateBytes(flashBuffer + kFlashBankSize, kFlashBankSize);
    }
    // The chip is one of the two sizes whatever a damaged state or setting says: the
    // capacity sizes the chip erase and the battery file.
    flashCapacity = kFlashBufferSize;
}

// The command state and the bank stay as they are; flashResetState resets those and leaves the
// memory.
void flashResetMemory() {
    std::memset(flashBuffer, 0xFF, kFlashBufferSize);
    markStateBytes(flashBuffer, kFlashBufferSize);
    gbaSetFlashSize(kFlashBankSize);
}

void flashResetState() {
    flashCommandState = 0;
    flashReadMode = FLASH_READ_ARRAY;
    flashBank = 0;
}

void flashWriteBlock(StateStream stream) {
    writeVariableList(stream, flashStateVariables);
}

void flashReadBlock(StateStream stream, int version) {
    if (version >= 7) {
        readVariableList(stream, flashStateVariables);
    } else if (version >= 5) {
        readVariableList(stream, flashStateVariablesV5);
        flashBank = 0;
        // The capacity is passed to itself, so the copy into bank 1 cannot run over the memory
        // just read.
        gbaSetFlashSize(flashCapacity);
    } else {
        // The capacity, the bank and the upper 64 KB are not in this table, so the load does not
        // set them.
        readVariableList(stream, flashStateVariablesV1);
    }
    flashBank &= 1;
    // The identification follows the capacity the state brought.
    const bool small = flashCapacity == kFlashBankSize;
    flashCapacity = small ? kFlashBankSize : kFlashBufferSize;
    flashMakerId = small ? 0x32 : 0x62;
    flashDeviceId = small ? 0x1B : 0x13;
}
