// File helpers and entry points the state and battery code of both machines share.

#include "gba/state_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include "gba/ram_gzip_stream.h"
#include "services/replacing_file.h"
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

std::string pathWithReason(const char* path, int error) {
    return std::string(path) + ": " + std::strerror(error);
}

WholeRead readStateFileForLoad(const char* path, ByteBuffer& bytes, int maxBytes) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        showErrorBox(6, "Cannot open file %s", pathWithReason(path, errno).c_str());
        return WholeRead::NotOpened;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (statted && S_ISDIR(st.st_mode)) {
        showErrorBox(6, "Cannot open file %s", pathWithReason(path, EISDIR).c_str());
        return WholeRead::NotOpened;
    }
    if (statted && S_ISREG(st.st_mode) && st.st_size == 0) {
        showErrorBox(0, "%s is empty: it holds no save state", path);
        return WholeRead::NotOpened;
    }
    const WholeRead read = readGzipFileWhole(path, bytes, maxBytes);
    // zlib reads a file that is no gzip file as it stands.
    bool zeros = bytes.size > 0;
    for (int i = 0; zeros && i < bytes.size; i++)
        zeros = bytes.data[i] == 0;
    if (zeros) {
        showErrorBox(0, "%s holds nothing but zero bytes: it holds no save state", path);
        return WholeRead::NotOpened;
    }
    return read;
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
    const WholeRead read = readStateFileForLoad(path, bytes, format.maxBytes);
    if (read == WholeRead::NotOpened) return false;
    if (read == WholeRead::Incomplete) {
        reportUnreadableState(bytes, format.versionErrorId);
        return false;
    }
    return loadFromPlainBytes(format, bytes);
}

bool saveStateFile(const StateFormat& format, const char* path) {
    if (!path) return false;
    ReplacingFile out;
    std::FILE* file = out.open(path, "wb");
    // zlib writes through a descriptor of its own; the writer then syncs and renames.
    const int fd = file ? ::dup(fileno(file)) : -1;
    StateStream stream = fd >= 0 ? openGzipStateStreamFd(fd, "wb") : nullptr;
    if (fd >= 0 && !stream) ::close(fd);
    bool saved = false;
    int reason = file ? errno : out.error();
    if (stream) {
        errno = 0;
        const bool written = format.write(stream);
        if (!written) reason = errno ? errno : EIO;
        const bool closed = streamClose(stream) >= 0;
        if (written && !closed) reason = errno ? errno : EIO;
        saved = written && closed && out.commit();
        if (written && closed && !saved) reason = out.error();
    }
    if (!saved) out.abandon();
    if (!saved && format.reportFailedSave)
        showErrorBox(16, "Error creating file %s", pathWithReason(path, reason).c_str());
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

namespace {

// The 8-byte head of the image must fit with the payload.
bool closeStateImage(StateStream stream, bool ok, int size) {
    if (streamTell(stream) + kRamStateHeaderSize >= size) ok = false;
    if (streamClose(stream) < 0) ok = false;
    return ok;
}

} // namespace

bool saveStateToMemory(const StateFormat& format, u8* buffer, int size) {
    StateStream stream = openRamStateStream(buffer, size, "w");
    if (!stream) return false;
    return closeStateImage(stream, format.write(stream), size);
}

bool packStateImage(const u8* data, int count, u8* buffer, int size) {
    if (!data || count < 0) return false;
    // The fastest level: an image is packed while the next frames run, and only read back.
    StateStream stream = openRamStateStream(buffer, size, "w1");
    if (!stream) return false;
    return closeStateImage(stream, streamWrite(stream, data, count) == count || count == 0, size);
}

// ---- Packing states one after another -----------------------------------------------

namespace {

// Small enough that a game's few changed bytes cost little to pack again, large enough that
// packing each piece on its own costs little of the image's size.
constexpr int kPieceBytes = 4096;
// Room for a piece packed at its worst (stored) with its closing flush.
constexpr int kPackedStride = kPieceBytes + kPieceBytes / 1024 + 64;
constexpr u8 kMemberHead[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03};
// The deflate data ends with an empty last block of fixed codes.
constexpr u8 kLastBlock[2] = {0x03, 0x00};

// The CRC-32 of two runs of bytes one after the other, from the CRC of each. Whole pieces,
// nearly all of a state, take the one operator zlib makes for their length.
uLong combineCrc(uLong first, uLong second, int secondLength) {
#if ZLIB_VERNUM >= 0x12c0
    static const uLong wholePiece = crc32_combine_gen(kPieceBytes);
    if (secondLength == kPieceBytes) return crc32_combine_op(first, second, wholePiece);
#endif
    return crc32_combine(first, second, z_off_t(secondLength));
}

void putLe32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

} // namespace

struct StateImagePacker::Deflater {
    z_stream stream{};
    bool ready = false;
};

StateImagePacker::StateImagePacker() {
    deflater_ = new (std::nothrow) Deflater;
    // The fastest level: an image is packed while the next frames run, and only read back.
    if (deflater_)
        deflater_->ready = deflateInit2(&deflater_->stream, 1, Z_DEFLATED, -MAX_WBITS, 8,
                                        Z_DEFAULT_STRATEGY) == Z_OK;
}

StateImagePacker::~StateImagePacker() {
    if (deflater_ && deflater_->ready) deflateEnd(&deflater_->stream);
    delete deflater_;
}

// One piece packed with no history, ending on a byte boundary in a block that is not the
// last, so that pieces packed at different times follow one another as one deflate stream.
bool StateImagePacker::packPiece(const u8* data, int piece, int length) {
    z_stream& z = deflater_->stream;
    packedLength_[size_t(piece)] = 0;
    if (deflateReset(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(length);
    z.next_out = packed_.data() + size_t(piece) * kPackedStride;
    z.avail_out = uInt(kPackedStride);
    if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || z.avail_in != 0 || z.avail_out == 0) return false;
    packedLength_[size_t(piece)] = kPackedStride - int(z.avail_out);
    pieceLength_[size_t(piece)] = length;
    pieceCrc_[size_t(piece)] = crc32(0, data, uInt(length));
    return true;
}

bool StateImagePacker::pack(const u8* data, int count, u8* buffer, int size) {
    if ((!data && count != 0) || count < 0 || !buffer || size <= kRamStateHeaderSize) return false;
    if (!deflater_ || !deflater_->ready) return false;
    const int pieces = (count + kPieceBytes - 1) / kPieceBytes;
    try {
        if (previous_.size() < size_t(count)) previous_.resize(size_t(count));
        if (packedLength_.size() < size_t(pieces)) {
            packed_.resize(size_t(pieces) * kPackedStride);
            packedLength_.resize(size_t(pieces), 0);
            pieceLength_.resize(size_t(pieces), 0);
            pieceCrc_.resize(size_t(pieces), 0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The image's payload: the member's head, the pieces, the last block, CRC-32 and length.
    const int room = size - kRamStateHeaderSize;
    int at = kRamStateHeaderSize;
    bool fits = room > int(sizeof kMemberHead);
    if (fits) std::memcpy(buffer + at, kMemberHead, sizeof kMemberHead);
    at += int(sizeof kMemberHead);
    uLong crc = crc32(0, nullptr, 0);
    for (int i = 0; i < pieces; i++) {
        const int offset = i * kPieceBytes;
        const int length = std::min(kPieceBytes, count - offset);
        u8* kept = previous_.data() + offset;
        const bool same = packedLength_[size_t(i)] > 0 && pieceLength_[size_t(i)] == length &&
                          std::memcmp(kept, data + offset, size_t(length)) == 0;
        if (!same) {
            std::memcpy(kept, data + offset, size_t(length));
            if (!packPiece(kept, i, length)) return false;
        }
        crc = combineCrc(crc, pieceCrc_[size_t(i)], length);
        const int n = packedLength_[size_t(i)];
        fits = fits && at + n - kRamStateHeaderSize <= room;
        if (fits) std::memcpy(buffer + at, packed_.data() + size_t(i) * kPackedStride, size_t(n));
        at += n;
    }
    u8 tail[sizeof kLastBlock + 8];
    std::memcpy(tail, kLastBlock, sizeof kLastBlock);
    putLe32(tail + sizeof kLastBlock, u32(crc));
    putLe32(tail + sizeof kLastBlock + 4, u32(count));
    const int payload = at + int(sizeof tail) - kRamStateHeaderSize;
    // As a save to memory: the 8-byte head must fit with the payload.
    if (!fits || payload + kRamStateHeaderSize >= size) return false;
    std::memcpy(buffer + at, tail, sizeof tail);
    std::memcpy(buffer, kRamStateMagic, 4);
    putLe32(buffer + 4, u32(payload));
    return true;
}
