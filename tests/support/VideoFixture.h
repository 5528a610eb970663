#pragma once
// Small Matroska videos for the player's tests and the fuzz seeds, encoded
// with libavformat and libavcodec: FFV1 frames of 64 x 48 pixels in an RGB
// pixel format at 10 frames a second, each frame its own colours, and
// optionally a 16-bit stereo PCM sound track at 22050 Hz in blocks of one
// frame's length (2205 sample frames, 8820 bytes).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace video_fixture {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kRate = 22050;
constexpr int kBlockFrames = kRate / 10;

// Frame n's pixel (x, y) as red, green, blue.
inline void Pixel(int n, int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t((40 * n + 10) ^ x);
    rgb[1] = uint8_t((255 - 30 * n) ^ y);
    rgb[2] = uint8_t(n * 77 + x + y);
}

// Frame n as the player hands it out: rows of red, green, blue, 255.
inline std::vector<uint8_t> ExpectedFrame(int n)
{
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &out[(size_t(y) * kWidth + x) * 4];
            Pixel(n, x, y, p);
            p[3] = 255;
        }
    return out;
}

// The sound track's bytes: interleaved little-endian 16-bit samples.
inline std::vector<uint8_t> Sound(int frames)
{
    std::vector<uint8_t> bytes;
    const int samples = frames * kBlockFrames;
    bytes.reserve(size_t(samples) * 4);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < 2; ++c) {
            const uint16_t v = uint16_t(i * 37 + c * 1000);
            bytes.push_back(uint8_t(v & 0xFF));
            bytes.push_back(uint8_t(v >> 8));
        }
    return bytes;
}

namespace detail {

inline bool Drain(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ok = false;
            break;
        }
        // Each frame lasts one tick of its time base (the encoder leaves it unset).
        if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0) ok = false;
    }
    av_packet_free(&packet);
    return ok;
}

inline AVCodecContext* OpenEncoder(AVFormatContext* out, AVCodecID id, bool video, AVStream** stream)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (video) {
        c->width = kWidth;
        c->height = kHeight;
        c->pix_fmt = AV_PIX_FMT_BGR0;
        c->time_base = AVRational{1, 10};
        c->framerate = AVRational{10, 1};
        c->gop_size = 1;  // every frame a key frame: seeks land on the frame asked for
    } else {
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = kRate;
        av_channel_layout_default(&c->ch_layout, 2);
        c->time_base = AVRational{1, kRate};
    }
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return nullptr;
    }
    *stream = avformat_new_stream(out, nullptr);
    (*stream)->time_base = c->time_base;
    avcodec_parameters_from_context((*stream)->codecpar, c);
    return c;
}

}  // namespace detail

// Writes `frames` frames (none: a sound-only file) and, with `sound`, the
// sound track of Sound(frames). False when any step fails.
inline bool Write(const std::string& path, int frames, bool sound, bool video = true)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVCodecContext* v = video ? detail::OpenEncoder(out, AV_CODEC_ID_FFV1, true, &videoStream) : nullptr;
    AVCodecContext* a = sound ? detail::OpenEncoder(out, AV_CODEC_ID_PCM_S16LE, false, &audioStream) : nullptr;
    bool ok = (!video || v != nullptr) && (!sound || a != nullptr);
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    const std::vector<uint8_t> pcm = Sound(frames);
    AVFrame* frame = av_frame_alloc();
    for (int n = 0; ok && n < frames; ++n) {
        if (v != nullptr) {
            av_frame_unref(frame);
            frame->format = AV_PIX_FMT_BGR0;
            frame->width = kWidth;
            frame->height = kHeight;
            ok = av_frame_get_buffer(frame, 0) >= 0;
            for (int y = 0; ok && y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t rgb[3];
                    Pixel(n, x, y, rgb);
                    uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 4;
                    p[0] = rgb[2];
                    p[1] = rgb[1];
                    p[2] = rgb[0];
                    p[3] = 0;
                }
            frame->pts = n;
            ok = ok && detail::Drain(out, v, videoStream, frame);
        }
        if (a != nullptr) {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = kRate;
            av_channel_layout_default(&frame->ch_layout, 2);
            frame->nb_samples = kBlockFrames;
            ok = ok && av_frame_get_buffer(frame, 0) >= 0;
            if (ok) std::copy_n(&pcm[size_t(n) * kBlockFrames * 4], size_t(kBlockFrames) * 4, frame->data[0]);
            frame->pts = int64_t(n) * kBlockFrames;
            ok = ok && detail::Drain(out, a, audioStream, frame);
        }
    }
    if (ok && v != nullptr) ok = detail::Drain(out, v, videoStream, nullptr);
    if (ok && a != nullptr) ok = detail::Drain(out, a, audioStream, nullptr);
    if (ok) ok = av_write_trailer(out) >= 0;
    av_frame_free(&frame);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    if (out->pb != nullptr) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

}  // namespace video_fixture
