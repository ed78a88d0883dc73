#pragma once

// File helpers the state and battery code of both machines share: whole-input reads
// before anything is applied. Files are written with ReplacingFile (services/replacing_file.h).

#include <cstdlib>
#include <string>
#include <vector>

#include "gba/state_stream.h"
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

// "path: reason" for a message, the reason from the error number (errno) of the failure.
std::string pathWithReason(const char* path, int error);
// Reads the whole gzip state file at path for a load. A file that cannot be a state is
// refused here, with a message naming it and why: one that cannot be opened (the
// system's reason), a folder, an empty file, one of nothing but zero bytes; those come
// back as NotOpened. The machine's loader judges everything else.
WholeRead readStateFileForLoad(const char* path, ByteBuffer& bytes, int maxBytes);

// ---- The state entry points of both machines -------------------------------------------

// What sets one machine's state files and memory images apart from the other's.
struct StateFormat {
    bool (*read)(StateStream stream);  // the stream-level reader: checks, then applies
    bool (*write)(StateStream stream); // the stream-level writer
    int maxBytes;                      // the most a state may hold uncompressed
    int versionErrorId;                // the string id of "Unsupported Zub save game version %d"
    bool reportFailedSave;    // a state file that cannot be written says "Error creating file"
    bool reportUnopenedImage; // a memory image that cannot be opened reports version 0
};

// Loading reads the whole file or image first, so a damaged one (bad check value, cut data)
// is refused before anything changes. Saving a file writes a temporary file next to the
// target and renames it over the target only after a complete write, so a good slot
// survives a failed save. A memory image must leave room for its 8-byte head.
bool loadStateFile(const StateFormat& format, const char* path);
bool saveStateFile(const StateFormat& format, const char* path);
bool loadStateFromMemory(const StateFormat& format, u8* buffer, int size);
bool saveStateToMemory(const StateFormat& format, u8* buffer, int size);
// A state a machine wrote as plain bytes (its saveStateToStream) packed into a memory image
// that its loadStateFromMemory reads; false, as saveStateToMemory, when it does not fit.
// Touches no machine state, so it may run on another thread.
bool packStateImage(const u8* data, int count, u8* buffer, int size);

// Packs the states of a running game one after another, as packStateImage but with no
// history across pieces, so a little larger: a state that does not fit so may still fit
// packed whole by packStateImage. The bytes go in
// as pieces packed each on its own (one gzip member all the same), and a piece that is the
// same as in the state this packer packed before keeps its packed bytes: from one state to
// the next most of a game's memory stays as it was, so packing costs little more than a
// comparison. One thread at a time.
class StateImagePacker {
public:
    StateImagePacker();
    ~StateImagePacker();
    StateImagePacker(const StateImagePacker&) = delete;
    StateImagePacker& operator=(const StateImagePacker&) = delete;
    // As packStateImage; also false when memory runs out.
    bool pack(const u8* data, int count, u8* buffer, int size);

private:
    bool packPiece(const u8* data, int piece, int length);
    struct Deflater;
    Deflater* deflater_ = nullptr;
    std::vector<u8> previous_;      // the bytes packed last
    std::vector<u8> packed_;        // each piece's packed bytes, at a fixed stride
    std::vector<int> packedLength_; // of each piece; 0 for none
    std::vector<int> pieceLength_;  // the bytes each packed piece stands for
    std::vector<unsigned long> pieceCrc_;
};

// The four entry points of one format as plain functions, for the machines' operation
// tables and their named entry points.
template <const StateFormat& format> bool loadStateFileOf(const char* path) {
    return loadStateFile(format, path);
}
template <const StateFormat& format> bool saveStateFileOf(const char* path) {
    return saveStateFile(format, path);
}
template <const StateFormat& format> bool loadStateFromMemoryOf(u8* buffer, int size) {
    return loadStateFromMemory(format, buffer, size);
}
template <const StateFormat& format> bool saveStateToMemoryOf(u8* buffer, int size) {
    return saveStateToMemory(format, buffer, size);
}

// "Save state is damaged (what)."
void reportDamagedState(const char* what);
// A state saved with a BIOS file when none is in use now, or the other way round.
void reportStateBiosMismatch(bool biosFileInUseNow);
// A state that could not be read whole: too short for a version is reported as version 0.
void reportUnreadableState(const ByteBuffer& bytes, int versionErrorId);
