// zub-filter: runs a frame blender and an image filter over a picture (a PNG or the
// built-in test card) in one screen format and writes the result as a PNG; or writes a
// contact sheet of the test card through every filter.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter_png.h"
#include "filters/filter_framework.h"
#include "filters/filter_test_card.h"
#include "headless_shell.h"

namespace {

const char* kUsage =
    "usage: zub-filter [options] --output FILE.png\n"
    "  --input FILE.png     picture to filter (default: the test card); the width is cut\n"
    "                       to a multiple of 4\n"
    "  --size WxH           test card size (default 240x160)\n"
    "  --format F           screen format 565, 555 or 32 (default 32)\n"
    "  --filter NAME        image filter (default none)\n"
    "  --blend NAME         frame blender run before the filter (motionblur, smart)\n"
    "  --frames N           frames to run (default 1); the last one is written\n"
    "  --mmx                use the vector forms\n"
    "  --contact-sheet      every filter side by side in one picture, in filter order\n";

void listFilters() {
    std::fprintf(stderr, "known filters:");
    for (int k = 0; k < kImageFilterKinds; k++)
        std::fprintf(stderr, " %s", imageFilterInfo(k).key);
    std::fprintf(stderr, "\nknown blenders:");
    for (int k = 0; k < kFrameBlendKinds; k++)
        std::fprintf(stderr, " %s", frameBlendInfo(k).key);
    std::fprintf(stderr, "\n");
}

// Cuts 8-bit red, green and blue to five bits each, with red lowest: 255, 128, 0 becomes 31 | 16
// << 5 = 0x21F. The low three bits of each channel are lost.
u16 machineColourOf(const u8* rgb) {
    return u16((rgb[0] >> 3) | (rgb[1] >> 3) << 5 | (rgb[2] >> 3) << 10);
}

RgbImage toImage(const FilterOutput& out) {
    return {out.width, out.height, filterOutputToRgb(out)};
}

// Places each filter's output of the test card into a grid, seven to a row, on grey.
RgbImage contactSheet(ScreenPicture& card, std::vector<u8>& delta) {
    // A cell has room for a fourfold enlargement plus a margin of 4 pixels on each side: 968 x 648
    // for a 240 x 160 card. Smaller outputs sit in the cell's top left corner.
    const int columns = 7, cellW = card.width * 4 + 8, cellH = card.height * 4 + 8;
    // Rounds up so that a part-filled last row still gets its space: 8 pictures would need (8 + 6)
    // / 7 = 2 rows.
    const int rows = (kImageFilterKinds + columns - 1) / columns;
    RgbImage sheet{columns * cellW, rows * cellH, {}};
    sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 96);
    for (int k = 0; k < kImageFilterKinds; k++) {
        // Refilled for each filter, since forms that skip unchanged pixels would otherwise compare
        // against what the previous filter left and leave parts undrawn.
        fillFilterDeltaBuffer(delta.data());
        const RgbImage cell = toImage(runImageFilter(k, card, delta.data()));
        const int ox = (k % columns) * cellW + 4, oy = (k / columns) * cellH + 4;
        // Copied row by row because the sheet's rows are longer than the cell's.
        for (int y = 0; y < cell.height; y++)
            std::memcpy(&sheet.rgb[(size_t(oy + y) * sheet.width + ox) * 3],
                        &cell.rgb[size_t(y) * cell.width * 3], size_t(cell.width) * 3);
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output, filterName = "none", blendName = "none";
    int format = 32, frames = 1, cardW = 240, cardH = 160;
    bool sheet = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Returns the value after the current option and steps i past it, so the loop does not
        // read it as an option. With no value left the program ends with code 2.
        auto needs = [&]() {
            if (!v) {
                std::fprintf(stderr, "zub-filter: missing value for %s\n%s", arg.c_str(), kUsage);
                std::exit(2);
            }
            i++;
            return std::string(v);
        };
        if (arg == "--input")
            input = needs();
        else if (arg == "--output")
            output = needs();
        else if (arg == "--filter")
            filterName = needs();
        else if (arg == "--blend")
            blendName = needs();
        else if (arg == "--format")
            format = std::atoi(needs().c_str());
        else if (arg == "--frames")
            frames = std::atoi(needs().c_str());
        else if (arg == "--size") {
            const std::string s = needs();
            // A size that does not parse sets the width to 0, which the range check below turns
            // into the usage message. This also catches input such as 200 with no height.
            if (std::sscanf(s.c_str(), "%dx%d", &cardW, &cardH) != 2) cardW = 0;
        } else if (arg == "--mmx")
            mmxPathsEnabled = 1;
        else if (arg == "--contact-sheet")
            sheet = true;
        else {
            std::fprintf(stderr, "zub-filter: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    // Names are looked up after all options are read, so their order does not matter. A negative
    // index means the name is unknown.
    const int filter = findImageFilter(filterName.c_str());
    const int blend = findFrameBlend(blendName.c_str());
    if (filter < 0 || blend < 0) {
        std::fprintf(stderr, "zub-filter: unknown filter or blender name\n");
        listFilters();
        return 2;
    }
    // The card size is checked even when --input is given. The minimum width of 4 keeps the later
    // rounding from reaching 0.
    if (output.empty() || (format != 565 && format != 555 && format != 32) || frames < 1 ||
        cardW < 4 || cardW > 320 || cardH < 2 || cardH > 240) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    resetHeadlessShell(); // the core beneath the filters reports through it
    // The format is chosen before the picture is made, because screenPixel below converts colours
    // for the current format.
    useScreenFormat(format);

    ScreenPicture picture;
    if (input.empty()) {
        // Clearing the low two bits rounds the width down to a multiple of 4, so 243 becomes 240.
        picture = makeScreenPicture(format, cardW & ~3, cardH);
        drawTestCard(picture);
    } else {
        RgbImage image;
        std::string error;
        if (!readRgbPng(input, image, error)) {
            std::fprintf(stderr, "zub-filter: cannot read %s: %s\n", input.c_str(), error.c_str());
            return 1;
        }
        if (image.width < 4 || image.height < 2 || image.width > 320 || image.height > 240) {
            std::fprintf(stderr, "zub-filter: %s must be 4x2 to 320x240 pixels\n", input.c_str());
            return 1;
        }
        picture = makeScreenPicture(format, image.width & ~3, image.height);
        // Columns beyond the cut width are dropped on the right. The source index still uses
        // image.width, since the rows of the PNG keep their full length.
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++)
                picture.setPixel(
                    x, y,
                    screenPixel(machineColourOf(&image.rgb[(size_t(y) * image.width + x) * 3])));
    }

    std::vector<u8> delta(kFilterDeltaBytes);
    // Filled once for the whole frame loop, so from the second frame on the filter sees what the
    // earlier frames left in the buffer.
    fillFilterDeltaBuffer(delta.data());
    RgbImage result;
    if (sheet) {
        // The sheet runs every filter itself, so --filter, --blend and --frames have no effect on
        // it.
        result = contactSheet(picture, delta);
    } else {
        const FrameBlendProc blender = frameBlendFunction(blend, format == 32 ? 32 : 16);
        // The blender changes the picture in place. Restoring this copy before each frame feeds it
        // the same source every time instead of its own last result.
        const std::vector<u8> original = picture.block;
        FilterOutput out;
        for (int f = 0; f < frames; f++) {
            picture.block = original;
            // The lookup may give no function, in which case the filter gets the unblended
            // picture.
            if (blender) blender(picture.firstRow(), picture.pitch, picture.width, picture.height);
            out = runImageFilter(filter, picture, delta.data());
        }
        result = toImage(out);
    }
    // File errors, here and when reading the input, end with code 1; mistakes on the command line
    // end with 2.
    if (!writeRgbPng(output, result)) {
        std::fprintf(stderr, "zub-filter: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
