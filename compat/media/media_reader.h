#pragma once
// Our own small media reader over FFmpeg (libavformat, libavcodec, libswscale,
// libswresample), shaped like the desktop source reader the video player is
// written against: open a file or an address, ask for its duration, whether it
// can seek and what its streams are, then read decoded samples one at a time
// from whichever stream comes next in the file, and move the read position.
//
// Only the first video stream and the first audio stream are decoded; packets
// of other streams are skipped. Video samples are converted on request into
// rows of red, green, blue and one unused byte at the size the video had when
// it was opened (a stride of width x 4, no gap). Sound samples are resampled at
// read time into interleaved 16-bit signed PCM, mono when the source has one
// channel and stereo otherwise, at the source rate when it lies in 8..48 kHz
// and at 48 kHz otherwise.
//
// Only the "file", "http" and "https" protocols (and the "tcp" and "tls"
// transports under them) may be opened: any other protocol prefix of the text
// (pipes, concatenation, sub-files, ...) fails as an unknown source.
//
// Times are in 100-nanosecond units. Failures are FFmpeg's negative error
// codes. One reader is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace media {

// The step of Reader::Open that failed.
enum class OpenStep {
    None,
    Context,     // the demuxer context could not be made
    Source,      // nothing could be opened at that name, or its format is unknown
    StreamInfo,  // the streams could not be read
    Decoder,     // no decoder, or it would not open, for the first video or audio stream
};

// Error codes the player reports for its own checks.
extern const int kErrorStreamNotFound;
extern const int kErrorInvalidData;

// ReadSample flags.
constexpr uint32_t kEndOfStream = 0x2;

enum class StreamKind { Video, Audio, Other };

class Reader;

// One decoded sample. A video sample needs its reader alive to be converted.
class Sample {
public:
    ~Sample();
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    int32_t stream = -1;
    int64_t time = 0;
    // 0 when the file gives no duration and none can be derived.
    int64_t duration = 0;

    // The sample's bytes in its output form (see the header's comment); for
    // video the conversion runs on the first call. False when it fails.
    bool Contiguous(const uint8_t** bytes, size_t* length);

private:
    friend class Reader;
    Sample() = default;
    Reader* owner_ = nullptr;
    AVFrame* frame_ = nullptr;  // video, until converted
    std::vector<uint8_t> bytes_;
    bool converted_ = false;
};

// The output form of the sound track.
struct AudioFormat {
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t bitsPerSample = 16;
};

class Reader {
public:
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Null on failure, with the failed step and its error code.
    static std::unique_ptr<Reader> Open(const char* url, OpenStep* step, int* error);

    // 100-ns units; 0 when the container does not say.
    int64_t Duration() const;
    bool CanSeek() const;
    int32_t StreamCount() const;
    StreamKind Kind(int32_t stream) const;
    // -1 when the file has none.
    int32_t VideoStream() const { return video_; }
    int32_t AudioStream() const { return audio_; }

    // The video's frame size; 0 x 0 when unknown.
    void FrameSize(int32_t* width, int32_t* height) const;
    int32_t Stride() const { return width_ * 4; }
    // The resampler for the sound track; 0 or an error code.
    int SetAudioOutput(AudioFormat* format);

    // The next sample of the decoded streams. 0 with *flags kEndOfStream and
    // no sample once every decoded stream has ended; a negative code when the
    // read failed.
    int ReadSample(int32_t* stream, uint32_t* flags, int64_t* time, std::unique_ptr<Sample>* sample);
    // Moves the read position (100-ns units) and drops what the decoders hold.
    int SetPosition(int64_t time);

private:
    friend class Sample;
    Reader() = default;
    bool ConvertVideo(AVFrame* frame, std::vector<uint8_t>* out);
    int ReceiveFrom(int32_t stream, std::unique_ptr<Sample>* sample);
    int64_t ToTime(int32_t stream, int64_t stamp) const;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* videoCodec_ = nullptr;
    AVCodecContext* audioCodec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AudioFormat audioOut_;
    int32_t video_ = -1;
    int32_t audio_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // The decoder that was last fed and may hold frames; -1 when none.
    int32_t pending_ = -1;
    bool fileEnded_ = false;
    bool videoEnded_ = false;
    bool audioEnded_ = false;
    int64_t nextVideoTime_ = 0;
    int64_t nextAudioTime_ = 0;
};

}  // namespace media
