/*
 * Holds the table of GBA cheat lines and moves it to and from list files and saved states. New
 * lines enter through appendGbaCheat, which fills the next free entry and notes the memory that a
 * plain write will replace; addGbaRawCheat checks a typed code before it goes there. Lists and
 * states come in the current layout or as older 80-byte records, and both pass through
 * afterTableRead, which repairs texts and derives the CodeBreaker seeds again. The count has to be
 * set before the hook address is looked up, as that walk ends at the count.
 */
#include "services/cheats/gba_cheats.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gba/memory_bus.h"
#include "gba/state_files.h"
#include "services/cheats/cheat_devices.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"

u32 cheatMasterAddress = 0;                      // not saved: found again from the hook lines
s32 gbaCheatCount = 0;                           // saved in GBA states
GBACheatEntry gbaCheatTable[kMaxGbaCheats] = {}; // saved in GBA states

namespace {

constexpr int kListVersion = 1;
constexpr int kOldRecordBytes = 80;
constexpr int kTableBytes = int(sizeof gbaCheatTable);
// The table goes to lists and states as raw memory, so a change of its size would make existing
// files unreadable.
static_assert(kTableBytes == 8400);

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Takes digits already checked by allHex, upper case only, and at most eight: "1F" gives 1, then 1
// << 4 | 15 = 31.
u32 hexValue(const char* text, int digits) {
    u32 v = 0;
    for (int i = 0; i < digits; i++)
        v = v << 4 | u32(text[i] <= '9' ? text[i] - '0' : text[i] - 'A' + 10);
    return v;
}

bool allHex(const char* text, int digits) {
    for (int i = 0; i < digits; i++)
        if (!isHexDigit(text[i])) return false;
    return true;
}

// The 80-byte record of type-0 lists and of states before version 9; it has no raw
// address, which takes the address.
void convertOldRecord(const u8* old, GBACheatEntry& entry) {
    std::memset(&entry, 0, sizeof entry);
    entry.origin = s32(readLe32(old));
    entry.type = s32(readLe32(old + 4));
    entry.status = s32(readLe32(old + 8));
    entry.enabled = readLe32(old + 12) != 0;
    entry.address = readLe32(old + 16);
    entry.rawAddress = entry.address;
    entry.value = readLe32(old + 20);
    entry.oldValue = readLe32(old + 24);
    // Seven 32-bit words fill bytes 0 to 27; the code text follows up to 48 and the description up
    // to 80.
    std::memcpy(entry.codeText, old + 28, sizeof entry.codeText);
    std::memcpy(entry.description, old + 48, sizeof entry.description);
}

// Work done on every table that comes back from a list or a state: texts terminated,
// raw-code texts rebuilt, the CodeBreaker seeds derived again from a master code.
void afterTableRead(GBACheatEntry* table, int count) {
    // Goes over the whole table, not just count entries, and comes first because strlen below
    // needs terminated texts.
    for (int i = 0; i < kMaxGbaCheats; i++) {
        table[i].codeText[sizeof table[i].codeText - 1] = 0;
        table[i].description[sizeof table[i].description - 1] = 0;
    }
    bool seeded = false;
    for (int i = 0; i < count; i++) {
        GBACheatEntry& e = table[i];
        if (!e.codeText[0]) {
            const char* format = e.type == 0   ? "%08x:%02x"
                                 : e.type == 1 ? "%08x:%04x"
                                 : e.type == 2 ? "%08x:%08x"
                                               : nullptr;
            if (format)
                std::snprintf(e.codeText, sizeof e.codeText, format, unsigned(e.address),
                              unsigned(e.value));
        }
        // Only the first CodeBreaker line is tried. It seeds when its text is eight hex digits
        // starting with 9, a separator and four more; otherwise the seeds stay as they are.
        if (!seeded && e.origin == kGbaCheatOriginCodeBreaker) {
            seeded = true;
            if (std::strlen(e.codeText) >= 13 && allHex(e.codeText, 8) &&
                (hexValue(e.codeText, 8) >> 28) == 9 && allHex(e.codeText + 9, 4))
                seedCodeBreakerFromMaster(hexValue(e.codeText, 8), hexValue(e.codeText + 9, 4));
        }
    }
}

// The hook address the last run would have left: the last enabled hook line, passing
// over disabled codes as a run does. A state brings it back so the run goes on as saved.
u32 hookAddressOfTable() {
    u32 hook = 0;
    for (int i = 0; i < gbaCheatCount; i++) {
        if (!gbaCheatTable[i].enabled)
            i += countGbaCheatLines(i) - 1;
        else if (gbaCheatTable[i].type == 112)
            hook = gbaCheatTable[i].address;
    }
    return hook;
}

bool readExactly(std::FILE* f, void* data, size_t size) {
    return std::fread(data, 1, size, f) == size;
}

bool readListInt(std::FILE* f, s32& value) {
    u8 b[4];
    if (!readExactly(f, b, 4)) return false;
    value = s32(readLe32(b));
    return true;
}

} // namespace

// Cuts the text to size - 1 characters, so size must be at least 1; null gives an empty text. The
// tail is zeroed because whole entries are written out, and bytes of an earlier text would go with
// them.
void copyCheatText(char* to, const char* from, size_t size) {
    size_t n = from ? std::strlen(from) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(to, from, n);
    std::memset(to + n, 0, size - n);
}

void appendGbaCheat(const char* codeText, const char* description, u32 rawAddress, u32 address,
                    u32 value, s32 origin, s32 type) {
    if (gbaCheatCount >= kMaxGbaCheats) return;
    GBACheatEntry& e = gbaCheatTable[gbaCheatCount];
    e.origin = origin;
    e.type = type;
    e.status = 0;
    e.enabled = 1;
    e.rawAddress = rawAddress;
    e.address = address;
    e.value = value;
    copyCheatText(e.codeText, codeText, sizeof e.codeText);
    copyCheatText(e.description, description, sizeof e.description);
    // Read before the line first runs, this is the value removeGbaCheat writes back. Type 3 notes
    // its own when it patches.
    switch (wramBuffer ? type : -1) { // no machine, no memory to read
    case 0: e.oldValue = gbaReadByteHooked(address); break;
    case 1:
    case 114: e.oldValue = gbaReadHalfHooked(address); break;
    case 2:
    case 115: e.oldValue = gbaReadWordHooked(address); break;
    default: break;
    }
    gbaCheatCount++;
}

bool addGbaRawCheat(const char* code, const char* description) {
    const size_t length = std::strlen(code);
    const char* problem = nullptr;
    // Eight address digits, a colon and two, four or eight value digits make 11, 13 or 17. The
    // length is checked first, so the later tests stay inside the string.
    if (length != 11 && length != 13 && length != 17)
        problem = "Invalid cheat code '%s': wrong length";
    else if (code[8] != ':')
        problem = "Invalid cheat code '%s': no colon";
    else if (!allHex(code, 8))
        problem = "Invalid cheat code '%s': first part is not hex";
    else if (!allHex(code + 9, int(length) - 9))
        problem = "Invalid cheat code '%s' second part is not hex";
    if (problem) {
        showErrorBox(13, problem, code);
        return false;
    }
    const u32 address = hexValue(code, 8);
    if ((address >> 24) < 0x02 || (address >> 24) > 0x0D) {
        showErrorBox(30, "Invalid cheat code address: %08x", unsigned(address));
        return false;
    }
    const u32 value = hexValue(code + 9, int(length) - 9);
    // "02000010:0063" has 13 characters and becomes type 114, which picks ROM or bus by address
    // when it runs.
    const s32 type = length == 11 ? 0 : length == 13 ? 114 : 115;
    appendGbaCheat(code, description, address, address, value, type, type);
    return true;
}

// Never less than 1, even for a bad index: callers add the result less one to a loop index, and 0
// would hold them on the same line forever.
s32 countGbaCheatLines(int i) {
    if (i < 0 || i >= gbaCheatCount) return 1;
    switch (gbaCheatTable[i].type) {
    case 7:
    case 9: return 2;
    case 36: return s32(((gbaCheatTable[i].value - 1) & 0xFFFF) / 3 + 1);
    default: return 1;
    }
}

bool isMultiLineGbaCheat(int i) {
    if (i < 0 || i >= gbaCheatCount) return false;
    // Type 7 is left out although it counts two lines: its second line is a code of its own,
    // guarded by the key test.
    return gbaCheatTable[i].type == 9 || gbaCheatTable[i].type == 36;
}

bool loadGbaCheatList(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // Read into a copy: the table changes only once the whole file has been accepted.
    static GBACheatEntry table[kMaxGbaCheats];
    // Type 0 files fill only count records, so the entries after them keep their present contents.
    std::memcpy(table, gbaCheatTable, sizeof table);
    s32 version = 0, type = 0, count = 0;
    bool ok = readListInt(f, version);
    if (ok && version != kListVersion) {
        showErrorBox(31, "Unsupported cheat list version %d", version);
        ok = false;
    }
    if (ok) ok = readListInt(f, type);
    if (ok && type != 0 && type != 1) {
        showErrorBox(32, "Unsupported cheat list type %d", type);
        ok = false;
    }
    if (ok) ok = readListInt(f, count) && count >= 0 && count <= kMaxGbaCheats;
    if (ok && type == 1) {
        // Type 1 files hold the full table whatever the count.
        ok = readExactly(f, table, sizeof table);
    } else if (ok) {
        for (int i = 0; ok && i < count; i++) {
            u8 old[kOldRecordBytes];
            ok = readExactly(f, old, sizeof old);
            if (ok) convertOldRecord(old, table[i]);
        }
    }
    std::fclose(f);
    if (!ok) return false;
    // A saved status tells of an earlier session's ROM; cleared, a type 3 line checks the ROM
    // again on its next run.
    for (int i = 0; i < count; i++)
        table[i].status = 0;
    std::memcpy(gbaCheatTable, table, sizeof table);
    gbaCheatCount = count;
    afterTableRead(gbaCheatTable, count);
    return true;
}

bool writeCheatListFile(const char* path, s32 type, s32 count, const void* table,
                        size_t tableBytes) {
    ReplacingFile out;
    std::FILE* f = out.open(path);
    if (!f) return false;
    const s32 head[3] = {kListVersion, type, count};
    // commit is reached only when both writes succeeded.
    return std::fwrite(head, sizeof head, 1, f) == 1 && std::fwrite(table, tableBytes, 1, f) == 1 &&
           out.commit();
}

bool saveGbaCheatList(const char* path) {
    // An empty table writes nothing, so an earlier list file keeps its lines.
    if (gbaCheatCount <= 0) return true;
    return writeCheatListFile(path, 1, gbaCheatCount, gbaCheatTable, sizeof gbaCheatTable);
}

void writeGbaStateCheats(StateStream stream) {
    writeStreamInt(stream, gbaCheatCount);
    streamWrite(stream, gbaCheatTable, kTableBytes);
}

void readGbaStateCheats(StateStream stream, int version) {
    s32 count = readStreamInt(stream);
    if (count < 0 || count > kMaxGbaCheats) count = 0; // the loader refuses such states
    if (version >= 9) {
        streamRead(stream, gbaCheatTable, kTableBytes);
    } else {
        // Older states hold just count records, so reading more would eat into the data after
        // them.
        for (int i = 0; i < count; i++) {
            u8 old[kOldRecordBytes] = {};
            streamRead(stream, old, kOldRecordBytes);
            convertOldRecord(old, gbaCheatTable[i]);
        }
    }
    gbaCheatCount = count;
    for (int i = 0; i < count; i++) {
        GBACheatEntry& e = gbaCheatTable[i];
        // A running slow-motion line stays as saved, so the run goes on alike; a ROM
        // patch counts as applied only while the ROM image still holds it, so disabling
        // it restores the ROM exactly when the patch is there.
        if (e.type == 31) continue;
        // The mask turns the address into a ROM offset: 0x08000100 with value 0x1234 needs 0x34 at
        // 0x100 and 0x12 at 0x101.
        const bool patched = e.type == 3 && (e.status & 1) && romBuffer &&
                             u32(romBuffer[e.address & 0x1FFFFFF] |
                                 romBuffer[(e.address + 1) & 0x1FFFFFF] << 8) == (e.value & 0xFFFF);
        e.status = patched ? 1 : 0;
    }
    afterTableRead(gbaCheatTable, count);
    cheatMasterAddress = hookAddressOfTable();
}
