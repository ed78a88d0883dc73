#pragma once
// The Game Boy Printer window's rules, without a toolkit: the page buffer decoded into a
// 160 x 144 picture of four greys, the picture as RGB, as a BMP and a PNG file, the size it
// prints at, the stored print scale and the save dialog's choice. The wx dialog
// (dialogs/PrinterWindow) only shows them.

#include <string>
#include <vector>

#include "app/command_hooks.h"
#include "gba/types.h"

constexpr int kPrinterPictureWidth = 160;
constexpr int kPrinterPictureHeight = 144;
constexpr int kPrinterPicturePixels = kPrinterPictureWidth * kPrinterPictureHeight;
constexpr int kPrinterBmpHeaderBytes = 56;
constexpr int kPrinterBmpBytes = kPrinterBmpHeaderBytes + kPrinterPicturePixels * 3; // 69176

// Palette index 0 white to 3 black, as red, green, blue.
extern const u8 kPrinterPalette[4][3];

// The 5760-byte page: 18 rows of 20 tiles of 16 bytes, each pixel row a low-plane then a
// high-plane byte, bit 7 the left pixel. Gives one palette index per pixel, rows top-down.
std::vector<u8> decodePrinterPage(const u8* page);
// The picture as 24-bit RGB, rows top-down (for the screen and the printer).
std::vector<u8> printerPictureRgb(const std::vector<u8>& pixels);
// The whole BMP file: its 56-byte header, then rows bottom-up as blue, green, red.
std::vector<u8> printerPictureBmp(const std::vector<u8>& pixels);

// The stored "printerScale" (0-3 meaning 1x-4x); anything else counts as 0.
int printerScaleFromSetting(int stored);
int readPrinterScale();
void writePrinterScale(int scale);

// The printed picture's size in printer pixels: (scale + 1) times the ratio of the screen's
// and the printer's pixels per inch (the larger over the smaller), in each direction.
struct PrintSize {
    int width = 0, height = 0;
};
PrintSize printerPrintSize(int scale, int screenDpiX, int screenDpiY, int printerDpiX,
                           int printerDpiY);

// The Save dialog: "printer.png" or, with "captureFormat" 1, "printer.bmp".
FileChoice printerSaveChoice();
// Writes the picture as BMP (filter 2) or PNG (any other), through a temporary file beside
// the target that replaces it only once complete: a failed write reports "Error creating
// file %s" (not created) or "Error writing file %s" and leaves no partial file and the
// old file, if any, untouched. True when written.
bool savePrinterPicture(const std::string& path, int filterIndex, const std::vector<u8>& pixels);
