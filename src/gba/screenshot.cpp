// Screenshots and RGB conversion.

#include "gba/screenshot.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <png.h>

#include "gba/video_line.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"

// Converts the emulated picture in screenBuffer to 24-bit rows and delivers them as a PNG file, a
// BMP file or a frame in rgb24FrameBuffer. convertRow does the pixel work for these three paths,
// which differ only in row order, byte order and destination. The public functions check buffer,
// size and depth first, because convertRow checks nothing. The PNG encoder knows neither screen
// nor file: it pulls rows through fill and pushes bytes through write. Both screenshot writers
// open with createFile and must end in finishFile, which commits or abandons the new picture.
u8 rgb24FrameBuffer[kRgb24FrameBytes] = {}; // not saved: the capture path reads it at once

namespace {

constexpr int kRowBytes = 3 * kScreenshotMaxWidth;

// These limits protect the fixed buffers: one row of kRowBytes and the whole of rgb24FrameBuffer
// are sized for the largest picture.
bool sizeFits(int width, int height) {
    return width > 0 && width <= kScreenshotMaxWidth && height > 0 &&
           height <= kScreenshotMaxHeight;
}

bool depthKnown(int depth) {
    return depth == 16 || depth == 24 || depth == 32;
}

// Converts picture row r into 3 x width bytes, red first when redFirst, else blue first.
void convertRow(int depth, int width, int r, bool redFirst, u8* out) {
    const u8* src = screenBuffer;
    // 24-bit rows are packed without a border. The other layouts have one extra row on top and
    // spare pixels in each row, two at 16 bits and one at 32.
    if (depth == 24) {
        // The stored order follows the shifts: red first when red sits below blue.
        const u8* p = src + size_t(r) * 3 * size_t(width);
        const bool storedRedFirst = colorShiftRed < colorShiftBlue;
        for (int x = 0; x < width; x++, p += 3, out += 3) {
            if (storedRedFirst == redFirst) {
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            } else {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
        }
        return;
    }
    for (int x = 0; x < width; x++, out += 3) {
        u32 pixel;
        if (depth == 16) {
            u16 v;
            // At width 240 a stored row is 242 pixels, so picture row 0 starts at pixel 242, byte
            // 484.
            std::memcpy(&v, src + (size_t(r + 1) * size_t(width + 2) + size_t(x)) * 2, 2);
            pixel = v;
        } else {
            std::memcpy(&pixel, src + (size_t(r + 1) * size_t(width + 1) + size_t(x)) * 4, 4);
        }
        // Each colour has five bits. The shift leaves the low three bits zero, so full intensity
        // 31 becomes 248.
        const u8 red = u8(((pixel >> colorShiftRed) & 0x1F) << 3);
        const u8 green = u8(((pixel >> colorShiftGreen) & 0x1F) << 3);
        const u8 blue = u8(((pixel >> colorShiftBlue) & 0x1F) << 3);
        out[0] = redFirst ? red : blue;
        out[1] = green;
        out[2] = redFirst ? blue : red;
    }
}

// Opens the picture's writer; a file that cannot be created is reported.
std::FILE* createFile(ReplacingFile& out, const char* path) {
    std::FILE* file = out.open(path);
    if (!file) showErrorBox(16, "Error creating file %s", path);
    return file;
}

// The picture is complete: it takes the place of an older one of the same name. A failure
// leaves the older picture as it was, and is reported.
bool finishFile(ReplacingFile& out, const char* path, bool written) {
    if (written && out.commit()) return true;
    // The reason is taken before abandon, which could change it. A short write that left errno at
    // 0 is reported as EIO.
    const int why = written ? out.error() : errno ? errno : EIO;
    out.abandon();
    const std::string reason = std::string(path) + ": " + std::strerror(why);
    showErrorBox(16, "Error creating file %s", reason.c_str());
    return false;
}

// Stores byte by byte, so the file's order does not depend on the host: 0x0136 becomes 36 01.
void putLe16(u8* at, u32 v) {
    at[0] = u8(v);
    at[1] = u8(v >> 8);
}
void putLe32(u8* at, u32 v) {
    putLe16(at, v);
    putLe16(at + 2, v >> 16);
}

// Carries the write function and its argument through libpng's single I/O pointer. It lives in
// encodeRgbPng's frame and is valid for that one encoding.
struct PngSink {
    bool (*write)(void* sink, const u8* data, size_t size);
    void* sink;
};

void writePngData(png_structp png, png_bytep data, png_size_t length) {
    const auto* out = static_cast<const PngSink*>(png_get_io_ptr(png));
    // png_error does not return. It jumps to the setjmp in encodeRgbPng, which ends the encoding.
    if (!out->write(out->sink, data, length)) png_error(png, "write failed");
}
// Must be passed although it does nothing: given a null flush function, libpng uses its own, which
// takes the I/O pointer for a FILE.
void flushPngData(png_structp) {}

bool writeToFile(void* file, const u8* data, size_t size) {
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(file)) == size;
}

struct ScreenRows {
    int width;
};
void fillScreenRow(const void* source, int y, u8* row) {
    convertRow(screenBitsPerPixel, static_cast<const ScreenRows*>(source)->width, y, true, row);
}

} // namespace

bool encodeRgbPng(const RgbRows& rows, bool (*write)(void* sink, const u8* data, size_t size),
                  void* sink) {
    // The width limit is the size of the row array below, which fill writes without knowing its
    // length.
    if (rows.width <= 0 || rows.height <= 0 || rows.width > kPngMaxWidth || !rows.fill)
        return false;
    const PngSink out{write, sink};
    // Only plain data from here on: the library's error jump lands below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A library error arrives here as a second, nonzero return. png and info are set before this
    // point and not reassigned after it, so they still hold good values for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, const_cast<PngSink*>(&out), writePngData, flushPngData);
    png_set_IHDR(png, info, png_uint_32(rows.width), png_uint_32(rows.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    u8 row[3 * kPngMaxWidth];
    for (int y = 0; y < rows.height; y++) {
        rows.fill(rows.source, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeRgbPng(std::FILE* file, const RgbRows& rows) {
    return encodeRgbPng(rows, writeToFile, file);
}

bool writePngScreenshot(const char* path, int width, int height) {
    if (!screenBuffer || !sizeFits(width, height) || !depthKnown(screenBitsPerPixel)) return false;
    ReplacingFile out;
    std::FILE* file = createFile(out, path);
    if (!file) return false;
    // Cleared so that finishFile cannot blame a failed write on an older error.
    errno = 0;
    const ScreenRows screen{width};
    return finishFile(out, path, writeRgbPng(file, {width, height, &screen, fillScreenRow}));
}

bool writeBmpScreenshot(const char* path, int width, int height) {
    if (!screenBuffer || !sizeFits(width, height) || !depthKnown(screenBitsPerPixel)) return false;
    ReplacingFile out;
    std::FILE* file = createFile(out, path);
    if (!file) return false;
    const u32 dataBytes = 3u * u32(width) * u32(height);
    u8 header[54] = {'B', 'M'};
    // At 240 x 160 the pixel data is 115200 bytes and the file size field holds 115254.
    putLe32(header + 2, 54 + dataBytes);
    putLe32(header + 10, 54);
    putLe32(header + 14, 40);
    putLe32(header + 18, u32(width));
    putLe32(header + 22, u32(height));
    putLe16(header + 26, 1);
    putLe16(header + 28, 24);
    putLe32(header + 34, dataBytes);
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    u8 row[kRowBytes];
    const size_t rowBytes = size_t(width) * 3;
    // A positive height in a BMP header means the bottom row comes first. The loop ends at the
    // first short write.
    for (int r = height - 1; written && r >= 0; r--) {
        convertRow(screenBitsPerPixel, width, r, false, row);
        written = std::fwrite(row, 1, rowBytes, file) == rowBytes;
    }
    return finishFile(out, path, written);
}

bool convertScreenToRgb24(int width, int height, int depthOverride) {
    const int depth = depthOverride > 0 ? depthOverride : screenBitsPerPixel;
    if (!screenBuffer || !sizeFits(width, height) || !depthKnown(depth)) return false;
    u8* out = rgb24FrameBuffer;
    // Rows are packed without gaps, so a picture below the maximum size leaves the end of the
    // buffer as it was.
    for (int r = height - 1; r >= 0; r--, out += 3 * width)
        convertRow(depth, width, r, false, out);
    return true;
}
