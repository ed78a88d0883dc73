#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gba/direct_sound.h"
#include "gba/dma.h"
#include "gba/frame_loop.h"
#include "gba/io_registers.h"
#include "gba/machine_setup.h"
#include "gba/memory_bus.h"
#include "gba/sound_channels.h"
#include "gba/timers.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

// A machine whose processor never runs, with its sound output open and captured.
class SoundMixing : public GbaMachineTest {
protected:
    std::vector<s16> captured; // every stereo pair handed to the driver, in order

    void SetUp() override {
        GbaMachineTest::SetUp();
        soundOutputOpen = 1;
        useQuality(1);
        headlessShell.soundSink = [this](const s16* samples, int byteCount) {
            captured.insert(captured.end(), samples, samples + byteCount / 2);
        };
    }
    void TearDown() override {
        soundOutputOpen = 0;
        setSoundQuality(2);
        GbaMachineTest::TearDown();
    }
    void useQuality(int q) {
        setSoundQuality(q);
        gbaReset();
        pokeHalf(0x82, 0x8800); // the reset leaves the FIFOs as they were
        pokeHalf(0x82, 0x0000);
        cpuHalted = 1;
        cpuHaltKind = -1;
        captured.clear();
    }
    static void poke(u32 offset, u8 value) { gbaWriteByte(0x04000000 + offset, value); }
    static void pokeHalf(u32 offset, u16 value) { gbaWriteHalf(0x04000000 + offset, value); }
    static void pokeWord(u32 address, u32 value) { gbaWriteWord(address, value); }
    void runFrames(int n) {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(activeMachine.runFrame(activeMachine.ticksPerCall), 1);
    }
    // Mixes one sample from the given channel values and returns the pair.
    static std::pair<int, int> mix(int c1, int c2, int c3, int c4) {
        const int values[4] = {c1, c2, c3, c4};
        for (int n = 0; n < 4; n++)
            channelSamples[n][soundTickIndex] = s8(values[n]);
        const int before = soundOutputCount;
        gbaMixSound();
        EXPECT_EQ(soundOutputCount, before + 2);
        return {soundOutputBuffer[before], soundOutputBuffer[before + 1]};
    }
};

} // namespace

TEST_F(SoundMixing, ControlWordEmptiesFifosAndKeepsResetBits) {
    pokeHalf(0xA0, 0x0201);
    pokeHalf(0xA4, 0x0403);
    pokeHalf(0x82, 0x0B0F);
    EXPECT_EQ(readLe16(ioBuffer + 0x82), 0x0B0F); // bit 11 stays in the stored word
    EXPECT_EQ(directSoundControl, 0x030F);
    EXPECT_EQ(fifoACount, 0);
    EXPECT_EQ(fifoAWriteIndex, 0);
    EXPECT_EQ(fifoA[0], 0);
    EXPECT_EQ(fifoBCount, 2); // B was not reset
    EXPECT_EQ(dsaEnabled, 1);
    EXPECT_EQ(dsbEnabled, 0);
    pokeHalf(0x82, 0xF000);
    EXPECT_EQ(readLe16(ioBuffer + 0x82), 0xF000);
    EXPECT_EQ(fifoBCount, 0);
    EXPECT_EQ(dsbEnabled, 1);
    EXPECT_EQ(dsbTimer, 1);
    pokeHalf(0x88, 0xFFFF);
    EXPECT_EQ(readLe16(ioBuffer + 0x88), 0xC3FF);
}

TEST_F(SoundMixing, OverfilledFifoWrapsAndKeepsCounting) {
    for (int i = 0; i < 40; i += 2)
        pokeHalf(0xA0 + (i & 2), u16((i + 1) << 8 | i));
    EXPECT_EQ(fifoACount, 40);
    EXPECT_EQ(fifoAWriteIndex, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(fifoA[i], 32 + i) << i;
    EXPECT_EQ(fifoA[8], 8);
    // A word write fills four bytes, low halfword first.
    pokeWord(0x040000A4, 0x44332211);
    EXPECT_EQ(fifoBCount, 4);
    EXPECT_EQ(fifoB[0], 0x11);
    EXPECT_EQ(fifoB[3], 0x44);
}

TEST_F(SoundMixing, StarvedFifoPadsWithSilence) {
    pokeHalf(0x82, 0x0300);
    for (int i = 0; i < 16; i += 2)
        pokeHalf(0xA0, u16(0x0101 * (i + 10)));
    gbaPopFifoA(); // no DMA answers: 16 zero bytes are added before the pop
    EXPECT_EQ(dsaSample, 10);
    EXPECT_EQ(fifoACount, 31);
    EXPECT_EQ(fifoAReadIndex, 1);
    for (int i = 16; i < 32; i++)
        EXPECT_EQ(fifoA[i], 0) << i;
    // A channel sent to neither side plays 0.
    pokeHalf(0x82, 0x0000);
    gbaPopFifoA();
    EXPECT_EQ(dsaSample, 0);
    EXPECT_EQ(fifoACount, 31);
}

TEST_F(SoundMixing, MixerSidesRatiosAndMasks) {
    // All four channels to both sides.
    pokeHalf(0x80, 0xFF77);
    EXPECT_EQ(mix(1, 2, 3, 4), std::make_pair(10 * 7 * 52 >> 2, 10 * 7 * 52 >> 2));
    // Bits 0-2 set the right side's volume, bits 4-6 the left's.
    pokeHalf(0x80, 0xFF07);
    EXPECT_EQ(mix(1, 2, 3, 4), std::make_pair(0, 10 * 7 * 52 >> 2));
    pokeHalf(0x80, 0xFF70);
    EXPECT_EQ(mix(1, 2, 3, 4), std::make_pair(10 * 7 * 52 >> 2, 0));
    // Routing: channels 1 and 3 right, 2 and 4 left; negative sums shift arithmetically.
    pokeHalf(0x80, 0xA577);
    EXPECT_EQ(mix(-15, 7, -15, 1), std::make_pair((8 * 7 * 52) >> 2, (-30 * 7 * 52) >> 2));
    // Ratios 0-3: 25 %, 50 %, 100 %, and 3 plays like 0.
    pokeHalf(0x80, 0xFF77);
    const int shifts[4] = {2, 1, 0, 2};
    for (int ratio = 0; ratio < 4; ratio++) {
        pokeHalf(0x82, u16(ratio));
        EXPECT_EQ(mix(-1, 2, 3, 4).first, (8 * 7 * 52) >> shifts[ratio]) << ratio;
    }
    // Direct Sound: A to the right at full volume, B to both at half.
    pokeHalf(0x82, 0x3104 | 2);
    dsaSample = -100;
    dsbSample = 51;
    EXPECT_EQ(mix(0, 0, 0, 0), std::make_pair(25 * 170, (-100 + 25) * 170));
    // The user's mask: Direct Sound A off, channel 1 off.
    soundChannelMask = 0x2EE;
    EXPECT_EQ(mix(5, 0, 0, 0), std::make_pair(25 * 170, 25 * 170));
    soundChannelMask = 0x3FF;
    // Clipping to 16 bits.
    dsaSample = 127;
    dsbSample = 127;
    pokeHalf(0x82, 0x330C | 2);
    EXPECT_EQ(mix(15, 15, 15, 15), std::make_pair(32767, 32767));
    dsaSample = -128;
    dsbSample = -128;
    EXPECT_EQ(mix(-15, -15, -15, -15), std::make_pair(-32768, -32768));
}

TEST_F(SoundMixing, OneSoundingChannelIsHeardAmongSilentOnes) {
    pokeHalf(0x80, 0xFF77);
    pokeHalf(0x82, 0x330E); // generators at 100 %, A and B at full volume to both sides
    for (int c = 0; c < 6; c++) {
        int v[4] = {};
        if (c < 4) v[c] = 3;
        dsaSample = s8(c == 4 ? 3 : 0);
        dsbSample = s8(c == 5 ? 3 : 0);
        const int expected = c < 4 ? 3 * 7 * 52 : 3 * 170;
        EXPECT_EQ(mix(v[0], v[1], v[2], v[3]), std::make_pair(expected, expected)) << c;
    }
    dsaSample = dsbSample = 0;
    EXPECT_EQ(mix(0, 0, 0, 0), std::make_pair(0, 0));
}

TEST_F(SoundMixing, TickWithEveryChannelOffMixesWhatTheyHold) {
    soundChannelMask = 0x3FF;
    pokeHalf(0x80, 0xFF77);
    pokeHalf(0x82, 0x330E); // generators at 100 %, A and B at full volume to both sides
    struct Case {
        int wave, a, b, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0},         {-8, 0, 0, -8 * 7 * 52},         {0, 3, 0, 3 * 170},
        {0, 0, -2, -2 * 170}, {4, 1, 1, 4 * 7 * 52 + 2 * 170},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(psg.ch1On | psg.ch2On | psg.ch3On | psg.ch4On);
        psg.ch3Output = c.wave;
        dsaSample = s8(c.a);
        dsbSample = s8(c.b);
        const int i = soundTickIndex;
        const int before = soundOutputCount;
        gbaSoundTick();
        EXPECT_EQ(channelSamples[0][i] | channelSamples[1][i] | channelSamples[3][i], 0);
        EXPECT_EQ(channelSamples[2][i], c.wave);
        EXPECT_EQ(soundOutputBuffer[before], c.expected) << c.wave << " " << c.a << " " << c.b;
        EXPECT_EQ(soundOutputBuffer[before + 1], c.expected);
    }
    // Silence goes through the low-pass filter too: an impulse's tail still comes out.
    psg.ch3Output = 0;
    dsaSample = dsbSample = 0;
    soundLowPass = 1;
    outputSoundSample(1400, 0);
    const int before = soundOutputCount;
    gbaSoundTick();
    soundLowPass = 0;
    EXPECT_EQ(soundOutputBuffer[before], 200);
}

// The silent samples the frame loop owes come out as gbaSoundTick writes each one: across
// the wrap of the row index, the hand-off of every block and a full capture log.
TEST_F(SoundMixing, OwedSilenceIsWrittenAsEachSampleWouldBe) {
    struct Output {
        std::vector<s8> rows;
        std::vector<s16> out, capture, handed;
        int index, count, captureIndex;
        bool operator==(const Output&) const = default;
    };
    // Where each run starts: the row index (740 is out of range), the output count (0 at
    // index 730 wraps the index before the block is full) and the capture log's fill.
    struct Case {
        int quality, index, count, captureIndex, samples;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 1600},
        {2, 700, 1400, 0, 900},
        {4, 740, 0, 0, 500},
        {1, 730, 0, 0, 800},
        {1, 100, 200, kSoundCaptureValues - 9, 700},
    };
    for (const Case& c : cases) {
        auto run = [&](bool owed) {
            useQuality(c.quality);
            soundTickIndex = c.index;
            soundOutputCount = c.count;
            soundCaptureIndex = c.captureIndex;
            std::fill_n(&channelSamples[0][0], sizeof channelSamples, s8(0x55));
            std::fill_n(soundOutputBuffer, kSoundOutputValues, s16(0x1234));
            std::fill_n(soundCaptureLog, kSoundCaptureValues, s16(0x4321));
            for (int n = 0; n < c.samples; n++)
                owed ? gbaFrameSoundTick() : gbaSoundTick();
            EXPECT_EQ(silentSamplesOwed, owed ? c.samples : 0);
            gbaWriteOwedSilence();
            Output o{{&channelSamples[0][0], &channelSamples[0][0] + sizeof channelSamples},
                     {soundOutputBuffer, soundOutputBuffer + kSoundOutputValues},
                     {soundCaptureLog, soundCaptureLog + kSoundCaptureValues},
                     captured,
                     soundTickIndex,
                     soundOutputCount,
                     soundCaptureIndex};
            return o;
        };
        const Output each = run(false);
        EXPECT_FALSE(each.handed.empty());
        EXPECT_TRUE(run(true) == each) << c.quality << " " << c.index << " " << c.captureIndex;
    }
    soundCaptureIndex = 0;
}

TEST_F(SoundMixing, ChannelsRunButNothingReachesAClosedDriver) {
    // Channel 1 with the shortest length: its status bit must clear whether or not a
    // device is open, since the game can read it.
    for (const u8 ready : {u8(0), u8(1)}) {
        soundOutputOpen = ready;
        captured.clear();
        pokeHalf(0x80, 0xFF77);
        poke(0x84, 0x80);
        pokeHalf(0x62, 0xF03F);
        pokeHalf(0x64, 0xC400);
        EXPECT_EQ(ioBuffer[0x84] & 1, 1) << int(ready);
        runFrames(2);
        EXPECT_EQ(ioBuffer[0x84] & 1, 0) << int(ready);
        EXPECT_EQ(captured.empty(), ready == 0) << int(ready);
    }
}

TEST_F(SoundMixing, SilenceWhileSwitchedOffOrStopped) {
    // A loud channel 1 to both sides, then sound switched off.
    pokeHalf(0x80, 0xFF77);
    pokeHalf(0x62, 0xF080);
    pokeHalf(0x64, 0x8400);
    poke(0x84, 0x00);
    runFrames(2);
    ASSERT_FALSE(captured.empty());
    for (s16 v : captured)
        ASSERT_EQ(v, 0);
    // The frame hand-off restarts the sample index; a stopped processor is silent too.
    captured.clear();
    poke(0x84, 0x80);
    pokeHalf(0x64, 0x8400);
    cpuStopped = 1;
    runFrames(1);
    ASSERT_FALSE(captured.empty());
    for (s16 v : captured)
        ASSERT_EQ(v, 0);
}

namespace {

// The set-up of SixChannels... and of sound_mix.s, worked out from the channel and mixer
// formulas for sample m since the reset (1-based, 380 * q ticks apart).
struct Prediction {
    int q;
    int silentSamples = 0; // samples taken while the master switch was still off
    // Timer overflows (FIFO pops) that come before the sample at tick t since the reset;
    // at equal ticks the sample is taken first.
    std::function<int(s64)> popsA = [](s64 t) { return int((t - 1) / kTimer0Period); };
    std::function<int(s64)> popsB = [](s64 t) { return int((t - 1) / kTimer1Period); };

    // Bytes that DMA 1 and 2 copy into FIFOs A and B.
    static s8 dataA(int i) { return s8((i * 37) & 0x3F); }
    static s8 dataB(int i) { return s8(((i * 53 + 11) & 0x7F) - 64); }
    static constexpr int kFreq1 = 1750, kFreq2 = 1900, kFreq3 = 1800;
    static constexpr int kTimer0Period = 512, kTimer1Period = 1000;
    static constexpr u8 kWave[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                     0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

    // The byte a FIFO plays at pop n (1-based): it starts empty, so its first refill
    // leaves 16 bytes and the pop pads 16 zero bytes behind them.
    static int fifoByte(int n, s8 (*data)(int)) {
        if (n <= 0) return 0;
        if (n <= 16) return data(n - 1);
        if (n <= 32) return 0;
        return data(n - 17);
    }
    // The pops a FIFO has had, from the DMA refills counted by its source address and
    // the bytes it still holds.
    static int popsSoFar(int refills, int count) {
        return refills >= 2 ? 16 * (refills - 1) + 1 + (31 - count) : 32 - count;
    }

    int square(int j, int frequency, int duty, int volume) const {
        const u64 step = 0x60000000u / u32(2048 - frequency);
        const u32 phase = u32(u64(j) * u64(q) * step & 0x1FFFFFFF);
        return squareDutyPatterns[duty][phase >> 24] * volume;
    }
    int wave(int j) const {
        const u64 step = 0x30000000u / u32(2048 - kFreq3);
        const u32 phase = u32(u64(j) * u64(q) * step & 0x1FFFFFFF);
        const u8 byte = kWave[phase >> 25];
        const int nibble = (phase & 0x01000000) ? byte & 15 : byte >> 4;
        return 2 * nibble - 16;
    }
    int noise(int j) const {
        // 1376 samples of length; the step that ends it still sounds.
        if (s64(j - 1) * q >= 1376) return 0;
        const s64 shiftStep = s64((0x80000 / 8) * kSoundSampleRateFactor);
        const s64 clocks = s64(j) * q * shiftStep >> 21;
        u32 x = 0x7FFF;
        for (s64 i = 0; i < clocks; i++)
            x = (x >> 1) | (((x ^ (x >> 1)) & 1) << 14);
        return (x & 1) ? 12 : -12;
    }
    std::pair<int, int> pair(int m) const {
        const int j = m - silentSamples; // steps of the generator channels
        if (j <= 0) return {0, 0};
        const int c1 = square(j, kFreq1, 2, 15);
        const int volume2 = std::max(0, 10 - int(s64(j - 1) * q / 689));
        const int c2 = square(j, kFreq2, 1, volume2);
        const int c3 = wave(j);
        const int c4 = noise(j);
        const s64 t = s64(m) * 380 * q;
        const int a = fifoByte(popsA(t), dataA);
        const int b = fifoByte(popsB(t), dataB);
        // Left: channels 1, 2, 4 at volume 3; right: 1, 3, 4 at volume 5; ratio 100 %.
        // A at full volume to both sides, B at half to the right.
        const int left = a * 170 + (c1 + c2 + c4) * 3 * 52;
        const int right = (a + (b >> 1)) * 170 + (c1 + c3 + c4) * 5 * 52;
        return {std::clamp(left, -32768, 32767), std::clamp(right, -32768, 32767)};
    }
};

void expectPredicted(const std::vector<s16>& captured, const Prediction& p) {
    const int pairs = int(captured.size() / 2);
    ASSERT_GE(pairs, 2 * 735 / p.q) << p.q;
    for (int m = 1; m <= pairs; m++) {
        const auto [left, right] = p.pair(m);
        ASSERT_EQ(captured[2 * (m - 1)], left) << "left, quality " << p.q << ", sample " << m;
        ASSERT_EQ(captured[2 * (m - 1) + 1], right) << "right, quality " << p.q << ", sample " << m;
    }
}

} // namespace

// All six channels at once, the FIFOs refilled by DMA 1 and 2 on timer 0 and 1 overflows,
// at the three qualities: every captured pair of the first frames is as predicted.
TEST_F(SoundMixing, SixChannelsMatchTheFormulasAtEveryQuality) {
    for (int q : {1, 2, 4}) {
        useQuality(q);
        for (int i = 0; i < 4096; i++) {
            wramBuffer[i] = u8(Prediction::dataA(i));
            wramBuffer[0x1000 + i] = u8(Prediction::dataB(i));
        }
        poke(0x84, 0x80);
        pokeHalf(0x80, 0xBD35); // routing and volumes: left 3, right 5
        pokeHalf(0x82, 0xDB06); // ratio 100 %, A full to both on timer 0, B half right on 1
        pokeHalf(0x60, 0x0000);
        pokeHalf(0x62, 0xF080); // 50 %, volume 15 steady
        pokeHalf(0x64, 0x8000 | Prediction::kFreq1);
        pokeHalf(0x68, 0xA140); // 25 %, volume 10 falling every 689 samples
        pokeHalf(0x6C, 0x8000 | Prediction::kFreq2);
        poke(0x70, 0x00); // bank 0 plays while bank 1 is written
        for (int i = 0; i < 16; i += 2)
            pokeHalf(0x90 + u32(i), u16(Prediction::kWave[i + 1] << 8 | Prediction::kWave[i]));
        poke(0x70, 0xC0);
        pokeHalf(0x72, 0x2000); // full volume
        pokeHalf(0x74, 0x8000 | Prediction::kFreq3);
        pokeHalf(0x78, 0xC000 | 56); // 8 length units, volume 12 steady
        pokeHalf(0x7C, 0xC021);      // r 1, s 2, 15 bits; length on
        // DMA 1 and 2: sound FIFO timing, repeat, words, source incrementing.
        pokeWord(0x040000BC, 0x02000000);
        pokeWord(0x040000C0, 0x040000A0);
        gbaWriteHalf(0x040000C6, 0xB640);
        pokeWord(0x040000C8, 0x02001000);
        pokeWord(0x040000CC, 0x040000A4);
        gbaWriteHalf(0x040000D2, 0xB640);
        pokeHalf(0x100, u16(0x10000 - Prediction::kTimer0Period));
        pokeHalf(0x104, u16(0x10000 - Prediction::kTimer1Period));
        pokeHalf(0x102, 0x0080);
        pokeHalf(0x106, 0x0080);
        gbaUpdateTimers(); // start both timers at tick 0 rather than at the first event

        runFrames(4); // the first frame after a reset is short
        expectPredicted(captured, Prediction{q});
        EXPECT_EQ(psg.ch4On, 0);
        EXPECT_EQ(ioBuffer[0x84], 0x87);
    }
}

// The same set-up written by a program. Its writes take processor time, so the points
// the formulas start from are read back from the machine: the channels start at the
// first sample after the master switch came on, and each FIFO's pops are placed from
// its timer's position and the pops it has had by the end.
TEST_F(SoundMixing, SoundProgramMatchesTheFormulasAtEveryQuality) {
    for (int q : {1, 2, 4}) {
        setSoundQuality(q);
        loadProgramFile("sound_mix.gba");
        captured.clear();
        const u64 start = gbaTotalTicks;
        runFrames(4);
        const s64 end = s64(gbaTotalTicks - start);
        ASSERT_EQ(cpuHalted, 1) << "the program did not reach its halt";

        Prediction p{q};
        while (2 * p.silentSamples + 1 < int(captured.size()) &&
               captured[2 * p.silentSamples] == 0 && captured[2 * p.silentSamples + 1] == 0)
            p.silentSamples++;
        // At quality 2 and 4 the set-up may end before the first sample is taken.
        ASSERT_LT(p.silentSamples, 100);
        auto popsFrom = [end](int timer, int channel, u32 sourceRegister, int count, int period) {
            const u32 base = readLe32(ioBuffer + sourceRegister);
            const int total = Prediction::popsSoFar(int(dmaSource[channel] - base) / 16, count);
            const s64 last = end + gbaTimers[timer].ticksLeft - period; // tick of the last pop
            return [total, last, period](s64 t) {
                if (t > last) return total;
                return std::max(0, total - 1 - int((last - t) / period));
            };
        };
        p.popsA = popsFrom(0, 1, 0xBC, fifoACount, Prediction::kTimer0Period);
        p.popsB = popsFrom(1, 2, 0xC8, fifoBCount, Prediction::kTimer1Period);
        expectPredicted(captured, p);
        EXPECT_EQ(psg.ch4On, 0);
    }
}
