#include "compat/media/media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace media {

const int kErrorStreamNotFound = AVERROR_STREAM_NOT_FOUND;
const int kErrorInvalidData = AVERROR_INVALIDDATA;

namespace {

constexpr AVRational kHundredNs{1, 10000000};

// Only these protocols may be opened; nested opens (playlists, redirects)
// inherit the list.
constexpr const char* kProtocols = "file,http,https,tcp,tls";

// Frames wider or taller than this (8K and more) count as of unknown size.
constexpr int kMaxSide = 8192;

AVCodecContext* OpenDecoder(const AVStream* stream, int* error)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        *error = AVERROR_DECODER_NOT_FOUND;
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    if (result >= 0) {
        // One thread: frames come out in the order they went in, at once.
        context->thread_count = 1;
        context->pkt_timebase = stream->time_base;
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        avcodec_free_context(&context);
        *error = result;
        return nullptr;
    }
    return context;
}

int64_t FrameDuration(const AVFrame* frame)
{
#if LIBAVUTIL_VERSION_MAJOR >= 58
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

}  // namespace

// ---- Sample

Sample::~Sample() { av_frame_free(&frame_); }

bool Sample::Contiguous(const uint8_t** bytes, size_t* length)
{
    if (frame_ != nullptr && !converted_) {
        converted_ = true;
        const bool ok = owner_ != nullptr && owner_->ConvertVideo(frame_, &bytes_);
        av_frame_free(&frame_);
        if (!ok) bytes_.clear();
    }
    *bytes = bytes_.data();
    *length = bytes_.size();
    return frame_ == nullptr && (!converted_ || !bytes_.empty());
}

// ---- Reader

Reader::~Reader()
{
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&videoCodec_);
    avcodec_free_context(&audioCodec_);
    avformat_close_input(&format_);
}

std::unique_ptr<Reader> Reader::Open(const char* url, OpenStep* step, int* error)
{
    av_log_set_level(AV_LOG_FATAL);
    *step = OpenStep::None;
    *error = 0;
    std::unique_ptr<Reader> reader(new Reader());
    reader->format_ = avformat_alloc_context();
    if (reader->format_ == nullptr) {
        *step = OpenStep::Context;
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    int result = avformat_open_input(&reader->format_, url != nullptr ? url : "", nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        // The context is freed by the failed open.
        reader->format_ = nullptr;
        *step = OpenStep::Source;
        *error = result;
        return nullptr;
    }
    result = avformat_find_stream_info(reader->format_, nullptr);
    if (result < 0) {
        *step = OpenStep::StreamInfo;
        *error = result;
        return nullptr;
    }
    for (unsigned i = 0; i < reader->format_->nb_streams; ++i) {
        const AVStream* stream = reader->format_->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && reader->video_ < 0 && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            reader->video_ = int32_t(i);
        else if (type == AVMEDIA_TYPE_AUDIO && reader->audio_ < 0)
            reader->audio_ = int32_t(i);
    }
    if (reader->video_ >= 0) {
        const AVStream* stream = reader->format_->streams[reader->video_];
        reader->videoCodec_ = OpenDecoder(stream, error);
        if (reader->videoCodec_ == nullptr) {
            *step = OpenStep::Decoder;
            return nullptr;
        }
        if (stream->codecpar->width > 0 && stream->codecpar->height > 0 && stream->codecpar->width <= kMaxSide &&
            stream->codecpar->height <= kMaxSide) {
            reader->width_ = stream->codecpar->width;
            reader->height_ = stream->codecpar->height;
        }
    }
    if (reader->audio_ >= 0) {
        reader->audioCodec_ = OpenDecoder(reader->format_->streams[reader->audio_], error);
        if (reader->audioCodec_ == nullptr) {
            *step = OpenStep::Decoder;
            return nullptr;
        }
    }
    reader->frame_ = av_frame_alloc();
    reader->packet_ = av_packet_alloc();
    if (reader->frame_ == nullptr || reader->packet_ == nullptr) {
        *step = OpenStep::Context;
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    return reader;
}

int64_t Reader::Duration() const
{
    if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) return 0;
    return av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, kHundredNs);
}

bool Reader::CanSeek() const { return format_->pb != nullptr && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0; }

int32_t Reader::StreamCount() const { return int32_t(format_->nb_streams); }

StreamKind Reader::Kind(int32_t stream) const
{
    if (stream < 0 || stream >= StreamCount()) return StreamKind::Other;
    switch (format_->streams[stream]->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return StreamKind::Video;
    case AVMEDIA_TYPE_AUDIO: return StreamKind::Audio;
    default: return StreamKind::Other;
    }
}

void Reader::FrameSize(int32_t* width, int32_t* height) const
{
    *width = width_;
    *height = height_;
}

int Reader::SetAudioOutput(AudioFormat* format)
{
    if (audioCodec_ == nullptr) return AVERROR_STREAM_NOT_FOUND;
    AVChannelLayout in{};
    if (av_channel_layout_check(&audioCodec_->ch_layout) && audioCodec_->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&in, &audioCodec_->ch_layout);
    else
        av_channel_layout_default(&in, audioCodec_->ch_layout.nb_channels);
    const int32_t inRate = audioCodec_->sample_rate;
    AVChannelLayout out{};
    av_channel_layout_default(&out, in.nb_channels == 1 ? 1 : 2);
    const int32_t outRate = inRate >= 8000 && inRate <= 48000 ? inRate : 48000;
    swr_free(&resampler_);
    int result = inRate > 0 && in.nb_channels > 0
                     ? swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, outRate, &in, audioCodec_->sample_fmt,
                                           inRate, 0, nullptr)
                     : AVERROR_INVALIDDATA;
    if (result >= 0) result = swr_init(resampler_);
    av_channel_layout_uninit(&in);
    if (result < 0) {
        swr_free(&resampler_);
        av_channel_layout_uninit(&out);
        return result;
    }
    audioOut_.channels = out.nb_channels;
    audioOut_.rate = outRate;
    audioOut_.bitsPerSample = 16;
    av_channel_layout_uninit(&out);
    *format = audioOut_;
    return 0;
}

int64_t Reader::ToTime(int32_t stream, int64_t stamp) const
{
    const AVStream* s = format_->streams[stream];
    const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    return av_rescale_q(stamp - start, s->time_base, kHundredNs);
}

int Reader::ReceiveFrom(int32_t stream, std::unique_ptr<Sample>* sample)
{
    AVCodecContext* codec = stream == video_ ? videoCodec_ : audioCodec_;
    const int result = avcodec_receive_frame(codec, frame_);
    if (result < 0) return result;
    std::unique_ptr<Sample> made(new Sample());
    made->owner_ = this;
    made->stream = stream;
    int64_t& next = stream == video_ ? nextVideoTime_ : nextAudioTime_;
    made->time = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? ToTime(stream, frame_->best_effort_timestamp) : next;
    const AVStream* s = format_->streams[stream];
    if (stream == video_) {
        const int64_t own = FrameDuration(frame_);
        AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
        if (own > 0)
            made->duration = av_rescale_q(own, s->time_base, kHundredNs);
        else if (rate.num > 0 && rate.den > 0)
            made->duration = av_rescale_q(1, av_inv_q(rate), kHundredNs);
        made->frame_ = av_frame_clone(frame_);
        if (made->frame_ == nullptr) made->converted_ = true;  // nothing to convert: an empty sample
    } else {
        if (frame_->sample_rate > 0)
            made->duration = av_rescale_q(frame_->nb_samples, AVRational{1, frame_->sample_rate}, kHundredNs);
        if (resampler_ != nullptr && frame_->nb_samples > 0) {
            const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
            if (room > 0) {
                const size_t frameBytes = size_t(audioOut_.channels) * 2;
                made->bytes_.resize(size_t(room) * frameBytes);
                uint8_t* out[1] = {made->bytes_.data()};
                const int written = swr_convert(resampler_, out, room,
                                                const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
                made->bytes_.resize(written > 0 ? size_t(written) * frameBytes : 0);
            }
        }
    }
    next = made->time + made->duration;
    av_frame_unref(frame_);
    *sample = std::move(made);
    return 0;
}

int Reader::ReadSample(int32_t* stream, uint32_t* flags, int64_t* time, std::unique_ptr<Sample>* sample)
{
    *flags = 0;
    *stream = -1;
    *time = 0;
    sample->reset();
    for (;;) {
        if (pending_ >= 0) {
            const int32_t from = pending_;
            const int result = ReceiveFrom(from, sample);
            if (result == 0) {
                *stream = from;
                *time = (*sample)->time;
                return 0;
            }
            // Needs more input, or a frame that would not decode: go on with
            // the next packet.
            pending_ = -1;
            if (result == AVERROR(ENOMEM)) return result;
            continue;
        }
        if (!fileEnded_) {
            const int result = av_read_frame(format_, packet_);
            if (result == AVERROR(EAGAIN)) return result;
            if (result < 0) {
                // End of the file, or a truncated or broken one: what was read
                // plays out, then the video ends.
                fileEnded_ = true;
                if (videoCodec_ != nullptr) avcodec_send_packet(videoCodec_, nullptr);
                if (audioCodec_ != nullptr) avcodec_send_packet(audioCodec_, nullptr);
                continue;
            }
            const int32_t index = packet_->stream_index;
            AVCodecContext* codec = index == video_ ? videoCodec_ : index == audio_ ? audioCodec_ : nullptr;
            if (codec != nullptr && avcodec_send_packet(codec, packet_) >= 0) pending_ = index;
            av_packet_unref(packet_);
            continue;
        }
        // Draining the decoders after the end of the file.
        if (videoCodec_ != nullptr && !videoEnded_) {
            const int result = ReceiveFrom(video_, sample);
            if (result == 0) {
                *stream = video_;
                *time = (*sample)->time;
                return 0;
            }
            videoEnded_ = true;
            continue;
        }
        if (audioCodec_ != nullptr && !audioEnded_) {
            const int result = ReceiveFrom(audio_, sample);
            if (result == 0) {
                *stream = audio_;
                *time = (*sample)->time;
                return 0;
            }
            audioEnded_ = true;
            continue;
        }
        *flags = kEndOfStream;
        return 0;
    }
}

int Reader::SetPosition(int64_t time)
{
    const int64_t target = av_rescale_q(time, kHundredNs, AVRational{1, AV_TIME_BASE});
    // The nearest position at or before the target; frames before the
    // target that come out are the caller's to skip.
    const int result = avformat_seek_file(format_, -1, INT64_MIN, target, target, 0);
    if (result < 0) return result;
    if (videoCodec_ != nullptr) avcodec_flush_buffers(videoCodec_);
    if (audioCodec_ != nullptr) avcodec_flush_buffers(audioCodec_);
    if (resampler_ != nullptr) swr_init(resampler_);
    pending_ = -1;
    fileEnded_ = videoEnded_ = audioEnded_ = false;
    nextVideoTime_ = nextAudioTime_ = time;
    return 0;
}

bool Reader::ConvertVideo(AVFrame* frame, std::vector<uint8_t>* out)
{
    if (width_ <= 0 || height_ <= 0 || frame->width <= 0 || frame->height <= 0) return false;
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, AVPixelFormat(frame->format), width_, height_,
                                   AV_PIX_FMT_RGB0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) return false;
    const int stride = Stride();
    out->assign(size_t(stride) * size_t(height_), 0);
    uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    const int rows = sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return rows > 0;
}

}  // namespace media
