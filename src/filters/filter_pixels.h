#pragma once

#include <cstring>

#include "gba/types.h"

// Pixel access for the filters: the screen buffer is a byte block read as 16-bit or 32-bit
// pixels, so every access goes through memcpy (one move once compiled).

template <typename P> inline P loadPixel(const u8* p) {
    P v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename P> inline void storePixel(u8* p, P v) {
    std::memcpy(p, &v, sizeof v);
}

// The pixel x columns and y rows away from p (either may be negative).
template <typename P> inline P pixelAt(const u8* p, long pitch, int x, int y) {
    return loadPixel<P>(p + y * pitch + x * long(sizeof(P)));
}
