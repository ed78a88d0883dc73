#pragma once

// The Game Boy I/O registers and their shadows.

#include "gb/gb_memory_bus.h"
#include "gba/types.h"

// Byte copies of the registers the machine itself uses; every change is also written to
// the register's byte in gbBusMemory, and the copies are what the machine reads.
extern u8 gbIoDiv;
extern u8 gbIoTima;
extern u8 gbIoTma;
extern u8 gbIoTac;
extern u8 gbIoIf;
extern u8 gbIoLcdc;
extern u8 gbIoStat;
extern u8 gbIoScy;
extern u8 gbIoScx;
extern u8 gbIoLy;
extern u8 gbIoLyc;
extern u8 gbIoDma;
extern u8 gbIoWy;
extern u8 gbIoWx;
extern u8 gbIoVbk;
extern u8 gbIoHdma1;
extern u8 gbIoHdma2;
extern u8 gbIoHdma3;
extern u8 gbIoHdma4;
extern u8 gbIoHdma5;
extern u8 gbIoSvbk;
extern u8 gbIoIe;
extern u8 gbTacEnableChanged;
extern u8 gbTacSelectChanged;

// The device on the other end of the link cable: receives the byte sent, returns the
// byte received. Null: nothing connected, 0xFF comes back.
using GbSerialDevice = u8 (*)(u8 sent);
extern GbSerialDevice gbSerialDevice;

inline void gbSetIf(u8 value) {
    gbIoIf = value;
    gbBusMemory[0xFF0F] = value;
}
inline void gbRequestIrq(u8 bits) {
    gbSetIf(u8(gbIoIf | bits));
}

u8 gbReadIoRegister(u16 address);
void gbWriteIoRegister(u16 address, u8 value);
void gbIncrementTima();
