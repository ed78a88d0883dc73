// The GBA I/O register shadows and their state table.

#include "gba/io_registers.h"

// Saved in states (kIoShadowTable); reset by gbaReset.
u16 DISPCNT = 0;
u16 DISPSTAT = 0;
u16 VCOUNT = 0;
u16 BG0CNT = 0;
u16 BG1CNT = 0;
u16 BG2CNT = 0;
u16 BG3CNT = 0;
u16 BG0HOFS = 0;
u16 BG0VOFS = 0;
u16 BG1HOFS = 0;
u16 BG1VOFS = 0;
u16 BG2HOFS = 0;
u16 BG2VOFS = 0;
u16 BG3HOFS = 0;
u16 BG3VOFS = 0;
// gbaReset sets PA and PD of both affine backgrounds to 0x100, which is 1.0 in 8.8 fixed point: no
// scaling.
u16 BG2PA = 0;
u16 BG2PB = 0;
u16 BG2PC = 0;
u16 BG2PD = 0;
u16 BG2X_L = 0;
u16 BG2X_H = 0;
u16 BG2Y_L = 0;
u16 BG2Y_H = 0;
u16 BG3PA = 0;
u16 BG3PB = 0;
u16 BG3PC = 0;
u16 BG3PD = 0;
u16 BG3X_L = 0;
u16 BG3X_H = 0;
u16 BG3Y_L = 0;
u16 BG3Y_H = 0;
u16 WIN0H = 0;
u16 WIN1H = 0;
u16 WIN0V = 0;
u16 WIN1V = 0;
u16 WININ = 0;
u16 WINOUT = 0;
u16 MOSAIC = 0;
u16 BLDMOD = 0;
u16 COLEV = 0;
u16 COLEY = 0;
u16 DM0SAD_L = 0;
u16 DM0SAD_H = 0;
u16 DM0DAD_L = 0;
u16 DM0DAD_H = 0;
// The only copy of the written count, as the I/O block holds 0 at this offset; the other channels'
// counts work the same way.
u16 DM0CNT_L = 0;
u16 DM0CNT_H = 0;
u16 DM1SAD_L = 0;
u16 DM1SAD_H = 0;
u16 DM1DAD_L = 0;
u16 DM1DAD_H = 0;
u16 DM1CNT_L = 0;
u16 DM1CNT_H = 0;
u16 DM2SAD_L = 0;
u16 DM2SAD_H = 0;
u16 DM2DAD_L = 0;
u16 DM2DAD_H = 0;
u16 DM2CNT_L = 0;
u16 DM2CNT_H = 0;
u16 DM3SAD_L = 0;
u16 DM3SAD_H = 0;
u16 DM3DAD_L = 0;
u16 DM3DAD_H = 0;
u16 DM3CNT_L = 0;
u16 DM3CNT_H = 0;
u16 TM0D = 0;
u16 TM0CNT = 0;
u16 TM1D = 0;
u16 TM1CNT = 0;
u16 TM2D = 0;
u16 TM2CNT = 0;
u16 TM3D = 0;
u16 TM3CNT = 0;
// A set bit is a released key, so gbaReset makes this 0x3FF; 0 would mean all ten held.
u16 P1 = 0;
u16 IE = 0;
u16 IF = 0;
u16 IME = 0;

// The order is part of the state format: moving or inserting an entry shifts every later value in
// saved states. gbaReset also zeroes the shadows through this table before setting the nonzero
// starting values, so a shadow left out would keep the last game's value. The entries must number
// exactly kIoShadowCount, since a shortfall would compile and leave null pointers for that loop.
u16* const kIoShadowTable[kIoShadowCount] = {
    &DISPCNT,  &DISPSTAT, &VCOUNT,   &BG0CNT,   &BG1CNT,   &BG2CNT,   &BG3CNT,   &BG0HOFS,
    &BG0VOFS,  &BG1HOFS,  &BG1VOFS,  &BG2HOFS,  &BG2VOFS,  &BG3HOFS,  &BG3VOFS,  &BG2PA,
    &BG2PB,    &BG2PC,    &BG2PD,    &BG2X_L,   &BG2X_H,   &BG2Y_L,   &BG2Y_H,   &BG3PA,
    &BG3PB,    &BG3PC,    &BG3PD,    &BG3X_L,   &BG3X_H,   &BG3Y_L,   &BG3Y_H,   &WIN0H,
    &WIN1H,    &WIN0V,    &WIN1V,    &WININ,    &WINOUT,   &MOSAIC,   &BLDMOD,   &COLEV,
    &COLEY,    &DM0SAD_L, &DM0SAD_H, &DM0DAD_L, &DM0DAD_H, &DM0CNT_L, &DM0CNT_H, &DM1SAD_L,
    &DM1SAD_H, &DM1DAD_L, &DM1DAD_H, &DM1CNT_L, &DM1CNT_H, &DM2SAD_L, &DM2SAD_H, &DM2DAD_L,
    &DM2DAD_H, &DM2CNT_L, &DM2CNT_H, &DM3SAD_L, &DM3SAD_H, &DM3DAD_L, &DM3DAD_H, &DM3CNT_L,
    &DM3CNT_H, &TM0D,     &TM0CNT,   &TM1D,     &TM1CNT,   &TM2D,     &TM2CNT,   &TM3D,
    &TM3CNT,   &P1,       &IE,       &IF,       &IME,
};
