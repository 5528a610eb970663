#include "tests/Files/Room/RoomInstanceSupport.h"

#include <cstring>

#include "Files/Code/String.h"

namespace {

class RoomCopyTest : public RoomInstanceTest {
protected:
    // A room asset as a script builds one: two layers, placements with
    // instance elements on the second layer, one placement of no object, and
    // a background element; view 0 looks through a camera, view 1 has none.
    CRoom* MakeAsset()
    {
        CRoom* asset = NewRoom();
        asset->CreateRuntimeRecord();
        asset->width = 1024;
        asset->caption = String_Duplicate("Level");
        asset->views[0]->visible = 1;
        asset->views[0]->wview = 320.0f;
        asset->views[0]->cameraID = g_CameraManager.Create()->id;
        m_back = CRoom_CreateLayer(asset, 100, "Back", LAYER_TYPE_ROOM);
        m_front = CRoom_CreateLayer(asset, -100, "Front", LAYER_TYPE_ROOM);
        CRoom_AddLayerElement(asset, m_back, LayerElementPool_NewOf<CLayerBackgroundElement>(), false);
        for (int32_t object : {0, -1, 1}) {
            const int32_t id = asset->AddPlacement(10.0f, 20.0f, object);
            auto* element = LayerElementPool_NewOf<CLayerInstanceElement>();
            element->inst_id = id;
            CRoom_AddLayerElement(asset, m_front, element, false);
        }
        RoomPlacement* first = asset->Placement(0);
        first->colour = 0x80102030u;
        first->scaleX = 2.0f;
        first->imageIndex = 3;
        return asset;
    }
    static std::vector<int32_t> LayerIds(CRoom* room)
    {
        std::vector<int32_t> ids;
        for (CLayer* l = room->layers.head; l != nullptr; l = l->next) ids.push_back(l->id);
        return ids;
    }
    static std::vector<int32_t> ElementIds(CLayer* layer)
    {
        std::vector<int32_t> ids;
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) ids.push_back(e->id);
        return ids;
    }

    CLayer* m_back = nullptr;
    CLayer* m_front = nullptr;
};

TEST_F(RoomCopyTest, ARunningRoomHasThePlacedInstancesOnTheAssetsLayersWithTheSameIds)
{
    Code_AddEntry(7);  // an entry 0 exists: placements added by script must not name it
    CRoom* asset = MakeAsset();
    const int32_t firstId = asset->Placement(0)->instanceId;
    const int32_t thirdId = asset->Placement(2)->instanceId;

    CRoom* running = NewRoom();
    running->CopyFrom(asset, false, true);

    EXPECT_EQ(running->width, 1024);
    ASSERT_NE(running->caption, nullptr);
    EXPECT_STREQ(running->caption, "Level");
    EXPECT_NE(running->caption, asset->caption);
    EXPECT_EQ(running->name, nullptr);

    // Same layers, same element ids, same order.
    EXPECT_EQ(LayerIds(running), LayerIds(asset));
    CLayer* front = CRoom_FindLayer(running, m_front->id);
    CLayer* back = CRoom_FindLayer(running, m_back->id);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(front, m_front);
    EXPECT_EQ(ElementIds(front), ElementIds(m_front));
    EXPECT_EQ(ElementIds(back), ElementIds(m_back));

    // The placements with an object became instances, in placement order, on
    // the layer of their element, bound to that very element.
    EXPECT_EQ(Ids(running->activeInstances), (std::vector<int32_t>{firstId, thirdId}));
    ExpectSound(running->activeInstances);
    CInstance* first = CInstance_FindById(firstId);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->layerId, m_front->id);
    EXPECT_EQ(first->i_x, 10.0f);
    EXPECT_EQ(first->i_y, 20.0f);
    EXPECT_EQ(first->i_imagescalex, 2.0f);
    EXPECT_EQ(first->i_imageindex, 3.0f);
    EXPECT_EQ(first->i_imageblend, 0x102030u);
    EXPECT_FLOAT_EQ(first->i_imagealpha, 128.0f / 255.0f);
    EXPECT_EQ(first->creationCode, nullptr);
    EXPECT_EQ(first->preCreationCode, nullptr);
    auto* element = static_cast<CLayerInstanceElement*>(running->instanceElements.GetAs<CLayerElement>(firstId));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->instance, first);
    EXPECT_EQ(element->layer, front);
    EXPECT_EQ(element->id, asset->instanceElements.GetAs<CLayerElement>(firstId)->id);
    EXPECT_EQ(Object_Get(1)->instances.count, 1);
    EXPECT_EQ(asset->activeInstances.count, 0);  // the asset itself holds none

    // Later rooms: the creation order is the placement order.
    EXPECT_EQ(std::vector<int32_t>(running->pendingCreation.items,
                                   running->pendingCreation.items + running->pendingCreation.count),
              (std::vector<int32_t>{firstId, thirdId}));
}

TEST_F(RoomCopyTest, TheFirstRoomKeepsTheCreationOrderOfItsRecord)
{
    firstRoomSetUp = false;
    CRoom* asset = MakeAsset();
    const int32_t a = asset->Placement(0)->instanceId;
    const int32_t c = asset->Placement(2)->instanceId;
    asset->AddPendingCreation(c, 2);
    asset->AddPendingCreation(a, 2);
    CRoom* running = NewRoom();
    running->CopyFrom(asset, false, true);
    EXPECT_TRUE(firstRoomSetUp);
    EXPECT_EQ(std::vector<int32_t>(running->pendingCreation.items,
                                   running->pendingCreation.items + running->pendingCreation.count),
              (std::vector<int32_t>{c, a}));
    EXPECT_EQ(running->activeInstances.count, 2);

    // Once set up, a room's record order is no longer copied.
    CRoom* again = NewRoom();
    running->Clear();
    again->CopyFrom(asset, false, true);
    EXPECT_EQ(std::vector<int32_t>(again->pendingCreation.items,
                                   again->pendingCreation.items + again->pendingCreation.count),
              (std::vector<int32_t>{a, c}));
}

TEST_F(RoomCopyTest, EnteringARoomTwiceClonesItsCamerasAnewAndRemakesTheSameInstances)
{
    CRoom* asset = MakeAsset();
    const int32_t assetCamera = asset->views[0]->cameraID;
    CRoom* first = NewRoom();
    first->CopyFrom(asset, false, true);
    const int32_t firstCamera = first->views[0]->cameraID;
    const std::vector<int32_t> firstIds = Ids(first->activeInstances);
    first->Clear();  // the room ends

    CRoom* second = NewRoom();
    second->CopyFrom(asset, false, true);
    EXPECT_NE(firstCamera, -1);
    EXPECT_NE(firstCamera, assetCamera);
    EXPECT_NE(second->views[0]->cameraID, -1);
    EXPECT_NE(second->views[0]->cameraID, assetCamera);
    EXPECT_NE(second->views[0]->cameraID, firstCamera);
    EXPECT_EQ(second->views[1]->cameraID, -1);
    ASSERT_NE(g_CameraManager.GetCamera(second->views[0]->cameraID), nullptr);
    EXPECT_TRUE(g_CameraManager.GetCamera(second->views[0]->cameraID)->isClone);
    EXPECT_EQ(second->views[0]->wview, 320.0f);
    EXPECT_EQ(Ids(second->activeInstances), firstIds);
}

TEST_F(RoomCopyTest, APlacementWhoseInstanceIsCarriedOverMakesNoInstance)
{
    CRoom* asset = MakeAsset();
    static int32_t carried;
    carried = asset->Placement(0)->instanceId;
    g_RoomInstanceHooks.carryOverHasId = [](int32_t id) { return id == carried; };
    CRoom* running = NewRoom();
    running->CopyFrom(asset, false, true);
    EXPECT_EQ(Ids(running->activeInstances), std::vector<int32_t>{asset->Placement(2)->instanceId});
    EXPECT_EQ(CInstance_FindById(carried), nullptr);
}

TEST_F(RoomCopyTest, ADuplicateOwnsCopiesOfThePlacements)
{
    CRoom* asset = MakeAsset();
    CRoom* duplicate = NewRoom();
    duplicate->ownsRecord = 1;
    duplicate->CopyFrom(asset, false, false);
    EXPECT_EQ(duplicate->activeInstances.count, 0);
    ASSERT_EQ(duplicate->PlacementCount(), 3);
    EXPECT_NE(duplicate->record, asset->record);
    EXPECT_NE(duplicate->placements, asset->placements);
    EXPECT_EQ(duplicate->ownsPlacementBlock, 1);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(duplicate->Placement(i), asset->Placement(i));
        EXPECT_EQ(std::memcmp(duplicate->Placement(i), asset->Placement(i), sizeof(RoomPlacement)), 0);
    }
    duplicate->AddPlacement(1.0f, 1.0f, 0);
    EXPECT_EQ(duplicate->PlacementCount(), 4);
    EXPECT_EQ(asset->PlacementCount(), 3);

    // A room made at run time with no placements: an empty list of its own.
    CRoom* empty = NewRoom();
    empty->CreateRuntimeRecord();
    CRoom* emptyDuplicate = NewRoom();
    emptyDuplicate->ownsRecord = 1;
    emptyDuplicate->CopyFrom(empty, false, false);
    ASSERT_NE(emptyDuplicate->placements, nullptr);
    EXPECT_EQ(emptyDuplicate->PlacementCount(), 0);
    EXPECT_NE(emptyDuplicate->record, nullptr);
    EXPECT_NE(emptyDuplicate->record->placementList, 0u);
}

// The running room must never read placements or a record that the asset
// frees: room_instance_add and room_instance_clear replace the asset's block,
// room_assign deletes the old asset.
TEST_F(RoomCopyTest, ARunningRoomOutlivesChangesToItsAsset)
{
    CRoom* asset = MakeAsset();
    CRoom* running = NewRoom();
    running->CopyFrom(asset, false, true);
    const int32_t firstId = asset->Placement(0)->instanceId;
    asset->AddPlacement(5.0f, 5.0f, 0);
    asset->ClearPlacements();
    m_rooms.erase(m_rooms.begin());  // the asset is deleted
    asset->Clear();
    delete asset;
    ASSERT_EQ(running->PlacementCount(), 3);
    EXPECT_EQ(running->Placement(0)->instanceId, firstId);
    ASSERT_NE(running->record, nullptr);
    EXPECT_EQ(running->record->speed, 30u);

    // A copy of the running room (room_assign's order of effects): the
    // instances the source holds are copied with their ids.
    CRoom* assigned = NewRoom();
    CInstance* held = CInstance_FindById(firstId);
    ASSERT_NE(held, nullptr);
    held->Deactivate();
    CRoom_ApplyActivationChanges(running);
    Instance_ClearPendingLists();
    assigned->CopyFrom(running, false, false);
    EXPECT_EQ(Ids(assigned->activeInstances), Ids(running->activeInstances));
    EXPECT_EQ(Ids(assigned->deactivatedInstances), std::vector<int32_t>{firstId});
    EXPECT_NE(assigned->deactivatedInstances.head->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST, 0u);
    EXPECT_NE(assigned->deactivatedInstances.head, held);
}

TEST_F(RoomCopyTest, NoSourceCopiesNothing)
{
    CRoom* room = NewRoom();
    room->width = 99;
    room->CopyFrom(nullptr, false, true);
    EXPECT_EQ(room->width, 99);
    room->CopyFrom(nullptr, true, true);
    EXPECT_EQ(room->width, 640);
}

}  // namespace
