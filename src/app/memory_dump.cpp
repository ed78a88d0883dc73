/*
 * Moves bytes between a machine's memory and the viewers' buffers or dump files, and handles the
 * typed address and the stored viewer settings. Memory is reached one byte at a time through
 * readByte and writeByte, which choose the machine by the ViewerMachine argument.
 * viewerMachineRunning guards fetches, masked stores and loads, and file failures come back in a
 * DumpResult that reportDumpError turns into a message.
 */
#include "app/memory_dump.h"

#include <cstdlib>

#include "app/FileSystem.h"
#include "app/preferences.h"
#include "debug/tool_memory.h"
#include "gb/gb_setup.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"
#include "services/system.h"

const MemoryRegion kGbaMemoryRegions[kMemoryRegionCount] = {
    {"0x00000000 - BIOS", 0x00000000},    {"0x02000000 - WRAM", 0x02000000},
    {"0x03000000 - IRAM", 0x03000000},    {"0x04000000 - I/O", 0x04000000},
    {"0x05000000 - PALETTE", 0x05000000}, {"0x06000000 - VRAM", 0x06000000},
    {"0x07000000 - OAM", 0x07000000},     {"0x08000000 - ROM", 0x08000000},
};

const MemoryRegion kGbMemoryRegions[kMemoryRegionCount] = {
    {"0x0000 - ROM", 0x0000},  {"0x4000 - ROM", 0x4000}, {"0x8000 - VRAM", 0x8000},
    {"0xA000 - SRAM", 0xA000}, {"0xC000 - RAM", 0xC000}, {"0xD000 - WRAM", 0xD000},
    {"0xFF00 - I/O", 0xFF00},  {"0xFF80 - RAM", 0xFF80},
};

bool viewerMachineRunning(ViewerMachine machine) {
    if (!romLoaded) return false;
    // A loaded game of the other machine counts as not running, so a Game Boy viewer left open
    // during a GBA game gets zeros.
    if (machine == ViewerMachine::Gba) return machineKind == 0 && romBuffer != nullptr;
    return machineKind == 1 && gbCartRom != nullptr;
}

namespace {

u8 readByte(ViewerMachine machine, u32 address) {
    // The cast wraps Game Boy addresses: 0x10005 reads 0x0005.
    return machine == ViewerMachine::Gba ? gbaToolReadByte(address) : gbToolReadByte(u16(address));
}

void writeByte(ViewerMachine machine, u32 address, u8 value) {
    if (machine == ViewerMachine::Gba)
        gbaToolWriteByte(address, value);
    else
        gbToolWriteByte(u16(address), value);
}

} // namespace

void viewerFetchBytes(ViewerMachine machine, u32 address, int count, u8* out) {
    const bool running = viewerMachineRunning(machine);
    for (int i = 0; i < count; i++)
        out[i] = running ? readByte(machine, address + u32(i)) : 0;
}

void viewerStoreMasked(ViewerMachine machine, u32 address, int bits, u32 keepMask, u32 value) {
    if (!viewerMachineRunning(machine)) return;
    const int bytes = bits / 8;
    u32 unit = 0;
    // Going from the highest address down leaves the lowest byte in the low bits: bytes 34 12 in
    // memory become 0x1234.
    for (int i = bytes - 1; i >= 0; i--)
        unit = unit << 8 | readByte(machine, address + u32(i));
    // To change one digit of 0x1234 to 5, keepMask 0xFF0F and value 0x50 give 0x1254. The value is
    // not masked, so its bits must lie outside keepMask or they mix with the kept ones.
    unit = (unit & keepMask) | value;
    for (int i = 0; i < bytes; i++)
        writeByte(machine, address + u32(i), u8(unit >> (8 * i)));
}

long long dumpFileSize(const std::string& path) {
    std::string contents;
    if (!fileSystem().readFile(path, contents)) return -1;
    return static_cast<long long>(contents.size());
}

DumpResult loadMemoryDump(ViewerMachine machine, const std::string& path, u32 address, u32 size) {
    DumpResult result;
    std::string contents;
    // The file is read before the machine is checked, so an unreadable file reports Open even when
    // no game runs.
    if (!fileSystem().readFile(path, contents)) {
        result.error = DumpError::Open;
        return result;
    }
    if (!viewerMachineRunning(machine)) {
        result.error = DumpError::NoGame;
        return result;
    }
    // The sizes are compared before narrowing to u32, so a huge file cannot wrap to a small count.
    // A 300-byte file with size 256 stores 256 bytes.
    const u32 count = contents.size() < size ? u32(contents.size()) : size;
    for (u32 i = 0; i < count; i++)
        writeByte(machine, address + i, u8(contents[i]));
    result.bytes = count;
    return result;
}

DumpResult saveMemoryDump(ViewerMachine machine, const std::string& path, u32 address, u32 size) {
    DumpResult result;
    std::string contents;
    contents.resize(size);
    for (u32 i = 0; i < size; i++)
        contents[i] = char(readByte(machine, address + i));
    if (!fileSystem().writeFile(path, contents)) {
        result.error = DumpError::Write;
        return result;
    }
    result.bytes = size;
    return result;
}

void reportDumpError(const DumpResult& result, const std::string& path) {
    switch (result.error) {
    case DumpError::None: break;
    case DumpError::NoGame: showErrorBox(0, "No game is running"); break;
    case DumpError::Open: showErrorBox(6, "Cannot open file %s", path.c_str()); break;
    case DumpError::Write: showErrorBox(16, "Error creating file %s", path.c_str()); break;
    }
}

bool parseHexField(const std::string& text, u32& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        i++;
    // The prefix is skipped only as a pair, so "0" alone is still a digit, while "0x" alone has no
    // digits left and fails.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    u32 v = 0;
    size_t digits = 0;
    for (; i < text.size(); i++, digits++) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Old digits shift out at the top, so only the last eight count: "123456789" gives
        // 0x23456789. Reading ends at the first other character, so "12G4" gives 0x12.
        v = v << 4 | u32(d);
    }
    if (digits == 0) return false;
    value = v;
    return true;
}

u32 memoryGoAddress(u32 typed, int dataSize, bool align) {
    // For 0x1237, align gives 0x1230, data size 1 gives 0x1236, data size 2 gives 0x1234 and data
    // size 0 leaves it unchanged.
    if (align) return typed & ~15u;
    if (dataSize == 1) return typed & ~1u;
    if (dataSize == 2) return typed & ~3u;
    return typed;
}

MemoryViewerPreferences readMemoryViewerPreferences(ViewerMachine machine) {
    MemoryViewerPreferences p;
    p.autoUpdate = readIntPreference(kMemViewerAutoUpdateKey, 1) != 0;
    p.decimal = readIntPreference(kMemViewerDecimalKey, 0) != 0;
    p.align = readIntPreference(kMemViewerAlignKey, 0) != 0;
    p.dataSize = readIntPreference(kMemViewerDataSizeKey, machine == ViewerMachine::Gba ? 1 : 0);
    // A stored size outside 0 to 2 becomes 0 for both machines, even though the GBA viewer starts
    // from 1 when nothing is stored.
    if (p.dataSize < 0 || p.dataSize > 2) p.dataSize = 0;
    return p;
}

void writeMemoryViewerPreference(const char* key, int value) {
    writeIntPreference(key, value);
}
