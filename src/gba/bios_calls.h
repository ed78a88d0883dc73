#pragma once

// BIOS call emulation.

#include "gba/types.h"

// Set after the first unsupported-call warning; stays set for the rest of the program run.
extern u8 biosWarningShown;
// 16384 x sin(2 pi i / 256), truncated; the cosine of i is entry (i + 64) & 0xFF.
extern const s16 affineSineTable[256];

// Serves a software interrupt from its comment field (24 bits in ARM state, 8 in Thumb
// state): emulated, or through the BIOS image's exception entry when a BIOS file is in
// use. Called as the last step of the SWI handlers.
void dispatchBiosCall(int comment);
// The RegisterRamReset body with its flag byte; also used by the machine reset.
void resetRamAndRegisters(int flags);

// The emulated calls; each works on r0-r3 and memory.
void hleSoftReset();
void hleRegisterRamReset();
void hleDiv();
void hleSqrt();
void hleArcTan();
void hleArcTan2();
void hleCpuSet();
void hleCpuFastSet();
void hleBgAffineSet();
void hleObjAffineSet();
void hleMidiKey2Freq();
void hleSoundDriverJmpTableCopy();
