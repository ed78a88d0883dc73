#pragma once

// Screenshots and RGB conversion.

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

// The capture path's frame: the BMP pixel rows (bottom row first, blue, green, red).
constexpr int kRgb24FrameBytes = 3 * kScreenshotMaxWidth * kScreenshotMaxHeight;
extern u8 rgb24FrameBuffer[kRgb24FrameBytes];
// Fills rgb24FrameBuffer; a depth above 0 replaces screenBitsPerPixel as the source layout.
// Returns false (converting nothing) for a size outside 1..256 x 1..224 or an unknown depth.
bool convertScreenToRgb24(int width, int height, int depthOverride);
