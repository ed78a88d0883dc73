/*
 * Maps a click on a picture to the pixel and aligned 8 by 8 block under it, then maps a click on
 * the enlarged block to a cell and its colour. Nothing is kept between calls: the block filled by
 * the pick is what the colour lookup reads.
 */
#include "app/viewer_picture.h"

#include <cstring>

PickedPixel pickPicturePixel(const u8* pixels, int width, int height, bool stretch, int px, int py,
                             int clientWidth, int clientHeight, int scrollX, int scrollY) {
    PickedPixel out;
    if (!pixels || width <= 0 || height <= 0 || px < 0 || py < 0) return out;
    int x, y;
    if (stretch) {
        if (clientWidth <= 0 || clientHeight <= 0 || px >= clientWidth || py >= clientHeight)
            return out;
        // Widened to 64 bits before multiplying, then truncated: px 100 in a client 480 wide over
        // a picture 240 wide gives x 50.
        x = int(s64(px) * width / clientWidth);
        y = int(s64(py) * height / clientHeight);
    } else {
        x = px + scrollX;
        y = py + scrollY;
    }
    if (x >= width || y >= height) return out;
    out.picked = true;
    out.x = x;
    out.y = y;
    const int ox = x & ~7, oy = y & ~7;
    for (int row = 0; row < 8; row++) {
        if (oy + row >= height) break;
        // At the right edge the block is cut: width 20 and x 17 give ox 16 and 4 columns, the rest
        // staying zero.
        const int columns = (width - ox) < 8 ? (width - ox) : 8;
        std::memcpy(out.block.bytes + row * 24, pixels + (size_t(oy + row) * width + ox) * 3,
                    size_t(columns) * 3);
    }
    return out;
}

int zoomCellSize(int clientSize) {
    const int size = clientSize / 8;
    return size < 1 ? 1 : size;
}

int zoomCellAt(int px, int py, int clientWidth, int clientHeight) {
    if (px < 0 || py < 0) return -1;
    const int column = px / zoomCellSize(clientWidth);
    const int row = py / zoomCellSize(clientHeight);
    if (column >= 8 || row >= 8) return -1;
    return column + 8 * row;
}

Bgr555 zoomCellColour(const PixelBlock8x8& block, int cell) {
    return bgr555FromPixel(block.bytes + cell * 3);
}
