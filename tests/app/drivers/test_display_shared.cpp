/*
 * Checks the display code that drivers share: pixel formats, colour tables, message layout,
 * presenting a frame and texture geometry. A format found by one of the formatFrom functions goes
 * to applyPixelFormat, which fills the global colour tables. The presenting tests start a
 * NullDisplay, present a frame and then look at its lastImage. Much of the state is global, so the
 * fixture resets displaySettings around each test and points screenBuffer at a zeroed vector of
 * its own.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/drivers/DisplayShared.h"
#include "app/drivers/NullDrivers.h"
#include "filters/filter_framework.h"
#include "gba/video_line.h"

namespace {

class DisplaySharedTest : public ::testing::Test {
protected:
    void SetUp() override {
        displaySettings = DisplaySettings();
        screen.assign(4 * 257 * 226, 0);
        screenBuffer = screen.data();
    }
    void TearDown() override {
        // The global points into this fixture's vector, so it is cleared before the vector goes
        // away.
        screenBuffer = nullptr;
        displaySettings = DisplaySettings();
    }
    std::vector<u8> screen;
};

// One expected conversion. A depth of 0 stands for an unsupported format, and masks is the value
// expected in filterMasks: 565, 555, 32 or 0.
struct FormatCase {
    const char* what;
    PixelFormat got;
    int depth, red, green, blue, masks;
    u32 lowBits;
};

} // namespace

TEST(DisplayFormats, EachSourceGivesTheShiftsAndMasks) {
    // A shift puts a 5-bit value at the top of its field: green 0x07E0 covers bits 5 to 10, so its
    // shift is 10 - 4 = 6, and red 0xFF0000 gives 23 - 4 = 19. The low-bit mask joins the lowest
    // bit of each field: 0x0800 | 0x0020 | 0x0001 = 0x0821. The odd 4-bit masks use the lowest bit
    // itself as the shift, 12, 8 and 4.
    const FormatCase cases[] = {
        {"DC 565", formatFromBitfields(true, 16, 0xF800, 0x07E0, 0x001F), 16, 11, 6, 0, 565,
         0x0821},
        {"DC 555 (15 counts as 16)", formatFromBitfields(true, 15, 0x7C00, 0x03E0, 0x001F), 16, 10,
         5, 0, 555, 0x0421},
        {"DC 32 masks", formatFromBitfields(true, 32, 0xFF0000, 0xFF00, 0xFF), 32, 19, 11, 3, 32,
         0},
        {"DC without masks counts as 32", formatFromBitfields(false, 24, 0, 0, 0), 32, 19, 11, 3,
         32, 0},
        {"surface BGR565", formatFromSurfaceMasks(true, 16, 0x001F, 0x07E0, 0xF800), 16, 0, 6, 11,
         565, 0x0821},
        {"surface 555", formatFromSurfaceMasks(true, 16, 0x7C00, 0x03E0, 0x001F), 16, 10, 5, 0, 555,
         0x0421},
        {"surface X8R8G8B8", formatFromSurfaceMasks(true, 32, 0xFF0000, 0xFF00, 0xFF), 32, 19, 11,
         3, 32, 0},
        {"surface 24", formatFromSurfaceMasks(true, 24, 0xFF0000, 0xFF00, 0xFF), 24, 19, 11, 3, 0,
         0},
        {"surface 16 with odd masks keeps plain shifts",
         formatFromSurfaceMasks(true, 16, 0xF000, 0x0F00, 0x00F0), 16, 12, 8, 4, 0, 0},
        {"surface 8 unsupported", formatFromSurfaceMasks(true, 8, 0, 0, 0), 0, 0, 0, 0, 0, 0},
        {"adapter R8G8B8", formatFromAdapterFormat(20), 24, 19, 11, 3, 0, 0},
        {"adapter X8R8G8B8", formatFromAdapterFormat(22), 32, 19, 11, 3, 32, 0},
        {"adapter R5G6B5", formatFromAdapterFormat(23), 16, 11, 6, 0, 565, 0},
        {"adapter X1R5G5B5", formatFromAdapterFormat(24), 16, 10, 5, 0, 555, 0},
        {"adapter A8R8G8B8 unsupported", formatFromAdapterFormat(21), 0, 0, 0, 0, 0, 0},
        {"GL bytes R, G, B", openGlPixelFormat(), 32, 3, 11, 19, 32, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.depth, c.depth);
        // For an unsupported format only the depth is compared.
        if (c.depth == 0) continue;
        EXPECT_EQ(c.got.redShift, c.red);
        EXPECT_EQ(c.got.greenShift, c.green);
        EXPECT_EQ(c.got.blueShift, c.blue);
        EXPECT_EQ(c.got.filterMasks, c.masks);
        EXPECT_EQ(c.got.lowBitMask, c.lowBits);
    }
    // Zero has no set bit and gives 0, the same answer as when bit 0 is set.
    EXPECT_EQ(lowestSetBitIndex(0), 0);
    EXPECT_EQ(lowestSetBitIndex(0x7E0), 5);
}

TEST_F(DisplaySharedTest, ColourTablesAtEachDepth) {
    // Static, so the lambda can write it without a capture. It is set to 0 below because a static
    // keeps its value if the test is repeated in one process.
    static int masksSeen;
    masksSeen = 0;
    displaySettings.setUpFilterMasks = [](int format) {
        masksSeen = format;
        return true;
    };
    // The fixture does not reset this global, so it starts from 0 here to show that
    // applyPixelFormat writes it.
    pixelLowBitMask = 0;
    applyPixelFormat(formatFromBitfields(true, 16, 0xF800, 0x07E0, 0x001F));
    EXPECT_EQ(screenBitsPerPixel, 16);
    EXPECT_EQ(masksSeen, 565);
    EXPECT_EQ(pixelLowBitMask, 0x0821u);
    // (31 << 11) | (31 << 6) | 31 = 0xFFDF: bit 5, the lowest of the six green bits, stays clear.
    EXPECT_EQ(colorLookup16[0x7FFF], 0xFFDF); // white: each 5-bit value at the top of its field
    EXPECT_EQ(colorLookup16[0], 0);
    // Bit 15 of the source colour has no effect.
    EXPECT_EQ(colorLookup16[0x8000], colorLookup16[0]);
    EXPECT_EQ(colorLookup16[0x001F], 0xF800); // red

    // The GL order leaves pixelLowBitMask alone and puts red in the first byte.
    applyPixelFormat(openGlPixelFormat());
    EXPECT_EQ(pixelLowBitMask, 0x0821u);
    // The shifts 3, 11 and 19 turn 31 into 0xF8, 0xF800 and 0xF80000.
    EXPECT_EQ(colorLookup32[0x7FFF], 0xF8F8F8u);
    EXPECT_EQ(colorLookup32[0x001F], 0x0000F8u);
    EXPECT_EQ(colorLookup32[0x7C00], 0xF80000u);

    // Set beforehand, so that the null pointer checked below proves the 24-bit format removed it.
    displaySettings.pixelFilterFn = standInFilter2x32;
    applyPixelFormat(formatFromAdapterFormat(20));
    EXPECT_EQ(screenBitsPerPixel, 24);
    EXPECT_EQ(displaySettings.pixelFilterFn, nullptr); // no filter at 24 bits
    EXPECT_EQ(colorLookup32[0x001F], 0xF80000u);
}

TEST(DisplayText, SpeedTextAndColours) {
    // Mode 2 gives the percentage and the frame figures, mode 1 only the percentage padded to
    // three places, and mode 0 nothing.
    EXPECT_EQ(formatSpeedText(2, 100, 0, 60), "100%(0, 60 fps)");
    EXPECT_EQ(formatSpeedText(1, 7, 3, 60), "  7%");
    EXPECT_EQ(formatSpeedText(0, 100, 0, 60), "");
    EXPECT_EQ(textColorRgb(2), 0xFFFF00u);
    EXPECT_EQ(outlineColorRgb(0), 0x000000u);
    EXPECT_EQ(outlineColorRgb(7), 0xFFFFFFu); // black text gets a white outline
    EXPECT_EQ(textColorRgb(9), 0xFFFFFFu);
}

TEST(DisplayText, TextureSidesOfTheTwoThreeDimensionalBackEnds) {
    // Both pick a power of two from the longer side. Direct3D takes one that is at least as long,
    // OpenGL one that is strictly longer, so a side of 512 gives 512 and 1024.
    const struct {
        int w, h, d3d, gl;
    } cases[] = {{240, 160, 256, 256},  {256, 224, 256, 512},   {480, 320, 512, 512},
                 {512, 512, 512, 1024}, {513, 100, 1024, 1024}, {960, 640, 1024, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(direct3DTextureSide(c.w, c.h), c.d3d) << c.w << "x" << c.h;
        EXPECT_EQ(openGlTextureSide(c.w, c.h), c.gl) << c.w << "x" << c.h;
    }
}

TEST_F(DisplaySharedTest, MessagesExpireAndStatusHidesAllButTwoSlots) {
    OsdMessageSlot slots[kMessageSlotCount];
    // Each slot holds its text, start time, duration and active flag. This one runs out at 1000 +
    // 500 = 1500.
    slots[0] = {"zero", 1000, 500, true};
    slots[1] = {"one", 1000, -1, true};
    slots[2] = {"two", 1000, 10000, true};
    slots[5] = {"five", 1000, 10000, true};
    displaySettings.messageSlots = slots;
    PlatformMessageLine lines[kMessageSlotCount];

    ASSERT_EQ(layoutPlatformMessages(1499, 5, 300, lines), 4);
    EXPECT_STREQ(lines[0].text, "zero");
    EXPECT_EQ(lines[0].x, 15);
    EXPECT_EQ(lines[0].y, 280);
    // The height follows the slot number, 20 for each slot, and not the place in the packed list:
    // "five" is the fourth line but sits 5 * 20 above slot 0.
    EXPECT_EQ(lines[3].y, 300 - 20 - 100);

    EXPECT_EQ(layoutPlatformMessages(1500, 5, 300, lines), 3); // duration reached
    EXPECT_FALSE(slots[0].active);
    // Time is an unsigned difference: a clock read before the start counts as long past;
    // only a duration of -1 never expires.
    EXPECT_EQ(layoutPlatformMessages(999, 5, 300, lines), 1);
    EXPECT_STREQ(lines[0].text, "one");

    // The call at time 999 expired both slots, so they are filled again with a start that is not
    // in the future.
    slots[2] = {"two", 999, 10000, true};
    slots[5] = {"five", 999, 10000, true};
    displaySettings.disableStatus = true;
    // Slots 1 and 2 still show. Slot 5 is well within its duration, yet it is left out and made
    // inactive too.
    ASSERT_EQ(layoutPlatformMessages(1000, 0, 100, lines), 2);
    EXPECT_STREQ(lines[1].text, "two");
    EXPECT_FALSE(slots[5].active);
}

TEST_F(DisplaySharedTest, PresentingThroughTheFilterOrStraightFromTheScreen) {
    applyPixelFormat(formatFromBitfields(true, 16, 0xF800, 0x07E0, 0x001F));
    displaySettings.filterInputWidth = 240;
    displaySettings.filterInputHeight = 160;
    // Row y of the picture sits in row y + 1 of the buffer, rows of 484 bytes.
    u16* row0 = reinterpret_cast<u16*>(screenBuffer + 484);
    // The two ends of the first picture row get different values, so a wrong row start or width
    // shows up.
    row0[0] = 0x1234;
    row0[239] = 0x4321;

    NullDisplay display;
    ASSERT_TRUE(display.startOutput());
    display.presentFrame();
    EXPECT_FALSE(display.lastImage.filtered);
    // Without a filter the image points straight into screenBuffer, past the border row, and
    // nothing is copied. A row of 484 bytes is 242 pixels of 16 bits.
    EXPECT_EQ(display.lastImage.pixels, screenBuffer + 484);
    EXPECT_EQ(display.lastImage.rowPixels, 242);
    EXPECT_TRUE(platformDrawsMessages(display.lastImage));

    displaySettings.filter = 1;
    displaySettings.textMethod = 1;
    static int painted;
    painted = 0;
    displaySettings.paintScreenMessages = [](u8*, int pitch, int x, int bottom) {
        // Packs the three arguments into one number: pitch 960, x 0 and bottom 320 give 960320.
        painted = pitch * 1000 + x + bottom;
    };
    NullDisplay filtered;
    ASSERT_TRUE(filtered.startOutput());
    EXPECT_EQ(filtered.outputWidth, 480);
    filtered.presentFrame();
    const FrameImage& image = filtered.lastImage;
    ASSERT_TRUE(image.filtered);
    EXPECT_EQ(image.width, 480);
    EXPECT_EQ(image.height, 320);
    const u16* out = reinterpret_cast<const u16*>(image.pixels);
    // The filter turns each source pixel into a 2 by 2 block. Pixel 0 fills out[0], out[1] and,
    // one row of 480 further, out[480]; source pixel 239 ends at out[479].
    EXPECT_EQ(out[0], 0x1234);
    EXPECT_EQ(out[1], 0x1234);
    EXPECT_EQ(out[480], 0x1234);
    EXPECT_EQ(out[479], 0x4321);
    EXPECT_EQ(painted, 960 * 1000 + 320); // into the image, at the output's bottom
    EXPECT_FALSE(platformDrawsMessages(image));

    // At 24 bits there is neither a filter, nor a blender, nor a border row.
    static int blendersChosen;
    blendersChosen = 0;
    displaySettings.chooseFrameBlender = [] { blendersChosen++; };
    // A blender is asked for here and the filter is still on from above, so both refusals below
    // come from the depth.
    displaySettings.ifbType = 1;
    NullDisplay deep(formatFromAdapterFormat(20));
    ASSERT_TRUE(deep.startOutput());
    EXPECT_EQ(displaySettings.pixelFilterFn, nullptr);
    EXPECT_EQ(blendersChosen, 0);
    deep.presentFrame();
    // With no border row the picture starts at the buffer itself, and a row is 240 * 3 = 720
    // bytes.
    EXPECT_EQ(deep.lastImage.pixels, screenBuffer);
    EXPECT_EQ(deep.lastImage.pitch, 720);
}

TEST_F(DisplaySharedTest, SpeedTextOnlyInFullScreen) {
    static std::string drawn;
    static int drawnY;
    drawn.clear();
    // The text is copied into a std::string, so the pointer need not outlive the call.
    displaySettings.drawOsdText = [](u8*, int, int, int y, const char* text, bool) {
        drawn = text;
        drawnY = y;
    };
    displaySettings.showSpeed = 2;
    displaySettings.speedPercent = 100;
    displaySettings.presentedFramesPerSecond = 60;
    NullDisplay display;
    ASSERT_TRUE(display.startOutput());
    display.presentFrame();
    EXPECT_EQ(drawn, ""); // a window: the driver draws no speed text
    // The mode is read when a frame is presented: the same display draws the text without being
    // started again.
    displaySettings.videoMode = 4;
    display.presentFrame();
    EXPECT_EQ(drawn, "100%(0, 60 fps)");
    EXPECT_EQ(drawnY, 150);
}

TEST(DisplayText, QuadVerticesAndPackedModes) {
    QuadVertex v[4];
    // The texture side is 1024, so the picture ends at u = 960 / 1024 = 0.9375 and v = 640 / 1024
    // = 0.625. Vertex 0 is the bottom left corner and vertex 3 the top right. The half-pixel
    // offset lines texels up with pixel centres in Direct3D 9.
    buildQuadVertices(v, 960, 640, 960, 640, direct3DTextureSide(960, 640));
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 639.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.625f);
    EXPECT_FLOAT_EQ(v[3].x, 959.5f);
    EXPECT_FLOAT_EQ(v[3].y, -0.5f);
    EXPECT_FLOAT_EQ(v[3].u, 0.9375f);
    EXPECT_FLOAT_EQ(v[3].v, 0.0f);
    EXPECT_FLOAT_EQ(v[1].rhw, 0.001f);
    EXPECT_EQ(v[2].diffuse, 0xFFFFFFFFu);
    // Depth goes in from bit 24, width from bit 12 and height from bit 0: 0x10, 0x280 and 0x1E0.
    EXPECT_EQ(packScreenMode(16, 640, 480), 0x102801E0u);
    // 5000 is 0x1388, and its 12-bit field keeps 0x388, so a large width cannot spill into the
    // depth.
    EXPECT_EQ(packScreenMode(32, 5000, 5000), 0x20388388u); // fields keep their own bits
}
