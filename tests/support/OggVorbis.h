#pragma once
// Ogg Vorbis fixtures made in memory: 16-bit PCM encoded with libvorbisenc (the
// game data generator's encoder), and a plain ov_read loop over encoded bytes
// as the reference decode. Also used by the benchmarks (no test framework here).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "tools/gamedata/VorbisEncode.h"

struct OggEncodeOptions {
    float quality = 0.3f;
    // When not -1, the last page claims this granule position (total frames),
    // whatever was really encoded.
    int64_t lastGranule = -1;
};

// Interleaved 16-bit PCM: a few tones per channel, loud enough to survive the codec.
inline std::vector<int16_t> TonePcm(int64_t frames, int channels, int rate)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            double t = static_cast<double>(f) / rate;
            double v = 0.4 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) + 0.2 * std::sin(2 * M_PI * 1375.0 * t);
            pcm[static_cast<size_t>(f * channels + c)] = static_cast<int16_t>(v * 32767);
        }
    return pcm;
}

inline std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& pcm, int channels, int rate,
                                      const OggEncodeOptions& options = {})
{
    std::vector<uint8_t> bytes = gamedata::EncodeVorbis(pcm, channels, rate, options.quality, 0x5eed, options.lastGranule);
    if (bytes.empty()) throw std::runtime_error("vorbis_encode_init_vbr refused the layout");
    return bytes;
}

// The plain decode every other decode is measured against: one ov_read loop
// over the bytes, 16-bit signed little-endian.
inline std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& bytes, int* channels = nullptr,
                                            int* rate = nullptr)
{
    struct Reader {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } reader{&bytes, 0};
    ov_callbacks callbacks{
        [](void* out, size_t size, size_t count, void* data) -> size_t {
            auto* r = static_cast<Reader*>(data);
            size_t n = std::min(size * count, r->bytes->size() - r->at);
            std::memcpy(out, r->bytes->data() + r->at, n);
            r->at += n;
            return n;
        },
        [](void* data, ogg_int64_t offset, int whence) -> int {
            auto* r = static_cast<Reader*>(data);
            int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(r->at)
                                                                        : static_cast<int64_t>(r->bytes->size());
            int64_t target = base + offset;
            if (target < 0 || target > static_cast<int64_t>(r->bytes->size())) return -1;
            r->at = static_cast<size_t>(target);
            return 0;
        },
        nullptr,
        [](void* data) -> long { return static_cast<long>(static_cast<Reader*>(data)->at); }};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) return {};
    if (channels) *channels = ov_info(&vf, -1)->channels;
    if (rate) *rate = static_cast<int>(ov_info(&vf, -1)->rate);
    std::vector<int16_t> out;
    char chunk[8192];
    int section = 0;
    long n;
    while ((n = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        size_t old = out.size();
        out.resize(old + static_cast<size_t>(n) / 2);
        std::memcpy(out.data() + old, chunk, static_cast<size_t>(n));
    }
    ov_clear(&vf);
    return out;
}
