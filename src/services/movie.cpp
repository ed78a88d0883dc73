/*
 * Keeps an empty movie record and does nothing with it: controller words pass unchanged and states
 * get no block.
 */
#include "services/movie.h"

MovieRecord currentMovie = {};
u8 movieStarting = 0;

void freezeMovieIntoState(u8** block, int* length) {
    *block = nullptr;
    *length = 0;
}

int unfreezeMovieFromState(const u8*, int) {
    return -5;
}

u32 movieProcessControllerWord(int, u32 word) {
    return word;
}

void movieAdvanceFrame() {}

void updateInputDisplayText() {}
void updateMovieFrameCounterText() {}
