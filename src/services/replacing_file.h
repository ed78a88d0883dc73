#pragma once

// Writing a file so that the old one stays until the new one is complete.

#include <cstddef>
#include <cstdio>
#include <string>

// Writes the file a path names through a temporary file beside it, renamed over it only
// once every byte was written, flushed and synced. Where the path is a symbolic link the
// file replaced is the link's target (the link stays); the old file's permission bits (and,
// where allowed, its owner) carry over. A device or a FIFO at the path is written in place:
// a rename would put a regular file where the node was.
//
// Nothing is replaced unless commit succeeds; destroying an uncommitted writer removes its
// temporary file. One writer writes one file.
class ReplacingFile {
public:
    // Opens a stdio stream with mode (as std::fopen) on the file a real open would create.
    // Tests put a file layer here that fails the way a full disk does.
    using Opener = std::FILE* (*)(const char* path, const char* mode);

    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { abandon(); }

    // Starts writing in place of path ("wb", or "wb+" to read back what was written); null
    // (with error() telling why) when the file cannot be created. Any earlier file of this
    // writer is abandoned first.
    std::FILE* open(const char* path, const char* mode = "wb", Opener opener = nullptr);
    std::FILE* file() const { return stream; }
    // The name written now: the temporary file, or the target itself when written in place.
    const std::string& writtenName() const { return written; }
    // The file replaced (the end of a chain of symbolic links).
    const std::string& targetName() const { return target; }

    // Flushes and syncs, then renames the written file over the target. With keepOpen the
    // stream stays open on the new file for the caller, who takes it with release();
    // otherwise it is closed first, a failed close failing the commit. On failure the
    // temporary file is gone and the target is as it was.
    bool commit(bool keepOpen = false);
    // The stream of a committed writer, now the caller's to close.
    std::FILE* release();
    // Closes and removes what was written; the target is as it was. Written in place, the
    // target keeps what reached it.
    void abandon();
    // The error number (errno) of the last failure, EIO where the system gave none.
    int error() const { return lastError; }

private:
    bool fail(int error);
    std::FILE* stream = nullptr;
    std::string written;
    std::string target;
    bool inPlace = false;
    bool committed = false;
    int lastError = 0;
};

// Writes size bytes to path with a ReplacingFile; false (with the target untouched and
// errno telling why) on any failure.
bool writeFileReplacing(const char* path, const void* data, size_t size);

// The first free name of "<path>.bak", "<path>.1.bak", "<path>.2.bak", ...; empty when
// none is free.
std::string freeBackupName(const std::string& path);
// Copies the regular file at path to its free backup name (the copy keeps the file's
// permission bits) and returns that name; empty when there is no such file or the copy
// failed.
std::string keepBackupCopy(const std::string& path);
