// Video files through the media reader, as the video player opens them: the
// input is written to a temporary file, opened, and every sample read (video
// frames converted, sound resampled) until the end, with one seek back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "compat/media/media_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/pkx_fuzz_video_" + std::to_string(getpid()) + ".bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    media::OpenStep step = media::OpenStep::None;
    int error = 0;
    std::unique_ptr<media::Reader> reader = media::Reader::Open(path.c_str(), &step, &error);
    if (reader == nullptr) {
        if (step == media::OpenStep::None || error == 0) __builtin_trap();
        return 0;
    }
    media::AudioFormat format;
    if (reader->AudioStream() >= 0) reader->SetAudioOutput(&format);
    int32_t width = 0, height = 0;
    reader->FrameSize(&width, &height);
    bool seeked = false;
    for (int i = 0; i < 256; ++i) {
        int32_t stream = -1;
        uint32_t flags = 0;
        int64_t time = 0;
        std::unique_ptr<media::Sample> sample;
        if (reader->ReadSample(&stream, &flags, &time, &sample) < 0) break;
        if (sample != nullptr) {
            const uint8_t* bytes = nullptr;
            size_t length = 0;
            if (sample->Contiguous(&bytes, &length) && stream == reader->VideoStream() &&
                length != size_t(reader->Stride()) * size_t(height))
                __builtin_trap();
            // Every byte is readable.
            volatile uint8_t sum = 0;
            for (size_t b = 0; b < length; ++b) sum = uint8_t(sum + bytes[b]);
        }
        if ((flags & media::kEndOfStream) != 0) {
            if (seeked || !reader->CanSeek() || reader->SetPosition(0) != 0) break;
            seeked = true;
        }
    }
    return 0;
}
