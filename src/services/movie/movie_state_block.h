#pragma once

#include "gba/state_stream.h"
#include "gba/state_walker.h"
#include "gba/types.h"

// The movie block of save states, for both machines: written after the tilt readings as a
// flag byte (1 while a movie is active), then, with the flag, a 32-bit block size and the
// block: movie id, the frame the state was taken at, the length minus 1, and the input log.

constexpr int kMovieStateBlockHeaderBytes = 12;
// Longest movie block a state may carry (hours of recorded input fit well inside).
constexpr int kMaxMovieBlockBytes = 64 << 20;

// With a movie active, allocates (new[]) and fills the block; otherwise leaves both
// outputs as the caller set them. The pointer is null when the block cannot be made.
void freezeMovieIntoState(u8** block, int* size);
// 1, or -5 (no movie), -1 (short or wrong format), -4 (another movie), -6 (inconsistent
// with a read-only movie). Every refusal leaves the movie as it was.
int unfreezeMovieFromState(const u8* block, int size);

// Writes the flag and, with a movie, the block; false (after the error box) when the
// block cannot be made.
bool writeMovieStateSection(StateStream stream);
// The section in the three modes of a state walk: Write freezes the movie into a block;
// Fetch collects the block (noting where it lies) for the check before anything is
// applied; Apply passes over it, the movie having taken it already.
bool transferMovieSection(StateIo& io);
// The reader's "Corrupt movie snapshot." for a section that cannot be read whole.
void reportCorruptMovieSection();
// A fetched state's movie section against the open movie: refuses a state without a block
// while a movie is active and a block the movie refuses (with their messages); a block
// without a movie is passed over. True when the load may go on.
bool acceptMovieSection(const StateIo& fetched);
