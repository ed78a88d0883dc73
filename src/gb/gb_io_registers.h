#pragma once

// The Game Boy I/O registers and their shadows.

#include "gb/gb_memory_bus.h"
#include "gba/types.h"

// Addresses of the I/O registers (in gbBusMemory at the same address), one name per register
// as the hardware documents it; the I/O viewer and the debugger name registers through
// this list. The sound registers run NR10-NR52, then the 16 bytes of wave RAM.
constexpr u16 kGbIoP1 = 0xFF00; // joypad
constexpr u16 kGbIoSb = 0xFF01; // serial data
constexpr u16 kGbIoSc = 0xFF02; // serial control
constexpr u16 kGbIoDiv = 0xFF04;
constexpr u16 kGbIoTima = 0xFF05;
constexpr u16 kGbIoTma = 0xFF06;
constexpr u16 kGbIoTac = 0xFF07;
constexpr u16 kGbIoIf = 0xFF0F; // interrupt flags
constexpr u16 kGbIoNr10 = 0xFF10;
constexpr u16 kGbIoNr11 = 0xFF11;
constexpr u16 kGbIoNr12 = 0xFF12;
constexpr u16 kGbIoNr13 = 0xFF13;
constexpr u16 kGbIoNr14 = 0xFF14;
constexpr u16 kGbIoNr21 = 0xFF16;
constexpr u16 kGbIoNr22 = 0xFF17;
constexpr u16 kGbIoNr23 = 0xFF18;
constexpr u16 kGbIoNr24 = 0xFF19;
constexpr u16 kGbIoNr30 = 0xFF1A;
constexpr u16 kGbIoNr31 = 0xFF1B;
constexpr u16 kGbIoNr32 = 0xFF1C;
constexpr u16 kGbIoNr33 = 0xFF1D;
constexpr u16 kGbIoNr34 = 0xFF1E;
constexpr u16 kGbIoNr41 = 0xFF20;
constexpr u16 kGbIoNr42 = 0xFF21;
constexpr u16 kGbIoNr43 = 0xFF22;
constexpr u16 kGbIoNr44 = 0xFF23;
constexpr u16 kGbIoNr50 = 0xFF24;
constexpr u16 kGbIoNr51 = 0xFF25;
constexpr u16 kGbIoNr52 = 0xFF26;
constexpr u16 kGbIoWaveRam = 0xFF30;
constexpr u16 kGbIoLcdc = 0xFF40;
constexpr u16 kGbIoStat = 0xFF41;
constexpr u16 kGbIoScy = 0xFF42;
constexpr u16 kGbIoScx = 0xFF43;
constexpr u16 kGbIoLy = 0xFF44;
constexpr u16 kGbIoLyc = 0xFF45;
constexpr u16 kGbIoDma = 0xFF46;
constexpr u16 kGbIoBgp = 0xFF47;
constexpr u16 kGbIoObp0 = 0xFF48;
constexpr u16 kGbIoObp1 = 0xFF49;
constexpr u16 kGbIoWy = 0xFF4A;
constexpr u16 kGbIoWx = 0xFF4B;
constexpr u16 kGbIoKey1 = 0xFF4D; // speed switch (colour)
constexpr u16 kGbIoVbk = 0xFF4F;  // VRAM bank (colour)
constexpr u16 kGbIoBoot = 0xFF50; // boot ROM off
constexpr u16 kGbIoHdma1 = 0xFF51;
constexpr u16 kGbIoHdma2 = 0xFF52;
constexpr u16 kGbIoHdma3 = 0xFF53;
constexpr u16 kGbIoHdma4 = 0xFF54;
constexpr u16 kGbIoHdma5 = 0xFF55;
constexpr u16 kGbIoRp = 0xFF56;   // infrared port (colour)
constexpr u16 kGbIoBcps = 0xFF68; // background palette index (colour)
constexpr u16 kGbIoBcpd = 0xFF69;
constexpr u16 kGbIoOcps = 0xFF6A;
constexpr u16 kGbIoOcpd = 0xFF6B;
constexpr u16 kGbIoSvbk = 0xFF70; // work RAM bank (colour)
constexpr u16 kGbIoIe = 0xFFFF;

// Interrupt bits of IF and IE.
constexpr u8 kGbIrqVblank = 0x01;
constexpr u8 kGbIrqStat = 0x02;
constexpr u8 kGbIrqTimer = 0x04;
constexpr u8 kGbIrqSerial = 0x08;
constexpr u8 kGbIrqJoypad = 0x10;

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

// The device on the other end of the link cable: receives the byte sent, returns the
// byte received. Null: nothing connected, 0xFF comes back.
using GbSerialDevice = u8 (*)(u8 sent);
extern GbSerialDevice gbSerialDevice;

inline void gbSetIf(u8 value) {
    gbIoIf = value;
    gbBusMemory[kGbIoIf] = value;
}
inline void gbRequestIrq(u8 bits) {
    gbSetIf(u8(gbIoIf | bits));
}

u8 gbReadIoRegister(u16 address);
void gbWriteIoRegister(u16 address, u8 value);
