/*
 * Keeps one table of Game Boy cheat codes and puts them to work in two ways: Game Genie lines
 * supply replacement bytes for reads through findGameGenieByte, while GameShark lines are written
 * into memory by applyGbGameSharkCodes, at most one line per call. gbCheatMap marks the addresses
 * of enabled lines and is derived from the table, so code that changes lines, their enabled flags
 * or the count in bulk has to rebuild it. Only the first gbCheatCount entries are live. The table
 * goes to list files and emulator states as raw records, which ties its memory layout to those
 * formats.
 */
#include "services/cheats/gb_cheats.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gb/gb_memory_bus.h"
#include "gba/state_files.h"
#include "services/cheats.h"
#include "services/cheats/gba_cheats.h"
#include "services/shell_services.h"

GBCheatEntry gbCheatTable[kMaxGbCheats] = {}; // saved in GB states
s32 gbCheatCount = 0;                         // saved in GB states
s32 gbCheatNextIndex = 0;                     // saved in GB states (the first record's spare byte)

namespace {

constexpr int kListVersion = 1;
constexpr int kListType = 1;
constexpr int kTableBytes = int(sizeof gbCheatTable);
// Catches a change in the entry size or table length that would make existing list files
// unreadable.
static_assert(kTableBytes == 6400);
constexpr int kGcfCountAt = 24;
constexpr int kGcfRecordsAt = 26;
// A record is 2 bytes that the import skips, 12 of description and 8 of code text.
constexpr int kGcfRecordBytes = 22;
constexpr int kOldStateRecordBytes = 120;

// Lower-case digits give -1 like any other character, so code texts must be in capitals. Callers
// that shift the result check the text first.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool allHex(const char* text, int digits) {
    for (int i = 0; i < digits; i++)
        if (hexDigit(text[i]) < 0) return false;
    return true;
}

// The address digits are scattered, and the highest is stored inverted: 3E1-23C gives C ^ F = 3,
// then 1, 2 and 3, so 0x3123.
u16 gameGenieAddress(const char* code) {
    return u16((hexDigit(code[6]) ^ 0xF) << 12 | hexDigit(code[2]) << 8 | hexDigit(code[4]) << 4 |
               hexDigit(code[5]));
}

// Texts read from files or states may lack their end mark; this forces one in the last byte.
void terminateTexts(int count) {
    for (int i = 0; i < count; i++) {
        gbCheatTable[i].codeText[sizeof gbCheatTable[i].codeText - 1] = 0;
        gbCheatTable[i].description[sizeof gbCheatTable[i].description - 1] = 0;
    }
}

// The next free line, cleared and enabled with its texts; the callers check for room.
GBCheatEntry* newLine(const char* code, const char* description) {
    // The count is not raised here: the caller does that once the line is complete.
    GBCheatEntry& e = gbCheatTable[gbCheatCount];
    std::memset(&e, 0, sizeof e);
    copyCheatText(e.codeText, code, sizeof e.codeText);
    copyCheatText(e.description, description, sizeof e.description);
    e.enabled = 1;
    return &e;
}

bool readWholeFile(const char* path, std::vector<u8>& bytes, size_t maxBytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    u8 chunk[65536];
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // The limit is checked before the bytes are kept, so an oversized file cannot fill memory.
        if (bytes.size() + n > maxBytes)
            ok = false;
        else
            bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return ok;
}

} // namespace

// Accepts the forms XXX-XXX and XXX-XXX-XXX. An empty text passes here, but addGameGenieCode
// refuses it.
bool verifyGameGenieCode(const char* code) {
    const size_t length = std::strlen(code);
    if (length == 0) return true;
    if (length != 7 && length != 11) return false;
    for (size_t i = 0; i < length; i++) {
        const bool dash = i == 3 || i == 7;
        if (dash ? code[i] != '-' : hexDigit(code[i]) < 0) return false;
    }
    const u16 address = gameGenieAddress(code);
    // Only cartridge addresses are allowed: ROM below 0x8000 and cartridge RAM from 0xA000 to
    // 0xBFFF.
    if (address >= 0x8000 && !(address >= 0xA000 && address < 0xC000)) return false;
    if (length == 11) {
        const int g = hexDigit(code[8]);
        const int mix = g ^ hexDigit(code[9]);
        // The ninth and tenth characters check each other: 1 and 3 differ by 2 under XOR and are
        // refused, 1 and 9 differ by 8 and pass.
        if (g != 0 && mix != 0 && mix < 8) return false;
    }
    return true;
}

bool addGameGenieCode(const char* code, const char* description) {
    if (gbCheatCount >= kMaxGbCheats) {
        showErrorBox(26, "Maximum number of cheats reached.");
        return false;
    }
    if (!code[0] || !verifyGameGenieCode(code)) {
        showErrorBox(28, "Invalid GameGenie code: %s", code);
        return false;
    }
    GBCheatEntry* e = newLine(code, description);
    e->value = u8(hexDigit(code[0]) << 4 | hexDigit(code[1]));
    e->address = gameGenieAddress(code);
    if (std::strlen(code) == 11) {
        // The compare byte is built from the first and last digit of the third group, rotated
        // right by two bits and XORed. Digits 1 and 9 give 0x19, which rotates to 0x46 and becomes
        // 0xFC.
        const u8 mixed = u8(hexDigit(code[8]) << 4 | hexDigit(code[10]));
        e->compare = u8((mixed >> 2 | mixed << 6) ^ 0xBA);
        e->type = kGbCheatGameGenieCompare;
    } else {
        e->type = kGbCheatGameGenie;
    }
    gbCheatCount++;
    // A new line is enabled and can only add a mark, so no full rebuild is needed.
    gbCheatMap[e->address] = 1;
    gbCheatMapActive = 1;
    return true;
}

bool verifyGbGameSharkCode(const char* code) {
    const size_t length = std::strlen(code);
    return length == 0 || (length == 8 && allHex(code, 8));
}

bool addGbGameSharkCode(const char* code, const char* description) {
    if (gbCheatCount >= kMaxGbCheats) {
        showErrorBox(26, "Maximum number of cheats reached.");
        return false;
    }
    if (!code[0] || !verifyGbGameSharkCode(code)) {
        showErrorBox(27, "Invalid GameShark code: %s", code);
        return false;
    }
    GBCheatEntry* e = newLine(code, description);
    // The digits are type, value, then the address with its low byte first: 010A34C1 is type 0x01,
    // value 0x0A, address 0xC134.
    auto byteAt = [code](int i) { return u8(hexDigit(code[i]) << 4 | hexDigit(code[i + 1])); };
    e->type = byteAt(0);
    e->value = byteAt(2);
    e->address = u16(byteAt(6) << 8 | byteAt(4));
    const int t = e->type;
    // A wrong or unsupported type is reported, yet the line is still added; applyGbGameSharkCodes
    // has no write for such types.
    if (t != 0x01 && !(t >= 0x80 && t <= 0xAF) && t != 0xF0 && t != 0xF1)
        showErrorBox(0, "Wrong GameShark code type : %s", code);
    else if ((t >= 0xA0 && t <= 0xAF) || t == 0xF0 || t == 0xF1)
        showErrorBox(0, "Unsupported GameShark code type : %s", code);
    gbCheatCount++;
    return true;
}

// The map is rebuilt from nothing because several lines may share an address: clearing one line's
// mark alone could switch off another that is still enabled.
void rebuildGbCheatMap() {
    std::memset(gbCheatMap, 0, sizeof gbCheatMap);
    gbCheatMapActive = 0;
    for (int i = 0; i < gbCheatCount; i++) {
        if (!gbCheatTable[i].enabled) continue;
        gbCheatMap[gbCheatTable[i].address] = 1;
        gbCheatMapActive = 1;
    }
}

void enableGbCheat(int i) {
    if (i < 0 || i >= gbCheatCount || gbCheatTable[i].enabled) return;
    gbCheatTable[i].enabled = 1;
    rebuildGbCheatMap();
}

void disableGbCheat(int i) {
    if (i < 0 || i >= gbCheatCount || !gbCheatTable[i].enabled) return;
    gbCheatTable[i].enabled = 0;
    rebuildGbCheatMap();
}

void removeGbCheat(int i) {
    if (i < 0 || i >= gbCheatCount) {
        showErrorBox(29, "Invalid cheat to remove %d", i);
        return;
    }
    // Closes the gap and keeps the order of the later lines; for the last line it moves zero
    // bytes.
    std::memmove(&gbCheatTable[i], &gbCheatTable[i + 1],
                 sizeof(GBCheatEntry) * size_t(gbCheatCount - i - 1));
    gbCheatCount--;
    rebuildGbCheatMap();
}

void removeAllGbCheats() {
    gbCheatCount = 0;
    rebuildGbCheatMap();
}

u8 readGbRawByte(u16 address) {
    // Echo RAM mirrors work RAM 0x2000 lower, so 0xE000 is read as 0xC000.
    if (address >= 0xE000 && address < 0xFE00) address = u16(address - 0x2000);
    return gbPageMap[address >> 12] ? gbPageByte(address) : 0xFF;
}

// The first enabled line that fits wins. A compare line whose byte differs does not end the
// search, so several lines for one address can each serve a different ROM bank. On false, value is
// left as it was.
bool findGameGenieByte(u16 address, u8& value) {
    for (int i = 0; i < gbCheatCount; i++) {
        const GBCheatEntry& e = gbCheatTable[i];
        if (!e.enabled || e.address != address) continue;
        if (e.type == kGbCheatGameGenie ||
            (e.type == kGbCheatGameGenieCompare && readGbRawByte(address) == e.compare)) {
            value = e.value;
            return true;
        }
    }
    return false;
}

bool loadGbCheatList(const char* path) {
    // The old list goes first and the count stays 0 until the whole file has been accepted, so a
    // failed load leaves no cheats, whatever was read into the table.
    gbCheatCount = 0;
    rebuildGbCheatMap();
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    s32 head[3] = {};
    bool ok = std::fread(head, 4, 1, f) == 1;
    if (ok && head[0] != kListVersion) {
        showErrorBox(31, "Unsupported cheat list version %d", head[0]);
        ok = false;
    }
    if (ok) ok = std::fread(head + 1, 4, 1, f) == 1;
    if (ok && head[1] != kListType) {
        showErrorBox(32, "Unsupported cheat list type %d", head[1]);
        ok = false;
    }
    if (ok) ok = std::fread(head + 2, 4, 1, f) == 1 && head[2] >= 0 && head[2] <= kMaxGbCheats;
    if (ok) ok = std::fread(gbCheatTable, sizeof gbCheatTable, 1, f) == 1;
    // The table ends the file: a longer file with the same header is another machine's list
    // (a GBA list shares it), whose bytes are no Game Boy codes.
    if (ok) ok = std::fgetc(f) == EOF;
    std::fclose(f);
    if (!ok) return false;
    // The spare byte carries the next index in states only.
    for (GBCheatEntry& e : gbCheatTable)
        e.spare = 0;
    terminateTexts(kMaxGbCheats);
    gbCheatCount = head[2];
    rebuildGbCheatMap();
    return true;
}

bool saveGbCheatList(const char* path) {
    // An empty list counts as saved, and no file is written or changed.
    if (gbCheatCount <= 0) return true;
    return writeCheatListFile(path, kListType, gbCheatCount, gbCheatTable, sizeof gbCheatTable);
}

void writeGbStateCheats(StateStream stream) {
    writeStreamInt(stream, gbCheatCount);
    if (gbCheatCount <= 0) return;
    // Where the next vertical blank's GameShark code comes from is part of the run: it
    // rides in the first record's spare byte, which older readers pass over.
    GBCheatEntry first = gbCheatTable[0];
    // Only the copy is marked; the table's own spare byte stays as it is.
    first.spare =
        u8(gbCheatNextIndex < 0 || gbCheatNextIndex > kMaxGbCheats ? 0 : gbCheatNextIndex);
    streamWrite(stream, &first, sizeof first);
    streamWrite(stream, gbCheatTable + 1, int(sizeof(GBCheatEntry)) * (gbCheatCount - 1));
}

void readGbStateCheats(StateStream stream, int version) {
    if (version >= 9) {
        s32 count = readStreamInt(stream);
        if (count < 0 || count > kMaxGbCheats) count = 0; // the loader refuses such states
        streamRead(stream, gbCheatTable, int(sizeof(GBCheatEntry)) * count);
        gbCheatCount = count;
        // The index is taken before the spare bytes are cleared.
        gbCheatNextIndex = count > 0 ? gbCheatTable[0].spare : 0;
        for (int i = 0; i < count; i++)
            gbCheatTable[i].spare = 0;
        terminateTexts(count);
    } else {
        // Two lists of code texts, Game Genie then GameShark, added to the table there.
        for (int kind = 0; kind < 2; kind++) {
            if (!readStreamInt(stream)) continue;
            const s32 n = readStreamInt(stream);
            // The fixed bound stops a damaged count from looping on, and a short read ends the
            // list early.
            for (s32 i = 0; i < n && i < 1000; i++) {
                char record[kOldStateRecordBytes];
                if (streamRead(stream, record, sizeof record) != int(sizeof record)) break;
                char description[100];
                char code[20];
                std::memcpy(description, record, sizeof description);
                std::memcpy(code, record + 100, sizeof code);
                description[sizeof description - 1] = 0;
                code[sizeof code - 1] = 0;
                if (kind == 0)
                    addGameGenieCode(code, description);
                else
                    addGbGameSharkCode(code, description);
            }
        }
    }
    // Records read straight into the table have not gone through the add functions, so their
    // addresses are not marked yet.
    rebuildGbCheatMap();
}

bool importGbGameSharkFile(const char* path) {
    std::vector<u8> bytes;
    // The count field has 16 bits, so the header and 0xFFFF records are the most a file can use.
    if (!readWholeFile(path, bytes, kGcfRecordsAt + size_t(kGcfRecordBytes) * 0xFFFF)) {
        showErrorBox(6, "Cannot open file %s", path);
        return false;
    }
    if (bytes.size() < size_t(kGcfRecordsAt)) return false;
    const int count = bytes[kGcfCountAt] | bytes[kGcfCountAt + 1] << 8;
    // A short file gives only its whole records.
    const int present = int((bytes.size() - kGcfRecordsAt) / kGcfRecordBytes);
    // The current cheats are removed only now, so an unreadable or too short file leaves them in
    // place.
    removeAllGbCheats();
    for (int i = 0; i < count && i < present; i++) {
        const u8* record = bytes.data() + kGcfRecordsAt + i * kGcfRecordBytes;
        char description[13] = {};
        char code[9] = {};
        std::memcpy(description, record + 2, 12);
        std::memcpy(code, record + 14, 8);
        addGbGameSharkCode(code, description);
    }
    // Imported lines start disabled and have to be switched on one by one.
    for (int i = 0; i < gbCheatCount; i++)
        disableGbCheat(i);
    return true;
}

// Takes turns: each call goes on from gbCheatNextIndex, writes the first line that applies and
// stores the index after it. With three writable lines the calls write 0, 1, 2, then 0 again, as
// index 3 is past the end. A call that finds nothing to write before the end starts the next one
// at 0.
void applyGbGameSharkCodes(bool atReset) {
    if (!cheatsEnabled || !gbBusMemory) return;
    int i = gbCheatNextIndex;
    if (i < 0 || i >= gbCheatCount) gbCheatNextIndex = i = 0;
    for (; i < gbCheatCount; i++) {
        const GBCheatEntry& e = gbCheatTable[i];
        if (!e.enabled) continue;
        const u16 a = e.address;
        const int type = e.type;
        bool wrote = false;
        // At reset, and for cartridge addresses at other times, only types 0x80 to 0x8F are
        // written; the other types wait for a normal call and an address outside the cartridge.
        if (atReset || a < 0x8000 || (a >= 0xA000 && a < 0xC000)) {
            if (type >= 0x80 && type <= 0x8F) {
                gbWriteByteHooked(0x0000, 0x0A); // cartridge RAM on
                gbWriteByteHooked(0x4000, u8(type & 0x0F));
                gbWriteByteHooked(a, e.value);
                wrote = true;
            }
        } else if (type == 0x01) {
            gbWriteByteHooked(a, e.value);
            wrote = true;
        } else if (type >= 0x90 && type <= 0x9F) {
            // The game's work RAM bank is put back after the write, since the running program
            // relies on it. Type 0x93 writes to bank 3.
            const u8 bank = gbBusMemory[0xFF70];
            gbWriteByteHooked(0xFF70, u8(type & 0x0F));
            gbWriteByteHooked(a, e.value);
            gbWriteByteHooked(0xFF70, bank);
            wrote = true;
        }
        if (wrote) {
            gbCheatNextIndex = i + 1;
            return;
        }
    }
    gbCheatNextIndex = 0;
}
