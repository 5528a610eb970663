#include "tests/Files/Room/RoomInstanceSupport.h"

namespace {

TEST_F(RoomInstanceTest, CreatedInstancesTakeConsecutiveIdsAndLandOnTheirLayers)
{
    CRoom* room = NewRoom();
    RoomTable_SetCurrent(room);
    CLayer* named = CRoom_CreateLayer(room, 300, "Things", LAYER_TYPE_ROOM);

    EXPECT_EQ(CRoom_CreateInstance(room, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100000u);  // no layer: no id used

    CInstance* a = CRoom_CreateInstanceAtDepth(room, 1, 2, -20.0f, 0);
    CInstance* b = CRoom_CreateInstance(room, 3, 4, named, 0);
    CInstance* c = CRoom_CreateInstancePlain(room, 5, 6, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->id, 100001);
    EXPECT_EQ(b->id, 100002);
    EXPECT_EQ(c->id, 100003);
    EXPECT_EQ(Ids(room->activeInstances), (std::vector<int32_t>{100001, 100002, 100003}));
    ExpectSound(room->activeInstances);
    EXPECT_EQ(CInstance_FindById(100002), b);
    EXPECT_EQ(Object_Get(0)->instances.count, 3);

    // At depth: an automatic layer of that depth; on a layer: its depth;
    // plain: the object's depth.
    EXPECT_EQ(a->i_depth, -20.0f);
    CLayer* automatic = CRoom_FindLayer(room, a->layerId);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->automatic, 1);
    EXPECT_EQ(automatic->depth, -20);
    EXPECT_EQ(b->i_depth, 300.0f);
    EXPECT_EQ(b->layerId, named->id);
    EXPECT_EQ(LayerInstanceIds(named), std::vector<int32_t>{100002});
    CLayer* plainLayer = CRoom_FindLayer(room, c->layerId);
    ASSERT_NE(plainLayer, nullptr);
    EXPECT_EQ(plainLayer->depth, 50);

    // The instance layer sees the same list.
    EXPECT_EQ(g_RoomLink.activeHead, a);
}

TEST_F(RoomInstanceTest, ManagedCreationWhileForbiddenRaisesTheError)
{
    Object_Get(0)->flags |= OBJECT_MANAGED;
    CRoom* room = NewRoom();
    RuntimeError_ClearLast();
    ManagedReadOnlyCount = 1;
    // Plain creation (the rollback layer's own) is not checked.
    EXPECT_NE(CRoom_CreateInstancePlain(room, 0, 0, 0), nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    // Before the game runs the error is shown and creation goes on.
    EXPECT_NE(CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0), nullptr);
    ManagedReadOnlyCount = 0;
    EXPECT_STREQ(RuntimeError_LastMessage(),
                 "Unable to create managed object during draw or destroy event and before the rollback start event. "
                 "No error");
    RuntimeError_ClearLast();
}

// 250 marked instances update the collision trees one by one; one more and
// the trees are dropped and rebuilt once.
TEST_F(RoomInstanceTest, MassDestructionRebuildsTheCollisionTreesOnce)
{
    static int drops, rebuilds, removals;
    g_RoomInstanceHooks.dropCollisionTrees = [] { ++drops; };
    g_RoomInstanceHooks.rebuildCollisionTrees = [] { ++rebuilds; };
    g_RoomInstanceHooks.removeFromCollisionTree = [](CInstance*) { ++removals; };
    for (int32_t marked : {250, 251}) {
        SCOPED_TRACE(marked);
        drops = rebuilds = removals = 0;
        CRoom* room = NewRoom();
        RoomTable_SetCurrent(room);  // the trees are the current room's
        std::vector<CInstance*> made;
        for (int32_t i = 0; i < marked + 2; ++i) made.push_back(CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0));
        for (int32_t i = 1; i <= marked; ++i) Mark(made[size_t(i)]);
        CRoom_RemoveDestroyedInstances(room, false);
        EXPECT_EQ(drops, marked > 250 ? 1 : 0);
        EXPECT_EQ(rebuilds, marked > 250 ? 1 : 0);
        EXPECT_EQ(removals, marked > 250 ? 0 : 250);
        EXPECT_EQ(Ids(room->activeInstances), (std::vector<int32_t>{made.front()->id, made.back()->id}));
        ExpectSound(room->activeInstances);
        EXPECT_EQ(g_RoomLink.markedCount, 0);
        // The released instances left their layer too: one element each left.
        CLayer* layer = CRoom_FindLayer(room, made.front()->layerId);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->elements.count, 2);
        EXPECT_EQ(room->instanceElements.count, 2);
    }
}

TEST_F(RoomInstanceTest, DeactivationAndDestructionInOneStepKeepBothListsSound)
{
    CRoom* room = NewRoom();
    RoomTable_SetCurrent(room);
    CInstance* a = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    CInstance* b = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    CInstance* c = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    CInstance* d = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    // b: deactivated, then destroyed before the activation change is applied
    // (still in the active list). c: deactivated and moved, then destroyed
    // (in the deactivated list).
    b->Deactivate();
    c->Deactivate();
    CRoom_ApplyActivationChanges(room);  // b and c move
    Instance_ClearPendingLists();
    EXPECT_EQ(Ids(room->deactivatedInstances), (std::vector<int32_t>{b->id, c->id}));
    d->Deactivate();
    Mark(d);  // destroyed in the step it was deactivated, before the move
    Mark(c);
    const int32_t bId = b->id;
    CRoom_RemoveDestroyedInstances(room, false);
    EXPECT_EQ(Ids(room->activeInstances), std::vector<int32_t>{a->id});
    EXPECT_EQ(Ids(room->deactivatedInstances), std::vector<int32_t>{bId});
    ExpectSound(room->activeInstances);
    ExpectSound(room->deactivatedInstances);
    EXPECT_EQ(g_ActivationChangeList.count, 0);  // d left the pending list
    CRoom_ApplyActivationChanges(room);
    ExpectSound(room->activeInstances);
    ExpectSound(room->deactivatedInstances);
    EXPECT_EQ(g_RoomLink.activeHead, a);
    EXPECT_EQ(g_RoomLink.deactivatedHead, b);
}

TEST_F(RoomInstanceTest, ReactivationAppendsAfterEveryActiveInstanceAndMovesTheElement)
{
    CRoom* room = NewRoom();
    CLayer* layer = CRoom_CreateLayer(room, 0, "L", LAYER_TYPE_ROOM);
    CInstance* a = CRoom_CreateInstance(room, 0, 0, layer, 0);
    CInstance* b = CRoom_CreateInstance(room, 0, 0, layer, 0);
    CInstance* c = CRoom_CreateInstance(room, 0, 0, layer, 0);
    b->Deactivate();
    CRoom_ApplyActivationChanges(room);
    Instance_ClearPendingLists();
    EXPECT_NE(b->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST, 0u);
    EXPECT_EQ(Object_Get(0)->instances.count, 2);
    EXPECT_EQ(LayerInstanceIds(layer).back(), b->id);  // deactivated: at the end

    CInstance* d = CRoom_CreateInstance(room, 0, 0, layer, 0);
    b->Activate();
    CRoom_ApplyActivationChanges(room);
    EXPECT_EQ(Ids(room->activeInstances), (std::vector<int32_t>{a->id, c->id, d->id, b->id}));
    EXPECT_EQ(room->deactivatedInstances.count, 0);
    EXPECT_EQ(b->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST, 0u);
    EXPECT_EQ(Object_Get(0)->instances.count, 4);
    EXPECT_EQ(LayerInstanceIds(layer).front(), b->id);  // reactivated: at the front
    ExpectSound(room->activeInstances);
}

TEST_F(RoomInstanceTest, ADeferredDestructionIsCarriedOutOnlyOnceItsFrameIsBelowTheLimit)
{
    CRoom* room = NewRoom();
    RoomTable_SetCurrent(room);  // events run in the current room
    CInstance* a = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    a->m_Instflags |= INSTANCE_CREATED | INSTANCE_DESTROY_DEFERRED;
    a->destroyFrame = 5;
    g_DeferredDestroyCount = 1;
    g_RollbackCurrentFrame = 4;  // limit 5 with the current frame included
    CRoom_RemoveDestroyedInstances(room, true);
    EXPECT_EQ(room->activeInstances.count, 1);
    EXPECT_EQ(g_DeferredDestroyCount, 1);
    EXPECT_TRUE(g_roomTestCleanUps.empty());
    g_RollbackCurrentFrame = 5;
    const int32_t id = a->id;
    CRoom_RemoveDestroyedInstances(room, true);
    EXPECT_EQ(room->activeInstances.count, 0);
    EXPECT_EQ(g_DeferredDestroyCount, 0);
    EXPECT_EQ(g_roomTestCleanUps, std::vector<int32_t>{id});
    EXPECT_EQ(CInstance_FindById(id), nullptr);
}

TEST_F(RoomInstanceTest, RemovalWithMembershipCheckAndForCarryingOver)
{
    CRoom* room = NewRoom();
    CRoom* other = NewRoom();
    CInstance* a = CRoom_CreateInstanceAtDepth(room, 0, 0, 7.0f, 1);
    CInstance* stranger = CRoom_CreateInstanceAtDepth(other, 0, 0, 0.0f, 0);

    // Not in the room: nothing at all changes.
    CRoom_RemoveInstance(room, stranger, false, true, true);
    EXPECT_EQ(CInstance_FindById(stranger->id), stranger);
    EXPECT_EQ(other->activeInstances.count, 1);
    EXPECT_NE(stranger->m_Instflags & INSTANCE_FLAG_ON_LAYER, 0u);

    // Carried over: out of the room and its layer, still in its object's list.
    CRoom_RemoveInstanceKeepObject(room, a, true);
    EXPECT_EQ(room->activeInstances.count, 0);
    EXPECT_EQ(CInstance_FindById(a->id), nullptr);
    EXPECT_EQ(room->instanceElements.count, 0);
    EXPECT_EQ(a->object, Object_Get(1));
    EXPECT_EQ(Object_Get(1)->instances.count, 1);
    // ...and into the next room, on a layer chosen by its depth.
    CRoom_AddInstance(other, a);
    EXPECT_EQ(Ids(other->activeInstances), (std::vector<int32_t>{stranger->id, a->id}));
    EXPECT_EQ(CInstance_FindById(a->id), a);
    CLayer* layer = CRoom_FindLayer(other, a->layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 7);

    // Unlinking leaves layers and maps alone.
    CRoom_UnlinkInstance(other, stranger);
    EXPECT_EQ(Ids(other->activeInstances), std::vector<int32_t>{a->id});
    EXPECT_EQ(CInstance_FindById(stranger->id), stranger);
    CRoom_RemoveInstance(other, stranger, true, true, false);  // hand it back to be freed
}

TEST_F(RoomInstanceTest, TheInstanceLayerSweepOnTheCurrentRoomIsTheRoomSweep)
{
    CRoom* room = NewRoom();
    RoomTable_SetCurrent(room);
    CInstance* a = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    CInstance* b = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    DestroyInstances(nullptr, nullptr, b->id, false, false);
    Instances_RemoveDestroyed();
    EXPECT_EQ(Ids(room->activeInstances), std::vector<int32_t>{a->id});
    ExpectSound(room->activeInstances);
    EXPECT_EQ(room->instanceElements.count, 1);  // its layer element went too
    EXPECT_EQ(g_RoomLink.activeHead, a);
}

TEST_F(RoomInstanceTest, AnInstanceFreedWhileActivationsArePendingLeavesTheRoomLists)
{
    CRoom* room = NewRoom();
    RoomTable_SetCurrent(room);
    CInstance* a = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    CInstance* b = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    b->Deactivate();
    ASSERT_EQ(g_ActivationChangeList.count, 1);
    CRoom_RemoveInstanceFromLayer(room, b);
    AsObject(b)->FreeObject(false);
    EXPECT_EQ(g_ActivationChangeList.count, 0);
    EXPECT_EQ(Ids(room->activeInstances), std::vector<int32_t>{a->id});
    ExpectSound(room->activeInstances);
    EXPECT_EQ(g_RoomLink.activeHead, a);
}

TEST_F(RoomInstanceTest, PersistentCleanUpRunsForActivePersistentInstancesOnly)
{
    CRoom* room = NewRoom();
    RoomTable_SetCurrent(room);
    CInstance* kept = CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0);
    kept->m_Instflags |= INSTANCE_PERSISTENT | INSTANCE_CREATED;
    CRoom_CreateInstanceAtDepth(room, 0, 0, 0.0f, 0)->m_Instflags |= INSTANCE_CREATED;
    CRoom_RunPersistentCleanUp(room);
    EXPECT_EQ(g_roomTestCleanUps, std::vector<int32_t>{kept->id});
}

}  // namespace
