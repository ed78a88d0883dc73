// The AVI writer's compressed codecs, from the system's codec library.
#include <cstring>

#include "app/drivers/AVIWrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

struct CodecEntry {
    const char* name; // the encoder's name, as listed
    // A reference to exactly five characters, four letters and the terminator, because that is
    // what fourCc takes; a code of another length does not compile.
    const char (&fourcc)[5];
};

// Intra-frame encoders only: every chunk is a key frame, as the split rule expects.
constexpr CodecEntry kCodecs[] = {
    {"ffv1", "FFV1"},
    {"huffyuv", "HFYU"},
    {"mjpeg", "MJPG"},
    {"mpeg4", "FMP4"},
};

// The outer loop runs over the wanted formats, so their order decides and not the encoder's: one
// that lists RGB24 before BGR0 still gets BGR0. RGB comes first because it avoids a conversion to
// YUV. An encoder with none of the three gets the first format it lists, and one without a list
// gets YUV420P.
AVPixelFormat pickPixelFormat(const AVCodec* codec) {
    const AVPixelFormat* formats = codec->pix_fmts;
    if (!formats) return AV_PIX_FMT_YUV420P;
    for (AVPixelFormat wanted : {AV_PIX_FMT_BGR0, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24})
        for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; f++)
            if (*f == wanted) return wanted;
    return formats[0];
}

class LibavCodec : public AviVideoCodec {
public:
    // Also cleans up after an open that stopped halfway: the pointers start as null, and these
    // library calls accept null.
    ~LibavCodec() override {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
        sws_freeContext(scaler_);
    }

    bool open(const CodecEntry& entry, int width, int height, int frameRate) {
        fourcc_ = fourCc(entry.fourcc);
        const AVCodec* codec = avcodec_find_encoder_by_name(entry.name);
        if (!codec || width <= 0 || height <= 0) return false;
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!context_ || !frame_ || !packet_) return false;
        context_->width = width;
        context_->height = height;
        context_->time_base = {1, frameRate};
        context_->framerate = {frameRate, 1};
        // With no frame depending on another and none reordered, a new part of the recording can
        // begin at whichever frame the split falls on.
        context_->gop_size = 1;
        context_->max_b_frames = 0;
        context_->pix_fmt = pickPixelFormat(codec);
        context_->bit_rate = 4000000;
        // Frame threading would hold packets back for several frames, and encode would then return
        // empty results at the start.
        context_->thread_count = 1;
        if (avcodec_open2(context_, codec, nullptr) < 0) return false;
        // The encoder fills its extra data while it opens, so the copy has to come after
        // avcodec_open2.
        if (context_->extradata && context_->extradata_size > 0)
            extra_.assign(context_->extradata, context_->extradata + context_->extradata_size);
        // av_frame_get_buffer works out the planes from these three fields, so they must be set
        // before it.
        frame_->format = context_->pix_fmt;
        frame_->width = width;
        frame_->height = height;
        if (av_frame_get_buffer(frame_, 0) < 0) return false;
        scaler_ = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, context_->pix_fmt,
                                 SWS_POINT, nullptr, nullptr, nullptr);
        width_ = width;
        height_ = height;
        return scaler_ != nullptr;
    }

    u32 compression() const override { return fourcc_; }
    u32 handler() const override { return fourcc_; }
    const std::vector<u8>& extraData() const override { return extra_; }

    bool encode(const u8* bits, std::vector<u8>& out, bool& keyFrame) override {
        out.clear();
        keyFrame = false;
        // The encoder may still hold a reference to the last frame's buffer; this gives the scaler
        // a buffer of its own instead of overwriting that one.
        if (av_frame_make_writable(frame_) < 0) return false;
        // The capture rows run bottom-up: start at the last row with a negative stride.
        const int stride = (width_ * 3 + 3) & ~3;
        // Rows are padded to a multiple of 4 bytes: a width of 241 gives 723 bytes and a stride of
        // 724. At 240 x 160 the stride is 720, and the top row starts at byte 159 * 720 = 114480.
        const u8* source[1] = {bits + size_t(height_ - 1) * stride};
        const int strides[1] = {-stride};
        sws_scale(scaler_, source, strides, 0, height_, frame_->data, frame_->linesize);
        // Counted in units of 1/frameRate second, so at 60 frames a second the value 60 stands for
        // one second.
        frame_->pts = pts_++;
        if (avcodec_send_frame(context_, frame_) < 0) return false;
        // Takes every packet that is ready and joins them into one chunk. EAGAIN means the encoder
        // wants another frame first; if nothing came out before it, the result is empty but still
        // a success.
        for (;;) {
            const int r = avcodec_receive_packet(context_, packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
            if (r < 0) return false;
            out.insert(out.end(), packet_->data, packet_->data + packet_->size);
            keyFrame = keyFrame || (packet_->flags & AV_PKT_FLAG_KEY);
            av_packet_unref(packet_);
        }
        return true;
    }

private:
    u32 fourcc_ = 0;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::vector<u8> extra_;
    int width_ = 0, height_ = 0;
    s64 pts_ = 0;
};

} // namespace

std::vector<std::string> listAviCodecs() {
    std::vector<std::string> names{"Uncompressed"};
    for (const CodecEntry& e : kCodecs)
        if (avcodec_find_encoder_by_name(e.name)) names.emplace_back(e.name);
    return names;
}

std::unique_ptr<AviVideoCodec> makeAviCodec(const std::string& name, int width, int height,
                                            int frameRate) {
    av_log_set_level(AV_LOG_ERROR);
    for (const CodecEntry& e : kCodecs) {
        // "Uncompressed" is listed but has no entry in the table, so that name ends in null like
        // an unknown one.
        if (name != e.name) continue;
        auto codec = std::make_unique<LibavCodec>();
        if (!codec->open(e, width, height, frameRate)) return nullptr;
        return codec;
    }
    return nullptr;
}
