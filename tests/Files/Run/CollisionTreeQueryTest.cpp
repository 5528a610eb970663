// Collision queries that search the collision trees: how a target is
// resolved, and a randomized comparison of the tree-searched line, rectangle,
// point and place queries against testing every instance of the room.
#include <algorithm>
#include <random>
#include <set>

#include "Files/Code/ScriptRef.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Support/DS_List.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"

namespace {

std::set<int32_t> IdsIn(const CDS_List& list)
{
    std::set<int32_t> ids;
    for (int32_t i = 0; i < list.Size(); ++i) {
        const RValue* value = list.GetItem(i);
        ids.insert(RValue_Kind(value) == VALUE_OBJECT ? AsInstance(value->obj)->id : -1);
    }
    return ids;
}

bool InTree(const CInstance* instance) { return (instance->m_Instflags & INSTANCE_IN_COLLISION_TREE) != 0; }

TEST_F(InstanceCommandsTest, ResolveCollisionTargetGivesTheSearchForm)
{
    CInstance* ball = At(kBall, 0, 0);
    CInstance* child = At(kChild, 50, 0);
    At(kWall, 100, 0);
    At(kSpawner, 0, 0);
    Collision_ProcessDirty();
    // Nothing asks for balls yet: they stay out of the trees.
    EXPECT_FALSE(InTree(ball));
    EXPECT_FALSE(InTree(child));

    CObject* object = nullptr;
    EXPECT_EQ(Command_ResolveCollisionTarget(99, &object), COLLISION_TARGET_NONE);
    EXPECT_EQ(object, nullptr);
    CInstance* gone = At(kSpawner, 0, 0);
    CInstance_Destroy(gone);
    Sweep();
    EXPECT_EQ(Command_ResolveCollisionTarget(ball->id, &object), COLLISION_TARGET_LISTS);

    // An object with no instances of its own, none of its descendants either.
    Object_Get(kSpawner)->instancesRecursive.Clear();
    EXPECT_EQ(Command_ResolveCollisionTarget(kSpawner, &object), COLLISION_TARGET_NONE);
    EXPECT_EQ(object, Object_Get(kSpawner));

    // An object: it and its descendants take part from now on, their
    // instances entered.
    EXPECT_EQ(Command_ResolveCollisionTarget(kBall, &object), COLLISION_TARGET_TREES);
    EXPECT_EQ(object, Object_Get(kBall));
    EXPECT_NE(Object_Get(kBall)->flags & OBJECT_IN_COLLISION_QUERIES, 0u);
    EXPECT_NE(Object_Get(kChild)->flags & OBJECT_IN_COLLISION_QUERIES, 0u);
    EXPECT_TRUE(InTree(ball));
    EXPECT_TRUE(InTree(child));
    EXPECT_FALSE(g_CollisionQueriedAll);

    EXPECT_EQ(Command_ResolveCollisionTarget(COMMAND_TARGET_ALL, &object), COLLISION_TARGET_TREES);
    EXPECT_TRUE(g_CollisionQueriedAll);
    EXPECT_NE(Object_Get(kSpawner)->flags & OBJECT_IN_COLLISION_QUERIES, 0u);

    // While rollback manages objects, a managed object is tested one by one.
    Object_Get(kWall)->flags |= OBJECT_MANAGED;
    EXPECT_EQ(Command_ResolveCollisionTarget(kWall, &object), COLLISION_TARGET_TREES);
    ManagedObjectMode = 1;
    EXPECT_EQ(Command_ResolveCollisionTarget(kWall, &object), COLLISION_TARGET_LISTS);
}

TEST_F(InstanceCommandsTest, RollbackInstancesLeaveTheTreesAndComeBack)
{
    CInstance* wall = At(kWall, 0, 0);
    Collision_ProcessDirty();
    ASSERT_TRUE(InTree(wall));
    wall->m_Instflags |= INSTANCE_MANAGED;
    Collision_ExcludeRollbackInstances();
    EXPECT_NE(g_CollisionRebuildMask & INSTANCE_MANAGED, 0u);
    EXPECT_FALSE(InTree(wall));
    Collision_IncludeRollbackInstances();
    EXPECT_EQ(g_CollisionRebuildMask, COLLISION_REBUILD_MASK_DEFAULT);
    EXPECT_TRUE(InTree(wall));
}

// Tree-searched queries find exactly what testing every instance finds.
class CollisionTreeComparison : public InstanceCommandsTest {
protected:
    std::mt19937 random{20261217};

    float Coordinate() { return std::uniform_real_distribution<float>(-20.0f, 220.0f)(random); }
    int32_t Pick(int32_t count) { return std::uniform_int_distribution<int32_t>(0, count - 1)(random); }

    void Populate()
    {
        const int32_t objects[] = {kWall, kBall, kChild, kSpawner};
        for (int32_t i = 0; i < 60; ++i) {
            CInstance* instance = At(objects[Pick(4)], Coordinate(), Coordinate());
            m_instances.push_back(instance);
        }
    }

    // Moves, scales, turns, deactivates and destroys some instances.
    void Shuffle()
    {
        for (CInstance* instance : m_instances) {
            if ((instance->m_Instflags & INSTANCE_GONE) != 0) continue;
            switch (Pick(8)) {
            case 0:
            case 1:
                instance->SetPosition(Coordinate(), Coordinate());
                break;
            case 2:
                instance->SetImageXScale(0.5f + float(Pick(5)));
                break;
            case 3:
                instance->SetImageAngle(float(Pick(360)));
                break;
            case 4:
                if (Pick(6) == 0) instance->Deactivate();
                break;
            case 5:
                if (Pick(10) == 0) CInstance_Destroy(instance);
                break;
            default:
                break;
            }
        }
    }

    int32_t Target()
    {
        const int32_t pick = Pick(6);
        if (pick == 5) return m_instances[size_t(Pick(int32_t(m_instances.size())))]->id;
        const int32_t targets[] = {kWall, kBall, kChild, kSpawner, COMMAND_TARGET_ALL};
        return m_allowAll ? targets[pick] : targets[pick % 4];
    }

    static bool Matches(const CInstance* instance, int32_t target)
    {
        if (target == COMMAND_TARGET_ALL) return true;
        if (target >= COMMAND_FIRST_INSTANCE_ID) return instance->id == target;
        return Instance_BelongsTo(const_cast<CInstance*>(instance), target);
    }

    // Every live instance of the target (not `skip`) that `hits` accepts.
    template <typename Hits>
    std::set<int32_t> Expected(int32_t target, const CInstance* skip, Hits&& hits)
    {
        std::set<int32_t> ids;
        for (CInstance* i = g_RoomLink.activeHead; i != nullptr; i = i->next)
            if ((i->m_Instflags & INSTANCE_GONE) == 0 && i != skip && Matches(i, target) && hits(i)) ids.insert(i->id);
        return ids;
    }

    // The list form gives exactly `expected`; the first-hit form one of them.
    template <typename Query>
    void Compare(const char* what, const std::set<int32_t>& expected, Query&& query)
    {
        SCOPED_TRACE(what);
        CDS_List list;
        EXPECT_EQ(query(&list), nullptr);
        EXPECT_EQ(IdsIn(list), expected);
        CInstance* first = query(nullptr);
        if (expected.empty())
            EXPECT_EQ(first, nullptr);
        else
            EXPECT_TRUE(first != nullptr && expected.count(first->id) == 1);
    }

    void QueryRound()
    {
        const float x1 = Coordinate(), y1 = Coordinate(), x2 = Coordinate(), y2 = Coordinate();
        const int32_t target = Target();
        const bool precise = Pick(2) == 0;
        CInstance* self = m_instances[size_t(Pick(int32_t(m_instances.size())))];
        if ((self->m_Instflags & INSTANCE_GONE) != 0) return;
        SCOPED_TRACE(target);

        Compare("collision_line", Expected(target, self, [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); }),
                [&](CDS_List* list) {
                    return Command_CollisionLine(self, x1, y1, x2, y2, 0, target, precise, true, list);
                });
        Compare("collision_rectangle",
                Expected(target, self, [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); }),
                [&](CDS_List* list) {
                    return Command_CollisionRectangle(self, x1, y1, x2, y2, 0, target, precise, true, list);
                });
        Compare("collision_point", Expected(target, nullptr, [&](CInstance* i) { return i->CollisionPoint(x1, y1, precise); }),
                [&](CDS_List* list) { return Command_CollisionPoint(self, x1, y1, target, precise, false, list); });

        std::set<int32_t> meeting;
        {
            TrialPosition trial(self, x1, y1);
            meeting = Expected(target, self, [&](CInstance* i) { return CInstance::Collides(self, i, true); });
        }
        Compare("place_meeting", meeting,
                [&](CDS_List* list) { return CInstance_PlaceList(self, x1, y1, target, list); });
        EXPECT_EQ(CInstance_PlaceMeetingObject(self, target, x1, y1), !meeting.empty());
        EXPECT_EQ(CInstance_PlaceEmpty(self, x1, y1, target), meeting.empty());
        bool solidMet = false;
        {
            TrialPosition trial(self, x1, y1);
            solidMet = !Expected(COMMAND_TARGET_ALL, self, [&](CInstance* i) {
                            return (i->m_Instflags & INSTANCE_SOLID) != 0 && CInstance::Collides(self, i, true);
                        }).empty();
        }
        EXPECT_EQ(CInstance_PlaceFree(self, x1, y1), !solidMet);
    }

    void Run()
    {
        Populate();
        for (int32_t round = 0; round < 12; ++round) {
            // Object targets first: the trees then hold only what was asked for.
            m_allowAll = round >= 6;
            for (int32_t q = 0; q < 25; ++q) QueryRound();
            Shuffle();
        }
    }

    std::vector<CInstance*> m_instances;
    bool m_allowAll = false;
};

TEST_F(CollisionTreeComparison, TreeQueriesMatchTestingEveryInstance) { Run(); }

TEST_F(CollisionTreeComparison, TreeQueriesMatchWithPixelInclusiveBoxes)
{
    g_GameOptions.collisionRules = true;
    random.seed(77);
    Run();
}

TEST_F(InstanceCommandsTest, InitStructMethodBoundToItselfIsBoundToTheInstance)
{
    VQObjectBase* init = NewStruct();
    init->SetPropertyReal("hp", 5.0, 0);
    init->SetPropertyReal("x", 42.0, 0);
    RValue method;
    RValue_InitMethod(&method, nullptr, init);
    init->SetPropertyValue("act", &method, 0);
    RValue other;
    VQObjectBase* elsewhere = NewStruct();
    RValue_InitMethod(&other, nullptr, elsewhere);
    init->SetPropertyValue("keep", &other, 0);

    CInstance* a = Command_CreateInstanceDepth(kBall, 0, 0, 0, nullptr, init);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->i_x, 42.0f);
    EXPECT_DOUBLE_EQ(RValue_ToReal(a->FindProperty("hp")), 5.0);

    auto boundSelf = [](const RValue* value) -> VQObjectBase* {
        if (value == nullptr || RValue_Kind(value) != VALUE_OBJECT) return nullptr;
        auto* ref = static_cast<CScriptRef*>(value->obj);
        return RValue_Kind(&ref->m_boundSelf) == VALUE_OBJECT ? ref->m_boundSelf.obj : nullptr;
    };
    const RValue* held = a->FindProperty("act");
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held->obj, method.obj);  // a copy of its own
    EXPECT_EQ(boundSelf(held), AsObject(a));
    EXPECT_EQ(boundSelf(init->FindProperty("act")), AsObject(a));
    // A method bound to anything else is stored as it is.
    EXPECT_EQ(a->FindProperty("keep")->obj, other.obj);
    EXPECT_EQ(boundSelf(a->FindProperty("keep")), elsewhere);
}

}  // namespace
