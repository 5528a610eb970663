// Sprite_Add of a 2048 x 2048 PNG strip of 16 frames from the bundle area
// (file read, decode, split into frame bitmaps, one texture per frame on the
// OpenGL backing, box) against decoding the same file with libpng's
// simplified reader. The ratio is the cost of making frames over decoding.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LibpngRead.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/FileAreas.h"
#include "RunnerQuads.h"

namespace {

constexpr uint32_t kSide = 2048, kFrames = 16;

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

// Sixteen 128-wide frames: a filled disc in each, transparent around it.
std::vector<uint8_t> StripPNG()
{
    std::vector<uint8_t> row(size_t(kSide) * 4), out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &Append, &NoFlush);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int32_t fw = int32_t(kSide / kFrames);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const int32_t dx = int32_t(x % uint32_t(fw)) - fw / 2, dy = int32_t(y % uint32_t(fw)) - fw / 2;
            uint8_t* p = row.data() + size_t(x) * 4;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y);
            p[3] = dx * dx + dy * dy < (fw / 2 - 4) * (fw / 2 - 4) ? 255 : 0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Fixture {
    SDL_Window* window = nullptr;
    std::vector<uint8_t> png;
    std::string folder;

    Fixture()
    {
        png = StripPNG();
        char pattern[] = "/tmp/pkx_bench_sprite_XXXXXX";
        if (const char* made = mkdtemp(pattern)) folder = std::string(made) + "/";
        FILE* f = std::fopen((folder + "strip.png").c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(png.data(), 1, png.size(), f);
            std::fclose(f);
        }
        FileAreas_SetBundleFolder(folder.c_str());
        window = OpenRunnerWindow(256, 256);
    }
    ~Fixture()
    {
        std::remove((folder + "strip.png").c_str());
        ::rmdir(folder.c_str());
    }
};
Fixture& TheFixture()
{
    static Fixture f;
    return f;
}

void BM_SpriteAddStrip(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (f.window == nullptr) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state) {
        const int32_t index = Sprite_Add("strip.png", int32_t(kFrames), false, false, false, 0, 0, false);
        if (index < 0) {
            state.SkipWithError("Sprite_Add failed");
            return;
        }
        benchmark::DoNotOptimize(Sprite_Get(index));
        Sprite_Delete(index);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_SpriteAddStrip)->Unit(benchmark::kMillisecond);

void BM_LibpngDecodeStrip(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        LibpngReadRGBA(f.png, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_LibpngDecodeStrip)->Unit(benchmark::kMillisecond);

}  // namespace
