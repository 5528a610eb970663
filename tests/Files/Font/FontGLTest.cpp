// Text on OpenGL under the offscreen driver: glyphs of the built-in font and
// of a FreeType font cover their quads and leave the gaps between them clear.
#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics/Graphics_Support/CameraView.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Option/Options.h"
#include "Files/Run/GameWindow.h"
#include "Files/Run/MainThread.h"
#include "Files/Run/SharedRunnerBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"
#include "support/PinGLDriver.h"

namespace {

constexpr int32_t kSize = 64;

class FontGLTest : public rendertest::RendererFixture {
protected:
    FontGLTest() : RendererFixture(d3d11test::GLConfig()) {}

    void SetUp() override
    {
        PinGLDriver();
        MainThread_Register();
        Options_Reset();
        GameHeader_Reset();
        SharedRunnerBlock_Init();
        if (!Window_Create(kSize, kSize, 0)) GTEST_SKIP() << "no window";
        rendertest::ResetRendererGlobals();
        g_WindowInfo.width = g_WindowInfo.height = kSize;
        if (!GR_D3D_Init(GameWindow_Handle(), kSize, kSize, 0) || g_Display.device == nullptr) GTEST_SKIP() << "no GL";
        Surface_ResetForTests();
        CameraManager_Reset();
        Camera_CreateDefault();
        g_DrawState = DrawStateRecord{};
        DrawState_StartUp();
        SetDrawDepth(0.0f);
        Font_Init();
        Graphics::SetTextureInterpolation(false);
        ASSERT_TRUE(Graphics::BeginFrame());
        Graphics::SetViewport(0, 0, kSize, kSize);
        Camera_SetDefaultViewRect(0, 0, kSize, kSize, 0);
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        DrawSetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        Font_Shutdown();
        Surface_ResetForTests();
        Texture_ClearTable();
        CameraManager_Free();
        g_DefaultCameraId = -1;
        g_DrawState = DrawStateRecord{};
        Graphics::Shutdown();
        rendertest::ResetRendererGlobals();
        Window_Destroy();
    }

    std::vector<uint32_t> Frame()
    {
        Graphics::Flush();
        std::vector<uint32_t> out(size_t(kSize) * kSize);
        uint8_t* p = Graphics::ReadTexturePixels(Graphics::GetFrameTarget(), 0, 0, kSize, kSize);
        if (p == nullptr) return {};
        std::memcpy(out.data(), p, out.size() * 4);
        MemoryManager_Free(p);
        return out;
    }

    // Lit pixels (red above a quarter) inside [x0, x1) x [y0, y1).
    static int32_t Lit(const std::vector<uint32_t>& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        int32_t n = 0;
        for (int32_t y = std::max(0, y0); y < std::min(kSize, y1); ++y)
            for (int32_t x = std::max(0, x0); x < std::min(kSize, x1); ++x)
                if ((f[size_t(y) * kSize + size_t(x)] & 0xFF) > 64) ++n;
        return n;
    }

    // Draws two of a character at (x, y) and checks coverage in each glyph's
    // quad and none in the columns between the quads.
    void CheckPair(uint32_t ch, float x, float y)
    {
        Font_ResolveCurrent();
        CFontBX* font = Font_Active();
        const char text[3] = {char(ch), char(ch), 0};
        Text_Draw(x, y, text, -1, -1);
        const std::vector<uint32_t> f = Frame();
        ASSERT_FALSE(f.empty());
        const Glyph* g = font->GetGlyph(ch, false);
        ASSERT_NE(g, nullptr);
        const int32_t top = int32_t(y) + g->yoffset, bottom = top + g->h;
        const int32_t left0 = int32_t(x) + g->offset, left1 = left0 + g->shift;
        EXPECT_GT(Lit(f, left0, top, left0 + g->w, bottom), 0);
        EXPECT_GT(Lit(f, left1, top, left1 + g->w, bottom), 0);
        ASSERT_LT(left0 + g->w + 1, left1 - 1) << "no gap between the glyphs";
        EXPECT_EQ(Lit(f, left0 + g->w + 1, top - 2, left1 - 1, bottom + 2), 0);
        // Nothing far from the text either.
        EXPECT_EQ(Lit(f, 0, bottom + 3, kSize, kSize), 0);
    }
};

TEST_F(FontGLTest, BuiltInFontGlyphsCoverTheirQuads) { CheckPair('!', 4, 4); }

TEST_F(FontGLTest, FreeTypeFontGlyphsCoverTheirQuads)
{
    const int32_t font = Font_AddFromFile("DejaVuSans.ttf", 16.0f, false, false, 32, 127);
    ASSERT_GE(font, 0);
    Font_SetCurrent(font);
    CheckPair('!', 4, 4);
}

}  // namespace
