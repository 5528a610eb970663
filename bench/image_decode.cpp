// Decoding a 2048 x 2048 texture page: DecodePNG and DecodeQOI against
// libpng's own simplified reader on the same PNG.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "LibpngRead.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kSide = 2048;

// A page of sprite-like content: flat areas, gradients and transparent gaps.
std::vector<uint8_t> PagePixels()
{
    std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = px.data() + (size_t(y) * kSide + x) * 4;
            const uint32_t cell = (x / 64) ^ (y / 64);
            const bool gap = (x % 64) < 4 || (y % 64) < 4;
            p[0] = uint8_t(cell * 37 + (x % 64));
            p[1] = uint8_t(cell * 91 + (y % 64));
            p[2] = uint8_t((cell & 1) ? 200 : (x ^ y) & 0xF0);
            p[3] = gap ? 0 : 255;
        }
    }
    return px;
}

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

std::vector<uint8_t> EncodePNG(const std::vector<uint8_t>& px)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &Append, &NoFlush);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < kSide; ++y) png_write_row(png, px.data() + size_t(y) * kSide * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A plain QOI encoder: runs, index hits, small differences and full colours.
std::vector<uint8_t> EncodeQOI(const std::vector<uint8_t>& px)
{
    std::vector<uint8_t> out = {'f', 'i', 'o', 'q', uint8_t(kSide), uint8_t(kSide >> 8), uint8_t(kSide),
                                uint8_t(kSide >> 8), 0, 0, 0, 0};
    uint8_t table[64][4] = {};
    uint8_t prev[4] = {0, 0, 0, 255};
    uint32_t run = 0;
    const size_t count = size_t(kSide) * kSide;
    auto flushRun = [&] {
        while (run > 0) {
            const uint32_t n = std::min<uint32_t>(run, 8224);
            if (n <= 32) {
                out.push_back(uint8_t(0x40 | (n - 1)));
            } else {
                out.push_back(uint8_t(0x60 | ((n - 33) >> 8)));
                out.push_back(uint8_t(n - 33));
            }
            run -= n;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = px.data() + i * 4;
        if (std::memcmp(p, prev, 4) == 0) {
            ++run;
            continue;
        }
        flushRun();
        const int32_t h = (p[0] ^ p[1] ^ p[2] ^ p[3]) & 63;
        if (std::memcmp(table[h], p, 4) == 0) {
            out.push_back(uint8_t(h));
        } else {
            const int32_t dr = int8_t(p[0] - prev[0]), dg = int8_t(p[1] - prev[1]), db = int8_t(p[2] - prev[2]);
            if (p[3] == prev[3] && dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
                out.push_back(uint8_t(0x80 | ((dr & 3) << 4) | ((dg & 3) << 2) | (db & 3)));
            } else {
                out.insert(out.end(), {0xFF, p[0], p[1], p[2], p[3]});
            }
            std::memcpy(table[h], p, 4);
        }
        std::memcpy(prev, p, 4);
    }
    flushRun();
    return out;
}

struct Page {
    std::vector<uint8_t> png, qoi;
    Page()
    {
        const std::vector<uint8_t> px = PagePixels();
        png = EncodePNG(px);
        qoi = EncodeQOI(px);
    }
};
const Page& ThePage()
{
    static const Page page;
    return page;
}

void BM_DecodePNG(benchmark::State& state)
{
    const Page& page = ThePage();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        benchmark::DoNotOptimize(DecodePNG(page.png.data(), uint32_t(page.png.size()), &w, &h, false));
        FreePNGDecoder();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond);

void BM_DecodeQOI(benchmark::State& state)
{
    const Page& page = ThePage();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* p = DecodeQOI(page.qoi.data(), uint32_t(page.qoi.size()), &w, &h);
        benchmark::DoNotOptimize(p);
        FreeQOIPixels(p);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DecodeQOI)->Unit(benchmark::kMillisecond);

// The reference: libpng's simplified reader into RGBA.
void BM_LibpngSimplified(benchmark::State& state)
{
    const Page& page = ThePage();
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        LibpngReadRGBA(page.png, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_LibpngSimplified)->Unit(benchmark::kMillisecond);

}  // namespace
