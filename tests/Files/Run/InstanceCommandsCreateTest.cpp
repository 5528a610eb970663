// Creation, change, copy and destruction commands over a small room.
#include <algorithm>

#include "Files/Run/RunnerState.h"
#include "tests/Files/Run/InstanceCommandsTestSupport.h"

namespace {

using Types = std::vector<int32_t>;

TEST_F(InstanceCommandsTest, CreateByDepthRunsPreCreateThenCreateAndJoinsRoomLayerAndIdMap)
{
    CInstance* a = At(kBall, 5.0f, 6.0f, 40);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->id, 100001);
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100001u);
    EXPECT_FLOAT_EQ(a->i_x, 5.0f);
    EXPECT_FLOAT_EQ(a->i_depth, 40.0f);
    EXPECT_NE(a->m_Instflags & INSTANCE_CREATED, 0u);
    EXPECT_EQ(EventsOf(a), (Types{EVENT_PRECREATE, EVENT_CREATE}));
    EXPECT_EQ(CInstance_FindById(a->id), a);
    EXPECT_EQ(RoomIds(), (std::vector<int32_t>{100001}));
    // Placed on an automatic layer at its depth.
    CLayer* layer = CRoom_FindLayer(m_room, a->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 40);
    EXPECT_NE(layer->automatic, 0);
    EXPECT_EQ(LastError(), "");
}

TEST_F(InstanceCommandsTest, InitStructIsSeenByCreateButNotByPreCreate)
{
    std::vector<bool> seen;
    EventHook(EVENT_PRECREATE) = [&](CInstance* self) { seen.push_back(self->HasProperty("hp")); };
    EventHook(EVENT_CREATE) = [&](CInstance* self) { seen.push_back(self->HasProperty("hp")); };
    VQObjectBase* init = NewStruct();
    init->SetPropertyReal("hp", 5.0, 0);
    CInstance* a = Command_CreateInstanceDepth(kBall, 0.0f, 0.0f, 0, nullptr, init);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    ASSERT_NE(a->FindProperty("hp"), nullptr);
    EXPECT_DOUBLE_EQ(RValue_ToReal(a->FindProperty("hp")), 5.0);
}

TEST_F(InstanceCommandsTest, CreationFailuresReportAndCreateNothing)
{
    CLayer* named = CRoom_CreateLayer(m_room, 100, "Actors", 1);
    struct Case {
        const char* what;
        std::function<CInstance*()> create;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing object by depth", [] { return Command_CreateInstanceDepth(99, 0, 0, 0, nullptr, nullptr); },
         "Creating instance for non-existing object: 99"},
        {"negative object", [] { return Command_CreateInstanceDepth(-1, 0, 0, 0, nullptr, nullptr); },
         "Creating instance for non-existing object: -1"},
        {"missing object on a layer",
         [&] { return Command_CreateInstanceLayer(99, 0, 0, named->id, nullptr, nullptr); },
         "Creating instance for non-existing object: 99"},
        {"missing layer id", [] { return Command_CreateInstanceLayer(kBall, 0, 0, 77, nullptr, nullptr); },
         "instance_create_layer :: specified layer (77) does not exist"},
        {"missing layer name", [] { return Command_CreateInstanceLayerNamed(kBall, 0, 0, "Nope", nullptr, nullptr); },
         "instance_create_layer :: specified layer \"Nope\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeError_ClearLast();
        EXPECT_EQ(c.create(), nullptr);
        EXPECT_EQ(LastError(), c.message);
        EXPECT_TRUE(RoomIds().empty());
        EXPECT_EQ(g_GameHeader.lastInstanceId, 100000u);
        EXPECT_TRUE(SeenEvents().empty());
    }
    // No current room: nothing, and no report.
    RoomTable_SetCurrent(nullptr);
    RuntimeError_ClearLast();
    EXPECT_EQ(Command_CreateInstanceDepth(kBall, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(Command_CreateInstanceLayer(kBall, 0, 0, named->id, nullptr, nullptr), nullptr);
    EXPECT_EQ(LastError(), "");
    RoomTable_SetCurrent(m_room);
}

TEST_F(InstanceCommandsTest, LayerByIdAndByNamePlaceAlike)
{
    CLayer* layer = CRoom_CreateLayer(m_room, 100, "Actors", 1);
    CInstance* byId = Command_CreateInstanceLayer(kBall, 1, 2, layer->id, nullptr, nullptr);
    CInstance* byName = Command_CreateInstanceLayerNamed(kBall, 1, 2, "actors", nullptr, nullptr);
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byName, nullptr);
    for (CInstance* i : {byId, byName}) {
        EXPECT_EQ(i->layerId, layer->id);
        EXPECT_FLOAT_EQ(i->i_depth, 100.0f);
        EXPECT_EQ(EventsOf(i), (Types{EVENT_PRECREATE, EVENT_CREATE}));
    }
    std::vector<int32_t> onLayer = InstanceIds(layer);
    std::sort(onLayer.begin(), onLayer.end());
    EXPECT_EQ(onLayer, (std::vector<int32_t>{byId->id, byName->id}));
}

TEST_F(InstanceCommandsTest, SequenceOwnerIsRemembered)
{
    VQObjectBase* owner = NewStruct();
    CInstance* a = Command_CreateInstanceDepth(kBall, 0, 0, 0, owner, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sequenceInstance, owner);
    EXPECT_EQ(a->m_Instflags & 0x830000u, 0x830000u);
}

TEST_F(InstanceCommandsTest, InstancesCreatedDuringAPassWaitForTheNextPass)
{
    // Each spawner's Step makes one more spawner and one ball.
    EventHook(EVENT_STEP) = [this](CInstance* self) {
        if (self->i_objectindex == kSpawner) {
            At(kSpawner, 0, 0);
            At(kBall, 0, 0);
        }
    };
    CInstance* first = At(kSpawner, 0, 0);
    SeenEvents().clear();
    PerformEventPass(EVENT_STEP, 0);
    // Only the spawner that existed stepped; both new instances ran their
    // creation events during the pass.
    int32_t steps = 0;
    for (const SeenEvent& e : SeenEvents())
        if (e.type == EVENT_STEP) {
            ++steps;
            EXPECT_EQ(e.self, first->id);
        }
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(RoomIds().size(), 3u);
    // The next pass takes all three (two spawners step and make two more each).
    SeenEvents().clear();
    PerformEventPass(EVENT_STEP, 0);
    steps = 0;
    for (const SeenEvent& e : SeenEvents()) steps += e.type == EVENT_STEP ? 1 : 0;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(RoomIds().size(), 7u);
}

TEST_F(InstanceCommandsTest, DestroyOfSelfInItsOwnCreateEvent)
{
    EventHook(EVENT_CREATE) = [](CInstance* self) { DestroyInstances(self, nullptr, -1, true, false); };
    CInstance* a = At(kBall, 0, 0);
    ASSERT_NE(a, nullptr);  // the command still hands the instance back
    EXPECT_EQ(EventsOf(a), (Types{EVENT_PRECREATE, EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP}));
    EXPECT_NE(a->m_Instflags & INSTANCE_DELETED, 0u);
    EXPECT_EQ(Command_InstanceNumber(kBall), 0);
    EXPECT_EQ(Command_InstanceNumber(COMMAND_TARGET_ALL), 0);
    EXPECT_EQ(Command_InstanceNumber(a->id), 0);
    Sweep();
    EXPECT_TRUE(RoomIds().empty());
    // The room takes new instances after the sweep.
    EventHook(EVENT_CREATE) = nullptr;
    CInstance* b = At(kBall, 0, 0);
    EXPECT_EQ(RoomIds(), (std::vector<int32_t>{b->id}));
}

TEST_F(InstanceCommandsTest, DestroyOfSelfDuringAStepPassLeavesTheOthersStepping)
{
    CInstance* a = At(kBall, 0, 0);
    CInstance* b = At(kBall, 0, 0);
    EventHook(EVENT_STEP) = [a](CInstance* self) {
        if (self == a) DestroyInstances(self, nullptr, -1, true, false);
    };
    SeenEvents().clear();
    PerformEventPass(EVENT_STEP, 0);
    EXPECT_EQ(EventsOf(a), (Types{EVENT_STEP, EVENT_DESTROY, EVENT_CLEANUP}));
    EXPECT_EQ(EventsOf(b), (Types{EVENT_STEP}));
    // A second destroy of the same instance does nothing.
    SeenEvents().clear();
    CInstance_Destroy(a);
    EXPECT_TRUE(SeenEvents().empty());
}

TEST_F(InstanceCommandsTest, DestroyAtPositionTakesEveryInstanceHoldingThePoint)
{
    CInstance* a = At(kBall, 0, 0);
    CInstance* b = At(kWall, 5, 5);
    CInstance* c = At(kBall, 50, 50);
    SeenEvents().clear();
    Command_DestroyAtPosition(7, 7);
    EXPECT_EQ(EventsOf(a), (Types{EVENT_DESTROY, EVENT_CLEANUP}));
    EXPECT_EQ(EventsOf(b), (Types{EVENT_DESTROY, EVENT_CLEANUP}));
    EXPECT_TRUE(EventsOf(c).empty());
    // Already being destroyed: not again.
    SeenEvents().clear();
    Command_DestroyAtPosition(7, 7);
    EXPECT_TRUE(SeenEvents().empty());
}

TEST_F(InstanceCommandsTest, ChangeObjectScenarios)
{
    struct Case {
        const char* what;
        bool performEvents;
        bool destroying;
        Types events;
    };
    const std::vector<Case> cases = {
        {"without events", false, false, {}},
        {"with events", true, false, {EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE, EVENT_CREATE}},
        {"with events while being destroyed", true, true, {EVENT_PRECREATE, EVENT_CREATE}},
        {"without events while being destroyed", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* a = At(kBall, 0, 0);
        if (c.destroying) a->m_Instflags |= INSTANCE_DESTROYING;
        SeenEvents().clear();
        CInstance_ChangeObject(a, kWall, c.performEvents);
        EXPECT_EQ(a->i_objectindex, kWall);
        EXPECT_NE(a->m_Instflags & INSTANCE_OBJECT_CHANGED, 0u);
        EXPECT_EQ(EventsOf(a), c.events);
        EXPECT_NE(a->m_Instflags & INSTANCE_SOLID, 0u);  // the new object's defaults
        a->m_Instflags &= ~INSTANCE_DESTROYING;
    }
    // Into the same object: nothing; into a missing one: the report, nothing.
    CInstance* b = At(kBall, 0, 0);
    SeenEvents().clear();
    CInstance_ChangeObject(b, kBall, true);
    EXPECT_TRUE(SeenEvents().empty());
    EXPECT_EQ(b->m_Instflags & INSTANCE_OBJECT_CHANGED, 0u);
    CInstance_ChangeObject(b, 42, true);
    EXPECT_EQ(LastError(), "Asking to change into non-existing object: 42");
    EXPECT_EQ(b->i_objectindex, kBall);
    RuntimeError_ClearLast();
    CInstance_ChangeObject(nullptr, kWall, true);
    EXPECT_EQ(LastError(), "not an instance");
}

TEST_F(InstanceCommandsTest, ChangeAtPositionChangesOnlyInstancesHoldingThePoint)
{
    CInstance* a = At(kBall, 0, 0);
    CInstance* b = At(kBall, 100, 0);
    Command_ChangeAtPosition(3, 3, kWall, false);
    EXPECT_EQ(a->i_objectindex, kWall);
    EXPECT_EQ(b->i_objectindex, kBall);
    Command_ChangeAtPosition(103, 3, 55, false);
    EXPECT_EQ(LastError(), "Asking to change into non-existing object: 55");
    EXPECT_EQ(b->i_objectindex, kBall);
}

TEST_F(InstanceCommandsTest, CopyTakesStateWithItsOwnIdAndLayer)
{
    CInstance* a = At(kBall, 12, 34, 7);
    a->SetPropertyReal("hp", 3.0, 0);
    a->SetAlarm(0, 9);
    SeenEvents().clear();
    CInstance* copy = Command_CopyInstance(a, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 100002);
    EXPECT_FLOAT_EQ(copy->i_x, 12.0f);
    EXPECT_FLOAT_EQ(copy->i_y, 34.0f);
    EXPECT_EQ(copy->GetAlarm(0), 9);
    ASSERT_NE(copy->FindProperty("hp"), nullptr);
    EXPECT_EQ(CInstance_FindById(100002), copy);
    EXPECT_EQ(CInstance_FindById(a->id), a);
    EXPECT_EQ(copy->layerId, a->layerId);
    EXPECT_EQ(EventsOf(copy), (Types{EVENT_PRECREATE, EVENT_CREATE}));
    EXPECT_EQ(RoomIds(), (std::vector<int32_t>{a->id, copy->id}));
    EXPECT_EQ(Command_InstanceNumber(kBall), 2);

    SeenEvents().clear();
    CInstance* quiet = Command_CopyInstance(a, false);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(SeenEvents().empty());

    // Copied in the source's own Destroy event: the copy can still be destroyed.
    EventHook(EVENT_DESTROY) = [this](CInstance* self) { m_copied = Command_CopyInstance(self, false); };
    CInstance_Destroy(a);
    ASSERT_NE(m_copied, nullptr);
    EXPECT_EQ(m_copied->m_Instflags & (INSTANCE_DESTROYING | INSTANCE_DELETED), 0u);
    EventHook(EVENT_DESTROY) = nullptr;
    SeenEvents().clear();
    CInstance_Destroy(m_copied);
    EXPECT_EQ(EventsOf(m_copied), (Types{EVENT_DESTROY, EVENT_CLEANUP}));

    EXPECT_EQ(Command_CopyInstance(nullptr, true), nullptr);
    EXPECT_EQ(LastError(), "instance_copy : source is not an instance");
    RoomTable_SetCurrent(nullptr);
    bool noRoom = false;
    EXPECT_EQ(Command_CopyInstance(a, true, &noRoom), nullptr);
    EXPECT_TRUE(noRoom);
    RoomTable_SetCurrent(m_room);
}

}  // namespace

namespace {

// While a room change is pending, events of instances that are not persistent
// are refused: the layer form then stops after PreCreate, the depth form goes on.
TEST_F(InstanceCommandsTest, RefusedPreCreateStopsOnlyTheLayerForm)
{
    CLayer* layer = CRoom_CreateLayer(m_room, 0, "Actors", 1);
    VQObjectBase* init = NewStruct();
    init->SetPropertyReal("hp", 5.0, 0);
    PendingRoom = 3;
    CInstance* byLayer = Command_CreateInstanceLayer(kBall, 0, 0, layer->id, nullptr, init);
    CInstance* byDepth = Command_CreateInstanceDepth(kBall, 0, 0, 0, nullptr, init);
    PendingRoom = -1;
    ASSERT_NE(byLayer, nullptr);
    ASSERT_NE(byDepth, nullptr);
    EXPECT_EQ(byLayer->m_Instflags & INSTANCE_CREATED, 0u);
    EXPECT_FALSE(byLayer->HasProperty("hp"));
    EXPECT_NE(byDepth->m_Instflags & INSTANCE_CREATED, 0u);
    EXPECT_TRUE(byDepth->HasProperty("hp"));
    EXPECT_TRUE(SeenEvents().empty());
}

}  // namespace
