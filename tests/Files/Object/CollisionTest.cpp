#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Files/Object/BoundingBox.h"
#include "Files/Path/Path.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Object/Collision.h"
#include "tests/Files/Object/CollisionTestSupport.h"

namespace {

class CollisionTest : public CollisionRoomTest {
protected:
    // 0 oA and 1 oB: solid, each with a Collision event with the other;
    // 2 oPlain: no events, not solid; 3 oAnim: a Collision event with oA.
    void SetUp() override
    {
        CollisionRoomTest::SetUp();
        m_square = AddSprite(0, 0, 15, 15, 8, 8);
        ObjectImageEntry a = CollisionObject("oA", m_square, true, {{EVENT_COLLISION, 1, 1}});
        ObjectImageEntry b = CollisionObject("oB", m_square, true, {{EVENT_COLLISION, 0, 1}});
        ObjectImageEntry plain = CollisionObject("oPlain", m_square);
        ObjectImageEntry anim = CollisionObject("oAnim", m_square, false, {{EVENT_COLLISION, 0, 1}});
        LoadObjects({a, b, plain, anim});
    }

    static int32_t Found(int32_t space, float x, float y)
    {
        const float at[2] = {x, y};
        return Collision_GetTree(space)->Search(at, at, nullptr, nullptr);
    }

    int32_t m_square = -1;
};

TEST_F(CollisionTest, StationarySolidsGetBothEventsInOrderAndThePairIsFoundAgainFromTheOtherSide)
{
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    Collision_RebuildTrees(true);
    EXPECT_NE(a->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    EXPECT_NE(b->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);

    // b was queued last, so it is at the front and searches first.
    Collision_EventStep();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(SeenEvents()[0].self, b->id);
    EXPECT_EQ(SeenEvents()[0].other, a->id);
    EXPECT_EQ(SeenEvents()[0].type, EVENT_COLLISION);
    EXPECT_EQ(SeenEvents()[0].number, 0);
    EXPECT_EQ(SeenEvents()[1].self, a->id);
    EXPECT_EQ(SeenEvents()[1].number, 1);
    // Only the other side was queued for the next step.
    EXPECT_TRUE(Collision_IsQueuedForCheck(a));
    EXPECT_FALSE(Collision_IsQueuedForCheck(b));

    SeenEvents().clear();
    Collision_EventStep();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(SeenEvents()[0].self, a->id);
    EXPECT_EQ(SeenEvents()[1].self, b->id);
}

TEST_F(CollisionTest, MovingSolidsAreMovedBackBeforeTheirEventsRun)
{
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    a->i_xprevious = 90;
    b->i_xprevious = 120;
    b->i_yprevious = 101;
    Collision_RebuildTrees(true);
    Collision_EventStep();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(SeenEvents()[0].selfX, 120.0f);
    EXPECT_EQ(SeenEvents()[0].selfY, 101.0f);
    EXPECT_EQ(SeenEvents()[1].selfX, 90.0f);
    EXPECT_EQ(a->i_x, 90.0f);
    EXPECT_EQ(b->i_x, 120.0f);
    // Apart now: the tree follows and nothing more happens.
    SeenEvents().clear();
    Collision_EventStep();
    EXPECT_TRUE(SeenEvents().empty());
    EXPECT_EQ(Found(0, 90, 100), 1);  // a spans 82..98, b 112..128
    EXPECT_EQ(Found(0, 120, 100), 1);
    EXPECT_EQ(Found(0, 105, 100), 0);
}

TEST_F(CollisionTest, UnderThePixelInclusiveOptionSolidsRetryTheirMove)
{
    g_GameOptions.collisionRules = true;
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    a->SetHSpeed(-20);
    Collision_RebuildTrees(true);
    Collision_EventStep();
    EXPECT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(a->i_x, 80.0f);  // the retried move is free
    EXPECT_EQ(b->i_x, 105.0f);

    a->SetPosition(100, 100);
    a->i_xprevious = 100;
    a->SetHSpeed(-2);
    SeenEvents().clear();
    Collision_EventStep();
    EXPECT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(a->i_x, 100.0f);  // still colliding after the retry: both back
    EXPECT_EQ(b->i_x, 105.0f);
}

// A path 100 pixels long, to the right.
int32_t StraightPath()
{
    int32_t index = Path_Add();
    Path_Find(index)->SetClosed(false);
    Path_Find(index)->AddPoint(0.0f, 0.0f, 100.0f);
    Path_Find(index)->AddPoint(100.0f, 0.0f, 100.0f);
    return index;
}

TEST_F(CollisionTest, SolidsMovedBackAlsoGoBackOnTheirPath)
{
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    a->StartPath(StraightPath(), 4, 1, 0, true, 0);
    a->SetPathPosition(0.3f);
    a->SetPathPositionPrevious(0.1f);
    a->i_xprevious = 90;
    Collision_RebuildTrees(true);
    Collision_EventStep();
    Path_FreeAll();
    ASSERT_EQ(SeenEvents().size(), 2u);
    EXPECT_EQ(a->i_x, 90.0f);
    EXPECT_EQ(a->pPath->i_pathposition, 0.1f);
    EXPECT_EQ(b->pPath, nullptr);  // no path state is made for the partner
}

TEST_F(CollisionTest, UnderThePixelInclusiveOptionTheRetryStepsAlongThePath)
{
    g_GameOptions.collisionRules = true;
    CInstance* a = Make(0, 100, 100);
    Make(1, 88, 100);
    a->StartPath(StraightPath(), 8, 1, 0, true, 0);
    Collision_RebuildTrees(true);
    Collision_EventStep();
    Path_FreeAll();
    EXPECT_EQ(SeenEvents().size(), 2u);
    // Back to the path start, then one path step of 8 pixels away from the partner.
    EXPECT_FLOAT_EQ(a->pPath->i_pathposition, 0.08f);
    EXPECT_FLOAT_EQ(a->i_x, 108.0f);
    EXPECT_EQ(a->i_hspeed, 0.0f);
}

TEST_F(CollisionTest, AChangeToAnObjectOutsideCollisionsLeavesTheTree)
{
    struct Case {
        bool queriedAll;
        bool throughChangeObjectCore;
        bool staysInTree;
    };
    for (const Case& c : {Case{false, true, false}, Case{false, false, false}, Case{true, true, true},
                          Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "queried all " << c.queriedAll << ", core " << c.throughChangeObjectCore);
        g_CollisionQueriedAll = c.queriedAll;
        CInstance* a = Make(0, 100, 100);
        Collision_RebuildTrees(false);
        ASSERT_NE(a->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
        if (c.throughChangeObjectCore)
            a->ChangeObjectCore(2);
        else
            a->SetObjectIndex(2, false);
        EXPECT_EQ(a->m_Instflags & INSTANCE_SOLID, 0u);
        EXPECT_EQ((a->m_Instflags & INSTANCE_IN_COLLISION_TREE) != 0, c.staysInTree);
        EXPECT_EQ(Found(0, 100, 100), c.staysInTree ? 1 : 0);
        a->SetObjectIndex(0, false);  // back to a solid object: queued for a refresh
        EXPECT_NE(a->m_Instflags & INSTANCE_SOLID, 0u);
        EXPECT_TRUE(Collision_IsQueuedForRefresh(a));
        a->m_Instflags |= INSTANCE_DELETED;
    }
}

TEST_F(CollisionTest, UnlinkingFromTheRoomLeavesTreeListsAndObjectLists)
{
    CInstance* a = Make(0, 100, 100);
    Collision_RebuildTrees(false);
    InstanceList_AddUnique(&g_DepthChangeList, a);
    a->UnlinkFromRoom();
    EXPECT_EQ(a->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    EXPECT_EQ(Found(0, 100, 100), 0);
    EXPECT_FALSE(Collision_IsQueuedForRefresh(a));
    EXPECT_FALSE(Collision_IsQueuedForCheck(a));
    EXPECT_EQ(g_DepthChangeList.count, 0);
    EXPECT_EQ(Object_Get(0)->instances.count, 0);
    EXPECT_EQ(a->object, Object_Get(0));  // it still knows its object until it is freed
}

TEST_F(CollisionTest, InstancesOutsideCollisionsStayOutOfTheTreesUntilAQueryNamesThem)
{
    CInstance* p = Make(2, 100, 100);
    p->SetPosition(110, 100);
    EXPECT_FALSE(Collision_IsQueuedForRefresh(p));
    Collision_ProcessDirty();
    EXPECT_EQ(p->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);

    Object_Get(2)->EnableInCollisionQueries();
    p->SetPosition(120, 100);
    EXPECT_TRUE(Collision_IsQueuedForRefresh(p));
    EXPECT_FALSE(Collision_IsQueuedForCheck(p));  // no Collision events to look for
    Collision_ProcessDirty();
    EXPECT_FALSE(Collision_IsQueuedForRefresh(p));
    EXPECT_NE(p->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    EXPECT_EQ(Found(0, 120, 100), 1);

    // A rebuild with reset forgets the query.
    Collision_RebuildTrees(true);
    EXPECT_EQ(Found(0, 120, 100), 0);
    // Once a query named all objects, everything collidable is kept.
    g_CollisionQueriedAll = true;
    Collision_RebuildTrees(true);
    EXPECT_EQ(Found(0, 120, 100), 1);
}

TEST_F(CollisionTest, SpacesNeverMeet)
{
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    b->m_Instflags |= INSTANCE_COLLISION_SPACE1 | INSTANCE_COLLISION_SPACE2;
    EXPECT_EQ(CInstance_GetCollisionSpace(b), 2);
    EXPECT_EQ(CInstance_GetCollisionSpace(nullptr, b), 2);  // a non-instance takes its running self's
    EXPECT_EQ(CInstance_GetCollisionSpace(nullptr), 0);
    Collision_RebuildTrees(true);
    Collision_EventStep();
    EXPECT_TRUE(SeenEvents().empty());
    EXPECT_EQ(Found(0, 110, 100), 0);
    EXPECT_EQ(Found(2, 110, 100), 1);
    EXPECT_EQ(a->i_x, 100.0f);
}

TEST_F(CollisionTest, AnInstanceOnAGuiLayerNeverMeetsRoomInstances)
{
    // The layer code gives the instance its collision space.
    CRoom* room = new CRoom();
    CLayer* gui = CRoom_CreateLayer(room, 0, "gui", LAYER_TYPE_GUI_UI);
    ASSERT_NE(gui, nullptr);
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    CRoom_AddInstanceToGivenLayer(room, gui, b, 0);
    EXPECT_EQ(CInstance_GetCollisionSpace(b), 2);
    Collision_RebuildTrees(true);
    Collision_EventStep();
    EXPECT_TRUE(SeenEvents().empty());
    EXPECT_EQ(a->i_x, 100.0f);

    // Off the layer it is a room instance again and the pair meets.
    CRoom_RemoveInstanceFromLayer(room, b);
    EXPECT_EQ(CInstance_GetCollisionSpace(b), 0);
    Collision_RebuildTrees(true);
    Collision_EventStep();
    EXPECT_EQ(SeenEvents().size(), 2u);
    room->Clear();
    delete room;
}

TEST_F(CollisionTest, EntriesLeaveTheTreeUnderAStaleBoxAndWithTheInstance)
{
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 300, 100);
    Collision_RebuildTrees(true);
    // The box changed without the tree knowing: the whole-tree retry finds it.
    a->i_bbox[0] = a->i_bbox[2] = 5000;
    a->RemoveFromCollisionTree();
    EXPECT_EQ(a->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    EXPECT_FALSE(Collision_IsQueuedForRefresh(a));
    EXPECT_FALSE(Collision_IsQueuedForCheck(a));
    EXPECT_EQ(Collision_GetTree(0)->Count(), 1);
    // An instance whose space changed while in a tree is still taken out.
    b->m_Instflags |= INSTANCE_COLLISION_SPACE1;
    b->RemoveFromCollisionTree();
    EXPECT_EQ(Collision_GetTree(0)->Count(), 0);

    // Freed instances take their entries and list links with them.
    b->m_Instflags &= ~INSTANCE_COLLISION_SPACE1;
    Collision_RebuildTrees(true);
    ASSERT_EQ(Collision_GetTree(0)->Count(), 2);
    Objects_DestroyAllForTests();
    g_RoomLink.activeHead = nullptr;
    EXPECT_EQ(Collision_GetTree(0)->Count(), 0);
    Collision_EventStep();  // nothing left on the lists
    EXPECT_TRUE(SeenEvents().empty());
}

TEST_F(CollisionTest, AnAnimatedPreciseMaskStaysQueuedWithoutMoving)
{
    const int32_t animated = AddSprite(0, 0, 15, 15, 8, 8, COLLISION_KIND_PRECISE, 2);
    const int32_t still = AddSprite(0, 0, 15, 15, 8, 8, COLLISION_KIND_PRECISE, 1);
    CInstance* m = Make(3, 500, 500);
    m->i_spriteindex = animated;
    CInstance* s = Make(3, 700, 500);
    s->i_spriteindex = still;
    Collision_RebuildTrees(true);
    for (int step = 0; step < 3; ++step) {
        Collision_EventStep();
        EXPECT_TRUE(Collision_IsQueuedForCheck(m));
        EXPECT_FALSE(Collision_IsQueuedForCheck(s));
    }
    // Only oAnim has the event with oA: the pair is still kept and both run,
    // oA simply has nothing to run.
    CInstance* a = Make(0, 505, 500);
    a->MarkCollisionDirty();
    SeenEvents().clear();
    Collision_EventStep();
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].self, m->id);
    EXPECT_EQ(SeenEvents()[0].other, a->id);
}

TEST_F(CollisionTest, DeletedAndDeactivatedPartnersGetNoEvents)
{
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    Collision_RebuildTrees(true);
    b->m_Instflags |= INSTANCE_DEACTIVATED;
    Collision_EventStep();
    EXPECT_TRUE(SeenEvents().empty());
    b->m_Instflags &= ~INSTANCE_DEACTIVATED;
    a->m_Instflags |= INSTANCE_DELETED;
    b->MarkCollisionDirty();
    Collision_EventStep();
    EXPECT_TRUE(SeenEvents().empty());
}

class ManagedCollisionTest : public CollisionRoomTest {};

TEST_F(ManagedCollisionTest, ManagedInstancesStayOutOfTheTreesAndCollideThroughTheirOwnPass)
{
    const int32_t square = AddSprite(0, 0, 15, 15, 8, 8);
    ObjectImageEntry m = CollisionObject("oManaged", square, false, {{EVENT_COLLISION, 1, 1}}, true);
    ObjectImageEntry n = CollisionObject("oOther", square, true, {}, true);
    LoadObjects({m, n});
    ManagedObjectMode = 1;
    CInstance* a = Make(0, 100, 100);
    CInstance* b = Make(1, 105, 100);
    b->i_xprevious = 130;
    Collision_RebuildTrees(true);
    EXPECT_EQ(a->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    EXPECT_EQ(b->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
    Collision_EventStep();
    ASSERT_EQ(SeenEvents().size(), 1u);
    EXPECT_EQ(SeenEvents()[0].self, a->id);
    EXPECT_EQ(SeenEvents()[0].other, b->id);
    EXPECT_EQ(b->i_x, 130.0f);  // solid partner moved back
}

}  // namespace

namespace {

bool CollectInstance(CInstance* instance, void* user)
{
    static_cast<std::vector<CInstance*>*>(user)->push_back(instance);
    return true;
}

TEST_F(CollisionTest, TreeEntriesFollowRandomMovesScalesAndRemovals)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(0.0f, 800.0f);
    std::vector<CInstance*> instances;
    for (int32_t i = 0; i < 300; ++i) instances.push_back(Make(i % 2, pos(rng), pos(rng)));
    Collision_RebuildTrees(true);
    std::vector<bool> removed(instances.size(), false);
    for (int32_t round = 0; round < 40; ++round) {
        for (size_t i = 0; i < instances.size(); ++i) {
            CInstance* instance = instances[i];
            switch (rng() % 8) {
            case 0: instance->SetPosition(pos(rng), pos(rng)); break;
            case 1: instance->SetImageXScale(float(int32_t(rng() % 5)) - 2.0f); break;
            case 2: instance->SetImageAngle(float(rng() % 360)); break;
            case 3:
                if (rng() % 4 == 0) {
                    instance->RemoveFromCollisionTree();
                    removed[i] = true;
                }
                break;
            default: break;
            }
        }
        Collision_ProcessDirty();
        for (int32_t q = 0; q < 20; ++q) {
            float x = pos(rng), y = pos(rng);
            const float min[2] = {x, y};
            const float max[2] = {x + 50.0f, y + 30.0f};
            std::vector<CInstance*> found;
            Collision_GetTree(0)->Search(min, max, &CollectInstance, &found);
            std::vector<CInstance*> expected;
            for (size_t i = 0; i < instances.size(); ++i) {
                const float* b = instances[i]->i_bbox;
                bool inTree = (instances[i]->m_Instflags & INSTANCE_IN_COLLISION_TREE) != 0;
                if (!inTree) continue;
                if (std::fmin(b[0], b[2]) <= max[0] && std::fmax(b[0], b[2]) >= min[0] &&
                    std::fmin(b[1], b[3]) <= max[1] && std::fmax(b[1], b[3]) >= min[1])
                    expected.push_back(instances[i]);
            }
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << "round " << round;
        }
        // Instances taken out stay out until their next change puts them back.
        for (size_t i = 0; i < instances.size(); ++i) {
            if (removed[i]) {
                EXPECT_EQ(instances[i]->m_Instflags & INSTANCE_IN_COLLISION_TREE, 0u);
            }
            removed[i] = false;
        }
        ASSERT_TRUE(Collision_GetTree(0)->Validate());
    }
}

}  // namespace

// ---- The line-against-box test of the collision trees and the line search
// over a tree.

namespace {

// Tree entries are never looked at here: any distinct pointer will do.
CInstance* FakeEntry(intptr_t n) { return reinterpret_cast<CInstance*>(n * 16); }

TEST(CollisionLineTest, LineTouchesBox)
{
    // The box covers 0 <= x < 10 and 0 <= y < 10.
    const CollisionTree::Rect box{0, 0, 9, 9};
    struct Case {
        const char* what;
        CollisionLine line;
        bool touches;
    };
    const std::vector<Case> cases = {
        {"starts at x1 + 1", {10, 5, 5, 0}, false},
        {"starts far right", {30, 5, 5, 0}, false},
        {"starts in the last column", {9.5f, 5, 5, 0}, true},
        {"ends before x0", {-10, 5, 9.9f, 0}, false},
        {"ends on x0", {-10, 5, 10, 0}, true},
        {"y range above y0, x overlapping", {-5, -5, 20, 3}, false},
        {"y range at y1 + 1 and below", {-5, 10, 20, 5}, false},
        {"crosses the box", {-5, -5, 20, 20}, true},
        {"passes beside the top-left corner", {-5, 8, 5, -20}, false},
        {"enters from below and leaves through the right side", {-20, 50, 40, -60}, true},
        {"starts inside", {5, 5, 100, 100}, true},
        {"a point inside", {5, 5, 0, 0}, true},
        {"vertical, through the last column", {9.5f, -5, 0, 20}, true},
        {"vertical, above the box", {9.5f, -20, 0, 5}, false},
        {"vertical, left of the box", {-0.5f, -5, 0, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collision_LineTouchesBox(c.line, box), c.touches);
    }
}

TEST(CollisionLineTest, SearchLineCountsTouchedLeavesAndStopsWhenAsked)
{
    // A row of 30 boxes, 20 pixels apart: enough for inner nodes.
    CollisionTree tree(64);
    for (intptr_t i = 0; i < 30; ++i)
        tree.Insert(CollisionTree::Rect{float(i * 20), 0, float(i * 20 + 9), 9}, FakeEntry(i + 1));
    ASSERT_GT(tree.Height(), 1);

    struct Seen {
        std::vector<CInstance*> found;
        size_t stopAfter;
    };
    auto visit = [](CInstance* instance, void* data, const CollisionTree::Rect&) {
        auto* seen = static_cast<Seen*>(data);
        seen->found.push_back(instance);
        return seen->found.size() < seen->stopAfter;
    };

    // y = 5 from x = 0 to x = 45 touches boxes 0, 1 and 2.
    const CollisionLine line{0, 5, 45, 0};
    int32_t counter = 0;
    EXPECT_TRUE(Collision_SearchLine(&tree, line, counter, nullptr, nullptr));
    EXPECT_EQ(counter, 3);

    Seen all{{}, 100};
    counter = 0;
    EXPECT_TRUE(Collision_SearchLine(&tree, line, counter, visit, &all));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(all.found.size(), 3u);

    Seen first{{}, 1};
    counter = 0;
    EXPECT_FALSE(Collision_SearchLine(&tree, line, counter, visit, &first));
    EXPECT_EQ(counter, 1);

    // A line under the row touches nothing.
    counter = 0;
    EXPECT_TRUE(Collision_SearchLine(&tree, CollisionLine{0, 30, 600, 0}, counter, nullptr, nullptr));
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(tree.IsSearching());
}

}  // namespace
