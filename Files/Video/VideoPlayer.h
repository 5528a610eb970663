#pragma once
// The one video player: made by the first open and kept for the rest of the
// run (reused by later opens), it decodes on demand through the media reader
// (compat/media), hands the picture due at its play clock to video_draw, and
// feeds the sound track as 16-bit PCM blocks into an audio play queue.
//
// Start and end of playback reach scripts as asynchronous events (sub-type 70)
// whose map holds "type" = "video_start" or "video_end". Everything runs on the
// main thread; the audio thread drains the play queue.
#include <atomic>
#include <cstdint>
#include <memory>

namespace media {
class Reader;
class Sample;
}  // namespace media
class IBuffer;

// Player states.
constexpr int32_t VIDEO_CREATED = 0;
constexpr int32_t VIDEO_OPENED = 1;
constexpr int32_t VIDEO_PLAYING = 2;
constexpr int32_t VIDEO_PAUSED = 5;
constexpr int32_t VIDEO_CLOSING = 8;
constexpr int32_t VIDEO_CLOSED = 9;

constexpr int32_t kVideoAudioBuffers = 16;
constexpr int32_t kVideoAudioBufferSize = 4096;

// The decoded sound track's format (the fields of a wave format header).
struct VideoWaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

struct VideoPlayer {
    // Changed by the built-ins and by reading: always with an exchange.
    std::atomic<int32_t> state{VIDEO_CREATED};
    int64_t duration = 0;  // 100-ns units
    bool loop = false;
    double appliedVolume = -1.0;
    double volume = 1.0;
    int32_t height = 720;
    int32_t width = 1280;
    int32_t stride = 0;
    // Bit 1 (value 2): the source can seek.
    uint32_t characteristics = 0;
    int32_t audioStream = -1;
    int32_t videoStream = -1;
    bool started = false;
    int64_t frameEnd = 0;  // 100-ns end of the last decoded video frame
    int64_t clock = 0;     // 100-ns play time
    std::unique_ptr<media::Reader> reader;
    std::unique_ptr<media::Sample> kept;  // the current video frame
    VideoWaveFormat audioFormat;

    ~VideoPlayer();
};

// The sound track's play queue and its ring of 16 block buffers; exists only
// while a video with sound is open.
struct VideoAudioStream {
    int32_t queue = -1;
    int32_t sound = -1;
    double gain = 1.0;
    int32_t buffers[kVideoAudioBuffers] = {};
    IBuffer* ibuffers[kVideoAudioBuffers] = {};
    int32_t next = 0;
    int32_t free = kVideoAudioBuffers;
    // Bytes of decoded sound, and of those the bytes handed to the queue.
    int64_t bytesDecoded = 0;
    int64_t bytesQueued = 0;
};

// The player and its sound record, or null.
VideoPlayer* VideoPlayer_Get();
VideoAudioStream* VideoPlayer_GetAudio();

// Opens a file path or an http/https address (already resolved).
void VideoPlayer_Open(const char* path);
// 0: no usable frame; 1: the current frame written as `rows` rows of `width`
// red, green, blue, 255 pixels; 2: no new frame.
int32_t VideoPlayer_ReadFrame(uint8_t* destination, int32_t width, int32_t rows);
// Once per frame after the drawing: volume, clock, and the closing step.
void VideoPlayer_Tick();

double VideoPlayer_GetStatus();
double VideoPlayer_IsClosed();
double VideoPlayer_GetWidth();
double VideoPlayer_GetHeight();
double VideoPlayer_GetDuration();
double VideoPlayer_GetPosition();
double VideoPlayer_GetFormat();
void VideoPlayer_SetLoop(double value);
double VideoPlayer_IsLooping();
void VideoPlayer_SetVolume(double value);
double VideoPlayer_GetVolume();
void VideoPlayer_Seek(double milliseconds);
// video_close, video_pause and video_resume.
void VideoPlayer_Close();
void VideoPlayer_Pause();
void VideoPlayer_Resume();

// Frees the player and its sound at once, without events (end of the run, tests).
void VideoPlayer_Shutdown();
