/*
 * Renders the emulated screen through a named image filter and saves it as a PNG. The name is
 * looked up in the filter table, the visible picture is located inside screenBuffer, and the
 * filter writes a scaled copy that is then reduced to RGB. The name check is separate so that a
 * run can refuse a bad name before it starts.
 */
#include "headless_filter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "filter_png.h"
#include "filters/filter_framework.h"
#include "filters/filter_test_card.h"
#include "gb/gb_setup.h"
#include "gba/video_line.h"

bool headlessFilterKnown(const std::string& name) {
    if (findImageFilter(name.c_str()) >= 0) return true;
    std::fprintf(stderr, "zub-headless: unknown filter %s; known filters:", name.c_str());
    for (int k = 0; k < kImageFilterKinds; k++)
        std::fprintf(stderr, " %s", imageFilterInfo(k).key);
    std::fprintf(stderr, "\n");
    return false;
}

bool writeFilteredScreenshot(const std::string& path, const std::string& name, bool gameBoy) {
    const int kind = findImageFilter(name.c_str());
    if (kind < 0 || !screenBuffer || screenBitsPerPixel != 32) return false;
    const int width = gameBoy ? (gbBorderShown ? 256 : 160) : kGbaScreenWidth;
    const int height = gameBoy ? (gbBorderShown ? 224 : 144) : kGbaScreenHeight;
    setUpFilterMasks(32);
    std::vector<u8> delta(kFilterDeltaBytes);
    fillFilterDeltaBuffer(delta.data());
    const int scale = imageFilterScale(kind);
    // A 160 x 144 picture at scale 2 gets a 320 x 288 output.
    FilterOutput out = makeFilterOutput(32, width * scale, height * scale);
    const u32 pitch = screenPitchOf(32, width);
    const u8* first = screenBuffer + pitch; // after the border row
    // Without a 32-bit function for this kind the rows are copied as they are, one by one because
    // the two pitches may differ.
    if (const ImageFilterProc fn = imageFilterFunction(kind, 32))
        fn(first, pitch, delta.data(), out.pixels.data(), out.pitch, width, height);
    else
        for (int y = 0; y < height; y++)
            std::copy(first + y * pitch, first + y * pitch + width * 4,
                      out.pixels.data() + y * out.pitch);
    return writeRgbPng(path, {out.width, out.height, filterOutputToRgb(out)});
}
