#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/drivers/AVIWrite.h"
#include "app/drivers/SdlSound.h"
#include "app/drivers/SoundRing.h"
#include "driver_test_util.h"
#include "headless_shell.h"
#include "services/sound_output.h"

using namespace std::chrono_literals;

TEST(SoundRing, PlaysWhatWasWrittenAndSignalsEachPart) {
    SoundRing ring;
    ring.configure(16);
    ASSERT_EQ(ring.ringBytes(), 160);
    std::vector<u8> pattern(160);
    for (int i = 0; i < 160; i++)
        pattern[i] = u8(i + 1);
    ring.write(150, pattern.data(), 20); // wraps: 10 bytes at the end, 10 at the start
    ring.write(10, pattern.data() + 20, 140);

    std::vector<u8> out(160, 0xEE);
    ring.pull(out.data(), 160);
    EXPECT_EQ(out, std::vector<u8>(160, 0)); // stopped: silence, the cursor stays
    EXPECT_EQ(ring.playCursor(), 0u);

    ring.play();
    EXPECT_FALSE(ring.waitForPart(0));
    ring.pull(out.data(), 12);
    EXPECT_FALSE(ring.waitForPart(0)); // still inside part 0
    ring.pull(out.data() + 12, 148);
    EXPECT_TRUE(ring.waitForPart(0));
    EXPECT_FALSE(ring.waitForPart(0)); // an auto-reset signal
    EXPECT_EQ(std::memcmp(out.data(), pattern.data() + 10, 150), 0);
    EXPECT_EQ(std::memcmp(out.data() + 150, pattern.data(), 10), 0);
    EXPECT_EQ(ring.playCursor(), 0u); // once round

    // Twice the speed plays every other stereo frame.
    ring.setRate(2.0);
    ring.pull(out.data(), 8);
    EXPECT_EQ(std::memcmp(out.data(), pattern.data() + 10, 4), 0);
    EXPECT_EQ(std::memcmp(out.data() + 4, pattern.data() + 18, 4), 0);

    ring.rewind();
    EXPECT_FALSE(ring.playing());
    EXPECT_EQ(ring.playCursor(), 0u);
    ring.zero();
    ring.play();
    ring.pull(out.data(), 16);
    EXPECT_EQ(out[0], 0);
}

TEST(SoundRing, WaitingTimesOutWithoutAReader) {
    SoundRing ring;
    ring.configure(16);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ring.waitForPart(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 19ms);
    ring.setNotifications(false); // polling: no wait at all
    EXPECT_FALSE(ring.waitForPart(1000));
}

class SdlSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        soundSettings = SoundSettings();
        captureState = CaptureState();
        aviSyncCounters = AviSyncCounters();
        soundQuality = 1;
        soundOutputByteCount = 2940;
        soundRingWriteOffset = 0;
        soundStartPending = 0;
        resetHeadlessShell();
    }
    void TearDown() { soundQuality = 2; }
};

TEST_F(SdlSoundTest, FormatAndRateFollowTheQuality) {
    const struct {
        int quality, rate, part;
    } cases[] = {{1, 44100, 2940}, {2, 22050, 1472}, {4, 11025, 736}, {3, 44100, 2940}};
    for (const auto& c : cases) {
        soundQuality = c.quality;
        SdlSound sound;
        ASSERT_TRUE(sound.openSoundOutput());
        EXPECT_EQ(sound.outputFormat().samplesPerSecond, u32(c.rate));
        EXPECT_EQ(sound.outputFormat().bytesPerSecond, u32(c.rate * 4));
        EXPECT_EQ(soundRingBytes, c.part * 10);
        EXPECT_EQ(soundOutputOpen, 1);
        EXPECT_FALSE(sound.isSoundPlaying()); // created stopped
    }
}

TEST_F(SdlSoundTest, PlaybackRateIsClampedAndSetOncePerSpeed) {
    SdlSound sound;
    ASSERT_TRUE(sound.openSoundOutput());
    sound.setPlaybackRate(10.0f);
    EXPECT_DOUBLE_EQ(sound.ring().rate(), 4.0);
    sound.setPlaybackRate(0.0f);
    EXPECT_NEAR(sound.ring().rate(), 0.06, 1e-6); // truncated to 2646 Hz
    const int changes = sound.ring().rateChanges();
    sound.setPlaybackRate(0.0f);
    EXPECT_EQ(sound.ring().rateChanges(), changes);
}

TEST_F(SdlSoundTest, WaitsOnlyWhileTheCursorIsInsideThePartAndSyncIsWanted) {
    SdlSound sound;
    ASSERT_TRUE(sound.openSoundOutput());
    sound.holdDevice(true);
    std::vector<u8> sink(29400);

    // Stopped: the first write starts nothing, asks for a start and does not wait.
    sound.submitSoundFrame();
    EXPECT_EQ(soundStartPending, 1);
    EXPECT_EQ(soundRingWriteOffset, 2940);
    soundStartPending = 0;

    sound.resumeSoundOutput();
    // Cursor at w + n (both ends belong to the part): the write waits until it moves on.
    sound.ring().pull(sink.data(), 2940 + 2940);
    auto waiting = std::async(std::launch::async, [&] { sound.submitSoundFrame(); });
    EXPECT_EQ(waiting.wait_for(150ms), std::future_status::timeout);
    sound.ring().pull(sink.data(), 4);
    EXPECT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(soundRingWriteOffset, 5880);

    // The same cursor inside the part, but sync is not wanted: no wait.
    const struct {
        bool synchronize;
        int throttle;
        bool speedKey;
    } noWait[] = {{false, 100, false}, {true, 401, false}, {true, 5, false}, {true, 100, true}};
    for (const auto& c : noWait) {
        soundRingWriteOffset = 5880 - 2940;
        soundSettings.synchronize = c.synchronize;
        soundSettings.throttle = c.throttle;
        soundSettings.speedKeyHeld = c.speedKey;
        auto f = std::async(std::launch::async, [&] { sound.submitSoundFrame(); });
        EXPECT_EQ(f.wait_for(2s), std::future_status::ready) << c.throttle;
    }
}

TEST_F(SdlSoundTest, APartRunningOverTheRingsEndWaitsForACursorPastTheEnd) {
    // At 22050 Hz a frame's 1470 bytes do not divide the 14720-byte ring: a block written
    // at 13800 covers 13800..14719 and 0..549, and a cursor at 100 is inside it.
    soundQuality = 2;
    soundOutputByteCount = 1470;
    SdlSound sound;
    ASSERT_TRUE(sound.openSoundOutput());
    sound.holdDevice(true);
    sound.resumeSoundOutput();
    std::vector<u8> sink(16384);
    sound.ring().pull(sink.data(), 14720 + 100);
    soundRingWriteOffset = 13800;
    auto waiting = std::async(std::launch::async, [&] { sound.submitSoundFrame(); });
    EXPECT_EQ(waiting.wait_for(150ms), std::future_status::timeout);
    sound.ring().pull(sink.data(), 452); // the cursor at 552, past the block
    EXPECT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(soundRingWriteOffset, 550);
}

TEST_F(SdlSoundTest, MutedBlocksWriteSilenceAndTheOffsetStillMoves) {
    SdlSound sound;
    ASSERT_TRUE(sound.openSoundOutput());
    sound.holdDevice(true);
    soundSettings.synchronize = false;
    std::fill_n(soundOutputBuffer, 1470, s16(0x1111));
    soundSettings.muteFrameAdvance = true;
    soundSettings.frameAdvancePending = true;
    sound.submitSoundFrame();
    soundSettings.frameAdvancePending = false;
    sound.submitSoundFrame();
    soundSettings.mutedWhileInactive = true;
    sound.submitSoundFrame();
    EXPECT_EQ(soundRingWriteOffset, 3 * 2940);
    std::vector<u8> played(3 * 2940);
    sound.resumeSoundOutput();
    sound.ring().pull(played.data(), int(played.size()));
    EXPECT_EQ(played[0], 0);
    EXPECT_EQ(played[2939], 0);
    EXPECT_EQ(played[2940], 0x11);
    EXPECT_EQ(played[2 * 2940], 0);
}

TEST_F(SdlSoundTest, RecordersGetEveryBlockAndAviAudioCatchesUp) {
    const std::string path = tempPath("zub_sound_wav.wav");
    captureState.wavRecording = true;
    captureState.wavFileName = path;
    soundSettings.synchronize = false;
    for (int i = 0; i < 1470; i++)
        soundOutputBuffer[i] = s16(i);
    {
        SdlSound sound;
        ASSERT_TRUE(sound.openSoundOutput());
        sound.submitSoundFrame();
        EXPECT_EQ(aviSyncCounters.framesDue, 1u);
        // Video three frames ahead: the block is repeated until the audio is within a frame.
        aviSyncCounters.framesWritten = 3;
        sound.submitSoundFrame();
        EXPECT_EQ(aviSyncCounters.framesDue, 2u);
        // Counted in 64 bits: a long run without a recording does not wrap the product.
        aviSyncCounters.framesWritten = 0;
        aviSyncCounters.audioBytesWritten = 3000000000u;
        sound.submitSoundFrame();
        EXPECT_EQ(aviSyncCounters.framesDue, (3000000000ull + 2940) * 60 / 176400);
    }
    EXPECT_FALSE(captureState.wavRecording); // the driver's end ends the recording
    EXPECT_TRUE(headlessShell.errors.empty());
    EXPECT_EQ(captureState.wavRecorder, nullptr);
    const std::vector<u8> f = readWholeFile(path);
    // The three blocks, none repeated: the audio was never more than a frame behind.
    ASSERT_EQ(f.size(), 46u + 3u * 2940);
    EXPECT_EQ(le32At(f, 42), 3u * 2940);
    EXPECT_EQ(f[46 + 2], 1); // the second sample of the block
    const std::string probe = probeStreams(path);
    EXPECT_NE(probe.find("codec_name=pcm_s16le"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
    std::remove(path.c_str());

    captureState.wavRecording = true;
    captureState.wavFileName = "/nonexistent-dir/x.wav";
    SdlSound sound;
    ASSERT_TRUE(sound.openSoundOutput());
    sound.submitSoundFrame();
    sound.submitSoundFrame();
    ASSERT_EQ(headlessShell.errors.size(), 1u); // once, not per block
    EXPECT_EQ(headlessShell.errors[0], "Error creating file /nonexistent-dir/x.wav");
    // The failed recording has ended, and whoever started it was told.
    EXPECT_FALSE(captureState.wavRecording);
    EXPECT_EQ(captureState.wavRecorder, nullptr);
}

// A tone written through the ring comes out of the audio device unchanged.
TEST_F(SdlSoundTest, ToneComesOutOfTheDiskDriverByteForByte) {
    const std::string out = tempPath("zub_disk_audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    std::vector<u8> tone;
    {
        SdlSound sound;
        ASSERT_TRUE(sound.openSoundOutput());
        sound.resumeSoundOutput();
        for (int block = 0; block < 40; block++) {
            for (int i = 0; i < 1470; i += 2) {
                const int t = block * 735 + i / 2;
                soundOutputBuffer[i] = s16((t * 37) % 20000 - 10000);
                soundOutputBuffer[i + 1] = s16(((t * 91) ^ block) % 16000 - 8000);
            }
            if (block >= 30) std::fill_n(soundOutputBuffer, 1470, s16(0)); // the tone plays out
            if (block < 30) {
                const u8* bytes = reinterpret_cast<const u8*>(soundOutputBuffer);
                tone.insert(tone.end(), bytes, bytes + 2940);
            }
            sound.submitSoundFrame();
        }
        std::this_thread::sleep_for(300ms);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<u8> played = readWholeFile(out);
    ASSERT_GT(played.size(), tone.size());
    auto at = std::search(played.begin(), played.end(), tone.begin(), tone.end());
    EXPECT_NE(at, played.end()) << "the tone is not in the " << played.size() << " bytes played";
    std::remove(out.c_str());
}
