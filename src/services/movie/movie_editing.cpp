#include "services/movie/movie_editing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gba/state_files.h"
#include "services/movie/movie_engine.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {

constexpr int kMessageSlot = 0;
constexpr int kMessageMs = 3000;
constexpr u32 kLogGrowth = 4096;
constexpr u16 kResetApplied = 0x400;
constexpr size_t kCopyChunk = 16384;

void message(const char* text) {
    postScreenMessage(kMessageSlot, text, kMessageMs);
}

bool controllerPresent(int c) {
    return (currentMovie.header.controllerFlags >> c) & 1;
}

u64 recordBytes(u64 frames) {
    return frames * currentMovie.bytesPerFrame;
}

// A new input log of length frames, zeroed, with room for recording's look-ahead record.
struct NewLog {
    u8* bytes = nullptr;
    u32 capacity = 0;
};

bool allocateLog(u64 length, NewLog& log) {
    const u64 wanted = recordBytes(length + 2);
    const u64 capacity = (wanted + kLogGrowth - 1) / kLogGrowth * kLogGrowth;
    if (capacity > 0xFFFFFFFFu) return false;
    log.bytes = static_cast<u8*>(std::calloc(size_t(capacity), 1));
    log.capacity = u32(capacity);
    return log.bytes != nullptr;
}

// Sets the reset-applied bit of each present controller's word in one record.
void setResetApplied(u8* record, bool applied) {
    for (int c = 0; c < 4; c++) {
        if (!controllerPresent(c)) continue;
        u8& high = record[2 * c + 1];
        high = u8(applied ? high | (kResetApplied >> 8) : high & ~(kResetApplied >> 8));
    }
}

// Everything up to the input log (header, metadata, start block) followed by the new log,
// into a temporary file renamed over the movie once complete; the written file then becomes
// the open movie file.
bool writeMovieReplacing(const NewLog& log, u32 length) {
    MovieRecord& m = currentMovie;
    if (!m.file || m.header.controllerDataOffset < kMoviePowerOnDataOffset) return false;
    ReplacingFile writer;
    std::FILE* out = writer.open(m.path, "wb+", movieEditFileOpener);
    if (!out) return false;

    MovieFileHeader header = m.header;
    header.length = length;
    bool ok = writeMovieHeader(out, header) &&
              std::fwrite(m.metadata, 1, kMovieMetadataBytes, out) == kMovieMetadataBytes;
    // The start block is copied from the movie file as it stands.
    const long position = std::ftell(m.file);
    u64 left = m.header.controllerDataOffset - kMoviePowerOnDataOffset;
    ok = ok && std::fseek(m.file, long(kMoviePowerOnDataOffset), SEEK_SET) == 0;
    u8 chunk[kCopyChunk];
    while (ok && left > 0) {
        const size_t n = size_t(left < kCopyChunk ? left : kCopyChunk);
        ok = std::fread(chunk, 1, n, m.file) == n && std::fwrite(chunk, 1, n, out) == n;
        left -= n;
    }
    const size_t logBytes = size_t(recordBytes(length));
    ok = ok && std::fwrite(log.bytes, 1, logBytes, out) == logBytes;
    ok = ok && std::fflush(out) == 0 && !std::ferror(out);
    if (position >= 0) std::fseek(m.file, position, SEEK_SET);
    if (!ok || !writer.commit(true)) return false;
    std::fclose(m.file);
    m.file = writer.release();
    // The whole file is written: an earlier failed write is made good.
    m.writeFailed = 0;
    m.fileDirty = 1;
    return true;
}

// Puts the new log in place of the old one once its file is written.
bool replaceLog(NewLog& log, u32 length) {
    MovieRecord& m = currentMovie;
    if (!writeMovieReplacing(log, length)) {
        std::free(log.bytes);
        message("Movie file could not be written: movie unchanged");
        return false;
    }
    std::free(m.logBuffer);
    m.logBuffer = log.bytes;
    m.logCapacity = log.capacity;
    m.header.length = length;
    const u32 at = m.currentFrame < length ? m.currentFrame : length;
    m.logPosition = m.logBuffer + recordBytes(at);
    // While recording the file stands at the current frame's record.
    std::fseek(m.file, long(m.header.controllerDataOffset + recordBytes(m.currentFrame)), SEEK_SET);
    return true;
}

// The refusals and the conversion that deletion and insertion share.
int prepareFrameEdit() {
    if (!isMovieActive() || isMovieFinished()) return kMovieEditNothing;
    if (getMovieRevision() > kMovieRevision) return kMovieEditNewerRevision;
    upgradeMovieRevision();
    return kMovieEditDone;
}

} // namespace

MovieEditFileOpener movieEditFileOpener = nullptr;

bool truncateMovie() {
    MovieRecord& m = currentMovie;
    if (!isMovieActive()) return false;
    const u32 length = m.currentFrame;
    NewLog log;
    if (!allocateLog(length, log)) return false;
    const u32 kept = length < m.header.length ? length : m.header.length;
    std::memcpy(log.bytes, m.logBuffer, size_t(recordBytes(kept)));
    if (!replaceLog(log, length)) return false;
    setMovieMode(MOVIE_FINISHED);
    message("Movie truncated");
    return true;
}

int deleteMovieFrame() {
    const int ready = prepareFrameEdit();
    if (ready != kMovieEditDone) return ready;
    MovieRecord& m = currentMovie;
    const u32 frame = m.currentFrame;
    const u32 length = frame < m.header.length ? m.header.length - 1 : m.header.length;
    NewLog log;
    if (!allocateLog(length, log)) return kMovieEditNothing;
    if (frame < m.header.length) {
        std::memcpy(log.bytes, m.logBuffer, size_t(recordBytes(frame)));
        std::memcpy(log.bytes + recordBytes(frame), m.logBuffer + recordBytes(frame + 1),
                    size_t(recordBytes(length - frame)));
    } else {
        std::memcpy(log.bytes, m.logBuffer, size_t(recordBytes(length)));
    }
    if (frame < length) setResetApplied(log.bytes + recordBytes(frame), movieResetThisFrame);
    if (!replaceLog(log, length)) return kMovieEditNothing;
    loadNextFrameInputs();
    return kMovieEditDone;
}

int insertMovieFrame() {
    const int ready = prepareFrameEdit();
    if (ready != kMovieEditDone) return ready;
    MovieRecord& m = currentMovie;
    const u32 frame = m.currentFrame;
    if (frame > m.header.length || m.header.length == 0xFFFFFFFFu) return kMovieEditNothing;
    const u32 length = m.header.length + 1;
    NewLog log;
    if (!allocateLog(length, log)) return kMovieEditNothing;
    std::memcpy(log.bytes, m.logBuffer, size_t(recordBytes(frame)));
    u8* moved = log.bytes + recordBytes(frame + 1);
    std::memcpy(moved, m.logBuffer + recordBytes(frame),
                size_t(recordBytes(m.header.length - frame)));
    // The records that now follow an empty frame follow no reset.
    if (frame < m.header.length) setResetApplied(moved, false);
    setResetApplied(log.bytes + recordBytes(frame), movieResetThisFrame);
    if (!replaceLog(log, length)) return kMovieEditNothing;
    loadNextFrameInputs();
    return kMovieEditDone;
}

bool repairMovieHeader() {
    if (!isMovieActive()) return false;
    if (!rewriteMovieHeader()) return false;
    message("Movie header fixed");
    return true;
}
