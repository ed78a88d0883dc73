#pragma once

#include <string>
#include <vector>

#include "gba/types.h"

// An RGB picture read from a PNG file (3 bytes per pixel, rows top first).
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<u8> rgb;
    const u8* at(int x, int y) const {
        return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    }
};

bool readPngPicture(const std::string& path, RgbPicture& picture);
