#pragma once
// What the viewers' picture controls share without a window: the 15-bit colours both
// machines' palettes hold, the pictures the viewers draw (3 bytes a pixel, blue, green,
// red, rows top to bottom), the 8 by 8 block under a click and the zoom grid's cells.

#include <cstddef>
#include <vector>

#include "debug/video_viewers.h" // ViewerPicture, the pictures the viewers draw
#include "gba/types.h"

// Red in bits 0-4, green 5-9, blue 10-14; bit 15 ignored.
using Bgr555 = u16;
inline u8 bgr555Red(Bgr555 c) {
    return u8((c & 0x1F) << 3);
}
inline u8 bgr555Green(Bgr555 c) {
    return u8((c >> 2) & 0xF8);
}
inline u8 bgr555Blue(Bgr555 c) {
    return u8((c >> 7) & 0xF8);
}
// A picture pixel (blue, green, red bytes) back as a colour.
inline Bgr555 bgr555FromPixel(const u8* bgr) {
    return Bgr555((bgr[0] >> 3) << 10 | (bgr[1] >> 3) << 5 | (bgr[2] >> 3));
}

struct PixelBlock8x8 {
    u8 bytes[8 * 8 * 3] = {};
};

struct PickedPixel {
    bool picked = false;
    int x = 0;
    int y = 0;
    PixelBlock8x8 block; // the 8 by 8 block around (x, y), from its aligned origin
};
// The picture pixel under a click at (px, py) of a client area of clientWidth by
// clientHeight: scaled when the picture is stretched over the client area, else offset by
// the scroll position. Nothing is picked without pixels, outside the picture or in an
// empty client area.
PickedPixel pickPicturePixel(const u8* pixels, int width, int height, bool stretch, int px, int py,
                             int clientWidth, int clientHeight, int scrollX, int scrollY);

// The zoom grid's cell (0..63) under a click, or -1 outside the 64 whole cells. A client
// area smaller than 8 by 8 pixels has cells of one pixel.
int zoomCellSize(int clientSize);
int zoomCellAt(int px, int py, int clientWidth, int clientHeight);
Bgr555 zoomCellColour(const PixelBlock8x8& block, int cell);
