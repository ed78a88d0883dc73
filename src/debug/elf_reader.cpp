#include "debug/elf_reader.h"

#include <cstring>
#include <new>

#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "services/shell_services.h"

namespace {

// The whole file, kept for the debug information readers.
u8* elfImage = nullptr; // not saved: debug data of the loaded image
long elfImageSize = 0;  // not saved: as elfImage

constexpr u16 kElfMachineArm = 40;
constexpr u32 kProgramLoad = 1;

u16 le16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}
u32 le32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

bool isArmExecutable(const u8* image, long size) {
    return size >= 52 &&
           std::memcmp(image,
                       "\x7F"
                       "ELF",
                       4) == 0 &&
           image[4] == 1 /* 32-bit */ && image[5] == 1 /* little-endian */ &&
           le16(image + 18) == kElfMachineArm;
}

// Copies one loadable segment into work RAM or the ROM; a segment that does not lie
// wholly inside one of them is refused rather than written past its block.
bool placeSegment(u32 address, const u8* data, u32 fileSize, u32 memorySize, int* size) {
    u8* block;
    u32 base, limit;
    if (address >= 0x02000000 && address < 0x02000000 + kWramSize) {
        block = wramBuffer;
        base = 0x02000000;
        limit = kWramSize;
    } else if (address >= 0x08000000 && address < 0x08000000 + kRomSize) {
        block = romBuffer;
        base = 0x08000000;
        limit = kRomSize;
    } else {
        return false;
    }
    const u32 offset = address - base;
    if (fileSize > memorySize || memorySize > limit - offset) return false;
    // Segments may overlap, but together they never exceed what the machine holds; the
    // bound also keeps the loaded size from overflowing.
    if (s64(*size) + memorySize > s64(kRomSize) + kWramSize) return false;
    std::memcpy(block + offset, data, fileSize);
    std::memset(block + offset + fileSize, 0, memorySize - fileSize);
    *size += int(memorySize);
    return true;
}

} // namespace

bool loadElfFile(const char* path, int* size, std::FILE* file) {
    freeElfDebugData();
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    u8* image = fileSize > 0 ? new (std::nothrow) u8[size_t(fileSize)] : nullptr;
    const bool read = image && std::fread(image, 1, size_t(fileSize), file) == size_t(fileSize);
    std::fclose(file);
    if (!read || !isArmExecutable(image, fileSize)) {
        delete[] image;
        showErrorBox(0, "Not a valid ELF file %s", path);
        return false;
    }
    const u32 entry = le32(image + 24);
    const u32 phOffset = le32(image + 28);
    const u16 phSize = le16(image + 42);
    const u16 phCount = le16(image + 44);
    if (phSize < 32 || u64(phOffset) + u64(phSize) * phCount > u64(fileSize)) {
        delete[] image;
        showErrorBox(0, "Not a valid ELF file %s", path);
        return false;
    }
    multibootImage = entry == 0x02000000;
    const int sizeBefore = *size;
    for (u16 i = 0; i < phCount; i++) {
        const u8* ph = image + phOffset + u32(i) * phSize;
        if (le32(ph) != kProgramLoad) continue;
        const u32 offset = le32(ph + 4);
        const u32 address = le32(ph + 12); // physical address: where the image is loaded
        const u32 inFile = le32(ph + 16);
        const u32 inMemory = le32(ph + 20);
        if (u64(offset) + inFile > u64(fileSize) ||
            !placeSegment(address, image + offset, inFile, inMemory, size)) {
            delete[] image;
            showErrorBox(0, "Not a valid ELF file %s", path);
            return false;
        }
    }
    if (*size == sizeBefore) {
        delete[] image;
        showErrorBox(0, "No loadable segment in ELF file %s", path);
        return false;
    }
    elfImage = image;
    elfImageSize = fileSize;
    return true;
}

void freeElfDebugData() {
    delete[] elfImage;
    elfImage = nullptr;
    elfImageSize = 0;
}
