// Texture quads on the recording backing: corners, trimming, rotation,
// clipping of parts, tiling and corner colours.
#include <cmath>

#include "Files/Graphics/DrawTestSupport.h"

namespace {

using d3d11::PrimitiveTopology;
using drawtest::DrawFixture;
using drawtest::Drawn;
using rendertest::V24;

class TextureDrawTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        const std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(64, 32, pixels.data(), 64 * 32 * 4, 6);
        ASSERT_GE(m_page, 0);
        // A 10 x 8 frame trimmed to 6 x 4 at (2, 3), stored at (16, 8) on the page.
        m_entry = TPE{16, 8, 6, 4, 2, 3, 6, 4, 10, 8, int16_t(m_page)};
    }

    static void ExpectCorner(const V24& v, float x, float y, float u, float vv)
    {
        EXPECT_NEAR(v.x, x, 1e-4);
        EXPECT_NEAR(v.y, y, 1e-4);
        EXPECT_NEAR(v.u, u, 1e-6);
        EXPECT_NEAR(v.v, vv, 1e-6);
    }

    int32_t m_page = -1;
    TPE m_entry{};
};

TEST_F(TextureDrawTest, EntryQuadsPlaceTheTrimmedImageAndRotateCounterClockwise)
{
    ASSERT_TRUE(TPE_Draw(&m_entry, 0, 0, 100, 50, 2, 2, 0, 0xFFFFFF, 1));
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v24.size(), 6u);
    const float uL = 16.0f / 64, vT = 8.0f / 32, uR = 22.0f / 64, vB = 12.0f / 32;
    ExpectCorner(d[0].v24[0], 104, 56, uL, vT);
    ExpectCorner(d[0].v24[1], 116, 56, uR, vT);
    ExpectCorner(d[0].v24[2], 116, 64, uR, vB);
    ExpectCorner(d[0].v24[3], 116, 64, uR, vB);
    ExpectCorner(d[0].v24[4], 104, 64, uL, vB);
    ExpectCorner(d[0].v24[5], 104, 56, uL, vT);
    EXPECT_EQ(d[0].v24[0].colour, 0xFFFFFFFFu);

    // 90 degrees: local (px, py) goes to (cx + py, cy - px).
    ASSERT_TRUE(TPE_Draw(&m_entry, 0, 0, 0, 0, 1, 1, float(M_PI / 2), 0x0000FF, 0.5f));
    d = Take();
    ExpectCorner(d[0].v24[0], 3, -2, uL, vT);
    ExpectCorner(d[0].v24[1], 3, -8, uR, vT);
    ExpectCorner(d[0].v24[2], 7, -8, uR, vB);
    ExpectCorner(d[0].v24[4], 7, -2, uL, vB);
    EXPECT_EQ(d[0].v24[0].colour, 0x7F0000FFu);

    // A cropped size of 0 becomes 1 in the entry.
    TPE flat = m_entry;
    flat.croppedWidth = 0;
    ASSERT_TRUE(TPE_DrawSimple(&flat, 0, 0));
    EXPECT_EQ(flat.croppedWidth, 1);
    EXPECT_NEAR(Take()[0].v24[1].x, 3.0f, 1e-6);
    EXPECT_FALSE(TPE_Draw(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(TextureDrawTest, EntryPartsAreClippedToTheCroppedImage)
{
    // The part (0, 0, 5, 5) of the frame: starts 2 right and 3 down, 3 x 2 of the image.
    ASSERT_TRUE(TPE_DrawPart(&m_entry, 0, 0, 5, 5, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ExpectCorner(d[0].v24[0], 12, 13, 16.0f / 64, 8.0f / 32);
    ExpectCorner(d[0].v24[2], 15, 15, 19.0f / 64, 10.0f / 32);

    // Wholly in the trimmed-away border: true, nothing written.
    EXPECT_TRUE(TPE_DrawPart(&m_entry, 0, 0, 2, 2, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Take().empty());

    // Rotated 90 degrees the corners keep the standard order, TL first.
    ASSERT_TRUE(TPE_DrawPart(&m_entry, 2, 3, 6, 4, 0, 0, 1, 1, float(M_PI / 2), 0xFFFFFF, 1));
    d = Take();
    ExpectCorner(d[0].v24[0], 0, 0, 16.0f / 64, 8.0f / 32);
    ExpectCorner(d[0].v24[1], 0, -6, 22.0f / 64, 8.0f / 32);
    ExpectCorner(d[0].v24[2], 4, -6, 22.0f / 64, 12.0f / 32);
    ExpectCorner(d[0].v24[4], 4, 0, 16.0f / 64, 12.0f / 32);
}

TEST_F(TextureDrawTest, GeneralFormsTruncateOrRoundTheAlphaAndMarkCorners)
{
    ASSERT_TRUE(Texture_DrawGeneral(m_page, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0.999f));
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d[0].v24.size(), 6u);
    EXPECT_EQ(d[0].v24[0].colour, 0xFE0000FFu);
    EXPECT_EQ(d[0].v24[1].colour, 0xFE00FF00u);
    EXPECT_EQ(d[0].v24[2].colour, 0xFEFF0000u);
    EXPECT_EQ(d[0].v24[4].colour, 0xFEFFFFFFu);
    ASSERT_TRUE(TPE_DrawGeneral(&m_entry, 0, 0, 10, 8, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0.999f));
    d = Take();
    EXPECT_EQ(d[0].v24[0].colour, 0xFF000000u);
    // 1:1 page pixels from the trimmed position.
    ExpectCorner(d[0].v24[0], 2, 3, 16.0f / 64, 8.0f / 32);
    ExpectCorner(d[0].v24[2], 8, 7, 22.0f / 64, 12.0f / 32);

    g_DrawState.cornerIdEnabled = true;
    ASSERT_TRUE(TPE_DrawGeneral(&m_entry, 0, 0, 10, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    d = Take();
    EXPECT_EQ(d[0].v24[0].colour, 0xFFFEFFFEu);
    EXPECT_EQ(d[0].v24[1].colour, 0xFFFEFFFFu);
    EXPECT_EQ(d[0].v24[2].colour, 0xFFFFFFFEu);
    EXPECT_EQ(d[0].v24[4].colour, 0xFFFFFFFFu);
}

TEST_F(TextureDrawTest, TilesStepByTheirSizeAndMirrorAboutTheirOwnEdge)
{
    // A 64 x 48 view; frames of 10 x 8 tiled across at x scale -1.
    Graphics::SetCullRect(0, 0, 64, 48, 0);
    ASSERT_TRUE(TPE_DrawTiled(&m_entry, 0, 0, 5, 7, -1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    std::vector<Drawn> d = Take();
    const size_t tiles = size_t(((64.0f + 10 - 1) / 10 + 2) * 10 / 10);
    ASSERT_EQ(VertexCount(d), tiles * 6);
    const std::vector<V24>& v = d[0].v24;
    // TL, TR, BR, TL, BR, BL; the second tile one positive step right of the first.
    EXPECT_FLOAT_EQ(v[6].x - v[0].x, 10.0f);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, -6.0f);
    EXPECT_FLOAT_EQ(v[0].x, std::fmod(5.0f, 10.0f) - 10.0f + 2.0f);
    EXPECT_FLOAT_EQ(v[0].y, 7.0f + 3.0f);
    EXPECT_EQ(v[3].x, v[0].x);
    EXPECT_EQ(v[5].y, v[2].y);

    // Tile width 0: nothing drawn; a whole texture tiles as fans, one batch each.
    EXPECT_TRUE(Texture_DrawTiled(m_page, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Texture_DrawTiled(m_page, 0, 0, -10, 0, 1, 1, true, true, 0, 0, 100, 40, 0xFFFFFF, 1));
    d = Take();
    EXPECT_EQ(VertexCount(d), 2u * 2u * 6u);
}

TEST_F(TextureDrawTest, TexturesThatCannotBeDrawnWriteNothing)
{
    EXPECT_FALSE(Texture_Draw(9999, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    TPE lost = m_entry;
    lost.texturePage = 4321;
    EXPECT_FALSE(TPE_Draw(&lost, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    Texture_Unload(m_page);
    EXPECT_FALSE(Texture_Draw(m_page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Take().empty());
    // The freed slot is the next texture's.
    const uint32_t pixel = 0xFFFFFFFFu;
    EXPECT_EQ(Texture_CreateFromPixels(1, 1, &pixel, 4, 6), m_page);
    ASSERT_TRUE(Texture_Draw(m_page, 0.5f, 0.5f, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    const std::vector<Drawn> d = Take();
    ExpectCorner(d[0].v24[0], 8, 8, 0, 0);
    ExpectCorner(d[0].v24[2], 12, 12, 1, 1);
}

}  // namespace
