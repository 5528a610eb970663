// Shapes and the user primitive on the recording backing: vertex counts,
// positions with the (1, 1) offset, colours and primitive kinds.
#include "Files/Graphics/DrawTestSupport.h"

namespace {

using d3d11::PrimitiveTopology;
using drawtest::DrawFixture;
using drawtest::Drawn;

class ShapesTest : public DrawFixture {};

TEST_F(ShapesTest, LinesAndRectanglesFollowTheOffsetRules)
{
    DrawLine(0, 0, 10, 0);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, PrimitiveTopology::LINELIST);
    ASSERT_EQ(d[0].v16.size(), 2u);
    EXPECT_EQ(d[0].v16[0].x, 1.0f);
    EXPECT_EQ(d[0].v16[0].y, 1.0f);
    EXPECT_EQ(d[0].v16[1].x, 11.0f);
    EXPECT_EQ(d[0].v16[1].y, 1.0f);

    struct Case {
        float x1, y1, x2, y2, left, top, right, bottom;
    };
    const Case cases[] = {
        {0, 0, 10, 10, 0, 0, 11.01f, 11.01f},  // only the second corner is offset, whole: + 0.01
        {10, 10, 0, 0, 1, 1, 10.01f, 10.01f},  // ordered after the offset
        {0, 0, 9.5f, 9.5f, 0, 0, 10.5f, 10.5f},
    };
    for (const Case& c : cases) {
        DrawRectangle(c.x1, c.y1, c.x2, c.y2, false);
        d = Take();
        ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(d[0].v24.size(), 6u);
        EXPECT_EQ(d[0].topology, PrimitiveTopology::TRIANGLELIST);
        EXPECT_FLOAT_EQ(d[0].v24[0].x, c.left);
        EXPECT_FLOAT_EQ(d[0].v24[0].y, c.top);
        EXPECT_FLOAT_EQ(d[0].v24[2].x, c.right);
        EXPECT_FLOAT_EQ(d[0].v24[2].y, c.bottom);
        EXPECT_FLOAT_EQ(d[0].v24[4].x, c.left);
        EXPECT_FLOAT_EQ(d[0].v24[4].y, c.bottom);
    }

    DrawRectangle(0, 0, 10, 10, true);
    d = Take();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].topology, PrimitiveTopology::LINESTRIP);
    EXPECT_EQ(d[0].v24.size(), 5u);
    EXPECT_EQ(d[1].topology, PrimitiveTopology::POINTLIST);
    EXPECT_EQ(d[1].v24.size(), 4u);
}

TEST_F(ShapesTest, CirclesEllipsesAndRoundRectanglesHaveTheirVertexCounts)
{
    DrawCircle(50, 50, 10, false);
    EXPECT_EQ(VertexCount(Take()), 72u);
    DrawCircle(50, 50, 10, true);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(VertexCount(d), 25u);
    // Rim point 0 lies right of the offset centre.
    EXPECT_FLOAT_EQ(d[0].v16[0].x, 61.0f);
    EXPECT_FLOAT_EQ(d[0].v16[0].y, 51.0f);
    DrawRoundrect(0, 0, 100, 50, 10, 10, false);
    EXPECT_EQ(VertexCount(Take()), 84u);
    DrawRoundrect(0, 0, 100, 50, 10, 10, true);
    EXPECT_EQ(VertexCount(Take()), 29u);
    DrawSetCirclePrecision(8);
    DrawEllipse(0, 0, 20, 10, false);
    EXPECT_EQ(VertexCount(Take()), 24u);
}

TEST_F(ShapesTest, ColourFormsTakeTheDrawAlphaAndCentreAndRimColours)
{
    DrawSetAlpha(0.5f);
    DrawCircleColour(0, 0, 4, 0x0000FF, 0x00FF00, false);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d[0].v16.size(), 72u);
    EXPECT_EQ(d[0].v16[0].colour, 0x7F0000FFu);
    EXPECT_EQ(d[0].v16[1].colour, 0x7F00FF00u);
    DrawLineWidthColour(0, 0, 10, 0, 2, 0x0000FF, 0xFF0000);
    d = Take();
    ASSERT_EQ(d[0].v16.size(), 6u);
    const uint32_t expected[6] = {0x7F0000FFu, 0x7FFF0000u, 0x7FFF0000u, 0x7FFF0000u, 0x7F0000FFu, 0x7F0000FFu};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(d[0].v16[size_t(i)].colour, expected[i]) << i;
    EXPECT_FLOAT_EQ(d[0].v16[0].y, 2.0f);  // P1 + (0, 1) across the line
    DrawLineWidth(3, 3, 3, 3, 4);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ShapesTest, ArrowHeadBaseLiesAtTheFirstPointWhenTheSizeIsLarger)
{
    DrawArrow(0, 0, 10, 0, 50);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].v16.size(), 2u);
    ASSERT_EQ(d[1].v24.size(), 3u);
    EXPECT_FLOAT_EQ((d[1].v24[0].x + d[1].v24[2].x) * 0.5f, 1.0f);
    EXPECT_FLOAT_EQ((d[1].v24[0].y + d[1].v24[2].y) * 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(d[1].v24[1].x, 11.0f);
    DrawArrow(5, 5, 5, 5, 10);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ShapesTest, HealthBarsClampTheAmountAndBlendTheirColours)
{
    DrawHealthbar(0, 0, 100, 10, 150, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, true);
    std::vector<Drawn> d = Take();
    // Back, back border, bar, bar border: fill, strip + points, fill, strip + points.
    size_t fills = 0;
    uint32_t barColour = 0;
    float barRight = 0;
    for (const Drawn& x : d) {
        if (x.topology == PrimitiveTopology::TRIANGLELIST) {
            ++fills;
            barColour = x.v24.back().colour;
            barRight = x.v24[x.v24.size() - 4].x;
        }
    }
    EXPECT_EQ(fills, 2u);  // the back and the bar
    EXPECT_EQ(barColour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(barRight, 101.01f);

    DrawHealthbar(0, 0, 100, 10, 0, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, true);
    EXPECT_EQ(VertexCount(Take()), 6u + 9u);
    DrawHealthbar(0, 0, 100, 10, 0, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, false, true);
    EXPECT_TRUE(Take().empty());
    // Direction 3 fills from the bottom, at 25 % halfway between min and mid.
    DrawHealthbar(0, 0, 10, 100, 25, 0, 0x000000, 0x0000FE, 0xFF0000, 3, false, false);
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].v24[0].y, 75.0f);
    EXPECT_EQ(d[0].v24[0].colour, 0xFF00007Fu);
}

TEST_F(ShapesTest, ButtonsAndTrianglesReadTheirSwitches)
{
    DrawButton(0, 0, 10, 10, true);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(VertexCount(d), 12u);
    EXPECT_EQ(d[0].v24[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(d[0].v24[3].colour, 0xFF808080u);

    LocalValue r;
    Call(r.v, "draw_triangle", {0, 0, 10, 0, 0, 10, 0.3});
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, PrimitiveTopology::LINESTRIP);
    Call(r.v, "draw_triangle_colour", {0, 0, 10, 0, 0, 10, 255, 255, 255, 0.3});
    d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, PrimitiveTopology::TRIANGLELIST);
}

TEST_F(ShapesTest, UserPrimitivesKeepAThousandAndOneVerticesAndRejectUnknownTextures)
{
    ASSERT_TRUE(Primitive_Begin(2, -1));
    for (int32_t i = 0; i < 1100; ++i) Primitive_AddVertexColour(float(i), 0, 0x0000FF, 0.999f);
    EXPECT_EQ(Primitive_Count(), 1001);
    Primitive_End();
    std::vector<Drawn> d = Take();
    ASSERT_EQ(VertexCount(d), 1001u);
    EXPECT_EQ(d[0].v24[0].colour, 0xFE0000FFu);
    EXPECT_EQ(d[0].v24[0].x, 0.0f);  // no vertex offset

    RuntimeError_ClearLast();
    EXPECT_FALSE(Primitive_Begin(4, 5000));
    EXPECT_STREQ(RuntimeError_LastMessage(), "Illegal texture supplied.");
    Primitive_AddVertex(0, 0);
    Primitive_AddVertex(1, 0);
    Primitive_AddVertex(0, 1);
    Primitive_End();
    EXPECT_TRUE(Take().empty());

    // Too few vertices for one whole primitive draw nothing.
    ASSERT_TRUE(Primitive_Begin(4, -1));
    Primitive_AddVertex(0, 0);
    Primitive_AddVertex(1, 1);
    Primitive_End();
    EXPECT_TRUE(Take().empty());
}

}  // namespace
