#pragma once

// The Game Boy cartridge mappers MBC7, HuC1, HuC3, TAMA5, MMM01 and the pass-through cartridges.

#include "gba/types.h"

// The serial EEPROM interface of the MBC7 (not saved in states and kept across resets,
// like the chip itself).
struct GbMbc7State {
    s32 cs;            // the last chip-select bit
    s32 sk;            // the last clock bit
    s32 state;         // 0 idle, 1 opcode, 2 address, 3 data, 4 shifting out, 5 write pending
    s32 buffer;        // 16-bit shift register
    s32 awaitingStart; // the next rising clock with data 1 starts a command
    s32 bitCount;
    s32 opcode;  // 2 bits
    s32 address; // 8 bits
    s32 writeEnabled;
    s32 dataOut; // the bit read at 0xA080
};
static_assert(sizeof(GbMbc7State) == 40);

// The MBC7 bank registers (not saved in states: a state load keeps the current ones).
struct GbMbc7Banks {
    s32 enable;
    s32 romBank;
    s32 ramBank;
    s32 ramOffset;
};

struct GbHuc1State {
    s32 ramEnabled;
    s32 romBank; // 1 after reset
    s32 ramBank;
    s32 mode; // 0 ROM, 1 RAM
    s32 romHighBits;
    s32 ramOffset;
};
static_assert(sizeof(GbHuc1State) == 24);

constexpr int kGbHuc3Registers = 7;

struct GbHuc3State {
    s32 ramEnabled; // the mode register is 0x0A
    s32 romBank;    // 1 after reset
    s32 ramBank;    // -1 after a mode other than 0x0A
    s32 ramOffset;
    s32 clockValue;
    s32 mode;     // the last value written to 0x0000-0x1FFF
    s32 result;   // the byte read in mode 0x0C
    s32 position; // the nibble register index
    s32 registers[kGbHuc3Registers];
};
static_assert(sizeof(GbHuc3State) == 60);

constexpr int kGbTama5Registers = 16;
constexpr int kGbTama5MemoryBytes = 256;
constexpr int kGbTama5RamBytes = 32768;

// The calendar clock, also the tail of the TAMA5 battery file.
struct GbTama5Clock {
    s32 seconds;
    s32 minutes;
    s32 hours;
    s32 day;   // 1-31
    s32 month; // 1-12
    s32 year;
    s32 control; // bit 0: the day of the year was above 255 when the clock started
    s32 latchedSeconds;
    s32 latchedMinutes;
    s32 latchedHours;
    s32 latchedDay;
    s32 latchedMonth;
    s32 latchedYear;
    s32 latchedControl;
    s32 lastUpdate; // seconds since 1970 of the last update
};
static_assert(sizeof(GbTama5Clock) == 60);

struct GbTama5State {
    s32 ramEnabled; // set by command 0x0A
    s32 romBank;    // 1 after reset
    s32 ramGuard;   // stays -1
    s32 reserved0;
    s32 memoryAddress;    // 8 bits
    s32 selectedRegister; // the last value written to 0xA001
    s32 reserved1;
    s32 registers[kGbTama5Registers]; // nibbles; register 15 is the write-pending flag
    s32 reserved2[3];
    GbTama5Clock clock;
};
static_assert(sizeof(GbTama5State) == 164);

struct GbMmm01State {
    s32 ramEnabled;
    s32 romBank; // 1 after reset
    s32 ramBank;
    s32 mode;
    s32 romHighBits;
    s32 ramOffset;
    s32 romBase; // the 256 KB block mapped at 0x0000-0x3FFF
};
static_assert(sizeof(GbMmm01State) == 28);

extern GbMbc7State gbMbc7State;
extern GbMbc7Banks gbMbc7Banks;
extern GbHuc1State gbHuc1State;
extern GbHuc3State gbHuc3State;
extern GbTama5State gbTama5State;
extern GbMmm01State gbMmm01State;
extern int gbGameSharkBank;
// The TAMA5's own 256-byte memory; allocated for TAMA5 cartridges only.
extern u8* gbTama5Memory;

void gbMbc7WriteRom(u16 address, u8 value);
void gbMbc7WriteRam(u16 address, u8 value);
u8 gbMbc7ReadRam(u16 address);
void gbMbc7Remap();

void gbHuc1WriteRom(u16 address, u8 value);
void gbHuc1WriteRam(u16 address, u8 value);
void gbHuc1Remap();

void gbHuc3WriteRom(u16 address, u8 value);
void gbHuc3WriteRam(u16 address, u8 value);
u8 gbHuc3ReadRam(u16 address);
void gbHuc3Remap();

void gbTama5WriteRam(u16 address, u8 value);
u8 gbTama5ReadRam(u16 address);
void gbTama5Remap();
void gbTama5UpdateClock();
// Days in a month (1-12, out-of-range months clamped) of a year.
int gbTama5MonthLength(int month, int year);

void gbMmm01WriteRom(u16 address, u8 value);
void gbMmm01WriteRam(u16 address, u8 value);
void gbMmm01Remap();

void gbGameGenieWriteRom(u16 address, u8 value);
void gbGameSharkWriteRom(u16 address, u8 value);
void gbGameSharkRemap();

// Returns the records to their start at machine reset (the TAMA5 clock and the MBC7
// EEPROM interface keep their values).
void gbResetExtraMappers();
// Allocates (cleared) or frees the TAMA5 memory; false when it cannot be allocated.
bool gbAllocateTama5Memory();
void gbFreeTama5Memory();
