// 20,000 textured quads per frame at 1280 x 720 through the renderer's vertex
// batch (Graphics::AllocVerts, six vertices a quad, two textures alternating
// every 250 quads, alpha blending, one pixel read per frame to wait for the
// GPU), on the OpenGL backing. Compare its quads per second with
// BM_BareOpenGLQuads/250/20000 of d3d11_quads.cpp, the same frame drawn by a
// bare OpenGL loop: the ratio is the batching overhead.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/Graphics_Main.h"
#include "QuadFrame.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kQuads = 20000;
constexpr uint32_t kQuadsPerTexture = 250;
constexpr uint32_t kQuadSize = 32;

void BM_RendererQuads(benchmark::State& state)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, int32_t(kWidth), int32_t(kHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !GR_D3D_Init(window, int32_t(kWidth), int32_t(kHeight), 8) || !Graphics::DeviceExists()) {
        state.SkipWithError("no device");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    GPUTexture* textures[2];
    for (uint32_t i = 0; i < 2; ++i) {
        const std::vector<uint32_t> p = QuadPattern(kQuadSize, i * 77);
        textures[i] = Graphics::CreateTextureFromPixels(p.data(), uint32_t(p.size() * 4), int32_t(kQuadSize), int32_t(kQuadSize),
                                                        nullptr, 6);
    }
    d3d11::Texture2DDesc sd;
    sd.Width = sd.Height = 1;
    sd.Format = d3d11::Format::R8G8B8A8_UNORM;
    sd.Usage = d3d11::Usage::STAGING;
    sd.CPUAccessFlags = d3d11::CPU_ACCESS_READ;
    d3d11::Texture2D* probe = nullptr;
    g_Display.device->CreateTexture2D(&sd, nullptr, &probe);

    const std::vector<QuadVertex> quads = MakeQuads(kQuads, kWidth, kHeight, kQuadSize);
    auto frame = [&] {
        Graphics::BeginFrame();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        for (uint32_t i = 0; i < kQuads; ++i) {
            GPUTexture* t = textures[(i / kQuadsPerTexture) & 1];
            void* v = Graphics::AllocVerts(4, t, 24, 6);
            std::memcpy(v, &quads[size_t(i) * 6], sizeof(QuadVertex) * 6);
        }
        Graphics::EndScene();
        const d3d11::Box one{0, 0, 0, 1, 1, 1};
        g_Display.context->CopySubresourceRegion(probe, 0, 0, 0, 0, Graphics::GetFrameTarget()->resources->texture, 0,
                                                 &one);
        d3d11::MappedSubresource m;
        g_Display.context->Map(probe, 0, d3d11::MapType::READ, 0, &m);
        benchmark::DoNotOptimize(*static_cast<uint32_t*>(m.pData));
        g_Display.context->Unmap(probe, 0);
    };
    frame();  // programs are compiled on first use: outside the measurement
    for (auto _ : state) frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuads);

    probe->Release();
    Graphics::FreeTexture(textures[0]);
    Graphics::FreeTexture(textures[1]);
    Graphics::Shutdown();
    SDL_DestroyWindow(window);
}

BENCHMARK(BM_RendererQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
