// The three-mode walk over a state's layout, shared by the GBA's and the Game Boy's states.

#include "gba/state_walker.h"

#include "gba/memory_bus.h"

bool fetchFromStream(StateStream stream, ByteBuffer& buffer, int count) {
    while (count > 0) {
        const int slice = count < (1 << 20) ? count : (1 << 20);
        if (!buffer.reserve(buffer.size + slice)) return false;
        const int n = streamRead(stream, buffer.data + buffer.size, slice);
        // size grows only by full slices, so the bytes of a short one are not counted.
        if (n != slice) return false;
        buffer.size += n;
        count -= n;
    }
    return true;
}

void ioMark(StateIo& io, int mark) {
    if (io.mode == StateIoMode::Fetch) io.marks[mark] = io.fetched->size;
}

// Take the pointer after the last fetch, as the buffer may move when it grows.
const u8* fetchedAt(const StateIo& io, int mark) {
    return io.fetched->data + io.marks[mark];
}

void ioRaw(StateIo& io, void* data, int count) {
    switch (io.mode) {
    case StateIoMode::Write: streamWrite(io.stream, data, count); break;
    case StateIoMode::Fetch:
        // After one failure later fetches do nothing, so a walk may run on to its end.
        if (io.ok && !fetchFromStream(io.stream, *io.fetched, count)) io.ok = false;
        break;
    case StateIoMode::Apply: streamRead(io.stream, data, count); break;
    }
}

void ioTable(StateIo& io, const StateVariable* table) {
    switch (io.mode) {
    case StateIoMode::Write: writeVariableList(io.stream, table); break;
    case StateIoMode::Fetch: ioRaw(io, nullptr, stateTableBytes(table)); break;
    case StateIoMode::Apply: readVariableList(io.stream, table); break;
    }
}

void ioSkip(StateIo& io, int count) {
    if (io.mode == StateIoMode::Write) return;
    if (io.mode == StateIoMode::Fetch)
        ioRaw(io, nullptr, count);
    else
        streamSkip(io.stream, count);
}

void ioFlagInt(StateIo& io, u8& flag) {
    s32 value = flag ? 1 : 0;
    ioRaw(io, &value, 4);
    // Any nonzero stored value loads as 1.
    if (io.mode == StateIoMode::Apply) flag = value != 0;
}

s32 lastFetchedInt(const StateIo& io) {
    // Meaningful only right after a four-byte fetch, since it takes the last four bytes collected.
    return io.ok ? s32(readLe32(io.fetched->data + io.fetched->size - 4)) : 0;
}

bool applyFetched(const StateIo& fetch, bool (*walk)(StateIo& io), void* machine) {
    StateStream plain = openPlainStateStream(fetch.fetched->data, fetch.fetched->size);
    if (!plain) return false;
    StateIo apply{StateIoMode::Apply, plain, nullptr, fetch.version};
    apply.machine = machine;
    walk(apply);
    streamClose(plain);
    return true;
}
