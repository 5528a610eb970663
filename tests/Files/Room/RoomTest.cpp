#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Script/Code.h"
#include "tests/Files/Code/ObjectTestSupport.h"
#include "tests/support/ObjectImage.h"

namespace {

TEST(RoomModelTest, ANewRoomHasTheDefaults)
{
    CRoom room;
    EXPECT_EQ(room.width, 640);
    EXPECT_EQ(room.height, 480);
    EXPECT_EQ(room.speed, 30);
    EXPECT_EQ(room.persistent, 0);
    EXPECT_EQ(room.enableViews, 0);
    EXPECT_EQ(room.caption, nullptr);
    EXPECT_EQ(room.creationCodeText, nullptr);
    EXPECT_EQ(room.placements, nullptr);
    EXPECT_EQ(room.activeInstances.count, 0);
    EXPECT_EQ(room.layerIds.capacity, 8);
    EXPECT_NE(room.layerIds.slots, nullptr);
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        SCOPED_TRACE(i);
        const CView* v = room.View(i);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->visible, 0);
        EXPECT_EQ(v->wview, 640.0f);
        EXPECT_EQ(v->hview, 480.0f);
        EXPECT_EQ(v->wport, 640);
        EXPECT_EQ(v->hport, 480);
        EXPECT_EQ(v->hborder, 32);
        EXPECT_EQ(v->vborder, 32);
        EXPECT_EQ(v->hspeed, -1);
        EXPECT_EQ(v->vspeed, -1);
        EXPECT_EQ(v->object, -1);
        EXPECT_EQ(v->cameraID, -1);
        EXPECT_EQ(v->surface_id, -1);
    }
    EXPECT_EQ(room.View(8), nullptr);
    room.Clear();
}

TEST(RoomModelTest, ClampDepth)
{
    const std::pair<float, float> cases[] = {
        {-20000.0f, -16000.0f}, {16000.0f, 16000.0f}, {15999.5f, 15999.5f}, {-16000.0f, -16000.0f}, {16000.5f, 16000.0f},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ClampDepth(in), out) << in;
    SetDrawDepth(-99999.0f);
    EXPECT_EQ(GetDrawDepth(), -16000.0f);
    SetDrawDepth(0.0f);
}

TEST(RoomModelTest, IdLists)
{
    CRoom room;
    room.AddUniqueLayerId(4);
    room.AddUniqueLayerId(4);
    EXPECT_EQ(room.effectLayerIds.count, 1);
    room.AddSequenceElementId(9);
    room.AddSequenceElementId(9);
    EXPECT_EQ(room.sequenceElementIds.count, 2);

    room.AddUniqueLayerId(5);
    room.AddUniqueLayerId(6);
    room.RemoveEffectLayerId(4);  // the first of three: the last takes its place
    ASSERT_EQ(room.effectLayerIds.count, 2);
    EXPECT_EQ(room.effectLayerIds.items[0], 6);
    EXPECT_EQ(room.effectLayerIds.items[1], 5);
    room.RemoveEffectLayerId(77);
    EXPECT_EQ(room.effectLayerIds.count, 2);
    room.ClearEffectLayerIds();
    EXPECT_EQ(room.effectLayerIds.count, 0);

    room.RemoveSequenceElementId(9);
    EXPECT_EQ(room.sequenceElementIds.count, 1);
    room.Clear();
}

TEST(RoomModelTest, PendingCreationGrowsFromItsHintThenBy256)
{
    CRoom room;
    for (int32_t id = 1; id <= 4; ++id) room.AddPendingCreation(id, 3);
    EXPECT_EQ(room.pendingCreation.capacity, 3 + 256);
    EXPECT_EQ(room.pendingCreation.count, 4);
    EXPECT_EQ(room.pendingCreation.items[3], 4);
    CRoom other;
    other.AddPendingCreation(7, 0);
    EXPECT_EQ(other.pendingCreation.capacity, 256);
    room.Clear();
    other.Clear();
}

TEST(RoomModelTest, ResetKeepsSurfacesAndGrownMapCapacity)
{
    CRoom room;
    room.View(2)->surface_id = 12;
    room.View(2)->visible = 1;
    room.View(2)->cameraID = 3;
    room.width = 10;
    for (int32_t k = 0; k < 6; ++k) room.elementIds.Insert(k, &room);
    ASSERT_EQ(room.elementIds.capacity, 16);
    room.AddPendingCreation(1, 0);
    room.ResetToDefaults();
    EXPECT_EQ(room.View(2)->surface_id, 12);
    EXPECT_EQ(room.View(2)->visible, 0);
    EXPECT_EQ(room.View(2)->cameraID, -1);
    EXPECT_EQ(room.width, 640);
    EXPECT_EQ(room.pendingCreation.count, 0);
    EXPECT_EQ(room.pendingCreation.items, nullptr);
    EXPECT_EQ(room.elementIds.count, 0);
    EXPECT_EQ(room.elementIds.capacity, 16);
    EXPECT_EQ(room.elementIds.Get(3), nullptr);
    room.Clear();
}

TEST(RoomModelTest, ResetForgetsThatAQueryNamedAllObjects)
{
    CRoom room;
    g_CollisionQueriedAll = true;
    room.ResetToDefaults();
    EXPECT_FALSE(g_CollisionQueriedAll);
    room.Clear();
}

TEST(RoomModelTest, ResetReleasesWhatTheRoomOwns)
{
    const uint32_t lastId = g_GameHeader.lastInstanceId;
    CRoom room;
    room.CreateRuntimeRecord();
    room.AddPlacement(1.0f, 2.0f, 0);
    room.caption = String_Duplicate("caption");
    room.creationCodeText = String_Duplicate("");
    room.ResetToDefaults();
    EXPECT_EQ(room.record, nullptr);
    EXPECT_EQ(room.placements, nullptr);
    EXPECT_EQ(room.caption, nullptr);
    EXPECT_EQ(room.creationCodeText, nullptr);
    room.Clear();
    g_GameHeader.lastInstanceId = lastId;
}

// ---- Instances in a room.

std::vector<int32_t> g_cleanedUp;
void RecordCleanUp(CInstance* self, CInstance*) { g_cleanedUp.push_back(self->id); }
const CompiledCodeEntry kCleanUp{"pkx_Object_room_cleanup_test", reinterpret_cast<CompiledFunction>(&RecordCleanUp),
                                 nullptr};

class RoomInstancesTest : public ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        ObjectImageEntry object;
        object.name = "oThing";
        object.events = {{EVENT_CLEANUP, 0, 1}};
        m_image = ObjectImage::Build({object}, 9);
        ASSERT_TRUE(Object_Load(m_image.data(), m_image.size(), ObjectImage::body, 9, true));
        for (int32_t i = 0; i < Object_Get(0)->events.Capacity(); ++i)
            if (Object_Get(0)->events.At(i).hash != 0) Object_Get(0)->events.At(i).value->code->m_functionEntry = &kCleanUp;
        g_cleanedUp.clear();
    }
    void TearDown() override
    {
        RoomTable_SetCurrent(nullptr);
        g_RoomLink = RoomLink{};
        ObjectRuntimeTest::TearDown();
        ScriptError_ResetForTests();
        EventObjectLists_Free();
        Instance_ClearPendingLists();
        Object_FreeAll();
    }
    static CInstance* Add(RoomInstanceList& list, int32_t id, uint32_t flags = 0)
    {
        auto* instance = new CInstance(0, 0, id, 0, true);
        instance->m_Instflags |= INSTANCE_CREATED | flags;
        list.Append(instance);
        CInstance_AddToIdMap(instance);
        return instance;
    }
    std::vector<uint8_t> m_image;
};

TEST_F(RoomInstancesTest, TeardownRunsCleanUpOnlyForInstancesThatEndWithTheRoom)
{
    auto* room = new CRoom();
    Add(room->activeInstances, 100001);
    Add(room->activeInstances, 100002, INSTANCE_PERSISTENT);
    Add(room->activeInstances, 100003, INSTANCE_DELETED);
    Add(room->activeInstances, 100004, 0x2000000);  // on a UI layer
    Add(room->deactivatedInstances, 100005, INSTANCE_DEACTIVATED);
    Add(room->deactivatedInstances, 100006, INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT);
    EXPECT_EQ(room->activeInstances.count, 4);
    room->Clear();
    EXPECT_EQ(g_cleanedUp, (std::vector<int32_t>{100001, 100005}));
    EXPECT_EQ(room->activeInstances.count, 0);
    EXPECT_EQ(room->deactivatedInstances.head, nullptr);
    EXPECT_EQ(room->View(0), nullptr);
    EXPECT_EQ(CInstance_FindById(100001), nullptr);
    EXPECT_EQ(Object_Get(0)->instances.count, 0);
    delete room;
}

TEST_F(RoomInstancesTest, TeardownRestoresTheCurrentRoom)
{
    CRoom current;
    CInstance* kept = Add(current.activeInstances, 100010);
    RoomTable_SetCurrent(&current);
    auto* other = new CRoom();
    Add(other->activeInstances, 100011);
    other->Clear();
    delete other;
    EXPECT_EQ(Room_Current(), &current);
    EXPECT_TRUE(g_RoomLink.exists);
    EXPECT_EQ(g_RoomLink.activeHead, kept);
    current.Clear();
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_FALSE(g_RoomLink.exists);
}

TEST_F(RoomInstancesTest, BulkRemovalEmptiesTheListAndThePendingLists)
{
    CRoom room;
    CInstance* a = Add(room.activeInstances, 100020);
    Add(room.activeInstances, 100021);
    CInstance* kept = Add(room.deactivatedInstances, 100022, INSTANCE_DEACTIVATED);
    InstanceList_AddUnique(&g_ActivationChangeList, a);
    InstanceList_AddUnique(&g_ObjectChangeList, a);
    room.DeleteActiveInstances();
    EXPECT_EQ(room.activeInstances.count, 0);
    EXPECT_EQ(room.activeInstances.head, nullptr);
    EXPECT_EQ(room.activeInstances.tail, nullptr);
    EXPECT_EQ(g_ActivationChangeList.count, 0);
    EXPECT_EQ(g_ObjectChangeList.count, 0);
    EXPECT_EQ(CInstance_FindById(100020), nullptr);
    EXPECT_EQ(CInstance_FindById(100022), kept);
    EXPECT_EQ(room.deactivatedInstances.count, 1);
    EXPECT_TRUE(g_cleanedUp.empty());  // removal runs no events
    room.Clear();
}

TEST_F(RoomInstancesTest, ManagedInstancesAloneLeave)
{
    CRoom room;
    Add(room.activeInstances, 100030, INSTANCE_MANAGED | INSTANCE_PERSISTENT);
    CInstance* plain = Add(room.activeInstances, 100031);
    Add(room.activeInstances, 100032, INSTANCE_MANAGED);
    room.DeleteManagedInstances();
    EXPECT_EQ(room.activeInstances.count, 1);
    EXPECT_EQ(room.activeInstances.head, plain);
    EXPECT_EQ(room.activeInstances.tail, plain);
    EXPECT_EQ(CInstance_FindById(100030), nullptr);
    room.Clear();
}

// The instance layer's sweep unlinks destroyed instances through g_RoomLink;
// the current room's own lists must follow, or its teardown would free them
// a second time.
TEST_F(RoomInstancesTest, TheSweepOnTheCurrentRoomKeepsTheRoomListsSound)
{
    auto* room = new CRoom();
    Add(room->activeInstances, 100040);
    CInstance* middle = Add(room->activeInstances, 100041);
    Add(room->activeInstances, 100042);
    RoomTable_SetCurrent(room);
    DestroyInstances(nullptr, nullptr, 100042, false, false);
    DestroyInstances(nullptr, nullptr, 100040, false, false);
    Instances_RemoveDestroyed();
    room->DeleteManagedInstances();  // none managed: only takes the lists back
    EXPECT_EQ(room->activeInstances.count, 1);
    EXPECT_EQ(room->activeInstances.head, middle);
    EXPECT_EQ(room->activeInstances.tail, middle);
    g_cleanedUp.clear();
    room->Clear();
    EXPECT_EQ(g_cleanedUp, std::vector<int32_t>{100041});
    EXPECT_EQ(Room_Current(), nullptr);
    delete room;
}

}  // namespace
