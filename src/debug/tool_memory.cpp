/*
 * Looks each address up in a machine's page map and reads or writes the byte there directly; a
 * write also reports the byte through markStateBytes.
 */
#include "debug/tool_memory.h"

#include "gb/gb_memory_bus.h"
#include "gba/memory_bus.h"
#include "gba/video_line.h"

u8 gbaToolReadByte(u32 address) {
    return pageMapReadByte(address);
}

void gbaToolWriteByte(u32 address, u8 value) {
    const PageMapEntry& e = pageMap[address >> 24];
    if (e.mask == 0) return;
    e.base[address & e.mask] = value;
    markStateBytes(e.base + (address & e.mask), 1);
    // Raised whatever the address, since the write is not checked for being video memory.
    videoMemoryWritten = kAllVideoMemoryWritten;
}

namespace {

u16 foldEcho(u16 address) {
    // 0xE123 becomes 0xC123; 0xFE00 and up pass unchanged.
    return address >= 0xE000 && address < 0xFE00 ? u16(address - 0x2000) : address;
}

} // namespace

u8 gbToolReadByte(u16 address) {
    address = foldEcho(address);
    const u8* page = gbPageMap[address >> 12];
    return page ? page[address & 0xFFF] : 0;
}

void gbToolWriteByte(u16 address, u8 value) {
    address = foldEcho(address);
    if (u8* page = gbPageMap[address >> 12]) {
        page[address & 0xFFF] = value;
        markStateBytes(page + (address & 0xFFF), 1);
    }
}
