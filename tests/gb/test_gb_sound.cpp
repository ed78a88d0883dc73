/*
 * Checks the Game Boy sound unit at three depths. Whole programs run through the frame loop while
 * a sink collects the mixed output, single channels are stepped by calling their sample functions
 * directly, and the headless runner is started as a process to write a wave file. Expected values
 * come from formulas or small reference models. Registers, channel state and output buffer are
 * globals, so tests restore the quality setting and remove their sinks when done.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gb/gb_frame_loop.h"
#include "gb/gb_memory_bus.h"
#include "gb/gb_setup.h"
#include "gb/gb_sound.h"
#include "gb_fixture.h"
#include "gba/sound_channels.h"
#include "gba/state_stream.h"
#include "gba_fixture.h"
#include "headless_shell.h"
#include "services/system.h"

namespace {

// Runs a program and gathers the mixed output; the parameter is the sound quality, which divides
// the sample rate. Echo, low pass and reverse are off and the gain is one, so samples can be
// compared exactly.
class GbSoundTest : public GbMachineTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        soundEcho = soundLowPass = soundReverse = 0;
        soundVolume = 0; // unit gain
        soundOutputOpen = 1;
        // byteCount is in bytes and a sample is two bytes, hence the halving.
        headlessShell.soundSink = [this](const s16* samples, int byteCount) {
            values.insert(values.end(), samples, samples + byteCount / 2);
        };
    }
    void TearDown() override {
        // The sink captures this fixture, so it must go before the object is destroyed.
        headlessShell.soundSink = nullptr;
        setSoundQuality(1);
        GbMachineTest::TearDown();
    }
    // The sink sees buffers that were handed over; what is left in soundOutputBuffer at the end is
    // appended here. That rest stays in the buffer, so a second call in the same test would
    // collect it twice.
    void captureFrames(int frames) {
        for (int frame = 0; frame < frames; frame++)
            gbRunFrame(gbMachineOps.ticksPerCall);
        values.insert(values.end(), soundOutputBuffer, soundOutputBuffer + soundOutputCount);
    }
    std::vector<s16> values; // left, right, left, right ...
};

// Channel 2 at 50 % duty, volume 15, period 256, both sides at volume 7: after the trigger
// the k-th sample has phase k x q x 0x600000, a duty position of phase >> 24, and the
// mixer gives +-15 x 7 x 60 on both sides. Before it: silence (0) until the program's first
// write, then the silence level 7 x 256 while no playing channel has a volume.
TEST_P(GbSoundTest, SquareProgramGivesTheFormulasSamples) {
    const int q = GetParam();
    setSoundQuality(q);
    ASSERT_TRUE(loadProgramFile("sound_square.gb"));
    const u64 start = gbTotalTicks;
    captureFrames(60);
    const size_t pairs = values.size() / 2;
    // The sample counter loses 2 per tick at normal speed, 48 x q per sample.
    EXPECT_NEAR(double(pairs), 2.0 * double(gbTotalTicks - start) / (48 * q), 1.0);
    // Finds the first sample after the trigger by skipping both kinds of silence. 7 x 256 = 1792
    // cannot be mistaken for the square, whose values are +-6300.
    size_t i = 0;
    while (i < pairs && values[2 * i] == 0 && values[2 * i + 1] == 0)
        i++;
    EXPECT_GT(i, 0u);
    while (i < pairs && values[2 * i] == 7 * 256 && values[2 * i + 1] == 7 * 256)
        i++;
    // Without this, a program that stayed silent would pass with nothing compared.
    ASSERT_LT(i + 1000, pairs);
    for (u32 k = 1; i < pairs; i++, k++) {
        // The mask keeps 29 bits, so the shift by 24 gives a position from 0 to 31. At quality 1 a
        // full cycle takes 0x20000000 / 0x600000, about 85.3 samples. The product may wrap at 32
        // bits without harm, because the mask keeps lower bits only.
        const u32 phase = (k * u32(q) * 0x600000u) & 0x1FFFFFFFu;
        const int sample = 15 * squareDutyPatterns[2][phase >> 24];
        ASSERT_EQ(values[2 * i], sample * 7 * 60) << "sample " << k;
        ASSERT_EQ(values[2 * i + 1], sample * 7 * 60) << "sample " << k;
    }
}

// Qualities 1, 2 and 4 give a sample every 24, 48 and 96 ticks at normal speed.
INSTANTIATE_TEST_SUITE_P(Qualities, GbSoundTest, ::testing::Values(1, 2, 4));

// Drives the sound unit without running a program: registers are written straight to
// gbApuWriteRegister, and one call of a channel function makes one sample. The register with the
// trigger bit is written last, as the trigger takes up the values set before it.
class GbApuTest : public GbMachineTest {
protected:
    void SetUp() override {
        GbMachineTest::SetUp();
        ASSERT_TRUE(loadImage(makeGbImage()));
        setSoundQuality(1);
    }
    void TearDown() override {
        setSoundQuality(1);
        GbMachineTest::TearDown();
    }
    static void write(u16 address, u8 value) { gbApuWriteRegister(address, value); }
};

TEST_F(GbApuTest, EnvelopeFadesFrom15ToZeroInStepsOfThree64ths) {
    // 0xF3 is volume 15, direction down, period 3, so silence comes after 15 x 3 envelope steps.
    write(0xFF12, 0xF3);
    write(0xFF14, 0x80);
    ASSERT_EQ(psg.ch1Volume, 15);
    int samples = 0;
    // The limit ends the loop if the envelope does not move.
    while (psg.ch1Volume > 0 && samples < 100000) {
        gbApuSquare1();
        samples++;
    }
    EXPECT_EQ(samples, 15 * 3 * kSamplesPerEnvelopeStep);
    // At zero the volume has to stay there rather than wrap round.
    for (int i = 0; i < 5000; i++)
        gbApuSquare1();
    EXPECT_EQ(psg.ch1Volume, 0);
}

TEST_F(GbApuTest, SweepPastTheTopSwitchesChannel1Off) {
    write(0xFF10, 0x11); // period 1, increase, shift 1
    write(0xFF12, 0xF0);
    write(0xFF13, 0x00);
    write(0xFF14, 0x87); // frequency 0x700: + 0x380 passes 0x7FF
    ASSERT_TRUE(gbBusMemory[0xFF26] & 1);
    // One sweep period is enough: 0x700 + 0x380 = 0xA80 is above 0x7FF, which clears both the
    // channel's own flag and its bit in NR52.
    for (int i = 0; i < kSamplesPerSweepStep; i++)
        gbApuSquare1();
    EXPECT_EQ(psg.ch1On, 0);
    EXPECT_FALSE(gbBusMemory[0xFF26] & 1);
}

TEST_F(GbApuTest, SweepWhoseChangeIsZeroSetsTheFrequencyToZero) {
    write(0xFF10, 0x1F); // period 1, decrease, shift 7: 0x40 >> 7 is 0
    write(0xFF12, 0xF0);
    write(0xFF13, 0x40);
    write(0xFF14, 0x80);
    for (int i = 0; i < kSamplesPerSweepStep; i++)
        gbApuSquare1();
    // A zero change takes the frequency from 0x40 to 0 and, unlike passing the top, leaves the
    // channel on.
    EXPECT_EQ(gbApuFrequencyLow[0], 0);
    EXPECT_EQ(psg.ch1On, 1);
}

TEST_F(GbApuTest, WaveStopsAtNr30AndIgnoresTriggersWhileOff) {
    write(0xFF1A, 0x80);
    write(0xFF1C, 0x20);
    write(0xFF1E, 0x80);
    ASSERT_EQ(psg.ch3On, 1);
    // Clearing bit 7 of NR30 stops the channel at once, together with bit 2 of NR52. The trigger
    // that follows must not bring it back.
    write(0xFF1A, 0x00);
    EXPECT_EQ(psg.ch3On, 0);
    EXPECT_FALSE(gbBusMemory[0xFF26] & 4);
    write(0xFF1E, 0x80);
    EXPECT_EQ(psg.ch3On, 0);
}

TEST_F(GbApuTest, NoiseShiftOf13IsSilent) {
    // The shift is the upper four bits of NR43, so 0xD0 is 13.
    write(0xFF21, 0xF0);
    write(0xFF22, 0xD0);
    write(0xFF23, 0x80);
    // gbApuNoise writes at soundTickIndex and does not advance it, so both calls land in column 0.
    soundTickIndex = 0;
    gbApuNoise();
    EXPECT_EQ(channelSamples[3][0], 0);
    write(0xFF22, 0x00);
    gbApuNoise();
    // The sign depends on the low bit of the shift register, so the size alone is compared.
    EXPECT_EQ(std::abs(channelSamples[3][0]), 15);
}

// The shift register clocked many times a sample, against a model clocking it once at a
// time: the fastest rates (up to about 50 clocks a sample), the 7-bit mode, and the 7-bit
// mode switched on without a restart while bits above it are set.
TEST_F(GbApuTest, NoiseRegisterMatchesOneClockAtATime) {
    static constexpr struct {
        u8 control;  // NR43 at the trigger
        u8 switchTo; // NR43 written a few samples later, without a restart (0: none)
        int quality;
    } kCases[] = {
        {0x00, 0, 1}, {0x00, 0, 4},    {0x08, 0, 1},    {0x08, 0, 2},
        {0x21, 0, 4}, {0x00, 0x08, 1}, {0x10, 0x18, 4}, {0x08, 0x01, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "NR43 " << int(c.control) << " then " << int(c.switchTo)
                                        << ", quality " << c.quality);
        setSoundQuality(c.quality);
        soundTickIndex = 0;
        write(0xFF21, 0xF0);
        write(0xFF22, c.control);
        write(0xFF23, 0x80);
        if (c.switchTo) {
            const bool toSevenBits = (c.switchTo & 8) != 0;
            // Makes at least three samples. When going to 7-bit mode it continues, for up to 100,
            // until a bit above bit 6 is set, since the switch is interesting just then; the
            // assertion below makes sure that happened.
            for (int i = 0; i < 3 || (toSevenBits && i < 100 && (psg.ch4Lfsr >> 7) == 0); i++)
                gbApuNoise();
            if (toSevenBits) {
                ASSERT_NE(psg.ch4Lfsr >> 7, 0);
            }
            write(0xFF22, c.switchTo);
        }
        // The model starts from the live register and phase, so it needs no knowledge of how the
        // trigger sets them.
        u32 lfsr = u32(psg.ch4Lfsr);
        u32 phase = u32(psg.ch4ShiftPhase);
        for (int i = 0; i < 3000; i++) {
            const int top = psg.ch4SevenBit ? 6 : 14;
            // The phase has 21 fraction bits: the part above them is the number of clocks due, the
            // rest carries over. A sum of 0x500000 gives 2 clocks and leaves 0x100000.
            const u32 next = (phase & 0x1FFFFF) + u32(c.quality) * u32(psg.ch4ShiftStep);
            // Feedback is ORed in at bit 6 or 14. After a switch to 7-bit mode, old bits above bit
            // 6 are not cleared but move down through it, and are gone from there after at most 8
            // clocks.
            for (u32 k = next >> 21; k > 0; k--)
                lfsr = (lfsr >> 1) | (((lfsr ^ (lfsr >> 1)) & 1) << top);
            phase = next & 0x1FFFFF;
            gbApuNoise();
            ASSERT_EQ(u32(psg.ch4Lfsr), lfsr) << "sample " << i;
            ASSERT_EQ(channelSamples[3][0], (lfsr & 1) ? 15 : -15) << "sample " << i;
        }
    }
}

// The samples due are made in runs, with the stretches between counter events taken
// whole; tick after tick is the reference. Each row sets the channels up through the
// registers, then 6000 samples (several length stops, envelope and sweep steps) are made
// both ways from the same start.
TEST_F(GbApuTest, RunsOfSamplesMatchTickAfterTick) {
    struct Write {
        u16 address;
        u8 value;
    };
    // Within a channel the trigger register comes last. Bit 6 of that register enables the length
    // counter: 0xC1 can stop by length, 0x87 runs on.
    static const struct {
        const char* name;
        int quality;
        std::vector<Write> writes;
    } kCases[] = {
        {"sweep, envelope down, length stop",
         1,
         {{0xFF10, 0x21}, {0xFF11, 0xA0}, {0xFF12, 0xF1}, {0xFF13, 0x00}, {0xFF14, 0xC1}}},
        {"envelope up, free-running length",
         2,
         {{0xFF16, 0x40}, {0xFF17, 0x09}, {0xFF18, 0x80}, {0xFF19, 0x87}}},
        {"sweep down to zero change",
         4,
         {{0xFF10, 0x1F}, {0xFF12, 0xF0}, {0xFF13, 0x40}, {0xFF14, 0x80}}},
        {"wave with a length stop",
         1,
         {{0xFF30, 0x01},
          {0xFF31, 0x23},
          {0xFF35, 0xCD},
          {0xFF3F, 0xEF},
          {0xFF1A, 0x80},
          {0xFF1B, 0xF0},
          {0xFF1C, 0x20},
          {0xFF1D, 0x40},
          {0xFF1E, 0xC7}}},
        {"fast noise, envelope down, length stop",
         1,
         {{0xFF20, 0x30}, {0xFF21, 0xF2}, {0xFF22, 0x00}, {0xFF23, 0xC0}}},
        {"all four, both sides, 7-bit noise",
         2,
         {{0xFF25, 0xB6},
          {0xFF10, 0x12},
          {0xFF11, 0x7F},
          {0xFF12, 0x81},
          {0xFF14, 0xC2},
          {0xFF16, 0x3C},
          {0xFF17, 0xA3},
          {0xFF19, 0xC5},
          {0xFF1A, 0x80},
          {0xFF1C, 0x60},
          {0xFF1E, 0x86},
          {0xFF21, 0x5B},
          {0xFF22, 0x2D},
          {0xFF23, 0x80}}},
    };
    constexpr int kSamples = 6000;
    const s32 wasOpen = soundOutputOpen;
    soundOutputOpen = 1;
    std::vector<s16> heard;
    headlessShell.soundSink = [&heard](const s16* samples, int byteCount) {
        heard.insert(heard.end(), samples, samples + byteCount / 2);
    };
    // What one way of making the samples leaves behind; index 0 is tick after tick, index 1 the
    // batched run.
    struct Outcome {
        std::vector<s16> heard;
        std::vector<s8> rows;
        u8 nr52;
        s32 volumes[3];
        s32 lengths[4];
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Outcome outcomes[2];
        for (int batched = 0; batched < 2; batched++) {
            // Both ways repeat the same quality, reset and writes, so that they start from equal
            // state. A row may overwrite the panning set here.
            setSoundQuality(c.quality);
            gbApuReset();
            write(0xFF24, 0x77);
            write(0xFF25, 0xFF);
            for (const Write& w : c.writes)
                write(w.address, w.value);
            heard.clear();
            if (batched) {
                // A sample every 24 q machine cycles at single speed.
                gbApuPendingTicks = kSamples * 24 * c.quality;
                gbApuCatchUp();
            } else {
                for (int i = 0; i < kSamples; i++)
                    gbApuTick();
            }
            Outcome& o = outcomes[batched];
            o.heard = heard;
            o.heard.insert(o.heard.end(), soundOutputBuffer, soundOutputBuffer + soundOutputCount);
            // The elements are one byte wide, so sizeof is also their count. Comparing these rows
            // catches a difference in a single channel that the mix could hide.
            o.rows.assign(&channelSamples[0][0], &channelSamples[0][0] + sizeof channelSamples);
            o.nr52 = gbBusMemory[0xFF26];
            const s32 volumes[3] = {psg.ch1Volume, psg.ch2Volume, psg.ch4Volume};
            const s32 lengths[4] = {psg.ch1Length, psg.ch2Length, psg.ch3Length, psg.ch4Length};
            std::memcpy(o.volumes, volumes, sizeof volumes);
            std::memcpy(o.lengths, lengths, sizeof lengths);
        }
        EXPECT_EQ(outcomes[1].heard.size(), outcomes[0].heard.size());
        // Compared as a truth value, so a mismatch does not print thousands of samples.
        EXPECT_TRUE(outcomes[1].heard == outcomes[0].heard);
        EXPECT_TRUE(outcomes[1].rows == outcomes[0].rows);
        EXPECT_EQ(outcomes[1].nr52, outcomes[0].nr52);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(outcomes[1].volumes[i], outcomes[0].volumes[i]) << "volume " << i;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(outcomes[1].lengths[i], outcomes[0].lengths[i]) << "length " << i;
    }
    // The sink refers to the local vector, so it must be removed before the test returns.
    headlessShell.soundSink = nullptr;
    soundOutputOpen = wasOpen;
}

// gbApuSilent is 1 while no playing channel has a volume. Channel 1 is first triggered at volume
// 0, then again at volume 8, which clears the flag.
TEST_F(GbApuTest, SilentChannelsOutputTheMasterVolumes) {
    write(0xFF24, 0x53);
    write(0xFF12, 0x00);
    write(0xFF14, 0x80); // playing at volume 0
    EXPECT_EQ(gbApuSilent, 1);
    write(0xFF12, 0x80);
    write(0xFF14, 0x80);
    EXPECT_EQ(gbApuSilent, 0);
}

TEST_F(GbApuTest, MasterOffStopsEverythingButRegistersStillTakeWrites) {
    write(0xFF12, 0xF0);
    write(0xFF14, 0x80);
    write(0xFF26, 0x00);
    EXPECT_EQ(psg.ch1On, 0);
    // The channel bits are cleared and the three unused bits, 4 to 6, read as 1.
    EXPECT_EQ(gbBusMemory[0xFF26], 0x70);
    write(0xFF11, 0x80);
    // The duty bits are kept while the six length bits read as 1: 0x80 | 0x3F = 0xBF.
    EXPECT_EQ(gbBusMemory[0xFF11], 0xBF);
    EXPECT_EQ(gbBusMemory[0xFF13], 0xFF); // write-only
}

TEST(GbSoundWav, HeadlessRunnerWritesAPlayableWaveFile) {
    const std::string out = ::testing::TempDir() + "zub_gb_square.wav";
    const std::string command = std::string(ZUB_HEADLESS) + " --quiet --frames 60 --wav '" + out +
                                "' '" + testProgramPath("sound_square.gb") + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<u8> wav = readFile(out);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVE", 4), 0);
    // Wave files are little-endian; these build 16-bit and 32-bit numbers from single bytes.
    auto u16At = [&](size_t o) { return unsigned(wav[o] | wav[o + 1] << 8); };
    auto u32At = [&](size_t o) { return u16At(o) | u16At(o + 2) << 16; };
    EXPECT_EQ(u16At(22), 2u);     // stereo
    EXPECT_EQ(u32At(24), 44100u); // rate
    EXPECT_EQ(u16At(34), 16u);    // bits
    // The chunks after the format: find the samples.
    size_t chunk = 20 + u32At(16);
    while (chunk + 8 <= wav.size() && std::memcmp(wav.data() + chunk, "data", 4) != 0)
        chunk += 8 + u32At(chunk + 4);
    ASSERT_LE(chunk + 8, wav.size());
    const unsigned dataBytes = u32At(chunk + 4);
    // The data chunk must reach exactly to the end of the file, which shows that its size field
    // was filled in.
    ASSERT_EQ(chunk + 8 + dataBytes, wav.size());
    // A frame is 17556 machine cycles, which at 24 per sample makes 731.5 stereo pairs of 4 bytes.
    // The tolerance is one buffer of 735 pairs plus 8 bytes.
    EXPECT_NEAR(double(dataBytes), 60.0 * 731.5 * 4, 735 * 4 + 8); // whole buffers
    int loud = 0;
    // 6300 is 15 x 7 x 60, the high half of the square program's wave.
    for (size_t o = chunk + 8; o + 1 < wav.size(); o += 2)
        loud += s16(u16At(o)) == 6300;
    EXPECT_GT(loud, 10000);
}

} // namespace

namespace {

TEST_F(GbApuTest, StateBlockRoundTrips) {
    write(0xFF12, 0xF3);
    write(0xFF13, 0x45);
    write(0xFF14, 0x86);
    write(0xFF22, 0x35);
    // Moves phase and envelope counter away from their trigger values, so a load that merely
    // restarted the channel would be noticed.
    for (int i = 0; i < 300; i++)
        gbApuSquare1();
    const PsgState before = psg;
    const s32 reload = gbApuLengthReload[0];
    std::vector<u8> image(1 << 16);
    StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
    gbApuWriteState(out);
    ASSERT_GE(streamClose(out), 0);

    // Wipes the live state, so matches below have to come from the stream.
    gbApuReset();
    StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
    gbApuReadState(13, in);
    streamClose(in);
    EXPECT_EQ(psg.ch1Phase, before.ch1Phase);
    EXPECT_EQ(psg.ch1Volume, before.ch1Volume);
    EXPECT_EQ(psg.ch1EnvelopeCount, before.ch1EnvelopeCount);
    EXPECT_EQ(psg.ch1Step, before.ch1Step);
    EXPECT_EQ(psg.ch4ShiftStep, before.ch4ShiftStep);
    EXPECT_EQ(gbApuLengthReload[0], reload);
    EXPECT_EQ(gbApuFrequencyLow[0], 0x45);
    // The duty is a pointer into the pattern table, so it is checked against the pattern that the
    // top two bits of NR11 select.
    EXPECT_EQ(psg.ch1Duty, squareDutyPatterns[gbBusMemory[0xFF11] >> 6]);
}

TEST_F(GbApuTest, StatesKeepTheSilenceFlagAChannelStoppingByItselfLeft) {
    // A channel whose length runs out stops without recomputing the flag: the output keeps
    // mixing the (now silent) channels. A load must carry that on, not recompute it.
    write(0xFF12, 0xF3);
    write(0xFF14, 0x86);
    ASSERT_EQ(gbApuSilent, 0);
    psg.ch1On = 0; // as its length counter running out does
    std::vector<u8> image(1 << 16);
    StateStream out = openRamStateStream(image.data(), int(image.size()), "w");
    gbApuWriteState(out);
    ASSERT_GE(streamClose(out), 0);

    gbApuReset();
    // Set to the opposite of the saved value. Recomputing would also give 1, as channel 1 is off,
    // so 0 can come from the saved flag alone.
    gbApuSilent = 1;
    StateStream in = openRamStateStream(image.data(), int(image.size()), "r");
    gbApuReadState(13, in);
    streamClose(in);
    EXPECT_EQ(gbApuSilent, 0);
}

} // namespace
