// 10,000 particles (half sprites, half shapes; half of each additive) updated
// and drawn per frame through a particle system, against as many quads written
// straight into Graphics::AllocVerts, on the OpenGL backing at 1280 x 720. The
// ratio of the two is the cost of the particle layer over the batch.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Random.h"
#include "SpriteQuadScene.h"

namespace {

constexpr uint32_t kParticles = 10000;
constexpr uint32_t kWidth = SpriteQuadScene::kWidth, kHeight = SpriteQuadScene::kHeight;

struct Scene : SpriteQuadScene {
    int32_t system = -1;

    bool Start()
    {
        if (!SpriteQuadScene::Start(kParticles)) return false;
        BuiltinImages_Init(BuiltinImages_Block());
        Particles_Reset();
        ParticleShapes_Init();
        RandomSetSeed(5);
        system = ParticleSystem_Create(-1, true);
        const int32_t emitter = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, emitter, 0, float(kWidth), 0, float(kHeight), 0, 0);
        for (int32_t kind = 0; kind < 4; ++kind) {
            const int32_t t = ParticleType_Create();
            if (kind < 2) ParticleType_Sprite(t, sprite, true, false, false);
            else ParticleType_Shape(t, 1);
            ParticleType_Blend(t, (kind & 1) != 0);
            ParticleType_Life(t, 1 << 30, 1 << 30);
            ParticleType_Speed(t, 0.5f, 1.0f, 0.0f, 0.1f);
            ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, 5.0f);
            ParticleType_Colour2(t, 0xFF8040, 0x4080FF);
            ParticleType_Alpha2(t, 1.0f, 0.5f);
            ParticleType_Size(t, 0.4f, 0.6f, 0.0f, 0.0f);
            ParticleEmitter_Burst(system, emitter, t, float(kParticles / 4));
        }
        return true;
    }
    ~Scene() { Particles_Shutdown(); }
};

void BM_ParticleSystemFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        ParticleSystem_Update(scene.system);
        Graphics::BeginFrame();
        ParticleSystem_Draw(scene.system, 0xFFFFFF, 1.0f);
        Graphics::Flush();
        Graphics::EndScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleSystemFrame)->Unit(benchmark::kMillisecond);

void BM_ParticleQuadsIntoTheBatch(benchmark::State& state)
{
    Scene scene;
    if (!scene.Start()) {
        state.SkipWithError("no device");
        return;
    }
    GPUTexture* texture = Texture_GetGPUTexture(scene.texture);
    for (auto _ : state) DrawQuadsIntoBatch(texture, scene.quads, kParticles);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleQuadsIntoTheBatch)->Unit(benchmark::kMillisecond);

}  // namespace
