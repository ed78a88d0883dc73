/*
 * Turns the shown mode-4 page into a list of 15-bit colours and then either hashes it or writes it
 * as a PNG. Both public functions start from pageColours, so the checksum and the picture describe
 * the same pixels, read at the moment of the call.
 */
#include "mode4_capture.h"

#include <cstdio>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "gba/io_registers.h"
#include "gba/memory_bus.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

std::vector<u16> pageColours() {
    // A page takes 240 * 160 = 38400 bytes, one per pixel, so the first ends before the second
    // begins at 0xA000 (40960).
    const u8* page = vramBuffer + ((DISPCNT & 0x10) ? 0xA000 : 0);
    std::vector<u16> colours(kWidth * kHeight);
    // Each byte picks a two-byte palette entry: index 5 reads palette bytes 10 and 11. The mask
    // drops the top bit, which is no part of the colour and would otherwise change the CRC.
    for (int i = 0; i < kWidth * kHeight; i++)
        colours[i] = u16(readLe16(pramBuffer + 2 * page[i]) & 0x7FFF);
    return colours;
}

} // namespace

u32 mode4PageCrc() {
    const std::vector<u16> colours = pageColours();
    std::vector<u8> bytes(colours.size() * 2);
    // Writing the bytes in a fixed order keeps the CRC the same whatever the host's byte order.
    for (size_t i = 0; i < colours.size(); i++)
        writeLe16(&bytes[2 * i], colours[i]);
    return u32(crc32(0, bytes.data(), uInt(bytes.size())));
}

namespace {

// Kept apart from the file handling: libpng reports errors by longjmp.
bool writePng(std::FILE* f, const std::vector<u16>& colours) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, so an error that jumps back does not skip its destructor.
    std::vector<u8> row(kWidth * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            const u16 c = colours[y * kWidth + x];
            // Five bits become eight by a shift alone, so full intensity 31 is written as 248, not
            // 255.
            row[3 * x] = u8((c & 0x1F) << 3);
            row[3 * x + 1] = u8(((c >> 5) & 0x1F) << 3);
            row[3 * x + 2] = u8(((c >> 10) & 0x1F) << 3);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writeMode4Png(const std::string& path) {
    const std::vector<u16> colours = pageColours();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = writePng(f, colours);
    // fclose comes first in the expression, so the file is closed even when the PNG failed, and an
    // error while flushing also gives false.
    return std::fclose(f) == 0 && written;
}
