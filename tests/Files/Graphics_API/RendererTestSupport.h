#pragma once
// A renderer started on the recording backing (or on OpenGL with a hidden
// window) for the renderer's tests, torn down afterwards.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/ConsoleCapture.h"
#include "support/PinGLDriver.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "compat/d3d11/D3D11TestSupport.h"
#include "compat/d3d11/recording.h"

namespace rendertest {

using d3d11test::BackingScope;

struct V16 {
    float x, y, z;
    uint32_t colour;
};
struct V24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

inline void ResetRendererGlobals()
{
    while (RenderStateManager::StackCount() > 0) RenderStateManager::RestoreStates(false);
    g_WindowInfo = WindowInfo{};
    const FramePacingRecord pacing{};
    g_Display = DisplayState{};
    g_Display.pacing = pacing;
    Graphics::SetPacingSource(nullptr, nullptr);
    Graphics::SetPacingClock(nullptr, nullptr);
}

class RendererFixture : public ::testing::Test {
protected:
    explicit RendererFixture(d3d11::BackingConfig config = d3d11test::RecordingConfig()) : m_backing(config) {}

    // Starts the renderer for a window-less 64 x 64 display.
    bool Start(uint32_t flags = 0, int32_t width = 64, int32_t height = 64)
    {
        ResetRendererGlobals();
        g_WindowInfo.width = width;
        g_WindowInfo.height = height;
        const bool ok = GR_D3D_Init(m_window, width, height, flags);
        if (Recording()) Recording()->Clear();
        return ok;
    }

    void TearDown() override
    {
        Graphics::Shutdown();
        ResetRendererGlobals();
        if (m_window) SDL_DestroyWindow(m_window);
    }

    d3d11::Recording* Recording() { return g_Display.device ? d3d11::GetRecording(g_Display.device) : nullptr; }
    size_t Draws() { return Recording() ? Recording()->draws.size() : 0; }
    int32_t CountCalls(const std::string& prefix)
    {
        int32_t n = 0;
        if (!Recording()) return 0;
        for (const std::string& c : Recording()->calls)
            if (c.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }

    V16* Colour(int32_t prim, uint32_t count) { return static_cast<V16*>(Graphics::AllocVerts(prim, nullptr, 16, count)); }

    SDL_Window* m_window = nullptr;
    ConsoleCapture m_console;

private:
    BackingScope m_backing;
};

// The renderer's device on OpenGL, drawing into a hidden 64 x 64 window
// (the test is skipped where no video driver works). Start() still starts it.
class RendererGLFixture : public RendererFixture {
protected:
    RendererGLFixture() : RendererFixture(d3d11test::GLConfig()) {}

    void SetUp() override
    {
        PinGLDriver();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video";
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) GTEST_SKIP() << "no window";
    }

    // Reads a texture through a staging copy, rows top first.
    std::vector<uint32_t> Read(d3d11::Texture2D* texture)
    {
        d3d11::Texture2DDesc d;
        texture->GetDesc(&d);
        d.Usage = d3d11::Usage::STAGING;
        d.BindFlags = 0;
        d.CPUAccessFlags = d3d11::CPU_ACCESS_READ;
        d.MipLevels = 1;
        d3d11::Texture2D* staging = nullptr;
        std::vector<uint32_t> out;
        if (d3d11::Failed(g_Display.device->CreateTexture2D(&d, nullptr, &staging))) return out;
        g_Display.context->CopyResource(staging, texture);
        d3d11::MappedSubresource m;
        if (d3d11::Succeeded(g_Display.context->Map(staging, 0, d3d11::MapType::READ, 0, &m))) {
            out.resize(size_t(d.Width) * d.Height);
            for (uint32_t y = 0; y < d.Height; ++y)
                std::memcpy(out.data() + size_t(y) * d.Width, static_cast<uint8_t*>(m.pData) + size_t(y) * m.RowPitch,
                            size_t(d.Width) * 4);
            g_Display.context->Unmap(staging, 0);
        }
        staging->Release();
        return out;
    }
};

}  // namespace rendertest
