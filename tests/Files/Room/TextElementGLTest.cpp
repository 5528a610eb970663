// Text elements on OpenGL under the offscreen driver: wrapped text that
// overflows its frame leaves no pixel outside the frame.
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GameWindowGLSupport.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Room/Room_ElementBuiltins.h"

namespace {

class TextElementGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Font_SetCurrent(-1);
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

    // Dark pixels inside and outside the frame (0..w + 1 by 0..h + 1).
    void CountDark(int32_t* inside, int32_t* outside)
    {
        const std::vector<uint32_t> pixels = Frame();
        ASSERT_EQ(pixels.size(), 64u * 64u);
        *inside = *outside = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                if ((pixels[size_t(y) * 64 + size_t(x)] & 0xFF) > 0x80) continue;
                const bool in = x <= int32_t(m_text.frame_width) + 1 && y <= int32_t(m_text.frame_height) + 1;
                ++(in ? *inside : *outside);
            }
    }

    CLayerTextElement m_text;
    const float m_cull[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
};

TEST_F(TextElementGLTest, WrappedTextIsClippedToItsFrame)
{
    int32_t inside = 0, outside = 0;
    // Unwrapped, the same text runs past the frame.
    Layer_DrawText(m_cull, nullptr, &m_text);
    CountDark(&inside, &outside);
    ASSERT_GT(outside, 0);
    ClearFrame();

    m_text.wrap = 1;
    Layer_DrawText(m_cull, nullptr, &m_text);
    CountDark(&inside, &outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(TextClip_Depth(), 0);
}

}  // namespace
