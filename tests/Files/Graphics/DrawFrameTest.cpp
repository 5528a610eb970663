// One frame on OpenGL under the offscreen driver: a texture page entry drawn
// scaled and turned, a filled rectangle and a circle at half alpha over a
// white clear, read back from the frame target.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>

#include "Files/Graphics/DrawTestSupport.h"
#include "support/PinGLDriver.h"

namespace {

class DrawFrameTest : public rendertest::RendererGLFixture {
protected:
    void SetUp() override
    {
        RendererGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_DrawState = DrawStateRecord{};
        DrawState_StartUp();
        SetDrawDepth(0.0f);
    }
    void TearDown() override
    {
        g_DrawState = DrawStateRecord{};
        RendererGLFixture::TearDown();
    }

    // The frame target's pixels, rows top first.
    std::vector<uint32_t> ReadFrame() { return Read(Graphics::GetFrameTarget()->resources->texture); }
};

void ExpectColour(uint32_t actual, int32_t r, int32_t g, int32_t b, const char* what)
{
    const int32_t ar = int32_t(actual & 0xFF), ag = int32_t((actual >> 8) & 0xFF), ab = int32_t((actual >> 16) & 0xFF);
    EXPECT_LE(std::abs(ar - r), 1) << what << " red " << ar;
    EXPECT_LE(std::abs(ag - g), 1) << what << " green " << ag;
    EXPECT_LE(std::abs(ab - b), 1) << what << " blue " << ab;
}

TEST_F(DrawFrameTest, QuadsAndShapesBlendOverTheClear)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    Graphics::SetTextureInterpolation(false);
    const uint32_t blue = 0xFFFF0000u;
    const uint32_t pixels[4] = {blue, blue, blue, blue};
    const int32_t id = Texture_CreateFromPixels(2, 2, pixels, 16, 6);
    ASSERT_GE(id, 0);
    TPE entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};

    ASSERT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFFFFFFFFu, 1.0f, 0, 7);
    // 16 x 8 turned a quarter counter-clockwise about (40, 20): x 40..48, y 4..20.
    ASSERT_TRUE(TPE_Draw(&entry, 0, 0, 40, 20, 8, 4, float(M_PI / 2), 0xFFFFFF, 1));
    DrawSetColour(0x0000FF);
    DrawSetAlpha(0.5f);
    DrawRectangle(2, 2, 20, 20, false);
    DrawSetColour(0x00FF00);
    DrawCircle(40, 48, 10, false);
    Graphics::EndScene();
    Graphics::BlitFrameTarget();

    const std::vector<uint32_t> frame = ReadFrame();
    ASSERT_EQ(frame.size(), 64u * 64u);
    auto at = [&frame](int32_t x, int32_t y) { return frame[size_t(y) * 64 + size_t(x)]; };
    ExpectColour(at(44, 12), 0, 0, 255, "turned quad");
    ExpectColour(at(50, 12), 255, 255, 255, "right of the quad");
    ExpectColour(at(44, 2), 255, 255, 255, "above the quad");
    // Half alpha (127 / 255) over white.
    ExpectColour(at(10, 10), 255, 128, 128, "rectangle");
    ExpectColour(at(40, 48), 128, 255, 128, "circle");
    ExpectColour(at(60, 60), 255, 255, 255, "clear");
    Texture_Unload(id);
}

}  // namespace
