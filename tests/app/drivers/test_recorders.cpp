/*
 * Records synthetic frames and sound through the AVI writer, the WAV recorder and the video log,
 * then checks the files they leave in the temporary folder. AVI files are judged by the text of a
 * stream probe and once by an ffmpeg decode, the WAV file and video log streams by their bytes at
 * fixed offsets. Writers are closed, by scope end or an explicit call, before their output is read
 * back. The tests share process-wide state, namely the codec hook, the list of shell errors and
 * the video log settings, so the fixtures and some tests reset it first.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/drivers/AVIWrite.h"
#include "app/drivers/VideoLog.h"
#include "app/drivers/WaveRecorderFile.h"
#include "driver_test_util.h"
#include "headless_shell.h"
#include "services/sound_output.h"

namespace {

constexpr int kWidth = 240, kHeight = 160;

// At three bytes per pixel a row takes 240 * 3 = 720 bytes, already a multiple of four, so
// sizeImage needs no row padding: 720 * 160 = 115200.
BitmapInfoHeader frameHeader() {
    BitmapInfoHeader h;
    h.width = kWidth;
    h.height = kHeight;
    h.sizeImage = kWidth * kHeight * 3;
    return h;
}

// The value depends on pixel, colour channel and frame number, so swapped channels, shifted rows
// or exchanged frames change the bytes. Pixel 0 of frame 0 is 0, 85, 170; in frame 1 the 7 is
// mixed in and it becomes 7, 82, 173.
std::vector<u8> testFrame(int n) {
    std::vector<u8> f(kWidth * kHeight * 3);
    for (size_t i = 0; i < f.size(); i++)
        f[i] = u8((i / 3 + n * 7) ^ (i % 3 * 85));
    return f;
}

// Records frames with a block of sound after each, as the capture and the sound driver do.
void record(AVIWrite& avi, int frames) {
    const WaveFormat format = pcmStereo16Format(44100);
    // One sixtieth of a second: 44100 / 60 = 735 stereo samples of four bytes make 2940.
    std::vector<u8> sound(2940, 0x11);
    for (int i = 0; i < frames; i++) {
        const std::vector<u8> frame = testFrame(i);
        // A fatal assertion in this helper returns from the helper alone; the calling test carries
        // on with its own checks.
        ASSERT_TRUE(avi.appendVideoFrame(frame.data())) << i;
        // The sound stream joins after the first video frame. The check lets a second call of this
        // helper continue on the same writer without creating the stream again.
        if (!avi.hasAudioStream()) avi.createAudioStream(format);
        ASSERT_TRUE(avi.appendAudioBytes(sound.data(), int(sound.size())));
    }
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The hook installed by the fixture reads this at the moment it is called, so a test can change
// the codec between two recordings.
std::string chosenCodec;

} // namespace

class AviWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessShell();
        chosenCodec = "Uncompressed";
        AVIWrite::chooseCodec = [] { return chosenCodec; };
    }
    // The hook is static and would otherwise outlive the test.
    void TearDown() override { AVIWrite::chooseCodec = nullptr; }
};

TEST_F(AviWriterTest, UncompressedAndCodecLibraryFilesProbeWithTheirFramesAndSound) {
    const std::vector<std::string> codecs = listAviCodecs();
    ASSERT_GE(codecs.size(), 2u);
    EXPECT_EQ(codecs[0], "Uncompressed");
    const struct {
        const char* codec;
        const char* probedName;
    } cases[] = {{"Uncompressed", "codec_name=rawvideo"},
                 {"ffv1", "codec_name=ffv1"},
                 {"mpeg4", "codec_name=mpeg4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        chosenCodec = c.codec;
        const std::string path = tempPath(std::string("zub_avi_") + c.codec + ".avi");
        {
            // The inner scope ends the writer's life before the probe, so that the file is
            // finished when it is read.
            AVIWrite avi;
            avi.setFrameRate(59);
            avi.storeBitmapHeader(frameHeader());
            ASSERT_TRUE(avi.openAviFile(path.c_str()));
            record(avi, 30);
            EXPECT_EQ(avi.countFramesWritten(), 30);
            // Counts stereo samples, not bytes: 30 blocks of 2940 bytes are 88200 bytes, or 22050
            // samples of four bytes.
            EXPECT_EQ(avi.audioSamplesWritten, 30 * 735);
        }
        const std::string probe = probeStreams(path);
        EXPECT_NE(probe.find(c.probedName), std::string::npos) << probe;
        // The search text spans a line break, so it matches only if the probe prints height
        // directly after width.
        EXPECT_NE(probe.find("width=240\nheight=160"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=30"), std::string::npos) << probe;
        EXPECT_NE(probe.find("sample_rate=44100\nchannels=2"), std::string::npos) << probe;
        std::remove(path.c_str());
    }
    // The uncompressed frames come back as they went in.
    chosenCodec = "Uncompressed";
    const std::string path = tempPath("zub_avi_decode.avi");
    const std::string raw = tempPath("zub_avi_decode.raw");
    {
        AVIWrite avi;
        avi.storeBitmapHeader(frameHeader());
        ASSERT_TRUE(avi.openAviFile(path.c_str()));
        record(avi, 2);
    }
    // Asking for bgr24 keeps the recorded byte order. The rows were recorded bottom-up and ffmpeg
    // puts out the top row first, so vflip restores the order in which testFrame made them.
    const std::string decode =
        "ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt bgr24 -vf vflip '" + raw + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0);
    std::vector<u8> expected = testFrame(0);
    const std::vector<u8> second = testFrame(1);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(readWholeFile(raw) == expected);
    std::remove(path.c_str());
    std::remove(raw.c_str());
}

TEST_F(AviWriterTest, PartsSplitAtSixtyFrameStepsPastTheThreshold) {
    const std::string base = tempPath("zub_split");
    // Each chunk carries a four-byte tag and a four-byte size before its data, giving 115208 bytes
    // for a frame and 2948 for a sound block.
    const u32 frameChunk = kWidth * kHeight * 3 + 8;
    const u32 soundChunk = 2940 + 8;
    {
        AVIWrite avi;
        avi.storeBitmapHeader(frameHeader());
        // Exactly at the threshold after 60 frames does not split; one byte less does.
        avi.splitThresholdBytes = 60 * s64(frameChunk + soundChunk) - 59 * soundChunk - 1;
        ASSERT_TRUE(avi.openAviFile((base + ".avi").c_str()));
        record(avi, 60);
        // partNumber counts the splits made so far, so it is one behind the number in the file
        // name.
        EXPECT_EQ(avi.partNumber, 1);
        EXPECT_EQ(avi.path, base + "_part2.avi");
        // The split happens inside appendVideoFrame, so the sound of frame 60 already went to part
        // 2. Sixty frames later that part holds 60 frame chunks and 60 sound chunks, 60 * 118156 =
        // 7089360 bytes, which equals this threshold; a split needs more.
        avi.splitThresholdBytes = 60 * s64(frameChunk + soundChunk);
        record(avi, 120); // 60 into part 2: at the threshold, no split; 120: past it
        EXPECT_EQ(avi.partNumber, 2);
        EXPECT_EQ(avi.path, base + "_part3.avi");
        record(avi, 5);
        // The frame count runs on across the parts: 60 + 120 + 5.
        EXPECT_EQ(avi.countFramesWritten(), 185);
    }
    const std::vector<std::pair<std::string, int>> parts = {
        {base + ".avi", 60}, {base + "_part2.avi", 120}, {base + "_part3.avi", 5}};
    for (const auto& [name, frames] : parts) {
        const std::string probe = probeStreams(name);
        EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(frames)), std::string::npos)
            << name << "\n"
            << probe;
        std::remove(name.c_str());
    }
}

// The dot must be looked for in the last path component alone. Taking the last dot of the whole
// path would cut the folder name and put the part number into it.
TEST_F(AviWriterTest, PartNamesWhenOnlyAFolderHasADot) {
    const std::string folder = tempPath("zub.avi.dir");
    ::mkdir(folder.c_str(), 0700);
    AVIWrite avi;
    avi.storeBitmapHeader(frameHeader());
    // With a threshold of one byte, every sixtieth frame splits. 120 frames therefore open part 2
    // at frame 60 and part 3 at frame 120, the latter receiving just the last sound block.
    avi.splitThresholdBytes = 1;
    ASSERT_TRUE(avi.openAviFile((folder + "/movie").c_str()));
    EXPECT_EQ(avi.extension, "");
    record(avi, 120);
    EXPECT_TRUE(fileExists(folder + "/movie_part2"));
    EXPECT_TRUE(fileExists(folder + "/movie_part3"));
    avi.releaseAviStreams();
    for (const char* name : {"/movie", "/movie_part2", "/movie_part3"})
        std::remove((folder + name).c_str());
    ::rmdir(folder.c_str());
}

TEST_F(AviWriterTest, CancelledCodecChoiceKeepsAnExistingFile) {
    const std::string path = tempPath("zub_keep.avi");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("precious", f);
        std::fclose(f);
    }
    chosenCodec = "";
    AVIWrite avi;
    avi.storeBitmapHeader(frameHeader());
    EXPECT_FALSE(avi.openAviFile(path.c_str()));
    EXPECT_TRUE(avi.hasFailed());
    // The eight bytes of the old content are still there, so the codec has to be settled before
    // the target is opened for writing.
    EXPECT_EQ(readWholeFile(path).size(), 8u);
    std::remove(path.c_str());
    // A new name is not left behind as an empty file.
    AVIWrite fresh;
    fresh.storeBitmapHeader(frameHeader());
    EXPECT_FALSE(fresh.openAviFile(path.c_str()));
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(headlessShell.errors.empty());

    AVIWrite readOnly;
    readOnly.storeBitmapHeader(frameHeader());
    EXPECT_FALSE(readOnly.openAviFile("/nonexistent-dir/x.avi"));
    // The two cancelled attempts added no message, so the single entry belongs to this failed
    // open.
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_EQ(headlessShell.errors[0],
              "AVI recording failed: file is read-only or already in use.");
}

TEST_F(AviWriterTest, AFailedWriteStopsWithAMessageAndKeepsEarlierParts) {
    // A part on a full device: the first part stays whole, the recording stops, once.
    const std::string base = tempPath("zub_full");
    const std::string first = base + ".avi";
    AVIWrite avi;
    avi.storeBitmapHeader(frameHeader());
    avi.splitThresholdBytes = 1;
    ASSERT_TRUE(avi.openAviFile(first.c_str()));
    // Stops one frame short of the split check, which leaves time to put the link where the second
    // part will be opened.
    record(avi, 59);
    // The next part goes to a device that takes nothing.
    const std::string full = base + "_part2.avi";
    // Opening /dev/full succeeds, but writes to it fail for lack of space, so the error shows up
    // in writing and not in opening.
    ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
    const std::vector<u8> frame = testFrame(0);
    avi.appendVideoFrame(frame.data()); // frame 60: the split opens the full part
    bool failedSoon = avi.hasFailed();
    // Buffering can delay the error past the split itself, so a few more frames are allowed before
    // it must appear.
    for (int i = 0; i < 5 && !failedSoon; i++)
        failedSoon = !avi.appendVideoFrame(frame.data());
    EXPECT_TRUE(failedSoon);
    EXPECT_FALSE(avi.appendVideoFrame(frame.data()));
    EXPECT_FALSE(avi.appendAudioBytes(frame.data(), 4));
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_NE(headlessShell.errors[0].find("AVI recording stopped"), std::string::npos);
    const std::string probe = probeStreams(first);
    // Frame 60 was written to the first part before the split, hence 60 and not 59.
    EXPECT_NE(probe.find("nb_read_frames=60"), std::string::npos) << probe;
    std::remove(first.c_str());
    std::remove(full.c_str());
}

TEST(WaveRecorderLimits, FailuresAreReportedAndTheSizeLimitClosesTheFile) {
    resetHeadlessShell();
    WaveRecorderFile wav;
    ASSERT_TRUE(wav.openWaveFile("/dev/full"));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    for (int i = 0; i < 40; i++)
        wav.appendWaveData(2940);
    // Buffered data may reach the device as late as the close, so the close has to report failure
    // too, and the whole run still yields one message.
    EXPECT_FALSE(wav.closeWaveFile());
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_NE(headlessShell.errors[0].find("failed"), std::string::npos);

    resetHeadlessShell();
    const std::string path = tempPath("zub_limit.wav");
    ASSERT_TRUE(wav.openWaveFile(path.c_str()));
    wav.writeWaveFormat(pcmStereo16Format(44100));
    wav.appendWaveData(16);
    // Leaves room for 100 more bytes after the 46-byte header before the file size exceeds 32
    // bits. The next block of 2940 does not fit, so it is dropped and the file closed.
    wav.dataBytes = 0xFFFFFFFFu - 46 - 100; // as after a very long run
    wav.appendWaveData(2940);
    EXPECT_EQ(wav.file, nullptr);
    ASSERT_EQ(headlessShell.errors.size(), 1u);
    EXPECT_NE(headlessShell.errors[0].find("4 GB"), std::string::npos);
    const std::vector<u8> f = readWholeFile(path);
    ASSERT_EQ(f.size(), 62u);
    // The RIFF size follows the real file length, 46 + 16 - 8 = 54, while the data size at offset
    // 42 comes from the dataBytes counter set above.
    EXPECT_EQ(le32At(f, 4), 54u);
    EXPECT_EQ(le32At(f, 42), 0xFFFFFFFFu - 46 - 100);
    wav.appendWaveData(16); // closed: nothing more
    EXPECT_EQ(readWholeFile(path).size(), 62u);
    std::remove(path.c_str());
}

class VideoLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetVideoLog();
        // ctest runs the tests side by side: one stream file per test.
        out = tempPath(std::string("zub_videolog_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".avi");
        // Together with the next call this makes the command line the name of a plain output file
        // instead of a command to run.
        setEncoderCommandLine(out.c_str());
        useFileForEncoderOutput();
        videoLogMode = 2;
        videoLogLogoFolder = tempPath("zub-no-logos");
    }
    void TearDown() override { resetVideoLog(); }
    std::string out;
};

TEST_F(VideoLogTest, HeaderBytesFollowTheLayout) {
    const std::vector<u8> h = buildVideoLogHeader(240, 160, 44100, 2, 16);
    ASSERT_EQ(h.size(), 322u);
    const struct {
        size_t at;
        const char* tag;
    } tags[] = {{0, "RIFF"},   {8, "AVI "},   {12, "LIST"},  {20, "hdrl"},  {24, "avih"},
                {80, "LIST"},  {88, "strl"},  {92, "strh"},  {100, "vids"}, {156, "strf"},
                {204, "LIST"}, {212, "strl"}, {216, "strh"}, {224, "auds"}, {284, "strf"},
                {310, "LIST"}, {318, "movi"}};
    for (const auto& t : tags)
        EXPECT_EQ(std::memcmp(h.data() + t.at, t.tag, 4), 0) << t.at;
    // Sizes count what follows the size field: 322 - 8 = 314 for the whole header, and 310 - 20 =
    // 290 for the first list. The movi list at the end has size 4, its own tag, without the stream
    // data that follows.
    const struct {
        size_t at;
        u32 value;
    } words[] = {{4, 314},  {16, 290},    {28, 48},          {32, 0},           {56, 2},
                 {84, 116}, {96, 56},     {120, 0x01000000}, {124, 0x3C000000}, {160, 40},
                 {164, 0},  {168, 240},   {172, 160},        {180, 0x42475210}, {208, 98},
                 {220, 60}, {248, 1},     {252, 44100},      {264, 0x100000},   {272, 4},
                 {288, 18}, {296, 44100}, {300, 176400},     {314, 4}};
    for (const auto& w : words)
        EXPECT_EQ(le32At(h, w.at), w.value) << w.at;
    // These fields are 16 bits wide with the low byte first, so they are put together by hand: PCM
    // format, channels, bytes per stereo sample, bits.
    EXPECT_EQ(h[292] | h[293] << 8, 1);
    EXPECT_EQ(h[294] | h[295] << 8, 2);
    EXPECT_EQ(h[304] | h[305] << 8, 4);
    EXPECT_EQ(h[306] | h[307] << 8, 16);
    EXPECT_EQ(std::count(h.begin() + 128, h.begin() + 156, 0), 28);
}

TEST_F(VideoLogTest, VideoWaitsForSoundThenFollowsAllBufferedAudio) {
    std::vector<u16> frame(240 * 160, 0xF800);
    logVideoFrame(240, 160, frame.data()); // 60 black logo frames, then this one, buffered
    logVideoFrame(240, 160, frame.data());
    EXPECT_TRUE(readWholeFile(out).empty()); // nothing opens before both formats are known
    // 735 stereo samples are 1470 values, and 0x0101 makes both bytes 1, which sets the block
    // apart from the silence before it.
    for (int i = 0; i < 1470; i++)
        soundOutputBuffer[i] = s16(0x0101);
    logAudioBlock(44100, 16, 2, 735);
    closeEncoderPipe();

    const std::vector<u8> s = readWholeFile(out);
    const size_t frameChunk = 8 + 240 * 160 * 2;
    // The silence is the first sound: it makes the audio known, which lets the buffered
    // frames out; then the second of silence itself and the block follow.
    const size_t audio = 8 + 176400 + 8 + 2940;
    ASSERT_EQ(s.size(), 322 + 62 * frameChunk + audio);
    EXPECT_EQ(le32At(s, 252), 44100u);
    EXPECT_EQ(std::memcmp(s.data() + 322, "00dc", 4), 0);
    // Pixels are stored low byte first, so offset 1 is the high byte: 0 for black, 0xF8 for the
    // red 0xF800.
    EXPECT_EQ(s[322 + 8 + 1], 0);                      // a black logo frame
    EXPECT_EQ(s[322 + 60 * frameChunk + 8 + 1], 0xF8); // the real frame
    const size_t sound = 322 + 62 * frameChunk;
    EXPECT_EQ(std::memcmp(s.data() + sound, "01wb", 4), 0);
    EXPECT_EQ(le32At(s, sound + 4), 176400u);
    EXPECT_EQ(s[sound + 8 + 176399], 0); // silence
    EXPECT_EQ(std::memcmp(s.data() + sound + 8 + 176400, "01wb", 4), 0);
    EXPECT_EQ(s[sound + 16 + 176400], 1); // the block
    std::remove(out.c_str());
}

TEST_F(VideoLogTest, LogoFramesOfTheRightSizeOnlyAndACappedBacklog) {
    const std::string folder = tempPath("zub-logos");
    ::mkdir(folder.c_str(), 0700);
    videoLogLogoFolder = folder;
    // Writes an uncompressed 24-bit TGA with a three-byte id field after the 18-byte header. A
    // reader that does not skip the id would shift the colours.
    auto writeTga = [&](int f, int w, int h) {
        const std::string name = folder + "/logo160_144_f" + std::to_string(f) + ".tga";
        std::FILE* file = std::fopen(name.c_str(), "wb");
        u8 head[18] = {3, 0, 2};
        head[12] = u8(w), head[13] = u8(w >> 8), head[14] = u8(h), head[16] = 24;
        std::fwrite(head, 1, 18, file);
        std::fwrite("id!", 1, 3, file);
        std::vector<u8> bgr(size_t(w) * h * 3);
        for (size_t i = 0; i < bgr.size(); i += 3)
            bgr[i] = 0, bgr[i + 1] = 0, bgr[i + 2] = 255; // red
        std::fwrite(bgr.data(), 1, bgr.size(), file);
        std::fclose(file);
        return name;
    };
    const std::string good = writeTga(0, 160, 144);
    // The name promises 160x144 but the image has 100 rows, so the size must be checked in the
    // file's header.
    const std::string wrong = writeTga(1, 160, 100);
    // Capped at two frames: the third pushes the oldest out, with one message.
    encoderBacklogCap = 2 * 160 * 144 * 2;
    std::vector<u16> frame(160 * 144, 0x07E0);
    logVideoFrame(160, 144, frame.data());
    // No samples are passed, but the call makes the audio format known, which releases the
    // buffered frames. It still leaves an empty sound chunk of eight bytes behind them.
    logAudioToEncoder(44100, 16, 2, nullptr, 0);
    closeEncoderPipe();
    const std::vector<u8> s = readWholeFile(out);
    const size_t frameChunk = 8 + 160 * 144 * 2;
    // The last logo frame and the real one, then the empty sound block.
    ASSERT_EQ(s.size(), 322 + 2 * frameChunk + 8);
    EXPECT_EQ(s[322 + 8 + 1], 0); // logo 59 absent: black
    EXPECT_EQ(s[322 + frameChunk + 8 + 1], 0x07);
    std::remove(out.c_str());

    // Without a cap the good logo is red in RGB565 and the wrong-sized one black.
    resetVideoLog();
    setEncoderCommandLine(out.c_str());
    useFileForEncoderOutput();
    videoLogMode = 2;
    videoLogLogoFolder = folder;
    // Here the audio format comes before any picture. The empty block leaves no chunk in this
    // order, so the expected size is the header and 61 frames.
    logAudioToEncoder(44100, 16, 2, nullptr, 0);
    logVideoFrame(160, 144, frame.data());
    closeEncoderPipe();
    const std::vector<u8> t = readWholeFile(out);
    ASSERT_EQ(t.size(), 322 + 61 * frameChunk);
    EXPECT_EQ(t[322 + 8] | t[322 + 9] << 8, 0xF800);
    EXPECT_EQ(t[322 + frameChunk + 8] | t[322 + frameChunk + 9] << 8, 0);
    std::remove(good.c_str());
    std::remove(wrong.c_str());
    ::rmdir(folder.c_str());
    std::remove(out.c_str());
}

TEST_F(VideoLogTest, ThroughAShellCommandAndAnEncoderThatQuitsEarly) {
    // Clears the plain-file output chosen in SetUp, so that the command line below goes to a
    // shell.
    resetVideoLog();
    videoLogMode = 2;
    videoLogLogoFolder = tempPath("zub-no-logos");
    setEncoderCommandLine(("cat > '" + out + "' 2>/dev/null").c_str());
    std::vector<u16> frame(240 * 160, 0x1234);
    logAudioToEncoder(44100, 16, 2, nullptr, 0);
    logVideoFrame(240, 160, frame.data());
    closeEncoderPipe();
    EXPECT_EQ(readWholeFile(out).size(), 322u + 61 * (8 + 240 * 160 * 2));
    std::remove(out.c_str());

    // An encoder that exits at once: logging ends, the emulator goes on.
    resetVideoLog();
    videoLogMode = 2;
    videoLogLogoFolder = tempPath("zub-no-logos");
    setEncoderCommandLine("exit 0");
    logAudioToEncoder(44100, 16, 2, nullptr, 0);
    // A write to an encoder that has exited may fail only after some frames, so up to 200 are
    // sent; the loop ends once the failure has switched the mode off.
    for (int i = 0; i < 200 && videoLogMode >= 2; i++)
        logVideoFrame(240, 160, frame.data());
    EXPECT_EQ(videoLogMode, 0);
    EXPECT_NE(std::string(kDefaultEncoderCommandLine).find("> mencoder.log 2>&1"),
              std::string::npos);
}
