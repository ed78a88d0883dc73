// GameShark snapshots: import and export.

#include "gba/shark_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gba/backup_memory.h"
#include "gba/flash.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/state_files.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"

namespace {

// Exports the save memory in flashBuffer to a GameShark snapshot file and imports it again. The
// file holds the magic, a platform word, three length-prefixed texts, the payload size, the
// payload and a checksum, with integers in little-endian order. The payload is a short game record
// taken from the cartridge header, followed by the save data. Import walks the same order up to
// the save data and compares the record's title with the loaded game. It changes flashBuffer only
// after reading everything it needs, then resets the machine.
constexpr char kMagic[] = "SharkPortSave";
constexpr int kMagicBytes = 13;
constexpr s32 kPlatform = 0x000F0000;

bool writeInt(std::FILE* f, s32 value) {
    u8 bytes[4];
    writeLe32(bytes, u32(value));
    return std::fwrite(bytes, 1, 4, f) == 4;
}

bool readInt(std::FILE* f, s32& value) {
    u8 bytes[4];
    if (std::fread(bytes, 1, 4, f) != 4) return false;
    value = s32(readLe32(bytes));
    return true;
}

bool writeText(std::FILE* f, const char* text) {
    // A null text is stored as length 0. fwrite then writes nothing and returns 0, which equals n.
    const size_t n = text ? std::strlen(text) : 0;
    return writeInt(f, s32(n)) && std::fwrite(text, 1, n, f) == n;
}

// Skips a length-prefixed field; refuses lengths no snapshot writer produces.
bool skipText(std::FILE* f, int limit) {
    s32 n;
    // A negative length would seek backwards. Seeking past the end can succeed, so a file that is
    // cut short shows up at the next read.
    if (!readInt(f, n) || n < 0 || n > limit) return false;
    return std::fseek(f, n, SEEK_CUR) == 0;
}

// Bytes below 0x20 or from 0x80 up count as blanks when titles are compared.
void printableTitle(const u8* bytes, char* out) {
    // Both titles pass through here before the comparison, so zero padding on one side matches
    // spaces on the other.
    for (int i = 0; i < 16; i++)
        out[i] = bytes[i] < 0x20 || bytes[i] >= 0x80 ? ' ' : char(bytes[i]);
    out[16] = 0;
}

} // namespace

u32 sharkChecksum(const u8* payload, int size) {
    u32 c = 0;
    for (int i = 0; i < size; i++) {
        // The byte 0xFF is added as minus 1. For the bytes 01 02 the sum is first 1, then 1 + (2
        // << 1) = 5.
        const u32 b = u32(s32(s8(payload[i])));
        c += b << (c % 24);
    }
    return c;
}

bool gbaExportSharkSnapshot(const char* path, const char* title, const char* description,
                            const char* notes) {
    if (!path || !romBuffer) return false;
    // Written beside the target and renamed over it once complete: a failed export never
    // leaves a broken snapshot where a good one was.
    ReplacingFile out;
    std::FILE* f = out.open(path);
    if (!f) {
        showErrorBox(6, "Cannot open file %s", path);
        return false;
    }
    // Only flash set to the full buffer size exports all of it; other save types export
    // kFlashBankSize bytes.
    const int saveSize = resolvedSaveType == SAVE_FLASH && flashCapacity == kFlashBufferSize
                             ? kFlashBufferSize
                             : kFlashBankSize;
    const int payloadSize = kSharkGameRecordBytes + saveSize;
    // The zero fill matters: bytes 21 to 27 of the game record are not set below but are written
    // and counted in the checksum.
    u8* payload = static_cast<u8*>(std::calloc(size_t(payloadSize), 1));
    bool ok = payload != nullptr;
    if (ok) {
        std::memcpy(payload, romBuffer + 0xA0, 16);
        payload[16] = romBuffer[0xBE];
        payload[17] = romBuffer[0xBF];
        payload[18] = romBuffer[0xBD];
        payload[19] = romBuffer[0xB0];
        payload[20] = 1;
        std::memcpy(payload + kSharkGameRecordBytes, flashBuffer, size_t(saveSize));
        // The chain stops at the first failed write, so commit is reached only when every field
        // was written.
        ok = writeInt(f, kMagicBytes) && std::fwrite(kMagic, 1, kMagicBytes, f) == kMagicBytes &&
             writeInt(f, kPlatform) && writeText(f, title) && writeText(f, description) &&
             writeText(f, notes) && writeInt(f, payloadSize) &&
             std::fwrite(payload, 1, size_t(payloadSize), f) == size_t(payloadSize) &&
             writeInt(f, s32(sharkChecksum(payload, payloadSize)));
    }
    std::free(payload);
    return ok && out.commit();
}

bool gbaImportSharkSnapshot(const char* path) {
    if (!path || !romBuffer) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        showErrorBox(6, "Cannot open file %s", path);
        return false;
    }
    s32 payloadSize = 0;
    u8 record[kSharkGameRecordBytes];
    bool ok = skipText(f, 64) && std::fseek(f, 4, SEEK_CUR) == 0 &&
              skipText(f, kSharkMaxTextBytes) && skipText(f, kSharkMaxTextBytes) &&
              skipText(f, kSharkMaxTextBytes) && readInt(f, payloadSize);
    if (!ok) {
        std::fclose(f);
        showErrorBox(35, "Unsupported snapshot file %s", path);
        return false;
    }
    // The first 16 bytes of the record are enough to compare titles. The other 12 are read later,
    // together with the save data.
    if (std::fread(record, 1, 16, f) != 16) {
        std::fclose(f);
        return false;
    }
    char snapshotTitle[17];
    char romTitle[17];
    printableTitle(record, snapshotTitle);
    printableTitle(romBuffer + 0xA0, romTitle);
    if (std::strcmp(snapshotTitle, romTitle) != 0) {
        showErrorBox(34, "Cannot import snapshot for %s. Current game is %s", snapshotTitle,
                     romTitle);
        std::fclose(f);
        return false;
    }
    const s32 saveSize = payloadSize - kSharkGameRecordBytes;
    // This range bounds both the allocation and the copy into flashBuffer. A save smaller than the
    // buffer leaves the rest of flashBuffer unchanged.
    if (saveSize < kFlashBankSize || saveSize > kFlashBufferSize) {
        std::fclose(f);
        showErrorBox(35, "Unsupported snapshot file %s", path);
        return false;
    }
    // The rest of the game record, then the save data into a buffer of its own: the
    // save memory changes only once all of it was read.
    u8* data = static_cast<u8*>(std::malloc(size_t(saveSize)));
    ok = data && std::fread(record + 16, 1, 12, f) == 12 &&
         std::fread(data, 1, size_t(saveSize), f) == size_t(saveSize);
    std::fclose(f);
    if (ok) std::memcpy(flashBuffer, data, size_t(saveSize));
    std::free(data);
    if (!ok) return false;
    // The reset comes after the copy, so the game starts up with the imported save.
    gbaReset();
    return true;
}
