#pragma once
// Reading back the GIFs the gif built-ins write, with giflib's decoder.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// A decoded GIF, freed with it.
struct GifReadBack {
    GifFileType* gif = nullptr;
    std::vector<uint8_t> bytes;
    size_t at = 0;
    explicit GifReadBack(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        int error = 0;
        gif = DGifOpen(this, &Read, &error);
        if (gif != nullptr && DGifSlurp(gif) != GIF_OK) {
            DGifCloseFile(gif, &error);
            gif = nullptr;
        }
    }
    ~GifReadBack()
    {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
    static int Read(GifFileType* gif, GifByteType* out, int count)
    {
        auto* self = static_cast<GifReadBack*>(gif->UserData);
        const size_t n = std::min(size_t(count), self->bytes.size() - self->at);
        std::memcpy(out, self->bytes.data() + self->at, n);
        self->at += n;
        return int(n);
    }
    uint8_t Pixel(int32_t frame, int32_t x, int32_t y) const
    {
        const SavedImage& image = gif->SavedImages[frame];
        return image.RasterBits[size_t(y) * size_t(image.ImageDesc.Width) + size_t(x)];
    }
};

