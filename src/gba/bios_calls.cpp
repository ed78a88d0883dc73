#include "gba/bios_calls.h"

#include "gba/cpu_modes.h"

void dispatchBiosCall(int) {
    enterSwiException();
}

void resetRamAndRegisters(int) {}
