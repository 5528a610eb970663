// Particles drawn on OpenGL under the offscreen driver and read back: the
// additive blend over a normal particle and the normal blend after it, whole
// pixel positions, draw order, and global space.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Support/Random.h"
#include "tests/Files/Graphics/GameWindowGLSupport.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kYellow = 0xFF00FFFFu;

class ParticleGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Particles_Reset();
        BuiltinImages_Init(BuiltinImages_Block());
        ParticleShapes_Init();
        RandomSetSeed(7);
        m_system = ParticleSystem_Create(-1, true);
    }
    void TearDown() override
    {
        Particles_Shutdown();
        GameWindowGLFixture::TearDown();
    }
    // A pixel-shape type (a small opaque square in the middle of its image).
    static int32_t Type(uint32_t bgr, bool additive)
    {
        const int32_t t = ParticleType_Create();
        ParticleType_Shape(t, 0);
        ParticleType_Colour1(t, bgr);
        ParticleType_Blend(t, additive);
        return t;
    }
    void Add(int32_t type, float x, float y) { ParticleSystem_ParticlesCreate(m_system, x, y, type, 1); }
    // The system drawn over a white frame; the frame read back.
    std::vector<uint32_t> Drawn()
    {
        ClearFrame();
        ParticleSystem_Draw(m_system, 0xFFFFFF, 1.0f);
        return Frame();
    }
    // The columns of row y that are not white.
    static std::vector<int32_t> Marked(const std::vector<uint32_t>& frame, int32_t y)
    {
        std::vector<int32_t> out;
        for (int32_t x = 0; x < 64; ++x)
            if (frame[size_t(y) * 64 + size_t(x)] != kWhite) out.push_back(x);
        return out;
    }
    int32_t m_system = -1;
};

TEST_F(ParticleGLTest, AShapeParticleLandsOnTheWholePixelBelowItsPosition)
{
    const int32_t red = Type(0x0000FF, false);
    Add(red, 20.0f, 32.0f);
    const std::vector<int32_t> at20 = Marked(Drawn(), 32);
    ASSERT_FALSE(at20.empty());
    EXPECT_EQ(Drawn()[32 * 64 + size_t(at20[0])], kRed);
    ParticleSystem_ClearParticles(m_system);
    Add(red, 20.9f, 32.0f);
    EXPECT_EQ(Marked(Drawn(), 32), at20);
    ParticleSystem_ClearParticles(m_system);
    Add(red, 21.0f, 32.0f);
    const std::vector<int32_t> at21 = Marked(Drawn(), 32);
    ASSERT_EQ(at21.size(), at20.size());
    EXPECT_EQ(at21[0], at20[0] + 1);
}

TEST_F(ParticleGLTest, AdditiveOverNormalAddsThenNormalBlendingIsBack)
{
    Add(Type(0x0000FF, false), 32.0f, 32.0f);
    Add(Type(0x00FF00, true), 32.0f, 32.0f);
    std::vector<uint32_t> frame = Drawn();
    EXPECT_EQ(frame[32 * 64 + 32], kYellow);  // red + green
    // After the system, a plain draw replaces what is under it.
    DrawRectangleColour(0, 0, 8, 8, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, false);
    frame = Frame();
    EXPECT_EQ(frame[4 * 64 + 4], kBlue);
}

TEST_F(ParticleGLTest, OldestOnTopWhenDrawnNewToOld)
{
    Add(Type(0x0000FF, false), 31.0f, 32.0f);  // the oldest: red
    Add(Type(0xFF0000, false), 33.0f, 32.0f);  // the newest: blue
    EXPECT_EQ(Drawn()[32 * 64 + 32], kBlue);
    ParticleSystem_SetDrawOrder(m_system, false);
    EXPECT_EQ(Drawn()[32 * 64 + 32], kRed);
}

TEST_F(ParticleGLTest, GlobalSpaceIgnoresTheSystemsPosition)
{
    Add(Type(0x00FF00, false), 16.0f, 32.0f);
    const std::vector<int32_t> home = Marked(Drawn(), 32);
    ASSERT_FALSE(home.empty());
    ParticleSystem_SetPosition(m_system, 20.0f, 0.0f);
    std::vector<int32_t> moved = Marked(Drawn(), 32);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved[0], home[0] + 20);
    ParticleSystem_SetGlobalSpace(m_system, true);
    EXPECT_EQ(Marked(Drawn(), 32), home);
    EXPECT_EQ(Drawn()[32 * 64 + size_t(home[0])], kGreen);
}

}  // namespace
