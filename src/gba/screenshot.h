#pragma once

// 24-bit PNG and BMP writers over screenBuffer in its current pixel format.
bool writePngScreenshot(const char* path, int width, int height);
bool writeBmpScreenshot(const char* path, int width, int height);
