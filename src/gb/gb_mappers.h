#pragma once

// The Game Boy cartridge mappers MBC1, MBC2, MBC3 and MBC5.

#include "gba/types.h"

// Every mapper's record is present whatever the cartridge, and all are saved in states.
struct GbMbc1State {
    s32 ramEnabled;
    s32 romBank;     // the 8-bit value written, 1 after reset
    s32 ramBank;     // 0-3
    s32 bankingMode; // 0 ROM banking, 1 RAM banking
    s32 romHighBits; // 0-3
    s32 ramOffset;
    s32 multicartState; // bit 0 a 1 written to 0x2100, bit 1 RAM banking without RAM
};
static_assert(sizeof(GbMbc1State) == 28);

struct GbMbc2State {
    s32 ramEnabled;
    s32 romBank; // 1-15
};
static_assert(sizeof(GbMbc2State) == 8);

struct GbMbc3Clock {
    s32 seconds;
    s32 minutes;
    s32 hours;
    s32 days;    // 0-511 (bit 8 also in control bit 0)
    s32 control; // bit 0 day bit 8, bit 7 day-counter carry
    s32 latchedSeconds;
    s32 latchedMinutes;
    s32 latchedHours;
    s32 latchedDays;
    s32 latchedControl;
    s64 lastUpdate; // seconds since 1970 of the last update (low 32 bits used)
};
static_assert(sizeof(GbMbc3Clock) == 48);

struct GbMbc3State {
    s32 ramEnabled;
    s32 romBank; // 1-127
    s32 ramBank; // 0-7, -1 while a clock register is selected
    s32 ramOffset;
    s32 latchValue;
    s32 clockRegister; // 8-12
    GbMbc3Clock clock;
};
static_assert(sizeof(GbMbc3State) == 72);

struct GbMbc5State {
    s32 ramEnabled;
    s32 romBankLow;
    s32 ramBank;
    s32 romBankHigh;
    s32 ramOffset;
    s32 rumble;
};
static_assert(sizeof(GbMbc5State) == 24);

extern GbMbc1State gbMbc1State;
extern GbMbc2State gbMbc2State;
extern GbMbc3State gbMbc3State;
extern GbMbc5State gbMbc5State;

// Points pages 4-7 at a 16 KB bank (offset masked by the ROM size).
void gbMapRomBank(u32 offset);
// Points pages 10-11 at an 8 KB RAM bank (only when the cartridge has RAM).
void gbMapRamBank(u32 offset);

void gbMbc1WriteRom(u16 address, u8 value);
void gbMbc1WriteRam(u16 address, u8 value);
u8 gbMbc1ReadRam(u16 address);
void gbMbc1Remap();

void gbMbc2WriteRom(u16 address, u8 value);
void gbMbc2WriteRam(u16 address, u8 value);
void gbMbc2Remap();

void gbMbc3WriteRom(u16 address, u8 value);
void gbMbc3WriteRam(u16 address, u8 value);
u8 gbMbc3ReadRam(u16 address);
void gbMbc3Remap();
void gbMbc3UpdateClock();

void gbMbc5WriteRom(u16 address, u8 value);
void gbMbc5WriteRam(u16 address, u8 value);
u8 gbMbc5ReadRam(u16 address);
void gbMbc5Remap();

// Returns every record to its start (the MBC3 clock block keeps its values).
void gbResetMappers();
// The cartridge clock's time in seconds since 1970.
s64 gbClockTime();
// Adds elapsed seconds to a time of day (each field taken as it stands); returns the whole
// days that passed, carries included. The clocks of MBC3 and TAMA5 cartridges share it.
s64 gbAdvanceTimeOfDay(s64& seconds, s64& minutes, s64& hours, s64 elapsed);
