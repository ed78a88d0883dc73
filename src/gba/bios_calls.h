#pragma once

#include "gba/types.h"

// Serves a software interrupt of the given call number (emulated, or through the BIOS
// image's exception entry when a BIOS file is in use).
void dispatchBiosCall(int number);
// The RegisterRamReset body with its flag byte.
void resetRamAndRegisters(int flags);
