#pragma once

// GBA video windows and colour effects.

#include "gba/types.h"

// Coefficient n as the hardware uses it: min(n, 16), so 17-31 act as 16.
extern const u32 blendCoefficients[32];

// Channels spread to red 0-4, blue 10-14 and green 21-25, with room for the products.
constexpr u32 kSpreadMask = 0x03E07C1F;
inline u32 spreadColor(u32 c) {
    return ((c & 0xFFFF) * 0x10001) & kSpreadMask;
}
inline u32 gatherColor(u32 v) {
    return (v | v >> 16) & 0xFFFF;
}

// Each channel min(31, (front x eva + second x evb) / 16); a front pixel with bit 31 set
// comes back unchanged.
inline u32 gbaBlendAlpha(u32 front, u32 second, u32 eva, u32 evb) {
    if (front & 0x80000000) return front;
    u32 v = (spreadColor(front) * eva + spreadColor(second) * evb) >> 4;
    // A sum above 31 sets the bit just above its channel; such a channel becomes 31.
    const u32 overflow = v & 0x04008020;
    v |= overflow - (overflow >> 5);
    return gatherColor(v & kSpreadMask);
}
// Each channel c + (31 - c) x evy / 16.
inline u32 gbaBrighten(u32 color, u32 evy) {
    const u32 c = spreadColor(color);
    return gatherColor(c + (((spreadColor(color ^ 0x7FFF) * evy) >> 4) & kSpreadMask));
}
// Each channel c - c x evy / 16.
inline u32 gbaDarken(u32 color, u32 evy) {
    const u32 c = spreadColor(color);
    return gatherColor(c - (((c * evy) >> 4) & kSpreadMask));
}

// Whether the line VCOUNT lies inside a window's vertical extent (WINnV value).
bool gbaWindowCoversLine(u16 winV, int line);

// Builds the per-pixel layer masks of the line (bits 0-4 layers, bit 5 effects) from
// WININ, WINOUT, the column masks, the OBJ-window line and the vertical extents.
void gbaBuildWindowLineMask(u8* mask);
