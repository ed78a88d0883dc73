// GBA battery files: loading by the file's size, writing by the game's save type.

#include "gba/battery_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "gba/backup_memory.h"
#include "gba/state_blocks.h"
#include "gba/state_files.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

constexpr int kMessageSlot = 0;
constexpr int kMessageMs = 5000;

// An existing file of another size than size is about to be replaced: a copy of it goes
// to a free backup name first. False (with a message) when the copy cannot be made.
bool keepFileOfAnotherSize(const char* path, int size) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == size) return true;
    const std::string kept = keepBackupCopy(path);
    if (kept.empty()) {
        showErrorBox(0, "The battery file %s (%d bytes) could not be kept: it is not overwritten.",
                     path, int(st.st_size));
        return false;
    }
    const std::string text =
        "Battery file of " + std::to_string(st.st_size) + " bytes kept as " + kept;
    postScreenMessage(kMessageSlot, text.c_str(), kMessageMs);
    return true;
}

} // namespace

u8 gbaBatteryWritesEnabled = 1; // not saved: set by every ROM load

bool gbaLoadBatteryFile(const char* path) {
    if (!path) return false;
    std::FILE* f = std::fopen(path, "rb");
    struct stat st;
    const int why = !f ? errno : (::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) ? EISDIR : 0;
    if (why) {
        if (f) std::fclose(f);
        // No file yet is a new game; a file there that cannot be read is never overwritten.
        if (why == ENOENT) return false;
        showErrorBox(6, "Cannot open file %s", pathWithReason(path, why).c_str());
        gbaBatteryWritesEnabled = 0;
        return false;
    }
    long fileSize = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
    std::rewind(f);
    saveDirtyCounter = 0;
    // The four layouts: EEPROM of 512 bytes or 8 KB, SRAM or flash of 64 KB, flash of 128 KB.
    if (fileSize != 512 && fileSize != kEepromBufferSize && fileSize != kFlashBankSize &&
        fileSize != kFlashBufferSize) {
        std::fclose(f);
        showErrorBox(17,
                     "Battery file's size incompatible with the rom settings %s (%d).\nWarning : "
                     "save of the battery file is now disabled !",
                     path, int(fileSize));
        gbaBatteryWritesEnabled = 0;
        return false;
    }
    const int count = int(fileSize);
    // Read it whole first: a short file must not leave half a battery behind.
    u8* data = static_cast<u8*>(std::malloc(size_t(count)));
    const bool read = data && std::fread(data, 1, size_t(count), f) == size_t(count);
    const int readError = errno;
    std::fclose(f);
    if (!read) {
        std::free(data);
        showErrorBox(6, "Cannot open file %s",
                     pathWithReason(path, data ? readError : ENOMEM).c_str());
        gbaBatteryWritesEnabled = 0;
        return false;
    }
    if (count <= kEepromBufferSize) {
        std::memcpy(eepromBuffer, data, size_t(count));
        markStateBytes(eepromBuffer, u32(count));
    } else {
        // Size the chip first: growing it copies bank 0 over bank 1.
        gbaSetFlashSize(count);
        std::memcpy(flashBuffer, data, size_t(count));
        markStateBytes(flashBuffer, u32(count));
    }
    std::free(data);
    return true;
}

bool gbaSaveBatteryFile(const char* path) {
    if (!path || !gbaBatteryWritesEnabled) return false;
    int type = resolvedSaveType;
    if (type == SAVE_UNKNOWN) {
        if (eepromSeen)
            type = SAVE_EEPROM;
        else if (detectedSaveType == SAVE_SRAM || detectedSaveType == SAVE_FLASH)
            type = detectedSaveType;
        else
            return true; // the game never touched its backup memory
    }
    if (type == SAVE_NONE) return true;
    const u8* data = flashBuffer;
    int size = kFlashBankSize;
    if (type == SAVE_EEPROM) {
        data = eepromBuffer;
        size = eepromSize == kEepromBufferSize ? kEepromBufferSize : 512;
    } else if (type == SAVE_FLASH) {
        size = flashCapacity == kFlashBufferSize ? kFlashBufferSize : kFlashBankSize;
    }
    if (!keepFileOfAnotherSize(path, size)) return false;
    if (!writeFileReplacing(path, data, size_t(size))) {
        showErrorBox(16, "Error creating file %s", pathWithReason(path, errno).c_str());
        return false;
    }
    return true;
}
