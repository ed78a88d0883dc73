// The palette and picture files of the video memory viewers.

#include "debug/viewer_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "gba/state_files.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"

namespace {

constexpr int kPaletteFileColours = 256;
constexpr int kBmpHeadBytes = 56;
constexpr int kMaxPictureWidth = 1024;

void putLe16(std::vector<u8>& out, u32 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
void putLe32(std::vector<u8>& out, u32 v) {
    putLe16(out, v);
    putLe16(out, v >> 16);
}
void putText(std::vector<u8>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Red, green and blue of colour i of a palette file: black past the given colours.
void channels(const u16* colours, int count, int i, u8& red, u8& green, u8& blue) {
    const u16 c = i < count ? colours[i] : 0;
    red = u8((c & 0x1F) << 3);
    green = u8(((c >> 5) & 0x1F) << 3);
    blue = u8(((c >> 10) & 0x1F) << 3);
}

bool writeReported(const char* path, const std::vector<u8>& bytes) {
    if (writeFileReplacing(path, bytes.data(), bytes.size())) return true;
    showErrorBox(16, "Error creating file %s", path);
    return false;
}

// libpng hands the encoded bytes here; a buffer that cannot grow fails the write through
// libpng's own error path.
void appendPngData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<ByteBuffer*>(png_get_io_ptr(png));
    if (!out->reserve(out->size + int(length))) png_error(png, "out of memory");
    std::memcpy(out->data + out->size, data, length);
    out->size += int(length);
}
void flushPngData(png_structp) {}

// The libpng section. libpng reports errors by longjmp back to the setjmp below, so
// nothing here or in the callbacks it calls has a destructor, and nothing the error path
// reads is changed after setjmp.
bool encodePng(const ViewerPicture& picture, ByteBuffer* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendPngData, flushPngData);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    u8 row[3 * kMaxPictureWidth];
    for (int y = 0; y < picture.height; y++) {
        const u8* from = picture.at(0, y);
        for (int x = 0; x < picture.width; x++) {
            row[3 * x] = from[3 * x + 2];
            row[3 * x + 1] = from[3 * x + 1];
            row[3 * x + 2] = from[3 * x];
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool pictureUsable(const ViewerPicture& picture) {
    return picture.width > 0 && picture.height > 0 && picture.width <= kMaxPictureWidth &&
           picture.pixels.size() >= size_t(picture.width) * size_t(picture.height) * 3;
}

} // namespace

std::vector<u8> paletteFileBytes(PaletteFileKind kind, const u16* colours, int count) {
    std::vector<u8> out;
    u8 red, green, blue;
    switch (kind) {
    case PaletteFileKind::Jasc:
        putText(out, "JASC-PAL\r\n0100\r\n256\r\n");
        for (int i = 0; i < kPaletteFileColours; i++) {
            channels(colours, count, i, red, green, blue);
            char line[16];
            std::snprintf(line, sizeof line, "%d %d %d\r\n", red, green, blue);
            putText(out, line);
        }
        break;
    case PaletteFileKind::Riff:
        putText(out, "RIFF");
        putLe32(out, 1040);
        putText(out, "PAL data");
        putLe32(out, 1028);
        putLe16(out, 0x0300);
        putLe16(out, kPaletteFileColours);
        for (int i = 0; i < kPaletteFileColours; i++) {
            channels(colours, count, i, red, green, blue);
            out.insert(out.end(), {red, green, blue, 0});
        }
        break;
    case PaletteFileKind::Act:
        for (int i = 0; i < kPaletteFileColours; i++) {
            channels(colours, count, i, red, green, blue);
            out.insert(out.end(), {red, green, blue});
        }
        break;
    }
    return out;
}

bool savePaletteFile(PaletteFileKind kind, const char* path, const u16* colours, int count) {
    return writeReported(path, paletteFileBytes(kind, colours, count));
}

bool paletteKindOfFilter(int filterIndex, PaletteFileKind& kind) {
    if (filterIndex < 1 || filterIndex > 3) return false;
    kind = PaletteFileKind(filterIndex);
    return true;
}

std::vector<u8> bmpPictureBytes(const ViewerPicture& picture) {
    std::vector<u8> out;
    if (!pictureUsable(picture)) return out;
    const u32 dataBytes = 3u * u32(picture.width) * u32(picture.height);
    out.reserve(kBmpHeadBytes + dataBytes);
    putText(out, "BM");
    putLe32(out, dataBytes + kBmpHeadBytes);
    putLe32(out, 0);
    putLe32(out, kBmpHeadBytes);
    putLe32(out, 40);
    putLe32(out, u32(picture.width));
    putLe32(out, u32(picture.height));
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0);
    putLe32(out, dataBytes);
    out.resize(kBmpHeadBytes, 0);
    const size_t rowBytes = size_t(picture.width) * 3;
    for (int y = picture.height - 1; y >= 0; y--) {
        const u8* row = picture.at(0, y);
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

bool pngPictureBytes(const ViewerPicture& picture, std::vector<u8>& bytes) {
    if (!pictureUsable(picture)) return false;
    ByteBuffer encoded;
    if (!encodePng(picture, &encoded)) return false;
    bytes.assign(encoded.data, encoded.data + encoded.size);
    return true;
}

bool savePictureFile(const char* path, const ViewerPicture& picture, bool bmp) {
    std::vector<u8> bytes;
    if (bmp)
        bytes = bmpPictureBytes(picture);
    else if (!pngPictureBytes(picture, bytes))
        bytes.clear();
    if (bytes.empty()) {
        showErrorBox(16, "Error creating file %s", path);
        return false;
    }
    return writeReported(path, bytes);
}

std::string pictureDefaultName(const char* stem, int captureFormat) {
    return std::string(stem) + (captureFormat == 1 ? ".bmp" : ".png");
}
