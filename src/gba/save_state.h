#pragma once

// GBA save states.

#include "gba/machine_ops.h"
#include "gba/state_files.h"
#include "gba/state_stream.h"
#include "gba/types.h"
#include "services/movie/movie_state_block.h"

// GBA save states (version 14 written, 1-14 read).

constexpr int kGbaStateVersion = 14;
// The processor and I/O variables of the state, in format order.
extern const StateVariable cpuStateVariables[];
constexpr int kCpuStateBytes = 267;
// Bytes of a version-14 state without a movie block, uncompressed.
constexpr int kGbaStateBytesNoMovie = 740322;

// The backup memories through a state stream (movies that start from a battery image).
// Battery files are gba/battery_file.h.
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
