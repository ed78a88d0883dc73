#pragma once

// The walk over a state's layout that both machines' states are built on. Each machine has
// one function that lists every field of its state in order (with the version each
// appeared in) and runs in three modes, so the writer, the reader's checks and the loader
// cannot disagree about the layout. Write sends the machine's variables to the stream.
// Fetch only collects the bytes a state of that version holds from the stream (touching no
// machine variable) and marks where the blocks to be checked start. Apply reads those
// collected, already checked bytes into the machine.

#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "gba/types.h"

enum class StateIoMode : u8 { Write, Fetch, Apply };

// Room for the marks of either machine's layout (each numbers its own).
constexpr int kStateMarks = 8;

struct StateIo {
    StateIoMode mode;
    StateStream stream;  // Write: the output; Fetch: the input; Apply: the checked bytes
    ByteBuffer* fetched; // Fetch only
    int version;
    bool ok = true;
    int marks[kStateMarks] = {}; // Fetch: offsets into the fetched bytes
    u8 movieFlag = 0;            // Fetch: the movie byte and where its block lies
    int movieOffset = 0;
    int movieLength = 0;
    const char* problem = nullptr; // Fetch: a damaged field's name
    bool movieCorrupt = false;
    void* machine = nullptr; // what a machine's walk needs beside the bytes (its own type)
};

// Appends count bytes of the stream; false when they are not all there. Reads in slices so
// that a damaged length cannot make it allocate more than the stream holds.
bool fetchFromStream(StateStream stream, ByteBuffer& buffer, int count);

// Fetch: notes that the block numbered mark starts here.
void ioMark(StateIo& io, int mark);
// The fetched bytes from a mark on.
const u8* fetchedAt(const StateIo& io, int mark);
// count bytes of the machine's data (data is unused in Fetch mode).
void ioRaw(StateIo& io, void* data, int count);
// A state table, its variables back to back.
void ioTable(StateIo& io, const StateVariable* table);
// Bytes the state holds and the machine no longer uses: nothing is written.
void ioSkip(StateIo& io, int count);
// A byte flag stored as an int32 (0 or 1).
void ioFlagInt(StateIo& io, u8& flag);
// Fetch: the int32 fetched last (0 after a failure).
s32 lastFetchedInt(const StateIo& io);

// Runs walk in Apply mode over the bytes a Fetch collected and the machine checked, with
// machine as the walk's context. False only when no stream could be had for the bytes.
bool applyFetched(const StateIo& fetch, bool (*walk)(StateIo& io), void* machine = nullptr);
