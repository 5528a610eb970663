// Room changes: room end and room start with their events in order, the
// carry-over of persistent instances and their layers, persistent rooms, the
// end and restart of the game, and a room change asked for inside a frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Frame.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Run/MainLoop.h"
#include "Files/Run/RoomChange.h"
#include "tests/Files/Run/RunTestSupport.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Run/Startup.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "Platform/JobManager.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

std::vector<std::string> g_log;
// What an event does besides logging (a test's own script).
std::function<void(CInstance* self, int32_t type, int32_t number)> g_script;

std::string EventName(int32_t type, int32_t number)
{
    switch (type) {
    case EVENT_CREATE: return "create";
    case EVENT_PRECREATE: return "precreate";
    case EVENT_CLEANUP: return "cleanup";
    case EVENT_STEP: return number == 1 ? "beginstep" : number == 2 ? "endstep" : "step";
    case EVENT_OTHER:
        switch (number) {
        case 2: return "gamestart";
        case 3: return "gameend";
        case 4: return "roomstart";
        case 5: return "roomend";
        default: break;
        }
        break;
    default: break;
    }
    return std::to_string(type) + "." + std::to_string(number);
}

void Record(CInstance* self, CInstance*)
{
    const int32_t type = g_EventType;
    const int32_t number = g_EventNumber;
    g_log.push_back(std::to_string(self->id % 100) + ":" + EventName(type, number));
    if (g_script) g_script(self, type, number);
}
const CompiledCodeEntry kRecord{"pkx_Object_roomchange", reinterpret_cast<CompiledFunction>(&Record), nullptr};

std::string Joined()
{
    std::string out;
    for (const std::string& line : g_log) out += (out.empty() ? "" : " ") + line;
    return out;
}

// Phases of a main-loop turn, and a Step phase that asks for room 1.
std::vector<FramePhase> g_phases;
void GotoInStep(FramePhase phase)
{
    g_phases.push_back(phase);
    if (phase == FramePhase::Step) PendingRoom = 1;
}
int64_t g_now = 0;
int64_t TestNow() { return g_now; }
void TestSleep(int64_t micros, bool) { g_now += micros; }

constexpr int32_t OBJ_PLAIN = 0;
constexpr int32_t OBJ_PERSISTENT = 1;

class RoomChangeTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        RunConsoles_SetCapture(&m_console);
        // The root container that keeps instances alive, held by a root as a
        // loaded game's global object holds it.
        VQObjectBase* root = NewStruct();
        GC_CreateRootContainer(root);
        GC_RememberObject(GC_Generation(4), root);
        LayerPools_Shutdown();
        LayerPools_Init();
        LayerIds_ResetForTests();
        std::vector<ObjectImageEvent> events;
        for (auto [type, number] : std::vector<std::pair<int32_t, int32_t>>{
                 {EVENT_CREATE, 0}, {EVENT_PRECREATE, 0}, {EVENT_CLEANUP, 0}, {EVENT_OTHER, 2}, {EVENT_OTHER, 3},
                 {EVENT_OTHER, 4}, {EVENT_OTHER, 5}, {EVENT_STEP, 0}, {EVENT_STEP, 1}, {EVENT_STEP, 2}})
            events.push_back({type, number, 1});
        ObjectImageEntry plain;
        plain.name = "oPlain";
        plain.events = events;
        ObjectImageEntry persistent = plain;
        persistent.name = "oKeep";
        persistent.persistent = true;
        m_image = ObjectImage::Build({plain, persistent}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t o = 0; o < 2; ++o)
            for (int32_t i = 0; i < Object_Get(o)->events.Capacity(); ++i)
                if (Object_Get(o)->events.At(i).hash != 0)
                    Object_Get(o)->events.At(i).value->code->m_functionEntry = &kRecord;
        Room_ResetTables();
        for (int32_t i = 0; i < 3; ++i) Room_Add();
        g_GameHeader.roomOrder = {0, 1, 2};
        // Creation follows the placement order (the first room's record
        // order is the room loader's).
        firstRoomSetUp = true;
        g_log.clear();
        g_script = nullptr;
        PendingRoom = -1;
    }
    void TearDown() override
    {
        g_script = nullptr;
        Frame_SetPhaseObserver(nullptr);
        RunnerClock_Set(nullptr, nullptr);
        EndRunForTests();  // the rooms a run started go with it
        Layer_DropScriptInstance();
        LayerPools_Shutdown();
        Collision_ResetTrees();
        MainLoop_Reset();
        GameHeader_Reset();
        g_RoomLink = RoomLink{};
        g_RoomInstanceHooks = RoomInstanceHooks{};
        RunConsoles_SetCapture(nullptr);
        GC_DropRootContainer();
        // The runner's own instances (camera and layer scripts) go before
        // the objects they belong to.
        ObjectRuntimeTest::TearDown();
        Object_FreeAll();
    }

    // An instance made in the current room the way instance creation makes
    // one: in the room list and the id map, on its layer (by depth when none
    // is given), its Create already run.
    CInstance* Spawn(int32_t objectIndex, int32_t id, float depth = 0.0f, CLayer* layer = nullptr)
    {
        auto* instance = new CInstance(0.0f, 0.0f, id, objectIndex, true);
        instance->i_depth = depth;
        instance->m_Instflags |= INSTANCE_CREATED;
        if (layer != nullptr) instance->layerId = layer->id;
        CRoom_AddInstance(Room_Current(), instance);
        return instance;
    }
    static void Goto(int32_t room)
    {
        PendingRoom = room;
        HandleRoomChange();
    }
    static bool InRoom(CRoom* room, const CInstance* instance) { return room->activeInstances.Contains(instance); }
    // A running room made ahead of its first visit, as a persistent room
    // left earlier stays in the table.
    static CRoom* PersistentRunningRoom(int32_t index)
    {
        auto* room = new CRoom();
        room->persistent = 1;
        Room_SetRunning(index, room);
        return room;
    }
    std::string m_console;
    std::vector<uint8_t> m_image;
};

TEST_F(RoomChangeTest, FirstRoomRunsCreationThenGameStartThenRoomStart)
{
    const int32_t a = Room_Get(0)->AddPlacement(1.0f, 2.0f, OBJ_PLAIN);
    const int32_t b = Room_Get(0)->AddPlacement(3.0f, 4.0f, OBJ_PLAIN);
    ASSERT_TRUE(StartGame(false));
    ASSERT_NE(Room_Current(), nullptr);
    EXPECT_EQ(Room_Current()->activeInstances.count, 2);
    const std::string A = std::to_string(a % 100), B = std::to_string(b % 100);
    EXPECT_EQ(Joined(), A + ":precreate " + A + ":create " + B + ":precreate " + B + ":create " + A + ":gamestart " +
                            B + ":gamestart " + A + ":roomstart " + B + ":roomstart");
}

TEST_F(RoomChangeTest, GotoInCreateSkipsGameStartAndRoomStartButNotOtherCreates)
{
    const int32_t a = Room_Get(0)->AddPlacement(1.0f, 2.0f, OBJ_PLAIN);
    const int32_t b = Room_Get(0)->AddPlacement(3.0f, 4.0f, OBJ_PLAIN);
    g_script = [a](CInstance* self, int32_t type, int32_t) {
        if (type == EVENT_CREATE && self->id == a) PendingRoom = 1;
    };
    ASSERT_TRUE(StartGame(false));
    const std::string A = std::to_string(a % 100), B = std::to_string(b % 100);
    // Room 0 ends at once (its Room End runs), room 1 starts.
    EXPECT_EQ(Joined(), A + ":precreate " + A + ":create " + B + ":precreate " + B + ":create " + A + ":roomend " +
                            B + ":roomend " + A + ":cleanup " + B + ":cleanup");
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(PendingRoom, -1);
}

TEST_F(RoomChangeTest, RoomEndRunsAndOnlyThePersistentInstanceIsCarried)
{
    ASSERT_TRUE(StartGame(false));
    CRoom* first = Room_Current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Room_CurrentIndex(), 0);
    CInstance* plain = Spawn(OBJ_PLAIN, 100001);
    CInstance* kept = Spawn(OBJ_PERSISTENT, 100002, 30.0f);
    ASSERT_NE(kept->m_Instflags & INSTANCE_PERSISTENT, 0u);
    g_log.clear();

    Goto(1);
    EXPECT_EQ(Joined(), "1:roomend 2:roomend 1:cleanup 2:roomstart");
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(Room_GetRunning(0), nullptr);  // the room left is gone
    CRoom* second = Room_Current();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(InRoom(second, kept));
    EXPECT_EQ(second->activeInstances.count, 1);
    EXPECT_EQ(CInstance_FindById(100002), kept);
    EXPECT_EQ(CInstance_FindById(100001), nullptr);
    (void)plain;
    // Carried from an automatic layer: placed by its depth.
    CLayer* layer = CRoom_FindLayer(second, kept->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->automatic);
    EXPECT_EQ(layer->depth, 30);
    EXPECT_NE(kept->m_Instflags & INSTANCE_ON_LAYER, 0u);
    EXPECT_EQ(PersistentList_Count(), 0);
    EXPECT_EQ(g_RoomLink.activeHead, kept);
}

TEST_F(RoomChangeTest, GotoInRoomEndIsLost)
{
    ASSERT_TRUE(StartGame(false));
    Spawn(OBJ_PLAIN, 100001);
    g_script = [](CInstance*, int32_t type, int32_t number) {
        if (type == EVENT_OTHER && number == 5) PendingRoom = 2;
    };
    Goto(1);
    EXPECT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(PendingRoom, -1);
}

TEST_F(RoomChangeTest, CarriedLayerNamesFollowTheInstance)
{
    struct Case {
        const char* what;
        const char* layerName;  // the layer in room 0 (null: automatic)
        int32_t depth;
        bool targetHasLayer;    // room 1 has "FRONT" at depth 300
        int32_t wantDepth;
        bool wantAutomatic;
    };
    const Case cases[] = {
        {"a name room 1 lacks makes a room layer there", "Front", 50, false, 50, false},
        {"a name room 1 has (any case) is used and gives its depth", "Front", 50, true, 300, false},
        {"an automatic layer carries no name", nullptr, 70, true, 70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartGame(false));
        CRoom* target = nullptr;
        if (c.targetHasLayer) {
            target = PersistentRunningRoom(1);
            CRoom_CreateLayer(target, 300, "FRONT", LAYER_TYPE_ROOM);
        }
        CLayer* from = c.layerName != nullptr
                           ? CRoom_CreateLayer(Room_Current(), c.depth, c.layerName, LAYER_TYPE_ROOM)
                           : nullptr;
        CInstance* kept = Spawn(OBJ_PERSISTENT, 100002, float(c.depth), from);
        Goto(1);
        CRoom* room = Room_Current();
        ASSERT_NE(room, nullptr);
        if (target != nullptr) EXPECT_EQ(room, target);
        EXPECT_TRUE(InRoom(room, kept));
        CLayer* layer = CRoom_FindLayer(room, kept->layerId);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->depth, c.wantDepth);
        EXPECT_EQ(layer->automatic != 0, c.wantAutomatic);
        EXPECT_EQ(layer->layerType, LAYER_TYPE_ROOM);
        if (c.layerName != nullptr) EXPECT_STRCASEEQ(layer->name, "front");
        EXPECT_EQ(kept->i_depth, float(c.wantDepth));
        EXPECT_EQ(room->instanceElements.GetAs<CLayerInstanceElement>(kept->id)->instance, kept);
        EndGame();
        PersistentList_Free();
    }
}

TEST_F(RoomChangeTest, PersistentInstanceWhoseIdIsInTheRoomGivesItsStateToThatInstance)
{
    CRoom* target = PersistentRunningRoom(1);
    ASSERT_TRUE(StartGame(false));
    // The instance of room 1 with the same id, left there on an earlier visit.
    auto* resident = new CInstance(5.0f, 5.0f, 100007, OBJ_PLAIN, false);
    GC_AddToRootContainer(resident);
    target->activeInstances.Append(resident);
    CInstance* kept = Spawn(OBJ_PERSISTENT, 100007, 40.0f);
    kept->i_x = 42.0f;
    g_log.clear();

    Goto(1);
    EXPECT_EQ(Room_Current(), target);
    EXPECT_EQ(target->activeInstances.count, 1);
    EXPECT_EQ(target->activeInstances.head, resident);
    EXPECT_EQ(CInstance_FindById(100007), resident);
    EXPECT_EQ(resident->i_x, 42.0f);
    EXPECT_EQ(resident->i_objectindex, OBJ_PERSISTENT);
    EXPECT_NE(resident->m_Instflags & INSTANCE_ON_LAYER, 0u);
    EXPECT_EQ(CRoom_FindLayer(target, resident->layerId)->depth, 40);
    EXPECT_EQ(Object_Get(OBJ_PERSISTENT)->instances.count, 1);
    EXPECT_EQ(Joined(), "7:roomend 7:roomstart");
}

TEST_F(RoomChangeTest, PersistentRoomIsEnteredAgainAsItWasLeft)
{
    ASSERT_TRUE(StartGame(false));
    CRoom* first = Room_Current();
    first->persistent = 1;
    CLayer* layer = CRoom_CreateLayer(first, 10, "Things", LAYER_TYPE_ROOM);
    CInstance* a = Spawn(OBJ_PLAIN, 100001, 10.0f, layer);
    const int32_t elementId = first->instanceElements.GetAs<CLayerElement>(a->id)->id;
    g_log.clear();

    Goto(1);
    EXPECT_EQ(Room_GetRunning(0), first);
    EXPECT_EQ(CInstance_FindById(100001), nullptr);
    EXPECT_EQ(Object_Get(OBJ_PLAIN)->instances.count, 0);
    EXPECT_EQ(first->instanceElements.GetAs<CLayerInstanceElement>(a->id)->instance, nullptr);
    EXPECT_EQ(Joined(), "1:roomend");  // no CleanUp: it lives on in its room

    g_log.clear();
    Goto(0);
    EXPECT_EQ(Room_Current(), first);
    EXPECT_EQ(Joined(), "1:roomstart");  // no PreCreate, no Create
    EXPECT_EQ(CInstance_FindById(100001), a);
    EXPECT_EQ(Object_Get(OBJ_PLAIN)->instances.count, 1);
    auto* element = first->instanceElements.GetAs<CLayerInstanceElement>(a->id);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->id, elementId);
    EXPECT_EQ(element->instance, a);
    EXPECT_EQ(a->layerId, layer->id);
    EXPECT_EQ(layer->elements.count, 1);
}

TEST_F(RoomChangeTest, GameEndRaisesRoomEndThenGameEndAndASecondEndDoesNothing)
{
    ASSERT_TRUE(StartGame(false));
    EXPECT_EQ(Room_RunningCount(), Room_Count());  // one slot per room asset
    Spawn(OBJ_PLAIN, 100001);
    Spawn(OBJ_PERSISTENT, 100002);
    g_log.clear();
    PendingRoom = -100;
    EXPECT_TRUE(HandleRoomChange());
    EXPECT_FALSE(g_GameRunning);
    EndGame();
    EXPECT_EQ(Joined(), "1:roomend 2:roomend 1:gameend 2:gameend 2:cleanup 1:cleanup");
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_EQ(Room_RunningCount(), 0);  // the table itself is released
    g_log.clear();
    EndGame();
    EXPECT_EQ(Joined(), "");
}

TEST_F(RoomChangeTest, RestartDropsPersistentInstancesAndCarriesUiLayerInstances)
{
    ASSERT_TRUE(StartGame(false));
    Goto(1);  // the restart goes back to the first room
    CLayer* hud = CRoom_CreateLayer(Room_Current(), 0, "HUD", LAYER_TYPE_VIEW_UI);
    CInstance* ui = Spawn(OBJ_PLAIN, 100003, 0.0f, hud);
    Spawn(OBJ_PERSISTENT, 100002);
    ASSERT_NE(ui->m_Instflags & INSTANCE_FLAG_ON_UI_LAYER, 0u);
    g_log.clear();

    PendingRoom = -200;
    EXPECT_FALSE(HandleRoomChange());
    EXPECT_EQ(Joined(), "3:roomend 2:roomend 3:gameend 2:gameend 2:cleanup 3:gamestart 3:roomstart");
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_EQ(CInstance_FindById(100002), nullptr);
    EXPECT_EQ(CInstance_FindById(100003), ui);
    EXPECT_TRUE(InRoom(Room_Current(), ui));
    CLayer* layer = CRoom_FindLayer(Room_Current(), ui->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layerType, LAYER_TYPE_VIEW_UI);
    EXPECT_STREQ(layer->name, "HUD");
    EXPECT_NE(ui->m_Instflags & INSTANCE_FLAG_ON_UI_LAYER, 0u);
}

TEST_F(RoomChangeTest, CarryOverListGrowsByFiveAndIsReleasedByTheRoomStart)
{
    ASSERT_TRUE(StartGame(false));
    // The CleanUp of a plain instance runs while the room left is torn down,
    // when the list is filled and not yet taken.
    int32_t count = -1, capacity = -1;
    g_script = [&](CInstance*, int32_t type, int32_t) {
        if (type != EVENT_CLEANUP) return;
        count = PersistentList_Count();
        capacity = PersistentList_Capacity();
    };
    Spawn(OBJ_PLAIN, 100001);
    for (int32_t i = 0; i < 12; ++i) Spawn(OBJ_PERSISTENT, 100010 + i);
    Goto(1);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(capacity, 16);  // ten slots, then the eleventh entry grows to 11 + 5
    EXPECT_EQ(PersistentList_Count(), 0);
    EXPECT_EQ(PersistentList_Capacity(), 0);
    EXPECT_EQ(Room_Current()->activeInstances.count, 12);
    // Carried instances go to the head one by one: the last carried leads.
    EXPECT_EQ(Room_Current()->activeInstances.head->id, 100021);
    EXPECT_EQ(Room_Current()->activeInstances.tail->id, 100010);
}

TEST_F(RoomChangeTest, GotoInStepSkipsTheRestOfTheFrame)
{
    g_now = 1000000;
    RunnerClock_Set(TestNow, TestSleep);
    MainLoop_Reset();
    JobManager* savedJobs = g_JobManager;
    g_JobManager = nullptr;
    Run_Start();
    g_FramePacing.timingMethod = TIMING_METHOD_SLEEP;
    FrameTimer_SetFPS(60.0);
    ASSERT_EQ(Room_CurrentIndex(), 0);
    Spawn(OBJ_PLAIN, 100001);
    g_log.clear();
    Frame_SetPhaseObserver(GotoInStep);
    MainLoopStep();
    Frame_SetPhaseObserver(nullptr);
    g_JobManager = savedJobs;
    auto seen = [](FramePhase phase) {
        for (FramePhase p : g_phases)
            if (p == phase) return true;
        return false;
    };
    EXPECT_TRUE(seen(FramePhase::Step));
    EXPECT_FALSE(seen(FramePhase::EndStep));
    EXPECT_FALSE(seen(FramePhase::Draw));
    EXPECT_FALSE(seen(FramePhase::Present));
    EXPECT_TRUE(seen(FramePhase::RoomChange));
    EXPECT_EQ(Room_CurrentIndex(), 1);
    // Begin Step ran before the goto; nothing of the frame after it did.
    EXPECT_EQ(Joined(), "1:beginstep 1:roomend 1:cleanup");
}

}  // namespace
