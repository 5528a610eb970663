#include "Files/Video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/IO/HTTP_Req.h"
#include "Files/Run/Frame.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/DS_Map.h"
#include "compat/media/media_reader.h"

namespace {

VideoPlayer* g_VideoPlayer = nullptr;
VideoAudioStream* g_VideoAudio = nullptr;

constexpr int32_t kEventSubType = 70;
constexpr uint32_t kCanSeek = 0x2;

void PostVideoEvent(const char* type) { PostAsyncEvent(CreateDsMap(1, "type", 0.0, type), kEventSubType); }

// A failed step: its message, then the error code in hexadecimal.
void Failed(const char* message, int error)
{
    DebugConsole_Printf("%s Error: %.2X.\n", message, static_cast<unsigned>(error));
}

void FreeAudio()
{
    VideoAudioStream* audio = g_VideoAudio;
    if (audio == nullptr) return;
    g_VideoAudio = nullptr;
    if (audio->sound >= 0 && Audio_SoundIsPlaying(audio->sound)) Audio_SoundStop(audio->sound);
    if (audio->queue >= 0) Audio_QueueFree(audio->queue);
    for (int32_t index : audio->buffers)
        if (index >= 0) Buffer_Free(index);
    delete audio;
}

void CreateAudio()
{
    auto* audio = new VideoAudioStream();
    for (int32_t i = 0; i < kVideoAudioBuffers; ++i) {
        audio->buffers[i] = Buffer_Create(kVideoAudioBufferSize, buffer_fast, 2);
        audio->ibuffers[i] = GetIBuffer(audio->buffers[i]);
    }
    g_VideoAudio = audio;
}

void ApplyGain(VideoAudioStream* audio, double gain)
{
    audio->gain = gain;
    if (audio->sound >= 0 && Audio_SoundIsPlaying(audio->sound)) Audio_SoundSetGain(audio->sound, float(gain), 0);
}

// The reader over the path; 0 or the failed step's error code.
int CreateReader(VideoPlayer* player, const char* path)
{
    media::OpenStep step = media::OpenStep::None;
    int error = 0;
    player->reader = media::Reader::Open(path, &step, &error);
    if (player->reader != nullptr) return 0;
    switch (step) {
    case media::OpenStep::Context: Failed("MFCreateSourceResolver failed.", error); break;
    case media::OpenStep::Source: Failed("Failed to create media source resolver for file.", error); break;
    case media::OpenStep::StreamInfo: Failed("Failed to create media file source.", error); break;
    default: Failed("Error creating media source reader.", error); break;
    }
    return error != 0 ? error : -1;
}

// 0 when the load stopped early (the player keeps state 0), else the code
// of the stream search.
int Load(VideoPlayer* player, const char* path)
{
    int error = CreateReader(player, path);
    if (error != 0) {
        Failed("Failed to get file video source.", error);
        return 0;
    }
    media::Reader& reader = *player->reader;
    if (reader.VideoStream() < 0) {
        Failed("Error retrieving current media type from first video stream.", media::kErrorStreamNotFound);
        player->reader.reset();
        return 0;
    }
    int32_t width = 0, height = 0;
    reader.FrameSize(&width, &height);
    if (width <= 0 || height <= 0) {
        Failed("Unable to retrieve frame size from video", media::kErrorInvalidData);
        player->reader.reset();
        return 0;
    }
    player->width = width;
    player->height = height;
    player->audioFormat = VideoWaveFormat{};
    if (reader.AudioStream() >= 0) {
        media::AudioFormat format;
        error = reader.SetAudioOutput(&format);
        if (error != 0) {
            Failed("Failed to set output media type on source reader.", error);
            player->reader.reset();
            return 0;
        }
        VideoWaveFormat& wave = player->audioFormat;
        wave.formatTag = 1;  // PCM
        wave.channels = uint16_t(format.channels);
        wave.samplesPerSec = uint32_t(format.rate);
        wave.bitsPerSample = uint16_t(format.bitsPerSample);
        wave.blockAlign = uint16_t(format.channels * format.bitsPerSample / 8);
        wave.avgBytesPerSec = wave.samplesPerSec * wave.blockAlign;
    }
    player->state.exchange(VIDEO_OPENED);
    player->duration = reader.Duration();
    player->characteristics = reader.CanSeek() ? kCanSeek : 0;
    player->audioStream = player->videoStream = -1;
    player->stride = 0;
    for (int32_t stream = 0; stream < reader.StreamCount(); ++stream) {
        switch (reader.Kind(stream)) {
        case media::StreamKind::Audio:
            if (stream != reader.AudioStream()) break;
            player->audioStream = stream;
            if (g_VideoAudio == nullptr) CreateAudio();
            break;
        case media::StreamKind::Video:
            if (stream == reader.VideoStream()) player->videoStream = stream;
            break;
        default: break;
        }
    }
    PostVideoEvent("video_start");
    player->clock = 0;
    player->frameEnd = 0;
    player->started = false;
    player->state.exchange(VIDEO_PLAYING);
    return 0;
}

void FreePlayer()
{
    FreeAudio();
    delete g_VideoPlayer;
    g_VideoPlayer = nullptr;
}

// A decoded sound block into the play queue, split over as many free 4096-byte
// buffers as it needs; what finds no free buffer is dropped.
void QueueSound(VideoPlayer* player, VideoAudioStream* audio, media::Sample& sample)
{
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (!sample.Contiguous(&bytes, &length) || length == 0) return;
    audio->bytesDecoded += int64_t(length);
    if (audio->queue >= 0) audio->free = kVideoAudioBuffers - Audio_QueueGetNumBuffers(audio->queue);
    if (audio->queue >= 0 && audio->free <= 0) return;
    if (audio->queue < 0) {
        audio->queue = Audio_QueueCreate(buffer_s16, int32_t(player->audioFormat.samplesPerSec),
                                         player->audioFormat.channels == 1 ? 0 : 1, false);
        if (audio->queue < 0) return;
    }
    size_t offset = 0;
    while (offset < length && audio->free > 0) {
        IBuffer* buffer = GetIBuffer(audio->buffers[audio->next]);
        if (buffer == nullptr || buffer != audio->ibuffers[audio->next]) return;
        const int32_t piece = int32_t(std::min(length - offset, size_t(kVideoAudioBufferSize)));
        std::memcpy(buffer->data, bytes + offset, size_t(piece));
        buffer->usedSize = piece;
        if (Audio_QueueBuffer(audio->queue, audio->buffers[audio->next], 0, piece) < 0) return;
        audio->bytesQueued += piece;
        offset += size_t(piece);
        audio->next = (audio->next + 1) % kVideoAudioBuffers;
        audio->free -= 1;
    }
    if (audio->sound < 0 || !Audio_SoundIsPlaying(audio->sound)) {
        AudioPlayParams params;
        AudioPlayParams_Init(&params);
        params.sound = audio->queue;
        params.priority = 100;
        params.gain = audio->gain;
        audio->sound = Audio_SoundPlay(&params);
    }
}

void CopyFrame(const uint8_t* source, int32_t stride, uint8_t* destination, int32_t width, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* in = source + size_t(r) * size_t(stride);
        uint8_t* out = destination + size_t(r) * size_t(width) * 4;
        std::memcpy(out, in, size_t(width) * 4);
        for (int32_t x = 0; x < width; ++x) out[x * 4 + 3] = 255;
    }
}

}  // namespace

VideoPlayer::~VideoPlayer()
{
    // The kept frame refers to its reader: it goes first.
    kept.reset();
    reader.reset();
}

VideoPlayer* VideoPlayer_Get() { return g_VideoPlayer; }
VideoAudioStream* VideoPlayer_GetAudio() { return g_VideoAudio; }

void VideoPlayer_Open(const char* path)
{
    if (g_VideoPlayer == nullptr) {
        g_VideoPlayer = new VideoPlayer();
    } else if (g_VideoPlayer->state.load() != VIDEO_CLOSED) {
        DebugConsole_Printf("Please close video player before attempting to play a new one\n");
        return;
    }
    VideoPlayer* player = g_VideoPlayer;
    player->appliedVolume = -1.0;
    player->volume = 1.0;
    if (Load(player, path) != 0) {
        DebugConsole_Printf("Video player being freed\n");
        FreePlayer();
    }
}

int32_t VideoPlayer_ReadFrame(uint8_t* destination, int32_t width, int32_t rows)
{
    VideoPlayer* player = g_VideoPlayer;
    if (player == nullptr || player->reader == nullptr) return 0;
    if (player->state.load() == VIDEO_PAUSED || player->frameEnd > player->clock) return 2;
    media::Reader& reader = *player->reader;
    for (bool last = false; !last;) {
        int32_t stream = -1;
        uint32_t flags = 0;
        int64_t time = 0;
        std::unique_ptr<media::Sample> sample;
        if (reader.ReadSample(&stream, &flags, &time, &sample) < 0) break;
        if ((flags & media::kEndOfStream) != 0) {
            if (player->loop) {
                const int error = reader.SetPosition(0);
                if (error != 0) Failed("Failed to reset source reader position.", error);
                player->frameEnd = player->clock = 0;
            } else {
                player->state.exchange(VIDEO_CLOSING);
                last = true;
            }
        }
        if (sample == nullptr) break;
        player->started = true;
        if (stream == player->videoStream) {
            if (player->stride == 0) player->stride = reader.Stride();
            if (sample->duration > 0) {
                player->frameEnd = time + sample->duration;
                player->kept = std::move(sample);
                if (player->frameEnd > player->clock) break;
            }
        } else if (stream == player->audioStream && g_VideoAudio != nullptr) {
            QueueSound(player, g_VideoAudio, *sample);
        }
    }
    if (player->kept == nullptr) return 2;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    int32_t result = 0;
    if (player->kept->Contiguous(&bytes, &length) && rows >= 0 && width >= 0 &&
        int64_t(width) * 4 <= int64_t(player->stride) && int64_t(length) >= int64_t(rows) * player->stride) {
        CopyFrame(bytes, player->stride, destination, width, rows);
        result = 1;
    }
    player->kept.reset();
    return result;
}

void VideoPlayer_Tick()
{
    VideoPlayer* player = g_VideoPlayer;
    if (player == nullptr) return;
    if (player->volume != player->appliedVolume) {
        player->appliedVolume = player->volume;
        if (g_VideoAudio != nullptr) ApplyGain(g_VideoAudio, player->volume);
    }
    if (player->state.load() == VIDEO_PLAYING && player->started) player->clock += g_DeltaTime * 10;
    int32_t closing = VIDEO_CLOSING;
    if (player->state.compare_exchange_strong(closing, VIDEO_CLOSED)) {
        FreeAudio();
        player->kept.reset();
        player->reader.reset();
        PostVideoEvent("video_end");
    }
}

double VideoPlayer_GetStatus()
{
    if (g_VideoPlayer == nullptr) return 0;
    switch (g_VideoPlayer->state.load()) {
    case VIDEO_OPENED: return 1;
    case VIDEO_PLAYING: return 2;
    case VIDEO_PAUSED: return 3;
    default: return 0;
    }
}

double VideoPlayer_IsClosed()
{
    return g_VideoPlayer != nullptr && g_VideoPlayer->state.load() != VIDEO_CLOSED ? 0 : -1;
}

double VideoPlayer_GetWidth() { return g_VideoPlayer != nullptr ? g_VideoPlayer->width : 0; }
double VideoPlayer_GetHeight() { return g_VideoPlayer != nullptr ? g_VideoPlayer->height : 0; }
double VideoPlayer_GetDuration() { return g_VideoPlayer != nullptr ? double(g_VideoPlayer->duration / 10000) : 0; }
double VideoPlayer_GetPosition() { return g_VideoPlayer != nullptr ? double(g_VideoPlayer->frameEnd / 10000) : 0; }
double VideoPlayer_GetFormat() { return 0; }

void VideoPlayer_SetLoop(double value)
{
    if (g_VideoPlayer != nullptr) g_VideoPlayer->loop = value > 0.5;
}

double VideoPlayer_IsLooping() { return g_VideoPlayer != nullptr && g_VideoPlayer->loop ? 1 : 0; }

void VideoPlayer_SetVolume(double value)
{
    VideoPlayer* player = g_VideoPlayer;
    if (player == nullptr || value == player->appliedVolume) return;
    player->volume = value;
    if (g_VideoAudio != nullptr) ApplyGain(g_VideoAudio, value);
}

double VideoPlayer_GetVolume()
{
    if (g_VideoPlayer == nullptr || g_VideoAudio == nullptr) return 1;
    return g_VideoAudio->sound >= 0 && Audio_SoundIsPlaying(g_VideoAudio->sound) ? g_VideoAudio->gain : 0;
}

void VideoPlayer_Seek(double milliseconds)
{
    VideoPlayer* player = g_VideoPlayer;
    if (player == nullptr) return;
    if ((player->characteristics & kCanSeek) == 0 || player->reader == nullptr) {
        DebugConsole_Printf("Error seeking video (No capability)\n");
        return;
    }
    // 100-ns units; values past the signed range wrap as unsigned ones do.
    const double units = milliseconds * 10000.0;
    int64_t position = 0;
    if (std::isnan(units))
        position = 0;
    else if (units >= 18446744073709551615.0)
        position = -1;
    else if (units >= 9223372036854775807.0)
        position = int64_t(uint64_t(units));
    else if (units <= -9223372036854775808.0)
        position = INT64_MIN;
    else
        position = int64_t(units);
    const int error = player->reader->SetPosition(position);
    if (error != 0) Failed("Error seeking video", error);
}

void VideoPlayer_Close()
{
    if (g_VideoPlayer != nullptr) g_VideoPlayer->state.exchange(VIDEO_CLOSING);
}

void VideoPlayer_Pause()
{
    if (g_VideoPlayer == nullptr) return;
    int32_t expected = VIDEO_PLAYING;
    g_VideoPlayer->state.compare_exchange_strong(expected, VIDEO_PAUSED);
}

void VideoPlayer_Resume()
{
    if (g_VideoPlayer == nullptr) return;
    int32_t expected = VIDEO_PAUSED;
    g_VideoPlayer->state.compare_exchange_strong(expected, VIDEO_PLAYING);
}

void VideoPlayer_Shutdown() { FreePlayer(); }
