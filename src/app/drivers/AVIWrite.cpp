/*
 * Records video frames and sound blocks into AVI files, starting a new file when one grows past a
 * threshold. openAviFile writes a provisional header of fixed length, the append calls add chunks
 * behind it and note each in index_, and releaseAviStreams appends the index and rewrites the
 * header with the final counts. Once failed is set, the append calls refuse further data.
 * Positions and largest chunk sizes belong to one part; framesWritten and audioSamplesWritten run
 * on over all parts.
 */
#include "app/drivers/AVIWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "services/shell_services.h"

// While no chooser is installed, openAviFile records uncompressed.
AVIWrite::CodecChooser AVIWrite::chooseCodec = nullptr;

namespace {

// The header, its streams and a JUNK filler take the first bytes of a part; the "movi"
// list starts at a fixed place so the header can be rewritten in place when it closes.
constexpr long kMoviListOffset = 8192 - 12;
// The 12 bytes are the LIST tag, its size and the movi tag, so the first chunk starts at byte
// 8192.
constexpr long kMoviDataOffset = kMoviListOffset + 12;
constexpr u32 kIndexKeyFrame = 0x10;
constexpr u32 kAviHasIndex = 0x10;

// Collects little-endian RIFF data in memory, so sizes can be filled in before anything is
// written.
class ByteWriter {
public:
    std::vector<u8> bytes;
    void u32le(u32 v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back(u8(v >> (8 * i)));
    }
    void u16le(u16 v) {
        bytes.push_back(u8(v));
        bytes.push_back(u8(v >> 8));
    }
    // The array reference accepts only literals of exactly four characters.
    void tag(const char (&s)[5]) { u32le(fourCc(s)); }
    void raw(const void* data, size_t n) {
        const u8* p = static_cast<const u8*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    size_t size() const { return bytes.size(); }
    // Opens a chunk; closeChunk fills its size in.
    size_t openChunk(const char (&id)[5]) {
        tag(id);
        u32le(0);
        return bytes.size();
    }
    // start is the value openChunk returned, with the size field in the 4 bytes before it. The pad
    // byte is not counted: 5 bytes of data store the size 5 and take up 6. Inner chunks must be
    // closed before the one around them.
    void closeChunk(size_t start) {
        const u32 n = u32(bytes.size() - start);
        std::memcpy(bytes.data() + start - 4, &n, 4); // little-endian host
        if (n & 1) bytes.push_back(0);
    }
};

// Copies frames through unchanged; bits must hold at least frameBytes bytes.
class UncompressedCodec : public AviVideoCodec {
public:
    explicit UncompressedCodec(size_t frameBytes) : frameBytes_(frameBytes) {}
    u32 compression() const override { return 0; }
    u32 handler() const override { return fourCc("DIB "); }
    bool encode(const u8* bits, std::vector<u8>& out, bool& keyFrame) override {
        out.assign(bits, bits + frameBytes_);
        keyFrame = true;
        return true;
    }

private:
    size_t frameBytes_;
};

bool writeAll(std::FILE* f, const void* data, size_t n) {
    return n == 0 || std::fwrite(data, 1, n, f) == n;
}

} // namespace

// The list is static so that the returned reference stays valid.
const std::vector<u8>& AviVideoCodec::extraData() const {
    static const std::vector<u8> none;
    return none;
}

AVIWrite::~AVIWrite() {
    releaseAviStreams();
}

// Opens one part, either the first of a recording or, with continuing set, a follow-up that reuses
// the codec name and the running totals. The codec has to exist before the header is written, as
// the header asks it for its format data.
bool AVIWrite::openAviFile(const char* newPath) {
    // Probe without truncating: a cancelled codec choice must not cost an existing file.
    const bool existed = ::access(newPath, F_OK) == 0;
    const int probe = ::open(newPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (probe >= 0) ::close(probe);
    if (probe < 0) {
        showErrorBox(0, "AVI recording failed: file is read-only or already in use.");
        failed = true;
        return false;
    }
    if (!continuing) {
        codecName = chooseCodec ? chooseCodec() : "Uncompressed";
        if (codecName.empty()) {
            // The probe may have created the file; only then is it removed again.
            if (!existed) ::unlink(newPath);
            failed = true;
            return false;
        }
    }
    const int w = bitmapHeader.width, h = bitmapHeader.height;
    if (codecName == "Uncompressed")
        codec_ = std::make_unique<UncompressedCodec>(size_t(bitmapHeader.sizeImage));
    else
        codec_ = makeAviCodec(codecName, w, h, frameRate);
    if (!codec_) {
        failed = true;
        return false;
    }
    // This is the point where an existing file loses its contents.
    file_ = std::fopen(newPath, "wb");
    if (!file_) {
        failed = true;
        return false;
    }
    index_.clear();
    audioStream = false;
    largestVideoChunk_ = largestAudioChunk_ = 0;
    videoPosition = audioPosition = 0;
    partBytes = 0;
    if (!continuing) framesWritten = audioSamplesWritten = 0;
    path = std::string(newPath).substr(0, 259);
    // Both ends are given as the start of the data, which describes an empty movie. Writing the
    // header now reserves its space; the counts are still zero.
    if (!writeHeader(kMoviDataOffset, kMoviDataOffset) ||
        std::fseek(file_, kMoviDataOffset, SEEK_SET) != 0) {
        stopWithMessage("header");
        return false;
    }

    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot counts only behind the last slash, so "/a.b/clip" has no extension and "/a.b/clip.avi"
    // has ".avi".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    baseName = hasExtension ? path.substr(0, dot) : path;
    extension = hasExtension ? path.substr(dot) : std::string();
    return true;
}

// Builds the whole header in memory and writes it at the start of the file. moviEnd is the offset
// after the last data chunk, fileEnd the one after the index. It runs at opening and again at
// closing, and has the same length both times because the filler takes up the difference.
bool AVIWrite::writeHeader(long moviEnd, long fileEnd) {
    const bool withAudio = audioStream;
    const u32 frameBytes = bitmapHeader.sizeImage;
    const std::vector<u8>& extra = codec_->extraData();
    ByteWriter w;
    const size_t riff = w.openChunk("RIFF");
    w.tag("AVI ");
    const size_t hdrl = w.openChunk("LIST");
    w.tag("hdrl");
    const size_t avih = w.openChunk("avih");
    // Microseconds per frame: 1000000 / 60 gives 16666.
    w.u32le(u32(1000000 / (frameRate > 0 ? frameRate : 60)));
    w.u32le(frameBytes * u32(frameRate) + audioFormat.bytesPerSecond);
    w.u32le(0);
    w.u32le(kAviHasIndex);
    w.u32le(u32(videoPosition));
    w.u32le(0);
    w.u32le(withAudio ? 2 : 1);
    w.u32le(std::max(largestVideoChunk_, largestAudioChunk_) + 8);
    w.u32le(u32(bitmapHeader.width));
    w.u32le(u32(bitmapHeader.height));
    for (int i = 0; i < 4; i++)
        w.u32le(0);
    w.closeChunk(avih);

    const size_t vstrl = w.openChunk("LIST");
    w.tag("strl");
    const size_t vstrh = w.openChunk("strh");
    w.tag("vids");
    w.u32le(codec_->handler());
    w.u32le(0); // flags
    w.u32le(0); // priority, language
    w.u32le(0); // initial frames
    // Scale and rate: rate / scale is the number of frames per second.
    w.u32le(1);
    w.u32le(u32(frameRate));
    w.u32le(0);
    w.u32le(u32(videoPosition));
    w.u32le(largestVideoChunk_ ? largestVideoChunk_ : frameBytes);
    w.u32le(0xFFFFFFFFu);
    w.u32le(0);
    w.u16le(0);
    w.u16le(0);
    w.u16le(u16(bitmapHeader.width));
    w.u16le(u16(bitmapHeader.height));
    w.closeChunk(vstrh);
    const size_t vstrf = w.openChunk("strf");
    w.u32le(u32(40 + extra.size()));
    w.u32le(u32(bitmapHeader.width));
    w.u32le(u32(bitmapHeader.height));
    w.u16le(1);
    w.u16le(u16(codec_->bitCount()));
    w.u32le(codec_->compression());
    w.u32le(frameBytes);
    for (int i = 0; i < 4; i++)
        w.u32le(0);
    w.raw(extra.data(), extra.size());
    w.closeChunk(vstrf);
    w.closeChunk(vstrl);

    if (withAudio) {
        const size_t astrl = w.openChunk("LIST");
        w.tag("strl");
        const size_t astrh = w.openChunk("strh");
        w.tag("auds");
        w.u32le(0);
        w.u32le(0);
        w.u32le(0);
        w.u32le(1); // initial frames
        // The same pair for sound counts sample blocks: 176400 bytes per second over blocks of 4
        // bytes are 44100 per second.
        w.u32le(audioFormat.blockAlign);
        w.u32le(audioFormat.bytesPerSecond);
        w.u32le(0);
        w.u32le(u32(audioPosition));
        w.u32le(largestAudioChunk_);
        w.u32le(0xFFFFFFFFu);
        w.u32le(audioFormat.blockAlign);
        for (int i = 0; i < 4; i++)
            w.u16le(0);
        w.closeChunk(astrh);
        const size_t astrf = w.openChunk("strf");
        w.u16le(audioFormat.formatTag);
        w.u16le(audioFormat.channels);
        w.u32le(audioFormat.samplesPerSecond);
        w.u32le(audioFormat.bytesPerSecond);
        w.u16le(audioFormat.blockAlign);
        w.u16le(audioFormat.bitsPerSample);
        w.u16le(audioFormat.extraSize);
        w.closeChunk(astrf);
        w.closeChunk(astrl);
    }
    w.closeChunk(hdrl);
    // The filler needs 8 bytes for its own chunk header. A codec with very long extra data fails
    // here instead of running into the movie data.
    if (w.size() + 8 > size_t(kMoviListOffset)) return false;
    const size_t junk = w.openChunk("JUNK");
    // The chunks before it were padded to even lengths and the offset is even, so closeChunk adds
    // no byte and the list starts exactly at kMoviListOffset.
    w.bytes.resize(size_t(kMoviListOffset), 0);
    w.closeChunk(junk);

    // The RIFF size covers the whole file but for its own 8-byte head, so it cannot come from
    // closeChunk, which sees only the header.
    const u32 riffSize = u32(fileEnd - 8);
    std::memcpy(w.bytes.data() + riff - 4, &riffSize, 4);
    w.tag("LIST");
    // The size counts the movi tag: an empty movie ends at 8192, and 8192 - 8180 - 8 leaves 4.
    w.u32le(u32(moviEnd - kMoviListOffset - 8));
    w.tag("movi");
    return std::fseek(file_, 0, SEEK_SET) == 0 && writeAll(file_, w.bytes.data(), w.size());
}

bool AVIWrite::writeChunk(u32 id, const void* data, u32 size, bool keyFrame) {
    const long at = std::ftell(file_);
    const u8 head[8] = {u8(id),   u8(id >> 8),   u8(id >> 16),   u8(id >> 24),
                        u8(size), u8(size >> 8), u8(size >> 16), u8(size >> 24)};
    static const u8 pad = 0;
    if (at < 0 || !writeAll(file_, head, 8) || !writeAll(file_, data, size) ||
        ((size & 1) && !writeAll(file_, &pad, 1)))
        return false;
    // Offsets count from the movi tag, so the first chunk has offset 4. The entry is added only
    // after the complete chunk was written, which keeps half-written chunks out of the index.
    index_.push_back({id, keyFrame ? kIndexKeyFrame : 0, u32(at - (kMoviListOffset + 8)), size});
    // Counts the chunk as stored: 5 bytes of data add 5 + 8 + 1 = 14.
    partBytes += s64(size) + 8 + (size & 1);
    return true;
}

void AVIWrite::stopWithMessage(const char* what) {
    // Set before the release below, which then does not report a second error for the same
    // recording.
    failed = true;
    showErrorBox(0, "AVI recording stopped: could not write the %s of %s (%s).", what, path.c_str(),
                 std::strerror(errno ? errno : EIO));
    // Whatever reached the file stays a playable part; earlier parts are already closed.
    releaseAviStreams();
}

// Encodes one picture and appends it. The return value is also false when the frame was written
// but opening the next part failed.
bool AVIWrite::appendVideoFrame(const void* bits) {
    if (failed || !file_) return false;
    bool key = true;
    if (!codec_->encode(static_cast<const u8*>(bits), encoded_, key)) {
        stopWithMessage("video");
        return false;
    }
    // By AVI convention "db" marks an uncompressed picture and "dc" a compressed one.
    const u32 id = codec_->compression() == 0 ? fourCc("00db") : fourCc("00dc");
    if (!writeChunk(id, encoded_.data(), u32(encoded_.size()), key)) {
        stopWithMessage("video");
        return false;
    }
    largestVideoChunk_ = std::max(largestVideoChunk_, u32(encoded_.size()));
    videoPosition++;
    framesWritten++;
    // The size is looked at once every 60 frames, so a part can pass the threshold by up to that
    // much data before it is split.
    if (videoPosition % 60 == 0 && partBytes > splitThresholdBytes) return startNextSegment();
    return true;
}

// Writes nothing itself; the sound stream enters the file when the header is rewritten at closing.
// openAviFile clears audioStream, so this call belongs after it.
void AVIWrite::createAudioStream(const WaveFormat& format) {
    audioFormat = format;
    audioStream = true;
}

bool AVIWrite::appendAudioBytes(const void* data, int bytes) {
    if (failed || !file_ || bytes < 0) return false;
    // Counts whole blocks: 4096 bytes in blocks of 4 are 1024. A zero blockAlign gives 0 instead
    // of a division by zero.
    const int samples = audioFormat.blockAlign ? bytes / audioFormat.blockAlign : 0;
    if (!writeChunk(fourCc("01wb"), data, u32(bytes), true)) {
        stopWithMessage("sound");
        return false;
    }
    largestAudioChunk_ = std::max(largestAudioChunk_, u32(bytes));
    audioPosition += samples;
    audioSamplesWritten += samples;
    return true;
}

// With partNumber 0, "clip.avi" is followed by "clip_part2.avi" and then "clip_part3.avi".
// openAviFile replaces baseName and extension with those of the new part, hence the saved copies;
// without them the third name would grow out of the second.
bool AVIWrite::startNextSegment() {
    const std::string firstBase = baseName, firstExtension = extension;
    const std::string name = firstBase + "_part" + std::to_string(partNumber + 2) + firstExtension;
    partNumber++;
    releaseAviStreams();
    continuing = true;
    const bool ok = openAviFile(name.c_str());
    continuing = false;
    // Later parts are named from the first part's name too.
    baseName = firstBase;
    extension = firstExtension;
    return ok;
}

// Finishes the part and may be called repeatedly, since a null file_ returns at once. The index
// goes behind the last chunk first, because the header needs the resulting file length. codec_ is
// released only after writeHeader has used it.
void AVIWrite::releaseAviStreams() {
    if (!file_) return;
    bool ok = std::fseek(file_, 0, SEEK_END) == 0;
    const long moviEnd = std::ftell(file_);
    ok = ok && moviEnd >= kMoviDataOffset;
    ByteWriter idx;
    const size_t start = idx.openChunk("idx1");
    for (const IndexEntry& e : index_) {
        idx.u32le(e.id);
        idx.u32le(e.flags);
        idx.u32le(e.offset);
        idx.u32le(e.size);
    }
    idx.closeChunk(start);
    ok = ok && writeAll(file_, idx.bytes.data(), idx.size());
    ok = ok && writeHeader(moviEnd, moviEnd + long(idx.size()));
    // Buffered data may reach the disk only here, so a failed close counts as a failed write.
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    codec_.reset();
    if (!ok && !failed) {
        failed = true;
        showErrorBox(0, "AVI recording stopped: could not finish %s.", path.c_str());
    }
}
