#include "gba/state_files.h"

#include <filesystem>

#include <zlib.h>

#include "gba/ram_gzip_stream.h"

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
