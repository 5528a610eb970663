#pragma once
// Ogg Vorbis encoding of 16-bit PCM with libvorbisenc, in one place for the
// game data generator (its music) and the audio tests and benchmarks (their
// fixtures). Header-only, so that each links the encoder itself.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gamedata {

// Ogg Vorbis bytes of interleaved 16-bit PCM, variable bit rate at `quality`
// (-0.1 .. 1), in one logical stream with the given serial number: the same
// samples give the same bytes. Empty when the encoder refuses the layout.
// When `lastGranule` is not -1 the last page claims that many frames,
// whatever was encoded (a damaged stream, for tests).
inline std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& pcm, int32_t channels, int32_t rate, float quality,
                                         int32_t serial, int64_t lastGranule = -1)
{
    std::vector<uint8_t> out;
    if (channels < 1) return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    size_t lastPage = 0;
    auto keep = [&out, &lastPage](const ogg_page& page) {
        lastPage = out.size();
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &og) != 0) keep(og);

    auto drain = [&]() {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) keep(og);
            }
        }
    };
    const int64_t frames = int64_t(pcm.size()) / channels;
    constexpr int64_t kBlock = 4096;
    for (int64_t at = 0; at < frames; at += kBlock) {
        const int64_t n = std::min(kBlock, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        for (int64_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c)
                buffer[c][i] = float(pcm[size_t((at + i) * channels + c)]) / 32768.0f;
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0) keep(og);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    if (lastGranule != -1 && out.size() >= lastPage + 27) {
        uint8_t* header = out.data() + lastPage;
        for (int i = 0; i < 8; ++i) header[6 + i] = uint8_t(uint64_t(lastGranule) >> (8 * i));
        const long headerLength = 27 + header[26];
        ogg_page page{header, headerLength, header + headerLength, long(out.size() - lastPage) - headerLength};
        ogg_page_checksum_set(&page);
    }
    return out;
}

}  // namespace gamedata
