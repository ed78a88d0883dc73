/*
 * Records sound to WAV files and checks the bytes that reach the disk. The direct tests drive a
 * WaveRecorderFile in the order open, format, data, close, with samples from the global
 * soundOutputBuffer, then read the file back and pick fields out with le16 and le32. The sizes in
 * the header are filled in at the close, so several tests vary when or whether it happens. The
 * last two tests run the headless runner as a separate program and judge the recording it leaves.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/drivers/WaveRecorderFile.h"
#include "gba_fixture.h"
#include "services/system.h"
#include "test_helpers.h"

namespace {

// Puts four little-endian bytes together whatever the host's byte order. They are widened to u32
// first, since a byte of 0x80 or more shifted by 24 would not fit an int. Nothing checks the
// bounds, so f must hold at + 4 bytes.
u32 le32(const std::vector<u8>& f, size_t at) {
    return u32(f[at]) | u32(f[at + 1]) << 8 | u32(f[at + 2]) << 16 | u32(f[at + 3]) << 24;
}

u16 le16(const std::vector<u8>& f, size_t at) {
    return u16(f[at] | f[at + 1] << 8);
}

std::string tempPath(const char* name) {
    return ::testing::TempDir() + name;
}

} // namespace

TEST(WaveRecorderFile, HeaderAndDataOfARecording) {
    const std::string path = tempPath("zub_recording.wav");
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile(path.c_str()));
    wav.writeWaveFormat(pcmStereo16Format(22050));
    // The eight samples run from -3000 to 4000 and fill 16 bytes, four stereo pairs.
    // appendWaveData counts bytes, so the call with 16 writes them all and the call with 8 writes
    // the first four again.
    for (int i = 0; i < 8; i++)
        soundOutputBuffer[i] = s16(i * 1000 - 3000);
    wav.appendWaveData(16);
    wav.appendWaveData(8);
    EXPECT_EQ(wav.dataBytes, 24u);
    ASSERT_TRUE(wav.closeWaveFile());
    EXPECT_EQ(wav.file, nullptr);

    const std::vector<u8> f = readFile(path);
    // The header takes 12 bytes for RIFF, its size and WAVE, 8 + 18 for the format chunk and 8 for
    // the head of the data chunk, which makes 46.
    ASSERT_EQ(f.size(), 46u + 24u);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(le32(f, 4), f.size() - 8);
    EXPECT_EQ(std::memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(f, 16), 18u);
    EXPECT_EQ(le16(f, 20), 1); // PCM
    EXPECT_EQ(le16(f, 22), 2); // stereo
    EXPECT_EQ(le32(f, 24), 22050u);
    EXPECT_EQ(le32(f, 28), 22050u * 4);
    EXPECT_EQ(le16(f, 32), 4);  // block align
    EXPECT_EQ(le16(f, 34), 16); // bits
    EXPECT_EQ(le16(f, 36), 0);  // extra size
    EXPECT_EQ(std::memcmp(f.data() + 38, "data", 4), 0);
    EXPECT_EQ(le32(f, 42), 24u);
    EXPECT_EQ(s16(le16(f, 46)), -3000);
    EXPECT_EQ(s16(le16(f, 46 + 14)), 4000);
    EXPECT_EQ(s16(le16(f, 46 + 16)), -3000); // the second block starts at the buffer again
    std::remove(path.c_str());
}

TEST(WaveRecorderFile, ClosedBeforeAnySoundBlock) {
    const std::string path = tempPath("zub_empty.wav");
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile(path.c_str()));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    ASSERT_TRUE(wav.closeWaveFile());
    const std::vector<u8> f = readFile(path);
    ASSERT_EQ(f.size(), 46u);
    EXPECT_EQ(le32(f, 4), 38u);
    EXPECT_EQ(le32(f, 42), 0u);
    std::remove(path.c_str());
}

TEST(WaveRecorderFile, ClosedBeforeTheFormatKeepsTheHeaderIntact) {
    const std::string path = tempPath("zub_noformat.wav");
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile(path.c_str()));
    ASSERT_TRUE(wav.closeWaveFile());
    const std::vector<u8> f = readFile(path);
    // Only RIFF, a size and WAVE were written, so the size is 4. Offset 42 does not exist yet, and
    // the close must skip the data size.
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0); // no data size written over it
    EXPECT_EQ(le32(f, 4), 4u);
    std::remove(path.c_str());
}

TEST(WaveRecorderFile, SecondOpenPatchesTheFirst) {
    const std::string first = tempPath("zub_first.wav");
    const std::string second = tempPath("zub_second.wav");
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile(first.c_str()));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    wav.appendWaveData(40);
    // Opening a second file while the first is open has to finish the first: 46 + 40 = 86 bytes
    // with a RIFF size of 78. The byte count then starts again from 0.
    ASSERT_TRUE(wav.openWaveFile(second.c_str()));
    EXPECT_EQ(wav.dataBytes, 0u);
    const std::vector<u8> f = readFile(first);
    ASSERT_EQ(f.size(), 86u);
    EXPECT_EQ(le32(f, 4), 78u);
    EXPECT_EQ(le32(f, 42), 40u);
    EXPECT_TRUE(wav.closeWaveFileIfOpen());
    EXPECT_TRUE(wav.closeWaveFileIfOpen()); // nothing open: nothing to do
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(WaveRecorderFile, UnclosedRecordingLeavesBothSizesZero) {
    const std::string path = tempPath("zub_crash.wav");
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile(path.c_str()));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    wav.appendWaveData(4);
    // Pushes the buffered bytes out without closing, because a close would fill in the two sizes
    // the test expects to be 0.
    std::fflush(wav.file);
    // As a crash would leave it: the recording under its temporary name, nothing at its own.
    const std::vector<u8> f = readFile(wav.output.writtenName());
    ASSERT_EQ(f.size(), 50u);
    EXPECT_EQ(le32(f, 4), 0u);
    EXPECT_EQ(le32(f, 42), 0u);
    EXPECT_TRUE(readFile(path).empty());
}

// A recording that cannot be written whole (a full disk) leaves the older file of its name
// as it was, and nothing beside it.
TEST(WaveRecorderFile, AFullDiskKeepsTheOlderRecording) {
    const std::string path = tempPath("zub_full.wav");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("older recording", f);
        std::fclose(f);
    }
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile(path.c_str()));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    {
        // The limit must still hold during the close. The appends report nothing here, so
        // closeWaveFile is where a write that failed earlier has to show.
        const FileSizeLimit limit(1000);
        for (int i = 0; i < 4; i++)
            wav.appendWaveData(int(sizeof soundOutputBuffer));
        EXPECT_FALSE(wav.closeWaveFile());
    }
    const std::vector<u8> f = readFile(path);
    EXPECT_EQ(std::string(f.begin(), f.end()), "older recording");
    for (int k = 1; k < 4; k++)
        EXPECT_TRUE(readFile(path + ".tmp" + std::to_string(k)).empty());
    std::remove(path.c_str());
}

TEST(WaveRecorderFile, WithoutAFileNothingHappens) {
    WaveRecorderFile wav;
    EXPECT_FALSE(wav.openWaveFile("/nonexistent-dir/zub.wav"));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    wav.appendWaveData(4);
    EXPECT_EQ(wav.dataBytes, 0u);
    EXPECT_TRUE(wav.closeWaveFileIfOpen());
}

// The runner records the whole run's sound at the chosen rate.
TEST(WaveRecorderFile, HeadlessRunnerWritesTheRunsSound) {
    const std::string program = testProgramPath("halt_loop.gba");
    const std::string path = tempPath("zub_headless.wav");
    const std::string command = std::string(ZUB_HEADLESS) +
                                " --quiet --frames 10 --sound-quality 2" + " --wav " + path + " " +
                                program + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<u8> f = readFile(path);
    ASSERT_GE(f.size(), 46u);
    EXPECT_EQ(le32(f, 4), f.size() - 8);
    EXPECT_EQ(le32(f, 24), 22050u);
    EXPECT_EQ(le32(f, 42), f.size() - 46);
    // Ten frames at 22050 Hz, handed over a frame's buffer (368 of the machine's pairs) at a
    // time, each written at the nominal rate in emulated time: the machine makes a sample
    // every 380 x 2 clocks, 22075.3 a second.
    const double blockPairs = 368.0 * 44100 * 380 / 16777216;
    // Four bytes make a pair. A block comes to about 367.58 pairs rather than 368, because 22075.3
    // samples a second are written as 22050.
    const u32 pairs = le32(f, 42) / 4;
    // Rounding finds how many whole blocks the run delivered. Eight blocks make 2940.6 pairs, so
    // blocks of 368 pairs, 2944 in all, would miss the tolerance of 1.
    const double blocks = std::round(pairs / blockPairs);
    EXPECT_NEAR(pairs, blocks * blockPairs, 1.0);
    // Without this an empty recording would pass the check above, as 0 pairs match 0 blocks
    // exactly.
    EXPECT_GE(blocks, 8.0);
    std::remove(path.c_str());

    const std::string bad = std::string(ZUB_HEADLESS) + " --sound-quality 3 --wav " + path + " " +
                            program + " 2> /dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_TRUE(readFile(path).empty());
}

// A tune through the runner: both sides sound, and the Direct Sound sine that plays on
// the right only for the first 32 frames makes them differ.
TEST(WaveRecorderFile, HeadlessRunnerRecordsATune) {
    const std::string path = tempPath("zub_tune.wav");
    const std::string command = std::string(ZUB_HEADLESS) + " --quiet --frames 30 --wav " + path +
                                " " + testProgramPath("sound_demo.gba") + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<u8> f = readFile(path);
    ASSERT_GT(f.size(), 46u);
    EXPECT_EQ(le32(f, 24), 44100u);
    int peakLeft = 0, peakRight = 0, differing = 0;
    for (size_t at = 46; at + 4 <= f.size(); at += 4) {
        const int left = s16(le16(f, at));
        const int right = s16(le16(f, at + 2));
        peakLeft = std::max(peakLeft, std::abs(left));
        peakRight = std::max(peakRight, std::abs(right));
        if (left != right) differing++;
    }
    EXPECT_GT(peakLeft, 4000);
    EXPECT_GT(peakRight, 4000);
    // Eight bytes are two pairs, so the bound is half of the pairs: 1600 data bytes are 400 pairs,
    // and more than 200 must differ.
    EXPECT_GT(differing, int(f.size() - 46) / 8); // most pairs
    std::remove(path.c_str());
}
