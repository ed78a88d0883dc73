#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gba/direct_sound.h"
#include "gba/frame_loop.h"
#include "gba/machine_ops.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "gba/state_stream.h"
#include "gba_fixture.h"
#include "services/system.h"

namespace {

// The sound block carried through an in-memory state image.
class SoundState : public GbaMachineTest {
protected:
    std::vector<u8> image = std::vector<u8>(1 << 16);

    void SetUp() override {
        GbaMachineTest::SetUp();
        soundOutputOpen = 1;
        setSoundQuality(2);
        loadProgramFile("sound_mix.gba");
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
    }
    void TearDown() override {
        soundOutputOpen = 0;
        soundChannelMask = 0x3FF;
        setSoundQuality(2);
        GbaMachineTest::TearDown();
    }
    // Writes with the given writer, then reads back as a state of the given version;
    // returns whether the read came short.
    template <typename Writer> bool roundTrip(Writer write, int version) {
        StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
        write(out);
        EXPECT_GE(streamClose(out), 0);
        StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
        EXPECT_NE(in, nullptr);
        gbaReadSoundState(in, version);
        const bool failed = streamFailed(in);
        streamClose(in);
        return failed;
    }
};

bool sameChannels(const PsgState& a, const PsgState& b) {
    // Everything but the duty references (rebuilt on load) and the held wave output.
    return std::memcmp(&a, &b, offsetof(PsgState, ch1Duty)) == 0 &&
           std::memcmp(&a.ch1SweepStep, &b.ch1SweepStep,
                       offsetof(PsgState, ch3Output) - offsetof(PsgState, ch1SweepStep)) == 0 &&
           std::memcmp(a.ch3WaveRam, b.ch3WaveRam, sizeof a.ch3WaveRam) == 0 &&
           std::memcmp(&a.ch4ClockShift, &b.ch4ClockShift,
                       offsetof(PsgState, psgSpare) + sizeof a.psgSpare -
                           offsetof(PsgState, ch4ClockShift)) == 0;
}

} // namespace

TEST_F(SoundState, RoundTripRestoresTheChannelsAndFifos) {
    const PsgState before = psg;
    const std::vector<s8> fifo(fifoA, fifoA + kFifoBytes);
    const int count = fifoACount;
    const int counter = soundSampleCounter;
    const s8 sampleB = dsbSample;
    const int index = soundTickIndex;
    StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
    gbaWriteSoundState(out);
    EXPECT_GT(streamTell(out), 0);
    ASSERT_GE(streamClose(out), 0);

    // Disturb everything, and change the two values a load must keep.
    gbaResetSound();
    std::memset(fifoA, 0, sizeof fifoA);
    fifoACount = 0;
    dsbSample = 0;
    soundChannelMask = 0x10F;
    soundStartPending = 0;
    setSoundQuality(4);

    StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
    gbaReadSoundState(in, 14);
    EXPECT_FALSE(streamFailed(in));
    streamClose(in);
    EXPECT_TRUE(sameChannels(before, psg));
    EXPECT_EQ(psg.ch1Duty, before.ch1Duty);
    EXPECT_EQ(psg.ch2Duty, squareDutyPatterns[1]);
    EXPECT_EQ(std::vector<s8>(fifoA, fifoA + kFifoBytes), fifo);
    EXPECT_EQ(fifoACount, count);
    EXPECT_EQ(dsbSample, sampleB);
    EXPECT_EQ(soundSampleCounter, counter);
    EXPECT_EQ(soundTicksPerSample, 760);
    EXPECT_EQ(soundQuality, 2);
    EXPECT_EQ(soundTickIndex, index); // the place in the output frame stays
    EXPECT_EQ(soundOutputCount, 2 * index);
    EXPECT_EQ(soundChannelMask, 0x10F);
    // Not the state's value: the quality changed, so a new driver waits for its start.
    EXPECT_EQ(soundStartPending, 1);
}

TEST_F(SoundState, VersionTwoTakesTheWaveBanksFromTheIoCopy) {
    for (int i = 0; i < 16; i++)
        ioBuffer[0x90 + i] = u8(0x10 + i);
    ioBuffer[0x70] = 0x60; // bank 1, two banks
    ioBuffer[0x73] = 0x80; // forced volume
    EXPECT_FALSE(roundTrip(
        [](StateStream s) {
            writeVariableList(s, soundStateVariables);
            writeStreamInt(s, 2);
        },
        2));
    EXPECT_EQ(psg.ch3Bank, 1);
    EXPECT_EQ(psg.ch3TwoBanks, 1);
    EXPECT_EQ(psg.ch3Force, 1);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(psg.ch3WaveRam[i], 0x10 + i);
        EXPECT_EQ(psg.ch3WaveRam[16 + i], 0x10 + i);
    }
}

TEST_F(SoundState, HostileValuesCannotStallOrOverrun) {
    // A quality word that is missing loads as quality 1; a period of 0 and indexes
    // outside the rings are repaired rather than used.
    // The short read is remembered by the stream, for the state loader to fail on.
    EXPECT_TRUE(roundTrip(
        [](StateStream s) {
            savedTicksPerSample = 0;
            savedSampleCounter = -0x7FFFFFFF - 1;
            fifoACount = 0x7FFFFFFF;
            psg.ch1SweepCount = -0x7FFFFFFF;
            psg.ch1SweepStep = -0x7FFFFFFF;
            fifoAReadIndex = 1000;
            fifoBWriteIndex = -7;
            psg.ch1Volume = -0x7FFFFFFF - 1;
            psg.psgVolumeHi = 0x40000000;
            writeVariableList(s, soundStateVariables);
            writeVariableList(s, soundWaveBankVariables);
        },
        14));
    EXPECT_EQ(soundQuality, 1);
    EXPECT_EQ(soundTicksPerSample, 380);
    EXPECT_GT(soundSampleCounter, 0);
    EXPECT_LE(soundSampleCounter, soundTicksPerSample);
    EXPECT_GE(fifoAReadIndex, 0);
    EXPECT_LT(fifoAReadIndex, kFifoBytes);
    EXPECT_GE(fifoBWriteIndex, 0);
    EXPECT_LT(fifoBWriteIndex, kFifoBytes);
    EXPECT_EQ(fifoBWriteIndex % 2, 0);
    EXPECT_EQ(psg.ch1Volume & ~15, 0);
    EXPECT_EQ(psg.psgVolumeHi & ~7, 0);
    ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
}
