#pragma once

// The GBA I/O registers and their shadows.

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

// Stores a halfword register write (offset even, below 0x400) with its side effect.
void gbaWriteIoRegister(u32 offset, u16 value);
void buildWindow0Mask();
void buildWindow1Mask();
// Builds readableIoMap.
void gbaBuildReadableIoMap();
// Sets every background line buffer to transparent.
void clearBgLineBuffers();
