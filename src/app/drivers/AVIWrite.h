#pragma once
// Records an AVI file: one video stream in the codec the user picked once per recording and
// one PCM audio stream, written by our own RIFF writer (header, "movi" list, "idx1" index).
// A part that grows past the split threshold is closed at the next multiple of 60 frames
// and the recording goes on in movie_part2.avi, movie_part3.avi, ... with the same codec.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/drivers/WaveRecorderFile.h"
#include "gba/types.h"

// The 40-byte header of the frames the shell captures (24 bits, bottom row first).
struct BitmapInfoHeader {
    u32 size = 40;
    s32 width = 0;
    s32 height = 0;
    u16 planes = 1;
    u16 bitCount = 24;
    u32 compression = 0;
    u32 sizeImage = 0;
    s32 xPelsPerMeter = 0;
    s32 yPelsPerMeter = 0;
    u32 clrUsed = 0;
    u32 clrImportant = 0;
};

constexpr u32 fourCc(const char (&s)[5]) {
    return u32(u8(s[0])) | u32(u8(s[1])) << 8 | u32(u8(s[2])) << 16 | u32(u8(s[3])) << 24;
}

// One video codec: turns 24-bit bottom-up frames into the chunks of the video stream.
class AviVideoCodec {
public:
    virtual ~AviVideoCodec() = default;
    virtual u32 compression() const = 0; // the strf's compression (0: uncompressed)
    virtual u32 handler() const = 0;     // the strh's handler
    virtual int bitCount() const { return 24; }
    virtual const std::vector<u8>& extraData() const;
    // Encodes one frame; an empty result is a dropped frame. False on failure.
    virtual bool encode(const u8* bits, std::vector<u8>& out, bool& keyFrame) = 0;
};

// The codecs offered: "Uncompressed" first, then the encoders the codec library has.
std::vector<std::string> listAviCodecs();
// A codec by its listed name for frames of this size; null when it cannot be opened.
std::unique_ptr<AviVideoCodec> makeAviCodec(const std::string& name, int width, int height,
                                            int frameRate);

class AVIWrite {
public:
    // Picks the codec once per recording (the compression dialog); an empty name cancels.
    using CodecChooser = std::string (*)();
    static CodecChooser chooseCodec; // null: "Uncompressed"

    AVIWrite() = default;
    virtual ~AVIWrite();
    AVIWrite(const AVIWrite&) = delete;
    AVIWrite& operator=(const AVIWrite&) = delete;

    bool openAviFile(const char* path);
    virtual bool appendVideoFrame(const void* bits);
    void createAudioStream(const WaveFormat& format);
    bool appendAudioBytes(const void* data, int bytes);
    bool startNextSegment();
    // Finishes the current part (index, header sizes) and closes it.
    void releaseAviStreams();

    bool isRecordingPaused() const { return paused; }
    void setRecordingPaused(bool on) { paused = on; }
    bool hasAudioStream() const { return audioStream; }
    int countFramesWritten() const { return framesWritten; }
    void setFrameRate(int) { frameRate = 60; }
    void storeBitmapHeader(const BitmapInfoHeader& header) { bitmapHeader = header; }
    bool hasFailed() const { return failed; }

    int frameRate = 60;
    WaveFormat audioFormat{};
    BitmapInfoHeader bitmapHeader;
    std::string codecName; // chosen for the first part, kept for the next ones
    int videoPosition = 0, audioPosition = 0;
    int framesWritten = 0, audioSamplesWritten = 0;
    s64 partBytes = 0;
    bool failed = false;
    int partNumber = 0;
    bool continuing = false;
    bool paused = false;
    std::string path, baseName, extension;
    s64 splitThresholdBytes = 2097152000; // 2000 x 1,048,576; tests lower it

private:
    struct IndexEntry {
        u32 id, flags, offset, size;
    };
    bool writeChunk(u32 id, const void* data, u32 size, bool keyFrame);
    bool writeHeader(long moviEnd, long fileEnd);
    void stopWithMessage(const char* what);

    std::FILE* file_ = nullptr;
    std::unique_ptr<AviVideoCodec> codec_;
    bool audioStream = false;
    std::vector<IndexEntry> index_;
    std::vector<u8> encoded_;
    u32 largestVideoChunk_ = 0, largestAudioChunk_ = 0;
};
