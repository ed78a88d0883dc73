#pragma once

// GBA save states and battery files.

#include "gba/machine_ops.h"
#include "gba/state_files.h"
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

// The stream-level reader and writer (the movie engine uses them over its own stream).
// The reader takes everything it needs from the stream and checks it before it changes
// anything, so a failed load leaves the machine exactly as it was.
bool gbaReadState(StateStream stream);
bool gbaWriteState(StateStream stream);

// State files (gzip) and RamStateImage buffers (rewind, frame search), through the shared
// entry points of state_files.h.
extern const StateFormat gbaStateFormat;
inline constexpr auto& gbaLoadStateFile = loadStateFileOf<gbaStateFormat>;
inline constexpr auto& gbaSaveStateFile = saveStateFileOf<gbaStateFormat>;
inline constexpr auto& gbaLoadStateFromMemory = loadStateFromMemoryOf<gbaStateFormat>;
inline constexpr auto& gbaSaveStateToMemory = saveStateToMemoryOf<gbaStateFormat>;
