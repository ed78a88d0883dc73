#include "services/movie/movie_state_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "gba/memory_bus.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

namespace {
const char* refusalReason(int result) {
    switch (result) {
    case -1: return ";\nWrong format";
    case -4: return ";\nSnapshot not from this movie";
    case -5: return ";\nNot a movie snapshot";
    case -6: return ";\nSnapshot inconsistent with movie";
    default: return "";
    }
}
} // namespace

void freezeMovieIntoState(u8** block, int* size) {
    if (!isMovieActive()) return;
    const MovieRecord& m = currentMovie;
    const u64 logBytes = u64(m.header.length) * m.bytesPerFrame;
    *block = nullptr;
    *size = 0;
    // A log that does not hold the whole movie cannot be frozen.
    if (logBytes > m.logCapacity || (logBytes && !m.logBuffer) ||
        logBytes + kMovieStateBlockHeaderBytes > u64(kMaxMovieBlockBytes))
        return;
    const int total = int(logBytes) + kMovieStateBlockHeaderBytes;
    u8* p = new (std::nothrow) u8[size_t(total)];
    if (!p) return;
    writeLe32(p, m.header.movieId);
    writeLe32(p + 4, m.currentFrame);
    writeLe32(p + 8, m.header.length - 1);
    if (logBytes) std::memcpy(p + kMovieStateBlockHeaderBytes, m.logBuffer, size_t(logBytes));
    *block = p;
    *size = total;
}

int unfreezeMovieFromState(const u8* block, int size) {
    MovieRecord& m = currentMovie;
    if (!isMovieActive()) return -5;
    if (!block || size < kMovieStateBlockHeaderBytes) return -1;
    const u32 id = readLe32(block);
    const u32 frame = readLe32(block + 4);
    const u32 length = readLe32(block + 8) + 1;
    if (id != m.header.movieId) return -4;
    const u64 logBytes = u64(length) * m.bytesPerFrame;
    if (u64(size) < kMovieStateBlockHeaderBytes + logBytes) return -1;
    const u8* log = block + kMovieStateBlockHeaderBytes;

    if (m.readOnly != 0) {
        // The state must lie on the recorded path.
        const u32 common = frame < m.header.length ? frame : m.header.length;
        if (length < common) return -6;
        const size_t bytes = size_t(u64(common) * m.bytesPerFrame);
        if (bytes && std::memcmp(log, m.logBuffer, bytes) != 0) return -6;
        m.currentFrame = frame;
        m.logPosition = m.logBuffer + bytes;
        setMovieMode(MOVIE_PLAYING);
    } else {
        // Room for the log and the frame after the current one, before anything changes.
        const u64 capacity = logBytes + 2 * u64(m.bytesPerFrame);
        if (capacity > m.logCapacity) {
            if (capacity > 0xFFFFFFFFu) return -1;
            u8* grown = static_cast<u8*>(std::realloc(m.logBuffer, size_t(capacity)));
            if (!grown) return -1;
            std::memset(grown + m.logCapacity, 0, size_t(capacity - m.logCapacity));
            m.logBuffer = grown;
            m.logCapacity = u32(capacity);
        }
        if (logBytes) std::memcpy(m.logBuffer, log, size_t(logBytes));
        m.header.length = length;
        m.currentFrame = frame;
        const u32 at = frame < length ? frame : length;
        m.logPosition = m.logBuffer + u64(at) * m.bytesPerFrame;
        rewriteMovieHeader();
        writeMovieInputLog();
        setMovieMode(MOVIE_RECORDING);
    }

    movieResetRequested = 0;
    movieResetThisFrame = 0;
    if (frame != 0 && m.logPosition >= m.logBuffer + m.bytesPerFrame) {
        // A state taken right after a frame whose start reset the machine.
        const u8* before = m.logPosition - m.bytesPerFrame;
        for (int c = 0; c < 4; c++) {
            if (!((m.header.controllerFlags >> c) & 1)) continue;
            const u32 word = u32(before[2 * c] | before[2 * c + 1] << 8);
            if (word & kResetRequestBit) movieResetThisFrame = 1;
        }
    }
    loadNextFrameInputs();
    return 1;
}

bool writeMovieStateSection(StateStream stream) {
    const u8 flag = isMovieActive() ? 1 : 0;
    streamWrite(stream, &flag, 1);
    if (!flag) return true;
    u8* block = nullptr;
    int size = 0;
    freezeMovieIntoState(&block, &size);
    if (!block) {
        showErrorBox(0, "Failed to save movie snapshot.");
        return false;
    }
    writeStreamInt(stream, size);
    streamWrite(stream, block, size);
    delete[] block;
    return true;
}

bool transferMovieSection(StateIo& io) {
    switch (io.mode) {
    case StateIoMode::Write: return writeMovieStateSection(io.stream);
    case StateIoMode::Fetch: {
        ioRaw(io, nullptr, 1);
        if (!io.ok) return false;
        io.movieFlag = io.fetched->data[io.fetched->size - 1];
        if (io.movieFlag > 1) {
            io.ok = false;
            io.problem = "movie flag";
            return false;
        }
        if (!io.movieFlag) return true;
        ioRaw(io, nullptr, 4);
        const s32 size = lastFetchedInt(io);
        if (!io.ok || size < 1 || size > kMaxMovieBlockBytes) {
            io.ok = false;
            io.movieCorrupt = true;
            return false;
        }
        io.movieOffset = io.fetched->size;
        io.movieLength = size;
        ioRaw(io, nullptr, size);
        io.movieCorrupt = !io.ok;
        return io.ok;
    }
    case StateIoMode::Apply: {
        u8 flag = 0;
        streamRead(io.stream, &flag, 1);
        if (flag) streamSkip(io.stream, readStreamInt(io.stream));
        return true;
    }
    }
    return false;
}

void reportCorruptMovieSection() {
    showErrorBox(0, "Corrupt movie snapshot.");
}

bool acceptMovieSection(const StateIo& fetched) {
    const u8 flag = fetched.movieFlag;
    if (isMovieActive() && !flag) {
        showErrorBox(0, "Can't load a non-movie snapshot while a movie is active.");
        return false;
    }
    if (!flag) return true;
    const int result =
        unfreezeMovieFromState(fetched.fetched->data + fetched.movieOffset, fetched.movieLength);
    if (result != 1 && isMovieActive()) {
        showErrorBox(0, "Failed to load movie snapshot%s.", refusalReason(result));
        return false;
    }
    return true;
}
