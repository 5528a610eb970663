#pragma once
// The reference decoder of the image benchmarks: libpng's simplified reader
// from memory into RGBA.
#include <png.h>

#include <cstring>
#include <vector>

inline void LibpngReadRGBA(const std::vector<uint8_t>& png, std::vector<uint8_t>& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    image.format = PNG_FORMAT_RGBA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
}
