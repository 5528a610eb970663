// The legacy effects: the frame-rate scale, the shared systems and types, and
// where the weather kinds put their particles.
#include "tests/Files/Particle/ParticleTestSupport.h"

namespace {

using ParticleEffectsTest = ParticleTest;

TEST_F(ParticleEffectsTest, FrameScale)
{
    struct Case {
        int32_t speed, fps;
        float scale;
    };
    const Case cases[] = {
        {30, 60, 1.0f}, {60, 30, 1.0f}, {60, 60, 0.5f}, {60, 51, 0.5f},  // 60 / 51 < 1.2: the speed counts
        {60, 50, 0.6f}, {120, 40, 0.75f},                                 // behind: the counted frames count
        {0, 0, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Effect_FrameScaleFor(c.speed, c.fps), c.scale) << c.speed << " " << c.fps;
}

TEST_F(ParticleEffectsTest, AnUnknownKindMakesOnlyTheSharedSystemsAndTypes)
{
    Call("effect_create_below", {12, 0, 0, 1, 0xFFFFFF});
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    EXPECT_TRUE(ParticleSystem_Exists(Effect_AboveSystem()));
    EXPECT_EQ(ParticleType_CountUsed(nullptr, nullptr), 35);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
    // Their depths apply at the next list pass.
    ParticleSystem_ApplyPendingDepths();
    EXPECT_EQ(ParticleSystem_GetLayer(Effect_BelowSystem()), CRoom_FindLayerAtDepth(m_room, 50, true)->id);
    EXPECT_NE(CRoom_FindLayerAtDepth(m_room, -15000, true), nullptr);
}

TEST_F(ParticleEffectsTest, TheScaleShapesLivesSpeedsAndGrowth)
{
    Effects_Init();
    Effect_CreateScaled(Effect_AboveSystem(), 0, 10, 20, 2, 0x00FF00, 0.5f);
    const ParticleType* a = ParticleType_Get(Effect_Type(4));  // large A
    EXPECT_EQ(a->life_min, 30);
    EXPECT_EQ(a->life_max, 40);
    EXPECT_FLOAT_EQ(a->speed_min, 3.5f);
    EXPECT_FLOAT_EQ(a->size_xincr, 0.1f);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 21);
    // Two calls in a step share one type: the second's settings hold.
    Effect_CreateScaled(Effect_AboveSystem(), 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(ParticleType_Get(Effect_Type(0))->life_max, 15);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 0);
    // Lives round halves to even: 25 / 2 = 12.5 gives 12.
    Effect_CreateScaled(Effect_AboveSystem(), 4, 0, 0, 0, 0, 2.0f);
    EXPECT_EQ(ParticleType_Get(Effect_Type(15))->life_min, 12);
}

TEST_F(ParticleEffectsTest, RainAndSnowSpanTheRoom)
{
    Effects_Init();
    for (int i = 0; i < 40; ++i) Effect_CreateScaled(Effect_BelowSystem(), 10, 0, 0, 2, 0xFFFFFF, 1.0f);
    const ParticleEmitter* e = ParticleEmitter_Get(Effect_BelowSystem(), 0);
    ASSERT_EQ(e->count, 360);
    float lowest = 1e9f, highest = -1e9f;
    for (int32_t i = 0; i < e->count; ++i) {
        lowest = std::min(lowest, e->particles[i]->x);
        highest = std::max(highest, e->particles[i]->x);
        ASSERT_GE(e->particles[i]->y, -30.0f);
        ASSERT_LT(e->particles[i]->y, -10.0f);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(highest, 1200.0f);
    EXPECT_GT(highest, 1000.0f);
    EXPECT_EQ(ParticleType_Get(Effect_Type(33))->life_min, 100);  // 0.2 x 500
    Effect_CreateScaled(Effect_BelowSystem(), 11, 0, 0, 0, 0xFFFFFF, 1.0f);
    EXPECT_EQ(ParticleType_Get(Effect_Type(34))->life_max, 250);
}

TEST_F(ParticleEffectsTest, LayerSystemsAreMadeOnceAndGoWithTheRoom)
{
    CLayer* layer = CRoom_CreateLayer(m_room, 10, "Sparks", LAYER_TYPE_ROOM);
    Call("effect_create_layer", {"Sparks", 7, 0, 0, 1, 0xFFFFFF});
    Call("effect_create_layer", {layer->id, 7, 0, 0, 1, 0xFFFFFF});
    const int32_t system = Effect_LayerSystem(layer->id);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 2);
    EXPECT_EQ(ParticleSystem_GetLayer(system), layer->id);
    Call("effect_create_layer", {"Nope", 7, 0, 0, 1, 0});
    EXPECT_EQ(LastError(), "Specified layer does not exist");
    ParticleSystems_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(system));
    ParticleSystems_RoomStart();
    Call("effect_create_depth", {-300, 9, 0, 0, 1, 0xFFFFFF});
    EXPECT_NE(CRoom_FindLayerAtDepth(m_room, -300, true), nullptr);
}

}  // namespace
