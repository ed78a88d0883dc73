#include <vector>

#include "filters/filter_framework.h"
#include "gb_fixture.h"
#include "gba/video_line.h"
#include "gba_fixture.h"

namespace {

// Runs every 32-bit filter and blender over the machine's own screen buffer: under the
// address sanitizer a read outside the block fails the run.
void filterMachineScreen(int width, int height) {
    ASSERT_EQ(screenBitsPerPixel, 32);
    ASSERT_NE(screenBuffer, nullptr);
    ASSERT_TRUE(setUpFilterMasks(32));
    const u32 pitch = u32(width) * 4 + 4;
    // The guard pixel before the border row, and the zeroed row after the rows read.
    for (int i = -4; i < 0; i++)
        EXPECT_EQ(screenBuffer[i], 0);
    for (u32 i = (height + 3) * pitch; i < (height + 4) * pitch; i++)
        EXPECT_EQ(screenBuffer[i], 0) << i;
    std::vector<u8> delta(kFilterDeltaBytes, 0xFF);
    std::vector<u8> out(size_t(width) * 4 * size_t(height) * 4 * 4);
    for (int kind = 1; kind < kImageFilterKinds; kind++) {
        const int s = imageFilterScale(kind);
        imageFilterFunction(kind, 32)(screenBuffer + pitch, pitch, delta.data(), out.data(),
                                      u32(width * s * 4), width, height);
    }
    for (int kind = 1; kind < kFrameBlendKinds; kind++)
        frameBlendFunction(kind, 32)(screenBuffer + pitch, pitch, width, height);
}

using GbaScreenBlock = GbaMachineTest;
using GbScreenBlock = GbMachineTest;

TEST_F(GbaScreenBlock, HoldsEveryPixelTheFiltersRead) {
    loadProgramFile("halt_loop.gba");
    filterMachineScreen(240, 160);
}

TEST_F(GbScreenBlock, HoldsEveryPixelTheFiltersReadWithAndWithoutTheBorder) {
    ASSERT_TRUE(loadImage(makeGbImage()));
    filterMachineScreen(160, 144);
    filterMachineScreen(256, 224);
}

} // namespace
