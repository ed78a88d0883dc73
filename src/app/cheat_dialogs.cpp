/*
 * Turns what the cheat dialogs collect into calls on the cheat engines, and engine state back into
 * rows and text. Typed codes are split, paired where needed and handed to the adder for their
 * kind; the Add cheat forms are checked completely before anything is added. The search keeps its
 * blocks in one static array that cheatSearchData points at, and the block count tells which
 * machine they belong to. A search therefore has to be set up or rebound for the running machine
 * before it filters or lists. Sizes, formats and search choices persist through preference keys.
 */
#include "app/cheat_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/FileSystem.h"
#include "app/display_text.h"
#include "app/language.h"
#include "app/preferences.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gba/memory_bus.h"
#include "services/cheats/cheat_devices.h"
#include "services/cheats/cheat_search.h"
#include "services/cheats/gb_cheats.h"
#include "services/cheats/gba_cheat_engine.h"
#include "services/cheats/gba_cheats.h"
#include "services/shell_services.h"
#include "services/system.h"

// Stays null until a window installs it, so cheatSearchAfterRomOpen tests it before calling.
void (*closeCheatSearchWindows)() = nullptr;

// ---- Splitting text into pieces

StringTokenizer::StringTokenizer(const std::string& text, const std::string& delimiters)
    : delimiters_(delimiters), rest_(text) {}

// Consumes rest_ from the front and keeps the piece in token_, so the returned pointer refers to
// storage that the next call overwrites. With blanks as delimiters, "AB  CD" gives "AB", then
// drops the second blank, then gives "CD", then null.
const char* StringTokenizer::nextToken() {
    // The delimiters are ASCII, so a byte search never splits a UTF-8 character.
    for (;;) {
        const size_t p = rest_.find_first_of(delimiters_);
        if (p == std::string::npos) {
            if (rest_.empty()) return nullptr;
            // No delimiter is left, so the whole remainder is the last piece. Emptying rest_ makes
            // the following call return null.
            token_.swap(rest_);
            rest_.clear();
            return token_.c_str();
        }
        // A delimiter at the front would give an empty piece, so it is dropped and the search
        // repeats. This handles leading delimiters and runs alike.
        if (p == 0) {
            rest_.erase(0, 1);
            continue;
        }
        token_ = rest_.substr(0, p);
        // The delimiter that ended the piece goes with it, hence the extra byte.
        rest_.erase(0, p + 1);
        return token_.c_str();
    }
}

std::string cutCheatText(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Reading text[n] is within bounds because the text is longer than maxBytes here. For a limit
    // of 3 and "ab" followed by a two-byte character, text[3] is a continuation byte, n drops to 2
    // where the character starts, and "ab" is returned.
    size_t n = maxBytes;
    // Back off over continuation bytes to the start of the character that does not fit.
    while (n > 0 && (u8(text[n]) & 0xC0) == 0x80)
        n--;
    return text.substr(0, n);
}

// One byte of the field is kept back for the terminating null. Game Boy descriptions go through
// this same limit.
std::string cheatDescription(const std::string& text) {
    return cutCheatText(text, sizeof(GBACheatEntry::description) - 1);
}

// ---- Code entry

namespace {

std::string upperCase(std::string s) {
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF, which a plain char above 0x7F could produce.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// GameShark Advance codes typed whole (16 digits) or in two halves, CodeBreaker codes whole
// without the blank (12) or as 8 and 4 digits.
void addDeviceCode(const std::string& piece, std::string& pending, const char* description) {
    // The length of a piece decides the code type, not the kind of dialog it was typed in. A whole
    // code of 16 or 12 digits is added at once and leaves a waiting half untouched.
    if (piece.size() == 16) {
        addGameSharkAdvanceCode(piece.c_str(), description, false);
    } else if (piece.size() == 12) {
        // The blank is put back between the 8 and 4 digits, so both ways of typing the code reach
        // the adder in the same form.
        addCodeBreakerCode((piece.substr(0, 8) + " " + piece.substr(8)).c_str(), description);
    } else if (pending.empty()) {
        // A first piece of another length waits in the caller's string until the next one shows
        // what it belongs to. After "12345678", a piece "9ABC" makes the CodeBreaker code
        // "12345678 9ABC", while "9ABCDEF0" makes a 16-digit GameShark code.
        pending = piece;
    } else if (piece.size() == 4) {
        addCodeBreakerCode((pending + " " + piece).c_str(), description);
        pending.clear();
    } else {
        addGameSharkAdvanceCode((pending + piece).c_str(), description, true);
        pending.clear();
    }
}

} // namespace

std::string cheatEntryTitle(int kind) {
    switch (kind) {
    case CHEAT_ENTRY_RAW: return loadResourceString(96);
    case CHEAT_ENTRY_GAMESHARK: return loadResourceString(167);
    case CHEAT_ENTRY_CODEBREAKER: return loadResourceString(119);
    case CHEAT_ENTRY_GB_GAME_GENIE: return loadResourceString(165);
    default: return loadResourceString(166);
    }
}

// The description is cut once and shared by every code of the text. The waiting half lives in this
// call, so halves cannot pair up across two entries of the dialog.
void addCheatCodes(int kind, const std::string& codes, const std::string& description) {
    const std::string text = cheatDescription(description);
    StringTokenizer pieces(codes, " \t\n\r");
    std::string pending;
    while (const char* token = pieces.nextToken()) {
        switch (kind) {
        // The upper-cased temporary lives until the end of the full expression, which covers the
        // adder's use of its c_str() during the call.
        case CHEAT_ENTRY_RAW: addGbaRawCheat(upperCase(token).c_str(), text.c_str()); break;
        case CHEAT_ENTRY_GAMESHARK:
        case CHEAT_ENTRY_CODEBREAKER: addDeviceCode(upperCase(token), pending, text.c_str()); break;
        case CHEAT_ENTRY_GB_GAME_GENIE: addGameGenieCode(token, text.c_str()); break;
        case CHEAT_ENTRY_GB_GAMESHARK: addGbGameSharkCode(token, text.c_str()); break;
        default: return;
        }
    }
}

// ---- Cheat lists

std::vector<CheatListRow> gbaCheatListRows() {
    std::vector<CheatListRow> rows;
    // The loop is bounded by the table size as well as the count. Each row keeps its table index,
    // so a window can act on the entry without relying on the row's position.
    for (int i = 0; i < gbaCheatCount && i < kMaxGbaCheats; i++) {
        const GBACheatEntry& e = gbaCheatTable[i];
        rows.push_back({boundedDisplayText(e.codeText, sizeof e.codeText - 1),
                        boundedDisplayText(e.description, sizeof e.description - 1), e.enabled != 0,
                        i});
    }
    return rows;
}

std::vector<CheatListRow> gbCheatListRows() {
    std::vector<CheatListRow> rows;
    for (int i = 0; i < gbCheatCount && i < kMaxGbCheats; i++) {
        const GBCheatEntry& e = gbCheatTable[i];
        rows.push_back({boundedDisplayText(e.codeText, sizeof e.codeText - 1),
                        boundedDisplayText(e.description, sizeof e.description - 1), e.enabled != 0,
                        i});
    }
    return rows;
}

const char* cheatStatusText(bool enabled) {
    return enabled ? "E" : "D";
}

void setGbaCheatEnabled(int index, bool enabled) {
    if (enabled)
        enableGbaCheat(index);
    else
        disableGbaCheat(index);
}

void setGbCheatEnabled(int index, bool enabled) {
    if (enabled)
        enableGbCheat(index);
    else
        disableGbCheat(index);
}

// Each entry is flipped from its own current state, so a mixed selection stays mixed with the
// roles exchanged. An index given twice would be flipped twice.
void toggleGbaCheats(const std::vector<int>& selected) {
    for (int i : selected) {
        if (i < 0 || i >= gbaCheatCount) continue;
        setGbaCheatEnabled(i, !gbaCheatTable[i].enabled);
    }
}

void removeGbaCheats(std::vector<int> selected, bool restore) {
    // From the last row up, so that the indices still to come stay where they were.
    std::sort(selected.begin(), selected.end());
    // A repeated index has to go, because after the first removal it could name the entry that
    // moved into its place. A selection of {3, 1, 3} becomes {1, 3} and is removed as 3, then 1.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        removeGbaCheat(*it, restore);
}

void removeAllGbaCheatsFromList(bool restore) {
    removeAllGbaCheats(restore);
}

void toggleGbCheat(int index) {
    // The index is checked before the table is read, so having no selection, passed as a negative
    // index, does nothing.
    if (index < 0 || index >= gbCheatCount) return;
    setGbCheatEnabled(index, !gbCheatTable[index].enabled);
}

void removeGbCheatAt(int index) {
    if (index >= 0 && index < gbCheatCount) removeGbCheat(index);
}

void removeAllGbCheatsFromList() {
    removeAllGbCheats();
}

bool readCheatsRestore() {
    return readIntPreference("cheatsRestore", 0) != 0;
}

void writeCheatsRestore(bool restore) {
    writeIntPreference("cheatsRestore", restore ? 1 : 0);
}

// ---- Add cheat

namespace {

// Serves the size and the number format, whose enums both run from 0 to 2. A stored value outside
// that range gives the fallback.
int choiceInRange(const char* key, int fallback) {
    const int v = readIntPreference(key, fallback);
    return v >= 0 && v <= 2 ? v : fallback;
}

// Callers with one number pass 0 for the second, which snprintf ignores when the format has no
// conversion for it. The longest format used, "%08x:%08x", needs 17 characters and fits the
// buffer.
std::string formatHex(const char* format, u32 a, u32 b) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

AddCheatForm initialAddGbaCheatForm(u32 address) {
    AddCheatForm form;
    form.size = choiceInRange("cheatsSizeType", CHEAT_SIZE_8);
    form.format = choiceInRange("cheatsNumberType", CHEAT_HEX);
    // Address 0 means the opener gave none: the text stays blank and addressGiven stays false, so
    // the user types it.
    if (address != 0) {
        form.address = formatHex("%08x", address, 0);
        form.addressGiven = true;
    }
    return form;
}

AddCheatForm initialAddGbCheatForm(u32 bankAddress, bool addressGiven) {
    AddCheatForm form;
    form.size = choiceInRange("gbCheatsSizeType", CHEAT_SIZE_8);
    form.format = choiceInRange("gbCheatsNumberType", CHEAT_HEX);
    // The packed value is split for display: 0x0002D345 becomes "02:0000d345". This text is not
    // parsed again; adding the cheat takes the packed address as its own argument.
    form.address = formatHex("%02x:%08x", bankAddress >> 16, bankAddress & 0xFFFF);
    form.addressGiven = addressGiven;
    return form;
}

void chooseAddCheatSize(AddCheatForm& form, bool gb, int size) {
    if (size < 0 || size > 2) return;
    form.size = size;
    // The cheat search form reads and writes the same size and format keys, so a choice made in
    // one dialog is the starting choice of the other.
    writeIntPreference(gb ? "gbCheatsSizeType" : "cheatsSizeType", size);
}

void chooseAddCheatFormat(AddCheatForm& form, bool gb, int format) {
    if (format < 0 || format > 2) return;
    form.format = format;
    writeIntPreference(gb ? "gbCheatsNumberType" : "cheatsNumberType", format);
}

// The number is returned as a 32-bit pattern, so signed "-1" gives 0xFFFFFFFF. sscanf skips
// leading blanks and stops at the first character that does not belong to the number; value is
// left untouched on failure.
bool parseCheatNumber(const std::string& text, int format, u32& value) {
    const char* conversion = format == CHEAT_SIGNED ? "%d" : format == CHEAT_UNSIGNED ? "%u" : "%x";
    if (format == CHEAT_SIGNED) {
        int v = 0;
        if (std::sscanf(text.c_str(), conversion, &v) != 1) return false;
        value = u32(v);
        return true;
    }
    unsigned v = 0;
    if (std::sscanf(text.c_str(), conversion, &v) != 1) return false;
    value = v;
    return true;
}

bool addGbaCheatFromForm(const AddCheatForm& form) {
    unsigned address = 0;
    // Text that does not parse becomes address 0, which lies outside both ranges below and so ends
    // in the invalid address message.
    if (std::sscanf(form.address.c_str(), "%x", &address) != 1) address = 0;
    // Only the 256 KB of work RAM at 0x02000000 and the 32 KB at 0x03000000 are accepted, the same
    // two areas the GBA search covers.
    const bool valid = (address >= 0x02000000 && address <= 0x0203FFFF) ||
                       (address >= 0x03000000 && address <= 0x03007FFF);
    if (!valid) {
        showErrorBox(59, "Invalid address: %08x", address);
        return false;
    }
    // A 16-bit value needs an even address and a 32-bit one a multiple of 4. For example,
    // 0x02000002 passes for 16 bits but is refused for 32.
    if (form.size == CHEAT_SIZE_16 && (address & 1)) {
        showErrorBox(60, "Misaligned half-word address: %08x", address);
        return false;
    }
    if (form.size == CHEAT_SIZE_32 && (address & 3)) {
        showErrorBox(61, "Misaligned word address: %08x", address);
        return false;
    }
    // A text without a number is no value, not the value 0.
    u32 value = 0;
    if (!parseCheatNumber(form.value, form.format, value)) {
        showErrorBox(62, "Value cannot be empty");
        return false;
    }
    if (gbaCheatCount >= kMaxGbaCheats) {
        showErrorBox(26, "Maximum number of cheats reached.");
        return false;
    }
    // The number of digits after the colon follows the size: the value 0x63 at 0x02001234 gives
    // "02001234:63" for 8 bits and "02001234:00000063" for 32.
    const char* format = form.size == CHEAT_SIZE_8    ? "%08x:%02x"
                         : form.size == CHEAT_SIZE_16 ? "%08x:%04x"
                                                      : "%08x:%08x";
    const std::string code = formatHex(format, address, value);
    const int size = form.size >= 0 && form.size <= 2 ? form.size : 0;
    appendGbaCheat(code.c_str(), cheatDescription(form.description).c_str(), address, address,
                   value, kGbaCheatOriginDialog, size);
    return true;
}

std::vector<std::string> buildGbCheatCodes(const AddCheatForm& form, u32 bankAddress) {
    u32 value = 0;
    if (!parseCheatNumber(form.value, form.format, value)) {
        showErrorBox(62, "Value cannot be empty");
        return {};
    }
    const int bytes = form.size == CHEAT_SIZE_16 ? 2 : form.size == CHEAT_SIZE_32 ? 4 : 1;
    // Every code of a cheat carries one byte: a value wider than the size is refused before
    // any code is made, so a cheat is never half added. A signed value may be negative.
    if (bytes < 4) {
        // The comparison is done in 64 bits so that negative values and the limit are both exact.
        // For 8 bits the limit is 256: signed input may run from -128 to 255, so a byte can be
        // typed either way, and unsigned or hex input from 0 to 255. Four-byte values need no
        // test, since the parsed number is 32 bits wide.
        const s64 limit = s64(1) << (8 * bytes);
        const s64 v = form.format == CHEAT_SIGNED ? s64(s32(value)) : s64(value);
        const bool fits = form.format == CHEAT_SIGNED ? v >= -(limit / 2) && v < limit : v < limit;
        if (!fits) {
            showErrorBox(0, "Value %s does not fit in %d bits", form.value.c_str(), 8 * bytes);
            return {};
        }
    }
    const u32 bank = bankAddress >> 16;
    const u16 address = u16(bankAddress);
    // Work RAM banks 1-7 take their own code type; below them a plain write.
    const u32 type = address < 0xD000 ? 0x01 : 0x90 + bank;
    if (type > 0xFF) {
        showErrorBox(0, "Invalid bank %02x for a GameShark code", bank);
        return {};
    }
    std::vector<std::string> codes;
    for (int k = 0; k < bytes; k++) {
        const u16 at = u16(address + k);
        char code[16];
        // Bytes go out lowest first at rising addresses, and each address is written low byte
        // first. The 16-bit value 0x1234 at 0xC123 gives "013423C1" and "011224C1".
        std::snprintf(code, sizeof code, "%02X%02X%02X%02X", type, (value >> (8 * k)) & 0xFF,
                      at & 0xFF, at >> 8);
        codes.push_back(code);
    }
    return codes;
}

bool addGbCheatFromForm(const AddCheatForm& form, u32 bankAddress) {
    const std::vector<std::string> codes = buildGbCheatCodes(form, bankAddress);
    // An empty list means the builder has already shown its message, so no second one is needed
    // here.
    if (codes.empty()) return false;
    const std::string description = cheatDescription(form.description);
    for (const std::string& code : codes)
        addGbGameSharkCode(code.c_str(), description.c_str());
    return true;
}

// ---- Cheat search

namespace {

// not saved: the search's blocks, pointed at by cheatSearchData while a search runs
CheatSearchBlock searchBlocks[3];

constexpr u32 kGbaWramBytes = 0x40000, kGbaIramBytes = 0x8000;

// The block owns its snapshot and candidate arrays, but its memory pointer refers to the machine's
// own buffer and is not deleted. Resetting the block afterwards prevents a second delete of the
// same arrays.
void freeBlock(CheatSearchBlock& b) {
    delete[] b.snapshot;
    delete[] b.candidates;
    b = CheatSearchBlock{};
}

// The three Game Boy blocks of the running cartridge and model.
void gbBlockLayout(CheatSearchBlock layout[3]) {
    // All three slots start empty. One whose memory does not exist keeps a null pointer, which the
    // other functions use to skip it.
    for (int i = 0; i < 3; i++)
        layout[i] = CheatSearchBlock{};
    if (gbCartRamLength > 0 && (gbCartRam || gbBusMemory)) {
        layout[0].baseAddress = 0xA000;
        if (gbCartRam) {
            layout[0].memory = gbCartRam;
            layout[0].size = gbCartRamLength;
        } else {
            // Without its own buffer the cartridge RAM is the bus's 8 KB window, and the
            // block must not run on into the work RAM and past the bus.
            layout[0].memory = gbBusMemory + 0xA000;
            layout[0].size = std::min(gbCartRamLength, 0x2000);
        }
    }
    if (gbBusMemory)
        layout[1] = {gbBusMemory + 0xC000, gbColorMode ? 0x1000 : 0x2000, 0xC000, nullptr, nullptr};
    if (gbColorMode && gbColorWram) layout[2] = {gbColorWram, 0x8000, 0xD000, nullptr, nullptr};
}

bool gbaRunning() {
    return romLoaded && machineKind == 0 && wramBuffer && iramBuffer;
}

bool gbRunning() {
    return romLoaded && machineKind == 1 && gbBusMemory;
}

// The count identifies the machine: a GBA search has two blocks and a Game Boy search three, empty
// slots included. Changing either number would break this test.
bool cheatSearchHasBlocksOf(bool gb) {
    return cheatSearchData.blocks && cheatSearchData.count == (gb ? 3 : 2);
}

std::string formatSearchValue(u32 v, int size, int format) {
    char text[16];
    if (format == CHEAT_SIGNED)
        std::snprintf(text, sizeof text, "%d", s32(v));
    else if (format == CHEAT_UNSIGNED)
        std::snprintf(text, sizeof text, "%u", v);
    else
        std::snprintf(text, sizeof text, size == 0 ? "%02x" : size == 1 ? "%04x" : "%08x", v);
    return text;
}

// Assembles the bytes lowest first, whatever the host's byte order. Signed 8- and 16-bit values
// are extended to 32 bits so that "%d" prints them correctly: the byte 0xFF becomes 0xFFFFFFFF and
// shows as -1.
u32 readSearchValue(const u8* bytes, s32 at, int size, bool isSigned) {
    const int n = size == 1 ? 2 : size == 2 ? 4 : 1;
    u32 v = 0;
    for (int k = 0; k < n; k++)
        v |= u32(bytes[at + k]) << (8 * k);
    if (isSigned && n == 1) return u32(s32(s8(v)));
    if (isSigned && n == 2) return u32(s32(s16(v)));
    return v;
}

// The search works only over the running machine's memory, with the blocks pointed at its
// current buffers (a reload may have moved them, a failed one freed them).
bool searchReady(bool gb) {
    // The state checks come first, so binding happens only when the running machine and the blocks
    // agree.
    if (!(gb ? gbRunning() : gbaRunning()) || !cheatSearchHasBlocksOf(gb)) return false;
    return gb ? bindGbCheatSearchBlocks() : bindGbaCheatSearchBlocks();
}

} // namespace

bool setUpGbaCheatSearchBlocks() {
    if (!gbaRunning()) return false;
    // The previous search is cleared before the slots are assigned, because the assignments
    // overwrite the pointers to its snapshot and candidates.
    clearCheatSearch();
    searchBlocks[0] = {wramBuffer, s32(kGbaWramBytes), 0x02000000, nullptr, nullptr};
    searchBlocks[1] = {iramBuffer, s32(kGbaIramBytes), 0x03000000, nullptr, nullptr};
    for (int i = 0; i < 2; i++)
        prepareCheatSearchBlock(searchBlocks[i]);
    cheatSearchData = {2, searchBlocks};
    return true;
}

bool setUpGbCheatSearchBlocks() {
    if (!gbRunning()) return false;
    clearCheatSearch();
    gbBlockLayout(searchBlocks);
    for (CheatSearchBlock& b : searchBlocks)
        if (b.memory) prepareCheatSearchBlock(b);
    // The count is 3 even when a slot has no memory, since the count marks this as a Game Boy
    // search.
    cheatSearchData = {3, searchBlocks};
    return true;
}

bool bindGbaCheatSearchBlocks() {
    if (cheatSearchData.count != 2 || !cheatSearchData.blocks) return false;
    // Only the memory pointers change. The sizes are fixed on this machine, so the snapshots and
    // candidates still match and the search goes on where it was.
    cheatSearchData.blocks[0].memory = wramBuffer;
    cheatSearchData.blocks[1].memory = iramBuffer;
    return true;
}

bool bindGbCheatSearchBlocks() {
    if (cheatSearchData.count != 3 || !cheatSearchData.blocks) return false;
    CheatSearchBlock layout[3];
    gbBlockLayout(layout);
    for (int i = 0; i < 3; i++) {
        CheatSearchBlock& b = cheatSearchData.blocks[i];
        // A block whose size changed (another model, another RAM size) cannot keep buffers
        // sized for the old one.
        if (!layout[i].memory || layout[i].size != b.size ||
            layout[i].baseAddress != b.baseAddress) {
            // The old arrays are released before the new layout, with null array pointers,
            // replaces the block. Its candidates are lost, while blocks with an unchanged layout
            // keep theirs.
            freeBlock(b);
            b = layout[i];
        }
        b.memory = layout[i].memory;
        if (b.memory) prepareCheatSearchBlock(b);
    }
    return true;
}

void cheatSearchAfterRomOpen(int previousKind, bool keepSession) {
    if (keepSession) {
        // Each bind function returns false without changes when the blocks have the other
        // machine's count, so its result can be ignored here.
        if (machineKind == 1)
            bindGbCheatSearchBlocks();
        else
            bindGbaCheatSearchBlocks();
    }
    if (previousKind != machineKind && closeCheatSearchWindows) closeCheatSearchWindows();
}

CheatSearchForm readCheatSearchForm(bool gb) {
    CheatSearchForm f;
    const int valueType = readIntPreference(gb ? "gbCheatsValueType" : "cheatsValueType", 0);
    // The key names cross over: the "ValueType" key holds searchType and the "SearchType" key
    // holds compare. A stored type other than 0 or 1 becomes 2 on the Game Boy and 0 on the GBA.
    f.searchType = valueType == 0 || valueType == 1 ? valueType : gb ? 2 : 0;
    f.compare = readIntPreference(gb ? "gbCheatsSearchType" : "cheatsSearchType", 0);
    if (f.compare < 0 || f.compare > 5) f.compare = 0;
    f.format = choiceInRange(gb ? "gbCheatsNumberType" : "cheatsNumberType", CHEAT_HEX);
    f.size = choiceInRange(gb ? "gbCheatsSizeType" : "cheatsSizeType", CHEAT_SIZE_8);
    f.updates = readIntPreference(gb ? "gbCheatsUpdate" : "cheatsUpdate", 0) != 0;
    return f;
}

void writeCheatSearchForm(const CheatSearchForm& f, bool gb) {
    // Type 2 stands for no choice and is not stored, so the key keeps its earlier value.
    if (f.searchType == 0 || f.searchType == 1)
        writeIntPreference(gb ? "gbCheatsValueType" : "cheatsValueType", f.searchType);
    writeIntPreference(gb ? "gbCheatsSearchType" : "cheatsSearchType", f.compare);
    writeIntPreference(gb ? "gbCheatsNumberType" : "cheatsNumberType", f.format);
    writeIntPreference(gb ? "gbCheatsSizeType" : "cheatsSizeType", f.size);
    writeIntPreference(gb ? "gbCheatsUpdate" : "cheatsUpdate", f.updates ? 1 : 0);
}

bool cheatSearchHasBlocks() {
    return cheatSearchData.count > 0 && cheatSearchData.blocks;
}

bool startCheatSearch(bool gb) {
    // Blocks of the other machine (or of none) are never searched over this one's memory.
    const bool running = gb ? gbRunning() : gbaRunning();
    if (!running) return false;
    // Fresh blocks are made when none of this machine exist; otherwise the existing ones are
    // rebound. Both ways end in the same reset.
    if (!cheatSearchHasBlocksOf(gb)) {
        if (!(gb ? setUpGbCheatSearchBlocks() : setUpGbaCheatSearchBlocks())) return false;
    } else if (!searchReady(gb)) {
        return false;
    }
    resetCheatSearch(cheatSearchData);
    return true;
}

std::vector<CheatSearchResult> listCheatSearchResults(const CheatSearchForm& form, bool gb,
                                                      bool withMessages) {
    std::vector<CheatSearchResult> rows;
    if (!searchReady(gb)) return rows;
    const int size = form.size >= 0 && form.size <= 2 ? form.size : 0;
    // Counting before building any rows keeps a wide search, which may match a large part of
    // memory, from creating a huge list. The candidates themselves are not changed by a refused
    // listing.
    const u32 n = countCheatSearchResults(cheatSearchData, size);
    if (n > kMaxListedSearchResults) {
        if (withMessages)
            showErrorBox(57,
                         "Search produced %d results.\nThey have been remembered, but are too "
                         "many to display.\nPlease refine it better by performing additional "
                         "searches.",
                         int(n));
        return rows;
    }
    if (n == 0) {
        if (withMessages) showErrorBox(125, "Search produced no results.");
        return rows;
    }
    rows.reserve(n);
    const int step = size == 1 ? 2 : size == 2 ? 4 : 1;
    const bool isSigned = form.format == CHEAT_SIGNED;
    for (s32 bi = 0; bi < cheatSearchData.count; bi++) {
        const CheatSearchBlock& b = cheatSearchData.blocks[bi];
        if (!b.memory || !b.snapshot || !b.candidates) continue;
        // Locations are visited in steps of the value size, and the bound keeps the last read
        // inside the block.
        for (s32 p = 0; p + step <= b.size; p += step) {
            // The bitmap has one bit for each byte offset, and a wider value is marked at its
            // first byte. Offset 10 is bit 2 of byte 1.
            if (!((b.candidates[p >> 3] >> (p & 7)) & 1)) continue;
            CheatSearchResult r;
            char text[16];
            if (gb) {
                u32 bank = 0, address = b.baseAddress + u32(p);
                if (b.baseAddress == 0xA000) {
                    // Cartridge RAM banks are 8 KB: offset 0x2345 is bank 1, address 0xA345.
                    bank = u32(p) / 0x2000;
                    address = 0xA000 + u32(p) % 0x2000;
                } else if (b.baseAddress == 0xD000) {
                    // Work RAM banks are 4 KB: offset 0x2345 is bank 2, address 0xD345. itemData
                    // then holds 0x0002D345, the packed form that the Game Boy Add cheat functions
                    // take.
                    bank = u32(p) / 0x1000;
                    address = 0xD000 + u32(p) % 0x1000;
                }
                r.itemData = address | bank << 16;
                std::snprintf(text, sizeof text, "%02x:%04x", bank & 0xFF, address & 0xFFFF);
            } else {
                // OR acts as addition here, because the base addresses have zeros in all the bits
                // an offset can use.
                r.itemData = b.baseAddress | u32(p);
                std::snprintf(text, sizeof text, "%08x", r.itemData);
            }
            r.address = text;
            r.oldValue = formatSearchValue(readSearchValue(b.snapshot, p, size, isSigned), size,
                                           form.format);
            r.newValue =
                formatSearchValue(readSearchValue(b.memory, p, size, isSigned), size, form.format);
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

bool runCheatSearch(const CheatSearchForm& form, bool gb, std::vector<CheatSearchResult>& rows) {
    const int size = form.size >= 0 && form.size <= 2 ? form.size : 0;
    // Cleared before the checks, so a search that fails does not leave earlier results with the
    // caller.
    rows.clear();
    if (!(gb ? gbRunning() : gbaRunning())) return false;
    if (!cheatSearchHasBlocksOf(gb)) {
        // A new game cleared the search: nothing is left to narrow, so it starts again.
        showErrorBox(125, "Search produced no results.");
        startCheatSearch(gb);
        return true;
    }
    if (!searchReady(gb)) return false;
    // Any type but 0 compares with the entered value, including the Game Boy's 2. A value that
    // does not parse returns before the filter runs, so the candidates stay as they were.
    if (form.searchType != 0) {
        u32 value = 0;
        if (!parseCheatNumber(form.value, form.format, value)) {
            showErrorBox(58, "Number cannot be empty");
            return false;
        }
        searchCheatValue(form.compare, size, form.format == CHEAT_SIGNED, s32(value));
    } else {
        searchCheatSnapshot(form.compare, size, form.format == CHEAT_SIGNED);
    }
    // The rows are made before the snapshots are updated, so the old value column shows what this
    // search started from.
    rows = listCheatSearchResults(form, gb, true);
    if (form.updates) updateCheatSearchSnapshots();
    // With no candidate left, further narrowing could find nothing, so all locations become
    // candidates again. The caller still receives the empty rows of this search.
    if (cheatSearchHasBlocks() && countCheatSearchResults(cheatSearchData, size) == 0)
        startCheatSearch(gb);
    return true;
}

// ---- Code file game chooser

namespace {

// The caller must ensure that four bytes are available at the offset. Going through u8 keeps bytes
// above 0x7F from being sign-extended into the higher bits.
u32 le32(const std::string& bytes, size_t at) {
    return u32(u8(bytes[at])) | u32(u8(bytes[at + 1])) << 8 | u32(u8(bytes[at + 2])) << 16 |
           u32(u8(bytes[at + 3])) << 24;
}

} // namespace

bool readCodeFileGames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    std::string bytes;
    if (!fileSystem().readFile(path, bytes)) return false;
    constexpr size_t kGamesAt = 30;
    // The file starts with a 4-byte length of 14 followed by the 14 characters of the signature.
    // Requiring four bytes past offset 30 ensures that the game count can be read.
    if (bytes.size() < kGamesAt + 4 || le32(bytes, 0) != 14 ||
        bytes.compare(4, 14, "SharkPortCODES") != 0)
        return false;
    size_t at = kGamesAt;
    // Each length or count is taken only when the rest of the file holds what it announces.
    auto readCount = [&](size_t unit, u32& n) {
        // The offset stays within the file at every step, so this subtraction cannot wrap around.
        // The product is taken in 64 bits, so a huge count cannot overflow and pass the test.
        if (bytes.size() - at < 4) return false;
        n = le32(bytes, at);
        at += 4;
        return n <= 0x7FFFFFFFu && u64(n) * unit <= bytes.size() - at;
    };
    auto skip = [&](size_t n) {
        if (bytes.size() - at < n) return false;
        at += n;
        return true;
    };
    u32 games = 0;
    // Each game takes at least 8 bytes, a name length and a code count, so a count the file could
    // not hold is rejected before the loop. The result is then still true, with an empty list.
    if (!readCount(8, games)) return true;
    for (u32 g = 0; g < games; g++) {
        u32 nameLength = 0, codes = 0;
        if (!readCount(1, nameLength)) return true;
        const std::string name = bytes.substr(at, std::min<size_t>(nameLength, 1023));
        // The offset advances by the full stored length even when the name was cut, or the code
        // count would be read from inside the name.
        at += nameLength;
        // A code takes at least 16 bytes: two text lengths, four further bytes and a line count.
        // Each line adds 12.
        if (!readCount(16, codes)) return true;
        for (u32 c = 0; c < codes; c++) {
            u32 n = 0, lines = 0;
            // The order of these steps is the layout of one code: two length-prefixed texts, four
            // bytes, then the counted lines. The || chain stops at the first part that does not
            // fit, and n is reused since the texts are only skipped.
            if (!readCount(1, n) || !skip(n) || !readCount(1, n) || !skip(n) || !skip(4) ||
                !readCount(12, lines) || !skip(size_t(lines) * 12))
                return true;
        }
        names.push_back(boundedDisplayText(name, 1023));
    }
    return true;
}
