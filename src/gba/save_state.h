#pragma once

#include "gba/machine_ops.h"
#include "gba/state_stream.h"
#include "gba/types.h"
#include "services/movie/movie_state_block.h"

// GBA save states (version 14 written, 1-14 read) and battery files.

constexpr int kGbaStateVersion = 14;
// The processor and I/O variables of the state, in format order.
extern const StateVariable cpuStateVariables[];
constexpr int kCpuStateBytes = 267;
// Bytes of a version-14 state without a movie block, uncompressed.
constexpr int kGbaStateBytesNoMovie = 740322;

// Battery files: the raw backup memory, its kind told by the file size. A file whose size
// fits no save type is refused with a message, and no battery is written for the rest of
// the run (gbaBatteryWritesEnabled, set again by every ROM load), so it is never
// overwritten by a cut copy.
extern u8 gbaBatteryWritesEnabled;
bool gbaLoadBatteryFile(const char* path);
bool gbaSaveBatteryFile(const char* path);
bool gbaLoadBatteryFromStream(StateStream stream);
bool gbaSaveBatteryToStream(StateStream stream);

// State files are gzip files. Saving writes a temporary file next to the target and
// renames it over the target only after a complete write, so a good slot survives a
// failed save. A failed load leaves the machine exactly as it was.
bool gbaLoadStateFile(const char* path);
bool gbaSaveStateFile(const char* path);
// The stream-level reader and writer (the movie engine uses them over its own stream).
// The reader takes everything it needs from the stream and checks it before it changes
// anything.
bool gbaReadState(StateStream stream);
bool gbaWriteState(StateStream stream);
// RamStateImage buffers (rewind, frame search).
bool gbaLoadStateFromMemory(u8* buffer, int size);
bool gbaSaveStateToMemory(u8* buffer, int size);

// A read-only stream over plain (uncompressed) bytes, for the reader and for tests; the
// bytes must outlive the stream. Closing it frees only the stream.
StateStream openPlainStateStream(const u8* data, int size);
// Writes size bytes to path through a temporary file in the same folder renamed over it
// after a successful close; false (with the target untouched) on any failure.
bool writeFileReplacing(const char* path, const u8* data, int size);
