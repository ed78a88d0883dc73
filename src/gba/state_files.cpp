#include "gba/state_files.h"

#include <filesystem>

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
