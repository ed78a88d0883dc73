/*
 * Saves the pixel depth and channel shifts before each test, rebuilds the colour tables from them
 * afterwards, and drops blend history and vector mode on both sides.
 */
#include "filter_fixture.h"

#include <cstring>

#include "filters/frame_blend.h"
#include "gba/video_line.h"

void FilterTest::SetUp() {
    savedDepth = screenBitsPerPixel;
    savedRed = colorShiftRed;
    savedGreen = colorShiftGreen;
    savedBlue = colorShiftBlue;
    mmxPathsEnabled = 0;
    freeBlendHistory();
}

void FilterTest::TearDown() {
    mmxPathsEnabled = 0;
    freeBlendHistory();
    buildColorLookup(savedDepth, savedRed, savedGreen, savedBlue);
}

ScreenPicture FilterTest::flatPicture(int format, int width, int height, u32 colour) {
    ScreenPicture p = makeScreenPicture(format, width, height);
    const int bpp = bytesPerPixelOf(format);
    for (size_t at = 0; at + bpp <= p.block.size(); at += bpp)
        std::memcpy(&p.block[at], &colour, size_t(bpp));
    return p;
}

// Byte order matters, the product wraps at 64 bits, and an empty vector returns the starting
// value.
u64 fnv1a(const std::vector<u8>& bytes) {
    u64 h = 0xCBF29CE484222325ull;
    for (u8 b : bytes)
        h = (h ^ b) * 0x100000001B3ull;
    return h;
}
