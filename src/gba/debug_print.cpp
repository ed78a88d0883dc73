#include "gba/debug_print.h"

u8 agbPrintEnabled = 0;

void agbPrintWrite(u32, u16) {}

void agbPrintFlush() {}
