// Types, systems, emitters and the per-step passes: the behaviours a game
// leans on and the edge cases that break them.
#include <cmath>

#include "Files/Graphics/DrawState.h"
#include "tests/Files/Particle/ParticleTestSupport.h"

namespace {

using ParticleBehaviourTest = ParticleTest;

// One particle of a fresh type in a fresh system, stepped `steps` times.
struct Single {
    int32_t system, type;
};

Single OneParticle(void (*configure)(int32_t type), int32_t steps)
{
    Single s{ParticleSystem_Create(-1, true), ParticleType_Create()};
    configure(s.type);
    ParticleSystem_ParticlesCreate(s.system, 0.0f, 0.0f, s.type, 1);
    for (int32_t i = 0; i < steps; ++i) ParticleSystem_Update(s.system);
    return s;
}

TEST_F(ParticleBehaviourTest, TableSlotsAreReusedAndCountsStay)
{
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ParticleType_Create(), i);
    ParticleType_Destroy(1);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NewSystem(), i);
    ParticleSystem_Destroy(1);
    EXPECT_EQ(NewSystem(), 1);
    EXPECT_EQ(ParticleSystem_Count(), 3);
    int32_t highest = 0, allocated = 0;
    ParticleSystem_Destroy(2);
    EXPECT_EQ(ParticleSystem_CountUsed(&highest, &allocated), 2);
    EXPECT_EQ(highest, 1);
    EXPECT_EQ(allocated, 3);
    // Bad indices answer 0 without a message.
    EXPECT_EQ(Real("part_type_exists", {-1}), 0.0);
    EXPECT_EQ(Real("part_type_exists", {99}), 0.0);
    EXPECT_EQ(Real("part_system_exists", {-1}), 0.0);
    Call("part_system_destroy", {-1});
    EXPECT_EQ(LastError(), "");
    Call("part_type_clear", {PArg::Ref(kRefType, 7)});
    EXPECT_EQ(LastError(), "part_type_clear argument 1 invalid reference to (particle_type) - requested 7 max is 3");
}

TEST_F(ParticleBehaviourTest, SettersAndClear)
{
    const int32_t t = ParticleType_Create();
    ParticleType* type = ParticleType_Get(t);
    ParticleType_Blend(t, true);
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Clear(t);
    EXPECT_TRUE(type->additive);
    EXPECT_EQ(type->colourMode, 0);
    EXPECT_EQ(type->colours[0], 0xFFFFFFu);
    EXPECT_EQ(type->colours[2], 0xFFFFFFu);
    EXPECT_EQ(type->colours[3], 4u);
    EXPECT_EQ(type->colours[5], 6u);

    ParticleType_Alpha2(t, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(type->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(type->alpha3, 1.0f);
    ParticleType_Size(t, 1.0f, 2.0f, 0.1f, 0.0f);
    ParticleType_SizeY(t, 3.0f, 4.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(type->size_xmax, 2.0f);
    EXPECT_FLOAT_EQ(type->size_xincr, 0.1f);
    EXPECT_FLOAT_EQ(type->size_ymin, 3.0f);
    EXPECT_FLOAT_EQ(type->size_yincr, 0.0f);
    type->sprite = 4;
    ParticleType_Shape(t, 5);
    EXPECT_EQ(type->sprite, -1);

    // The colour setters answer to both spellings and write only their words.
    Call("part_type_color2", {PArg::Ref(kRefType, t), 0xFF, 0xFF0000});
    EXPECT_EQ(type->colourMode, 1);
    EXPECT_EQ(type->colours[1], 0xFF0000u);
    EXPECT_EQ(type->colours[3], 4u);
}

TEST_F(ParticleBehaviourTest, RandomInRangeDrawsOnlyForAPositiveRange)
{
    for (int32_t distribution : {0, 1, 2}) {
        RandomSetSeed(7);
        EXPECT_EQ(RandomInRange(5.0f, 5.0f, distribution), 5.0f);
        EXPECT_EQ(RandomInRange(5.0f, 3.0f, distribution), 5.0f);
        const uint32_t next = RandomNext();
        RandomSetSeed(7);
        EXPECT_EQ(RandomNext(), next) << "no number was drawn";
    }
    for (int32_t distribution : {1, 2})
        for (int i = 0; i < 2000; ++i) {
            const float v = RandomInRange(0.0f, 6.0f, distribution);
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 6.0f);
        }
}

TEST_F(ParticleBehaviourTest, MotionColourAndAlphaOverLife)
{
    // Gravity 0.5 down on speed 2 to the right: one step later.
    Single g = OneParticle(
        [](int32_t t) {
            ParticleType_Speed(t, 2.0f, 2.0f, 0.0f, 0.0f);
            ParticleType_Gravity(t, 0.5f, 270.0f);
        },
        1);
    EXPECT_NEAR(P(g.system, 0, 0)->direction, 360.0 - 14.036243, 1e-3);
    EXPECT_NEAR(P(g.system, 0, 0)->speed, std::sqrt(4.25), 1e-5);
    EXPECT_NEAR(P(g.system, 0, 0)->x, 2.0f, 1e-5f);  // the new velocity's x
    EXPECT_NEAR(P(g.system, 0, 0)->y, 0.5f, 1e-5f);

    struct Case {
        int32_t steps;
        uint32_t colour;
    };
    for (const Case& c : {Case{5, Colour_Merge(0x0000FF, 0xFF0000, 0.5f)}, Case{9, Colour_Merge(0x0000FF, 0xFF0000, 0.9f)}}) {
        Single s = OneParticle(
            [](int32_t t) {
                ParticleType_Colour2(t, 0x0000FF, 0xFF0000);
                ParticleType_Life(t, 10, 10);
            },
            c.steps);
        EXPECT_EQ(P(s.system, 0, 0)->colour, c.colour) << c.steps;
    }
    EXPECT_EQ(Colour_Merge(0x0000FF, 0xFF0000, 0.5f), 0x800080u);

    for (const auto& [steps, alpha] : {std::pair{25, 0.75f}, std::pair{50, 0.5f}, std::pair{75, 0.25f}}) {
        Single s = OneParticle(
            [](int32_t t) {
                ParticleType_Alpha3(t, 1.0f, 0.5f, 0.0f);
                ParticleType_Life(t, 100, 100);
            },
            steps);
        EXPECT_FLOAT_EQ(P(s.system, 0, 0)->alpha, alpha) << steps;
    }
}

TEST_F(ParticleBehaviourTest, LifeDeathSpawnsAndTheSameTypeError)
{
    const int32_t system = NewSystem();
    const int32_t spark = ParticleType_Create();
    const int32_t ash = ParticleType_Create();
    ParticleType_Life(spark, 10, 10);
    ParticleType_Speed(spark, 1.0f, 1.0f, 0.0f, 0.0f);
    ParticleType_Death(spark, 3, ash);
    ParticleSystem_ParticlesCreate(system, 0.0f, 0.0f, spark, 1);
    for (int i = 0; i < 9; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 1);
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(P(system, 0, i)->type, ash);
        EXPECT_FLOAT_EQ(P(system, 0, i)->x, 9.0f);  // where it was when it died
    }

    // A type that steps itself: the first spawn raises the error.
    const int32_t self = ParticleType_Create();
    ParticleType_Step(self, 1, self);
    ParticleSystem_ClearParticles(system);
    ParticleSystem_ParticlesCreate(system, 0.0f, 0.0f, self, 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(LastError(), "Error: a particle cannot spawn another of the same type");
}

TEST_F(ParticleBehaviourTest, MutualSpawnsAndDeathChainsEndTheStep)
{
    // A steps B and B steps A; C dies at once into D, which dies at once into C.
    const int32_t system = NewSystem();
    const int32_t a = ParticleType_Create(), b = ParticleType_Create();
    ParticleType_Step(a, 1, b);
    ParticleType_Step(b, 1, a);
    ParticleSystem_ParticlesCreate(system, 0.0f, 0.0f, a, 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 2);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 4);

    const int32_t other = NewSystem();
    const int32_t c = ParticleType_Create(), d = ParticleType_Create();
    ParticleType_Life(c, 0, 0);
    ParticleType_Life(d, 0, 0);
    ParticleType_Death(c, 2, d);
    ParticleType_Death(d, 1, c);
    ParticleSystem_ParticlesCreate(other, 0.0f, 0.0f, c, 1);
    ParticleSystem_Update(other);
    EXPECT_EQ(ParticleSystem_ParticleCount(other), 2);
    EXPECT_EQ(P(other, 0, 0)->type, d);
}

TEST_F(ParticleBehaviourTest, EmissionCountsAndRegions)
{
    const int32_t system = NewSystem();
    const int32_t type = ParticleType_Create();
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, e, 0.0f, 100.0f, 0.0f, 100.0f, 0, 0);
    // The built-in truncates 2.5 to 2.
    for (int i = 0; i < 20; ++i)
        Call("part_emitter_burst", {PArg::Ref(kRefSystem, system), PArg::Ref(kRefEmitter, e), PArg::Ref(kRefType, type), 2.5});
    EXPECT_EQ(Emitter(system, e)->count, 40);
    // Relative: 100 x 100 x 10 x 0.00003 is 3 exactly, every time.
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_SetRelative(system, e, true);
    for (int i = 0; i < 20; ++i) ParticleEmitter_Burst(system, e, type, 10.0f);
    EXPECT_EQ(Emitter(system, e)->count, 60);
    // A template-style 2.5 gives 2 or 3.
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_SetRelative(system, e, false);
    for (int i = 0; i < 200; ++i) ParticleEmitter_Burst(system, e, type, 2.5f);
    EXPECT_GT(Emitter(system, e)->count, 200 * 2 + 60);
    EXPECT_LT(Emitter(system, e)->count, 200 * 3 - 60);
    // A magnitude below one emits nothing (and asks for no number below 0).
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_Burst(system, e, type, -0.5f);
    EXPECT_EQ(Emitter(system, e)->count, 0);

    // An ellipse never reaches its rectangle's corners; a line is the diagonal.
    ParticleEmitter_SetRegion(system, e, 0.0f, 100.0f, 0.0f, 100.0f, 1, 0);
    ParticleEmitter_Burst(system, e, type, 500.0f);
    for (int32_t i = 0; i < Emitter(system, e)->count; ++i) {
        const float dx = P(system, e, i)->x - 50.0f, dy = P(system, e, i)->y - 50.0f;
        ASSERT_LE(dx * dx + dy * dy, 2500.0f * 1.0001f);
    }
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_SetRegion(system, e, 10.0f, 110.0f, 20.0f, 70.0f, 3, 2);
    ParticleEmitter_Burst(system, e, type, 200.0f);
    ASSERT_EQ(Emitter(system, e)->count, 200);
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_NEAR((P(system, e, i)->x - 10.0f) / 100.0f, (P(system, e, i)->y - 20.0f) / 50.0f, 1e-5);
}

TEST_F(ParticleBehaviourTest, DyingEmittersKeepTheirSlotUntilEmpty)
{
    const int32_t system = NewSystem();
    const int32_t type = ParticleType_Create();
    ParticleType_Life(type, 2, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ParticleEmitter_Create(system), i);
    ParticleEmitter_Burst(system, 1, type, 4.0f);
    ParticleEmitter_Destroy(system, 1);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 2);
    EXPECT_EQ(ParticleEmitter_Create(system), 3);
    EXPECT_EQ(Real("part_particles_count", {PArg::Ref(kRefSystem, system)}), 4.0);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleEmitter_Create(system), 1);

    // part_particles_create takes the lowest enabled emitter in use.
    const int32_t fresh = NewSystem();
    ParticleSystem_ParticlesCreate(fresh, 0, 0, type, 1);
    ParticleSystem_ParticlesCreate(fresh, 0, 0, type, 1);
    EXPECT_EQ(ParticleSystem_Get(fresh)->emitters.size(), 1u);
    ParticleEmitter_SetEnabled(fresh, 0, false);
    ParticleSystem_ParticlesCreate(fresh, 0, 0, type, 1);
    EXPECT_EQ(ParticleSystem_Get(fresh)->emitters.size(), 2u);
}

TEST_F(ParticleBehaviourTest, TimersAndTheirUnits)
{
    const int32_t system = NewSystem();
    const int32_t type = ParticleType_Create();
    const int32_t e = ParticleEmitter_Create(system);
    Call("part_emitter_delay", {PArg::Ref(kRefSystem, system), PArg::Ref(kRefEmitter, e), 1, 2, 2});
    EXPECT_EQ(LastError(), "part_emitter_delay invalid argument 5 expecting a time source unit");
    // A frame range under one frame takes no random part.
    ParticleEmitter_SetDelay(system, e, 3.0, 3.5, 1);
    EXPECT_EQ(Emitter(system, e)->delayRemaining, 3.0);
    ParticleEmitter_SetDelay(system, e, 0.0, 0.0, 1);
    ParticleEmitter_SetInterval(system, e, 0.25, 0.75, 1);
    EXPECT_EQ(Emitter(system, e)->intervalRemaining, 0.25);
    // A stream of -10 emits on about a tenth of the steps; 0 stops it.
    ParticleEmitter_SetInterval(system, e, 0.0, 0.0, 1);
    ParticleEmitter_SetStream(system, e, type, -10);
    for (int i = 0; i < 50; ++i) ParticleEmitter_StepTimers(system, e);
    const int32_t emitted = Emitter(system, e)->count;
    EXPECT_GT(emitted, 0);
    EXPECT_LT(emitted, 15);
    ParticleEmitter_SetStream(system, e, type, 0);
    for (int i = 0; i < 20; ++i) ParticleEmitter_StepTimers(system, e);
    EXPECT_EQ(Emitter(system, e)->count, emitted);
}

TEST_F(ParticleBehaviourTest, ColourOverrideAndColourModesDrawnAtCreation)
{
    const int32_t system = NewSystem();
    const int32_t type = ParticleType_Create();
    ParticleType_Colour2(type, 0x0000FF, 0xFF0000);
    ParticleSystem_ParticlesCreateColour(system, 0, 0, type, 0x00FF00, 1);
    for (int i = 0; i < 50; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(P(system, 0, 0)->colour, 0x00FF00u);

    ParticleType_ColourRGB(type, 10, 10, 20, 30, 200, 200);
    ParticleType_Life(type, 5, 5);
    ParticleSystem_ParticlesCreate(system, 0, 0, type, 1);
    const uint32_t c = P(system, 0, 1)->colour;
    EXPECT_EQ(c & 0xFF, 10u);
    EXPECT_GE((c >> 8) & 0xFF, 20u);
    EXPECT_LT((c >> 8) & 0xFF, 30u);
    EXPECT_EQ(c >> 16, 200u);
    ParticleSystem_Update(system);
    EXPECT_EQ(P(system, 0, 1)->colour, c);
}

}  // namespace
