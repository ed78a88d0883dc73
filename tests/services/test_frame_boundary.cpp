// The frame end's bookkeeping, driven directly: frame and lag counts, frame advance with
// and without waiting for a non-lag frame, the draw-or-skip decision after a reset, the
// capture key's edge, and the speed measurement over the shell's clock.

#include <gtest/gtest.h>

#include "app/app_clock.h"
#include "app/frame_services.h"
#include "gba/frame_loop.h"
#include "headless_shell.h"
#include "services/movie/movie_engine.h"
#include "services/system.h"

namespace {

class FrameBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessShell();
        setAppClock(&clock);
        nextframeAccountForLag = 0;
        frameStepPending = 0;
        joypadExtraBits = 0;
        presentedFrameCount = 0;
        resetFrameTiming();
    }
    void TearDown() override {
        setAppClock(nullptr);
        activeFrameSkip = 0;
        frameStepPending = 0;
        nextframeAccountForLag = 0;
        joypadExtraBits = 0;
        resetFrameTiming();
    }
    // One frame end; lagged tells whether the game read its keys during the frame.
    void endFrame(bool lagged) {
        frameLagged = lagged ? 1 : 0;
        finishFrame();
    }
    FakeClock clock;
};

TEST_F(FrameBoundary, CountsFramesAndLagFrames) {
    for (bool lagged : {true, false, true, true})
        endFrame(lagged);
    EXPECT_EQ(emulatedFrameCount, 4u);
    EXPECT_EQ(lagFrameCount, 3u);
    EXPECT_EQ(previousFrameLagged, 1);
    EXPECT_EQ(frameLagged, 1) << "armed for the next frame";
    resetFrameTiming();
    EXPECT_EQ(emulatedFrameCount, 0u) << "without a movie a reset zeroes the counters";
}

TEST_F(FrameBoundary, FrameAdvanceStopsAfterOneFrameOrTheFirstNonLagFrame) {
    struct Case {
        bool accountForLag;
        std::vector<bool> lagged;
        int pausedAfter; // frame ends until the pause, 0 for none within the frames
    };
    const Case cases[] = {
        {false, {true, true, false}, 1},
        {true, {true, true, false, true}, 3},
        {true, {true, true}, 0},
    };
    for (const Case& c : cases) {
        nextframeAccountForLag = c.accountForLag;
        frameStepPending = 1;
        headlessShell.pauses = 0;
        int pausedAfter = 0;
        for (size_t i = 0; i < c.lagged.size() && !pausedAfter; i++) {
            endFrame(c.lagged[i]);
            if (headlessShell.pauses) pausedAfter = int(i) + 1;
        }
        EXPECT_EQ(pausedAfter, c.pausedAfter) << c.accountForLag << " " << c.lagged.size();
        frameStepPending = 0;
        endFrame(false); // clears the pause request
    }
}

TEST_F(FrameBoundary, TheFirstFrameAfterAResetIsDrawnWhateverTheSkip) {
    activeFrameSkip = 9;
    for (int run = 0; run < 2; run++) {
        endFrame(true);
        endFrame(true);
        resetFrameTiming();
        EXPECT_TRUE(shouldRenderFrame());
        const int shown = headlessShell.framesShown;
        for (int i = 0; i < 20; i++)
            endFrame(true);
        EXPECT_EQ(headlessShell.framesShown - shown, 2) << "frames 0 and 10";
    }
    // A frame advance draws every advanced frame.
    frameStepPending = 1;
    const int shown = headlessShell.framesShown;
    endFrame(false);
    EXPECT_EQ(headlessShell.framesShown, shown + 1);
}

TEST_F(FrameBoundary, TheCaptureKeyTakesOnePictureUnlessAdvancing) {
    joypadExtraBits = 2;
    for (int i = 0; i < 5; i++)
        endFrame(false);
    EXPECT_EQ(headlessShell.screenshots, 1);
    // While frame advancing, one per advanced frame.
    joypadExtraBits = 0;
    endFrame(false);
    joypadExtraBits = 2;
    for (int i = 0; i < 3; i++) {
        frameStepPending = 1;
        endFrame(false);
    }
    EXPECT_EQ(headlessShell.screenshots, 4);
}

TEST_F(FrameBoundary, SpeedCountsEveryFrameAndFpsOnlyTheDrawnOnes) {
    activeFrameSkip = 9;
    resetFrameTiming(); // frames 1, 11, ..., 51 are drawn
    for (int i = 0; i < 60; i++) {
        clock.advance(i == 59 ? 1000 - 59 * 16 : 16);
        endFrame(true);
    }
    EXPECT_EQ(speedPercent, 100);
    EXPECT_EQ(measuredFps, 6u);
    // Half speed: 30 frames in a second.
    for (int i = 0; i < 30; i++) {
        clock.advance(i == 29 ? 1000 - 29 * 33 : 33);
        endFrame(true);
    }
    EXPECT_EQ(speedPercent, 50);
}

} // namespace
