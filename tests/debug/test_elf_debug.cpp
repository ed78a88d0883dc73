/*
 * Loads ELF programs for the GBA, one for the cartridge and one for multiboot, and checks the
 * bytes that reach ROM or work RAM, the names given to addresses, and the parsed DWARF units,
 * types and frame records. The fixture's load runs detection, loading and machine start-up in that
 * order; after it, tests query the reader through global lookups such as elfSymbolTable and
 * elfDebugInformation. Expected sizes are worked out from the ELF headers rather than written as
 * constants. LEB128 decoding is tested alone on literal bytes, and the last test feeds hundreds of
 * damaged copies to the loader.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/arm_disassembler.h"
#include "debug/dwarf_reader.h"
#include "debug/elf_reader.h"
#include "gba/image_files.h"
#include "gba/machine_ops.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "quiet_stderr.h"
#include "services/system.h"

namespace {

std::string fixturePath(const char* name) {
    return std::string(ZUB_DEBUG_PROGRAMS) + "/" + name;
}

// The bytes the loader should copy: program headers and allocated sections with file
// contents whose address lies in [low, high].
u32 bytesToCopy(const std::vector<u8>& elf, u32 low, u32 high) {
    // Segments and sections are summed independently, so a byte covered by both counts twice. The
    // result is a count of bytes copied, not the size of the image in memory.
    u32 total = 0;
    const u8* e = elf.data();
    for (u32 i = 0; i < readLe16(e + 44); i++) {
        // In the 32-bit ELF header, 28 holds the program header table's position, 42 its entry
        // size and 44 its entry count. Within an entry, 12 is the physical address and 16 the size
        // in the file.
        const u8* ph = e + readLe32(e + 28) + i * readLe16(e + 42);
        if (readLe32(ph + 12) >= low && readLe32(ph + 12) <= high) total += readLe32(ph + 16);
    }
    for (u32 i = 0; i < readLe16(e + 48); i++) {
        const u8* sh = e + readLe32(e + 32) + i * readLe16(e + 46);
        // Flag 2 marks a section that occupies memory at run time. Type 8 is a section without
        // file contents, such as .bss: it has a size but nothing to copy.
        const bool copied = (readLe32(sh + 8) & 2) && readLe32(sh + 4) != 8;
        if (copied && readLe32(sh + 12) >= low && readLe32(sh + 12) <= high)
            total += readLe32(sh + 20);
    }
    return total;
}

// Returns the first entry with this name, pointing into the reader's own table. Tests dereference
// the result directly, so the name has to exist in the loaded program.
const ElfSymbolEntry* symbol(const char* name) {
    int count = 0;
    const ElfSymbolEntry* symbols = elfSymbolTable(&count);
    for (int i = 0; i < count; i++)
        if (std::strcmp(symbols[i].name, name) == 0) return &symbols[i];
    return nullptr;
}

// Searches every unit and returns the first match, or null when no debug information is loaded.
// Functions without a name are passed over because strcmp needs a real string. The pointer refers
// to the loaded information, not to a copy.
const DebugFunction* function(const char* name) {
    const DebugInformation* info = elfDebugInformation();
    if (!info) return nullptr;
    for (const auto& unit : info->units)
        for (const DebugFunction& f : unit->functions)
            if (f.name && std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

class ElfDebug : public ::testing::Test {
protected:
    void SetUp() override { resetHeadlessShell(); }
    void TearDown() override {
        gbaShutDown();
        // Tests compare this global after loading, so it goes back to the cartridge value and one
        // test's multiboot image can't colour the next.
        multibootImage = 0;
    }
    // Gives -1 when detection reports another kind of image, otherwise the byte count from
    // gbaLoadRom. The machine is started only for a positive count, since a refused file leaves no
    // memory blocks to map.
    int load(const char* name) {
        const std::string path = fixturePath(name);
        if (detectImageKind(path.c_str()) != 0) return -1;
        const int size = gbaLoadRom(path.c_str());
        if (size > 0) { // as the front end opens a game: the page map follows the blocks
            gbaInit();
            loadBiosForInit(nullptr, false);
            gbaReset();
        }
        return size;
    }
};

TEST_F(ElfDebug, CartridgeImageLoadsIntoTheRom) {
    const std::vector<u8> elf = readFile(fixturePath("dwarf_cartridge.elf"));
    const std::vector<u8> image = readFile(fixturePath("dwarf_cartridge.bin"));
    // An empty reference image would let the memcmp below pass without comparing anything.
    ASSERT_FALSE(image.empty());
    const int size = load("dwarf_cartridge.elf");
    EXPECT_EQ(size, int(bytesToCopy(elf, 0x08000000, 0x09FFFFFF)));
    EXPECT_EQ(multibootImage, 0);
    ASSERT_NE(romBuffer, nullptr);
    // The data section lies past the count of bytes copied: the unused-ROM fill starts
    // after it, and the gap before it reads zeros.
    EXPECT_EQ(std::memcmp(romBuffer, image.data(), image.size()), 0);
    // Past the image, a halfword is expected to hold its own offset divided by two, cut to 16
    // bits. With an image of 0x101 bytes the read is at offset 0x102 and must give 0x81; an odd
    // image size keeps that read on an even offset.
    EXPECT_EQ(readLe16(romBuffer + image.size() + 1), u16((image.size() + 1) / 2));
}

TEST_F(ElfDebug, MultibootImageLoadsIntoWorkRam) {
    const std::vector<u8> elf = readFile(fixturePath("dwarf_multiboot.elf"));
    const std::vector<u8> image = readFile(fixturePath("dwarf_multiboot.bin"));
    const int size = load("dwarf_multiboot.elf");
    EXPECT_EQ(size, int(bytesToCopy(elf, 0x02000000, 0x0203FFFF)));
    EXPECT_EQ(multibootImage, 1);
    EXPECT_EQ(std::memcmp(wramBuffer, image.data(), image.size()), 0);
    // Names must also resolve for code linked into work RAM, not just for ROM addresses.
    EXPECT_STREQ(describeCodeAddress(function("main")->lowPc + 4), "main+4");
}

TEST_F(ElfDebug, CodeAddressesAreNamed) {
    ASSERT_GT(load("dwarf_cartridge.elf"), 0);
    const DebugFunction* mainFn = function("main");
    const DebugFunction* helperFn = function("helper");
    ASSERT_TRUE(mainFn && helperFn);
    // The debug information and the symbol table are separate sources, and both must place main at
    // the same address.
    EXPECT_EQ(mainFn->lowPc, symbol("main")->value);
    EXPECT_TRUE(mainFn->external);
    EXPECT_FALSE(helperFn->external);
    EXPECT_STREQ(describeCodeAddress(mainFn->lowPc), "main");
    EXPECT_STREQ(describeCodeAddress(mainFn->lowPc + 4), "main+4");
    EXPECT_STREQ(describeCodeAddress(mainFn->lowPc + 16), "main+16");
    EXPECT_STREQ(describeCodeAddress(helperFn->lowPc + 2), "helper+2");
    // Outside every function of the units: the symbols (a label names only itself).
    EXPECT_STREQ(describeCodeAddress(0x08000000), "_start");
    // Four bytes past _start yields an empty string because a label covers no range. The array
    // table spans 16 bytes, so an offset of 8 still falls inside it and is named.
    EXPECT_STREQ(describeCodeAddress(0x08000004), "");
    EXPECT_STREQ(describeCodeAddress(symbol("counter")->value), "counter");
    EXPECT_STREQ(describeCodeAddress(symbol("table")->value + 8), "table+8");
    EXPECT_STREQ(describeCodeAddress(0x0A000000), "");
    // The Thumb listing names the targets of its calls.
    const u32 thumbStart = symbol("thumb_start")->value;
    char line[kDisasmLineSize];
    // A Thumb bl is a pair of halfwords, so the disassembler must report 4 bytes consumed rather
    // than 2.
    EXPECT_EQ(disassembleThumb(thumbStart, line), 4);
    char expected[kDisasmLineSize];
    std::snprintf(expected, sizeof expected, "bl $%08x (main)", mainFn->lowPc);
    EXPECT_NE(std::strstr(line, expected), nullptr) << line;
    bool callsHelper = false;
    // Stepping by 2 also decodes the second half of each bl on its own. That doesn't matter here,
    // as one line naming helper is enough.
    for (u32 a = mainFn->lowPc; a < mainFn->highPc; a += 2) {
        disassembleThumb(a, line);
        if (std::strstr(line, " (helper)")) callsHelper = true;
    }
    EXPECT_TRUE(callsHelper);
}

TEST_F(ElfDebug, DebugInformationIsRead) {
    ASSERT_GT(load("dwarf_cartridge.elf"), 0);
    const DebugInformation* info = elfDebugInformation();
    ASSERT_NE(info, nullptr);
    const DebugUnit* unit = findDebugUnitForAddress(function("main")->lowPc);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->name, nullptr);
    EXPECT_NE(std::strstr(unit->name, "dwarf_fixture.c"), nullptr);
    EXPECT_TRUE(unit->hasLineInfo);
    EXPECT_FALSE(unit->lines.empty());
    for (const DebugLineRow& row : unit->lines) {
        // Rows with address zero are not checked. The row's file is compared as a bare name, while
        // the unit's name above is matched as a substring because it may carry a directory.
        if (row.address) {
            EXPECT_STREQ(row.file, "dwarf_fixture.c");
        }
    }
    ASSERT_NE(unit->ranges, nullptr);
    EXPECT_FALSE(unit->ranges->ranges.empty());

    // helper's block-local z starts its scope at the block.
    const DebugFunction* helperFn = function("helper");
    ASSERT_EQ(helperFn->parameters.size(), 1u);
    EXPECT_STREQ(helperFn->parameters[0].name, "x");
    // Variables of nested blocks join the function's own in one flat list, which is why z is found
    // at index 1.
    ASSERT_EQ(helperFn->locals.size(), 2u);
    EXPECT_STREQ(helperFn->locals[1].name, "z");
    EXPECT_NE(helperFn->locals[1].startScope, 0u);
    EXPECT_EQ(helperFn->returnType->kind, DebugTypeKind::Base);
    EXPECT_EQ(helperFn->returnType->size, 4u);

    const DebugVariable* nodes = nullptr;
    const DebugVariable* table = nullptr;
    const DebugVariable* favourite = nullptr;
    for (const DebugVariable& v : unit->variables) {
        // A variable may lack a name, and strcmp on a null pointer is undefined.
        if (!v.name) continue;
        if (!std::strcmp(v.name, "nodes")) nodes = &v;
        if (!std::strcmp(v.name, "table")) table = &v;
        if (!std::strcmp(v.name, "favourite")) favourite = &v;
    }
    ASSERT_TRUE(nodes && table && favourite);
    // An array of a structure whose first member points back to the structure itself.
    ASSERT_EQ(nodes->type->kind, DebugTypeKind::Array);
    const DebugType* node = nodes->type->target;
    ASSERT_EQ(node->kind, DebugTypeKind::Structure);
    EXPECT_STREQ(node->name, "node_t"); // the typedef's name replaces the structure's
    EXPECT_EQ(node->size, 8u);
    // Three elements of 8 bytes each.
    EXPECT_EQ(nodes->type->size, 24u);
    ASSERT_EQ(node->members.size(), 2u);
    EXPECT_STREQ(node->members[0].name, "next");
    EXPECT_EQ(node->members[0].type->kind, DebugTypeKind::Pointer);
    // The comparison is by pointer: the member's target is the very same type object, not an equal
    // copy. Type graphs can therefore contain cycles, and code that walks them must not follow
    // targets without a limit.
    EXPECT_EQ(node->members[0].type->target, node);
    ASSERT_EQ(table->type->dimensions.size(), 1u);
    // A dimension is the number of elements, not the highest index: 4 elements fill the 16 bytes.
    EXPECT_EQ(table->type->dimensions[0], 4u);
    EXPECT_EQ(table->type->size, 16u);
    ASSERT_EQ(favourite->type->kind, DebugTypeKind::Enumeration);
    ASSERT_EQ(favourite->type->enumerators.size(), 2u);
    EXPECT_STREQ(favourite->type->enumerators[1].name, "GREEN");
    // The value 5 at index 1 shows that enumerator values are read from the data and not derived
    // from position.
    EXPECT_EQ(favourite->type->enumerators[1].value, 5);

    // Frame records: one description per function of the C unit.
    int described = 0;
    for (const FrameFde& fde : info->fdes)
        if (fde.initialLocation == helperFn->lowPc ||
            fde.initialLocation == function("main")->lowPc)
            described++;
    // A missing record would give 1 and a duplicate would give 3 or more, so the exact count
    // catches both.
    EXPECT_EQ(described, 2);
}

TEST(DebugNumbers, Leb128) {
    struct Case {
        std::vector<u8> bytes;
        u32 unsignedValue;
        s32 signedValue;
        int count;
    };
    // Each byte adds 7 bits, lowest first: E5 8E 26 is 0x65 + (0x0E << 7) + (0x26 << 14) = 624485.
    // For signed values, bit 6 of the last byte is the sign: C0 BB 78 gives 1973696 unsigned, and
    // subtracting 2^21 gives -123456.
    const Case cases[] = {
        {{0x02}, 2, 2, 1},
        {{0x7F}, 127, -1, 1},
        {{0x80, 0x01}, 128, 128, 2},
        {{0xE5, 0x8E, 0x26}, 624485, 624485, 3},
        {{0xC0, 0xBB, 0x78}, 0x1E1DC0, -123456, 3},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF, -1, 5},
        {{0x80, 0x80}, 0, 0, 2}, // cut short at the end of the data
    };
    for (const Case& c : cases) {
        int n = 0;
        const u8* end = c.bytes.data() + c.bytes.size();
        EXPECT_EQ(readUleb128(c.bytes.data(), end, &n), c.unsignedValue);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(readSleb128(c.bytes.data(), end, &n), c.signedValue);
    }
}

// Truncated and corrupted copies of the fixture load or are refused, never reading or
// writing outside their buffers (the sanitizer build checks every access).
TEST_F(ElfDebug, DamagedFilesAreReadSafely) {
    const std::vector<u8> elf = readFile(fixturePath("dwarf_cartridge.elf"));
    // The loop calls loadElfFile directly, so this intact load first sets up the machine that the
    // damaged copies are loaded into.
    ASSERT_GT(load("dwarf_cartridge.elf"), 0);
    // A fixed seed makes a failing round repeatable. It must not be zero, because this
    // shift-and-xor generator would then return zero forever.
    u32 seed = 0x2545F491;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    // Debug sections start after the loaded data; most damage goes there.
    const u32 debugStart = 0x1000;
    const QuietStandardError quiet;
    for (int round = 0; round < 400; round++) {
        std::vector<u8> bad = elf;
        // Every fifth round shortens the file; the others make 1 to 16 edits. Round 6, for
        // example, flips single bits anywhere in the file, headers included, while round 7
        // overwrites whole bytes beyond debugStart.
        if (round % 5 == 0) {
            bad.resize(next() % bad.size());
        } else {
            const int flips = 1 + int(next() % 16);
            for (int i = 0; i < flips; i++) {
                const u32 at = round % 3 == 0 ? next() % u32(bad.size())
                                              : debugStart + next() % u32(bad.size() - debugStart);
                bad[at] = u8(round % 2 ? next() : bad[at] ^ (1u << (next() % 8)));
            }
        }
        // The stream reads directly from the vector's memory, so bad must stay alive and keep its
        // size while the loader uses it.
        std::FILE* f = fmemopen(bad.data(), bad.size(), "rb");
        ASSERT_TRUE(f);
        int size = 0;
        if (loadElfFile("damaged.elf", &size, f)) {
            // Covers 128 halfword addresses. The length limit shows that names taken from damaged
            // tables still end in a terminator.
            for (u32 a = 0x08000000; a < 0x08000100; a += 2)
                ASSERT_LT(std::strlen(describeCodeAddress(a)), 256u);
            findDebugUnitForAddress(0x08000040);
        }
    }
    freeElfDebugData();
    freeElfDebugData(); // harmless when nothing is loaded
}

} // namespace
