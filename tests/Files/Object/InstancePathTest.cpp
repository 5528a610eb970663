// Instances on paths: path start and end, the path step with its end actions,
// and the path-end event of the motion pass.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Path/Path.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

std::vector<CInstance*> g_ended;
void RecordPathEnd(CInstance* self, CInstance*) { g_ended.push_back(self); }
const CompiledCodeEntry kRecordPathEnd{"pkx_Object_path_end", reinterpret_cast<CompiledFunction>(&RecordPathEnd),
                                       nullptr};

class InstancePathTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry walker;
        walker.name = "oWalker";
        walker.events = {{EVENT_OTHER, EVENT_OTHER_PATH_END, 1}};
        m_image = ObjectImage::Build({walker}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        Object_Get(0)->GetEvent(EVENT_OTHER, EVENT_OTHER_PATH_END)->code->m_functionEntry = &kRecordPathEnd;
        g_ended.clear();
        // An open path 100 pixels long, to the right.
        m_line = Path_Add();
        Path_Find(m_line)->SetClosed(false);
        Path_Find(m_line)->AddPoint(0.0f, 0.0f, 100.0f);
        Path_Find(m_line)->AddPoint(100.0f, 0.0f, 100.0f);
    }
    void TearDown() override
    {
        g_RoomLink = RoomLink{};
        ObjectRuntimeTest::TearDown();
        ScriptError_ResetForTests();
        Instance_ClearPendingLists();
        Object_FreeAll();
        Path_FreeAll();
    }
    // An instance on the room's active list.
    CInstance* Walker(float x, float y)
    {
        auto* instance = new CInstance(x, y, 100001 + int32_t(m_room.size()), 0, true);
        if (!m_room.empty()) m_room.back()->next = instance;
        m_room.push_back(instance);
        g_RoomLink = RoomLink{true, false, m_room.front(), nullptr};
        return instance;
    }
    static void ExpectAtRest(const CInstance* a)
    {
        EXPECT_EQ(a->i_speed, 0.0f);
        EXPECT_EQ(a->i_hspeed, 0.0f);
        EXPECT_EQ(a->i_vspeed, 0.0f);
    }
    std::vector<uint8_t> m_image;
    std::vector<CInstance*> m_room;
    int32_t m_line = -1;
};

TEST_F(InstancePathTest, StopAtTheEndFiresTheEventOnce)
{
    CInstance* a = Walker(10.0f, 20.0f);
    a->StartPath(m_line, 25.0f, 1.0f, 0.0f, true, 0);
    EXPECT_EQ(a->pPath->i_pathxstart, 10.0f);
    EXPECT_EQ(a->pPath->i_pathystart, 20.0f);
    EXPECT_EQ(a->pPath->i_pathposition, 0.0f);
    const float x[] = {35.0f, 60.0f, 85.0f, 110.0f, 110.0f, 110.0f};
    for (int step = 0; step < 6; ++step) {
        Instances_MotionPass();
        SCOPED_TRACE(step);
        EXPECT_EQ(a->i_x, x[step]);
        EXPECT_EQ(a->i_y, 20.0f);
        EXPECT_EQ(a->i_xprevious, 10.0f);  // kept until the next update starts
        ExpectAtRest(a);
        EXPECT_EQ(a->i_direction, 0.0f);
        EXPECT_EQ(g_ended.size(), step >= 3 ? 1u : 0u);
    }
    EXPECT_EQ(a->pPath->i_pathindex, -1);
    EXPECT_EQ(a->pPath->i_pathposition, 1.0f);

    Instance_SavePreviousPosition(a);
    EXPECT_EQ(a->i_xprevious, 110.0f);
    EXPECT_EQ(a->pPath->i_pathpositionprevious, 1.0f);
}

TEST_F(InstancePathTest, RestartReverseAndContinueFireAtEveryEnd)
{
    CInstance* restart = Walker(10.0f, 20.0f);
    restart->StartPath(m_line, 50.0f, 1.0f, 0.0f, true, 1);
    Instances_MotionPass();
    EXPECT_EQ(restart->i_x, 60.0f);
    Instances_MotionPass();  // reaches 1, set back to 0: on the first point
    EXPECT_EQ(restart->i_x, 10.0f);
    EXPECT_EQ(restart->i_direction, 180.0f);
    ExpectAtRest(restart);
    EXPECT_EQ(restart->pPath->i_pathposition, 0.0f);
    EXPECT_EQ(g_ended.size(), 1u);
    Instances_MotionPass();
    Instances_MotionPass();
    EXPECT_EQ(g_ended.size(), 2u);
    EXPECT_EQ(restart->pPath->i_pathindex, m_line);

    g_ended.clear();
    CInstance* reverse = Walker(0.0f, 0.0f);
    reverse->StartPath(m_line, 50.0f, 1.0f, 0.0f, true, 3);
    restart->SetPathIndex(-1);
    const float x[] = {50.0f, 100.0f, 50.0f, 0.0f, 50.0f};
    const float pathSpeed[] = {50.0f, -50.0f, -50.0f, 50.0f, 50.0f};
    const size_t events[] = {0, 1, 1, 2, 2};
    for (int step = 0; step < 5; ++step) {
        Instances_MotionPass();
        SCOPED_TRACE(step);
        EXPECT_EQ(reverse->i_x, x[step]);
        EXPECT_EQ(reverse->pPath->i_pathspeed, pathSpeed[step]);
        EXPECT_EQ(g_ended.size(), events[step]);
    }
    for (CInstance* fired : g_ended) EXPECT_EQ(fired, reverse);

    // Continue on a path 50 pixels long at scale 2: each lap moves the
    // origin 100 pixels right.
    g_ended.clear();
    reverse->SetPathIndex(-1);
    int32_t shortLine = Path_Add();
    Path_Find(shortLine)->SetClosed(false);
    Path_Find(shortLine)->AddPoint(0.0f, 0.0f, 100.0f);
    Path_Find(shortLine)->AddPoint(50.0f, 0.0f, 100.0f);
    CInstance* lap = Walker(0.0f, 5.0f);
    lap->StartPath(shortLine, 25.0f, 2.0f, 0.0f, true, 2);
    for (int step = 1; step <= 8; ++step) {
        Instances_MotionPass();
        SCOPED_TRACE(step);
        EXPECT_EQ(lap->i_x, 25.0f * float(step));
        EXPECT_EQ(lap->i_y, 5.0f);
    }
    EXPECT_EQ(lap->pPath->i_pathxstart, 200.0f);
    EXPECT_EQ(lap->pPath->i_pathposition, 0.0f);
    EXPECT_EQ(g_ended.size(), 2u);
}

TEST_F(InstancePathTest, OrientationRotatesTheContinueShift)
{
    int32_t shortLine = Path_Add();
    Path_Find(shortLine)->SetClosed(false);
    Path_Find(shortLine)->AddPoint(0.0f, 0.0f, 100.0f);
    Path_Find(shortLine)->AddPoint(50.0f, 0.0f, 100.0f);
    CInstance* a = Walker(0.0f, 0.0f);
    // Orientation 90: the path runs up the screen.
    a->StartPath(shortLine, 50.0f, 1.0f, 90.0f, true, 2);
    Instances_MotionPass();
    EXPECT_NEAR(a->i_x, 0.0f, 1e-5f);
    EXPECT_EQ(a->i_y, -50.0f);
    EXPECT_NEAR(a->pPath->i_pathxstart, 0.0f, 1e-5f);
    EXPECT_EQ(a->pPath->i_pathystart, -50.0f);
    EXPECT_EQ(a->i_direction, 90.0f);
}

TEST_F(InstancePathTest, StandstillBadStartsAndLateInstances)
{
    // Speed 0: stays on the current point, never ends.
    CInstance* still = Walker(3.0f, 4.0f);
    still->StartPath(m_line, 0.0f, 1.0f, 0.0f, true, 0);
    for (int step = 0; step < 3; ++step) Instances_MotionPass();
    EXPECT_EQ(still->i_x, 3.0f);
    EXPECT_EQ(still->pPath->i_pathindex, m_line);
    EXPECT_TRUE(g_ended.empty());

    // An end action outside 0..3 ends the path at either end, whatever the speed.
    still->SetPathEndAction(9);
    Instances_MotionPass();
    EXPECT_EQ(still->pPath->i_pathindex, -1);
    EXPECT_EQ(still->pPath->i_pathposition, 1.0f);
    EXPECT_EQ(still->i_x, 103.0f);
    EXPECT_TRUE(g_ended.empty());

    // Absolute, backwards: starts on the last point; the origin is the first.
    CInstance* back = Walker(0.0f, 0.0f);
    back->StartPath(m_line, -100.0f, 1.0f, 0.0f, false, 0);
    EXPECT_EQ(back->i_x, 100.0f);
    EXPECT_EQ(back->pPath->i_pathposition, 1.0f);
    EXPECT_EQ(back->pPath->i_pathpositionprevious, 1.0f);
    EXPECT_EQ(back->pPath->i_pathxstart, 0.0f);
    back->SetPathIndex(-1);

    // Refused starts leave no path running; path_end too.
    struct Case {
        int32_t path;
        float scale;
    };
    for (Case c : {Case{99, 1.0f}, Case{-1, 1.0f}, Case{m_line, -1.0f}}) {
        CInstance* refused = Walker(0.0f, 0.0f);
        refused->StartPath(c.path, 10.0f, c.scale, 0.0f, true, 0);
        EXPECT_EQ(refused->pPath->i_pathindex, -1) << c.path;
        EXPECT_FALSE(refused->AdvancePath());
    }
    int32_t empty = Path_Add();
    CInstance* none = Walker(0.0f, 0.0f);
    none->StartPath(empty, 10.0f, 1.0f, 0.0f, true, 0);
    EXPECT_EQ(none->pPath->i_pathindex, -1);

    // Made during the pass (a later stamp): the end it reaches gives no event.
    CInstance* late = Walker(0.0f, 0.0f);
    late->StartPath(m_line, 200.0f, 1.0f, 0.0f, true, 0);
    late->passStamp = g_InstancePassCounter + 1;
    g_ended.clear();
    Instances_MotionPass();
    EXPECT_EQ(late->i_x, 100.0f);
    EXPECT_EQ(late->pPath->i_pathindex, -1);
    EXPECT_TRUE(g_ended.empty());
}

TEST_F(InstancePathTest, PathPositionAndPreviousAreClamped)
{
    CInstance* a = Walker(0.0f, 0.0f);
    EXPECT_EQ(a->pPath, nullptr);
    a->SetPathPosition(1.5f);
    ASSERT_NE(a->pPath, nullptr);
    EXPECT_EQ(a->pPath->i_pathposition, 1.0f);
    a->SetPathPositionPrevious(-0.5f);
    EXPECT_EQ(a->pPath->i_pathpositionprevious, 0.0f);
    EXPECT_EQ(a->pPath->i_pathindex, -1);
    EXPECT_EQ(a->pPath->i_pathscale, 0.0f);
    EXPECT_EQ(a->pPath->i_timelinespeed, 1.0f);
}

TEST(PathTest, PositionIsFoundByLength)
{
    int32_t index = Path_Add();
    CPath* path = Path_Find(index);
    EXPECT_EQ(path->GetPosition(0.5f).speed, 100.0f);  // no points: the defaults
    path->SetClosed(false);
    path->AddPoint(0.0f, 0.0f, 100.0f);
    path->AddPoint(10.0f, 0.0f, 50.0f);
    path->AddPoint(10.0f, 10.0f, 100.0f);
    EXPECT_EQ(path->GetLength(), 20.0f);
    EXPECT_EQ(path->GetX(0.5f), 10.0f);
    EXPECT_EQ(path->GetY(0.5f), 0.0f);
    EXPECT_EQ(path->GetPosition(0.25f).speed, 75.0f);
    EXPECT_EQ(path->GetY(1.0f), 10.0f);
    EXPECT_EQ(path->GetY(2.0f), 10.0f);
    // A closed square of side 10 runs back to its start.
    path->SetClosed(true);
    path->AddPoint(0.0f, 10.0f, 100.0f);
    EXPECT_EQ(path->GetLength(), 40.0f);
    EXPECT_EQ(path->GetX(0.875f), 0.0f);
    EXPECT_EQ(path->GetY(0.875f), 5.0f);
    EXPECT_EQ(Path_Find(index + 1), nullptr);
    EXPECT_EQ(Path_Find(-1), nullptr);
    Path_FreeAll();
    EXPECT_EQ(Path_Find(index), nullptr);
}

}  // namespace
