/*
 * Sets the channel masks that the 16-bit mixes share, and mixes 32-bit pixels byte by byte for the
 * 7:1 and 2:7:7 weights.
 */
#include "filters/hq_pixels.h"

// not saved: set at every display start from the display's pixel format
int hqPixelFormat = 0;
u32 hqRedBlueMask = 0;
u32 hqGreenMask = 0;

// Must run before any 16-bit mix: with both masks still 0, each mix gives 0.
void setUpHqMasks(int format) {
    hqPixelFormat = format;
    if (format == 15) {
        hqRedBlueMask = 0x7C1F;
        hqGreenMask = 0x03E0;
    } else if (format == 16) {
        hqRedBlueMask = 0xF81F;
        hqGreenMask = 0x07E0;
    } else if (format == 32) {
        hqRedBlueMask = 0xFF00FF;
        hqGreenMask = 0xFF00;
    }
}

namespace {

template <int shift, typename Weigh> u32 perByte(Weigh weigh) {
    u32 out = 0;
    for (int i = 0; i < 4; i++) {
        // Dividing after summing keeps the precision; full bytes at 7:1 give 2040 >> 3 = 255.
        const u32 v = weigh(8 * i) >> shift;
        out |= (v > 0xFF ? 0xFF : v) << (8 * i);
    }
    return out;
}

} // namespace

u32 hq3xMix71_32(u32 a, u32 b) {
    return perByte<3>([&](int s) { return ((a >> s) & 0xFF) * 7 + ((b >> s) & 0xFF); });
}

// The weights total 16, hence the shift of 4: bytes 16, 32 and 48 give 592 >> 4 = 37.
u32 hq3xMix277_32(u32 a, u32 b, u32 c) {
    return perByte<4>([&](int s) {
        return ((a >> s) & 0xFF) * 2 + ((b >> s) & 0xFF) * 7 + ((c >> s) & 0xFF) * 7;
    });
}
