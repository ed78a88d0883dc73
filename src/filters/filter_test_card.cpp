/*
 * Builds a picture in memory, runs an image filter over it and turns the result into plain RGB
 * bytes. useScreenFormat comes first, as it sets the shared lookup, shifts and masks; then
 * makeScreenPicture gives the block, drawTestCard fills it, runImageFilter writes a new
 * FilterOutput and filterOutputToRgb converts that. A picture remembers its own format, while
 * drawing and the 32-bit conversion use the shared state, so the two must agree.
 */
#include "filters/filter_test_card.h"

#include <cstring>

#include "filters/filter_framework.h"
#include "filters/filter_pixels.h"
#include "gba/video_line.h"

// At 565 the green shift is 6 although the field starts at bit 5: machine green has five bits and
// fills the top of a six-bit field.
void useScreenFormat(int format) {
    if (format == 565)
        buildColorLookup(16, 11, 6, 0);
    else if (format == 555)
        buildColorLookup(16, 10, 5, 0);
    else
        buildColorLookup(32, 19, 11, 3);
    setUpFilterMasks(format == 555 ? 555 : format == 565 ? 565 : 32);
}

// Pass just 565, 555 or 32: another value would count as two bytes here but as 32 bits in
// useScreenFormat.
int bytesPerPixelOf(int format) {
    return format == 32 ? 4 : 2;
}

// The extra 4 bytes are two 16-bit pixels or one 32-bit pixel, so 240 columns give 484 or 964
// bytes.
u32 screenPitchOf(int format, int width) {
    return u32(width) * u32(bytesPerPixelOf(format)) + 4;
}

u32 screenPixel(u16 machineColour) {
    return screenBitsPerPixel == 16 ? colorLookup16[machineColour] : colorLookup32[machineColour];
}

void pixelToRgb(u32 p, int format, u8* rgb) {
    if (format == 565) {
        rgb[0] = u8(((p >> 11) & 0x1F) << 3);
        rgb[1] = u8(((p >> 5) & 0x3F) << 2);
        rgb[2] = u8((p & 0x1F) << 3);
    } else if (format == 555) {
        rgb[0] = u8(((p >> 10) & 0x1F) << 3);
        rgb[1] = u8(((p >> 5) & 0x1F) << 3);
        rgb[2] = u8((p & 0x1F) << 3);
    } else {
        // A shift names the lowest of five channel bits, which is bit 3 of its byte, so red's 19
        // becomes 16. The 32-bit shifts must be in force, because a blue shift of 0 would go
        // negative.
        rgb[0] = u8(p >> (colorShiftRed - 3));
        rgb[1] = u8(p >> (colorShiftGreen - 3));
        rgb[2] = u8(p >> (colorShiftBlue - 3));
    }
}

// Coordinates are not checked; y = -1 reaches the border row, and x = width the padding.
u32 ScreenPicture::pixel(int x, int y) {
    const u8* at = firstRow() + y * long(pitch) + x * bytesPerPixelOf(format);
    return format == 32 ? loadPixel<u32>(at) : loadPixel<u16>(at);
}

void ScreenPicture::setPixel(int x, int y, u32 p) {
    u8* at = firstRow() + y * long(pitch) + x * bytesPerPixelOf(format);
    if (format == 32)
        storePixel<u32>(at, p);
    else
        storePixel<u16>(at, u16(p));
}

u32 guaranteedScreenBytes(int format, int width, int height) {
    return u32(bytesPerPixelOf(format)) +
           u32(height + 1 + kScreenRowsAfterPicture) * screenPitchOf(format, width);
}

ScreenPicture makeScreenPicture(int format, int width, int height) {
    ScreenPicture p;
    p.format = format;
    p.width = width;
    p.height = height;
    p.pitch = screenPitchOf(format, width);
    p.block.assign(guaranteedScreenBytes(format, width, height), 0);
    return p;
}

namespace {

// Clamping matters for the disc in drawTestCard, whose red falls to 8 - 11 = -3 at its left edge
// on a 240 x 160 picture.
u16 machineColour(int r, int g, int b) {
    auto c = [](int v) { return v < 0 ? 0 : v > 31 ? 31 : v; };
    return u16(c(r) | c(g) << 5 | c(b) << 10);
}

// A 3 x 5 font for the lettering, one row of three bits per entry (bit 2 the left column).
constexpr u8 kGlyphs[][5] = {
    {7, 5, 7, 5, 5}, // A
    {6, 5, 6, 5, 6}, // B
    {7, 4, 4, 4, 7}, // C
    {2, 6, 2, 2, 7}, // 1
    {7, 1, 7, 4, 7}, // 2
    {7, 1, 3, 1, 7}, // 3
};

} // namespace

void drawTestCard(ScreenPicture& pic) {
    const int w = pic.width, h = pic.height;
    // Clips shapes that run over the edge. Later shapes overwrite earlier ones, so the drawing
    // order shows.
    auto put = [&](int x, int y, u16 c) {
        if (x >= 0 && y >= 0 && x < w && y < h) pic.setPixel(x, y, screenPixel(c));
    };
    // Background: a dark blue-grey gradient.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put(x, y, machineColour(2 + 6 * x / w, 3 + 6 * y / h, 8));
    // Top band: eight colour bars.
    const u16 bars[8] = {machineColour(31, 31, 31), machineColour(31, 31, 0),
                         machineColour(0, 31, 31),  machineColour(0, 31, 0),
                         machineColour(31, 0, 31),  machineColour(31, 0, 0),
                         machineColour(0, 0, 31),   machineColour(0, 0, 0)};
    const int band = h / 6;
    for (int y = 0; y < band; y++)
        for (int x = 0; x < w; x++)
            put(x, y, bars[x * 8 / w]);
    // Grey ramp, one step per column group.
    for (int y = band; y < band + h / 12; y++)
        for (int x = 0; x < w; x++)
            put(x, y, machineColour(x * 32 / w, x * 32 / w, x * 32 / w));
    // Diagonal lines, a staircase and single bright pixels.
    const int top = band + h / 12 + 2;
    // At 240 x 160 top is 41 and i reaches 116, so the third line heads for column -36 and put
    // drops the part left of column 0.
    for (int i = 0; i < h - top - 2; i++) {
        put(4 + i, top + i, machineColour(31, 31, 31));
        put(4 + 2 * i, top + i, machineColour(31, 24, 0));
        put(w / 3 - i, top + i, machineColour(0, 28, 31));
    }
    for (int i = 0; i < 12; i++)
        put(w / 3 + 6 + 3 * i, top + 2 + 2 * (i % 3), machineColour(31, 31, 31));
    // Checkerboard of single pixels and of 2 x 2 cells.
    const int cx = w / 3 + 6, cy = top + 10;
    for (int y = 0; y < h / 5; y++)
        for (int x = 0; x < w / 6; x++) {
            put(cx + x, cy + y, ((x + y) & 1) ? machineColour(31, 31, 31) : machineColour(0, 0, 0));
            put(cx + w / 6 + 2 + x, cy + y,
                ((x / 2 + y / 2) & 1) ? machineColour(28, 4, 4) : machineColour(4, 4, 28));
        }
    // Rings.
    const int rx = 3 * w / 4, ry = top + (h - top) / 2, rr = (h - top) / 2 - 2;
    // Squared distances avoid a root. At 240 x 160 rr is 57, giving a ring from radius 54 to 57
    // and a disc of radius 28, both partly over the checkerboard.
    for (int y = -rr; y <= rr; y++)
        for (int x = -rr; x <= rr; x++) {
            const int d = x * x + y * y;
            if (d <= rr * rr && d >= (rr - 3) * (rr - 3))
                put(rx + x, ry + y, machineColour(31, 16, 0));
            if (d <= (rr / 2) * (rr / 2))
                put(rx + x, ry + y, machineColour(8 + x * 23 / rr, 31, 12));
        }
    // Lettering.
    const int ly = h - 8;
    // Each glyph takes five columns, three drawn and two empty. A row value of 6, binary 110, sets
    // the left and middle columns.
    for (int g = 0; g < 6; g++)
        for (int r = 0; r < 5; r++)
            for (int c = 0; c < 3; c++)
                if (kGlyphs[g][r] >> (2 - c) & 1)
                    put(w / 3 + 6 + g * 5 + c, ly + r, machineColour(31, 31, 31));
}

u32 FilterOutput::pixel(int x, int y) const {
    const u8* at = pixels.data() + y * long(pitch) + x * bytesPerPixelOf(format);
    return format == 32 ? loadPixel<u32>(at) : loadPixel<u16>(at);
}

// Rows follow each other without padding or guard pixels, unlike those of a screen picture.
FilterOutput makeFilterOutput(int format, int width, int height) {
    FilterOutput out;
    out.format = format;
    out.width = width;
    out.height = height;
    out.pitch = u32(width * bytesPerPixelOf(format));
    out.pixels.assign(size_t(out.pitch) * size_t(height), 0);
    return out;
}

FilterOutput runImageFilter(int kind, ScreenPicture& picture, u8* delta) {
    const int scale = imageFilterScale(kind);
    // The output is new and zero on each call, so pixels that a filter skips because delta already
    // holds them come out as 0.
    FilterOutput out =
        makeFilterOutput(picture.format, picture.width * scale, picture.height * scale);
    const ImageFilterProc fn = imageFilterFunction(kind, picture.format == 32 ? 32 : 16);
    if (fn) {
        fn(picture.firstRow(), picture.pitch, delta, out.pixels.data(), out.pitch, picture.width,
           picture.height);
    } else {
        // Without a filter function the picture is copied row by row, because source rows end in
        // padding and output rows do not.
        const int bpp = bytesPerPixelOf(picture.format);
        for (int y = 0; y < picture.height; y++)
            std::memcpy(out.pixels.data() + y * out.pitch, picture.firstRow() + y * picture.pitch,
                        size_t(picture.width * bpp));
    }
    return out;
}

std::vector<u8> filterOutputToRgb(const FilterOutput& out) {
    std::vector<u8> rgb(size_t(out.width) * size_t(out.height) * 3);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++)
            pixelToRgb(out.pixel(x, y), out.format, &rgb[(size_t(y) * out.width + x) * 3]);
    return rgb;
}
