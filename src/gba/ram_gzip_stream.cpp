// The in-memory gzip stream behind RAM state images.

#include "gba/ram_gzip_stream.h"

#include <cstring>
#include <new>

#include <zlib.h>

// A window on the caller's buffer. Reads and writes move position up and available down by the
// same amount, so their sum stays at the end of the usable range: size when writing, 8 plus the
// stored length when reading.
struct RamFile {
    u8* buffer;
    int size;
    int position; // starts after the 8-byte header
    int available;
    // Set by a short write or a call in the wrong direction and kept until the close. A short read
    // leaves it alone, which is how callers tell the end of the payload from a failure.
    u8 error;
    char mode; // 'r' or 'w'
};

// Zlib runs on raw deflate data here, so the gzip header, CRC and length are handled by the
// functions below. One of the two chunk buffers is allocated, depending on mode.
struct RamGzipStream {
    z_stream zstream;
    // The last zlib result, or Z_ERRNO when the RamFile failed. Z_STREAM_END means that the last
    // member ended and no valid one follows, so further reads give 0.
    int zError;
    u8 endOfInput;
    RamFile* file;
    u8* inputBuffer;
    u8* outputBuffer;
    uLong crc; // of the uncompressed bytes since the member start
    u8 transparent;
    char mode;
    int dataStart; // payload offset of the compressed data
};

namespace {

constexpr int kChunk = 16384;
constexpr int kGzipHeaderSize = 10;
constexpr u8 kGzipHeader[kGzipHeaderSize] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03};
constexpr int kFlagHeaderCrc = 0x02;
constexpr int kFlagExtra = 0x04;
constexpr int kFlagName = 0x08;
constexpr int kFlagComment = 0x10;
constexpr int kFlagReserved = 0xE0;

// Built byte by byte, so neither host byte order nor alignment matters: 10 01 00 00 gives 0x110.
u32 readLe32At(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

void writeLe32At(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

// ---- Byte level ----------------------------------------------------------------------

RamFile* ramFileOpen(u8* buffer, int size, char mode) {
    if (!buffer || size <= kRamStateHeaderSize || (mode != 'r' && mode != 'w')) return nullptr;
    int available;
    if (mode == 'w') {
        std::memcpy(buffer, kRamStateMagic, 4);
        // The length stays 0 until ramFileClose knows how much was written.
        writeLe32At(buffer + 4, 0);
        available = size - kRamStateHeaderSize;
    } else {
        if (std::memcmp(buffer, kRamStateMagic, 4) != 0) return nullptr;
        // A damaged length must not reach past the buffer.
        const s32 stored = s32(readLe32At(buffer + 4));
        // With a size of 100, stored lengths from 0 to 92 pass. Values from 0x80000000 up turn
        // negative in the cast and are refused by the first test.
        if (stored < 0 || stored > size - kRamStateHeaderSize) return nullptr;
        available = stored;
    }
    return new (std::nothrow) RamFile{buffer, size, kRamStateHeaderSize, available, 0, mode};
}

// Stores the final payload length, so a position of 508 gives 500. The buffer belongs to the
// caller and is not freed.
void ramFileClose(RamFile* file) {
    if (file->mode == 'w') writeLe32At(file->buffer + 4, u32(file->position - kRamStateHeaderSize));
    delete file;
}

int ramFileRead(void* target, RamFile* file, int count) {
    if (file->mode != 'r') {
        file->error = 1;
        return 0;
    }
    const int n = count < file->available ? count : file->available;
    if (n <= 0) return 0;
    std::memcpy(target, file->buffer + file->position, size_t(n));
    file->position += n;
    file->available -= n;
    return n;
}

// Stores as much as fits before flagging the error: with 3 bytes left and 10 asked, 3 are copied
// and 3 is returned.
int ramFileWrite(RamFile* file, const void* data, int count) {
    if (file->mode != 'w') {
        file->error = 1;
        return 0;
    }
    const int n = count < file->available ? count : file->available;
    if (n > 0) {
        std::memcpy(file->buffer + file->position, data, size_t(n));
        file->position += n;
        file->available -= n;
    }
    if (n < count) file->error = 1;
    return n > 0 ? n : 0;
}

// Returns the byte as 0 to 255, so a stored 0xFF cannot be taken for the -1 of a failure.
int ramFilePutc(int byte, RamFile* file) {
    const u8 b = u8(byte);
    return ramFileWrite(file, &b, 1) == 1 ? b : -1;
}

int ramFileTell(const RamFile* file) {
    return file->position - kRamStateHeaderSize;
}

// ---- Stream internals ----------------------------------------------------------------

// Next input byte, or -1 at the end of the payload.
int ramGzipGetByte(RamGzipStream* s) {
    if (s->endOfInput) return -1;
    if (s->zstream.avail_in == 0) {
        // A refill takes up to 16 KB at once, so the file position runs ahead of the parser by
        // avail_in bytes.
        s->zstream.avail_in = uInt(ramFileRead(s->inputBuffer, s->file, kChunk));
        s->zstream.next_in = s->inputBuffer;
        if (s->zstream.avail_in == 0) {
            // Kept from here on, so every later call returns -1 without touching the file.
            s->endOfInput = 1;
            if (s->file->error) s->zError = Z_ERRNO;
            return -1;
        }
    }
    s->zstream.avail_in--;
    return *s->zstream.next_in++;
}

// Reads a little-endian value: 78 56 34 12 gives 0x12345678. Testing the last byte is enough,
// because once one byte is missing all later ones are -1 too.
uLong ramGzipGetLong(RamGzipStream* s) {
    uLong value = 0;
    int c = 0;
    for (int i = 0; i < 4; i++) {
        c = ramGzipGetByte(s);
        value |= uLong(c & 0xFF) << (8 * i);
    }
    if (c == -1) s->zError = Z_DATA_ERROR;
    return value;
}

// The write stands before "&& stored", so all four bytes are tried and an earlier failure is still
// remembered.
bool ramGzipPutLong(RamFile* file, uLong value) {
    bool stored = true;
    for (int i = 0; i < 4; i++)
        stored = ramFilePutc(int((value >> (8 * i)) & 0xFF), file) != -1 && stored;
    return stored;
}

// Parses a member header; data that does not start with the gzip magic is read as it is.
void ramGzipCheckHeader(RamGzipStream* s) {
    // Make sure two bytes can be peeked at.
    if (s->zstream.avail_in < 2) {
        uInt have = s->zstream.avail_in;
        // A single leftover byte moves to the front, and the refill goes in right behind it, so
        // both magic bytes lie side by side.
        if (have) s->inputBuffer[0] = s->zstream.next_in[0];
        have += uInt(ramFileRead(s->inputBuffer + have, s->file, kChunk - int(have)));
        if (have == s->zstream.avail_in && s->file->error) s->zError = Z_ERRNO;
        s->zstream.avail_in = have;
        s->zstream.next_in = s->inputBuffer;
        if (have < 2) {
            // One lone byte cannot be a header and counts as plain data; no byte at all is the end
            // of the input.
            s->transparent = have != 0;
            if (have == 0) s->endOfInput = 1;
            return;
        }
    }
    if (s->zstream.next_in[0] != 0x1F || s->zstream.next_in[1] != 0x8B) {
        // At open this selects plain copying. Behind a finished member zError still holds
        // Z_STREAM_END, so foreign bytes there end the reading and are not delivered.
        s->transparent = 1;
        return;
    }
    s->zstream.avail_in -= 2;
    s->zstream.next_in += 2;
    const int method = ramGzipGetByte(s);
    const int flags = ramGzipGetByte(s);
    // A negative flags value means that the input ended inside the header.
    if (method != Z_DEFLATED || flags < 0 || (flags & kFlagReserved)) {
        s->zError = Z_DATA_ERROR;
        return;
    }
    // Steps over the modification time, the extra flags and the system byte.
    for (int i = 0; i < 6; i++)
        ramGzipGetByte(s);
    if (flags & kFlagExtra) {
        int length = ramGzipGetByte(s);
        // Low byte first: 05 01 gives 261. If the input ends here the -1 makes the length negative
        // and the loop does not run.
        length += ramGzipGetByte(s) << 8;
        while (length-- > 0 && ramGzipGetByte(s) != -1) {
        }
    }
    if (flags & kFlagName) {
        int c;
        // The text ends with a zero byte; the test for -1 keeps a cut-off header from looping
        // forever.
        while ((c = ramGzipGetByte(s)) != 0 && c != -1) {
        }
    }
    if (flags & kFlagComment) {
        int c;
        while ((c = ramGzipGetByte(s)) != 0 && c != -1) {
        }
    }
    if (flags & kFlagHeaderCrc) {
        ramGzipGetByte(s);
        ramGzipGetByte(s);
    }
    // The skips above ignore their results, since endOfInput stays set and one test here covers
    // them all.
    s->zError = s->endOfInput ? Z_DATA_ERROR : Z_OK;
}

// Writes the rest of the deflate stream; false when it did not all fit.
bool ramGzipFlush(RamGzipStream* s) {
    bool done = false;
    for (;;) {
        // Bytes deflate has produced that are not stored yet: with 16000 of 16384 free, 384 are
        // pending.
        const int pending = kChunk - int(s->zstream.avail_out);
        if (pending) {
            if (ramFileWrite(s->file, s->outputBuffer, pending) != pending) {
                s->zError = Z_ERRNO;
                return false;
            }
            s->zstream.next_out = s->outputBuffer;
            s->zstream.avail_out = kChunk;
        }
        if (done) break;
        s->zError = deflate(&s->zstream, Z_FINISH);
        // A buffer error on a call that produced nothing means there is nothing left.
        if (pending == 0 && s->zError == Z_BUF_ERROR) s->zError = Z_OK;
        // Room left in the output means deflate has nothing more to give. The loop still goes
        // round once to store those last bytes before it breaks.
        done = s->zstream.avail_out != 0 || s->zError == Z_STREAM_END;
        if (s->zError != Z_OK && s->zError != Z_STREAM_END) return false;
    }
    if (s->zError == Z_STREAM_END) s->zError = Z_OK;
    return true;
}

// Ends zlib, closes the RamFile and frees everything; the result of ending zlib.
int ramGzipDestroy(RamGzipStream* s) {
    int result = Z_OK;
    // The state pointer is null until zlib has been set up, so this also cleans up after an open
    // that failed early.
    if (s->zstream.state)
        result = s->mode == 'w' ? deflateEnd(&s->zstream) : inflateEnd(&s->zstream);
    if (result == Z_DATA_ERROR && s->mode == 'w') result = Z_OK; // ended before finishing
    if (s->file) ramFileClose(s->file);
    delete[] s->inputBuffer;
    delete[] s->outputBuffer;
    delete s;
    return result;
}

} // namespace

// Later letters override earlier ones and unknown ones are ignored: "wb9" writes at level 9. Zlib
// is set up before the RamFile, so a failure there leaves the caller's buffer untouched.
RamGzipStream* ramGzipOpen(u8* buffer, int size, const char* mode) {
    if (!mode) return nullptr;
    // The braces zero all members: null pointers for ramGzipDestroy, default allocators for zlib,
    // Z_OK in zError and 0 for a mode not chosen yet.
    RamGzipStream* s = new (std::nothrow) RamGzipStream{};
    if (!s) return nullptr;
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    for (const char* c = mode; *c; ++c) {
        if (*c == 'r') s->mode = 'r';
        if (*c == 'w' || *c == 'a') s->mode = 'w';
        if (*c >= '0' && *c <= '9') level = *c - '0';
        if (*c == 'f') strategy = Z_FILTERED;
        if (*c == 'h') strategy = Z_HUFFMAN_ONLY;
    }
    if (s->mode == 0) {
        delete s;
        return nullptr;
    }
    bool ready;
    if (s->mode == 'w') {
        s->outputBuffer = new (std::nothrow) u8[kChunk];
        // Negative window bits select raw deflate without zlib's own header and checksum.
        ready = s->outputBuffer &&
                deflateInit2(&s->zstream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) == Z_OK;
        s->zstream.next_out = s->outputBuffer;
        s->zstream.avail_out = kChunk;
    } else {
        s->inputBuffer = new (std::nothrow) u8[kChunk];
        s->zstream.next_in = s->inputBuffer;
        ready = s->inputBuffer && inflateInit2(&s->zstream, -MAX_WBITS) == Z_OK;
    }
    if (ready) s->file = ramFileOpen(buffer, size, s->mode);
    if (!ready || !s->file) {
        ramGzipDestroy(s);
        return nullptr;
    }
    if (s->mode == 'w') {
        // A buffer too small for the header still opens; the stored error makes later writes
        // return 0 and the close fail.
        if (ramFileWrite(s->file, kGzipHeader, kGzipHeaderSize) != kGzipHeaderSize)
            s->zError = Z_ERRNO;
        s->dataStart = kGzipHeaderSize;
    } else {
        ramGzipCheckHeader(s);
        // The refill is already counted as read, so what is left in it is taken off: 500 bytes
        // loaded and 490 unread give 10.
        s->dataStart = ramFileTell(s->file) - int(s->zstream.avail_in);
    }
    return s;
}

int ramGzipWrite(RamGzipStream* s, const void* data, int count) {
    if (!s || s->mode != 'w') return -2;
    if (count <= 0) return 0; // leaves the CRC as it is
    if (s->zError != Z_OK) return 0;
    s->zstream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    s->zstream.avail_in = uInt(count);
    while (s->zstream.avail_in != 0) {
        if (s->zstream.avail_out == 0) {
            // Output goes to the buffer in full chunks, so up to 16 KB can wait here until
            // ramGzipFlush stores it at the close.
            if (ramFileWrite(s->file, s->outputBuffer, kChunk) != kChunk) {
                s->zError = Z_ERRNO;
                break;
            }
            s->zstream.next_out = s->outputBuffer;
            s->zstream.avail_out = kChunk;
        }
        s->zError = deflate(&s->zstream, Z_NO_FLUSH);
        if (s->zError != Z_OK) break;
    }
    // The CRC covers just the bytes deflate accepted, which is also the count returned.
    const int consumed = count - int(s->zstream.avail_in);
    s->crc = crc32(s->crc, static_cast<const Bytef*>(data), uInt(consumed));
    return consumed;
}

int ramGzipRead(RamGzipStream* s, void* data, int count) {
    if (!s || s->mode != 'r') return -2;
    if (s->zError == Z_DATA_ERROR || s->zError == Z_ERRNO) return -1;
    if (s->zError == Z_STREAM_END) return 0;
    if (count <= 0) return 0;
    // First output byte not yet in the CRC. It moves forward when a member ends, so one call can
    // span members with separate CRCs.
    Bytef* start = static_cast<Bytef*>(data);
    s->zstream.next_out = start;
    s->zstream.avail_out = uInt(count);
    while (s->zstream.avail_out != 0) {
        if (s->transparent) {
            // Bytes already loaded while peeking for the header go out first; the rest comes
            // straight from the file.
            uInt n = s->zstream.avail_in < s->zstream.avail_out ? s->zstream.avail_in
                                                                : s->zstream.avail_out;
            if (n) {
                std::memcpy(s->zstream.next_out, s->zstream.next_in, n);
                s->zstream.next_out += n;
                s->zstream.next_in += n;
                s->zstream.avail_out -= n;
                s->zstream.avail_in -= n;
            }
            if (s->zstream.avail_out)
                s->zstream.avail_out -=
                    uInt(ramFileRead(s->zstream.next_out, s->file, int(s->zstream.avail_out)));
            const int delivered = count - int(s->zstream.avail_out);
            if (delivered == 0) s->endOfInput = 1;
            return delivered;
        }
        if (s->zstream.avail_in == 0 && !s->endOfInput) {
            s->zstream.avail_in = uInt(ramFileRead(s->inputBuffer, s->file, kChunk));
            s->zstream.next_in = s->inputBuffer;
            if (s->zstream.avail_in == 0) {
                s->endOfInput = 1;
                if (s->file->error) {
                    s->zError = Z_ERRNO;
                    break;
                }
            }
        }
        s->zError = inflate(&s->zstream, Z_NO_FLUSH);
        if (s->zError == Z_BUF_ERROR && s->endOfInput) s->zError = Z_DATA_ERROR; // truncated
        if (s->zError == Z_NEED_DICT) s->zError = Z_DATA_ERROR;
        if (s->zError == Z_STREAM_END) {
            s->crc = crc32(s->crc, start, uInt(s->zstream.next_out - start));
            start = s->zstream.next_out;
            if (ramGzipGetLong(s) != s->crc) {
                s->zError = Z_DATA_ERROR;
            } else {
                // Stepping over it puts the input at the next member's first byte, and a cut-off
                // length still raises Z_DATA_ERROR.
                ramGzipGetLong(s); // the stored length
                if (s->zError != Z_DATA_ERROR) {
                    // Another member may follow; it starts with a fresh CRC.
                    s->zError = Z_STREAM_END;
                    ramGzipCheckHeader(s);
                    if (s->zError == Z_OK) {
                        inflateReset(&s->zstream);
                        s->crc = 0;
                    }
                }
            }
        }
        if (s->zError != Z_OK || s->endOfInput) break;
    }
    s->crc = crc32(s->crc, start, uInt(s->zstream.next_out - start));
    const int delivered = count - int(s->zstream.avail_out);
    // Bytes delivered before an error are returned first: 300 bytes and then bad data give 300 now
    // and -1 on the next call.
    if (delivered == 0 && (s->zError == Z_DATA_ERROR || s->zError == Z_ERRNO)) return -1;
    return delivered;
}

int ramGzipClose(RamGzipStream* s) {
    if (!s) return -2;
    bool complete = true;
    if (s->mode == 'w') {
        // Every byte of the output and the whole trailer must be stored, or the image
        // is incomplete and the close fails.
        complete = s->zError == Z_OK && ramGzipFlush(s) && ramGzipPutLong(s->file, s->crc) &&
                   ramGzipPutLong(s->file, s->zstream.total_in);
    }
    // Copied out because ramGzipDestroy frees the stream.
    const int zError = s->zError;
    const int result = ramGzipDestroy(s);
    // A trailer that did not fit leaves zError at Z_OK, so Z_ERRNO stands in to keep the result
    // negative.
    if (!complete) return zError < 0 ? zError : Z_ERRNO;
    if (zError < 0) return zError;
    return result;
}

// Counts at the RamFile, so compressed output still waiting in the chunk is left out, while a
// refill counts in full as soon as it is loaded.
int ramGzipTell(RamGzipStream* s) {
    if (!s) return -2;
    return ramFileTell(s->file);
}
