// Counting, finding, shape queries, place tests and movement over a small
// room; tree-searched queries against testing every instance.
#include <algorithm>
#include <random>
#include <set>

#include "Files/Code/ScriptRef.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Support/DS_List.h"
#include "Files/Variable/BuiltinVariables.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/VariableNames.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"

namespace {

std::set<int32_t> IdSetIn(const CDS_List& list)
{
    std::set<int32_t> ids;
    for (int32_t i = 0; i < list.Size(); ++i) {
        const RValue* value = list.GetItem(i);
        ids.insert(RValue_Kind(value) == VALUE_OBJECT ? AsInstance(value->obj)->id : -1);
    }
    return ids;
}

TEST_F(InstanceCommandsTest, InstanceNumberCountsPendingChangesAndActivations)
{
    CInstance* ball = At(kBall, 0, 0);
    CInstance* child = At(kChild, 0, 0);
    CInstance* wall = At(kWall, 0, 0);
    CInstance* gone = At(kBall, 0, 0);
    CInstance_Destroy(gone);
    struct Row {
        int32_t target;
        int32_t count;
    };
    auto check = [](const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.target);
            EXPECT_EQ(Command_InstanceNumber(r.target), r.count);
        }
    };
    check({{COMMAND_TARGET_ALL, 3}, {kBall, 2}, {kChild, 1}, {kWall, 1}, {kSpawner, 0}, {99, 0}, {-7, 0},
           {ball->id, 1}, {gone->id, 0}, {123456, 0}});

    // The wall changes into a ball this step: counted through the pending
    // object changes, no longer as a wall.
    CInstance_ChangeObject(wall, kBall, false);
    check({{COMMAND_TARGET_ALL, 3}, {kBall, 3}, {kWall, 0}, {kChild, 1}});

    // Deactivated: not counted; activated again before the lists move: counted.
    child->Deactivate();
    check({{kBall, 2}, {kChild, 0}, {child->id, 0}});
    child->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST;  // as after the lists moved
    CObject::RemoveInstance(child->object, child);
    child->Activate();
    check({{kBall, 3}, {kChild, 1}});
}

TEST_F(InstanceCommandsTest, NearestAndFurthest)
{
    CInstance* a = At(kBall, 10, 0);
    CInstance* b = At(kChild, -10, 0);  // as far as a, later in every list
    CInstance* c = At(kWall, 0, 30);
    struct Row {
        const char* what;
        CInstance* (*command)(float, float, int32_t);
        int32_t target;
        CInstance* expected;
    };
    const std::vector<Row> rows = {
        {"nearest of all, tie to the first", &Command_InstanceNearest, COMMAND_TARGET_ALL, a},
        {"nearest ball, child included", &Command_InstanceNearest, kBall, a},
        {"nearest child", &Command_InstanceNearest, kChild, b},
        {"furthest of all", &Command_InstanceFurthest, COMMAND_TARGET_ALL, c},
        {"furthest ball, tie to the first", &Command_InstanceFurthest, kBall, a},
        {"an instance id", &Command_InstanceNearest, a->id, nullptr},
        {"self", &Command_InstanceNearest, -1, nullptr},
        {"missing object", &Command_InstanceFurthest, 77, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.command(0, 0, r.target), r.expected);
    }
    a->Deactivate();
    EXPECT_EQ(Command_InstanceNearest(0, 0, COMMAND_TARGET_ALL), b);
}

TEST_F(InstanceCommandsTest, InstanceFindSkipsInstancesNotTakingPart)
{
    CInstance* a = At(kBall, 0, 0);
    CInstance* b = At(kBall, 0, 0);
    CInstance* c = At(kChild, 0, 0);
    a->Deactivate();
    EXPECT_EQ(Command_InstanceFind(kBall, 0), b);
    EXPECT_EQ(Command_InstanceFind(kBall, 1), c);
    EXPECT_EQ(Command_InstanceFind(kBall, 2), nullptr);
    EXPECT_EQ(Command_InstanceFind(kBall, -1), nullptr);
    EXPECT_EQ(Command_InstanceFind(c->id, 0), c);
}

TEST_F(InstanceCommandsTest, ShapeQueriesFirstHitListsAndNotMe)
{
    CInstance* self = At(kBall, 0, 0);
    CInstance* wall = At(kWall, 5, 0);
    CInstance* far = At(kBall, 100, 100);
    CInstance* other = At(kChild, 3, 3);
    struct Row {
        const char* what;
        std::function<CInstance*(CDS_List*)> query;
        std::vector<int32_t> hits;  // in any order: the trees give their own
    };
    const std::vector<Row> rows = {
        {"point, all", [&](CDS_List* l) { return Command_CollisionPoint(self, 6, 1, -3, true, false, l); },
         {self->id, wall->id}},
        {"point, not me", [&](CDS_List* l) { return Command_CollisionPoint(self, 6, 1, -3, true, true, l); },
         {wall->id}},
        {"point, not me naming self",
         [&](CDS_List* l) { return Command_CollisionPoint(self, 6, 1, self->id, true, true, l); },
         {}},
        {"rectangle, balls", [&](CDS_List* l) { return Command_CollisionRectangle(self, 0, 0, 4, 4, 0, kBall, true, false, l); },
         {self->id, other->id}},
        {"rectangle, other space",
         [&](CDS_List* l) { return Command_CollisionRectangle(self, 0, 0, 4, 4, 1, kBall, true, false, l); },
         {}},
        {"line", [&](CDS_List* l) { return Command_CollisionLine(self, 14, 1, 104, 104, 0, -3, true, false, l); },
         {wall->id, far->id}},
        {"ellipse", [&](CDS_List* l) { return Command_CollisionEllipse(self, 95, 95, 105, 105, -3, true, true, l); },
         {far->id}},
        {"instance position", [&](CDS_List* l) { return Command_InstancePosition(104, 104, 0, kBall, l); },
         {far->id}},
        {"instance position, nothing", [&](CDS_List* l) { return Command_InstancePosition(60, 60, 0, -3, l); }, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::set<int32_t> expected(r.hits.begin(), r.hits.end());
        CInstance* first = r.query(nullptr);
        if (expected.empty())
            EXPECT_EQ(first, nullptr);
        else
            EXPECT_TRUE(first != nullptr && expected.count(first->id) == 1);
        CDS_List list;
        EXPECT_EQ(r.query(&list), nullptr);
        EXPECT_EQ(IdSetIn(list), expected);
    }
}

TEST_F(InstanceCommandsTest, PlaceListWithAllFillsTheListWithEveryCollidingInstance)
{
    CInstance* self = At(kBall, 0, 0);
    CInstance* a = At(kWall, 52, 50);
    CInstance* b = At(kChild, 48, 48);
    At(kBall, 200, 200);
    CInstance* deactivated = At(kBall, 50, 50);
    deactivated->Deactivate();
    CDS_List list;
    EXPECT_EQ(CInstance_PlaceList(self, 50, 50, COMMAND_TARGET_ALL, &list), nullptr);
    EXPECT_EQ(IdSetIn(list), (std::set<int32_t>{a->id, b->id}));
    CInstance* first = CInstance_PlaceList(self, 50, 50, COMMAND_TARGET_ALL, nullptr);
    EXPECT_TRUE(first == a || first == b);
    EXPECT_EQ(CInstance_PlaceList(self, 50, 50, kBall, nullptr), b);
    EXPECT_TRUE(CInstance_PlaceMeetingObject(self, kWall, 50, 50));
    EXPECT_FALSE(CInstance_PlaceMeetingObject(self, kWall, 0, 0));
    // Self is back where it was, box included.
    EXPECT_FLOAT_EQ(self->i_x, 0.0f);
    EXPECT_FLOAT_EQ(self->i_y, 0.0f);
    EXPECT_TRUE(CInstance::Collides(self, At(kBall, 5, 5), true));
}

TEST_F(InstanceCommandsTest, PlaceFreeLooksAtSolidsOnlyAndPlaceEmptyAtTheTarget)
{
    CInstance* self = At(kBall, 0, 0);
    At(kWall, 50, 0);
    At(kBall, 0, 50);
    struct Row {
        float x, y;
        bool free, emptyAll, emptyWalls;
    };
    const std::vector<Row> rows = {
        {0, 0, true, true, true},     // never itself
        {45, 0, false, false, false}, // the wall
        {0, 45, true, false, true},   // a ball: not solid
        {100, 100, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        EXPECT_EQ(CInstance_PlaceFree(self, r.x, r.y), r.free);
        EXPECT_EQ(CInstance_PlaceEmpty(self, r.x, r.y, COMMAND_TARGET_ALL), r.emptyAll);
        EXPECT_EQ(CInstance_PlaceEmpty(self, r.x, r.y, kWall), r.emptyWalls);
    }
    // Instances of another collision space never meet.
    self->m_Instflags |= INSTANCE_COLLISION_SPACE1;
    EXPECT_TRUE(CInstance_PlaceFree(self, 45, 0));
    // Self not an instance.
    EXPECT_TRUE(CInstance_PlaceEmpty(nullptr, 0, 0, -3));
    EXPECT_EQ(LastError(), "current self is not an instance");
    RuntimeError_ClearLast();
    EXPECT_FALSE(CInstance_PlaceMeetingObject(nullptr, -3, 0, 0));
    EXPECT_EQ(LastError(), "current self is not an instance");
}

TEST_F(InstanceCommandsTest, MoveContactAndOutside)
{
    struct Row {
        const char* what;
        bool wall;
        float startX;
        float distance;
        bool outside;
        float endX;
    };
    const std::vector<Row> rows = {
        {"contact, nothing in the way, distance 0: 1000 pixels", false, 0, 0, false, 1000},
        {"contact, nothing in the way, negative distance", false, 0, -5, false, 1000},
        {"contact, limited distance", false, 0, 7.4f, false, 7},
        {"contact stops before the wall", true, 0, 0, false, 40},
        {"contact from inside the wall: no move", true, 45, 0, false, 45},
        {"outside from inside the wall", true, 45, 0, true, 60},
        {"outside when already free: no move", true, 0, 0, true, 0},
        {"outside limited by the steps", true, 45, 3, true, 48},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.wall) At(kWall, 50, 0);
        CInstance* self = At(kBall, r.startX, 0);
        if (r.outside) CInstance_MoveOutside(self, 0, r.distance, false);
        else CInstance_MoveContact(self, 0, r.distance, false);
        EXPECT_NEAR(self->i_x, r.endX, 1e-3);
        EXPECT_NEAR(self->i_y, 0.0f, 1e-3);
        Clear();
    }
}

TEST_F(InstanceCommandsTest, MoveBounceNotAdvanced)
{
    struct Row {
        const char* what;
        float wallX, wallY;
        float hs, vs;
        float expectH, expectV;
    };
    const std::vector<Row> rows = {
        {"diagonally into a corner negates both", 25, 25, 10, 10, -10, -10},
        {"a wall to the right negates hspeed", 25, 10, 10, 10, -10, 10},
        {"a wall below negates vspeed", 10, 25, 10, 10, 10, -10},
        {"nothing in the way", 200, 200, 10, 10, 10, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        At(kWall, r.wallX, r.wallY);
        CInstance* self = At(kBall, 10, 10);
        self->SetHSpeed(r.hs);
        self->SetVSpeed(r.vs);
        CInstance_MoveBounce(self, false, false);
        EXPECT_NEAR(self->i_hspeed, r.expectH, 1e-4);
        EXPECT_NEAR(self->i_vspeed, r.expectV, 1e-4);
        Clear();
    }
}

TEST_F(InstanceCommandsTest, MoveBounceFromInsideGoesBackFirst)
{
    At(kWall, 30, 0);
    CInstance* self = At(kBall, 10, 0);
    self->SetPosition(25, 0);  // moved into the wall this step
    self->SetHSpeed(15);
    CInstance_MoveBounce(self, false, false);
    EXPECT_FLOAT_EQ(self->i_x, 10.0f);
    EXPECT_NEAR(self->i_hspeed, -15.0f, 1e-4);
}

TEST_F(InstanceCommandsTest, MoveTowardsPointAndSnap)
{
    CInstance* self = At(kBall, 10, 10);
    CInstance_MoveTowardsPoint(self, 10, 0, 3);
    EXPECT_NEAR(self->i_direction, 90.0f, 1e-4);
    EXPECT_NEAR(self->i_speed, 3.0f, 1e-4);
    EXPECT_NEAR(self->i_vspeed, -3.0f, 1e-4);
    self->SetPosition(13, 27);
    CInstance_MoveSnap(self, 8, 0);
    EXPECT_FLOAT_EQ(self->i_x, 16.0f);
    EXPECT_FLOAT_EQ(self->i_y, 27.0f);
    CInstance_MoveSnap(self, 0, 10);
    EXPECT_FLOAT_EQ(self->i_y, 30.0f);
    CInstance_MoveSnap(nullptr, 8, 8);
    EXPECT_EQ(LastError(), "current self is not an instance");
}

}  // namespace

// ---- Queries that search the collision trees: how a target is resolved, and
// a randomized comparison of the tree-searched line, rectangle, point and
// place queries against testing every instance of the room.

namespace {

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
        EXPECT_EQ(IdSetIn(list), expected);
        m_hits += int32_t(expected.size());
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
        // The queries met something often enough to mean something.
        EXPECT_GT(m_hits, 300);
    }

    std::vector<CInstance*> m_instances;
    bool m_allowAll = false;
    int32_t m_hits = 0;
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
    // Built-in variables (x) are set through their setters.
    BuiltinVariables_Init();
    VQObjectBase* init = NewStruct();
    init->SetPropertyReal("hp", 5.0, 0);
    init->SetSlotReal(Variable_FindSlot(nullptr, "x"), 42.0, 0);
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
    BuiltinVariable_Clear();
}

}  // namespace
