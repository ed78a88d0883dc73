#include <algorithm>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "app/frame_services.h"
#include "filters/frame_blend.h"
#include "gba/machine_ops.h"
#include "gba/video_line.h"
#include "shell_fixture.h"

namespace {

class FrameServicesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        savedBits = screenBitsPerPixel;
        savedFrames = emulatedFrameCount;
        savedDirty = saveDirtyCounter;
        savedSpeedKey = speedKeyHeld;
        savedMachine = activeMachine;
        activeFrameSkip = 0;
    }
    void TearDown() override {
        screenBitsPerPixel = savedBits;
        emulatedFrameCount = savedFrames;
        saveDirtyCounter = savedDirty;
        speedKeyHeld = savedSpeedKey;
        activeMachine = savedMachine;
        activeFrameSkip = 0;
        ShellTest::TearDown();
    }
    // Runs the end-of-frame work once and returns the milliseconds it slept.
    uint64_t frameSleep() {
        const uint64_t before = clock.slept;
        finishFrontEndFrame();
        return clock.slept - before;
    }

    int savedBits = 0, savedFrames = 0, savedDirty = 0;
    u8 savedSpeedKey = 0;
    MachineOps savedMachine{};
};

class RateSound : public SoundPort {
public:
    bool hasBuffer() override { return true; }
    bool isPlaying() override { return true; }
    void stop() override {}
    void playLooping() override {}
    void zeroPlaybackBuffer() override {}
    void submitSoundFrame() override {}
    int sampleRate() override { return 44100; }
    void setPlaybackRate(float rate) override { rates.push_back(rate); }
    std::vector<float> rates;
};

class SelfRemovingListener : public IUpdateListener {
public:
    void refreshAfterFrame() override {
        calls++;
        if (leave) detachUpdateListener(this);
    }
    int calls = 0;
    bool leave = false;
};

int batteryWrites = 0;
bool countBatteryWrite(const char*) {
    batteryWrites++;
    return true;
}

} // namespace

TEST_F(FrameServicesTest, ThrottleSleepsOnlyWhenTheSoundDoesNotPace) {
    RateSound sound;
    synchronize = 1;

    // 100% with sound pacing: no sleep at all.
    shellPorts.sound = &sound;
    appCore.skipNextFrameTiming = true;
    EXPECT_EQ(frameSleep(), 0u);
    // Below 6% the throttle sleeps even with sound.
    appCore.throttle = 5;
    appCore.skipNextFrameTiming = true;
    EXPECT_EQ(frameSleep(), 333u);

    // Without sound: 50% is 33 ms a frame, 100% 16 ms; 1000% wants 1 ms, which lies within
    // 1.5 ms of the smoothed value, so the smoothed 0.2 ms is slept: nothing.
    shellPorts.sound = nullptr;
    struct Case {
        int throttle;
        uint64_t sleep;
    };
    for (const Case c : {Case{50, 33}, Case{1000, 0}, Case{100, 16}}) {
        appCore.throttle = c.throttle;
        appCore.smoothedSleepMs = 0;
        appCore.skipNextFrameTiming = true;
        EXPECT_EQ(frameSleep(), c.sleep) << c.throttle;
    }

    // Time already spent in the frame is not slept again, and the smoothed value takes
    // over once it is within 1.5 ms of the wanted sleep (6 ms, approached from below).
    appCore.throttle = 100;
    for (int i = 0; i < 40; i++) {
        clock.advance(10);
        frameSleep();
    }
    clock.advance(10);
    EXPECT_EQ(frameSleep(), 5u);

    // The speed key skips the sleep but still takes the time.
    speedKeyHeld = 1;
    clock.advance(3);
    EXPECT_EQ(frameSleep(), 0u);
    EXPECT_EQ(appCore.lastFrameTime, clock.now);

    // No sleep without synchronisation.
    speedKeyHeld = 0;
    synchronize = 0;
    appCore.skipNextFrameTiming = true;
    EXPECT_EQ(frameSleep(), 0u);
    synchronize = 1;
}

TEST_F(FrameServicesTest, PlaybackRateFollowsTheThrottle) {
    RateSound sound;
    shellPorts.sound = &sound;
    synchronize = 1;
    appCore.throttle = 200;
    finishFrontEndFrame();
    finishFrontEndFrame(); // unchanged: not given again
    appCore.throttle = 1000;
    finishFrontEndFrame();
    appCore.accuratePitchThrottle = true;
    finishFrontEndFrame();
    EXPECT_EQ(sound.rates, (std::vector<float>{2.0f, 4.0f, 1.0f}));

    // A new driver is given the throttled rate again.
    RateSound next;
    shellPorts.sound = &next;
    appCore.accuratePitchThrottle = false;
    appCore.throttle = 50;
    finishFrontEndFrame();
    EXPECT_EQ(next.rates, std::vector<float>{0.5f});
}

TEST_F(FrameServicesTest, FrameSkipRule) {
    struct Case {
        int activeSkip, throttle;
        bool avi, speedKey, searchActive, searchInRange;
        int expected;
    };
    const Case cases[] = {
        {3, 150, false, false, false, false, 4}, {3, 50, false, false, false, false, 1},
        {3, 100, false, false, false, false, 3}, {3, 150, true, true, false, true, 0},
        {3, 100, false, true, false, false, 9},  {0, 100, false, false, true, true, 9},
        {3, 50, false, false, true, false, 3},
    };
    for (const Case& c : cases) {
        activeFrameSkip = c.activeSkip;
        appCore.throttle = c.throttle;
        appCore.aviCapture = c.avi;
        speedKeyHeld = c.speedKey;
        appCore.frameSearchActive = c.searchActive;
        appCore.frameSearchInRange = c.searchInRange;
        EXPECT_EQ(computeFrameSkip(), c.expected) << c.activeSkip << " " << c.throttle;
    }
    frameSkip = 2;
    gbFrameSkip = 5;
    machineKind = 1;
    EXPECT_EQ(selectActiveFrameSkip(), 5);
    machineKind = 0;
    EXPECT_EQ(selectActiveFrameSkip(), 2);
}

TEST_F(FrameServicesTest, ThrottleSteps) {
    struct Case {
        int from, raised, lowered;
    };
    const Case cases[] = {
        {100, 112, 87}, {26, 37, 25},      {7, 15, 6},         {3, 4, 2},
        {1, 2, 1},      {1000, 1000, 800}, {1200, 1200, 1000}, {25, 37, 15},
    };
    for (const Case& c : cases) {
        appCore.throttle = c.from;
        raiseThrottleStep();
        EXPECT_EQ(appCore.throttle, c.raised) << c.from;
        appCore.throttle = c.from;
        lowerThrottleStep();
        EXPECT_EQ(appCore.throttle, c.lowered) << c.from;
    }
    EXPECT_EQ(appCore.screenMessages[0].text, "15% throttle speed");
}

TEST_F(FrameServicesTest, TimersEveryTenthFrame) {
    appCore.rewindTimer = 6;
    appCore.rewindRing.assign(16, 0);
    int requests = 0;
    for (int frame = 1; frame <= 180; frame++) {
        emulatedFrameCount = frame;
        finishFrontEndFrame();
        if (appCore.rewindSnapshotRequest) {
            requests++;
            EXPECT_EQ(frame % 60, 0) << frame;
            appCore.rewindSnapshotRequest = false;
        }
    }
    EXPECT_EQ(requests, 3);

    // A delayed battery write after the countdown, once.
    activeMachine = MachineOps{};
    activeMachine.saveBatteryFile = countBatteryWrite;
    appCore.loadedRomFileName = "/roms/G.gba";
    batteryWrites = 0;
    saveDirtyCounter = 2;
    for (int frame = 200; frame < 260; frame++) {
        emulatedFrameCount = frame;
        finishFrontEndFrame();
    }
    EXPECT_EQ(batteryWrites, 1);
    EXPECT_EQ(saveDirtyCounter, 0);

    // The quit frame.
    RecordingWindow window;
    shellPorts.window = &window;
    appCore.quitAfterFrame = 300;
    emulatedFrameCount = 299;
    finishFrontEndFrame();
    EXPECT_EQ(window.quits, 0);
    emulatedFrameCount = 300;
    finishFrontEndFrame();
    EXPECT_EQ(window.quits, 1);
}

TEST_F(FrameServicesTest, ListenersMayLeaveDuringTheWalk) {
    SelfRemovingListener a, b, c;
    b.leave = true;
    attachUpdateListener(&a);
    attachUpdateListener(&b);
    attachUpdateListener(&c);
    refreshToolWindows();
    refreshToolWindows();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(updateListenerCount(), 2);
    detachUpdateListener(&b); // not attached: nothing changes
    EXPECT_EQ(updateListenerCount(), 2);
    appCore.quitting = true;
    refreshToolWindows();
    EXPECT_EQ(a.calls, 2);
    detachUpdateListener(&a);
    detachUpdateListener(&c);
    EXPECT_EQ(updateListenerCount(), 0);
}

TEST_F(FrameServicesTest, FilterChoiceAndTitle) {
    machineKind = 0;
    struct Case {
        int bits, videoMode, filter;
        bool filtered;
        int width, height;
    };
    const Case cases[] = {
        {32, 1, 16, true, 720, 480},  {16, 2, 18, true, 960, 640},  {32, 1, 5, true, 480, 320},
        {32, 0, 13, false, 240, 160}, {32, 4, 13, false, 240, 160}, {24, 1, 13, false, 240, 160},
        {32, 1, 0, false, 240, 160},
    };
    for (const Case& c : cases) {
        screenBitsPerPixel = c.bits;
        appCore.videoMode = c.videoMode;
        appCore.filter = c.filter;
        appCore.filterOutputWidth = 240;
        appCore.filterOutputHeight = 160;
        filterDeltaBuffer[100] = 0;
        chooseImageFilter();
        EXPECT_EQ(pixelFilterFn != nullptr, c.filtered) << c.filter;
        EXPECT_EQ(appCore.filterOutputWidth, c.width) << c.filter;
        EXPECT_EQ(appCore.filterOutputHeight, c.height) << c.filter;
        if (c.filtered) {
            EXPECT_EQ(filterDeltaBuffer[100], 0xFF);
        }
    }

    struct Blend {
        int bits, type;
        FrameBlendProc expected;
    };
    const Blend blends[] = {
        {16, 1, blendMotionBlur16}, {16, 2, blendSmart16}, {32, 1, blendMotionBlur32},
        {32, 2, blendSmart32},      {24, 1, nullptr},      {32, 0, nullptr},
        {32, 3, nullptr},
    };
    for (const Blend& b : blends) {
        screenBitsPerPixel = b.bits;
        appCore.ifbType = b.type;
        chooseFrameBlender();
        EXPECT_EQ(frameBlendFn, b.expected) << b.bits << " " << b.type;
    }
    frameBlendFn = nullptr;
    pixelFilterFn = nullptr;

    RecordingWindow window;
    shellPorts.window = &window;
    speedPercent = 97;
    writeSpeedToTitle();
    EXPECT_EQ(window.title, "Zub - v24.4  97%");
    appCore.showSpeed = 2;
    measuredFps = 58;
    activeFrameSkip = 2;
    writeSpeedToTitle();
    EXPECT_EQ(window.title, "Zub - v24.4  97% (58 fps | 2 skipped)");
    appCore.showSpeed = 0;
    window.title.clear();
    writeSpeedToTitle();
    EXPECT_EQ(window.title, "");
    speedPercent = 0;
}

namespace {

class FakeAvi : public AviRecorderPort {
public:
    bool hasAudioStream() override { return audio; }
    void createAudioStream(int channels, int rate, int blockAlign, int bits) override {
        audio = true;
        format = {channels, rate, blockAlign, bits};
    }
    void appendAudioBytes(const void*, int) override { audioBlocks++; }
    void appendVideoFrame(const u8* rgb, int bytes) override {
        frames++;
        lastBytes = bytes;
        firstByte = rgb[0];
    }
    bool isPaused() override { return paused; }
    bool audio = false, paused = false;
    std::vector<int> format;
    int frames = 0, lastBytes = 0, firstByte = -1, audioBlocks = 0;
};

class FakeCapture : public CapturePort {
public:
    AviRecorderPort* openAvi(const std::string& path, int width, int height) override {
        opened.push_back(path + " " + std::to_string(width) + "x" + std::to_string(height));
        return fail ? nullptr : &avi;
    }
    void logVideoFrame(const u16* pixels, int width, int height) override {
        encoderFrames++;
        frame.assign(pixels, pixels + width * height);
    }
    FakeAvi avi;
    bool fail = false;
    std::vector<std::string> opened;
    int encoderFrames = 0;
    std::vector<u16> frame;
};

class FakeDisplay : public DisplayPort {
public:
    void presentFrame() override {
        presented++;
        if (quitOnPresent) appCore.quitting = true;
    }
    void resizeFilterOutput(int, int) override {}
    void yieldToGdi() override {}
    int presented = 0;
    bool quitOnPresent = false;
};

} // namespace

TEST_F(FrameServicesTest, DrawingAFrameCapturesAndPresents) {
    // A 32-bit GBA picture: one border row, rows of 240 pixels plus 4 bytes.
    std::vector<u8> pixels((240 * 4 + 4) * 161, 0);
    u8* const savedBuffer = screenBuffer;
    screenBuffer = pixels.data();
    screenBitsPerPixel = 32;
    machineKind = 0;
    FakeCapture capture;
    FakeDisplay display;
    SelfRemovingListener listener;
    shellPorts.capture = &capture;
    shellPorts.display = &display;
    attachUpdateListener(&listener);

    const u32 presentedBefore = presentedFrameCount;
    synchronize = 1; // the normal speed: every frame is shown
    appCore.aviCapture = true;
    appCore.aviFileName = "/avi/run.avi";
    showEmulatedFrame();
    showEmulatedFrame();
    EXPECT_EQ(capture.opened, std::vector<std::string>{"/avi/run.avi 240x160"});
    EXPECT_EQ(capture.avi.frames, 2); // without sound, one frame per drawn frame
    EXPECT_EQ(capture.avi.lastBytes, 240 * 160 * 3);
    EXPECT_EQ(display.presented, 2);
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(presentedFrameCount, presentedBefore + 2);

    capture.avi.paused = true;
    showEmulatedFrame();
    EXPECT_EQ(capture.avi.frames, 2);

    // The encoder gets RGB565; a recording that cannot be opened turns capture off.
    std::fill_n(pixels.begin() + 240 * 4 + 4, 240 * 4, u8(0xFF)); // the top row white
    appCore.videoLogVideo = true;
    shellPorts.avi = nullptr;
    capture.fail = true;
    showEmulatedFrame();
    EXPECT_FALSE(appCore.aviCapture);
    EXPECT_EQ(capture.encoderFrames, 1);
    ASSERT_EQ(capture.frame.size(), 240u * 160u);
    EXPECT_EQ(capture.frame[0], 0);                       // the bottom row comes first
    EXPECT_EQ(capture.frame[159 * 240] & 0xF81F, 0xF81F); // the top row last: red and blue
    appCore.videoLogVideo = false;

    // The alternative method gives the recording its sound stream at the frame end, and
    // skips the sound with the pictures while the recording is paused.
    appCore.altAviRecordMethod = true;
    appCore.aviCapture = true;
    shellPorts.avi = &capture.avi;
    finishFrontEndFrame();
    EXPECT_EQ(capture.avi.format, (std::vector<int>{2, 44100 / soundQuality, 4, 16}));
    EXPECT_EQ(capture.avi.audioBlocks, 0) << "paused";
    capture.avi.paused = false;
    finishFrontEndFrame();
    EXPECT_EQ(capture.avi.audioBlocks, 1);

    // Once quitting, nothing is drawn or refreshed.
    display.quitOnPresent = true;
    showEmulatedFrame();
    EXPECT_EQ(listener.calls, 4);
    showEmulatedFrame();
    EXPECT_EQ(display.presented, 5);
    EXPECT_EQ(presentedFrameCount, presentedBefore + 5);

    detachUpdateListener(&listener);
    shellPorts = ShellPorts{};
    screenBuffer = savedBuffer;
}

// Unpaced frames reach the display at most once a refresh; the rest still count, capture and
// refresh the tool windows; at the normal speed and on a frame step every frame is shown.
TEST_F(FrameServicesTest, FastFramesPresentOncePerRefresh) {
    std::vector<u8> pixels((240 * 4 + 4) * 161, 0);
    u8* const savedBuffer = screenBuffer;
    screenBuffer = pixels.data();
    screenBitsPerPixel = 32;
    machineKind = 0;
    FakeDisplay display;
    SelfRemovingListener listener;
    shellPorts.display = &display;
    attachUpdateListener(&listener);
    const u32 presentedBefore = presentedFrameCount;
    appCore.presentOncePerRefresh = true; // as the window has it
    struct Case {
        u8 sync;
        int throttle;
        u8 speedKey;
        u8 frameStep;
        int presentedOf20; // 20 frames, 2 ms apart
    } cases[] = {
        {1, 100, 0, 0, 20}, // the normal speed: every frame
        {0, 100, 0, 0, 3},  // unpaced: at 0, 16 and 32 ms
        {1, 400, 0, 0, 3},  // faster than the display
        {1, 100, 1, 0, 3},  // the speed key
        {0, 100, 0, 1, 20}, // a frame step always shows its frame
    };
    int frames = 0;
    for (const Case& c : cases) {
        synchronize = c.sync;
        appCore.throttle = c.throttle;
        speedKeyHeld = c.speedKey;
        pauseAtFrameEnd = c.frameStep;
        clock.advance(1000);
        const int before = display.presented;
        for (int i = 0; i < 20; i++) {
            showEmulatedFrame();
            clock.advance(2);
        }
        frames += 20;
        EXPECT_EQ(display.presented - before, c.presentedOf20)
            << int(c.sync) << " " << c.throttle << " " << int(c.speedKey);
    }
    EXPECT_EQ(listener.calls, frames);
    EXPECT_EQ(presentedFrameCount, presentedBefore + u32(frames));
    pauseAtFrameEnd = 0;
    detachUpdateListener(&listener);
    shellPorts = ShellPorts{};
    screenBuffer = savedBuffer;
}

// A deactivated window's game: the filters forget the last frame (the first frame back is
// filtered whole) and the next frame's timing starts afresh.
TEST_F(FrameServicesTest, LosingTheWindowForgetsTheFrameHistory) {
    std::memset(filterDeltaBuffer, 0x12, sizeof filterDeltaBuffer);
    appCore.skipNextFrameTiming = false;
    forgetFrameHistory();
    EXPECT_TRUE(appCore.skipNextFrameTiming);
    EXPECT_TRUE(std::all_of(std::begin(filterDeltaBuffer), std::end(filterDeltaBuffer),
                            [](u8 b) { return b == 0xFF; }));
}
