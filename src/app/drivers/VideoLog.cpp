/*
 * Streams video frames and sound blocks as AVI chunks into an encoder's pipe, or into a plain
 * file. The header needs both formats, so whichever stream comes first waits in a backlog until
 * the other has shown its format; then the backlogs are flushed and later data goes straight out.
 * The pipe is opened by the first chunk written. A failed open or write ends logging by setting
 * videoLogMode to 0 and outputFailed to true, which holds until resetVideoLog(). The state is
 * file-wide and has no lock.
 */
#include "app/drivers/VideoLog.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "services/sound_output.h"

const char* const kDefaultEncoderCommandLine =
    "mencoder - -o test0.avi -noskip -mc 0 -ovc lavc -oac mp3lame "
    "-lameopts preset=256:aq=2:mode=3 "
    "-lavcopts vcodec=ffv1:context=0:format=BGR32:coder=0:vstrict=-1 > mencoder.log 2>&1";

std::string encoderCommandLine = kDefaultEncoderCommandLine;   // not saved: command line
// This and encoderCloseFn must be changed as a pair: a stream from popen has to be closed by
// pclose, one from fopen by fclose.
std::FILE* (*encoderOpenFn)(const char*, const char*) = popen; // not saved: command line
int (*encoderCloseFn)(std::FILE*) = pclose;                    // not saved: command line
int videoLogMode = 0;                                          // not saved: command line
std::string videoLogLogoFolder = ZUB_LOGO_FOLDER;              // not saved: build setting
// Bytes allowed for each backlog separately, 67108864 by default.
size_t encoderBacklogCap = 64u << 20;                          // not saved: a constant
void (*encoderProgressFns[2])(const char*) = {};               // not saved: command line

namespace {

struct VideoFormat {
    bool known = false;
    u32 width = 0, height = 0, fps = 0x3C000000;
};
struct AudioFormat {
    bool known = false;
    u32 rate = 0, channels = 0, bits = 0;
};

struct Backlog {
    std::vector<u8> bytes;
    bool dropReported = false;
};

std::FILE* output;          // not saved: the open pipe or file
bool outputFailed;          // not saved: the encoder stopped reading
VideoFormat videoFormat;    // not saved: recorded once per run
AudioFormat audioFormat;    // not saved: recorded once per run
Backlog videoBacklog;       // not saved: transient
Backlog audioBacklog;       // not saved: transient
bool silencePending = true; // not saved: cleared on first use
bool logoPending = true;    // not saved: cleared on first use
double progressSeconds[2];  // not saved: audio, video
u32 progressChunks[2];      // not saved: audio, video

// "w", not "wb": glibc's popen refuses a "b".
std::FILE* openFileForWriting(const char* name, const char*) {
    return std::fopen(name, "wb");
}

// Zeroing videoLogMode makes the public log calls return early, and outputFailed keeps
// openEncoderPipe() from starting the encoder again for chunks still on their way.
void endLogging(const char* why) {
    std::fprintf(stderr, "Video logging stopped: %s\n", why);
    outputFailed = true;
    videoLogMode = 0;
    if (output) encoderCloseFn(output);
    output = nullptr;
}

bool writeFully(const void* data, size_t n) {
    const u8* p = static_cast<const u8*>(data);
    while (n > 0) {
        const size_t done = std::fwrite(p, 1, n, output);
        // A closed pipe still "takes" bytes into the stream's buffer: ask for the error.
        if (done == 0 || std::ferror(output)) {
            endLogging("the encoder does not read its input");
            return false;
        }
        p += done;
        n -= done;
    }
    return true;
}

// Must be reached only when both formats are known, because the header is built from them here.
// The callers see to that by filling a backlog until then.
bool openEncoderPipe() {
    if (output) return true;
    if (outputFailed) return false;
    // An encoder that exits early must not take the emulator down with it.
    std::signal(SIGPIPE, SIG_IGN);
    output = encoderOpenFn(encoderCommandLine.c_str(), "w");
    if (!output) {
        endLogging("the encoder cannot be started");
        return false;
    }
    const std::vector<u8> header =
        buildVideoLogHeader(videoFormat.width, videoFormat.height, audioFormat.rate,
                            audioFormat.channels, audioFormat.bits);
    return writeFully(header.data(), header.size());
}

// A chunk is a four-letter tag, the size with its low byte first, then the data. A frame of 76800
// bytes (0x12C00) has the size bytes 00 2C 01 00. The last result can be ignored, since a failed
// write has already ended logging.
void writeChunk(const char* tag, const u8* data, u32 n) {
    if (!openEncoderPipe()) return;
    const u8 size[4] = {u8(n), u8(n >> 8), u8(n >> 16), u8(n >> 24)};
    if (!writeFully(tag, 4) || !writeFully(size, 4)) return;
    writeFully(data, n);
}

// Keeps a backlog under the cap by dropping whole units (frames, sample pairs) from its front.
void appendToBacklog(Backlog& log, const u8* data, size_t n, size_t unit, const char* what,
                     const char* missing) {
    log.bytes.insert(log.bytes.end(), data, data + n);
    if (log.bytes.size() <= encoderBacklogCap) return;
    size_t drop = log.bytes.size() - encoderBacklogCap;
    // Rounds up to whole units so that the backlog still starts on a frame or sample boundary.
    // With frames of 76800 bytes and the default cap, the 874th frame goes 14336 bytes over, so
    // one whole frame is dropped and 873 stay.
    if (unit > 1) drop = (drop + unit - 1) / unit * unit;
    drop = std::min(drop, log.bytes.size());
    log.bytes.erase(log.bytes.begin(), log.bytes.begin() + long(drop));
    if (!log.dropReported) {
        std::fprintf(stderr, "Video logging: no %s has arrived; dropping the oldest %s\n", missing,
                     what);
        log.dropReported = true;
    }
}

u32 audioBlockAlign() {
    return audioFormat.channels * audioFormat.bits / 8;
}

// Does nothing until the second format is known, so either stream may call it on its first data.
// The waiting sound goes out before the waiting pictures.
void flushEncoderBacklog() {
    if (!videoFormat.known || !audioFormat.known) return;
    // A sixtieth of a second of sound per chunk: 44100 / 60 * 4 = 2940 bytes. The minimum of 1
    // keeps the loop moving when the rate is below 60 or the block size is zero.
    const size_t audioChunk = std::max<size_t>(1, audioFormat.rate / 60 * audioBlockAlign());
    for (size_t at = 0; at < audioBacklog.bytes.size(); at += audioChunk)
        writeChunk("01wb", audioBacklog.bytes.data() + at,
                   u32(std::min(audioChunk, audioBacklog.bytes.size() - at)));
    const size_t frame = size_t(videoFormat.width) * videoFormat.height * 2;
    // A frame size of zero would never advance the loop, hence the test of frame.
    for (size_t at = 0; frame && at + frame <= videoBacklog.bytes.size(); at += frame)
        writeChunk("00dc", videoBacklog.bytes.data() + at, u32(frame));
    audioBacklog.bytes.clear();
    audioBacklog.bytes.shrink_to_fit();
    videoBacklog.bytes.clear();
    videoBacklog.bytes.shrink_to_fit();
}

// Stream 0 is audio and 1 is video. Without a hook nothing is counted either, which
// logVideoFrame() relies on to leave the logo out of the totals. The format must take a double and
// then an unsigned count.
void report(int stream, const char* format, double seconds) {
    if (!encoderProgressFns[stream]) return;
    progressSeconds[stream] += seconds;
    progressChunks[stream]++;
    char line[64];
    std::snprintf(line, sizeof line, format, progressSeconds[stream], progressChunks[stream]);
    encoderProgressFns[stream](line);
}

// Known widths decide alone; for other widths the height chooses, so 224 lines give the 224
// picture and 225 or more the 240 one. A name whose picture differs in size from the frame still
// ends in a black logo.
const char* logoName(int width, int height) {
    if (width == 320) return "logo320_240";
    if (width == 160) return "logo160_144";
    if (width == 240) return "logo240_160";
    return height < 225 ? "logo256_224" : "logo256_240";
}

// One logo frame in RGB565, bottom row first; black when the file is missing or does not
// hold a 24-bit picture of exactly this size.
void readLogoFrame(const std::string& name, int width, int height, std::vector<u8>& frame) {
    frame.assign(size_t(width) * height * 2, 0);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return;
    u8 head[18];
    std::vector<u8> rows(size_t(width) * height * 3);
    // Accepts only uncompressed true-colour TGA. Byte 0 is the length of an optional text between
    // the 18-byte header and the pixels, so the seek has to skip it.
    const bool ok = std::fread(head, 1, 18, f) == 18 && head[2] == 2 && head[16] == 24 &&
                    (head[12] | head[13] << 8) == width && (head[14] | head[15] << 8) == height &&
                    std::fseek(f, 18 + head[0], SEEK_SET) == 0 &&
                    std::fread(rows.data(), 1, rows.size(), f) == rows.size();
    std::fclose(f);
    if (!ok) return;
    for (size_t i = 0; i < size_t(width) * height; i++) {
        // TGA stores blue first. Each channel is scaled to its 5 or 6 bits: red 255, green 128,
        // blue 0 become 31, 31 and 0, packed as 0xFBE0 and stored low byte first.
        const u32 b = rows[3 * i], g = rows[3 * i + 1], r = rows[3 * i + 2];
        const u16 p = u16((r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255));
        frame[2 * i] = u8(p);
        frame[2 * i + 1] = u8(p >> 8);
    }
}

// Writes the low byte first whatever the host's byte order; the vector must already reach past at
// + 3.
void put32(std::vector<u8>& h, size_t at, u32 v) {
    for (int i = 0; i < 4; i++)
        h[at + i] = u8(v >> (8 * i));
}
void put16(std::vector<u8>& h, size_t at, u32 v) {
    h[at] = u8(v);
    h[at + 1] = u8(v >> 8);
}
void putTag(std::vector<u8>& h, size_t at, const char* tag) {
    std::memcpy(h.data() + at, tag, 4);
}

} // namespace

// Offsets count from the start of the file, and fields not set here stay zero. The sizes are
// constants because the header leaves before the length of the recording is known. They must agree
// with the offsets: the list whose content starts at 20 has 290 bytes and ends at 310, where the
// next LIST tag stands.
std::vector<u8> buildVideoLogHeader(u32 width, u32 height, u32 rate, u32 channels, u32 bits) {
    std::vector<u8> h(kVideoLogHeaderBytes, 0);
    putTag(h, 0, "RIFF");
    put32(h, 4, 314);
    putTag(h, 8, "AVI ");
    putTag(h, 12, "LIST");
    put32(h, 16, 290);
    putTag(h, 20, "hdrl");
    putTag(h, 24, "avih");
    put32(h, 28, 48);
    put32(h, 56, 2);
    putTag(h, 80, "LIST");
    put32(h, 84, 116);
    putTag(h, 88, "strl");
    putTag(h, 92, "strh");
    put32(h, 96, 56);
    putTag(h, 100, "vids");
    put32(h, 120, 0x01000000);
    // The frame rate is this value divided by the scale before it: 0x3C000000 / 0x01000000 = 60.
    put32(h, 124, 0x3C000000);
    putTag(h, 156, "strf");
    put32(h, 160, 40);
    put32(h, 168, width);
    put32(h, 172, height);
    put32(h, 180, 0x42475210);
    putTag(h, 204, "LIST");
    put32(h, 208, 98);
    putTag(h, 212, "strl");
    putTag(h, 216, "strh");
    put32(h, 220, 60);
    putTag(h, 224, "auds");
    put32(h, 248, 1);
    put32(h, 252, rate);
    put32(h, 264, 0x100000);
    put32(h, 272, channels * bits / 8);
    putTag(h, 284, "strf");
    put32(h, 288, 18);
    put16(h, 292, 1);
    put16(h, 294, channels);
    put32(h, 296, rate);
    // Bytes per second: 44100 * 2 * 16 / 8 = 176400 for 16-bit stereo.
    put32(h, 300, rate * channels * bits / 8);
    put16(h, 304, channels * bits / 8);
    put16(h, 306, bits);
    putTag(h, 310, "LIST");
    put32(h, 314, 4);
    putTag(h, 318, "movi");
    return h;
}

void setEncoderCommandLine(const char* text) {
    if (text && *text) encoderCommandLine = text;
}

// encoderCommandLine is then taken as the name of the file to write. Call this before the first
// chunk, or a pipe already open would be closed with fclose.
void useFileForEncoderOutput() {
    encoderOpenFn = openFileForWriting;
    encoderCloseFn = std::fclose;
}

void installEncoderProgressHooks(void (*audio)(const char*), void (*video)(const char*)) {
    encoderProgressFns[0] = audio;
    encoderProgressFns[1] = video;
}

void logVideoToEncoder(int width, int height, const u8* pixels) {
    if (!videoFormat.known) {
        videoFormat.known = true;
        videoFormat.width = u32(width);
        videoFormat.height = u32(height);
        // The format has to be stored before this call, which checks it, and the flush has to come
        // before this frame is written so that older sound stays ahead of it.
        flushEncoderBacklog();
    }
    report(1, "V: %.2lf s, %u f", 1.0 / 60);
    const u32 n = u32(width) * u32(height) * 2;
    if (audioFormat.known) {
        writeChunk("00dc", pixels, n);
    } else {
        appendToBacklog(videoBacklog, pixels, n, n, "video", "sound");
        std::fprintf(stderr, "Buffering %u bytes of video\n", n);
    }
}

void logAudioToEncoder(int rate, int bits, int channels, const u8* data, int samples) {
    if (!audioFormat.known) {
        audioFormat.known = true;
        audioFormat.rate = u32(rate);
        audioFormat.channels = u32(channels);
        audioFormat.bits = u32(bits);
        flushEncoderBacklog();
    }
    if (rate > 0) report(0, "A: %.2lf s, %u f", double(samples) / rate);
    // samples counts per channel: 735 samples of 16-bit stereo make 735 * 16 / 8 * 2 = 2940 bytes.
    const u32 n = u32(samples) * u32(bits) / 8 * u32(channels);
    if (videoFormat.known) {
        writeChunk("01wb", data, n);
    } else {
        appendToBacklog(audioBacklog, data, n, std::max<u32>(1, u32(bits) / 8 * u32(channels)),
                        "sound", "video");
        std::fprintf(stderr, "Buffering %u bytes of audio\n", n);
    }
}

void logVideoFrame(int width, int height, const u16* pixels) {
    if (videoLogMode < 2 || width <= 0 || height <= 0) return;
    if (logoPending) {
        logoPending = false;
        const char* name = logoName(width, height);
        std::vector<u8> frame;
        // Sixty frames make one second, matched by the second of silence in logAudioBlock(), so
        // picture and sound stay in step. The mode is tested again for each frame because a failed
        // write sets it to 0.
        for (int f = 0; f < 60 && videoLogMode >= 2; f++) {
            readLogoFrame(videoLogLogoFolder + "/" + name + "_f" + std::to_string(f) + ".tga",
                          width, height, frame);
            // Logo frames do not count as progress.
            auto hook = encoderProgressFns[1];
            encoderProgressFns[1] = nullptr;
            logVideoToEncoder(width, height, frame.data());
            encoderProgressFns[1] = hook;
        }
    }
    if (videoLogMode < 2) return;
    logVideoToEncoder(width, height, reinterpret_cast<const u8*>(pixels));
}

void logAudioBlock(int rate, int bits, int channels, int samples) {
    if (videoLogMode < 2) return;
    if (silencePending) {
        silencePending = false;
        if (rate != 0) {
            // One second of zero samples, 176400 bytes for 16-bit stereo at 44100 Hz.
            const std::vector<u8> silence(size_t(rate) * bits / 8 * channels, 0);
            logAudioToEncoder(rate, bits, channels, silence.data(), rate);
        }
    }
    if (videoLogMode < 2) return;
    // The block never reaches past the output buffer.
    const int most = int(sizeof soundOutputBuffer) / std::max(1, bits / 8 * channels);
    logAudioToEncoder(rate, bits, channels, reinterpret_cast<const u8*>(soundOutputBuffer),
                      std::min(samples, most));
}

// Keeps the formats and the pending flags, so a chunk logged afterwards opens the output anew with
// a header but without logo or silence.
void closeEncoderPipe() {
    if (output) encoderCloseFn(output);
    output = nullptr;
    videoBacklog = Backlog();
    audioBacklog = Backlog();
}

void resetVideoLog() {
    // Has to come first: the stream must be closed by the function that matches its opening,
    // before encoderCloseFn goes back to pclose.
    closeEncoderPipe();
    encoderCommandLine = kDefaultEncoderCommandLine;
    encoderOpenFn = popen;
    encoderCloseFn = pclose;
    videoLogMode = 0;
    outputFailed = false;
    videoFormat = VideoFormat();
    audioFormat = AudioFormat();
    silencePending = logoPending = true;
    progressSeconds[0] = progressSeconds[1] = 0;
    progressChunks[0] = progressChunks[1] = 0;
    encoderProgressFns[0] = encoderProgressFns[1] = nullptr;
}
