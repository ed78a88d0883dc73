#include <gtest/gtest.h>

#include "gba/direct_sound.h"
#include "gba/frame_loop.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "gba_fixture.h"
#include "services/system.h"

namespace {

// The generator channels driven through the bus, one step at a time, at quality 1.
class SoundChannels : public GbaMachineTest {
protected:
    void SetUp() override {
        GbaMachineTest::SetUp();
        setSoundQuality(1);
        gbaReset();
        soundTickIndex = 0;
    }
    void TearDown() override {
        setSoundQuality(2);
        GbaMachineTest::TearDown();
    }
    static void poke(u32 offset, u8 value) { gbaWriteByte(0x04000000 + offset, value); }
    static void pokeHalf(u32 offset, u16 value) { gbaWriteHalf(0x04000000 + offset, value); }
    static void steps(void (*step)(), int n) {
        for (int i = 0; i < n; i++)
            step();
    }
    static int sample(int row) { return channelSamples[row][soundTickIndex]; }
    static int frequency1() { return (ioBuffer[0x65] & 7) << 8 | ioBuffer[0x64]; }
    // Channel 1 at a frequency with the sweep byte given, restarted.
    static void startSquare1(int frequency, u8 sweep, u8 envelope = 0xF0) {
        poke(0x60, sweep);
        poke(0x62, 0x80);
        poke(0x63, envelope);
        poke(0x64, u8(frequency));
        poke(0x65, u8(0x80 | frequency >> 8));
    }
};

} // namespace

TEST_F(SoundChannels, ResetState) {
    EXPECT_EQ(psg.psgMasterOn, 1);
    EXPECT_EQ(psg.psgVolumeLo, 7);
    EXPECT_EQ(psg.psgVolumeHi, 7);
    EXPECT_EQ(psg.ch1Duty, squareDutyPatterns[2]);
    EXPECT_EQ(psg.ch2Duty, squareDutyPatterns[2]);
    EXPECT_EQ(psg.ch4Lfsr, 0x7F);
    EXPECT_EQ(soundTicksPerSample, 380);
    EXPECT_EQ(soundSampleCounter, 380);
    EXPECT_EQ(soundStartPending, 1);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(psg.ch3WaveRam[i], (i & 1) ? 0xFF : 0x00) << i;
    EXPECT_EQ(readLe16(ioBuffer + 0x90), 0xFF00);
    EXPECT_EQ(readLe16(ioBuffer + 0x9E), 0xFF00);
}

TEST_F(SoundChannels, ConstantTables) {
    const int highEntries[4] = {4, 8, 16, 24};
    for (int d = 0; d < 4; d++)
        for (int i = 0; i < 32; i++)
            EXPECT_EQ(squareDutyPatterns[d][i], i < highEntries[d] ? 1 : -1) << d << " " << i;
    EXPECT_EQ(noiseRateTable[0], 1 << 20);
    for (int r = 1; r < 8; r++)
        EXPECT_EQ(noiseRateTable[r], int((1 << 20) / (2.0 * r) + 0.5)) << r;
    for (int s = 0; s < 14; s++)
        EXPECT_EQ(noiseDivisorTable[s], 2 << s);
    EXPECT_EQ(noiseDivisorTable[14], 1);
    EXPECT_EQ(noiseDivisorTable[15], 1);
}

TEST_F(SoundChannels, StoredBytesAreMasked) {
    struct Row {
        u32 offset;
        u8 value;
        u8 stored;
    };
    const Row rows[] = {
        {0x60, 0xFF, 0x7F}, {0x62, 0xFF, 0xFF}, {0x65, 0x7F, 0x47}, {0x70, 0x7F, 0x60},
        {0x73, 0xFF, 0xE0}, {0x75, 0x7F, 0x47}, {0x78, 0xFF, 0x3F}, {0x7D, 0x3F, 0x00},
        {0x80, 0xFF, 0x77}, {0x81, 0xFF, 0xFF}, {0x84, 0x8F, 0x80},
    };
    for (const Row& row : rows) {
        gbaReset();
        poke(row.offset, row.value);
        EXPECT_EQ(ioBuffer[row.offset], row.stored) << std::hex << row.offset;
    }
    // 0x85 is not a register: it is dropped.
    gbaReset();
    poke(0x85, 0x12);
    EXPECT_EQ(ioBuffer[0x85], 0);
}

TEST_F(SoundChannels, EnvelopeByteWithoutVolumeOrDirectionSilences) {
    startSquare1(1024, 0, 0xC0);
    ASSERT_EQ(psg.ch1Volume, 12);
    poke(0x63, 0x08); // volume 0, up: the current volume stays
    EXPECT_EQ(psg.ch1Volume, 12);
    EXPECT_EQ(psg.ch1EnvelopeUp, 1);
    poke(0x63, 0x07);
    EXPECT_EQ(psg.ch1Volume, 0);
    startSquare1(1024, 0, 0xC0);
    poke(0x63, 0x00);
    EXPECT_EQ(psg.ch1Volume, 0);
}

TEST_F(SoundChannels, SquareWaveFollowsPhaseAndDuty) {
    // f = 1024: step 0x180000, so the 50 % pattern is high for samples 1-170.
    startSquare1(1024, 0);
    for (int j = 1; j <= 400; j++) {
        gbaSquare1Step();
        const int index = int((u64(j) * 0x180000 & 0x1FFFFFFF) >> 24);
        ASSERT_EQ(sample(0), index < 16 ? 15 : -15) << j;
    }
    EXPECT_EQ(psg.ch1Step, 0x60000000 / 1024);
}

TEST_F(SoundChannels, EnvelopeStepsEvery689SamplesPerUnit) {
    poke(0x68, 0x00);
    poke(0x69, 0x52); // volume 5, down, 2 units
    pokeHalf(0x6C, 0x8000);
    const int changeAt = 2 * 689;
    steps(gbaSquare2Step, changeAt - 1);
    EXPECT_EQ(psg.ch2Volume, 5);
    gbaSquare2Step();
    EXPECT_EQ(psg.ch2Volume, 4);
    steps(gbaSquare2Step, 4 * changeAt);
    EXPECT_EQ(psg.ch2Volume, 0);
    steps(gbaSquare2Step, changeAt);
    EXPECT_EQ(psg.ch2Volume, 0); // does not wrap below 0
}

TEST_F(SoundChannels, LengthStopsChannelAndFrequencyWriteReloadsIt) {
    poke(0x62, 0xBF); // length byte 63: 172 samples
    poke(0x63, 0xF0);
    poke(0x64, 0x00);
    poke(0x65, 0xC4); // length enabled, restart
    steps(gbaSquare1Step, 100);
    EXPECT_EQ(psg.ch1Length, 72);
    poke(0x64, 0x00); // rewriting the frequency lengthens the note
    EXPECT_EQ(psg.ch1Length, 172);
    steps(gbaSquare1Step, 171);
    EXPECT_EQ(psg.ch1On, 1);
    EXPECT_EQ(ioBuffer[0x84] & 1, 1);
    gbaSquare1Step();
    EXPECT_EQ(psg.ch1On, 0);
    EXPECT_EQ(ioBuffer[0x84] & 1, 0);
    gbaSquare1Step();
    EXPECT_EQ(sample(0), 0); // a stopped square outputs 0
}

TEST_F(SoundChannels, SweepSteps) {
    struct Row {
        int frequency;
        u8 sweep;
        int after; // frequency after one sweep step
        bool stops;
    };
    const Row rows[] = {
        {1024, 0x12, 1280, false}, // up by f/4
        {1024, 0x1A, 768, false},  // down by f/4
        {100, 0x17, 100, false},   // the change rounds to 0: the frequency stays
        {1024, 0x10, 1024, false}, // shift 0 leaves the frequency alone
        {2000, 0x11, 2000, true},  // 3000 is out of range
    };
    for (const Row& row : rows) {
        gbaReset();
        startSquare1(row.frequency, row.sweep);
        ASSERT_EQ(psg.ch1SweepCount, 344);
        steps(gbaSquare1Step, 343);
        EXPECT_EQ(frequency1(), row.frequency);
        gbaSquare1Step();
        EXPECT_EQ(frequency1(), row.after) << row.frequency << " " << int(row.sweep);
        EXPECT_EQ(psg.ch1On, row.stops ? 0 : 1);
        EXPECT_EQ(ioBuffer[0x84] & 1, row.stops ? 0 : 1);
        if (!row.stops) {
            EXPECT_EQ(psg.ch1Step, 0x60000000 / (2048 - row.after));
            EXPECT_EQ(psg.ch1SweepCount, 344);
            EXPECT_EQ(ioBuffer[0x65] & 0xC0, 0x80); // the other bits of the high byte kept
        } else {
            EXPECT_EQ(psg.ch1SweepCount, 0);
        }
    }
}

TEST_F(SoundChannels, WaveRamWritesGoToTheBankNotPlaying) {
    poke(0x70, 0x40); // bank 1 plays
    poke(0x90, 0xAB);
    EXPECT_EQ(psg.ch3WaveRam[0], 0xAB);
    EXPECT_EQ(ioBuffer[0x90], 0x00); // byte writes leave the I/O window alone
    pokeHalf(0x92, 0x3412);
    EXPECT_EQ(psg.ch3WaveRam[2], 0x12);
    EXPECT_EQ(psg.ch3WaveRam[3], 0x34);
    EXPECT_EQ(readLe16(ioBuffer + 0x92), 0x3412);
    poke(0x70, 0x00); // bank 0 plays: writes now go to bank 1
    poke(0x9F, 0x5A);
    EXPECT_EQ(psg.ch3WaveRam[31], 0x5A);
    // Toggling the bank shows the newly writable bank in the window.
    poke(0x70, 0x40);
    EXPECT_EQ(ioBuffer[0x90], 0xAB);
    EXPECT_EQ(ioBuffer[0x92], 0x12);
    poke(0x70, 0x00);
    EXPECT_EQ(ioBuffer[0x9F], 0x5A);
}

TEST_F(SoundChannels, WaveOutputAndVolumeCodes) {
    // Bank 1 plays 0x0F, 0x0F, ...: nibbles 0 then 15.
    for (u32 i = 0; i < 16; i += 2)
        pokeHalf(0x90 + i, 0x0F0F);
    struct Row {
        u8 volume;
        int low;  // nibble 0: 2 * 0 - 16
        int high; // nibble 15: 2 * 15 - 16
    };
    const Row rows[] = {
        {0x00, 0, 0}, {0x20, -16, 14}, {0x40, -8, 7}, {0x60, -4, 3}, {0x80, -12, 10},
    };
    for (const Row& row : rows) {
        poke(0x70, 0xC0);
        poke(0x72, 0);
        poke(0x73, row.volume);
        poke(0x74, 0x00);
        poke(0x75, 0x84); // f = 1024: step 0xC0000, 21.3 samples a nibble
        gbaWaveStep();
        EXPECT_EQ(sample(2), row.low) << int(row.volume);
        steps(gbaWaveStep, 21); // phase 22 * 0xC0000 has bit 24 set
        EXPECT_EQ(sample(2), row.high) << int(row.volume);
    }
    // A stopped wave channel holds its last value.
    poke(0x70, 0x40);
    EXPECT_EQ(psg.ch3On, 0);
    EXPECT_EQ(ioBuffer[0x84] & 4, 0);
    steps(gbaWaveStep, 50);
    EXPECT_EQ(sample(2), 10);
}

TEST_F(SoundChannels, TwoBanksPlayAs64Samples) {
    for (u32 i = 0; i < 16; i += 2)
        pokeHalf(0x90 + i, 0x1111); // bank 1: nibble 1
    poke(0x70, 0x40);
    for (u32 i = 0; i < 16; i += 2)
        pokeHalf(0x90 + i, 0xEEEE); // bank 0: nibble 14
    poke(0x70, 0xE0);
    poke(0x73, 0x20);
    pokeHalf(0x74, 0x8000 | 2047); // step 0x30000000: 48 nibbles per sample
    int fromBank0 = 0, fromBank1 = 0;
    for (int i = 0; i < 21; i++) {
        gbaWaveStep();
        (sample(2) == 12 ? fromBank0 : fromBank1)++;
    }
    EXPECT_GT(fromBank0, 0);
    EXPECT_GT(fromBank1, 0);
}

TEST_F(SoundChannels, NoiseClocksTheShiftRegister) {
    poke(0x78, 0);
    poke(0x79, 0xA0);
    poke(0x7C, 0x00); // r 0, s 0: 2^19 clocks a second, 15 bits
    poke(0x7D, 0x80);
    EXPECT_EQ(psg.ch4Lfsr, 0x7FFF);
    const s32 shiftStep = s32((0x100000 / 2) * kSoundSampleRateFactor);
    EXPECT_EQ(psg.ch4ShiftStep, shiftStep);
    EXPECT_EQ(psg.ch4Step, s32(0x100000 * kSoundSampleRateFactor));
    u32 x = 0x7FFF;
    u64 clocks = 0;
    for (int j = 1; j <= 200; j++) {
        gbaNoiseStep();
        const u64 due = u64(j) * u64(shiftStep) >> 21;
        for (; clocks < due; clocks++)
            x = (x >> 1) | (((x ^ (x >> 1)) & 1) << 14);
        ASSERT_EQ(u32(psg.ch4Lfsr), x) << j;
        ASSERT_EQ(sample(3), (x & 1) ? 10 : -10) << j;
    }
    // Seven-bit mode starts from 0x7F and feeds bit 6.
    poke(0x7C, 0x08);
    poke(0x7D, 0x80);
    EXPECT_EQ(psg.ch4Lfsr, 0x7F);
    steps(gbaNoiseStep, 100);
    EXPECT_LT(psg.ch4Lfsr, 0x80);
}

TEST_F(SoundChannels, SlowNoiseIsSilentButKeepsCounting) {
    for (int shift : {13, 14, 15}) {
        gbaReset();
        poke(0x78, 0); // 64 * 172 samples
        poke(0x79, 0xF1);
        poke(0x7C, u8(shift << 4));
        poke(0x7D, 0xC0);
        ioBuffer[0x84] = 0x8F; // the other channels' status bits are set too
        steps(gbaNoiseStep, 689);
        EXPECT_EQ(sample(3), 0);
        EXPECT_EQ(psg.ch4Lfsr, 0x7FFF);
        EXPECT_EQ(psg.ch4Volume, 14) << shift; // the envelope counts while silent
        steps(gbaNoiseStep, 64 * 172 - 689 - 1);
        EXPECT_EQ(psg.ch4On, 1) << shift;
        gbaNoiseStep();
        EXPECT_EQ(psg.ch4On, 0) << shift;
        EXPECT_EQ(ioBuffer[0x84], 0x87) << shift; // only bit 3 cleared
    }
}

TEST_F(SoundChannels, MasterOffStopsChannelsButKeepsStatus) {
    poke(0x84, 0x80);
    startSquare1(1024, 0);
    poke(0x69, 0xF0);
    pokeHalf(0x6C, 0x8400);
    poke(0x70, 0x80);
    poke(0x75, 0x80);
    poke(0x7D, 0x80);
    EXPECT_EQ(ioBuffer[0x84], 0x8F);
    poke(0x84, 0x00);
    EXPECT_EQ(psg.ch1On | psg.ch2On | psg.ch3On | psg.ch4On, 0);
    EXPECT_EQ(psg.psgMasterOn, 0);
    EXPECT_EQ(ioBuffer[0x84], 0x0F);
    poke(0x84, 0x80);
    EXPECT_EQ(ioBuffer[0x84], 0x8F);
    EXPECT_EQ(psg.ch1On, 0); // switching on again does not restart anything
}

TEST_F(SoundChannels, QualityScalesCountersNotDuration) {
    for (int q : {1, 2, 4}) {
        setSoundQuality(q);
        gbaReset();
        poke(0x62, 0x80 | 32); // 32 * 172 samples at 44100 Hz
        poke(0x63, 0xF0);
        pokeHalf(0x64, 0xC400);
        const int samples = 32 * 172 / q;
        steps(gbaSquare1Step, samples - 1);
        EXPECT_EQ(psg.ch1On, 1) << q;
        gbaSquare1Step();
        EXPECT_EQ(psg.ch1On, 0) << q;
        EXPECT_EQ(psg.ch1Phase, int((u64(samples) * q * (0x60000000 / 1024)) & 0x1FFFFFFF));
    }
}
