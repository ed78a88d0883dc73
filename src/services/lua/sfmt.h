#pragma once
// The scripts' random numbers: SFMT-19937, one generator for the whole run of the program.

#include "gba/types.h"

constexpr int kSfmtWords = 624; // 156 words of 128 bits

extern u32 sfmtState[kSfmtWords];
extern s32 sfmtIndex; // next output word; kSfmtWords: regenerate first

// The generator's initialisation by one 32-bit value, with the period certification.
void seedSfmt(u32 seed);
u32 nextSfmtWord();
// A number in [0, 1): the next word times 2^-32.
double nextSfmtReal();
