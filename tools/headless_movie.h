#pragma once
// zub-headless's movie work: recording and playing movies, and the per-frame digests that
// tell whether a movie still plays the same frames.

#include <cstdio>
#include <string>
#include <vector>

#include "gba/types.h"
#include "headless_options.h"

// One frame's digest: the lag flag and FNV-1a hashes of the screen (absent for a frame that
// was not drawn), of the work RAM and of the frame's sound samples.
struct FrameDigest {
    u32 frame = 0;
    int lagged = 0;
    bool drawn = true;
    u64 screen = 0;
    u64 workRam = 0;
    u64 sound = 0;
};

std::string formatFrameDigest(const FrameDigest& digest);
// False for a line that is not a digest.
bool parseFrameDigest(const std::string& line, FrameDigest& digest);
// Empty when equal; else which hash differs ("lag", "screen", "work RAM", "sound"). A screen
// missing on either side (a skipped frame) matches any.
std::string compareFrameDigests(const FrameDigest& expected, const FrameDigest& actual);

// Empties the capture log, first hashing the sound captured since the last call when hashed
// (a run that takes digests): the runner calls it at every frame end.
void captureFrameSound(bool hashed);
// The digest of the frame that just ended.
FrameDigest takeFrameDigest(u32 frame, bool drawn);

// While a movie records, the digests follow the movie's own frames rather than the runner's:
// each frame is kept under its movie frame, and a state saved and loaded (by a script trying
// inputs) carries the digests of its timeline, so the file holds what a replay of the movie
// must show. Begin after the movie has started; write at the end of the run.
void beginKeptFrameDigests();
bool keepingFrameDigests();
void noteFrameEnded();  // at every frame end
void keepFrameDigest(); // after every runFrame
bool writeKeptFrameDigests(std::FILE* file);

// Starts --record or --play (after the game is open); prints the failure and returns false.
bool startHeadlessMovie(const HeadlessOptions& options);
// Before each frame while recording: a held reset (0x800) becomes the movie's reset request.
u32 headlessMovieInput(u32 held);
