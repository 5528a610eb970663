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

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kQuads = 20000;
constexpr uint32_t kQuadsPerTexture = 250;
constexpr int32_t kQuadSize = 32;

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

std::vector<Vertex> Quads()
{
    std::vector<Vertex> v;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (uint32_t i = 0; i < kQuads; ++i) {
        const float x0 = float(next() % (kWidth - kQuadSize)), y0 = float(next() % (kHeight - kQuadSize));
        const float x1 = x0 + kQuadSize, y1 = y0 + kQuadSize;
        const uint32_t c = 0xC0FFFFFFu;
        const Vertex q[6] = {{0, 0, c, x0, y0, 0}, {1, 0, c, x1, y0, 0}, {0, 1, c, x0, y1, 0},
                             {1, 0, c, x1, y0, 0}, {1, 1, c, x1, y1, 0}, {0, 1, c, x0, y1, 0}};
        v.insert(v.end(), q, q + 6);
    }
    return v;
}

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
    SDL_Window* window = SDL_CreateWindow("", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !GR_D3D_Init(window, kWidth, kHeight, 8) || !Graphics::DeviceExists()) {
        state.SkipWithError("no device");
        if (window) SDL_DestroyWindow(window);
        return;
    }
    GPUTexture* textures[2];
    for (uint32_t i = 0; i < 2; ++i) {
        std::vector<uint32_t> p(kQuadSize * kQuadSize);
        for (uint32_t k = 0; k < p.size(); ++k) p[k] = 0xFF000000u | ((k * 2654435761u + i * 77) & 0xFFFFFFu);
        textures[i] = Graphics::CreateTextureFromPixels(p.data(), uint32_t(p.size() * 4), kQuadSize, kQuadSize,
                                                        nullptr, 6);
    }
    d3d11::Texture2DDesc sd;
    sd.Width = sd.Height = 1;
    sd.Format = d3d11::Format::R8G8B8A8_UNORM;
    sd.Usage = d3d11::Usage::STAGING;
    sd.CPUAccessFlags = d3d11::CPU_ACCESS_READ;
    d3d11::Texture2D* probe = nullptr;
    g_Display.device->CreateTexture2D(&sd, nullptr, &probe);

    const std::vector<Vertex> quads = Quads();
    auto frame = [&] {
        Graphics::BeginFrame();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        for (uint32_t i = 0; i < kQuads; ++i) {
            GPUTexture* t = textures[(i / kQuadsPerTexture) & 1];
            void* v = Graphics::AllocVerts(4, t, 24, 6);
            std::memcpy(v, &quads[size_t(i) * 6], sizeof(Vertex) * 6);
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
