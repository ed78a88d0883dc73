#pragma once

#include "gba/types.h"

enum MovieState {
    MOVIE_STATE_NONE = 0,
    MOVIE_STATE_PLAY = 1,
    MOVIE_STATE_RECORD = 2,
};

// The open movie, as far as the machines look at it.
struct MovieRecord {
    MovieState state;
    u32 identifier; // creation time in seconds, from the movie header
    s32 currentFrame;
};

extern MovieRecord currentMovie;
extern u8 movieStarting;

inline bool movieActive() {
    return currentMovie.state != MOVIE_STATE_NONE;
}

// With an active movie, allocates (new[]) and fills the movie's state block; otherwise
// leaves *block null. The caller frees it with delete[].
void freezeMovieIntoState(u8** block, int* length);

// Returns 1 on success or the movie engine's negative code.
int unfreezeMovieFromState(const u8* block, int length);

// Replaces (record) or supplies (play) controller words through the movie.
u32 movieProcessControllerWord(int controller, u32 word);

// Advances the movie by one frame at the end of a frame.
void movieAdvanceFrame();

void updateInputDisplayText();
void updateMovieFrameCounterText();
