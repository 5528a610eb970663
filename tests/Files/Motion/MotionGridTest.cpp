// Motion planning grids: creation limits and slot reuse, cells and
// rectangles, the breadth-first search with its neighbour order and corner
// rule, and the conversions with ds grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Path/Path.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "tests/Files/Path/PathTestSupport.h"

namespace {

using P = PathXY;

void ExpectOnlyFreeOrForbidden(int32_t id)
{
    const CGrid* grid = MotionGrid_Get(id);
    for (int32_t h = 0; h < grid->Columns(); ++h)
        for (int32_t v = 0; v < grid->Rows(); ++v) {
            const int32_t cell = MotionGrid_GetCell(id, h, v);
            EXPECT_TRUE(cell == 0 || cell == -1) << h << "," << v << " holds " << cell;
        }
}

class MotionGridTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MotionGrid_DestroyAll();
        ScriptError_ResetForTests();
    }
};

TEST_F(MotionGridTest, CreateRefusesBadSizesAndReusesSlots)
{
    EXPECT_EQ(MotionGrid_Create(0, 0, 3, 3, 0, 32), -1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 3, 3, 32, -4), -1);
    EXPECT_EQ(MotionGrid_Create(0, 0, -1, 3, 32, 32), -1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 65536, 65536, 1, 1), -1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 3, 3, 32, 32), 0);
    EXPECT_EQ(MotionGrid_Create(0, 0, 3, 3, 32, 32), 1);
    EXPECT_EQ(MotionGrid_Create(0, 0, 0, 0, 32, 32), 2);  // an empty grid is harmless
    MotionGrid_AddRectangle(2, 0, 0, 100, 100);
    EXPECT_EQ(MotionGrid_GetCell(2, 0, 0), -1);
    CPath path;
    EXPECT_FALSE(MotionGrid_FindPath(2, &path, 0, 0, 0, 0, true));
    MotionGrid_Destroy(0);
    int32_t highest = 0, allocated = 0;
    EXPECT_EQ(MotionGrid_Counts(&highest, &allocated), 2);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(allocated, 3);
    EXPECT_EQ(MotionGrid_Create(0, 0, 3, 3, 32, 32), 0);
    EXPECT_EQ(MotionGrid_GetCell(9, 0, 0), -1);
}

TEST_F(MotionGridTest, CellsAndRectangles)
{
    const int32_t id = MotionGrid_Create(0, 0, 4, 4, 10, 10);
    MotionGrid_AddCell(id, 3, 0);
    MotionGrid_AddCell(id, 4, 0);  // outside: ignored
    EXPECT_EQ(MotionGrid_GetCell(id, 3, 0), -1);
    EXPECT_EQ(MotionGrid_GetCell(id, 4, 0), -1);
    MotionGrid_ClearCell(id, 3, 0);
    EXPECT_EQ(MotionGrid_GetCell(id, 3, 0), 0);

    // Corner order does not matter; the range is clamped into the grid.
    MotionGrid_AddRectangle(id, 15, 15, -50, 0);
    const int32_t other = MotionGrid_Create(0, 0, 4, 4, 10, 10);
    MotionGrid_AddRectangle(other, -50, 0, 15, 15);
    for (int32_t h = 0; h < 4; ++h)
        for (int32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(MotionGrid_GetCell(id, h, v), MotionGrid_GetCell(other, h, v));
            EXPECT_EQ(MotionGrid_GetCell(id, h, v), (h <= 1 && v <= 1) ? -1 : 0);
        }
    MotionGrid_ClearRectangle(id, 0, 0, 5, 5);
    EXPECT_EQ(MotionGrid_GetCell(id, 0, 0), 0);
    EXPECT_EQ(MotionGrid_GetCell(id, 1, 1), -1);
    const std::vector<CGrid::CellRect> rects = MotionGrid_Get(id)->DrawRectangles();
    ASSERT_EQ(rects.size(), 16u);
    EXPECT_EQ(rects[0].colour, 0x8000u);
    EXPECT_EQ(rects[5].colour, 255u);  // cell (1, 1)
    EXPECT_FLOAT_EQ(rects[5].x2, 20.0f);
    MotionGrid_ClearAll(id);
    EXPECT_EQ(MotionGrid_GetCell(id, 1, 1), 0);
}

TEST_F(MotionGridTest, SearchesOnAThreeByThreeGrid)
{
    struct Case {
        const char* what;
        bool diagonal;
        std::vector<std::pair<int32_t, int32_t>> forbidden;
        bool found;
        std::vector<P> points;
    };
    // Start in cell (0, 0), goal in cell (2, 2); cells are 32 wide.
    const Case cases[] = {
        {"straight moves only", false, {}, true, {{-5, 4}, {16, 48}, {16, 80}, {48, 80}, {90, 70}}},
        {"with diagonals", true, {}, true, {{-5, 4}, {48, 48}, {90, 70}}},
        {"no corner cutting past (1, 0) and (0, 1)", true, {{1, 1}, {1, 0}}, true,
         {{-5, 4}, {16, 48}, {16, 80}, {48, 80}, {90, 70}}},
        {"walled off", true, {{0, 1}, {1, 1}, {1, 0}}, false, {{1, 1}}},
        {"forbidden goal", false, {{2, 2}}, false, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MotionGrid_DestroyAll();
        const int32_t id = MotionGrid_Create(0, 0, 3, 3, 32, 32);
        for (auto [h, v] : c.forbidden) MotionGrid_AddCell(id, h, v);
        CPath path;
        path.AddPoint(1, 1, 100);  // a failed search leaves it as it was
        // x = -5 maps to column 0: the division truncates towards zero.
        EXPECT_EQ(MotionGrid_FindPath(id, &path, -5, 4, 90, 70, c.diagonal), c.found);
        ExpectPoints(ControlPoints(path), c.points);
        if (c.found) {
            EXPECT_FALSE(path.IsClosed());
            EXPECT_EQ(path.GetKind(), 0);
        }
        ExpectOnlyFreeOrForbidden(id);
    }

    const int32_t id = MotionGrid_Create(0, 0, 3, 3, 32, 32);
    CPath path;
    EXPECT_TRUE(MotionGrid_FindPath(id, &path, 3, 3, 20, 20, true));  // same cell: two points
    ExpectPoints(ControlPoints(path), {{3, 3}, {20, 20}});
    EXPECT_FALSE(MotionGrid_FindPath(id, &path, 3, 3, 200, 20, true));  // goal outside
    EXPECT_FALSE(MotionGrid_FindPath(id, nullptr, 3, 3, 20, 20, true));
}

TEST_F(MotionGridTest, RandomGridPathsAreAsShortAsBreadthFirstAndCutNoCorners)
{
    constexpr int32_t kColumns = 13, kRows = 9, kCell = 10;
    std::mt19937 random(20261217);
    for (int32_t round = 0; round < 60; ++round) {
        MotionGrid_DestroyAll();
        const int32_t id = MotionGrid_Create(0, 0, kColumns, kRows, kCell, kCell);
        std::vector<bool> blocked(size_t(kColumns * kRows), false);
        auto at = [&](int32_t h, int32_t v) { return h < 0 || v < 0 || h >= kColumns || v >= kRows || blocked[size_t(v * kColumns + h)]; };
        for (int32_t h = 0; h < kColumns; ++h)
            for (int32_t v = 0; v < kRows; ++v)
                if (random() % 100 < 30) {
                    blocked[size_t(v * kColumns + h)] = true;
                    MotionGrid_AddCell(id, h, v);
                }
        int32_t sh, sv, gh, gv;
        do {
            sh = int32_t(random() % kColumns), sv = int32_t(random() % kRows);
            gh = int32_t(random() % kColumns), gv = int32_t(random() % kRows);
        } while (at(sh, sv) || at(gh, gv));
        for (const bool diagonal : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (diagonal ? " with diagonals" : ""));
            // A move is legal onto a free cell; a diagonal also needs both cells beside it free.
            auto legal = [&](int32_t h, int32_t v, int32_t dh, int32_t dv) {
                if (at(h + dh, v + dv)) return false;
                if (dh != 0 && dv != 0) return diagonal && !at(h + dh, v) && !at(h, v + dv);
                return std::abs(dh) + std::abs(dv) == 1;
            };
            std::vector<int32_t> distance(size_t(kColumns * kRows), -1);
            std::vector<std::pair<int32_t, int32_t>> queue{{sh, sv}};
            distance[size_t(sv * kColumns + sh)] = 0;
            for (size_t q = 0; q < queue.size(); ++q) {
                const auto [h, v] = queue[q];
                for (int32_t dh = -1; dh <= 1; ++dh)
                    for (int32_t dv = -1; dv <= 1; ++dv)
                        if ((dh != 0 || dv != 0) && legal(h, v, dh, dv) && distance[size_t((v + dv) * kColumns + h + dh)] < 0) {
                            distance[size_t((v + dv) * kColumns + h + dh)] = distance[size_t(v * kColumns + h)] + 1;
                            queue.emplace_back(h + dh, v + dv);
                        }
            }
            const int32_t expected = distance[size_t(gv * kColumns + gh)];
            CPath path;
            const int32_t sx = sh * kCell + 3, sy = sv * kCell + 7, gx = gh * kCell + 5, gy = gv * kCell + 1;
            const bool found = MotionGrid_FindPath(id, &path, sx, sy, gx, gy, diagonal);
            ExpectOnlyFreeOrForbidden(id);
            ASSERT_EQ(found, expected >= 0);
            if (!found) continue;
            const std::vector<P> points = ControlPoints(path);
            // Start, the centre of every cell between, goal.
            ASSERT_EQ(int32_t(points.size()), expected == 0 ? 2 : expected + 1);
            EXPECT_EQ(points.front().x, float(sx));
            EXPECT_EQ(points.back().y, float(gy));
            int32_t h = sh, v = sv;
            for (size_t i = 1; i < points.size(); ++i) {
                const int32_t nh = i + 1 == points.size() ? gh : int32_t(points[i].x) / kCell;
                const int32_t nv = i + 1 == points.size() ? gv : int32_t(points[i].y) / kCell;
                if (nh == h && nv == v) continue;
                ASSERT_TRUE(std::abs(nh - h) <= 1 && std::abs(nv - v) <= 1 && legal(h, v, nh - h, nv - v))
                    << "(" << h << "," << v << ") to (" << nh << "," << nv << ")";
                h = nh;
                v = nv;
            }
        }
    }
}

TEST_F(MotionGridTest, LongSearchesWrapAndGrowTheQueue)
{
    // A serpentine: a long search through a narrow frontier wraps the ring.
    const int32_t snake = MotionGrid_Create(0, 0, 100, 100, 1, 1);
    for (int32_t v = 1; v < 100; v += 2) MotionGrid_AddRectangle(snake, v % 4 == 1 ? 1 : 0, v, v % 4 == 1 ? 99 : 98, v);
    CPath path;
    ASSERT_TRUE(MotionGrid_FindPath(snake, &path, 0, 0, 99, 99, false));
    EXPECT_GT(path.GetCount(), 4900);
    ExpectOnlyFreeOrForbidden(snake);

    // An open square searched from its centre with diagonals: the frontier
    // outgrows the queue's first 4096 cells.
    const int32_t open = MotionGrid_Create(0, 0, 1200, 1200, 1, 1);
    ASSERT_TRUE(MotionGrid_FindPath(open, &path, 600, 600, 0, 0, true));
    EXPECT_EQ(path.GetCount(), 601);  // start, 599 diagonal cells, goal
    ExpectOnlyFreeOrForbidden(open);
}

TEST_F(MotionGridTest, ConversionsWithDsGrids)
{
    const int32_t id = MotionGrid_Create(0, 0, 3, 2, 8, 8);
    const int32_t ds = DS_CreateGrid(3, 2);
    const int32_t wrong = DS_CreateGrid(2, 3);
    RValue one;
    RValue_InitReal(&one, 1.0);
    DS_GridAt(ds)->SetCell(2, 1, &one);
    RValue nan;
    RValue_InitReal(&nan, std::nan(""));
    DS_GridAt(ds)->SetCell(0, 1, &nan);
    MotionGrid_FromDsGrid(id, ds, nullptr);
    EXPECT_EQ(MotionGrid_GetCell(id, 2, 1), -1);
    EXPECT_EQ(MotionGrid_GetCell(id, 0, 1), -1);
    EXPECT_EQ(MotionGrid_GetCell(id, 1, 1), 0);

    MotionGrid_ClearCell(id, 0, 1);
    MotionGrid_AddCell(id, 1, 0);
    MotionGrid_ToDsGrid(id, ds);
    EXPECT_EQ(DS_GridAt(ds)->Cell(1, 0)->real, -1.0);
    EXPECT_EQ(DS_GridAt(ds)->Cell(0, 1)->real, 0.0);

    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { MotionGrid_FromDsGrid(id + 5, ds, nullptr); }, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
        {[&] { MotionGrid_FromDsGrid(id, 99, nullptr); }, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
        {[&] { MotionGrid_FromDsGrid(id, wrong, nullptr); }, "ds_grid_to_mp_grid :: Error, grid sizes do not match"},
        {[&] { MotionGrid_ToDsGrid(id, 99); }, "Invalid source or destination grid"},
        {[&] { MotionGrid_ToDsGrid(id, wrong); }, "Error, grid sizes do not match (mp_grid_to_ds_grid) "},
    };
    for (const Case& c : cases) {
        RuntimeError_ClearLast();
        try {
            c.call();
        } catch (...) {
        }
        EXPECT_STREQ(RuntimeError_LastMessage(), c.message);
    }
    DS_DestroyGrid(ds);
    DS_DestroyGrid(wrong);
}

}  // namespace
