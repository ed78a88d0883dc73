// The sound output layer's effects against values worked out by hand: volume steps,
// clipping, the echo line, the low-pass weights, and recordings that bypass the user's
// volume and channel swap.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "gb/gb_setup.h"
#include "headless_shell.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

class SoundOutput : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override {
        clear();
        soundVolume = 0;
    }
    static void clear() {
        soundVolume = 0;
        soundEcho = soundLowPass = soundReverse = 0;
        soundRecordingActive = 0;
        resetSoundOutput();
        soundOutputCount = 0;
        soundCaptureIndex = 0;
    }
    // The stored pair of one sample.
    static std::pair<int, int> out(int left, int right) {
        soundOutputCount = 0;
        outputSoundSample(left, right);
        return {soundOutputBuffer[0], soundOutputBuffer[1]};
    }
};

TEST_F(SoundOutput, VolumeStepsAndClipping) {
    struct Case {
        u8 volume;
        int in;
        int expected;
    };
    const Case cases[] = {
        {0, 1234, 1234},   {0, -32768, -32768}, {0, 40000, 32767}, {1, 1000, 2000},
        {2, -1000, -3000}, {3, 1000, 4000},     {3, 10000, 32767}, {3, -9000, -32768},
        {4, 1000, 250},    {4, -3, -1},         {5, -3, -2},       {5, 1001, 500},
        {6, 777, 777},
    };
    for (const Case& c : cases) {
        soundVolume = c.volume;
        EXPECT_EQ(out(c.in, -c.in).first, c.expected) << int(c.volume) << " " << c.in;
    }
}

TEST_F(SoundOutput, EchoAddsHalfOfWhatWasOutput2000SamplesEarlier) {
    soundEcho = 1;
    std::vector<int> left;
    for (int i = 0; i <= 4000; i++)
        left.push_back(out(i == 0 ? 1000 : 0, 0).first);
    EXPECT_EQ(left[0], 1000);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(left[2000], 500);
    EXPECT_EQ(left[4000], 250);
    // Truncation toward zero: -3 comes back as -1.
    clear();
    soundEcho = 1;
    out(-3, 0);
    for (int i = 1; i < 2000; i++)
        out(0, 0);
    EXPECT_EQ(out(0, 0).first, -1);
}

TEST_F(SoundOutput, LowPassWeighsTheLastFiveInputs) {
    soundLowPass = 1;
    // An impulse of 1400 comes out over five samples as 1, 2, 8, 2, 1 fourteenths.
    std::vector<int> impulse;
    for (int i = 0; i < 6; i++)
        impulse.push_back(out(i == 0 ? 1400 : 0, 0).first);
    EXPECT_EQ(impulse, (std::vector<int>{100, 200, 800, 200, 100, 0}));
    // A constant settles at itself; negative values truncate toward zero.
    clear();
    soundLowPass = 1;
    int last = 0;
    for (int i = 0; i < 5; i++)
        last = out(-1000, 0).first;
    EXPECT_EQ(last, -1000);
    clear();
    soundLowPass = 1;
    EXPECT_EQ(out(-15, 0).first, -1);
}

TEST_F(SoundOutput, RecordingsKeepUnitGainAndTheChannelOrder) {
    soundVolume = 3;
    soundReverse = 1;
    EXPECT_EQ(out(100, 200), (std::pair<int, int>{800, 400}));
    soundRecordingActive = 1;
    EXPECT_EQ(out(100, 200), (std::pair<int, int>{100, 200}));
    // The capture log has every pair of the frame.
    EXPECT_EQ(soundCaptureIndex, 4);
    EXPECT_EQ(soundCaptureLog[2], 100);
    EXPECT_EQ(soundCaptureLog[3], 200);
    outputSilentSample();
    EXPECT_EQ(soundCaptureIndex, 6);
    EXPECT_EQ(soundOutputBuffer[2], 0);
}

TEST_F(SoundOutput, ChannelMasksSetBothNibbles) {
    const s32 saved = soundChannelMask;
    soundChannelMask = 0;
    enableSoundChannels(0x102);
    EXPECT_EQ(soundChannelMask, 0x122);
    EXPECT_EQ(getSoundChannelMask(), 0x102);
    disableSoundChannels(0x2);
    EXPECT_EQ(soundChannelMask, 0x100);
    soundChannelMask = saved;
}

TEST_F(SoundOutput, OnlyANewQualityRecreatesTheDriver) {
    const s32 quality = soundQuality;
    setSoundQuality(2);
    const int created = headlessShell.soundDriversCreated;
    soundTickIndex = 17;
    soundOutputCount = 34;
    setSoundQuality(2);
    EXPECT_EQ(headlessShell.soundDriversCreated, created) << "the same quality keeps it";
    EXPECT_EQ(soundTickIndex, 0);
    EXPECT_EQ(soundOutputCount, 0);
    EXPECT_EQ(soundTicksPerSample, 2 * soundTicksBase);
    setSoundQuality(4);
    EXPECT_EQ(headlessShell.soundDriversCreated, created + 1);
    EXPECT_EQ(soundOutputByteCount, 44100 / 60 * 4 / 4);
    setSoundQuality(quality);
}

// One emulated second of each machine's output, handed on in the blocks the services use,
// comes out as exactly 44100 samples a second, and a ramp stays a ramp: the converted sound
// keeps the emulated time, so a long recording's audio stays with its video.
TEST(SoundRateConverter, OneEmulatedSecondIsOneSecondOfOutput) {
    struct Case {
        int kind, ticksBase;
        int inputPerSecond; // the machine's samples in one emulated second
    };
    const Case cases[] = {
        {0, 380, 16777216 / 380}, // 44151: 0.11% over
        {1, 48, 2097152 / 48},    // 43690: 0.93% under
    };
    const int savedKind = machineKind, savedBase = soundTicksBase;
    const u8 savedLoaded = romLoaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        machineKind = c.kind;
        soundTicksBase = c.ticksBase;
        romLoaded = 1;
        SoundRateConverter converter;
        std::vector<s16> in(735 * 2), out(800 * 2);
        int produced = 0, fed = 0, worst = 0;
        s16 last = 0;
        bool first = true;
        while (fed < c.inputPerSecond) {
            const int pairs = std::min(735, c.inputPerSecond - fed);
            for (int i = 0; i < pairs; i++)
                in[2 * i] = in[2 * i + 1] = s16((fed + i) % 20000);
            fed += pairs;
            const int n = convertSoundRate(converter, in.data(), pairs, out.data(), 800);
            for (int i = 0; i < n; i++) {
                // Each output moves up the ramp by the input samples per output sample.
                if (!first && out[2 * i] > last)
                    worst = std::max(
                        worst, std::abs(out[2 * i] - last - int(1.0 * c.inputPerSecond / 44100)));
                first = false;
                last = out[2 * i];
                EXPECT_EQ(out[2 * i], out[2 * i + 1]);
            }
            produced += n;
        }
        EXPECT_NEAR(produced, 44100, 1);
        EXPECT_LE(worst, 1);
    }
    // Without a game nothing is converted.
    romLoaded = 0;
    SoundRateConverter converter;
    const s16 pair[4] = {1, 2, 3, 4};
    s16 out[4] = {};
    EXPECT_EQ(convertSoundRate(converter, pair, 2, out, 2), 2);
    EXPECT_EQ(out[3], 4);
    machineKind = savedKind;
    soundTicksBase = savedBase;
    romLoaded = savedLoaded;
}

TEST(ScreenSizes, FollowTheMachineAndTheBorder) {
    const int kind = machineKind;
    const u8 border = gbBorderShown;
    struct Case {
        int machine;
        u8 border;
        int system, width, height, x, y, lcdWidth, lcdHeight;
    };
    const Case cases[] = {
        {0, 0, 0, 240, 160, 0, 0, 240, 160},
        {1, 0, 1, 160, 144, 0, 0, 160, 144},
        {1, 1, 2, 256, 224, 48, 40, 160, 144},
        {5, 0, -1, 240, 160, 0, 0, 240, 160},
    };
    for (const Case& c : cases) {
        machineKind = c.machine;
        gbBorderShown = c.border;
        int w = 0, h = 0, x = -1, y = -1, lw = 0, lh = 0;
        getSystemScreenSize(w, h);
        getScreenBorderOffset(x, y);
        getLcdSize(lw, lh);
        EXPECT_EQ(getSystemKind(), c.system);
        EXPECT_EQ(std::vector<int>({w, h, x, y, lw, lh}),
                  std::vector<int>({c.width, c.height, c.x, c.y, c.lcdWidth, c.lcdHeight}))
            << c.machine << " " << int(c.border);
    }
    machineKind = kind;
    gbBorderShown = border;
}

} // namespace
