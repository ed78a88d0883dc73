#pragma once

// Screenshots and RGB conversion.

#include <cstddef>
#include <cstdio>

#include "gba/types.h"

// Turns screenBuffer, in the layout of its pixel format (see video_line.h), into 24-bit
// colour: PNG and BMP screenshots for both machines and the capture path's frames.

// Widest and tallest picture in use (the Game Boy with its Super Game Boy border).
constexpr int kScreenshotMaxWidth = 256;
constexpr int kScreenshotMaxHeight = 224;

// Each returns true when the whole file was written. The picture is written beside its name
// and takes an older picture's place only once complete; a failure leaves the older one as
// it was and is reported to the user ("Error creating file %s": with the path when the
// file cannot be created, with the path and the system's reason when a write fails).
bool writePngScreenshot(const char* path, int width, int height);
bool writeBmpScreenshot(const char* path, int width, int height);

// The rows of an 8-bit RGB picture for the PNG encoder: fill writes row y (3 * width bytes,
// red first). Pictures up to kPngMaxWidth wide.
constexpr int kPngMaxWidth = 1024;
struct RgbRows {
    int width = 0, height = 0;
    const void* source = nullptr;
    void (*fill)(const void* source, int y, u8* row) = nullptr;
};
// Encodes rows as a PNG and hands the bytes to write, which returns false to fail the
// encoding; false on any library error or a picture of no size or too wide. The library's
// errors jump back inside this function, across no C++ object.
bool encodeRgbPng(const RgbRows& rows, bool (*write)(void* sink, const u8* data, size_t size),
                  void* sink);
// The PNG into an open file.
bool writeRgbPng(std::FILE* file, const RgbRows& rows);

// The capture path's frame: the BMP pixel rows (bottom row first, blue, green, red).
constexpr int kRgb24FrameBytes = 3 * kScreenshotMaxWidth * kScreenshotMaxHeight;
extern u8 rgb24FrameBuffer[kRgb24FrameBytes];
// Fills rgb24FrameBuffer; a depth above 0 replaces screenBitsPerPixel as the source layout.
// Returns false (converting nothing) for a size outside 1..256 x 1..224 or an unknown depth.
bool convertScreenToRgb24(int width, int height, int depthOverride);
