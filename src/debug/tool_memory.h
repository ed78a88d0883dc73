#pragma once

#include "gba/types.h"

// How the debugging tools read and write emulated memory: straight through the page
// maps, with no bus side effects and no memory hooks.

// GBA: an unmapped page reads its shared placeholder cell; writes there are dropped, so
// that one page's write does not show up in every other unmapped page.
u8 gbaToolReadByte(u32 address);
void gbaToolWriteByte(u32 address, u8 value);

// Game Boy: the echo area 0xE000-0xFDFF is folded onto work RAM first; an empty page
// entry reads 0 and is never written.
u8 gbToolReadByte(u16 address);
void gbToolWriteByte(u16 address, u8 value);
