// Text elements on OpenGL under the offscreen driver: wrapped text that
// overflows its frame leaves no pixel outside the frame, whether drawn into a
// surface with depth or straight to the window's frame.
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/GameWindowGLSupport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Room/Room_ElementBuiltins.h"

namespace {

class TextElementGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Font_SetCurrent(-1);
        if (Function_Count() == 0) Graphics_RegisterBuiltins();
        Surface_SetDepthEnabled(true);
        m_surface = Surface_Create(64, 64, -1, 6);
        ASSERT_GE(m_surface, 0);
        ASSERT_TRUE(Surface_HasDepth(m_surface));
        m_text.text = "WWWW WWWW WWWW WWWW WWWW";
        m_text.blend = 0;  // black on the white frame
        m_text.frame_width = 20;
        m_text.frame_height = 6;
    }
    void TearDown() override
    {
        m_text.text = nullptr;
        GameWindowGLFixture::TearDown();
    }

    // Draws the element into the surface, or straight to the window's frame,
    // cleared to white (stencil 0).
    void Draw(bool intoSurface)
    {
        if (intoSurface) {
            ASSERT_TRUE(SurfaceSetTarget(m_surface, -1));
        }
        Graphics::Clear(kWhite, 1.0f, 0, 7);
        Layer_DrawText(m_cull, nullptr, &m_text);
        Graphics::Flush();
        if (intoSurface) {
            ASSERT_TRUE(Surface_PopTarget());
        }
    }
    // Dark pixels inside and outside the frame (0..w + 1 by 0..h + 1).
    void CountDark(bool fromSurface, int32_t* inside, int32_t* outside)
    {
        *inside = *outside = 0;
        const std::vector<uint32_t> frame = fromSurface ? std::vector<uint32_t>{} : Frame();
        ASSERT_TRUE(fromSurface || !frame.empty());
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t pixel =
                    fromSurface
                        ? uint32_t(drawtest::CallReal("surface_getpixel", {double(m_surface), double(x), double(y)}))
                        : frame[size_t(y) * 64 + size_t(x)];
                if ((pixel & 0xFF) > 0x80) continue;
                const bool in = x <= int32_t(m_text.frame_width) + 1 && y <= int32_t(m_text.frame_height) + 1;
                ++(in ? *inside : *outside);
            }
    }

    CLayerTextElement m_text;
    int32_t m_surface = -1;
    const float m_cull[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
};

TEST_F(TextElementGLTest, WrappedTextIsClippedToItsFrame)
{
    for (const bool intoSurface : {true, false}) {
        SCOPED_TRACE(intoSurface ? "surface" : "window frame");
        int32_t inside = 0, outside = 0;
        // Unwrapped, the same text runs past the frame.
        m_text.wrap = 0;
        Draw(intoSurface);
        CountDark(intoSurface, &inside, &outside);
        ASSERT_GT(outside, 0);

        m_text.wrap = 1;
        Draw(intoSurface);
        CountDark(intoSurface, &inside, &outside);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(TextClip_Depth(), 0);
    }
}

}  // namespace
