#pragma once

// File helpers the state and battery code of both machines share: whole-input reads
// before anything is applied, and writes that replace a file only once complete.

#include <cstdlib>
#include <string>

#include "gba/machine_ops.h"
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

// Replacing a file writes a temporary file and renames it over the file only once it is
// complete. Where path is a symbolic link the file replaced is the link's target (the link
// stays, and the file it names is the one written), and the old file's permission bits
// carry over to the new one.

// Creates an empty temporary file beside the file path names, with the old file's
// permission bits from the start, and returns its name (for the caller to write).
std::string temporaryNameFor(const char* path);
// Renames temporary over the file path names; on failure removes temporary and returns
// false (with errno telling why).
bool replaceWith(const std::string& temporary, const char* path);
// A state file written by write into a temporary file and renamed over path; on any
// failure path stays as it was and the message names it and the system's reason.
bool writeStateFileReplacing(const char* path, bool (*write)(StateStream));
// Reads the whole gzip state file at path for a load. A file that cannot be a state is
// refused here, with a message naming it and why: one that cannot be opened (the
// system's reason), a folder, an empty file, one of nothing but zero bytes; those come
// back as NotOpened. The machine's loader judges everything else.
WholeRead readStateFileForLoad(const char* path, ByteBuffer& bytes, int maxBytes);
// "path: reason" for a message, the reason from the error number (errno) of the failure.
std::string pathWithReason(const char* path, int error);
