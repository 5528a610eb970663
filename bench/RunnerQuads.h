#pragma once
// The runner's renderer on a hidden 3.3 core OpenGL window for the quad
// benchmarks that go through the runner's drawing, and the baseline they are
// measured against: a frame of quads copied straight into the batch.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Graphics/DrawState.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "QuadFrame.h"

// The window (null when no device could be made), the renderer started on it
// and the draw state at its start-up values.
inline SDL_Window* OpenRunnerWindow(uint32_t width, uint32_t height)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window =
        SDL_CreateWindow("", 0, 0, int32_t(width), int32_t(height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) return nullptr;
    if (!GR_D3D_Init(window, int32_t(width), int32_t(height), 8) || !Graphics::DeviceExists()) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    DrawState_StartUp();
    return window;
}

// One frame that calls draw(quad's first vertex, quad number) for each of
// the first `count` quads.
template <typename Draw>
void DrawQuadFrame(const std::vector<QuadVertex>& quads, uint32_t count, Draw draw)
{
    Graphics::BeginFrame();
    for (uint32_t i = 0; i < count; ++i) draw(quads[size_t(i) * 6], i);
    Graphics::Flush();
    Graphics::EndScene();
}

// One frame of `count` quads written straight into the batch.
inline void DrawQuadsIntoBatch(GPUTexture* texture, const std::vector<QuadVertex>& quads, uint32_t count)
{
    DrawQuadFrame(quads, count, [texture](const QuadVertex& q, uint32_t) {
        void* v = Graphics::AllocVerts(4, texture, 24, 6);
        std::memcpy(v, &q, 6 * sizeof(QuadVertex));
    });
}
