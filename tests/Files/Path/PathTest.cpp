// Paths: the computed polyline of both kinds, lengths and positions, edits
// and transforms, the path table, and the "PATH" chunk from the writer with
// damaged chunks failing the load.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Path/Path.h"
#include "Files/Runner/ChunkReader.h"
#include "tests/Files/Path/PathTestSupport.h"
#include "tests/Files/Run/GameDataTestSupport.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

using P = PathXY;

std::vector<P> Computed(const CPath& path)
{
    std::vector<P> out;
    for (int32_t i = 0; i < path.GetComputedCount(); ++i) {
        const PathPoint p = path.GetComputed(i);
        out.push_back(P{p.x, p.y});
    }
    return out;
}

class PathAssetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Path_FreeAll();
        ScriptError_ResetForTests();
    }
};

TEST_F(PathAssetTest, ComputedPolylineOfBothKinds)
{
    struct Case {
        const char* what;
        int32_t kind;
        bool closed;
        std::vector<P> controls;
        std::vector<P> computed;
        float length;
    };
    const Case cases[] = {
        {"smooth open, one point: that point twice", 1, false, {{3, 4}}, {{3, 4}, {3, 4}}, 0.0f},
        {"smooth open, two points: exactly those", 1, false, {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}, 10.0f},
        {"smooth, short legs: only the middle point", 1, false, {{0, 0}, {4, 0}, {8, 0}}, {{0, 0}, {4, 0}, {8, 0}}, 8.0f},
        {"straight closed square", 0, true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 40.0f},
        {"straight open", 0, false, {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}, 20.0f},
        {"no points", 1, true, {}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPath path;
        path.SetKind(c.kind);
        path.SetClosed(c.closed);
        for (const P& p : c.controls) path.AddPoint(p.x, p.y, 100.0f);
        ExpectPoints(Computed(path), c.computed);
        EXPECT_FLOAT_EQ(path.GetLength(), c.length);
    }
}

TEST_F(PathAssetTest, SmoothCurvesSubdivideByPrecision)
{
    // A closed smooth triangle with long legs: more precision, more points,
    // all of them within the control points' hull, ending where it starts.
    size_t previous = 0;
    for (int32_t precision = 1; precision <= 8; ++precision) {
        CPath path;
        path.SetKind(CPath::kSmooth);
        path.SetPrecision(precision);
        path.AddPoint(0, 0, 100);
        path.AddPoint(200, 0, 50);
        path.AddPoint(100, 200, 100);
        const std::vector<P> points = Computed(path);
        ASSERT_FALSE(points.empty());
        EXPECT_FLOAT_EQ(points.front().x, points.back().x);
        EXPECT_FLOAT_EQ(points.front().y, points.back().y);
        for (const P& p : points) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 200.0f);
        }
        EXPECT_GE(points.size(), previous);
        previous = points.size();
    }
    EXPECT_GT(previous, 100u);  // precision 8 on 3 long segments
}

TEST_F(PathAssetTest, SettersClampAndPositionFollowsLength)
{
    CPath path;
    EXPECT_TRUE(path.IsClosed());  // a new path is closed
    EXPECT_EQ(path.GetPrecision(), 4);
    path.SetPrecision(12);
    EXPECT_EQ(path.GetPrecision(), 8);
    path.SetPrecision(-3);
    EXPECT_EQ(path.GetPrecision(), 0);
    path.SetKind(5);
    EXPECT_EQ(path.GetKind(), 0);
    path.SetKind(-1);
    EXPECT_EQ(path.GetKind(), 0);

    PathPoint none = path.GetPosition(0.5f);
    EXPECT_EQ(none.speed, 100.0f);

    path.SetClosed(false);
    path.AddPoint(0, 0, 100);
    path.AddPoint(10, 0, 50);
    path.AddPoint(10, 10, 0);
    PathPoint half = path.GetPosition(0.5f);
    EXPECT_FLOAT_EQ(half.x, 10.0f);
    EXPECT_FLOAT_EQ(half.y, 0.0f);
    EXPECT_FLOAT_EQ(half.speed, 50.0f);
    PathPoint quarter = path.GetPosition(0.25f);
    EXPECT_FLOAT_EQ(quarter.x, 5.0f);
    EXPECT_FLOAT_EQ(quarter.speed, 75.0f);
    EXPECT_FLOAT_EQ(path.GetY(2.0f), 10.0f);  // clamped to the end
    EXPECT_FLOAT_EQ(path.GetX(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(path.GetSpeed(0.75f), 25.0f);

    // Points outside the list read as (0, 0, 1); edits outside do nothing.
    EXPECT_EQ(path.GetPoint(3).speed, 1.0f);
    path.InsertPoint(5, 1, 1, 1);
    path.ChangePoint(-1, 1, 1, 1);
    path.DeletePoint(3);
    EXPECT_EQ(path.GetCount(), 3);
}

TEST_F(PathAssetTest, EditsAndTransformsAboutTheCentre)
{
    CPath path;
    path.SetClosed(false);
    path.AddPoint(0, 0, 100);
    path.AddPoint(10, 0, 100);
    path.InsertPoint(1, 5, 5, 100);
    path.ChangePoint(2, 10, 10, 100);
    float cx = 0, cy = 0;
    path.GetCenter(&cx, &cy);
    EXPECT_FLOAT_EQ(cx, 5.0f);
    EXPECT_FLOAT_EQ(cy, 5.0f);

    path.Mirror();  // x about 5
    ExpectPoints(Computed(path), {{10, 0}, {5, 5}, {0, 10}});
    path.Flip();  // y about 5
    ExpectPoints(Computed(path), {{10, 10}, {5, 5}, {0, 0}});
    path.Reverse();
    ExpectPoints(Computed(path), {{0, 0}, {5, 5}, {10, 10}});
    path.Scale(2, 1);
    ExpectPoints(Computed(path), {{-5, 0}, {5, 5}, {15, 10}});
    path.Shift(5, 0);
    path.Rotate(90);  // (x, y) -> (y, -x) about (10, 5)
    ExpectPoints(Computed(path), {{5, 15}, {10, 5}, {15, -5}});
    path.DeletePoint(1);
    EXPECT_EQ(path.GetCount(), 2);

    CPath other;
    other.AddPoint(1, 2, 3);
    path.Append(&other);
    path.Append(&path);  // appending itself doubles it
    EXPECT_EQ(path.GetCount(), 6);
    path.Clear();
    EXPECT_EQ(path.GetCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
    EXPECT_FALSE(path.IsClosed());  // kind, closed and precision stay
}

TEST_F(PathAssetTest, DrawLaysOutAVertexEveryFourUnits)
{
    CPath path;
    path.SetClosed(false);
    path.AddPoint(10, 10, 100);
    path.AddPoint(30, 10, 100);
    std::vector<PathPoint> relative = path.DrawVertices(0, 0, false);
    ASSERT_EQ(relative.size(), 5u);  // 20 / 4
    EXPECT_FLOAT_EQ(relative[0].x, 0.0f);
    EXPECT_FLOAT_EQ(relative[4].x, 16.0f);
    std::vector<PathPoint> absolute = path.DrawVertices(1, 0, true);
    EXPECT_FLOAT_EQ(absolute[0].x, 11.0f);
    path.SetClosed(true);  // 40 long: 10 steps and the closing vertex
    EXPECT_EQ(path.DrawVertices(0, 0, true).size(), 11u);
    CPath tiny;
    tiny.AddPoint(0, 0, 100);
    tiny.AddPoint(1, 0, 100);  // closed, 2 long: k rounds to 0
    EXPECT_TRUE(tiny.DrawVertices(0, 0, true).empty());
}

TEST_F(PathAssetTest, TableKeepsEmptySlots)
{
    EXPECT_EQ(Path_CountExisting(), 0);
    const int32_t a = Path_Add();
    const int32_t b = Path_Add();
    EXPECT_EQ(std::string(Path_GetName(b)), "__newpath1");
    Path_Find(a)->AddPoint(1, 2, 3);
    Path_Find(a)->SetKind(1);
    const int32_t c = Path_Duplicate(a);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(std::string(Path_GetName(c)), "__newpath2");
    EXPECT_EQ(Path_Find(c)->GetCount(), 1);
    EXPECT_EQ(Path_Find(c)->GetKind(), 1);
    EXPECT_EQ(Path_Duplicate(9), -1);

    EXPECT_TRUE(Path_Delete(b));
    EXPECT_FALSE(Path_Delete(b));
    EXPECT_EQ(std::string(Path_GetName(b)), "<undefined>");
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountExisting(), 2);
    EXPECT_EQ(Path_FindByName("__newpath2"), c);
    EXPECT_EQ(Path_FindByName("__NEWPATH2"), -1);
    EXPECT_EQ(Path_FindByName("__newpath1"), -1);
    std::vector<int32_t> ids;
    Path_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));

    // Assigning into the empty slot makes a path there.
    EXPECT_TRUE(Path_Assign(b, a));
    EXPECT_EQ(Path_Find(b)->GetCount(), 1);
    EXPECT_FALSE(Path_Assign(3, a));
    EXPECT_FALSE(Path_Assign(a, 7));
    RuntimeError_ClearLast();
    try {
        EXPECT_FALSE(Path_Assign(a, a));
    } catch (...) {
    }
    EXPECT_STREQ(RuntimeError_LastMessage(), "ERROR: Can not assign a path to itself!");
    Path_FreeAll();
    EXPECT_EQ(Path_Count(), 0);
}

// A game data file whose PATH chunk has slots {smooth open, 0, straight}.
DataFileWriter ThreeSlots(uint32_t precision = 4)
{
    DataFileWriter w;
    using Pt = DataFileWriter::PathPoint;
    w.paths = std::vector<std::optional<DataFileWriter::Path>>{
        DataFileWriter::Path{"pSpoke", 1, 0, precision, {Pt{0, 0, 100}, Pt{1000, 0, 100}, Pt{1000, 1000, 100}}},
        std::nullopt,
        DataFileWriter::Path{"pSquare", 0, 1, 4, {Pt{0, 0, 100}, Pt{10, 0, 100}, Pt{10, 10, 100}, Pt{0, 10, 100}}},
    };
    return w;
}

class PathLoadTest : public GameDataTest {
protected:
    void TearDown() override
    {
        Path_FreeAll();
        GameDataTest::TearDown();
    }
    bool LoadChunk(DataFileWriter& w)
    {
        m_bytes = w.Build();
        const DataFileWriter::Placed* placed = w.Find("PATH");
        ChunkReader chunk(ChunkTag("PATH"), m_bytes.data(), uint32_t(m_bytes.size()), placed->payloadAt,
                          placed->length);
        return Path_Load(chunk);
    }
    std::vector<uint8_t> m_bytes;
};

TEST_F(PathLoadTest, ChunkFromTheWriterKeepsEmptySlots)
{
    Path_Add();  // a table filled before the load is replaced
    Path_Add();
    Path_Add();
    Path_Add();
    DataFileWriter w = ThreeSlots(99);
    ASSERT_TRUE(LoadChunk(w));
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountExisting(), 2);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_FindByName("pSquare"), 2);
    const CPath* spoke = Path_Find(0);
    ASSERT_NE(spoke, nullptr);
    EXPECT_EQ(spoke->GetKind(), 1);
    EXPECT_FALSE(spoke->IsClosed());
    EXPECT_EQ(spoke->GetPrecision(), 8);  // clamped like the setter
    EXPECT_LT(spoke->GetComputedCount(), 600);
    EXPECT_FLOAT_EQ(Path_Find(2)->GetLength(), 40.0f);
    EXPECT_EQ(Path_Find(2)->GetPoint(2).x, 10.0f);

    // The whole loader routes the chunk here.
    ASSERT_TRUE(ScanAndLoad(ThreeSlots().Build())) << log;
    EXPECT_EQ(Path_FindByName("pSpoke"), 0);
}

TEST_F(PathLoadTest, DamagedChunksFailTheLoad)
{
    struct Case {
        const char* what;
        std::function<void(DataFileWriter&, std::vector<uint8_t>&)> damage;
    };
    auto payload = [](DataFileWriter& w) { return w.Find("PATH")->payloadAt; };
    auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { WriteLE32(b.data() + at, v); };
    const Case cases[] = {
        {"slot count past the chunk", [&](DataFileWriter& w, auto& b) { put(b, payload(w), 0x40000000u); }},
        {"entry past the file", [&](DataFileWriter& w, auto& b) { put(b, payload(w) + 4, uint32_t(b.size() - 8)); }},
        {"name past the file", [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("PATH:p0"), 0xFFFFFF00u); }},
        {"point count past the file",
         [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("PATH:p2") + 16, 0x0FFFFFFFu); }},
        {"point count that wraps", [&](DataFileWriter& w, auto& b) { put(b, w.LabelOffset("PATH:p2") + 16, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        DataFileWriter w = ThreeSlots();
        std::vector<uint8_t> bytes = w.Build();
        c.damage(w, bytes);
        ASSERT_TRUE(Scan(bytes)) << log;
        EXPECT_FALSE(LoadGameData());
        EXPECT_NE(log.find("chunk PATH"), std::string::npos) << log;
        GameData_Free();
        EXPECT_EQ(Path_Count(), 0);
        ScriptError_ResetForTests();
    }
}

}  // namespace
