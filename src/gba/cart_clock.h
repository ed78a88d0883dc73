#pragma once

// The cartridge clock.

#include "gba/state_stream.h"
#include "gba/types.h"

// The real-time clock some cartridges carry, reached through three halfword ports in the
// ROM area and a serial protocol on the data port (bit 0 clock, bit 1 data, bit 2 chip
// select).

constexpr u32 kClockDataPort = 0x080000C4;
constexpr u32 kClockDirectionPort = 0x080000C6;
constexpr u32 kClockEnablePort = 0x080000C8;

enum CartClockProtocol {
    CLOCK_IDLE = 0,
    CLOCK_COMMAND = 1,
    CLOCK_SENDING = 2,
    CLOCK_RECEIVING = 3,
};

// The 48 bytes save states carry whole; the layout is the state format's.
struct CartClockState {
    u8 dataPort; // the last value written; bit 1 is the outgoing bit while sending
    u8 direction;
    u8 enable; // bit 0: the port is live
    u8 command;
    s32 byteCount;
    s32 bitCounter;
    s32 protocol; // CartClockProtocol
    u8 data[32];  // at most 7 used
};
static_assert(sizeof(CartClockState) == 48);

extern u8 rtcActive; // the cartridge has a clock ("rtcEnabled", the movie header)
extern CartClockState cartClockState;
extern const StateVariable cartClockStateVariables[];

// Halfword accesses of exactly the three ports. Without a clock reads give the ROM's
// halfword and writes return false and change nothing.
u16 readCartClockPort(u32 address);
bool writeCartClockPort(u32 address, u16 value);
// The low byte of value modulo 100 as two BCD digits.
u8 bcdOfValue(int value);
bool isRtcActive();
void setRtcActive(bool active);
// Clears the 48-byte clock state (gbaReset).
void resetCartClock();
