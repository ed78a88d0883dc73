// File helpers and entry points the state and battery code of both machines share.

#include "gba/state_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <zlib.h>

#include "gba/ram_gzip_stream.h"
#include "services/shell_services.h"

namespace {

// Reads through read(to, count) to a clean end (a result of 0); false on an error
// (a negative result) or once more than maxBytes have arrived.
template <class Read> bool readWhole(ByteBuffer& bytes, int maxBytes, Read read) {
    for (;;) {
        if (bytes.size > maxBytes || !bytes.reserve(bytes.size + 65536)) return false;
        const int n = read(bytes.data + bytes.size, 65536);
        if (n <= 0) return n == 0;
        bytes.size += n;
    }
}

} // namespace

bool ByteBuffer::reserve(int total) {
    if (total <= capacity) return true;
    int grown = capacity ? capacity : 65536;
    while (grown < total)
        grown = grown > (1 << 29) ? total : grown * 2;
    u8* p = static_cast<u8*>(std::realloc(data, size_t(grown)));
    if (!p) return false;
    data = p;
    capacity = grown;
    return true;
}

std::string temporaryNameFor(const char* path) {
    for (unsigned counter = 1;; counter++) {
        std::string name = std::string(path) + ".tmp" + std::to_string(counter);
        std::error_code error;
        if (!std::filesystem::exists(name, error)) return name;
    }
}

bool replaceWith(const std::string& temporary, const char* path) {
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (!error) return true;
    std::filesystem::remove(temporary, error);
    return false;
}

WholeRead readGzipFileWhole(const char* path, ByteBuffer& bytes, int maxBytes) {
    gzFile file = gzopen(path, "rb");
    if (!file) return WholeRead::NotOpened;
    bool complete =
        readWhole(bytes, maxBytes, [file](u8* to, int n) { return gzread(file, to, unsigned(n)); });
    if (gzclose(file) != Z_OK) complete = false;
    return complete ? WholeRead::Complete : WholeRead::Incomplete;
}

WholeRead readRamImageWhole(u8* buffer, int size, ByteBuffer& bytes, int maxBytes) {
    RamGzipStream* stream = ramGzipOpen(buffer, size, "r");
    if (!stream) return WholeRead::NotOpened;
    bool complete =
        readWhole(bytes, maxBytes, [stream](u8* to, int n) { return ramGzipRead(stream, to, n); });
    if (ramGzipClose(stream) < 0) complete = false;
    return complete ? WholeRead::Complete : WholeRead::Incomplete;
}

bool writeFileReplacing(const char* path, const u8* data, int size) {
    if (!path || size < 0) return false;
    const std::string temporary = temporaryNameFor(path);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size_t(size), f) == size_t(size);
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
        return false;
    }
    return replaceWith(temporary, path);
}

// ---- The state entry points -------------------------------------------------------------

namespace {

bool loadFromPlainBytes(const StateFormat& format, const ByteBuffer& bytes) {
    StateStream plain = openPlainStateStream(bytes.data, bytes.size);
    if (!plain) return false;
    const bool ok = format.read(plain);
    streamClose(plain);
    return ok;
}

} // namespace

void reportDamagedState(const char* what) {
    showErrorBox(0, "Save state is damaged (%s).", what);
}

void reportStateBiosMismatch(bool biosFileInUseNow) {
    if (biosFileInUseNow)
        showErrorBox(3, "Save game is not using the BIOS file");
    else
        showErrorBox(4, "Save game is using the BIOS file");
}

void reportUnreadableState(const ByteBuffer& bytes, int versionErrorId) {
    if (bytes.size < 4)
        showErrorBox(versionErrorId, "Unsupported Zub save game version %d", 0);
    else
        reportDamagedState("truncated or corrupt");
}

bool loadStateFile(const StateFormat& format, const char* path) {
    if (!path) return false;
    ByteBuffer bytes;
    const WholeRead read = readGzipFileWhole(path, bytes, format.maxBytes);
    if (read == WholeRead::NotOpened) return false;
    if (read == WholeRead::Incomplete) {
        reportUnreadableState(bytes, format.versionErrorId);
        return false;
    }
    return loadFromPlainBytes(format, bytes);
}

bool saveStateFile(const StateFormat& format, const char* path) {
    if (!path) return false;
    const std::string temporary = temporaryNameFor(path);
    StateStream stream = openGzipStateStream(temporary.c_str(), "wb");
    bool saved = false;
    if (stream) {
        const bool written = format.write(stream);
        const bool closed = streamClose(stream) >= 0;
        saved = written && closed && replaceWith(temporary, path);
        if (!saved) {
            std::error_code error;
            std::filesystem::remove(temporary, error);
        }
    }
    if (!saved && format.reportFailedSave) showErrorBox(16, "Error creating file %s", path);
    return saved;
}

bool loadStateFromMemory(const StateFormat& format, u8* buffer, int size) {
    ByteBuffer bytes;
    const WholeRead read = readRamImageWhole(buffer, size, bytes, format.maxBytes);
    if (read == WholeRead::NotOpened) {
        if (format.reportUnopenedImage)
            showErrorBox(format.versionErrorId, "Unsupported Zub save game version %d", 0);
        return false;
    }
    if (read == WholeRead::Incomplete) {
        reportUnreadableState(bytes, format.versionErrorId);
        return false;
    }
    return loadFromPlainBytes(format, bytes);
}

bool saveStateToMemory(const StateFormat& format, u8* buffer, int size) {
    StateStream stream = openRamStateStream(buffer, size, "w");
    if (!stream) return false;
    bool ok = format.write(stream);
    // The 8-byte head of the image must fit with the payload.
    if (streamTell(stream) + kRamStateHeaderSize >= size) ok = false;
    if (streamClose(stream) < 0) ok = false;
    return ok;
}
