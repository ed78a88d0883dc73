#pragma once

// State streams and variable tables.

#include <array>
#include <cstddef>

#include "gba/machine_ops.h"
#include "gba/types.h"

// One variable of a state table: its bytes are written back to back in table order, in
// the machine's (little-endian) byte order. A table ends with the entry whose pointer is
// null.
struct StateVariable {
    void* pointer;
    s32 size;
};

// Byte total of a table, so each unit can pin its format with a static_assert. It stops
// at the end entry's zero size: whether the address of another unit's global is null is
// no constant expression under the null-pointer sanitizer.
constexpr int stateTableBytes(const StateVariable* table) {
    int total = 0;
    for (; table->size; ++table)
        total += table->size;
    return total;
}

// A table assembled from parts (arrays without an end entry), with the end entry appended:
// units whose state blocks store the same run of variables build their tables from it.
template <std::size_t... N>
constexpr std::array<StateVariable, (N + ... + 0) + 1>
joinStateTables(const std::array<StateVariable, N>&... parts) {
    std::array<StateVariable, (N + ... + 0) + 1> table{};
    std::size_t at = 0;
    auto append = [&](const auto& part) {
        for (const StateVariable& v : part)
            table[at++] = v;
    };
    (append(parts), ...);
    table[at] = {nullptr, 0};
    return table;
}

// Entries of a table before its end entry, for the same static_asserts.
constexpr int stateTableEntries(const StateVariable* table) {
    int n = 0;
    for (; table->size; ++table)
        n++;
    return n;
}

// The five operations of one kind of stream, over its own handle. A stream carries the
// set it was opened with, so a nested state operation cannot change an outer one's.
struct StateStreamOps {
    int (*stateStreamWrite)(void* handle, const void* data, int count);
    // Bytes read: 0 at the end, negative on error.
    int (*stateStreamRead)(void* handle, void* data, int count);
    int (*stateStreamClose)(void* handle);
    // Origin 1 is the current position. Null for memory images, which cannot seek.
    long (*stateStreamSeek)(void* handle, long offset, int origin);
    // Gzip files: position in the uncompressed data. Memory images: compressed bytes
    // stored in (or consumed from) the buffer so far.
    long (*stateStreamTell)(void* handle);
};

// Each open returns null when the file, descriptor or buffer cannot be opened. Modes are
// zlib's ("rb", "wb") for the two gzip forms and "r"/"w" for memory images.
StateStream openGzipStateStream(const char* path, const char* mode);
// The stream owns the descriptor from then on: closing the stream closes it. A
// descriptor of -1 gives no stream.
StateStream openGzipStateStreamFd(int fd, const char* mode);
StateStream openRamStateStream(u8* buffer, int size, const char* mode);
// A stream over a caller's own handle and operations (closing it calls their close).
StateStream openCustomStateStream(const StateStreamOps* ops, void* handle, const char* mode);
// A read-only stream over plain (uncompressed) bytes, for the state readers and for tests;
// the bytes must outlive the stream. Closing it frees only the stream.
StateStream openPlainStateStream(const u8* data, int size);

// A short read, a short write, a failed seek or a failed close is remembered by the
// stream: callers test it rather than loading half a state or reporting a truncated file
// as saved. A null stream counts as failed.
bool streamFailed(StateStream stream);

// The operations of the stream; every one accepts a null stream (reads give nothing,
// writes store nothing, results are negative).
int streamWrite(StateStream stream, const void* data, int count);
int streamRead(StateStream stream, void* data, int count);
// Frees the stream. Negative when the close failed or the stream had failed before; a
// stream opened for reading that was read to its end also fails here when the data's
// check value does not match.
int streamClose(StateStream stream);
int streamTell(StateStream stream);
// Forward over count bytes; memory images read and discard them, having no seek.
void streamSkip(StateStream stream, int count);
void writeStreamInt(StateStream stream, s32 value);
// Bytes that could not be read stay 0 (so the end of the stream gives 0).
s32 readStreamInt(StateStream stream);

// Whole tables; a short read leaves the rest of the table unchanged.
void writeVariableList(StateStream stream, const StateVariable* table);
void readVariableList(StateStream stream, const StateVariable* table);
void skipVariableList(StateStream stream, const StateVariable* table);

// zlib's gzwrite in the form of the write operation.
int gzStreamWrite(void* file, const void* data, int count);
