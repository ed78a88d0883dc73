#pragma once

// File helpers the state and battery code of both machines share: whole-input reads
// before anything is applied, and writes that replace a file only once complete.

#include <cstdlib>
#include <string>

#include "gba/types.h"

// A growing heap buffer that never throws.
struct ByteBuffer {
    u8* data = nullptr;
    int size = 0;
    int capacity = 0;
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { std::free(data); }
    bool reserve(int total);
};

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

// A name next to path that no file has yet, to write before renaming over path.
std::string temporaryNameFor(const char* path);
// Renames temporary over path; on failure removes temporary and returns false.
bool replaceWith(const std::string& temporary, const char* path);
