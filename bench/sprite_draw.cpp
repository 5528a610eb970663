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
#include "SpriteQuadScene.h"

namespace {

constexpr uint32_t kQuads = 10000;

struct Scene : SpriteQuadScene {
    bool Start() { return SpriteQuadScene::Start(kQuads); }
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
