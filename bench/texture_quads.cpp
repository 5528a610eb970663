// 20,000 TPE_Draw calls per frame (lookup, corner colours, a rotation)
// against writing the same quads straight into Graphics::AllocVerts, on the
// OpenGL backing at 1280 x 720. The ratio of the two is the cost of the entry
// lookup, the colours and the rotation.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "RunnerQuads.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720, kQuads = 20000, kSize = 32;

struct Scene {
    SDL_Window* window = nullptr;
    int32_t texture = -1;
    TPE entry{};
    std::vector<QuadVertex> quads;

    bool Start()
    {
        window = OpenRunnerWindow(kWidth, kHeight);
        if (window == nullptr) return false;
        const std::vector<uint32_t> p = QuadPattern(kSize, 7);
        texture = Texture_CreateFromPixels(int32_t(kSize), int32_t(kSize), p.data(), uint32_t(p.size() * 4), 6);
        entry = TPE{0, 0, int16_t(kSize), int16_t(kSize), 0, 0, int16_t(kSize), int16_t(kSize), int16_t(kSize),
                    int16_t(kSize), int16_t(texture)};
        quads = MakeQuads(kQuads, kWidth, kHeight, kSize);
        return true;
    }
    ~Scene()
    {
        Graphics::Shutdown();
        if (window) SDL_DestroyWindow(window);
    }
};

void BM_TPEDrawQuads(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    const float angle = float(state.range(0)) * 0.01f;
    for (auto _ : state)
        DrawQuadFrame(scene.quads, kQuads, [&](const QuadVertex& q, uint32_t) {
            TPE_Draw(&scene.entry, 0, 0, q.x, q.y, 1, 1, angle, 0xFFFFFF, 0.75f);
        });
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}
BENCHMARK(BM_TPEDrawQuads)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_AllocVertsQuads(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    GPUTexture* texture = Texture_GetForDraw(scene.texture)->texture;
    for (auto _ : state) DrawQuadsIntoBatch(texture, scene.quads, kQuads);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}
BENCHMARK(BM_AllocVertsQuads)->Unit(benchmark::kMillisecond);

// Both frames in one run, timed apart: the "ratio" counter is the TPE_Draw
// frame's time over the straight one's.
void BM_TPEDrawOverAllocVerts(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    GPUTexture* texture = Texture_GetForDraw(scene.texture)->texture;
    const float angle = float(state.range(0)) * 0.01f;
    using Clock = std::chrono::steady_clock;
    Clock::duration drawn{}, straight{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        DrawQuadFrame(scene.quads, kQuads, [&](const QuadVertex& q, uint32_t) {
            TPE_Draw(&scene.entry, 0, 0, q.x, q.y, 1, 1, angle, 0xFFFFFF, 0.75f);
        });
        const Clock::time_point t1 = Clock::now();
        DrawQuadsIntoBatch(texture, scene.quads, kQuads);
        straight += Clock::now() - t1;
        drawn += t1 - t0;
    }
    state.counters["ratio"] = straight.count() > 0 ? double(drawn.count()) / double(straight.count()) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads * 2);
}
BENCHMARK(BM_TPEDrawOverAllocVerts)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
