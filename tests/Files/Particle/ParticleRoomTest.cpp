// Systems on room layers: depth changes at the list pass, layer moves, and
// what survives a room change.
#include "tests/Files/Particle/ParticleTestSupport.h"

namespace {

class ParticleRoomTest : public ParticleTest {
protected:
    // The layer holding the system's element in the current room, else null.
    static CLayer* LayerOf(int32_t system)
    {
        CLayer* layer = nullptr;
        CRoom_FindLayerElement(Room_Current(), ParticleSystem_Get(system)->elementId, &layer);
        return layer;
    }
    // Ends the current room and starts `next` as the runner's room change does.
    void ChangeRoom(CRoom* next)
    {
        ParticleSystems_RoomEnd();
        RoomTable_SetCurrent(next);
        ParticleSystems_RoomStart();
    }
};

TEST_F(ParticleRoomTest, DepthChangesApplyOnceAtTheListPass)
{
    const int32_t system = NewSystem();
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_EQ(LayerOf(system)->depth, 0);
    Call("part_system_depth", {PArg::Ref(kRefSystem, system), 100});
    Call("part_system_depth", {PArg::Ref(kRefSystem, system), -40.7});
    EXPECT_EQ(LayerOf(system)->depth, 0);
    EXPECT_EQ(ParticleSystem_PendingDepths().size(), 1u);
    ParticleSystem_ApplyPendingDepths();
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_EQ(LayerOf(system)->depth, -40);
    EXPECT_TRUE(LayerOf(system)->automatic);
    // The emptied automatic layer went with the old element.
    EXPECT_EQ(CRoom_FindLayerAtDepth(m_room, 0, true), nullptr);
    EXPECT_TRUE(ParticleSystem_PendingDepths().empty());
}

TEST_F(ParticleRoomTest, ClearKeepsADepthZeroLayerAndMovesOthers)
{
    const int32_t system = NewSystem();
    const int32_t type = ParticleType_Create();
    ParticleEmitter_Create(system);
    ParticleSystem_ParticlesCreate(system, 0, 0, type, 3);
    const int32_t element = ParticleSystem_Get(system)->elementId;
    Call("part_system_clear", {PArg::Ref(kRefSystem, system)});
    EXPECT_EQ(ParticleSystem_Get(system)->elementId, element);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
    EXPECT_TRUE(ParticleSystem_Get(system)->emitters.empty());

    CLayer* far = CRoom_CreateLayer(m_room, 300, "far", LAYER_TYPE_ROOM);
    ParticleSystem_SetLayer(system, far->id);
    EXPECT_EQ(LayerOf(system), far);
    ParticleSystem_Reset(system, true);
    EXPECT_EQ(LayerOf(system)->depth, 0);
    EXPECT_FALSE(ParticleSystem_Get(system)->destroyAtRoomEnd);
}

TEST_F(ParticleRoomTest, PersistentSystemsFollowTheirLayerNameAcrossRooms)
{
    CLayer* fx = CRoom_CreateLayer(m_room, 200, "Effects", LAYER_TYPE_ROOM);
    const int32_t moved = Index("part_system_create");
    Call("part_system_layer", {PArg::Ref(kRefSystem, moved), "Effects"});
    EXPECT_EQ(Real("part_system_get_layer", {PArg::Ref(kRefSystem, moved)}), double(fx->id));
    const int32_t onDepth = NewSystem();
    ParticleSystem_SetDepth(onDepth, 75.0f);
    ParticleSystem_ApplyPendingDepths();
    const int32_t local = Index("part_system_create_layer", {"Effects"});
    EXPECT_TRUE(ParticleSystem_Get(local)->destroyAtRoomEnd);
    Call("part_system_layer", {PArg::Ref(kRefSystem, moved), "nowhere"});
    EXPECT_EQ(LastError(), "part_system_layer invalid argument 2 layer name (nowhere) does not exist");

    // The next room has a layer of that name (in another case).
    m_other = new CRoom();
    CLayer* same = CRoom_CreateLayer(m_other, -5, "EFFECTS", LAYER_TYPE_ROOM);
    ChangeRoom(m_other);
    EXPECT_EQ(LayerOf(moved), same);
    EXPECT_EQ(LayerOf(onDepth)->depth, 75);
    EXPECT_TRUE(LayerOf(onDepth)->automatic);
    EXPECT_FALSE(ParticleSystem_Exists(local));
    EXPECT_EQ(Real("part_system_exists", {PArg::Ref(kRefSystem, local)}), 0.0);

    // Back to a room without it: made at the system's depth.
    CRoom* third = new CRoom();
    ChangeRoom(third);
    ASSERT_NE(LayerOf(moved), nullptr);
    EXPECT_STREQ(LayerOf(moved)->name, "EFFECTS");
    EXPECT_EQ(LayerOf(moved)->depth, 200);  // the depth it took from the layer it was moved to
    RoomTable_SetCurrent(m_room);
    ParticleSystem_DestroyAll();
    CRoom_ReleaseLayers(third);
    delete third;
}

TEST_F(ParticleRoomTest, RemovedElementAnswersNoLayer)
{
    const int32_t system = NewSystem();
    CRoom_RemoveLayerElement(m_room, ParticleSystem_Get(system)->elementId, true, false);
    EXPECT_EQ(Real("part_system_get_layer", {PArg::Ref(kRefSystem, system)}), -1.0);
}

}  // namespace
