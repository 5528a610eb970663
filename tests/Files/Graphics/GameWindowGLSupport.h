#pragma once
// The renderer on OpenGL in a 64 x 64 game window under the offscreen driver,
// with the surfaces and cameras at their start, a frame begun and cleared to
// white under the room view, the draw state at its start; skipped where no window or GL can be had.
#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/RendererTestSupport.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainThread.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"
#include "support/PinGLDriver.h"

namespace rendertest {

class GameWindowGLFixture : public RendererFixture {
protected:
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    GameWindowGLFixture() : RendererFixture(d3d11test::GLConfig()) {}

    // Derived fixtures call this first and return when IsSkipped().
    void SetUp() override
    {
        PinGLDriver();
        MainThread_Register();
        Options_Reset();
        GameHeader_Reset();
        SharedRunnerBlock_Init();
        if (!Window_Create(64, 64, 0)) GTEST_SKIP() << "no window";
        ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = 64;
        if (!GR_D3D_Init(GameWindow_Handle(), 64, 64, 0) || g_Display.device == nullptr) GTEST_SKIP() << "no GL";
        Surface_ResetForTests();
        CameraManager_Reset();
        Camera_CreateDefault();
        g_DrawState = DrawStateRecord{};
        DrawState_StartUp();
        SetDrawDepth(0.0f);
        ScriptError_ResetForTests();
        Graphics::SetTextureInterpolation(false);
        ASSERT_TRUE(Graphics::BeginFrame());
        ClearFrame();
    }
    void TearDown() override
    {
        Surface_ResetForTests();
        Texture_ClearTable();
        CameraManager_Free();
        g_DefaultCameraId = -1;
        g_DrawState = DrawStateRecord{};
        Function_FreeTable();
        ScriptError_ResetForTests();
        Graphics::Shutdown();
        ResetRendererGlobals();
        Window_Destroy();
    }

    // The whole window as the viewport, the room view over it, cleared to white.
    void ClearFrame()
    {
        Graphics::SetViewport(0, 0, 64, 64);
        Camera_SetDefaultViewRect(0, 0, 64, 64, 0);
        Graphics::Clear(kWhite, 1.0f, 0, 7);
    }
    // The frame's pixels, rows top first (empty when the read fails).
    std::vector<uint32_t> Frame()
    {
        Graphics::Flush();
        std::vector<uint32_t> out(64 * 64);
        uint8_t* p = Graphics::ReadTexturePixels(Graphics::GetFrameTarget(), 0, 0, 64, 64);
        if (p == nullptr) return {};
        std::memcpy(out.data(), p, out.size() * 4);
        MemoryManager_Free(p);
        return out;
    }
};

}  // namespace rendertest
