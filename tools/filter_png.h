#pragma once

#include <string>
#include <vector>

#include "gba/types.h"

// 8-bit RGB images to and from PNG files, for the filter tools.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<u8> rgb; // rows of width x 3 bytes
};

bool readRgbPng(const std::string& path, RgbImage& image, std::string& error);
bool writeRgbPng(const std::string& path, const RgbImage& image);
