#pragma once

// The GBA I/O registers and their shadows.

#include <array>

#include "gba/types.h"

// Register shadows: the machine and the renderers read these; every write stores the
// same value here and at the register's offset of ioBuffer. Saved in states in this
// order (kIoShadowTable).
extern u16 DISPCNT;
extern u16 DISPSTAT;
extern u16 VCOUNT;
extern u16 BG0CNT;
extern u16 BG1CNT;
extern u16 BG2CNT;
extern u16 BG3CNT;
extern u16 BG0HOFS;
extern u16 BG0VOFS;
extern u16 BG1HOFS;
extern u16 BG1VOFS;
extern u16 BG2HOFS;
extern u16 BG2VOFS;
extern u16 BG3HOFS;
extern u16 BG3VOFS;
extern u16 BG2PA;
extern u16 BG2PB;
extern u16 BG2PC;
extern u16 BG2PD;
extern u16 BG2X_L;
extern u16 BG2X_H;
extern u16 BG2Y_L;
extern u16 BG2Y_H;
extern u16 BG3PA;
extern u16 BG3PB;
extern u16 BG3PC;
extern u16 BG3PD;
extern u16 BG3X_L;
extern u16 BG3X_H;
extern u16 BG3Y_L;
extern u16 BG3Y_H;
extern u16 WIN0H;
extern u16 WIN1H;
extern u16 WIN0V;
extern u16 WIN1V;
extern u16 WININ;
extern u16 WINOUT;
extern u16 MOSAIC;
extern u16 BLDMOD;
extern u16 COLEV;
extern u16 COLEY;
extern u16 DM0SAD_L;
extern u16 DM0SAD_H;
extern u16 DM0DAD_L;
extern u16 DM0DAD_H;
extern u16 DM0CNT_L;
extern u16 DM0CNT_H;
extern u16 DM1SAD_L;
extern u16 DM1SAD_H;
extern u16 DM1DAD_L;
extern u16 DM1DAD_H;
extern u16 DM1CNT_L;
extern u16 DM1CNT_H;
extern u16 DM2SAD_L;
extern u16 DM2SAD_H;
extern u16 DM2DAD_L;
extern u16 DM2DAD_H;
extern u16 DM2CNT_L;
extern u16 DM2CNT_H;
extern u16 DM3SAD_L;
extern u16 DM3SAD_H;
extern u16 DM3DAD_L;
extern u16 DM3DAD_H;
extern u16 DM3CNT_L;
extern u16 DM3CNT_H;
extern u16 TM0D;
extern u16 TM0CNT;
extern u16 TM1D;
extern u16 TM1CNT;
extern u16 TM2D;
extern u16 TM2CNT;
extern u16 TM3D;
extern u16 TM3CNT;
extern u16 P1;
extern u16 IE;
extern u16 IF;
extern u16 IME;

// Offsets of the registers inside the I/O block (ioBuffer, address 0x04000000 + offset),
// one name per register as the hardware documents it. A register of two halves has the
// low half's offset; the I/O viewer and the debugger name registers through this list.
constexpr u32 kIoDispcnt = 0x000;
constexpr u32 kIoDispstat = 0x004;
constexpr u32 kIoVcount = 0x006;
constexpr u32 kIoBg0cnt = 0x008;
constexpr u32 kIoBg1cnt = 0x00A;
constexpr u32 kIoBg2cnt = 0x00C;
constexpr u32 kIoBg3cnt = 0x00E;
constexpr u32 kIoBg0hofs = 0x010;
constexpr u32 kIoBg0vofs = 0x012;
constexpr u32 kIoBg1hofs = 0x014;
constexpr u32 kIoBg1vofs = 0x016;
constexpr u32 kIoBg2hofs = 0x018;
constexpr u32 kIoBg2vofs = 0x01A;
constexpr u32 kIoBg3hofs = 0x01C;
constexpr u32 kIoBg3vofs = 0x01E;
constexpr u32 kIoBg2pa = 0x020;
constexpr u32 kIoBg2pb = 0x022;
constexpr u32 kIoBg2pc = 0x024;
constexpr u32 kIoBg2pd = 0x026;
constexpr u32 kIoBg2x = 0x028;
constexpr u32 kIoBg2y = 0x02C;
constexpr u32 kIoBg3pa = 0x030;
constexpr u32 kIoBg3pb = 0x032;
constexpr u32 kIoBg3pc = 0x034;
constexpr u32 kIoBg3pd = 0x036;
constexpr u32 kIoBg3x = 0x038;
constexpr u32 kIoBg3y = 0x03C;
constexpr u32 kIoWin0h = 0x040;
constexpr u32 kIoWin1h = 0x042;
constexpr u32 kIoWin0v = 0x044;
constexpr u32 kIoWin1v = 0x046;
constexpr u32 kIoWinin = 0x048;
constexpr u32 kIoWinout = 0x04A;
constexpr u32 kIoMosaic = 0x04C;
constexpr u32 kIoBldcnt = 0x050;
constexpr u32 kIoBldalpha = 0x052;
constexpr u32 kIoBldy = 0x054;
// Sound: the byte registers of the generator channels, then mixing and the FIFOs.
constexpr u32 kIoSound1Sweep = 0x060;
constexpr u32 kIoSound1DutyLength = 0x062;
constexpr u32 kIoSound1Envelope = 0x063;
constexpr u32 kIoSound1Frequency = 0x064;
constexpr u32 kIoSound2DutyLength = 0x068;
constexpr u32 kIoSound2Envelope = 0x069;
constexpr u32 kIoSound2Frequency = 0x06C;
constexpr u32 kIoSound3Select = 0x070;
constexpr u32 kIoSound3Length = 0x072;
constexpr u32 kIoSound3Volume = 0x073;
constexpr u32 kIoSound3Frequency = 0x074;
constexpr u32 kIoSound4Length = 0x078;
constexpr u32 kIoSound4Envelope = 0x079;
constexpr u32 kIoSound4Control = 0x07C;
constexpr u32 kIoSoundcntL = 0x080;
constexpr u32 kIoSoundcntLRouting = 0x081;
constexpr u32 kIoSoundcntH = 0x082;
constexpr u32 kIoSoundcntX = 0x084;
constexpr u32 kIoSoundbias = 0x088;
constexpr u32 kIoWaveRam = 0x090;
constexpr u32 kIoFifoA = 0x0A0;
constexpr u32 kIoFifoB = 0x0A4;
// DMA channel n and timer n.
constexpr u32 ioDmaSource(int n) {
    return 0x0B0 + 12 * u32(n);
}
constexpr u32 ioDmaDest(int n) {
    return 0x0B4 + 12 * u32(n);
}
constexpr u32 ioDmaCount(int n) {
    return 0x0B8 + 12 * u32(n);
}
constexpr u32 ioDmaControl(int n) {
    return 0x0BA + 12 * u32(n);
}
constexpr u32 ioTimerCounter(int n) {
    return 0x100 + 4 * u32(n);
}
constexpr u32 ioTimerControl(int n) {
    return 0x102 + 4 * u32(n);
}
constexpr u32 kIoSiocnt = 0x128;
constexpr u32 kIoSiodata8 = 0x12A;
constexpr u32 kIoKeyinput = 0x130;
constexpr u32 kIoKeycnt = 0x132;
constexpr u32 kIoRcnt = 0x134;
constexpr u32 kIoIe = 0x200;
constexpr u32 kIoIf = 0x202;
constexpr u32 kIoWaitcnt = 0x204;
constexpr u32 kIoIme = 0x208;
constexpr u32 kIoPostflg = 0x300;
constexpr u32 kIoHaltcnt = 0x301;

// Interrupt bits of IE and IF.
constexpr u16 kIrqVblank = 0x0001;
constexpr u16 kIrqHblank = 0x0002;
constexpr u16 kIrqVcount = 0x0004;
constexpr u16 kIrqTimer0 = 0x0008; // timer n: kIrqTimer0 << n
constexpr u16 kIrqSerial = 0x0080;
constexpr u16 kIrqDma0 = 0x0100; // DMA channel n: kIrqDma0 << n
constexpr u16 kIrqKeypad = 0x1000;
constexpr u16 kIrqGamePak = 0x2000;

constexpr int kIoShadowCount = 77;
// The shadows in register order, for the state format.
extern u16* const kIoShadowTable[kIoShadowCount];

// 1 where a byte of the I/O block reads back, 0 where it reads open bus (built by gbaInit).
extern u8 readableIoMap[0x400];

// Video state derived from the registers.
extern u16 activeLayers; // DISPCNT & userLayerMask, with the layer-enable delay
extern u8 windowsActive;
extern u8 blendEffectsActive;
extern u8 bg2RefChanged; // bit 0 X written, bit 1 Y written
extern u8 bg3RefChanged;
extern u8 window0XMask[240];
extern u8 window1XMask[240];
constexpr u32 kTransparentPixel = 0x80000000;
extern u32 bgLineBuffers[4][240];
// Bit n set while bgLineBuffers[n] may hold an opaque pixel: the compose skips the others.
extern u8 bgLineOpaque;

// The writer of each halfword register, by offset / 2: stores the write with its side effect.
using IoWriter = void (*)(u32 offset, u16 value);
constexpr u32 kIoWriterCount = 0x200;
extern const std::array<IoWriter, kIoWriterCount> kIoWriters;

// Stores a halfword register write (offset even, below 0x400) with its side effect.
inline void gbaWriteIoRegister(u32 offset, u16 value) {
    kIoWriters[(offset >> 1) & (kIoWriterCount - 1)](offset, value);
}
// Stores a word register write (offset a multiple of 4, below 0x400): the low halfword's
// writer first, then the high one's.
void gbaWriteIoWord(u32 offset, u32 value);
void buildWindow0Mask();
void buildWindow1Mask();
// Builds readableIoMap.
void gbaBuildReadableIoMap();
// Sets every background line buffer to transparent.
void clearBgLineBuffers();
