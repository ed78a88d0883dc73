/*
 * Turns a Game Boy Printer page into palette indices, and those into RGB for display and PNG or
 * into a complete BMP file. decodePrinterPage comes first; the conversions take its result and
 * share kPrinterPalette, so all outputs show the same greys. printerSaveChoice offers the filter
 * number that savePrinterPicture later uses to pick the format.
 */
#include "app/printer_page.h"

#include <algorithm>
#include <cstdio>

#include "app/AppCore.h"
#include "app/display_text.h"
#include "app/preferences.h"
#include "gba/screenshot.h"
#include "services/replacing_file.h"
#include "services/shell_services.h"

const u8 kPrinterPalette[4][3] = {{255, 255, 255}, {168, 168, 168}, {96, 96, 96}, {0, 0, 0}};

namespace {

constexpr int kTileBytes = 16;
constexpr int kTilesPerRow = kPrinterPictureWidth / 8;
constexpr int kPageBytes = kTileBytes * kTilesPerRow * (kPrinterPictureHeight / 8); // 5760

// Writing byte by byte gives the little-endian order BMP requires on any host.
void putLe16(u8* at, u32 v) {
    at[0] = u8(v);
    at[1] = u8(v >> 8);
}

void putLe32(u8* at, u32 v) {
    putLe16(at, v);
    putLe16(at + 2, v >> 16);
}

// Row callback for writeRgbPng: copies row y, 480 bytes, out of the packed RGB picture.
void fillPrinterRow(const void* rgb, int y, u8* row) {
    const u8* from = static_cast<const u8*>(rgb) + y * kPrinterPictureWidth * 3;
    std::copy(from, from + kPrinterPictureWidth * 3, row);
}

} // namespace

std::vector<u8> decodePrinterPage(const u8* page) {
    std::vector<u8> pixels(kPrinterPicturePixels, 0);
    for (int i = 0; i < kPageBytes; i += 2) {
        // Each byte pair is one 8-pixel row of a tile. For i = 338 the tile is 21 and the row 1,
        // so x0 is 8 and y is 9.
        const int tile = i / kTileBytes, row = (i % kTileBytes) / 2;
        const int x0 = (tile % kTilesPerRow) * 8, y = (tile / kTilesPerRow) * 8 + row;
        const u8 low = page[i], high = page[i + 1];
        for (int x = 0; x < 8; x++) {
            const int bit = 7 - x;
            // The high plane counts 2 and the low plane 1: with both bits set the pixel is 3,
            // black.
            pixels[size_t(y * kPrinterPictureWidth + x0 + x)] =
                u8(((high >> bit) & 1) * 2 + ((low >> bit) & 1));
        }
    }
    return pixels;
}

std::vector<u8> printerPictureRgb(const std::vector<u8>& pixels) {
    std::vector<u8> rgb(size_t(kPrinterPicturePixels) * 3);
    for (int i = 0; i < kPrinterPicturePixels; i++) {
        // The mask keeps the index inside the four-colour palette. The vector must hold
        // kPrinterPicturePixels entries, as its length is not checked.
        const u8* c = kPrinterPalette[pixels[size_t(i)] & 3];
        for (int k = 0; k < 3; k++)
            rgb[size_t(i * 3 + k)] = c[k];
    }
    return rgb;
}

std::vector<u8> printerPictureBmp(const std::vector<u8>& pixels) {
    std::vector<u8> file(kPrinterBmpBytes, 0);
    u8* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    putLe32(h + 2, kPrinterBmpBytes);
    // The two header structures take 14 + 40 = 54 bytes; the pixels start at 56, and the two bytes
    // between stay zero.
    putLe32(h + 10, kPrinterBmpHeaderBytes);
    putLe32(h + 14, 40);
    putLe32(h + 18, kPrinterPictureWidth);
    putLe32(h + 22, kPrinterPictureHeight);
    putLe16(h + 26, 1);
    putLe16(h + 28, 24);
    putLe32(h + 34, kPrinterPicturePixels * 3);
    u8* out = h + kPrinterBmpHeaderBytes;
    // A positive height means the bottom row comes first. A row is 160 * 3 = 480 bytes, already a
    // multiple of four, so no padding is needed.
    for (int y = kPrinterPictureHeight - 1; y >= 0; y--)
        for (int x = 0; x < kPrinterPictureWidth; x++) {
            const u8* c = kPrinterPalette[pixels[size_t(y * kPrinterPictureWidth + x)] & 3];
            *out++ = c[2];
            *out++ = c[1];
            *out++ = c[0];
        }
    return file;
}

int printerScaleFromSetting(int stored) {
    return stored >= 0 && stored <= 3 ? stored : 0;
}

int readPrinterScale() {
    return printerScaleFromSetting(readIntPreference("printerScale", 0));
}

void writePrinterScale(int scale) {
    writeIntPreference("printerScale", printerScaleFromSetting(scale));
}

PrintSize printerPrintSize(int scale, int screenDpiX, int screenDpiY, int printerDpiX,
                           int printerDpiY) {
    auto ratio = [](int a, int b) {
        // An unknown resolution counts as equal, which avoids dividing by zero.
        if (a <= 0 || b <= 0) return 1.0;
        return a > b ? double(a) / b : double(b) / a;
    };
    const int factor = printerScaleFromSetting(scale) + 1;
    // Adding 0.5 rounds to the nearest pixel. At scale 0 with 96 and 600 dots per inch the ratio
    // is 6.25, so the width is 1000; scale 1 gives 2000.
    return {int(factor * ratio(screenDpiX, printerDpiX) * kPrinterPictureWidth + 0.5),
            int(factor * ratio(screenDpiY, printerDpiY) * kPrinterPictureHeight + 0.5)};
}

FileChoice printerSaveChoice() {
    const bool bmp = appCore.captureFormat == 1;
    FileChoice c;
    c.initialName = bmp ? "printer.bmp" : "printer.png";
    c.filterId = 107;
    // The index counts from 1 in the order of the extensions below, and 2 must remain BMP for
    // savePrinterPicture.
    c.filterIndex = bmp ? 2 : 1;
    c.defaultExtension = bmp ? "BMP" : "PNG";
    c.extensions = {".png", ".bmp"};
    c.titleId = 91;
    c.save = true;
    return c;
}

bool savePrinterPicture(const std::string& path, int filterIndex, const std::vector<u8>& pixels) {
    // Shortened for the messages only; the file is opened with the full path.
    const std::string shown = boundedDisplayText(path, 1024);
    // The old picture stays until the new one is whole.
    ReplacingFile out;
    std::FILE* file = out.open(path.c_str());
    if (!file) {
        showErrorBox(16, "Error creating file %s", shown.c_str());
        return false;
    }
    bool ok;
    if (filterIndex == 2) {
        const std::vector<u8> bmp = printerPictureBmp(pixels);
        ok = std::fwrite(bmp.data(), 1, bmp.size(), file) == bmp.size();
    } else {
        const std::vector<u8> rgb = printerPictureRgb(pixels);
        ok = writeRgbPng(file,
                         {kPrinterPictureWidth, kPrinterPictureHeight, rgb.data(), fillPrinterRow});
    }
    // The target is replaced only after a complete write. A failed commit takes the same way out
    // as a failed write.
    if (ok && out.commit()) return true;
    out.abandon();
    showErrorBox(0, "Error writing file %s", shown.c_str());
    return false;
}
