// 10,000 DrawSpriteExt calls per frame (sprite lookup, frame reduction,
// culling against the view, the page entry quad with its colours and
// rotation) against writing the same quads straight into Graphics::AllocVerts,
// on the OpenGL backing at 1280 x 720. The ratio of the two is the cost of the
// sprite layer over the batch.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Function/Function_Sprite.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "RunnerQuads.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720, kQuads = 10000, kSize = 32;

struct Scene {
    SDL_Window* window = nullptr;
    int32_t texture = -1;
    TPE entries[2]{};
    int32_t sprite = -1;
    std::vector<QuadVertex> quads;

    bool Start()
    {
        window = OpenRunnerWindow(kWidth, kHeight);
        if (window == nullptr) return false;
        const std::vector<uint32_t> p = QuadPattern(kSize, 7);
        texture = Texture_CreateFromPixels(int32_t(kSize), int32_t(kSize), p.data(), uint32_t(p.size() * 4), 6);
        for (TPE& e : entries)
            e = TPE{0, 0, int16_t(kSize), int16_t(kSize), 0, 0, int16_t(kSize), int16_t(kSize), int16_t(kSize),
                    int16_t(kSize), int16_t(texture)};
        sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Get(sprite);
        s->width = s->height = int32_t(kSize);
        s->frameCount = 2;
        s->pageEntries = {&entries[0], &entries[1]};
        s->ComputeCullRadius();
        Graphics::SetView2D(0, 0, float(kWidth), float(kHeight), 0);
        quads = MakeQuads(kQuads, kWidth, kHeight, kSize);
        return true;
    }
    ~Scene()
    {
        if (CSprite* s = Sprite_Get(sprite)) s->pageEntries.clear();
        Sprite_FreeAll();
        Graphics::Shutdown();
        if (window) SDL_DestroyWindow(window);
    }
};

void BM_DrawSpriteExt(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    const float angle = float(state.range(0));
    for (auto _ : state)
        DrawQuadFrame(scene.quads, kQuads, [&](const QuadVertex& q, uint32_t i) {
            DrawSpriteExt(nullptr, scene.sprite, float(i & 1), q.x, q.y, 1, 1, angle, 0xFFFFFF, 0.75f);
        });
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}
BENCHMARK(BM_DrawSpriteExt)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_SpriteQuadsIntoTheBatch(benchmark::State& state)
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
BENCHMARK(BM_SpriteQuadsIntoTheBatch)->Unit(benchmark::kMillisecond);

}  // namespace
