/*
 * Exercises the rarer cartridge mappers: MBC7, HuC1, MMM01, HuC3, TAMA5 and two pass-through
 * cartridges. Most tests load a synthetic image, write registers over the bus and compare the page
 * map, mapper state or cartridge memory; the MBC7 EEPROM is instead driven by a Game Boy program
 * that pauses at checkpoints. Several tests plant out-of-range state directly, to show that masks
 * and clamps hold for values a register write could not produce. The TAMA5 tests share a fixture
 * that supplies the two-port register protocol and a settable clock.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "gb/gb_battery.h"
#include "gb/gb_mappers_mbc7_huc_tama5_mmm01.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_save_state.h"
#include "gb/gb_setup.h"
#include "gb_fixture.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"
#include "services/time_source.h"

namespace {

using GbExtraMappers = GbMachineTest;

// Reads the bank number, low byte first, at the start of page 4, the 4 KB page at 0x4000.
int switchableBank() {
    return gbPageMap[4][0] | (gbPageMap[4][1] << 8);
}

// Seconds given to the mapper's clock. Tests move it forward to let time pass, and the TAMA5
// set-up puts it back to a known start.
s64 fixedClock = 0;
s64 readFixedClock() {
    return fixedClock;
}

// ---- MBC7 ---------------------------------------------------------------------------------

TEST_F(GbExtraMappers, Mbc7ProgramDrivesEepromAndTilt) {
    std::vector<u8> image = readFile(testProgramPath("mbc7_eeprom.gb"));
    ASSERT_FALSE(image.empty());
    // Byte 0x147 is the cartridge type in the header; it has to be patched before loading, when
    // the mapper is chosen.
    image[0x147] = 0x22;
    ASSERT_TRUE(loadImage(image));
    EXPECT_EQ(gbCartRamMask, 0x1FF);
    EXPECT_TRUE(gbCartHasBattery);
    // The two bytes of each tilt value differ, so a swap of low and high would show.
    tiltX = 0x0812;
    tiltY = 0x07A3;
    // The EEPROM contents sit in bus memory at 0xA000, and the program leaves what it read back
    // from 0xC000 on. Both pointers are followed through all the stages below.
    const u8* eeprom = gbBusMemory + 0xA000;
    const u8* results = gbBusMemory + 0xC000;

    ASSERT_GE(runToCheckpoint(), 0);
    for (int i = 0; i < 512; i += 2)
        ASSERT_TRUE(eeprom[i] == 0xA5 && eeprom[i + 1] == 0x5A) << "write all, byte " << i;
    EXPECT_EQ(results[0], 1) << "ready after the write";
    EXPECT_EQ(results[1], 0xA5);
    EXPECT_EQ(results[2], 0x5A);
    EXPECT_EQ(saveDirtyCounter, 30);

    // Moves off the checkpoint just reached, so the next run can go on to the following one.
    stepPastCheckpoint();
    ASSERT_GE(runToCheckpoint(), 0);
    // Bytes 0x24 and 0x25 form the 16-bit word with index 0x12. Only that word changes; its
    // neighbour still holds the earlier fill.
    EXPECT_EQ(eeprom[0x24], 0x12);
    EXPECT_EQ(eeprom[0x25], 0x34);
    EXPECT_EQ(eeprom[0x26], 0xA5) << "the next word is untouched";
    EXPECT_EQ(results[3], 1);
    EXPECT_EQ(results[4], 0x12);
    EXPECT_EQ(results[5], 0x34);

    stepPastCheckpoint();
    ASSERT_GE(runToCheckpoint(), 0);
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(eeprom[i], 0xFF) << "erase all, byte " << i;
    EXPECT_EQ(results[6], 0xFF);
    EXPECT_EQ(results[7], 0xFF);
    EXPECT_EQ(results[8], 0xFF) << "a write with writing disabled does not land";
    EXPECT_EQ(results[9], 0xFF);

    stepPastCheckpoint();
    ASSERT_GE(runToCheckpoint(), 0);
    // Tilt arrives low byte first: 0x0812 as 12 08, then 0x07A3 as A3 07.
    EXPECT_EQ(results[0xA], 0x12);
    EXPECT_EQ(results[0xB], 0x08);
    EXPECT_EQ(results[0xC], 0xA3);
    EXPECT_EQ(results[0xD], 0x07);
    EXPECT_EQ(results[0xE], 0xFF);
}

TEST_F(GbExtraMappers, Mbc7RegisterReads) {
    ASSERT_TRUE(loadImage(makeGbImage(0x22, 2)));
    tiltX = 0x1234;
    tiltY = 0x0567;
    gbMbc7State.dataOut = 1;
    // Address bits 4 to 7 choose the register and the others are ignored, so 0xA12F reads the same
    // as 0xA020. The 0x80 register returns the data bit set just above.
    const struct {
        u16 address;
        u8 value;
    } reads[] = {{0xA020, 0x34}, {0xA12F, 0x34}, {0xA030, 0x12}, {0xA040, 0x67}, {0xA050, 0x05},
                 {0xA080, 0x01}, {0xA000, 0x00}, {0xA070, 0x00}, {0xA090, 0xFF}, {0xA0F0, 0xFF}};
    for (const auto& r : reads)
        EXPECT_EQ(gbReadByte(r.address), r.value) << std::hex << r.address;
    gbWriteByte(0x2000, 0x00);
    EXPECT_EQ(switchableBank(), 1);
    // 0x8D loses bit 7 and becomes 0x0D; the 128 KB image has eight banks, so 0x0D & 7 leaves 5.
    gbWriteByte(0x2000, 0x8D);
    EXPECT_EQ(switchableBank(), 5) << "bank bits 0-6, wrapped by the ROM size";
}

// ---- HuC1, MMM01 and the pass-through cartridges
// -------------------------------------------------

TEST_F(GbExtraMappers, Huc1Banks) {
    ASSERT_TRUE(loadImage(makeGbImage(0xFF, 6, 3))); // 2 MB, 32 KB RAM
    // The rows build on each other. In the first mode, writing 1 to 0x4000 adds 0x20 to bank 5,
    // giving 0x25, and the next write to 0x2000 drops that part again. After 1 goes to 0x6000, the
    // same register picks the RAM bank instead: 7 is cut to 3, and that bank stays when the mode
    // goes back to 0.
    const struct {
        u16 address;
        u8 value;
        int bank;
        int ramBank;
    } writes[] = {
        {0x2000, 0x00, 1, 0}, {0x2000, 0x45, 5, 0}, {0x4000, 0x01, 0x25, 0}, {0x2000, 0x06, 6, 0},
        {0x6000, 0x01, 6, 0}, {0x4000, 0x02, 6, 2}, {0x4000, 0x07, 6, 3},    {0x6000, 0x00, 6, 3},
    };
    for (const auto& w : writes) {
        gbWriteByte(w.address, w.value);
        EXPECT_EQ(switchableBank(), w.bank) << std::hex << w.address << " " << int(w.value);
        EXPECT_EQ(gbPageMap[10], gbCartRam + w.ramBank * 0x2000);
    }
    // RAM bank 3 starts at 3 * 0x2000 and was never enabled, so its 0xFF fill must survive this
    // write.
    gbWriteByte(0xA000, 0x11);
    EXPECT_EQ(gbCartRam[3 * 0x2000], 0xFF) << "RAM disabled";
    gbWriteByte(0x0000, 0x0A);
    gbWriteByte(0xA000, 0x11);
    EXPECT_EQ(gbCartRam[3 * 0x2000], 0x11);
    EXPECT_EQ(gbReadByte(0xA000), 0x11);
}

TEST_F(GbExtraMappers, Mmm01OffsetsStayInsideTheRom) {
    ASSERT_TRUE(loadImage(makeGbImage(0x0D, 3, 3))); // 256 KB, 32 KB RAM
    const u8* romEnd = gbCartRom + gbCartRomLength;
    const struct {
        u16 address;
        u8 value;
    } writes[] = {{0x2000, 0x07}, {0x4000, 0x7F}, {0x2000, 0xFF}, {0x6000, 0x01},
                  {0x2000, 0x23}, {0x4000, 0xC3}, {0x6000, 0x00}, {0x4000, 0xFF}};
    for (const auto& w : writes) {
        gbWriteByte(w.address, w.value);
        // Pages 0 to 7 cover the whole ROM area. Checking the end of each page matters as well as
        // its start, since a pointer just below the ROM end would still read beyond it.
        for (int page = 0; page < 8; page++) {
            ASSERT_GE(gbPageMap[page], gbCartRom);
            ASSERT_LE(gbPageMap[page] + 0x1000, romEnd) << "page " << page;
        }
    }
    // No register write gives these numbers, so this proves that the remap masks the stored values
    // itself and doesn't rely on the write handlers having done so.
    gbMmm01State.romBase = 0x7FFFFFFF; // as a state might carry
    gbMmm01State.romBank = -5;
    gbMmm01Remap();
    for (int page = 0; page < 8; page++)
        ASSERT_LE(gbPageMap[page] + 0x1000, romEnd) << "remap, page " << page;
}

TEST_F(GbExtraMappers, Mmm01SameRamBankChangesNothing) {
    ASSERT_TRUE(loadImage(makeGbImage(0x0D, 3, 3)));
    gbWriteByte(0x6000, 0x01);
    gbWriteByte(0x4000, 0x02);
    ASSERT_EQ(gbPageMap[10], gbCartRam + 0x4000);
    gbPageMap[10] = gbBusMemory + 0xA000; // a marker: a remap would overwrite it
    // Only the low two bits count, so 6 selects bank 2, the current one, and the marker must
    // survive.
    gbWriteByte(0x4000, 0x06);            // bank 2 again
    EXPECT_EQ(gbPageMap[10], gbBusMemory + 0xA000);
    // A different bank does remap: the marker is replaced by bank 1, at offset 0x2000.
    gbWriteByte(0x4000, 0x01);
    EXPECT_EQ(gbPageMap[10], gbCartRam + 0x2000);
    EXPECT_EQ(gbMmm01State.ramOffset, 0x2000);
}

TEST_F(GbExtraMappers, GameSharkMapsEightKilobyteBanks) {
    std::vector<u8> image = makeGbImage(0x00, 2); // 128 KB
    // These four bytes make the set-up recognise the cartridge although the type code is 0x00; the
    // assert on 0x56 confirms it before any register is tried.
    image[0x165] = 0x3E;
    image[0x166] = 0xD9;
    image[0x16D] = 0xE1;
    image[0x16E] = 0x7F;
    // Marks each of the sixteen 8 KB banks with 0x80 plus its number, at offset 0x10 so that the
    // 16 KB bank numbers at the bank starts stay intact.
    for (int bank = 0; bank < 16; bank++)
        image[size_t(bank) * 0x2000 + 0x10] = u8(0x80 + bank);
    ASSERT_TRUE(loadImage(image));
    ASSERT_EQ(gbCartType, 0x56);
    // Bank 3 fills 0x4000 to 0x5FFF, which is pages 4 and 5, so page 5 points 0x1000 into it.
    gbWriteByte(0x7FE1, 0x03);
    EXPECT_EQ(gbReadByte(0x4010), 0x83);
    EXPECT_EQ(gbPageMap[5], gbCartRom + 3 * 0x2000 + 0x1000);
    EXPECT_EQ(gbPageMap[6], gbCartRom + 0x6000) << "pages 6-7 stay";
    // With sixteen banks, 0x25 & 0x0F is 5, hence the marker 0x85.
    gbWriteByte(0x7FE1, 0x25);
    EXPECT_EQ(gbReadByte(0x4010), 0x85) << "wrapped by the ROM size";
    gbWriteByte(0x6005, 0x42);
    EXPECT_EQ(gbCartRom[0x6005], 0x42) << "its own registers sit in the ROM area";
    gbWriteByte(0x2000, 0x43);
    EXPECT_EQ(gbCartRom[0x2000], 0x00);
}

TEST_F(GbExtraMappers, GameGenieRegisters) {
    std::vector<u8> image = makeGbImage(0x00, 1);
    // The bytes at 2 and from 5 on are what the set-up recognises; the type code itself stays
    // 0x00.
    image[2] = 0x6D;
    std::memcpy(image.data() + 5, "Genie(T", 7);
    // Nonzero values, so that the clearing done by the set-up can be seen.
    image[0x4000] = 0x77;
    image[0x4005] = 0x77;
    ASSERT_TRUE(loadImage(image));
    ASSERT_EQ(gbCartType, 0x55);
    EXPECT_EQ(gbCartRom[0x4005], 0) << "cleared by the set-up";
    // Writes are kept from 0x4001 to 0x4020. The addresses on either side, 0x4000 and 0x4021, are
    // tried as well and must still read 0.
    gbWriteByte(0x4001, 0x11);
    gbWriteByte(0x4020, 0x22);
    gbWriteByte(0x4021, 0x33);
    gbWriteByte(0x4000, 0x44);
    EXPECT_EQ(gbReadByte(0x4001), 0x11);
    EXPECT_EQ(gbReadByte(0x4020), 0x22);
    EXPECT_EQ(gbReadByte(0x4021), 0x00);
    EXPECT_EQ(gbReadByte(0x4000), 0x00);
}

// ---- HuC3 -------------------------------------------------------------------------------------

TEST_F(GbExtraMappers, Huc3ClockCommands) {
    ASSERT_TRUE(loadImage(makeGbImage(0xFE, 2, 3)));
    // The five registers take the nibbles at bits 0, 4, 8, 16 and 24, so this value gives 1, 2, 3,
    // 4, 5; the zero nibbles between them are skipped.
    gbHuc3State.clockValue = 0x05040321;
    gbWriteByte(0x0000, 0x0B);
    gbWriteByte(0xA000, 0x40); // registers from the clock value, position 0
    const int nibbles[5] = {1, 2, 3, 4, 5};
    for (int n : nibbles) {
        // Mode 0x0B sends commands and mode 0x0C reads the result, so each round switches twice.
        // Command 0x10 fetches one register and moves the position on, which is why the nibbles
        // come out in order.
        gbWriteByte(0x0000, 0x0B);
        gbWriteByte(0xA000, 0x10);
        gbWriteByte(0x0000, 0x0C);
        EXPECT_EQ(gbReadByte(0xA000), n);
    }
    gbWriteByte(0x0000, 0x0B);
    // Puts the position back to 0, so the five writes that follow fill the registers from the
    // first. Each 0x3n command stores n and moves on: 9, 8, 7, 6, 5 land at bits 0, 4, 8, 16 and
    // 24, giving 0x05060789.
    gbWriteByte(0xA000, 0x40);
    for (int v : {0x39, 0x38, 0x37, 0x36, 0x35})
        gbWriteByte(0xA000, u8(v));
    EXPECT_EQ(gbHuc3State.clockValue, 0x05060789);
    gbWriteByte(0xA000, 0x62);
    gbWriteByte(0x0000, 0x0C);
    EXPECT_EQ(gbReadByte(0xA000), 1);
    gbWriteByte(0x0000, 0x0D);
    EXPECT_EQ(gbReadByte(0xA000), 1);
    EXPECT_EQ(gbHuc3State.ramBank, -1);
}

TEST_F(GbExtraMappers, Huc3PositionPastTheRegistersIsNeverUsed) {
    ASSERT_TRUE(loadImage(makeGbImage(0xFE, 2, 3)));
    gbWriteByte(0x0000, 0x0B);
    // Only positions 0 to 4 name a register. The cases cover small, huge and negative positions,
    // each with a read (0x10) or a store (0x3A).
    const struct {
        int position; // set directly, as a state or the 0x4n command's kept bits give it
        u8 command;
        int result;
    } cases[] = {
        {7, 0x10, 0}, {15, 0x3A, 0}, {0xF3, 0x10, 0}, {0x7FFFFFFF, 0x3A, 0}, {-1, 0x10, 0}};
    for (const auto& c : cases) {
        GbHuc3State before = gbHuc3State;
        gbHuc3State.position = c.position;
        // A value no register nibble can have, so a result of 0 shows that the read command really
        // set it.
        gbHuc3State.result = 0x55;
        gbWriteByte(0xA000, c.command);
        // The store command gives no result to compare; for it, the unchanged registers below are
        // the proof.
        if (c.command == 0x10) {
            EXPECT_EQ(gbHuc3State.result, c.result);
        }
        EXPECT_EQ(gbHuc3State.position, 0) << "back at the first register";
        for (int i = 0; i < kGbHuc3Registers; i++)
            EXPECT_EQ(gbHuc3State.registers[i], before.registers[i]);
    }
    gbWriteByte(0xA000, 0x4F); // position 15 through the command itself
    gbWriteByte(0xA000, 0x3C);
    EXPECT_EQ(gbHuc3State.position, 0);
}

// ---- TAMA5 ------------------------------------------------------------------------------------

class GbTama5 : public GbMachineTest {
protected:
    // The time source is replaced before the image loads. The clock is then zeroed with its last
    // update set to the present, so no time has passed until a test moves fixedClock.
    void SetUp() override {
        GbMachineTest::SetUp();
        fixedClock = 1700000000;
        setClockSecondsSource(readFixedClock);
        ASSERT_TRUE(loadImage(makeGbImage(0xFD, 4)));
        gbTama5State.clock = {};
        gbTama5State.clock.lastUpdate = s32(fixedClock);
    }
    // Port 0xA001 selects a register and port 0xA000 gives it a value, so the order of the two
    // writes matters.
    void writeRegister(int reg, int value) {
        gbWriteByte(0xA001, u8(reg));
        gbWriteByte(0xA000, u8(value));
    }
    // Runs the command at memory address (reg 7 + reg 6) with the 8-bit data (reg 5 + 4).
    void command(int address, int data) {
        // The data goes in before the address, because completing the address is what sets the
        // command off. For address 0x44 and data 0x59, registers 4 to 7 receive 9, 5, 4, 4.
        writeRegister(4, data & 0xF);
        writeRegister(5, data >> 4);
        writeRegister(6, address & 0xF);
        writeRegister(7, address >> 4);
    }
    // The memory byte at an address, read as two nibbles.
    int memoryByte(int address) {
        gbWriteByte(0xA001, 0x0C); // clears the pending flag, so selecting runs no command
        writeRegister(6, address & 0xF);
        writeRegister(7, address >> 4);
        // Writing the address changed the selection, so 0x0C is selected again to read the low
        // nibble; 0x0D then gives the high one.
        gbWriteByte(0xA001, 0x0C);
        const int low = gbReadByte(0xA000);
        gbWriteByte(0xA001, 0x0D);
        return gbReadByte(0xA000) << 4 | low;
    }
    // Command 0x18 brings the clock up to date and leaves the requested digit in memory at 0x18,
    // from where it is read.
    int readDigit(int which) {
        command(0x18, which);
        EXPECT_EQ(gbReadByte(0xA000), 1);
        return memoryByte(0x18);
    }
};

TEST_F(GbTama5, SetupAndRomBank) {
    EXPECT_EQ(gbCartRamLength, 32768);
    // This RAM starts as zeros, unlike the 0xFF fill seen with the other mappers.
    EXPECT_EQ(gbCartRam[0x1234], 0x00);
    ASSERT_NE(gbTama5Memory, nullptr);
    gbWriteByte(0x2000, 0x03); // no ROM-write handler: nothing changes
    EXPECT_EQ(switchableBank(), 1);
    // Registers 0 and 1 hold the low and high parts of the ROM bank: 5 + 1 * 0x10 is 0x15, within
    // the 32 banks of this image.
    writeRegister(0, 0x5);
    writeRegister(1, 0x1);
    EXPECT_EQ(switchableBank(), 0x15);
    EXPECT_EQ(gbReadByte(0xA001), 1);
    gbWriteByte(0xA005, 0x66);
    EXPECT_EQ(gbCartRam[5], 0x00) << "RAM disabled until command 0x0A";
    gbWriteByte(0xA001, 0x0A);
    gbWriteByte(0xA005, 0x66);
    EXPECT_EQ(gbCartRam[5], 0x66);
}

TEST_F(GbTama5, CommandTenMirrorsTheRows) {
    // Each byte holds its own address, so after the command its value tells where it was copied
    // from.
    for (int i = 0; i < 256; i++)
        gbTama5Memory[i] = u8(i);
    gbWriteByte(0xA001, 0x0A);
    EXPECT_EQ(gbReadByte(0xA000), 1);
    // An address with bit 1 set takes the byte two below it: 0x07 gets 0x05 and 0xF2 gets 0xF0.
    // Addresses with bit 1 clear, such as 0x11, keep their own value.
    const struct {
        int address;
        int value;
    } bytes[] = {{0x02, 0x00}, {0x03, 0x01}, {0x06, 0x04}, {0x07, 0x05}, {0x0E, 0x0C},
                 {0x0F, 0x0D}, {0xF2, 0xF0}, {0xF3, 0xF1}, {0x00, 0x00}, {0x11, 0x11}};
    for (const auto& b : bytes)
        EXPECT_EQ(gbTama5Memory[b.address], b.value) << std::hex << b.address;
}

TEST_F(GbTama5, RegisterIndexPastTheFileIsIgnored) {
    const GbTama5State before = gbTama5State;
    // The array holds registers 0 to 15. A larger number is remembered as the selection but its
    // value is dropped; the neighbouring fields are compared too, to catch a store outside the
    // array.
    for (int reg : {16, 17, 0x20, 0xFF}) {
        writeRegister(reg, 0x0F);
        EXPECT_EQ(gbTama5State.selectedRegister, reg);
        EXPECT_EQ(std::memcmp(gbTama5State.registers, before.registers, sizeof before.registers),
                  0);
        EXPECT_EQ(std::memcmp(gbTama5State.reserved2, before.reserved2, sizeof before.reserved2),
                  0);
        EXPECT_EQ(gbTama5State.clock.seconds, before.clock.seconds);
    }
}

TEST_F(GbTama5, DateSetDigitByDigitReadsBack) {
    // Digits 7 and 8 are the ones and tens of the day, 1 + 3 * 10 = 31, and 9 and 10 those of the
    // month, 2 + 10 = 12. Digit 11 counts thousands of years, so 2 gives 2000.
    const struct {
        int which;
        int digit;
    } digits[] = {{7, 1}, {8, 3}, {9, 2}, {10, 1}, {11, 2}, {12, 0}};
    // The digit's value goes in the high nibble and its number in the low one: day tens of 3 is
    // sent as 0x38.
    for (const auto& d : digits)
        command(0x08, d.digit << 4 | d.which);
    EXPECT_EQ(gbTama5State.clock.day, 31);
    EXPECT_EQ(gbTama5State.clock.month, 12);
    EXPECT_EQ(gbTama5State.clock.year, 2000);
    for (const auto& d : digits)
        EXPECT_EQ(readDigit(d.which), d.digit) << "digit " << d.which;
    // Memory keeps the date with one decimal digit per nibble, so day 31 reads as 0x31.
    EXPECT_EQ(memoryByte(0x84), 0x31);
    EXPECT_EQ(memoryByte(0x94), 0x12);

    command(0x44, 0x59); // 23:59 and 30 seconds
    command(0x54, 0x23);
    gbTama5State.clock.seconds = 30;
    // Exactly one day later the time is still 23:59:30, but the date rolls from 31 December 2000
    // to 1 January 2001. Nothing moves until readDigit makes the mapper update its clock.
    fixedClock += 24 * 3600;
    EXPECT_EQ(readDigit(7), 1);
    EXPECT_EQ(gbTama5State.clock.day, 1);
    EXPECT_EQ(gbTama5State.clock.month, 1);
    EXPECT_EQ(gbTama5State.clock.year, 2001);
    // An address means different things as command and as memory: command 0x54 set the hours
    // above, while memory 0x54 holds the seconds. Minutes and hours are at 0x64 and 0x74.
    EXPECT_EQ(memoryByte(0x54), 0x30);
    EXPECT_EQ(memoryByte(0x64), 0x59);
    EXPECT_EQ(memoryByte(0x74), 0x23);
    EXPECT_EQ(memoryByte(0x84), 0x01);
    EXPECT_EQ(memoryByte(0x94), 0x01);
    EXPECT_EQ(gbTama5State.clock.latchedYear, 2001);
    EXPECT_EQ(gbTama5State.clock.lastUpdate, s32(fixedClock));
}

TEST_F(GbTama5, ClockAdvancesThroughTheCalendar) {
    // Each case starts at midnight, so 86400 seconds moves one day and 86399 stays on the same
    // date. The February rows cover leap and common years, and 365 days from 1 January 2023 reach
    // 1 January 2024. Clamping comes before the advance: day 0 of month 0 becomes 1 January, then
    // 2 January.
    const struct {
        int day, month, year;
        s64 seconds;
        int newDay, newMonth, newYear;
    } cases[] = {
        {31, 12, 2023, 86400, 1, 1, 2024}, {28, 2, 2024, 86400, 29, 2, 2024},
        {28, 2, 2023, 86400, 1, 3, 2023},  {29, 2, 2024, 86400, 1, 3, 2024},
        {30, 4, 2023, 86399, 30, 4, 2023}, {1, 1, 2023, 365 * 86400, 1, 1, 2024},
        {0, 0, 2023, 86400, 2, 1, 2023},   // day and month 0: clamped to 1 January
        {40, 13, 2023, 86400, 1, 1, 2024}, // month 13 clamped to December, day to 31
        {31, 6, 2023, 0, 31, 6, 2023},     // no time passed: nothing is clamped
        {5, -7, 2023, 86400, 6, 1, 2023},
    };
    for (const auto& c : cases) {
        GbTama5Clock& clock = gbTama5State.clock;
        clock = {};
        clock.day = c.day;
        clock.month = c.month;
        clock.year = c.year;
        // Set before the time moves, so the elapsed time is exactly this case's seconds and
        // nothing is left over from the one before.
        clock.lastUpdate = s32(fixedClock);
        fixedClock += c.seconds;
        gbTama5UpdateClock();
        EXPECT_EQ(clock.day, c.newDay) << c.day << "/" << c.month << "/" << c.year;
        EXPECT_EQ(clock.month, c.newMonth) << c.day << "/" << c.month << "/" << c.year;
        EXPECT_EQ(clock.year, c.newYear) << c.day << "/" << c.month << "/" << c.year;
    }
    gbTama5State.clock = {INT32_MAX, INT32_MIN, 99, 0, 99, INT32_MAX, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The last update is stored in 32 bits, so this is the latest time it can hold.
    fixedClock = s64(INT32_MAX);
    gbTama5UpdateClock(); // hostile values from a battery file: stays in range, no overflow
    EXPECT_LT(gbTama5State.clock.seconds, 60);
    EXPECT_LT(gbTama5State.clock.hours, 24);
    EXPECT_GE(gbTama5State.clock.month, 1);
    EXPECT_LE(gbTama5State.clock.month, 12);
}

TEST_F(GbTama5, WildBatteryClockStillGivesLoadableStates) {
    const std::string path =
        testing::TempDir() + "zub_tama5_wild_" + std::to_string(getpid()) + ".sav";
    // The layout is 32768 bytes of RAM, 256 of mapper memory and 60 for the clock, which is
    // fifteen 4-byte values.
    std::vector<u8> file(32768 + 256 + 60, 0);
    for (int i = 0; i < 15; i++) {
        // Odd fields get the largest signed value and even ones, read as signed, get -65536, so
        // both extremes reach the clock.
        const u32 wild = i % 2 ? 0x7FFFFFFFu : 0xFFFF0000u;
        std::memcpy(&file[32768 + 256 + 4 * i], &wild, 4);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    EXPECT_TRUE(gbLoadBatteryFile(path.c_str()));
    std::remove(path.c_str());
    command(0x18, 7); // the game reads the clock: it advances from the damaged values
    std::vector<u8> state(600000);
    ASSERT_TRUE(gbSaveStateToMemory(state.data(), int(state.size())));
    // A state saved from the damaged clock must be accepted when loaded back; if it isn't, the
    // shell's last error is added to the message.
    EXPECT_TRUE(gbLoadStateFromMemory(state.data(), int(state.size())))
        << (headlessShell.errors.empty() ? "" : headlessShell.errors.back());
}

TEST_F(GbTama5, StateResetKeepsTheClock) {
    gbTama5State.clock.day = 17;
    // Set away from its starting value, so the return to bank 1 shows that the reset did reach the
    // mapper while leaving the clock's day alone.
    gbTama5State.romBank = 9;
    gbResetMachine();
    EXPECT_EQ(gbTama5State.clock.day, 17);
    EXPECT_EQ(gbTama5State.romBank, 1);
    EXPECT_EQ(gbTama5State.ramGuard, -1);
}

} // namespace
