/*
 * Drives the MBC1, MBC2, MBC3 and MBC5 mappers through bus writes and checks the result in the
 * page map, the cartridge RAM and the mapper state. Each test loads a synthetic image whose type,
 * ROM size and RAM size codes pick the mapper and its masks, then writes registers in an order
 * that matters, since later expectations build on earlier writes. The clock tests also replace the
 * time source with a settable value before loading, so elapsed time is exact.
 */
#include "gb/gb_mappers.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "services/system.h"
#include "services/time_source.h"

namespace {

using GbMappers = GbMachineTest;

// The bank a switchable page shows (each synthetic bank starts with its number).
int switchableBank() {
    // Pages are 4 KB, so page 4 is the one at 0x4000. The number is read low byte first.
    return gbPageMap[4][0] | (gbPageMap[4][1] << 8);
}

TEST_F(GbMappers, Mbc1RomBankWrites) {
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 6))); // 2 MB
    // The rows run in order on one machine. Low bank bits of 0 select the next bank, so 0x20 gives
    // 0x21. Writing 2 to 0x4000 adds 2 * 0x20 to bank 5, giving 0x45; the next row changes only
    // the low part, 0x43, and clearing the upper register leaves 3.
    const struct {
        u16 address;
        u8 value;
        int bank;
    } writes[] = {
        {0x2000, 0x00, 1}, {0x2000, 0x20, 0x21}, {0x2000, 0x40, 0x41}, {0x2000, 0x60, 0x61},
        {0x2000, 0x05, 5}, {0x4000, 0x02, 0x45}, {0x2000, 0x03, 0x43}, {0x4000, 0x00, 0x03},
    };
    for (const auto& w : writes) {
        gbWriteByte(w.address, w.value);
        EXPECT_EQ(switchableBank(), w.bank) << std::hex << w.address << " " << int(w.value);
    }
}

TEST_F(GbMappers, Mbc1RamEnableNeedsBothBits) {
    ASSERT_TRUE(loadImage(makeGbImage(0x03, 0, 2)));
    // Bits 1 and 3 must both be set, and other bits don't matter: 0x0B and 0x1A enable, while 0x08
    // lacks bit 1. The stored 0x42 differs from the 0xFF that disabled RAM reads as.
    const struct {
        u8 value;
        bool enabled;
    } cases[] = {{0x0A, true}, {0x0B, true}, {0x1A, true}, {0x00, false}, {0x08, false}};
    gbCartRam[0] = 0x42;
    for (const auto& c : cases) {
        gbWriteByte(0x0000, c.value);
        EXPECT_EQ(gbReadByte(0xA000), c.enabled ? 0x42 : 0xFF) << int(c.value);
    }
    // Zeroed after the loop, so the 30 below can only come from the writes that follow.
    saveDirtyCounter = 0;
    gbWriteByte(0x0000, 0x0A);
    gbWriteByte(0xA001, 0x99);
    EXPECT_EQ(gbCartRam[1], 0x99);
    EXPECT_EQ(saveDirtyCounter, 30);
}

TEST_F(GbMappers, Mbc1MulticartUsesBlocksInsideTheRom) {
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 5))); // 1 MB, no RAM: four 256 KB games
    gbWriteByte(0x2100, 0x01);
    gbWriteByte(0x6000, 0x01); // RAM banking without RAM: multicart mode
    ASSERT_EQ(gbMbc1State.multicartState, 3);
    // Block 2 starts at 2 * 0x40000 = 0x80000. A block holds sixteen 16 KB banks, so that is bank
    // 0x20, and the bank 1 chosen earlier now shows as 0x21.
    gbWriteByte(0x4000, 0x02);
    EXPECT_EQ(gbPageMap[0], gbCartRom + 2 * 0x40000) << "fixed bank inside the block";
    EXPECT_EQ(switchableBank(), 0x21);
    gbWriteByte(0x2000, 0x03);
    EXPECT_EQ(switchableBank(), 0x23);
    gbWriteByte(0x2000, 0x13);
    EXPECT_EQ(switchableBank(), 0x23) << "only four bank bits inside a block";
}

TEST_F(GbMappers, Mbc1MulticartOffsetsAreMasked) {
    ASSERT_TRUE(loadImage(makeGbImage(0x01, 3))); // 256 KB: blocks beyond it wrap
    gbWriteByte(0x2100, 0x01);
    gbWriteByte(0x6000, 0x01);
    // Block 3 would start at 0xC0000, past the 0x40000 bytes of this image; masked with 0x3FFFF it
    // becomes 0, so page 0 returns to the ROM start.
    gbWriteByte(0x4000, 0x03);
    for (int page = 0; page < 8; page++) {
        EXPECT_GE(gbPageMap[page], gbCartRom);
        EXPECT_LT(gbPageMap[page], gbCartRom + gbCartRomLength) << page;
    }
    EXPECT_EQ(gbPageMap[0], gbCartRom);
    // Remapping from the stored state has to apply the same mask as the register writes did.
    gbMbc1Remap();
    EXPECT_EQ(gbPageMap[0], gbCartRom);
    EXPECT_EQ(switchableBank(), 1);
}

TEST_F(GbMappers, Mbc2RegistersAndRam) {
    ASSERT_TRUE(loadImage(makeGbImage(0x06, 2)));
    gbWriteByte(0x2000, 0x05); // address bit 8 clear: ignored
    EXPECT_EQ(switchableBank(), 1);
    gbWriteByte(0x2100, 0x05);
    EXPECT_EQ(switchableBank(), 5);
    gbWriteByte(0x2100, 0x00);
    EXPECT_EQ(switchableBank(), 1);
    gbWriteByte(0x0100, 0x0A); // bit 8 set: not the enable register
    // RAM is still disabled here, so the write is lost and the 0xFF fill remains.
    gbWriteByte(0xA000, 0x12);
    EXPECT_EQ(gbCartRam[0], 0xFF);
    gbWriteByte(0x0000, 0x0A);
    gbWriteByte(0xA000, 0x12);
    gbWriteByte(0xA200, 0x34);
    EXPECT_EQ(gbCartRam[0], 0x12);
    EXPECT_EQ(gbCartRam[0x200], 0xFF) << "writes from 0xA200 up are ignored";
}

TEST_F(GbMappers, Mbc5BankZeroAndRumble) {
    ASSERT_TRUE(loadImage(makeGbImage(0x1E, 4, 4))); // rumble, 512 KB, 128 KB RAM
    EXPECT_EQ(gbMbc5State.rumble, 1);
    gbWriteByte(0x2000, 0x00);
    EXPECT_EQ(gbPageMap[4], gbCartRom) << "bank 0 in the switchable area";
    gbWriteByte(0x2000, 0x1F);
    EXPECT_EQ(switchableBank(), 0x1F);
    // This register supplies bank bit 8. With 32 banks in 512 KB, 0x11F & 0x1F is 0x1F again.
    gbWriteByte(0x3000, 0x01);
    EXPECT_EQ(switchableBank(), 0x1F) << "bank 0x11F wraps through the mask";
    gbWriteByte(0x4000, 0x0B);
    EXPECT_EQ(gbMbc5State.ramBank, 3) << "rumble ignores RAM bank bit 3";
    EXPECT_EQ(gbPageMap[10], gbCartRam + 3 * 0x2000);
}

// Seconds returned by the replaced time source. The value outlives a test, so each clock test sets
// it before loading its image.
s64 fixedTime = 0;
s64 fixedClock() {
    return fixedTime;
}

// Leaves the clock register selected at 0xA000; RAM comes back only after a bank number is written
// to 0x4000. Reads give the latched time, so call latchClock first to see time that has passed.
u8 readClockRegister(u8 reg) {
    gbWriteByte(0x4000, reg);
    return gbReadByte(0xA000);
}

void writeClockRegister(u8 reg, u8 value) {
    gbWriteByte(0x4000, reg);
    gbWriteByte(0xA000, value);
}

void latchClock() {
    gbWriteByte(0x6000, 0);
    gbWriteByte(0x6000, 1);
}

TEST_F(GbMappers, Mbc3ClockUnderAFixedTime) {
    fixedTime = 1700000000;
    setClockSecondsSource(fixedClock);
    ASSERT_TRUE(loadImage(makeGbImage(0x10, 0, 3)));
    gbWriteByte(0x0000, 0x0A);
    // Clears the control register too, so the day's high bit and the carry start at 0.
    for (u8 reg = 8; reg <= 12; reg++)
        writeClockRegister(reg, 0);
    fixedTime += 86400 + 3600 + 60 + 1 + 59; // a day, an hour, two minutes, 0 seconds
    latchClock();
    EXPECT_EQ(readClockRegister(8), 0);
    EXPECT_EQ(readClockRegister(9), 2);
    EXPECT_EQ(readClockRegister(10), 1);
    EXPECT_EQ(readClockRegister(11), 1);

    fixedTime += 10;
    gbWriteByte(0x6000, 1); // a second 1 without a 0 does not latch
    EXPECT_EQ(readClockRegister(8), 0);
    latchClock();
    EXPECT_EQ(readClockRegister(8), 10);

    // Past day 511: day 0 with the carry, which a control write keeps.
    writeClockRegister(11, 0xFF);
    // Day 255 plus 257 is 512, one past what nine bits hold. The day becomes 0, bit 7 of register
    // 12 records the carry, and bit 0, the day's ninth bit, is clear.
    fixedTime += 257 * 86400;
    latchClock();
    EXPECT_EQ(readClockRegister(11), 0);
    EXPECT_EQ(readClockRegister(12) & 0x81, 0x80);
    writeClockRegister(12, 0x00);
    latchClock();
    EXPECT_EQ(readClockRegister(12), 0x80);

    gbWriteByte(0x4000, 0x00); // back to RAM
    gbWriteByte(0xA000, 0x5A);
    EXPECT_EQ(gbReadByte(0xA000), 0x5A);
    gbWriteByte(0x0000, 0x00);
    EXPECT_EQ(gbReadByte(0xA000), 0xFF) << "disabled";
}

TEST_F(GbMappers, Mbc3ClockKeepsItsValuesAcrossReset) {
    fixedTime = 1000;
    setClockSecondsSource(fixedClock);
    ASSERT_TRUE(loadImage(makeGbImage(0x10, 0, 3)));
    gbWriteByte(0x0000, 0x0A);
    writeClockRegister(10, 5);
    gbResetMachine();
    // RAM access is enabled again, so the check doesn't depend on whether the reset closed it. The
    // time stands still, so the hour must be exactly 5.
    gbWriteByte(0x0000, 0x0A);
    latchClock();
    EXPECT_EQ(readClockRegister(10), 5);
}

} // namespace
