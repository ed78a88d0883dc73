// State streams over gzip files, descriptors, memory images and plain bytes.

#include "gba/state_stream.h"

#include <cstring>
#include <new>

#include <zlib.h>

#include "gba/ram_gzip_stream.h"

// Puts one set of calls over different byte sources by pairing a handle with a table of function
// pointers. Each open function passes its handle to wrap, which allocates the pair, and
// streamRead, streamWrite and streamSkip then go through the table. A short count or a failed seek
// sets failed, which nothing here clears, so a caller can run a long series of calls and test once
// at the end. The int and table helpers are built on those three. streamClose comes last, since it
// frees the pair.
struct OpenStateStream {
    const StateStreamOps* ops;
    void* handle;
    u8 reading;
    u8 failed;
};

namespace {

int gzStreamRead(void* file, void* data, int count) {
    return gzread(static_cast<gzFile>(file), data, unsigned(count));
}

int gzStreamClose(void* file) {
    return gzclose(static_cast<gzFile>(file));
}

long gzStreamSeek(void* file, long offset, int origin) {
    return long(gzseek(static_cast<gzFile>(file), z_off_t(offset), origin));
}

long gzStreamTell(void* file) {
    return long(gztell(static_cast<gzFile>(file)));
}

int ramStreamWrite(void* stream, const void* data, int count) {
    return ramGzipWrite(static_cast<RamGzipStream*>(stream), data, count);
}

int ramStreamRead(void* stream, void* data, int count) {
    return ramGzipRead(static_cast<RamGzipStream*>(stream), data, count);
}

int ramStreamClose(void* stream) {
    return ramGzipClose(static_cast<RamGzipStream*>(stream));
}

long ramStreamTell(void* stream) {
    return ramGzipTell(static_cast<RamGzipStream*>(stream));
}

constexpr StateStreamOps kGzipOps = {
    .stateStreamWrite = gzStreamWrite,
    .stateStreamRead = gzStreamRead,
    .stateStreamClose = gzStreamClose,
    .stateStreamSeek = gzStreamSeek,
    .stateStreamTell = gzStreamTell,
};

constexpr StateStreamOps kRamOps = {
    .stateStreamWrite = ramStreamWrite,
    .stateStreamRead = ramStreamRead,
    .stateStreamClose = ramStreamClose,
    .stateStreamSeek = nullptr,
    .stateStreamTell = ramStreamTell,
};

bool modeReads(const char* mode) {
    bool reading = false;
    // The last of r, w and a in the mode wins: "rb" gives true, "wb" false. streamClose uses the
    // result to decide whether to probe for the trailer.
    for (const char* c = mode; *c; ++c) {
        if (*c == 'r') reading = true;
        if (*c == 'w' || *c == 'a') reading = false;
    }
    return reading;
}

// Wraps an open handle; closes it again when the wrapper cannot be allocated.
StateStream wrap(const StateStreamOps* ops, void* handle, const char* mode) {
    // A failed gzopen, gzdopen or ramGzipOpen arrives here as null, so the open functions can pass
    // their result on untested.
    if (!handle) return nullptr;
    OpenStateStream* stream = new (std::nothrow) OpenStateStream{ops, handle, 0, 0};
    if (!stream) {
        ops->stateStreamClose(handle);
        return nullptr;
    }
    stream->reading = modeReads(mode);
    return stream;
}

} // namespace

int gzStreamWrite(void* file, const void* data, int count) {
    return gzwrite(static_cast<gzFile>(file), data, unsigned(count));
}

StateStream openGzipStateStream(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return wrap(&kGzipOps, gzopen(path, mode), mode);
}

StateStream openGzipStateStreamFd(int fd, const char* mode) {
    if (fd < 0 || !mode) return nullptr;
    return wrap(&kGzipOps, gzdopen(fd, mode), mode);
}

StateStream openRamStateStream(u8* buffer, int size, const char* mode) {
    if (!mode) return nullptr;
    return wrap(&kRamOps, ramGzipOpen(buffer, size, mode), mode);
}

StateStream openCustomStateStream(const StateStreamOps* ops, void* handle, const char* mode) {
    // With null ops or mode the handle is left open and stays the caller's; past this point a
    // failed allocation closes it.
    if (!ops || !mode) return nullptr;
    return wrap(ops, handle, mode);
}

bool streamFailed(StateStream stream) {
    return !stream || stream->failed;
}

int streamWrite(StateStream stream, const void* data, int count) {
    if (!stream) return -2;
    if (count <= 0) return 0;
    const int n = stream->ops->stateStreamWrite(stream->handle, data, count);
    // A short count and a negative error both differ from count, so one test catches both.
    if (n != count) stream->failed = 1;
    return n;
}

int streamRead(StateStream stream, void* data, int count) {
    if (!stream) return -2;
    if (count <= 0) return 0;
    const int n = stream->ops->stateStreamRead(stream->handle, data, count);
    // Running into the end counts as a failure too: asking for 4 bytes with 2 left returns 2 and
    // marks the stream.
    if (n != count) stream->failed = 1;
    return n;
}

int streamClose(StateStream stream) {
    if (!stream) return -2;
    // Copied out because the stream is deleted before the result is settled.
    bool failed = stream->failed;
    if (stream->reading && !failed) {
        // A reader that consumed everything has not yet seen the trailer: one more read
        // makes the stream compare the check value (and reports extra data harmlessly).
        u8 probe;
        if (stream->ops->stateStreamRead(stream->handle, &probe, 1) < 0) failed = true;
    }
    // Closed even after a failure, so the handle is given up on every path.
    int result = stream->ops->stateStreamClose(stream->handle);
    delete stream;
    // A close error keeps its own negative code; a good close of a failed stream becomes -1.
    if (result >= 0 && failed) result = -1;
    return result;
}

int streamTell(StateStream stream) {
    if (!stream) return -2;
    return int(stream->ops->stateStreamTell(stream->handle));
}

void streamSkip(StateStream stream, int count) {
    if (!stream || count <= 0) return;
    if (stream->ops->stateStreamSeek) {
        if (stream->ops->stateStreamSeek(stream->handle, count, 1) < 0) stream->failed = 1;
        return;
    }
    u8 scratch[4096];
    // Without a seek, 10000 bytes go as reads of 4096, 4096 and 1808. streamRead marks a short
    // chunk, which ends the loop early.
    while (count > 0 && !stream->failed) {
        const int chunk = count < int(sizeof scratch) ? count : int(sizeof scratch);
        streamRead(stream, scratch, chunk);
        count -= chunk;
    }
}

void writeStreamInt(StateStream stream, s32 value) {
    // Shifting the unsigned value and storing byte by byte fixes the order whatever the host: -2
    // becomes FE FF FF FF.
    const u32 v = u32(value);
    const u8 bytes[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
    streamWrite(stream, bytes, 4);
}

s32 readStreamInt(StateStream stream) {
    u8 bytes[4] = {};
    streamRead(stream, bytes, 4);
    // Each byte is widened to u32 first, since a top byte of 0x80 or more would not fit a signed
    // int once shifted by 24.
    return s32(u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24);
}

void writeVariableList(StateStream stream, const StateVariable* table) {
    for (; table->pointer; ++table)
        streamWrite(stream, table->pointer, table->size);
}

// Entries before a short read are already overwritten by then, so a load that must be all or
// nothing has to check the data first.
void readVariableList(StateStream stream, const StateVariable* table) {
    for (; table->pointer; ++table)
        streamRead(stream, table->pointer, table->size);
}

// Moves on by the same sizes readVariableList would read, so what follows the table is found at
// the same place.
void skipVariableList(StateStream stream, const StateVariable* table) {
    for (; table->pointer; ++table)
        streamSkip(stream, table->size);
}

// ---- Plain byte streams --------------------------------------------------------------

namespace {

// The data is borrowed. position stays between 0 and size, because plainRead clamps its count and
// plainSeek refuses to pass the end.
struct PlainBytes {
    const u8* data;
    int size;
    int position;
};

int plainRead(void* handle, void* data, int count) {
    PlainBytes* p = static_cast<PlainBytes*>(handle);
    // With size 10, position 8 and count 4, n is 2; streamRead then sees the short count.
    const int n = count < p->size - p->position ? count : p->size - p->position;
    if (n <= 0) return 0;
    std::memcpy(data, p->data + p->position, size_t(n));
    p->position += n;
    return n;
}

// -1 never equals a positive count, so a write through streamWrite marks the stream failed.
int plainWrite(void*, const void*, int) {
    return -1;
}

int plainClose(void* handle) {
    delete static_cast<PlainBytes*>(handle);
    return 0;
}

long plainSeek(void* handle, long offset, int origin) {
    PlainBytes* p = static_cast<PlainBytes*>(handle);
    // A move past the end is refused whole, not clamped: at position 8 of 10, an offset of 3
    // leaves the position at 8.
    if (origin != 1 || offset < 0 || offset > p->size - p->position) return -1;
    p->position += int(offset);
    return p->position;
}

long plainTell(void* handle) {
    return static_cast<PlainBytes*>(handle)->position;
}

constexpr StateStreamOps kPlainOps = {
    .stateStreamWrite = plainWrite,
    .stateStreamRead = plainRead,
    .stateStreamClose = plainClose,
    .stateStreamSeek = plainSeek,
    .stateStreamTell = plainTell,
};

} // namespace

StateStream openPlainStateStream(const u8* data, int size) {
    // A negative size becomes 0, so the first read finds the end.
    PlainBytes* bytes = new (std::nothrow) PlainBytes{data, size < 0 ? 0 : size, 0};
    if (!bytes) return nullptr;
    // If the wrapper cannot be allocated, wrap calls plainClose, which frees bytes. The "rb" mode
    // makes streamClose probe once, and plainRead never answers that with a negative number.
    StateStream stream = openCustomStateStream(&kPlainOps, bytes, "rb");
    return stream;
}
