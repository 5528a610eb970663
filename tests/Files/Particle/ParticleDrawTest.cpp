// Particle drawing on the recording renderer: draw order, the blend switch,
// shape quads, global space and the element transform.
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Random.h"
#include "tests/Files/Graphics/DrawTestSupport.h"

namespace {

class ParticleDrawTest : public drawtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        Particles_Reset();
        ParticleShapes_Init();
        RandomSetSeed(99);
        m_system = ParticleSystem_Create(-1, true);
    }
    void TearDown() override
    {
        Particles_Shutdown();
        DrawFixture::TearDown();
    }
    // A type of the shape at size 1 with the given colour and blend.
    static int32_t Type(uint32_t colour, bool additive)
    {
        const int32_t t = ParticleType_Create();
        ParticleType_Colour1(t, colour);
        ParticleType_Blend(t, additive);
        return t;
    }
    void Add(int32_t type, float x, float y) { ParticleSystem_ParticlesCreate(m_system, x, y, type, 1); }
    // The quads drawn (six vertices each), in draw order, with the blend of their draw.
    struct Quad {
        float left, top;
        uint32_t colour;
        bool additive;
    };
    std::vector<Quad> Quads()
    {
        Graphics::Flush();
        std::vector<Quad> out;
        for (const d3d11::DrawRecord& d : Recording()->draws) {
            const bool additive = d.blend.RenderTarget[0].DestBlend == d3d11::Blend::ONE;
            for (size_t at = 0; at + 24 * 6 <= d.vertices.size(); at += 24 * 6) {
                rendertest::V24 v;
                std::memcpy(&v, d.vertices.data() + at, 24);
                out.push_back({v.x, v.y, v.colour & 0xFFFFFF, additive});
            }
        }
        Recording()->Clear();
        return out;
    }
    int32_t m_system = -1;
};

TEST_F(ParticleDrawTest, ShapesLandOnWholePixelsInDrawOrder)
{
    const int32_t red = Type(0x0000FF, false), blue = Type(0xFF0000, false);
    Add(red, 10.9f, 20.0f);
    Add(blue, -3.7f, 0.0f);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].left, 10.0f - 32.0f);  // 10.9 truncated, then the corner
    EXPECT_EQ(q[0].top, 20.0f - 32.0f);
    EXPECT_EQ(q[1].left, -3.0f - 32.0f);  // toward zero
    EXPECT_EQ(q[1].colour, 0xFF0000u);    // the newest on top

    ParticleSystem_SetDrawOrder(m_system, false);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].colour, 0x0000FFu);  // the oldest on top

    // A system colour multiplies in; a type shape outside 0..13 draws nothing.
    ParticleType_Shape(blue, 14);
    ParticleSystem_SetColour(m_system, 0x00FFFF, 1.0f);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].colour, 0x0000FFu & 0x00FFFFu);
}

TEST_F(ParticleDrawTest, AdditiveRunsSwitchTheBlendOnceAndRestoreIt)
{
    const int32_t normal = Type(0xFFFFFF, false), glow = Type(0xFFFFFF, true);
    Add(normal, 0, 0);
    Add(glow, 1, 0);
    Add(glow, 2, 0);
    Add(normal, 3, 0);
    Add(glow, 4, 0);
    int32_t before[4];
    const int32_t states[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    for (int i = 0; i < 4; ++i) before[i] = RenderStateManager::GetRenderState(states[i]);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    // The last particle is additive: the states are put back after the loop.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RenderStateManager::GetRenderState(states[i]), before[i]);
    const std::vector<Quad> q = Quads();
    ASSERT_EQ(q.size(), 5u);
    const bool expected[5] = {false, true, true, false, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q[i].additive, expected[i]) << i;
}

TEST_F(ParticleDrawTest, GlobalSpaceIgnoresThePositionAndDrawItTurnsAboutIt)
{
    const int32_t t = Type(0xFFFFFF, false);
    Add(t, 100, 50);
    ParticleSystem_SetPosition(m_system, 1000, 1000);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Quads()[0].left, 1100.0f - 32.0f);  // local: offset by the position
    ParticleSystem_SetGlobalSpace(m_system, true);
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1};
    Graphics::SetMatrix(MATRIX_WORLD, world);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Quads()[0].left, 100.0f - 32.0f);
    float after[16];
    Graphics::GetMatrix(MATRIX_WORLD, after);
    EXPECT_EQ(after[12], 7.0f);  // the world matrix is put back

    // part_system_drawit stores the matrix it drew with: a turn of 90 about (1000, 1000).
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(MATRIX_WORLD, identity);
    ParticleSystem_SetGlobalSpace(m_system, false);
    ParticleSystem_SetAngle(m_system, 90.0f);
    ParticleSystem_DrawIt(m_system);
    const float* m = ParticleSystem_Get(m_system)->matrix;
    const float px = 1000.0f * m[0] + 1000.0f * m[4] + m[12], py = 1000.0f * m[1] + 1000.0f * m[5] + m[13];
    EXPECT_NEAR(px, 1000.0f, 1e-3f);
    EXPECT_NEAR(py, 1000.0f, 1e-3f);
    Quads();
}

TEST_F(ParticleDrawTest, NothingForDestroyedTypesOrDisabledEmitters)
{
    const int32_t t = Type(0xFFFFFF, false);
    Add(t, 0, 0);
    ParticleType_Destroy(t);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Quads().empty());
    EXPECT_EQ(ParticleSystem_ParticleCount(m_system), 1);
    const int32_t again = Type(0xFFFFFF, false);
    EXPECT_EQ(again, t);  // the slot's new type is adopted
    ParticleEmitter_SetEnabled(m_system, 0, false);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Quads().empty());
    ParticleEmitter_SetEnabled(m_system, 0, true);
    ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Quads().size(), 1u);
}

}  // namespace
