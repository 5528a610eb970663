// Text elements drawn on the recording backing: wrapped text that overflows
// its frame is clipped through the stencil buffer, a block within 2 pixels of
// its frame is not, and the render states and draw state come back.
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Room/Room_ElementBuiltins.h"

namespace {

using drawtest::DrawFixture;
using drawtest::Drawn;

class TextElementDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        Font_SetCurrent(-1);
        m_text.text = "word";
        m_text.wrap = 1;
        m_text.font_index = 77;  // names no font: the default font draws
    }
    void TearDown() override
    {
        m_text.text = nullptr;
        DrawFixture::TearDown();
    }

    // The laid-out size of the element's text.
    void Measure(float* width, float* height)
    {
        TStringList lines;
        Text_LayoutLines(m_text.text, lines, 1000, 1000, 0, 1, 0, 0, 0, width, height);
        TextLines_Free(lines);
    }
    static bool IsFrameQuad(const Drawn& d)
    {
        return d.topology == d3d11::PrimitiveTopology::TRIANGLESTRIP && d.v24.size() == 4;
    }

    CLayerTextElement m_text;
    const float m_cull[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
};

TEST_F(TextElementDrawTest, OverflowBeyondTwoPixelsClipsToTheFrame)
{
    float w = 0, h = 0;
    Measure(&w, &h);
    ASSERT_GT(w, 4.0f);
    ASSERT_GT(h, 4.0f);
    DrawSetColour(0x123456);
    const int32_t stencilBefore = RenderStateManager::GetRenderState(RS_STENCILENABLE);
    const int32_t colourWriteBefore = RenderStateManager::GetRenderState(RS_COLORWRITEENABLE);

    // Within 2 pixels in both directions: drawn as is.
    m_text.frame_width = w - 2;
    m_text.frame_height = h - 2;
    Layer_DrawText(m_cull, nullptr, &m_text);
    std::vector<Drawn> d = Take();
    ASSERT_FALSE(d.empty());
    for (const Drawn& one : d) EXPECT_FALSE(IsFrameQuad(one));

    // One pixel more: the frame is written to the stencil, the text tested
    // against it, and the frame cleared again.
    m_text.frame_width = w - 3;
    Layer_DrawText(m_cull, nullptr, &m_text);
    const std::vector<d3d11::DrawRecord> records = Recording()->draws;
    d = Take();
    ASSERT_GE(d.size(), 3u);
    ASSERT_TRUE(IsFrameQuad(d.front()));
    ASSERT_TRUE(IsFrameQuad(d.back()));
    const d3d11::DrawRecord& mask = records.front();
    EXPECT_TRUE(mask.depthStencil.StencilEnable);
    EXPECT_EQ(mask.stencilRef, 1u);
    EXPECT_EQ(mask.depthStencil.FrontFace.StencilPassOp, d3d11::StencilOp::REPLACE);
    EXPECT_EQ(mask.depthStencil.FrontFace.StencilFunc, d3d11::ComparisonFunc::GREATER);
    EXPECT_EQ(mask.blend.RenderTarget[0].RenderTargetWriteMask, 0);
    EXPECT_FLOAT_EQ(d.front().v24[3].x, w - 3 + 1);
    EXPECT_FLOAT_EQ(d.front().v24[3].y, h - 2 + 1);
    const d3d11::DrawRecord& glyphs = records[1];
    EXPECT_EQ(glyphs.depthStencil.FrontFace.StencilFunc, d3d11::ComparisonFunc::LESS_EQUAL);
    EXPECT_EQ(glyphs.depthStencil.FrontFace.StencilPassOp, d3d11::StencilOp::INCR);
    EXPECT_NE(glyphs.blend.RenderTarget[0].RenderTargetWriteMask, 0);
    const d3d11::DrawRecord& unmask = records.back();
    EXPECT_EQ(unmask.depthStencil.FrontFace.StencilPassOp, d3d11::StencilOp::ZERO);
    EXPECT_EQ(unmask.depthStencil.FrontFace.StencilFunc, d3d11::ComparisonFunc::EQUAL);

    // Everything the clip touched is back, and so is the draw state.
    EXPECT_EQ(TextClip_Depth(), 0);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILENABLE), stencilBefore);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_COLORWRITEENABLE), colourWriteBefore);
    EXPECT_EQ(g_DrawState.colour & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(g_DrawState.font, -1);
}

TEST_F(TextElementDrawTest, TextIsDrawnInTheElementsColourAndOnlyWhenThereIsText)
{
    m_text.wrap = 0;
    m_text.blend = 0x0000FF;
    m_text.alpha = 0.5f;
    Layer_DrawText(m_cull, nullptr, &m_text);
    std::vector<Drawn> d = Take();
    ASSERT_FALSE(d.empty());
    ASSERT_FALSE(d[0].v24.empty());
    EXPECT_EQ(d[0].v24[0].colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(d[0].v24[0].colour >> 24, 0x7Fu);
    EXPECT_EQ(g_DrawState.alpha, 255);

    m_text.text = nullptr;
    Layer_DrawText(m_cull, nullptr, &m_text);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TextElementDrawTest, TheWorldMatrixComesBackAfterATransformedText)
{
    float before[16];
    Graphics::GetMatrix(MATRIX_WORLD, before);
    m_text.x = 100;
    m_text.xorigin = 5;
    m_text.angle = 30;
    m_text.xscale = 2;
    Layer_DrawText(m_cull, nullptr, &m_text);
    EXPECT_FALSE(Take().empty());
    float after[16];
    Graphics::GetMatrix(MATRIX_WORLD, after);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(TextElementDrawTest, WordsWiderThanTheFrameEachTakeALine)
{
    TStringList lines;
    Text_LayoutLines("WWWW WWWW  WWWW", lines, 1, 100, 0, 1, 0, 0, 0, nullptr, nullptr);
    ASSERT_EQ(lines.count, 3);
    for (TextLine* l = lines.head; l != nullptr; l = l->next) {
        ASSERT_EQ(WideText_Length(l->text), 4);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(l->text[i], uint32_t('W'));
    }
    TextLines_Free(lines);
}

}  // namespace
