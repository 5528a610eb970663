#pragma once
// Ogg Vorbis fixtures made in memory: 16-bit PCM encoded with libvorbisenc, and
// a plain ov_read loop over encoded bytes as the reference decode. Also used by
// the benchmarks (no test framework here).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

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
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, options.quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("vorbis_encode_init_vbr refused the layout");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5eed);

    struct Page {
        std::vector<uint8_t> header, body;
    };
    std::vector<Page> pages;
    ogg_page og;
    auto keep = [&pages](const ogg_page& page) {
        pages.push_back({std::vector<uint8_t>(page.header, page.header + page.header_len),
                         std::vector<uint8_t>(page.body, page.body + page.body_len)});
    };

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &og)) keep(og);

    const int64_t frames = static_cast<int64_t>(pcm.size()) / channels;
    auto drain = [&]() {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) keep(og);
            }
        }
    };
    for (int64_t at = 0; at < frames; at += 1024) {
        int n = static_cast<int>(std::min<int64_t>(1024, frames - at));
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = pcm[static_cast<size_t>((at + i) * channels + c)] / 32768.0f;
        vorbis_analysis_wrote(&vd, n);
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) keep(og);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    if (options.lastGranule != -1 && !pages.empty()) {
        Page& last = pages.back();
        for (int i = 0; i < 8; ++i) last.header[6 + i] = static_cast<uint8_t>(options.lastGranule >> (8 * i));
        ogg_page page{last.header.data(), static_cast<long>(last.header.size()), last.body.data(),
                      static_cast<long>(last.body.size())};
        ogg_page_checksum_set(&page);
    }
    std::vector<uint8_t> bytes;
    for (const Page& page : pages) {
        bytes.insert(bytes.end(), page.header.begin(), page.header.end());
        bytes.insert(bytes.end(), page.body.begin(), page.body.end());
    }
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
