#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "filters/filter_framework.h"
#include "filters/filter_test_card.h"

// Restores the pixel format, the masks and the vector switch after each test, so the
// machine tests that run after these see the depth they set up.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A picture of format filled with colour everywhere the filters may read.
    ScreenPicture flatPicture(int format, int width, int height, u32 colour);
    // Runs kind over picture with the fixture's delta buffer.
    FilterOutput run(int kind, ScreenPicture& picture) {
        return runImageFilter(kind, picture, delta.data());
    }
    std::vector<u8> delta = std::vector<u8>(kFilterDeltaBytes, 0xFF);

private:
    int savedDepth = 32, savedRed = 19, savedGreen = 11, savedBlue = 3;
};

// A 32-bit screen pixel from 5-bit channels (the machines' layout: red at bit 19).
constexpr u32 rgb32(u32 r, u32 g, u32 b) {
    return r << 19 | g << 11 | b << 3;
}
// A 565 pixel from 5-bit channels (green in the top five bits of its field).
constexpr u32 rgb565(u32 r, u32 g, u32 b) {
    return r << 11 | g << 6 | b;
}

u64 fnv1a(const std::vector<u8>& bytes);
