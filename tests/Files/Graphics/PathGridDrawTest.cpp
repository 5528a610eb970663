// Paths and motion-planning grids drawn through the shape drawing, on the
// recording backing.
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Path/Path.h"
#include "support/ConsoleCapture.h"

namespace {

using d3d11::PrimitiveTopology;
using drawtest::DrawFixture;
using drawtest::Drawn;

class PathGridDrawTest : public DrawFixture {};

TEST_F(PathGridDrawTest, APathIsOneLineStripInTheDrawColour)
{
    CPath square;  // closed, straight: length 160, so 40 steps and the closing vertex
    for (auto [x, y] : {std::pair{0, 0}, {40, 0}, {40, 40}, {0, 40}}) square.AddPoint(float(x), float(y), 100);
    DrawSetColour(0x3366CC);
    SetDrawDepth(5.0f);
    square.Draw(10, 20, false);
    const std::vector<PathPoint> expected = square.DrawVertices(10, 20, false);
    ASSERT_EQ(expected.size(), 41u);
    std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, PrimitiveTopology::LINESTRIP);
    ASSERT_EQ(d[0].v16.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(d[0].v16[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(d[0].v16[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(d[0].v16[i].z, 5.0f);
        EXPECT_EQ(d[0].v16[i].colour, 0xFF3366CCu);
    }
    EXPECT_FLOAT_EQ(d[0].v16[0].x, 10.0f);
    EXPECT_FLOAT_EQ(d[0].v16[40].y, 20.0f);

    // Shorter than two units: nothing is drawn.
    CPath tiny;
    tiny.AddPoint(0, 0, 100);
    tiny.AddPoint(1, 0, 100);
    tiny.Draw(0, 0, true);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PathGridDrawTest, DrawPathDrawsTheAssetWhereAskedAndReportsAMissingOne)
{
    const int32_t id = Path_Add();
    CPath* path = Path_Find(id);
    ASSERT_NE(path, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, {40, 0}, {40, 40}}) path->AddPoint(float(x), float(y), 100);
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        LocalValue r;
        Call(r.v, "draw_path", {double(id), 10, 20, absolute ? 1.0 : 0.0});
        const std::vector<PathPoint> expected = path->DrawVertices(10, 20, absolute);
        const std::vector<Drawn> d = Take();
        ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(d[0].v16.size(), expected.size());
        EXPECT_FLOAT_EQ(d[0].v16[0].x, absolute ? 0.0f : 10.0f);
        EXPECT_FLOAT_EQ(d[0].v16[0].y, absolute ? 0.0f : 20.0f);
    }
    ConsoleCapture console;
    LocalValue r;
    Call(r.v, "draw_path", {double(id + 1), 0, 0, 0});
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(console.text(), "Trying to drawn non-existing path.\n");
    Path_FreeAll();
}

TEST_F(PathGridDrawTest, ALongPathGoesOutInJoinedPieces)
{
    CPath line;
    line.SetClosed(false);
    line.AddPoint(0, 0, 100);
    line.AddPoint(80000, 0, 100);  // 20,000 vertices: more than one batch holds
    line.Draw(0, 0, true);
    const std::vector<Drawn> d = Take();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].v16.size(), size_t(Graphics::GetMaxBatchVertices()));
    EXPECT_EQ(d[0].v16.size() + d[1].v16.size(), 20000u + 1u);
    EXPECT_FLOAT_EQ(d[1].v16[0].x, d[0].v16.back().x);
    EXPECT_FLOAT_EQ(d[1].v16.back().x, 4.0f * 19999);
}

TEST_F(PathGridDrawTest, AGridDrawsEveryCellAsAFilledRectangle)
{
    const int32_t id = MotionGrid_Create(10, 20, 2, 1, 8, 4);
    ASSERT_GE(id, 0);
    MotionGrid_AddCell(id, 1, 0);
    DrawSetAlpha(0.5f);
    MotionGrid_Draw(id);
    const std::vector<Drawn> d = Take();
    std::vector<rendertest::V24> v;
    for (const Drawn& draw : d) {
        EXPECT_EQ(draw.topology, PrimitiveTopology::TRIANGLELIST);
        v.insert(v.end(), draw.v24.begin(), draw.v24.end());
    }
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0x7F008000u);  // free
    EXPECT_EQ(v[6].colour, 0x7F0000FFu);  // forbidden
    EXPECT_FLOAT_EQ(v[0].x, 10.0f);
    EXPECT_FLOAT_EQ(v[0].y, 20.0f);
    EXPECT_FLOAT_EQ(v[6].x, 18.0f);
    MotionGrid_Draw(id + 1000);  // no such grid
    EXPECT_TRUE(Take().empty());
    MotionGrid_Destroy(id);
}

}  // namespace
