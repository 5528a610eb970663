#include <gtest/gtest.h>

#include <cstring>

#include "Files/Object/Object.h"
#include "Files/Script/Code.h"
#include "tests/support/ObjectImage.h"

namespace {

using Slots = std::vector<std::optional<ObjectImageEntry>>;

ObjectImageEntry Obj(const char* name, int32_t parent = -1, std::vector<ObjectImageEvent> events = {})
{
    ObjectImageEntry e;
    e.name = name;
    e.parent = parent;
    e.events = std::move(events);
    return e;
}

class ObjectTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EventObjectLists_Free();
        Object_FreeAll();
    }
    bool Load(const Slots& slots, int32_t version = 9, bool hasCode = true)
    {
        m_image = ObjectImage::Build(slots, version);
        return Object_Load(m_image.data(), m_image.size(), ObjectImage::body, version, hasCode);
    }
    std::vector<uint8_t> m_image;
};

TEST_F(ObjectTest, LoadsEachFormatVersionWithGapsAndTheInternalObject)
{
    for (int32_t version : {5, 8, 9}) {
        SCOPED_TRACE(version);
        ObjectImageEntry a = Obj("oShip", -1, {{EVENT_STEP, 0, 7}});
        a.sprite = 3;
        a.solid = true;
        a.persistent = true;
        a.managed = true;
        a.visible = false;
        a.depth = -20;
        a.mask = 4;
        a.physics = true;
        a.friction = 0.75f;
        a.awake = false;
        a.kinematic = true;
        a.points = {{1.5f, 2.5f}, {-3.0f, 4.0f}};
        ASSERT_TRUE(Load({a, std::nullopt, Obj("oRock")}, version));

        CObject* ship = Object_Get(0);
        ASSERT_NE(ship, nullptr);
        EXPECT_STREQ(ship->name, "oShip");
        EXPECT_EQ(ship->spriteIndex, 3);
        EXPECT_EQ(ship->flags, OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED | OBJECT_COLLIDABLE |
                                   OBJECT_COLLISIONS_EXPANDED);
        EXPECT_EQ(ship->depth, -20);
        EXPECT_EQ(ship->maskIndex, 4);
        ASSERT_NE(ship->GetEvent(EVENT_STEP, 0), nullptr);
        EXPECT_NE(ship->GetEvent(EVENT_STEP, 0)->code, nullptr);
        EXPECT_EQ(ship->usesPhysics, version >= 6);
        EXPECT_EQ(ship->shapePointCount, version >= 6 ? 2 : 0);
        if (version >= 6) {
            EXPECT_EQ(ship->shapePoints[1].x, -3.0f);
            EXPECT_EQ(ship->shapePoints[1].y, 4.0f);
        }
        // Before 9 the last three physics fields take their defaults.
        EXPECT_EQ(ship->friction, version >= 9 ? 0.75f : 0.2f);
        EXPECT_EQ(ship->awake, version < 9);
        EXPECT_EQ(ship->kinematic, version >= 9);

        EXPECT_EQ(Object_Get(1), nullptr);
        EXPECT_FALSE(Object_Exists(1));
        EXPECT_STREQ(Object_GetName(1), "<undefined>");
        EXPECT_STREQ(Object_GetName(99), "<undefined>");
        EXPECT_STREQ(Object_GetName(2), "oRock");
        EXPECT_EQ(Object_FindByName("oRock"), 2);
        EXPECT_EQ(Object_FindByName("oRoc"), -1);
        EXPECT_EQ(Object_Count(), 4);
        EXPECT_EQ(Object_InternalIndex(), 3);
        EXPECT_STREQ(Object_GetName(3), "__VQInternalObject__3");
        std::vector<int32_t> listed;
        Object_ListIndices(listed);
        EXPECT_EQ(listed, (std::vector<int32_t>{0, 2}));
        Object_FreeAll();
        EXPECT_STREQ(Object_GetName(0), "<undefined>");
    }
}

TEST_F(ObjectTest, SpriteTagBitAndDuplicateEventsAndNoCodeGame)
{
    ObjectImageEntry a = Obj("a", -1, {{EVENT_STEP, 0, 1}, {EVENT_STEP, 0, 2}, {EVENT_DRAW, 0, -1}});
    a.sprite = int32_t(0x80000005u);
    ObjectImageEntry b = Obj("b");
    b.sprite = int32_t(0xF0000005u);
    ASSERT_TRUE(Load({a, b}));
    EXPECT_EQ(Object_Get(0)->spriteIndex, 5);
    EXPECT_EQ(Object_Get(1)->spriteIndex, int32_t(0xF0000005u));
    // The later of two entries with one identity stays.
    EXPECT_EQ(Object_Get(0)->events.Count(), 2);
    EXPECT_EQ(Object_Get(0)->GetEvent(EVENT_STEP, 0)->code->m_codeIndex, 2);
    EXPECT_EQ(Object_Get(0)->GetEvent(EVENT_DRAW, 0)->code, nullptr);
    Object_FreeAll();

    ASSERT_TRUE(Load({Obj("a", -1, {{EVENT_STEP, 0, 1}})}, 9, false));
    EXPECT_EQ(Object_Get(0)->GetEvent(EVENT_STEP, 0)->code, nullptr);
}

TEST_F(ObjectTest, DamagedChunkLoadsNothing)
{
    m_image = ObjectImage::Build({Obj("a", -1, {{EVENT_STEP, 0, 1}})}, 9);
    for (size_t cut : {size_t(20), m_image.size() - 1, m_image.size() - 10}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Object_Load(m_image.data(), cut, ObjectImage::body, 9, true));
        EXPECT_EQ(Object_Get(0), nullptr);
    }
}

TEST_F(ObjectTest, NearestAncestorEventWins)
{
    // 0 grand (Step), 1 parent (nothing), 2 child (nothing), 3 own (Step, parent 0), 4 bad parent
    ASSERT_TRUE(Load({Obj("grand", -1, {{EVENT_STEP, 0, 10}, {EVENT_DRAW, 0, 11}}), Obj("parent", 0),
                      Obj("child", 1, {{EVENT_DRAW, 0, 12}}), Obj("own", 0, {{EVENT_STEP, 0, 13}}),
                      Obj("orphan", 100000)}));
    CEvent* grandStep = Object_Get(0)->GetEvent(EVENT_STEP, 0);
    EXPECT_EQ(Object_Get(2)->GetEvent(EVENT_STEP, 0), grandStep);
    EXPECT_EQ(grandStep->objectIndex, 0);
    EXPECT_EQ(Object_Get(2)->GetEvent(EVENT_DRAW, 0)->objectIndex, 2);
    EXPECT_EQ(Object_Get(3)->GetEvent(EVENT_STEP, 0)->objectIndex, 3);
    EXPECT_EQ(Object_Get(4)->parent, nullptr);
    EXPECT_EQ(Object_Get(4)->events.Count(), 0);
    EXPECT_EQ(Object_Get(2)->parent, Object_Get(1));
    EXPECT_EQ(*Object_Get(1)->children.Find(2), Object_Get(2));
    EXPECT_TRUE(Object_IsDescendantOf(Object_Get(2), 0));
    EXPECT_FALSE(Object_IsDescendantOf(Object_Get(2), 2));
    EXPECT_FALSE(Object_IsDescendantOf(Object_Get(0), 1));
}

TEST_F(ObjectTest, CollisionEventsExpandToDescendants)
{
    // A(0) collides with P(1) and C(2); P has children C(2), D(3); C has child E(4);
    // K(5) is a child of A without collision events of its own. A collides with 99 (no object).
    ASSERT_TRUE(Load({Obj("A", -1, {{EVENT_COLLISION, 1, 1}, {EVENT_COLLISION, 2, 2}, {EVENT_COLLISION, 99, 3}}),
                      Obj("P"), Obj("C", 1), Obj("D", 1), Obj("E", 2), Obj("K", 0)}));
    CObject* a = Object_Get(0);
    CEvent* withP = a->GetEvent(EVENT_COLLISION, 1);
    CEvent* withC = a->GetEvent(EVENT_COLLISION, 2);
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 3), withP);
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 2)->code->m_codeIndex, 2);
    // E comes from A's own event with C, which C's children expand.
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 4), withC);
    CObject* k = Object_Get(5);
    EXPECT_EQ(k->GetEvent(EVENT_COLLISION, 3), withP);
    EXPECT_EQ(k->GetEvent(EVENT_COLLISION, 2), withC);
    EXPECT_NE(k->GetEvent(EVENT_COLLISION, 99), nullptr);  // plain inheritance keeps it

    EventObjectLists_Build();
    EXPECT_NE(a->flags & OBJECT_IN_COLLISION_EVENTS, 0u);
    EXPECT_NE(Object_Get(3)->flags & OBJECT_IN_COLLISION_EVENTS, 0u);
    EXPECT_EQ(CollisionPairs_Count(), 0);  // nothing asked for pairs
    EventObjectLists_Free();
    EventObjectLists_Build(uint64_t(1) << 57);
    EXPECT_TRUE(CollisionPairs_Contains(3, 0));
    EXPECT_TRUE(CollisionPairs_Contains(5, 4));
    EXPECT_FALSE(CollisionPairs_Contains(1, 2));
}

TEST_F(ObjectTest, PerEventListsSkipCodelessEventsExceptAlarms)
{
    ASSERT_TRUE(Load({Obj("a", -1, {{EVENT_ALARM, 3, -1}, {EVENT_STEP, 0, -1}, {EVENT_DRAW, 64, 1}}),
                      std::nullopt, Obj("b", -1, {{EVENT_STEP, 0, 2}, {EVENT_ALARM, 3, 0, false}}),
                      Obj("c", 2)}));
    EventObjectLists_Build();
    auto list = [](int32_t type, int32_t number) {
        const EventObjectList* l = EventObjectList_Get(type, number);
        return std::vector<int32_t>(l->indices, l->indices + l->count);
    };
    EXPECT_EQ(list(EVENT_ALARM, 3), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(list(EVENT_STEP, 0), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(list(EVENT_DRAW, 64), (std::vector<int32_t>{0}));
    EXPECT_EQ(list(EVENT_DRAW, 0).size(), 0u);
}

TEST_F(ObjectTest, TableBucketsAndInstanceLists)
{
    Slots slots(600);
    slots[0] = Obj("zero");
    slots[512] = Obj("big", 0);
    slots[513] = Obj("bigger", 512);
    ASSERT_TRUE(Load(slots));
    EXPECT_STREQ(Object_GetName(512), "big");
    EXPECT_STREQ(Object_GetName(0), "zero");
    EXPECT_EQ(Object_Get(600)->index, 600);

    auto* i1 = reinterpret_cast<CInstance*>(uintptr_t(0x10));
    auto* i2 = reinterpret_cast<CInstance*>(uintptr_t(0x20));
    CObject::AddInstance(Object_Get(513), i1);
    CObject::AddInstance(Object_Get(0), i2);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 2);
    EXPECT_EQ(Object_Get(0)->instances.count, 1);
    EXPECT_TRUE(Object_Get(512)->instancesRecursive.Contains(i1));
    CObject::RemoveInstance(Object_Get(513), i1);
    CObject::RemoveInstance(Object_Get(513), i1);  // absent: no error
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 1);
    EXPECT_EQ(Object_Get(512)->instancesRecursive.count, 0);
    EXPECT_EQ(Object_Get(0)->instancesRecursive.head->instance, i2);

    Object_Get(512)->EnableInCollisionQueries();
    EXPECT_NE(Object_Get(513)->flags & OBJECT_IN_COLLISION_QUERIES, 0u);
    EXPECT_EQ(Object_Get(0)->flags & OBJECT_IN_COLLISION_QUERIES, 0u);
    Object_ClearAllInstanceLists();
    EXPECT_EQ(Object_Get(0)->instancesRecursive.count, 0);
}

}  // namespace
