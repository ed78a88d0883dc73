/*
 * Loads an ARM ELF file into emulated memory and answers address lookups from its debug data.
 * loadElfFile reads the whole file, checks its header and hands it to parseElfImage, which copies
 * segments and then allocated sections to ROM or work RAM before reading DWARF data and symbols.
 * The results point into the file image, so image and results are kept together in file-level
 * variables and released together by freeElfDebugData. Each load starts with that release, which
 * ends the life of pointers handed out earlier. Lookups made while no debug data is held give null
 * or an empty text.
 */
#include "debug/elf_reader.h"

#include <cstring>
#include <new>
#include <vector>

#include "debug/dwarf_reader.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"

namespace {

struct ElfDebugData {
    std::vector<ElfSymbolEntry> symbols;
    DebugInformation debug;
};

// The whole file: names, line-table file names and DWARF data point into it.
u8* elfImage = nullptr;               // not saved: debug data of the loaded image
u32 elfImageSize = 0;                 // not saved: as elfImage
ElfDebugData* elfDebugData = nullptr; // not saved: read from elfImage
char describedAddress[256];           // not saved: describeCodeAddress's result
// One past the highest ROM byte copied, as an offset into romBuffer rather than a bus address.
// Stays 0 for a work RAM image.
u32 romEnd = 0;                       // not saved: as elfImage

constexpr u16 kElfMachineArm = 40;
// The program and section header sizes are minimums: the file states its own entry size, and that
// is the stride used. Symbols are read with the fixed size.
constexpr u32 kElfHeaderSize = 52;
constexpr u32 kProgramHeaderSize = 32;
constexpr u32 kSectionHeaderSize = 40;
constexpr u32 kSymbolSize = 16;
constexpr u32 kSectionAllocated = 2;
constexpr u32 kSectionNoBits = 8;

u16 le16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}
// The casts come before the shifts because a byte of 0x80 or more shifted left by 24 would reach
// the sign bit of an int.
u32 le32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// Offset is tested first so that total - offset cannot wrap. An empty range that starts exactly at
// total still fits.
bool fits(u32 offset, u64 length, u32 total) {
    return offset <= total && length <= total - offset;
}

// The magic, 32-bit class, little-endian data and ARM machine, and a program-header
// table inside the file. Big-endian files would be read wrongly and are refused.
bool isArmExecutable(const u8* image, u32 size) {
    // The size test must come first: the fixed header reads here and in parseElfImage go up to
    // byte 51.
    if (size < kElfHeaderSize || le32(image) != 0x464C457F || image[4] != 1 || image[5] != 1 ||
        le16(image + 18) != kElfMachineArm)
        return false;
    const u32 phOffset = le32(image + 28);
    const u16 phSize = le16(image + 42);
    const u16 phCount = le16(image + 44);
    return phCount == 0 ||
           (phSize >= kProgramHeaderSize && fits(phOffset, u64(phSize) * phCount, size));
}

// Copies bytes of the file to an emulated address of the target block, cut to the file
// and to the block; addresses outside the block are ignored. Returns the bytes copied.
u32 copyToTarget(const u8* image, u32 imageSize, u32 address, u32 offset, u32 length,
                 bool workRam) {
    // Start becomes the offset within the block. With a 0x40000-byte work RAM, address 0x0203FFF0
    // gives start 0x3FFF0, so a length of 0x40 is cut to 0x10.
    u8* block;
    u32 start;
    if (workRam) {
        if (address < 0x02000000 || address > 0x0203FFFF) return 0;
        block = wramBuffer;
        start = address & 0x3FFFF;
        if (length > kWramSize - start) length = kWramSize - start;
    } else {
        if (address < 0x08000000 || address > 0x09FFFFFF) return 0;
        block = romBuffer;
        start = address & 0x1FFFFFF;
        if (length > kRomSize - start) length = kRomSize - start;
    }
    if (offset >= imageSize) return 0;
    if (length > imageSize - offset) length = imageSize - offset;
    if (!block || length == 0) return 0;
    std::memcpy(block + start, image + offset, length);
    // Only ever raised, since pieces may arrive in any address order.
    if (!workRam && start + length > romEnd) romEnd = start + length;
    return length;
}

struct SectionTable {
    const u8* image;
    u32 imageSize;
    std::vector<const u8*> headers;
    ElfSection names; // the section-name string table, or none

    // An empty section inside the file keeps a non-null data pointer with size 0, so callers that
    // test data still count it as present.
    ElfSection contents(const u8* header) const {
        const u32 offset = le32(header + 16), size = le32(header + 20);
        if (le32(header + 4) == kSectionNoBits || !fits(offset, size, imageSize)) return {};
        return {image + offset, size};
    }
    const u8* find(const char* name) const {
        if (!names.data) return nullptr;
        for (const u8* h : headers) {
            const u32 at = le32(h);
            if (at >= names.size) continue;
            const u8* text = names.data + at;
            const size_t room = names.size - at;
            // Comparing the terminator too makes the match exact: ".symtab" compares 8 bytes and
            // so does not match ".symtab_shndx". Checking the room first keeps the compare inside
            // the table.
            const size_t want = std::strlen(name) + 1;
            if (want <= room && std::memcmp(text, name, want) == 0) return h;
        }
        return nullptr;
    }
    ElfSection section(const char* name) const {
        const u8* h = find(name);
        return h ? contents(h) : ElfSection{};
    }
};

// Never returns null. A string with no terminator before the table's end gives "", so callers can
// use the result as a C string.
const char* stringAt(const ElfSection& table, u32 offset) {
    if (!table.data || offset >= table.size ||
        !std::memchr(table.data + offset, 0, table.size - offset))
        return "";
    return reinterpret_cast<const char*>(table.data + offset);
}

void collectSymbols(const SectionTable& sections, std::vector<ElfSymbolEntry>& symbols) {
    const u8* header = sections.find(".symtab");
    if (!header) return;
    const ElfSection table = sections.contents(header);
    // For a symbol table, the link field holds the index of the section with its names. A bad
    // index leaves the names empty but keeps the symbols.
    const u32 link = le32(header + 24);
    const ElfSection strings =
        link < sections.headers.size() ? sections.contents(sections.headers[link]) : ElfSection{};
    const u32 count = table.data ? table.size / kSymbolSize : 0;
    constexpr u8 kSymbolFunction = 2;
    symbols.reserve(count);
    // Non-local symbols first, so that they win over local ones at the same address.
    for (int pass = 0; pass < 2; pass++) {
        for (u32 i = 0; i < count; i++) {
            const u8* s = table.data + i * kSymbolSize;
            const u8 info = s[12];
            // The high four bits hold the binding, and 0 means local. Info 0x12 is taken in pass 0
            // and 0x02 in pass 1, so each symbol is added exactly once.
            if ((pass == 0) != (info > 15)) continue;
            // Bit 0 of a function's value marks Thumb code; the code starts at the even
            // address.
            u32 value = le32(s + 4);
            if ((info & 0xF) == kSymbolFunction) value &= ~1u;
            symbols.push_back(
                {stringAt(strings, le32(s)), u8(info & 0xF), u8(info >> 4), value, le32(s + 8)});
        }
    }
}

} // namespace

bool loadElfFile(const char* path, int* size, std::FILE* file) {
    freeElfDebugData();
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // A failed size query, an empty file and a failed allocation all give null here and end in the
    // same error box as a bad header.
    u8* image =
        fileSize > 0 && fileSize < 0x7FFFFFFF ? new (std::nothrow) u8[size_t(fileSize)] : nullptr;
    const bool read = image && std::fread(image, 1, size_t(fileSize), file) == size_t(fileSize);
    std::fclose(file);
    if (!read || !isArmExecutable(image, u32(fileSize))) {
        delete[] image;
        showErrorBox(0, "Not a valid ELF file %s", path);
        return false;
    }
    // Ownership moves to elfImage before parsing because the parsed names and debug records keep
    // pointing into these bytes.
    elfImage = image;
    elfImageSize = u32(fileSize);
    if (!parseElfImage(elfImage, elfImageSize, size)) return false;
    if (*size == 0) {
        freeElfDebugData();
        showErrorBox(0, "No loadable segment in ELF file %s", path);
        return false;
    }
    return true;
}

// The image must have passed isArmExecutable, as the header and program-header table are read here
// without further bounds checks. It must also outlive the debug data.
bool parseElfImage(const u8* image, u32 imageSize, int* size) {
    // The flag is only set here, not cleared: if it is already set, work RAM is the target
    // whatever the entry point.
    if (le32(image + 24) == 0x02000000) multibootImage = 1;
    const bool workRam = multibootImage != 0;
    // Gaps between the copied pieces read as zeros, not as what the buffer held.
    if (u8* target = workRam ? wramBuffer : romBuffer)
        std::memset(target, 0, workRam ? kWramSize : kRomSize);
    *size = 0;
    romEnd = 0;
    // Counts copied bytes, not distinct ones: a 0x1000-byte segment whose sections cover it fully
    // gives 0x2000.
    u64 copied = 0;

    const u32 phOffset = le32(image + 28);
    const u16 phSize = le16(image + 42);
    const u16 phCount = le16(image + 44);
    // Headers and sections may overlap, but all of them together copy no more than the
    // machine holds: a file of many huge overlapping pieces stops there.
    constexpr u64 kCopyLimit = u64(kRomSize) + kWramSize;
    for (u32 i = 0; i < phCount && copied < kCopyLimit; i++) {
        const u8* ph = image + phOffset + i * phSize;
        copied +=
            copyToTarget(image, imageSize, le32(ph + 12), le32(ph + 4), le32(ph + 16), workRam);
    }

    SectionTable sections{image, imageSize, {}, {}};
    const u32 shOffset = le32(image + 32);
    const u16 shSize = le16(image + 46);
    const u16 shCount = le16(image + 48);
    const u16 shNames = le16(image + 50);
    // A bad section table does not fail the load. The segments are already copied, and the empty
    // header list just means no debug data is found.
    if (shCount &&
        (shSize < kSectionHeaderSize || !fits(shOffset, u64(shSize) * shCount, imageSize))) {
        std::fprintf(stderr, "Section headers outside the file\n");
    } else {
        for (u32 i = 0; i < shCount; i++)
            sections.headers.push_back(image + shOffset + i * shSize);
        if (shNames != 0 && shNames < shCount)
            sections.names = sections.contents(sections.headers[shNames]);
    }
    for (const u8* h : sections.headers) {
        // A section without file bytes (.bss) has nothing to copy.
        if (!(le32(h + 8) & kSectionAllocated) || le32(h + 4) == kSectionNoBits) continue;
        if (copied >= kCopyLimit) break;
        copied += copyToTarget(image, imageSize, le32(h + 12), le32(h + 16), le32(h + 20), workRam);
    }
    *size = int(copied > 0x7FFFFFFF ? 0x7FFFFFFF : copied);

    std::fprintf(stderr, "Parsing debug info\n");
    DebugSections debug;
    debug.info = sections.section(".debug_info");
    debug.abbrev = sections.section(".debug_abbrev");
    // Returning here or at the next check also skips collectSymbols, so such a file has no symbol
    // lookup even if it contains ".symtab".
    if (!debug.info.data) {
        std::fprintf(stderr, "Cannot find debug information\n");
        return true;
    }
    if (!debug.abbrev.data) {
        std::fprintf(stderr, "Cannot find abbreviation table\n");
        return true;
    }
    debug.str = sections.section(".debug_str");
    debug.line = sections.section(".debug_line");
    debug.aranges = sections.section(".debug_aranges");
    debug.frame = sections.section(".debug_frame");
    elfDebugData = new ElfDebugData;
    readDebugInformation(debug, elfDebugData->debug);
    collectSymbols(sections, elfDebugData->symbols);
    return true;
}

const DebugUnit* findDebugUnitForAddress(u32 address) {
    if (!elfDebugData) return nullptr;
    for (const auto& unit : elfDebugData->debug.units) {
        // A lowPc of 0 counts as having no single range, so the unit's range set decides. A unit
        // with neither is never matched.
        if (unit->lowPc) {
            if (address >= unit->lowPc && address < unit->highPc) return unit.get();
        } else if (unit->ranges) {
            for (const DebugAddressRange& r : unit->ranges->ranges)
                if (address >= r.start && address < r.end) return unit.get();
        }
    }
    return nullptr;
}

namespace {

// The distance is printed in decimal: for "main" at 0x08000100, address 0x08000110 gives
// "main+16". Long names are cut to fit the buffer.
const char* describe(const char* name, u32 start, u32 address) {
    if (!name) name = "";
    if (address == start)
        std::snprintf(describedAddress, sizeof describedAddress, "%s", name);
    else
        std::snprintf(describedAddress, sizeof describedAddress, "%s+%d", name,
                      int(address - start));
    return describedAddress;
}

} // namespace

// Debug functions are tried first, then symbols, also when the unit is known but none of its
// functions holds the address. The next call overwrites the returned text.
const char* describeCodeAddress(u32 address) {
    describedAddress[0] = 0;
    if (!elfDebugData) return describedAddress;
    if (const DebugUnit* unit = findDebugUnitForAddress(address))
        for (const DebugFunction& f : unit->functions)
            if (address >= f.lowPc && address < f.highPc) return describe(f.name, f.lowPc, address);
    // The equality test lets a symbol of size 0 match its own address. The first match wins, so
    // the order made by collectSymbols matters.
    for (const ElfSymbolEntry& s : elfDebugData->symbols)
        if (address == s.value || (address > s.value && address - s.value < s.size))
            return describe(s.name, s.value, address);
    return describedAddress;
}

u32 elfLoadedRomEnd() {
    return romEnd;
}

// Entries are in collectSymbols order, not the file's, so an index here is not an ELF symbol
// index.
const ElfSymbolEntry* elfSymbolTable(int* count) {
    *count = elfDebugData ? int(elfDebugData->symbols.size()) : 0;
    return elfDebugData ? elfDebugData->symbols.data() : nullptr;
}

const DebugInformation* elfDebugInformation() {
    return elfDebugData ? &elfDebugData->debug : nullptr;
}

// May be called repeatedly or with nothing loaded, since deleting null does nothing. Bytes already
// copied to emulated memory stay there.
void freeElfDebugData() {
    delete elfDebugData;
    elfDebugData = nullptr;
    delete[] elfImage;
    elfImage = nullptr;
    elfImageSize = 0;
    romEnd = 0;
}
