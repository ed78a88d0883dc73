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

// The outcome of reading a whole state input before any of it is applied.
enum class WholeRead {
    Complete,   // every byte, and the check value matched
    NotOpened,  // the file or image could not be opened
    Incomplete, // an error, a cut stream or a bad check value; bytes holds what arrived
};
// Reads a whole gzip file through zlib itself: only gzclose tells a cut file from a whole one.
WholeRead readGzipFileWhole(const char* path, ByteBuffer& bytes, int maxBytes);
// Reads a whole in-memory gzip image (RamStateImage).
WholeRead readRamImageWhole(u8* buffer, int size, ByteBuffer& bytes, int maxBytes);

// A name next to path that no file has yet, to write before renaming over path.
std::string temporaryNameFor(const char* path);
// Renames temporary over path; on failure removes temporary and returns false.
bool replaceWith(const std::string& temporary, const char* path);
