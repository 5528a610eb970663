// Matrices and culling, the render-state stack, and GPU textures with their
// target levels, on the recording backing.
#include <cmath>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics_API/RendererTestSupport.h"

namespace {

using rendertest::RendererFixture;

class RendererStateTest : public RendererFixture {};

Matrix44 Scale(float s)
{
    Matrix44 m = Matrix44::Identity();
    m.m[0] = m.m[5] = m.m[10] = s;
    m.m[12] = 3.0f;
    return m;
}

void ExpectMatrix(const float* actual, const Matrix44& expected)
{
    for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(actual[i], expected.m[i]) << "element " << i;
}

TEST_F(RendererStateTest, MatrixProductsFollowEverySet)
{
    ASSERT_TRUE(Start());
    Matrix44 view, projection;
    std::memcpy(view.m, Graphics::GetMatrixSlot(MATRIX_VIEW), 64);
    std::memcpy(projection.m, Graphics::GetMatrixSlot(MATRIX_PROJECTION), 64);
    const Matrix44 world = Scale(2.0f);
    Graphics::SetMatrix(MATRIX_WORLD, world.m);
    ExpectMatrix(Graphics::GetMatrixSlot(MATRIX_WORLD_VIEW), Matrix_Multiply(world, view));
    ExpectMatrix(Graphics::GetMatrixSlot(MATRIX_WVP), Matrix_Multiply(Matrix_Multiply(world, view), projection));

    // Only a projection: world-view stays, the full product follows.
    float worldView[16];
    Graphics::GetMatrix(MATRIX_WORLD_VIEW, worldView);
    (void)Graphics::GetFrustumPlanes();
    EXPECT_FALSE(Graphics::CameraChanged());
    Graphics::SetMatrix(MATRIX_WORLD, Scale(3.0f).m);
    EXPECT_FALSE(Graphics::CameraChanged());  // the world alone leaves the frustum
    Graphics::GetMatrix(MATRIX_WORLD_VIEW, worldView);
    const Matrix44 p2 = Scale(0.5f);
    Graphics::SetMatrices(nullptr, nullptr, &p2);
    EXPECT_EQ(std::memcmp(worldView, Graphics::GetMatrixSlot(MATRIX_WORLD_VIEW), 64), 0);
    Matrix44 wv;
    std::memcpy(wv.m, worldView, 64);
    ExpectMatrix(Graphics::GetMatrixSlot(MATRIX_WVP), Matrix_Multiply(wv, p2));
    EXPECT_TRUE(Graphics::CameraChanged());
}

TEST_F(RendererStateTest, CullRectanglesOfTheTwoDView)
{
    struct Case {
        float angle;
        CullRect expected;
    };
    const Case cases[] = {
        {0.0f, {-0.999f, -0.999f, 640.999f, 480.999f}},
        {90.0f, {80.0f, -80.0f, 560.0f, 560.0f}},
    };
    for (const Case& c : cases) {
        Graphics::SetView2D(0, 0, 640, 480, c.angle);
        const CullRect& r = Graphics::GetCullRect();
        EXPECT_NEAR(r.left, c.expected.left, 1e-3) << c.angle;
        EXPECT_NEAR(r.top, c.expected.top, 1e-3) << c.angle;
        EXPECT_NEAR(r.right, c.expected.right, 1e-3) << c.angle;
        EXPECT_NEAR(r.bottom, c.expected.bottom, 1e-3) << c.angle;
    }
    // From a camera's matrices: a 320 x 200 orthographic view centred on (200, 100).
    const Matrix44 view = Matrix_BuildLookAt(Vec3{200, 100, -16000}, Vec3{200, 100, 0}, Vec3{0, 1, 0});
    const Matrix44 projection = Matrix_BuildOrtho(320, 200, 0, 32000);
    Graphics::SetCullRectFromMatrices(view, projection, nullptr, nullptr);
    const ViewRect& v = Graphics::GetViewRect();
    EXPECT_NEAR(v.x, 40.0f, 1e-2);
    EXPECT_NEAR(v.y, 0.0f, 1e-2);
    EXPECT_NEAR(v.width, 320.0f, 1e-2);
    EXPECT_NEAR(v.height, 200.0f, 1e-2);
    EXPECT_NEAR(v.angle, 0.0f, 1e-3);

    Matrix44 singular{};
    Matrix44 copy = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(std::memcmp(&singular, &copy, sizeof copy), 0);
}

TEST_F(RendererStateTest, FrustumPlanesAreNormalised)
{
    ASSERT_TRUE(Start());
    Graphics::SetView2D(0, 0, 640, 480, 0);
    const Frustum& f = Graphics::GetFrustumPlanes();
    for (const float* p : f.planes) EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-5);
}

TEST_F(RendererStateTest, TheStateStackHoldsThirtyOneSets)
{
    RenderStateManager::Init();
    EXPECT_EQ(RenderStateManager::PeekPrevState(12), 0);
    EXPECT_NE(m_console.text().find("state stack is empty so nothing to read\n"), std::string::npos);
    for (int32_t i = 0; i < 31; ++i) RenderStateManager::SaveStates();
    EXPECT_EQ(RenderStateManager::StackCount(), 31);
    EXPECT_EQ(m_console.text().find("GPU state stack has run out of space\n"), std::string::npos);
    RenderStateManager::SaveStates();
    EXPECT_NE(m_console.text().find("GPU state stack has run out of space\n"), std::string::npos);
    EXPECT_EQ(RenderStateManager::StackCount(), 31);
    while (RenderStateManager::StackCount() > 0) RenderStateManager::RestoreStates(false);

    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    RenderStateManager::SaveStates();
    EXPECT_EQ(RenderStateManager::PeekPrevState(12), 0);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
    RenderStateManager::RestoreStates(false);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_BLENDENABLE), 0);
    m_console.clear();
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
    RenderStateManager::RestoreStates(false);  // empty: entry 0 again
    EXPECT_NE(m_console.text().find("Attempting to drop below bottom of GPU state stack\n"), std::string::npos);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_BLENDENABLE), 0);

    EXPECT_EQ(RenderStateManager::GetRenderState(38), 0);
    const int32_t before = RenderStateManager::GetSamplerState(0, 0);
    RenderStateManager::SetSamplerState(8, 0, before + 1);
    EXPECT_EQ(RenderStateManager::GetSamplerState(8, 0), 0);
    EXPECT_EQ(RenderStateManager::GetSamplerState(0, 0), before);
}

TEST_F(RendererStateTest, AFreedTextureLeavesTheSavedSets)
{
    ASSERT_TRUE(Start());
    GPUTexture* t = Graphics::CreateTexture(4, 4, 0, 0, 6);
    Graphics::SetTexture(2, t);
    RenderStateManager::SaveStates();
    EXPECT_EQ(RenderStateManager::StackTexture(0, 2), t);
    Graphics::FreeTexture(t);
    EXPECT_EQ(RenderStateManager::StackTexture(0, 2), nullptr);
    EXPECT_EQ(RenderStateManager::RecordedTexture(2), nullptr);
    RenderStateManager::RestoreStates(true);
    EXPECT_EQ(Graphics::GetStageTexture(2), nullptr);
}

TEST_F(RendererStateTest, CopiedPixelsRepeatTheirLastColumnAndRow)
{
    GPUTexture* t = Graphics::CreateTexture(512, 256, 0, 0, 6);
    std::vector<uint32_t> image(300 * 200);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x) image[size_t(y) * 300 + x] = uint32_t(y << 16 | x);
    ASSERT_TRUE(Graphics::CopySurface(t, 300, 200, image.data(), uint32_t(image.size() * 4), 6));
    auto at = [t](int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, t->pixels + (size_t(y) * 512 + x) * 4, 4);
        return v;
    };
    EXPECT_EQ(at(299, 199), uint32_t(199 << 16 | 299));
    EXPECT_EQ(at(300, 0), uint32_t(299));
    EXPECT_EQ(at(300, 150), uint32_t(150 << 16 | 299));
    EXPECT_EQ(at(10, 200), uint32_t(199 << 16 | 10));
    EXPECT_EQ(at(300, 200), uint32_t(199 << 16 | 299));

    EXPECT_FALSE(Graphics::CopySurface(t, 300, 200, image.data(), 100, 6));
    EXPECT_FALSE(Graphics::CopySurface(t, 300, 200, image.data(), uint32_t(image.size() * 4), 10));
    Graphics::FreeTexture(t);
}

TEST_F(RendererStateTest, MipChainsByModeAndCount)
{
    ASSERT_TRUE(Start());
    struct Case {
        int32_t width, height, mipCount, mode;
        uint32_t levels;
    };
    const Case cases[] = {{256, 64, 0, 1, 9}, {256, 64, 3, 1, 4}, {256, 64, 0, 0, 1}, {256, 4, 0, 1, 9}};
    for (const Case& c : cases) {
        GPUTexture* t = Graphics::CreateTexture(c.width, c.height, c.mipCount, 0, 6);
        std::memset(t->pixels, 0x40, size_t(c.width) * c.height * 4);
        Graphics::EnsureTexture(t, true, c.mode, nullptr, 0, 0);
        ASSERT_NE(t->resources, nullptr);
        EXPECT_EQ(t->resources->desc.MipLevels, c.levels) << c.width << "x" << c.height << " count " << c.mipCount;
        Graphics::FreeTexture(t);
    }
    // One-pixel-tall levels average pairs of neighbours.
    const uint32_t row[4] = {0x00000010u, 0x00000030u, 0x00100000u, 0x00300000u};
    uint32_t half[2];
    Texture_BoxFilterLevel(row, 4, 1, half);
    EXPECT_EQ(half[0], 0x00000020u);
    EXPECT_EQ(half[1], 0x00200000u);
    const uint32_t square[4] = {0x04, 0x08, 0x0C, 0x11};
    uint32_t one;
    Texture_BoxFilterLevel(square, 2, 2, &one);
    EXPECT_EQ(one, 0x0Au);  // (4 + 8 + 12 + 17) / 4, truncated

    // Switching mips off re-creates a texture that has a chain.
    GPUTexture* t = Graphics::CreateTexture(16, 16, 0, 0, 6);
    Graphics::EnsureTexture(t, true, 1, nullptr, 0, 0);
    EXPECT_TRUE(t->flags & TEX_HAS_MIPS);
    Graphics::EnsureTexture(t, true, 0, nullptr, 0, 0);
    EXPECT_FALSE(t->flags & TEX_HAS_MIPS);
    EXPECT_EQ(t->resources->desc.MipLevels, 1u);
    Graphics::FreeTexture(t);
}

TEST_F(RendererStateTest, TargetLevelsBindsAndFrees)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 0);
    for (int32_t i = 0; i < 7; ++i) EXPECT_TRUE(Graphics::PushRenderTargets());
    EXPECT_FALSE(Graphics::PushRenderTargets());
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 7);
    while (Graphics::GetRenderTargetLevel() > 0) Graphics::PopRenderTargets();
    EXPECT_TRUE(Graphics::PopRenderTargets());
    EXPECT_EQ(Graphics::GetRenderTargetLevel(), 0);

    GPUTexture* surface = Graphics::CreateTexture(8, 8, 0, 0x2, 6);
    GPUTexture* depth = Graphics::CreateTexture(8, 8, 0, 0x4, 8);
    GPUTexture* other = Graphics::CreateTexture(8, 8, 0, 0x2, 6);
    Graphics::PushRenderTargets();
    Graphics::SetRenderTarget(0, surface, nullptr);
    Graphics::SetRenderTarget(1, other, nullptr);
    m_console.clear();
    Graphics::SetTexture(0, surface);  // the depth slot holds the colour texture itself
    EXPECT_NE(m_console.text().find("also bound as depth buffer - bailing"), std::string::npos);
    Graphics::SetTexture(0, other);
    EXPECT_NE(m_console.text().find("also bound as surface - bailing"), std::string::npos);
    EXPECT_EQ(Graphics::GetStageTexture(0), nullptr);

    RuntimeError_ClearLast();
    try {
        Graphics::FreeTexture(surface);
    } catch (const VQPKXException&) {
    }
    EXPECT_NE(std::string(RuntimeError_LastMessage()).find("call surface_reset_target before calling surface_free"),
              std::string::npos);
    RuntimeError_ClearLast();
    Graphics::SetRenderTarget(0, surface, depth);
    ASSERT_NE(depth->resources, nullptr);
    EXPECT_NE(depth->resources->dsv, nullptr);
    Graphics::PopRenderTargets();
    Graphics::SetTexture(0, surface);  // level 0 never refuses
    EXPECT_EQ(Graphics::GetStageTexture(0), surface);
    Graphics::FreeTexture(surface);
    Graphics::FreeTexture(depth);
    Graphics::FreeTexture(other);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
}

TEST_F(RendererStateTest, BlockFormatsUploadWholeBlocks)
{
    ASSERT_TRUE(Start());
    // Eight bytes per 4 x 4 block for BC1, sixteen for BC3: an 8-pixel row of blocks is 16 or 32 bytes.
    const std::pair<uint32_t, const char*> cases[] = {{1, ", 16)"}, {5, ", 32)"}};
    for (const auto& [format, pitch] : cases) {
        GPUTexture* t = Graphics::CreateTexture(8, 8, 0, 0, format);
        Recording()->Clear();
        Graphics::EnsureTexture(t, true, -1, nullptr, 0, 0);
        ASSERT_NE(t->resources, nullptr);
        EXPECT_EQ(CountCalls("UpdateSubresource(#" + std::to_string(t->resources->texture->GetId())), 1);
        bool found = false;
        for (const std::string& c : Recording()->calls)
            if (c.rfind("UpdateSubresource(", 0) == 0) found = found || c.find(pitch) != std::string::npos;
        EXPECT_TRUE(found) << "format " << format;
        Graphics::FreeTexture(t);
    }
}

TEST_F(RendererStateTest, MultisampledTargetsResolveBeforeTheyAreRead)
{
    ASSERT_TRUE(Start());
    Graphics::SetAntialiasLevel(1);  // shares no bit with the supported counts
    EXPECT_EQ(g_Display.aaLevel, 0);
    Graphics::SetAntialiasLevel(4);
    ASSERT_EQ(g_Display.aaLevel, 4);
    GPUTexture* target = Graphics::CreateTexture(16, 16, 0, 0x2, 6);
    Graphics::PushRenderTargets();
    Graphics::SetRenderTarget(0, target, nullptr);
    ASSERT_NE(target->resources, nullptr);
    EXPECT_EQ(target->sampleCount, 4u);
    EXPECT_EQ(target->resources->flags & 3u, 3u);  // multisampled, resolve pending
    Graphics::PopRenderTargets();
    Recording()->Clear();
    Graphics::SetTexture(1, target);
    EXPECT_EQ(CountCalls("ResolveSubresource"), 1);
    EXPECT_EQ(target->resources->flags & 1u, 0u);
    Graphics::SetTexture(1, nullptr);
    Graphics::FreeTexture(target);
    Graphics::SetAntialiasLevel(0);
}

TEST_F(RendererStateTest, GlyphCacheUpdatesNeedAPixelCopy)
{
    ASSERT_TRUE(Start());
    GPUTexture* t = Graphics::CreateTexture(8, 8, 0, 0, 6);
    EXPECT_TRUE(Graphics::UpdateTextureRegion(t, 0, 0, 2, 2));  // no GPU copy yet: nothing to do
    Graphics::EnsureTexture(t, true, -1, nullptr, 0, 0);
    Recording()->Clear();
    EXPECT_TRUE(Graphics::UpdateTextureRegion(t, 6, 6, 4, 4));  // clipped to 2 x 2
    EXPECT_EQ(CountCalls("UpdateSubresource(#" + std::to_string(t->resources->texture->GetId()) + ", 0, [6 6 8 8"),
              1);
    GPUTexture* target = Graphics::CreateTexture(8, 8, 0, 0x2, 6);
    EXPECT_FALSE(Graphics::UpdateTextureRegion(target, 0, 0, 1, 1));
    Graphics::FreeTexture(t);
    Graphics::FreeTexture(target);
}

TEST_F(RendererStateTest, MaximumTextureSizeFollowsTheFeatureLevel)
{
    const std::pair<uint32_t, int32_t> cases[] = {{0x9100, 2048}, {0x9300, 4096}, {0xA100, 8192},
                                                  {0xB000, 16384}, {0xC000, 2048}};
    for (const auto& [level, size] : cases) {
        g_Display.featureLevel = level;
        Graphics::UpdateMaxTextureSize();
        EXPECT_EQ(Graphics::GetMaxTextureSize(), size) << std::hex << level;
    }
}

}  // namespace
