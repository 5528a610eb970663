#pragma once
// The image seeds of fuzz_image: one tiny image of each form the decoders read,
// from the image tests' encoders, and a truncated copy of each.
#include <cstdio>
#include <string>

#include "support/ImageFixtures.h"

inline bool Fuzz_WriteImageSeeds(const std::string& folder)
{
    using namespace imagefx;
    Bytes rgba;
    for (int i = 0; i < 4 * 4 * 4; ++i) rgba.push_back(uint8_t(i * 13));
    Bytes grey(8 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 4);
    PngSpec palette;
    palette.width = 2, palette.height = 2, palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.rows = {0x00, 0x40};  // 1-bit rows: 2 pixels each
    palette.bitDepth = 1;
    palette.palette = {{255, 0, 0}, {0, 0, 255}};
    palette.trans = {128};
    PngSpec interlaced;
    interlaced.width = 3, interlaced.height = 3, interlaced.colourType = PNG_COLOR_TYPE_GRAY;
    interlaced.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    interlaced.interlaced = true;
    GifFrame frame;
    frame.width = 2, frame.height = 2, frame.indices = {0, 1, 1, 0}, frame.transparent = 1;
    const Bytes qoi = QOI(2, 2, {0xFE, 1, 2, 3, 0x42, 0xC1, 0x00});
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"rgba.png", EncodeRGBA(4, 4, rgba)},
        {"palette.png", EncodePNG(palette)},
        {"interlaced.png", EncodePNG(interlaced)},
        {"grey.jpg", EncodeJPEG(8, 8, 1, grey)},
        {"frame.gif", EncodeGIF(3, 3, {{0, 0, 0}, {255, 255, 255}}, frame)},
        {"plain.qoi", qoi},
        {"packed.qoi", ZQOI(2, 2, qoi)},
        {"dx10.dds", DDS(4, 4, 1, "DX10", 28, 64)},
        {"dxt1.dds", DDS(4, 4, 1, "DXT1", -1, 8)},
    };
    bool ok = true;
    for (const auto& seed : seeds) {
        for (bool cut : {false, true}) {
            const std::string path = folder + "/" + (cut ? "cut-" : "") + seed.name;
            const size_t size = cut ? seed.bytes.size() * 2 / 3 : seed.bytes.size();
            FILE* file = std::fopen(path.c_str(), "wb");
            ok &= file != nullptr && std::fwrite(seed.bytes.data(), 1, size, file) == size;
            if (file != nullptr) ok &= std::fclose(file) == 0;
        }
    }
    return ok;
}
