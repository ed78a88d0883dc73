/*
 * Checks the emulated cartridge save memories by driving them over the bus and comparing the bus
 * reads, the module's globals and its buffers. EEPROM requests are bit strings built in work RAM
 * and sent by DMA3; Flash and SRAM take byte writes from 0x0E000000 up. In automatic mode the
 * first such write after a reset picks SRAM or Flash, so tests reset between scenarios. Two tests
 * pass the state through a stream, and the last three run assembled programs that leave their
 * results in RAM.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gba/backup_memory.h"
#include "gba/dma.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "services/system.h"

namespace {

constexpr u32 kBits = 0x02000000;     // request bits the DMA sends
constexpr u32 kReceived = 0x02001000; // bits the DMA brings back
constexpr u32 kEeprom = 0x0D000000;

class BackupMemory : public GbaMachineTest {
protected:
    // A 16-bit DMA3 started through its registers, as a game does.
    void dma3(u32 source, u32 dest, int units) {
        // Source, destination and count go in first, because the control write with bit 15 set
        // starts the transfer with whatever those registers hold. The other control bits are zero:
        // 16-bit units, immediate start, both addresses counting up.
        gbaWriteWord(0x040000D4, source);
        gbaWriteWord(0x040000D8, dest);
        gbaWriteHalf(0x040000DC, u16(units));
        gbaWriteHalf(0x040000DE, 0x8000);
    }

    // Puts one bit per halfword into work RAM and sends them to the EEPROM.
    void sendBits(const std::vector<int>& bits) {
        for (size_t i = 0; i < bits.size(); i++)
            writeLe16(wramBuffer + (kBits & 0xFFFFFF) + 2 * i, u16(bits[i]));
        // One unit per bit, so the length tells the two address widths apart: a read request is 2
        // + 6 + 1 = 9 units or 2 + 14 + 1 = 17.
        dma3(kBits, kEeprom, int(bits.size()));
    }

    static void appendAddress(std::vector<int>& bits, int address, int width) {
        // Highest bit first: address 3 at width 6 becomes 0, 0, 0, 0, 1, 1.
        for (int b = width - 1; b >= 0; b--)
            bits.push_back((address >> b) & 1);
    }

    void writeBlock(int address, int width, const u8 data[8]) {
        // A write request is 1, 0, the address, 64 data bits and a stop bit 0: 73 units at width 6
        // and 81 at width 14.
        std::vector<int> bits = {1, 0};
        appendAddress(bits, address, width);
        for (int i = 0; i < 64; i++)
            bits.push_back((data[i / 8] >> (7 - i % 8)) & 1);
        bits.push_back(0);
        sendBits(bits);
    }

    // Read request, then a 68-unit DMA back into work RAM; returns the 68 bits.
    std::vector<int> readBlockBits(int address, int width) {
        std::vector<int> bits = {1, 1};
        appendAddress(bits, address, width);
        bits.push_back(0);
        sendBits(bits);
        // The request must come first: it leaves the EEPROM waiting with the address held, and
        // this second transfer fetches the reply of 4 + 64 = 68 units.
        dma3(kEeprom, kReceived, 68);
        std::vector<int> got;
        for (int i = 0; i < 68; i++)
            got.push_back(readLe16(wramBuffer + (kReceived & 0xFFFFFF) + 2 * i));
        return got;
    }

    static std::vector<int> bitsOf(const u8 data[8]) {
        std::vector<int> bits = {0, 0, 0, 0};
        for (int i = 0; i < 64; i++)
            bits.push_back((data[i / 8] >> (7 - i % 8)) & 1);
        return bits;
    }

    void flashCommand(u8 command) {
        // The pair 0xAA at 0x5555 and 0x55 at 0x2AAA unlocks the chip; the third byte counts as a
        // command only after it.
        gbaWriteByte(0x0E005555, 0xAA);
        gbaWriteByte(0x0E002AAA, 0x55);
        gbaWriteByte(0x0E005555, command);
    }

    void useSaveType(int option) {
        saveTypeOption = option;
        gbaReset();
    }

    void TearDown() override {
        // The option is a global, so a fixed type left here would carry over to the next test.
        saveTypeOption = SAVE_OPTION_AUTO;
        GbaMachineTest::TearDown();
    }
};

} // namespace

TEST_F(BackupMemory, EepromByDma3AtBothAddressWidths) {
    const u8 data[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    struct Case {
        int width;
        int address;
        int block; // where the data lands
        int sizeAfter;
    };
    // Blocks are 8 bytes, so block 0x2A starts at byte 336. In the last case 0x2C05 & 0x3FF =
    // 0x005.
    const Case cases[] = {
        {6, 0x2A, 0x2A, 512},
        {14, 0x3FF, 0x3FF, 8192},
        {14, 0x2C05, 0x005, 8192}, // beyond the 1024 blocks: masked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The reset puts the size back to 512 and clears eepromSeen, so the values checked below
        // come from this case's own transfers.
        gbaReset();
        saveDirtyCounter = 0;
        writeBlock(c.address, c.width, data);
        EXPECT_EQ(std::memcmp(eepromBuffer + c.block * 8, data, 8), 0);
        EXPECT_EQ(eepromSize, c.sizeAfter);
        EXPECT_EQ(eepromSeen, 1);
        EXPECT_EQ(saveDirtyCounter, 30);
        EXPECT_EQ(eepromMode, EEPROM_IDLE) << "the stop bit ends the write";
        EXPECT_EQ(readBlockBits(c.address, c.width), bitsOf(data))
            << "four dummy bits, then the block most significant bit first";
        EXPECT_EQ(gbaReadHalf(kEeprom), 1u) << "ready again";
    }
}

TEST_F(BackupMemory, EepromReadWaitAndIdleRules) {
    EXPECT_EQ(gbaReadHalf(kEeprom), 1u) << "idle reads are ready";
    gbaWriteHalf(kEeprom, 1); // no DMA running: ignored
    EXPECT_EQ(eepromMode, EEPROM_IDLE);
    std::vector<int> bits = {1, 1};
    appendAddress(bits, 3, 6);
    bits.push_back(0);
    sendBits(bits);
    EXPECT_EQ(eepromMode, EEPROM_READ_WAIT);
    EXPECT_EQ(eepromAddress, 3);
    // The halfword sent is the leading 1 of the old request, still lying at kBits.
    dma3(kBits, kEeprom, 1); // any write during a read returns to idle
    EXPECT_EQ(eepromMode, EEPROM_IDLE);
    gbaReset();
    EXPECT_EQ(eepromSize, 512);
    EXPECT_EQ(eepromSeen, 0);
}

TEST_F(BackupMemory, FirstWriteDecidesTheSaveType) {
    gbaWriteByte(0x0E001234, 0x77);
    EXPECT_EQ(detectedSaveType, SAVE_SRAM);
    EXPECT_EQ(saveWriteHandler, writeSramByte);
    EXPECT_EQ(gbaReadByte(0x0E001234), 0x77) << "stored at once";
    EXPECT_EQ(saveDirtyCounter, 30);
    // The same write selects Flash after the next reset; with SRAM already chosen it is plain
    // data.
    gbaWriteByte(0x0E005555, 0xAA);
    EXPECT_EQ(detectedSaveType, SAVE_SRAM) << "decided once per reset";
    EXPECT_EQ(gbaReadByte(0x0E005555), 0xAA);

    gbaReset();
    gbaWriteByte(0x0E005555, 0xAA);
    EXPECT_EQ(detectedSaveType, SAVE_FLASH);
    EXPECT_EQ(saveWriteHandler, writeFlashCommand);
    EXPECT_EQ(flashCommandState, 1) << "the write reached the command state machine";
}

TEST_F(BackupMemory, FixedSaveTypes) {
    useSaveType(SAVE_OPTION_SRAM);
    gbaWriteByte(0x0E005555, 0x42);
    EXPECT_EQ(detectedSaveType, SAVE_SRAM);
    EXPECT_EQ(gbaReadByte(0x0E005555), 0x42);

    useSaveType(SAVE_OPTION_FLASH);
    gbaWriteByte(0x0E001000, 0x42);
    EXPECT_EQ(detectedSaveType, SAVE_FLASH);
    EXPECT_EQ(gbaReadByte(0x0E001000), 0xFF) << "a lone write is no flash command";

    useSaveType(SAVE_OPTION_NONE);
    gbaWriteByte(0x0E000010, 0x42);
    EXPECT_EQ(flashBuffer[0x10], 0xFF);
}

TEST_F(BackupMemory, FlashIdsOfBothChips) {
    struct Case {
        int size;
        u8 maker, device;
    };
    // The capacity is set before the reset and outlasts it, as the ids read afterwards show. In id
    // mode offsets 0 and 1 give maker and device and offset 2 gives 0, until 0xF0 ends the mode.
    for (const Case& c : {Case{0x10000, 0x32, 0x1B}, Case{0x20000, 0x62, 0x13}}) {
        gbaSetFlashSize(c.size);
        gbaReset();
        flashCommand(0x90);
        EXPECT_EQ(gbaReadByte(0x0E000000), c.maker);
        EXPECT_EQ(gbaReadByte(0x0E000001), c.device);
        EXPECT_EQ(gbaReadByte(0x0E000002), 0);
        flashCommand(0xF0);
        EXPECT_EQ(gbaReadByte(0x0E000000), 0xFF) << "back to the array";
    }
}

TEST_F(BackupMemory, FlashProgramEraseAndBanks) {
    gbaSetFlashSize(0x20000);
    gbaReset();
    flashCommand(0xA0);
    gbaWriteByte(0x0E003456, 0x5A);
    EXPECT_EQ(gbaReadByte(0x0E003456), 0x5A);
    flashCommand(0xA0);
    // The first byte after the sector erased below, a marker that must survive.
    gbaWriteByte(0x0E004000, 0x11);

    // Sector erase of 0x3000-0x3FFF: a status poll, then zeros.
    saveDirtyCounter = 0;
    flashCommand(0x80);
    // The second unlock pair is written by hand because the closing 0x30 goes to an address inside
    // the sector, not to 0x5555 where flashCommand would send it. 0x3123 stands for the sector at
    // 0x3000.
    gbaWriteByte(0x0E005555, 0xAA);
    gbaWriteByte(0x0E002AAA, 0x55);
    gbaWriteByte(0x0E003123, 0x30);
    EXPECT_EQ(saveDirtyCounter, 30);
    EXPECT_EQ(gbaReadByte(0x0E003456), 0xFF) << "the first read is the done status";
    EXPECT_EQ(gbaReadByte(0x0E003456), 0x00);
    EXPECT_EQ(gbaReadByte(0x0E003000), 0x00);
    EXPECT_EQ(gbaReadByte(0x0E004000), 0x11) << "the next sector is kept";

    // Bank 1 is its own 64 KB.
    flashCommand(0xB0);
    // The byte after 0xB0 is the bank number. Bus offset 0x4000 then maps to 1 * 0x10000 + 0x4000
    // = 0x14000 in the buffer.
    gbaWriteByte(0x0E000000, 1);
    EXPECT_EQ(flashBank, 1);
    flashCommand(0xA0);
    gbaWriteByte(0x0E004000, 0x22);
    EXPECT_EQ(flashBuffer[0x14000], 0x22);
    flashCommand(0xB0);
    gbaWriteByte(0x0E000000, 0);
    EXPECT_EQ(gbaReadByte(0x0E004000), 0x11);

    // Chip erase clears both banks.
    flashCommand(0x80);
    flashCommand(0x10);
    // Takes the one status read. The loop below looks at the buffer itself: both ends of the chip,
    // the two markers and the end of bank 0.
    EXPECT_EQ(gbaReadByte(0x0E000000), 0xFF);
    for (int offset : {0x0000, 0x4000, 0xFFFF, 0x14000, 0x1FFFF})
        EXPECT_EQ(flashBuffer[offset], 0) << offset;
}

TEST_F(BackupMemory, SmallFlashRefusesBanksAndGrowsByCopying) {
    gbaReset();
    flashCommand(0xB0);
    gbaWriteByte(0x0E000000, 1);
    EXPECT_EQ(flashBank, 0) << "no banks on a 64 KB chip";
    // The refused bank byte still completes the command, so the next write starts from state 0.
    EXPECT_EQ(flashCommandState, 0);

    flashBuffer[0x1234] = 0xAB;
    gbaSetFlashSize(0x20000);
    EXPECT_EQ(flashBuffer[0x11234], 0xAB) << "bank 0 copied into bank 1";
    EXPECT_EQ(flashCapacity, 0x20000);
    // Changed so that a second copy would show up as 0xCD in bank 1.
    flashBuffer[0x1234] = 0xCD;
    gbaSetFlashSize(0x20000);
    EXPECT_EQ(flashBuffer[0x11234], 0xAB) << "an already large chip copies nothing";
    gbaSetFlashSize(0x12345);
    EXPECT_EQ(flashCapacity, 0x20000) << "only the two chip sizes exist";
}

TEST_F(BackupMemory, BlocksRoundTripThroughAStateStream) {
    std::vector<u8> image(300000);
    for (int i = 0; i < kEepromBufferSize; i++)
        eepromBuffer[i] = u8(i * 7);
    for (int i = 0; i < kFlashBufferSize; i++)
        flashBuffer[i] = u8(i * 3 + 1);
    eepromSize = 8192;
    eepromAddress = 17;
    flashCapacity = 0x20000;
    flashBank = 1;
    StateStream s = openRamStateStream(image.data(), int(image.size()), "w");
    eepromWriteBlock(s);
    flashWriteBlock(s);
    ASSERT_EQ(streamClose(s), 0);

    const std::vector<u8> eeprom(eepromBuffer, eepromBuffer + kEepromBufferSize);
    const std::vector<u8> flash(flashBuffer, flashBuffer + kFlashBufferSize);
    // Without this wipe the comparisons could pass on data left from before the write.
    gbaReset();
    resetBackupContents();
    s = openRamStateStream(image.data(), int(image.size()), "r");
    // The reads follow the order of the writes: EEPROM variables, EEPROM block, Flash block.
    readVariableList(s, eepromStateVariables);
    eepromReadBlock(s);
    flashReadBlock(s, 14);
    EXPECT_FALSE(streamFailed(s));
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(std::vector<u8>(eepromBuffer, eepromBuffer + kEepromBufferSize), eeprom);
    EXPECT_EQ(std::vector<u8>(flashBuffer, flashBuffer + kFlashBufferSize), flash);
    EXPECT_EQ(eepromSize, 8192);
    EXPECT_EQ(eepromAddress, 17);
    EXPECT_EQ(flashBank, 1);
    EXPECT_EQ(flashCapacity, 0x20000);
    EXPECT_EQ(flashMakerId, 0x62);
}

TEST_F(BackupMemory, OlderFlashBlocks) {
    // A version-5 block of a 64 KB chip with a stale bank: ids of the small chip, bank 0.
    std::vector<u8> image(300000);
    StateStream s = openRamStateStream(image.data(), int(image.size()), "w");
    writeStreamInt(s, 0);       // command state
    writeStreamInt(s, 0);       // read mode
    writeStreamInt(s, 0x10000); // capacity
    std::vector<u8> memory(kFlashBufferSize, 0x5C);
    streamWrite(s, memory.data(), int(memory.size()));
    ASSERT_EQ(streamClose(s), 0);
    // Large chip and bank 1 are set against what the stream says, so the small capacity, its ids
    // and bank 0 can only come from flashReadBlock.
    gbaSetFlashSize(0x20000);
    flashBank = 1;
    s = openRamStateStream(image.data(), int(image.size()), "r");
    flashReadBlock(s, 5);
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(flashBank, 0);
    EXPECT_EQ(flashCapacity, 0x10000);
    EXPECT_EQ(flashMakerId, 0x32);
    EXPECT_EQ(flashDeviceId, 0x1B);
    // The upper 64 KB of the buffer are filled too, although the capacity is the small one.
    EXPECT_EQ(flashBuffer[0x1FFFF], 0x5C);
}

// The assembled programs drive the memories through the processor, as games do.
namespace {

std::vector<int> returnedBits(u32 address) {
    std::vector<int> bits;
    for (int i = 0; i < 68; i++)
        bits.push_back(readLe16(wramBuffer + (address & 0xFFFFFF) + 2 * i));
    return bits;
}

} // namespace

TEST_F(BackupMemory, ProgramDrivesEepromAtBothWidths) {
    loadProgramFile("backup_memory.gba");
    ASSERT_TRUE(runToBreakpoint(10));
    const u8 pattern1[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const u8 pattern2[8] = {0xF0, 0x0F, 0xA5, 0x5A, 0x3C, 0xC3, 0x96, 0x69};
    EXPECT_EQ(returnedBits(0x02010000), bitsOf(pattern1));
    EXPECT_EQ(returnedBits(0x02010100), bitsOf(pattern2));
    // Block 5 starts at byte 40 and block 0x123 at 0x918, which lies beyond a 512-byte chip and so
    // needs the 14-bit address.
    EXPECT_EQ(std::memcmp(eepromBuffer + 5 * 8, pattern1, 8), 0);
    EXPECT_EQ(std::memcmp(eepromBuffer + 0x123 * 8, pattern2, 8), 0);
    EXPECT_EQ(eepromSize, 8192);
}

TEST_F(BackupMemory, ProgramDrivesFlashOfBothSizes) {
    struct Case {
        int size;
        // Bytes the program leaves at the start of internal RAM. Entry 6 shows the bank switch:
        // 0x22 where it was refused, 0xFF where the byte went to bank 1 instead.
        u8 results[10];
        u8 bank1AfterErase; // the chip erase reaches bank 1 only on the large chip
    };
    const Case cases[] = {
        // The 64 KB chip refuses the bank switch, so the program lands in bank 0.
        {0x10000, {0x32, 0x1B, 0x5A, 0xFF, 0x00, 0x11, 0x22, 0xFF, 0x00, 0x22}, 0xFF},
        {0x20000, {0x62, 0x13, 0x5A, 0xFF, 0x00, 0x11, 0xFF, 0xFF, 0x00, 0x22}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Cleared before the size is set, because growing to 128 KB copies bank 0 into bank 1 and
        // would carry over bytes of the first case.
        resetBackupContents();
        gbaSetFlashSize(c.size);
        loadProgramFile("backup_memory.gba");
        ASSERT_TRUE(runToBreakpoint(10));
        EXPECT_EQ(detectedSaveType, SAVE_FLASH);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(iramBuffer[i], c.results[i]) << "result " << i;
        EXPECT_EQ(flashBuffer[0x10010], c.bank1AfterErase);
    }
}

TEST_F(BackupMemory, ProgramDetectsSram) {
    loadProgramFile("backup_sram.gba");
    ASSERT_TRUE(runToBreakpoint(10));
    EXPECT_EQ(detectedSaveType, SAVE_SRAM);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(iramBuffer[i], 0x40 + i) << i;
    EXPECT_EQ(iramBuffer[16], 0xAA);
    // SRAM bytes live in flashBuffer as well. With SRAM chosen, the 0xAA at 0x5555 was stored as
    // data and not taken as the start of an unlock.
    EXPECT_EQ(flashBuffer[0x5555], 0xAA);
    EXPECT_EQ(flashCommandState, 0) << "no flash command was seen";
}
