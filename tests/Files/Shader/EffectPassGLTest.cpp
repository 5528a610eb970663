// Layer effect passes on OpenGL under the offscreen driver, run through the
// layer drawing's effect hook and read back as pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics/GameWindowGLSupport.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics_API/GreyShaderGlsl.h"
#include "Files/Room/Room_Frame.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Shader/EffectsManagerTestSupport.h"

namespace {

using namespace effectstest;

using greyglsl::kGreyPixel;
using greyglsl::kGreyVertex;

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;

class EffectPassGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        world.Start();
        ShaderChunk chunk;
        ShaderDescription grey;
        grey.name = "_filter_grey_shader";
        grey.vertex = MakeTexturedVertexReflection();
        grey.pixel = MakeTexturedPixelReflection("u_tint");  // left at 0: plain grey
        grey.vertexBytecode = d3d11::BuildShaderBytecode(*grey.vertex);
        grey.pixelBytecode = d3d11::BuildShaderBytecode(*grey.pixel);
        grey.vertexGlsl = kGreyVertex;
        grey.pixelGlsl = kGreyPixel;
        chunk.shaders.push_back(grey);
        ShaderDescription plain = grey;  // the same programs without GLSL
        plain.name = "_filter_plain_shader";
        plain.vertexGlsl.reset();
        plain.pixelGlsl.reset();
        chunk.shaders.push_back(plain);
        file = std::make_unique<ShaderFile>(chunk);
        ASSERT_TRUE(file->ok);
        room = world.NewRoom();
        layer = CRoom_CreateLayer(room, 0, "filter_grey", LAYER_TYPE_ROOM);
        surface = Surface_Create(64, 64, -1, SURFACE_RGBA8UNORM);
        ASSERT_GE(surface, 0);
        ASSERT_TRUE(Surface_PushTarget(0, surface, -1));
    }
    void TearDown() override
    {
        while (Surface_StackCount() > 0) Surface_PopTarget();
        if (!IsSkipped()) world.Stop();
        GameWindowGLFixture::TearDown();
    }
    void UseEffect(const char* type, int32_t singleLayer)
    {
        EffectInstance* fx = g_EffectsManager.CreateEffect(type);
        ASSERT_NE(fx, nullptr);
        LocalValue value;
        RValue_InitObject(&value.v, fx);
        CLayer::SetEffect(layer, &value.v);
        LocalValue flag;
        RValue_InitReal(&flag.v, singleLayer);
        fx->scriptObject->SetPropertyValue(kSingleLayerMember, &flag.v, 0);
    }
    // A red rectangle in room space (the surface shows the room 1:1).
    static void RedRect(float x0, float y0, float x1, float y1)
    {
        auto* q = static_cast<rendertest::V24*>(Graphics::AllocVerts(4, Graphics::GetWhiteTexture(), 24, 6));
        q[0] = rendertest::V24{0, 0, kRed, x0, y0, 0};
        q[1] = rendertest::V24{1, 0, kRed, x1, y0, 0};
        q[2] = rendertest::V24{0, 1, kRed, x0, y1, 0};
        q[3] = rendertest::V24{1, 0, kRed, x1, y0, 0};
        q[4] = rendertest::V24{1, 1, kRed, x1, y1, 0};
        q[5] = rendertest::V24{0, 1, kRed, x0, y1, 0};
    }
    std::vector<uint32_t> Pixels()
    {
        Graphics::Flush();
        std::vector<uint32_t> out(64 * 64);
        uint8_t* p = GR_Surface_Screenshot_Part(surface, 0, 0, 64, 64);
        if (p == nullptr) return {};
        std::memcpy(out.data(), p, out.size() * 4);
        MemoryManager_Free(p);
        return out;
    }

    EffectsWorld world;
    std::unique_ptr<ShaderFile> file;
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    int32_t surface = -1;
};

TEST_F(EffectPassGLTest, AFullScreenFilterRunsTheTargetThroughItsGlslProgram)
{
    UseEffect("_filter_grey", 0);
    DrawClearAlpha(0x0000FF, 1.0f);  // red
    Layer_CallEffectHook(layer, "layer_end", 8, 0);
    const std::vector<uint32_t> px = Pixels();
    ASSERT_EQ(px.size(), 64u * 64u);
    for (uint32_t p : {px[0], px[32 * 64 + 32], px[63 * 64 + 63]}) {
        const int32_t r = int32_t(p & 0xFF), g = int32_t((p >> 8) & 0xFF), b = int32_t((p >> 16) & 0xFF);
        EXPECT_NEAR(r, 76, 2);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
    }
    EXPECT_EQ(Surface_GetTarget(), surface);

    // Outside the draw event the hook's pass does nothing.
    DrawClearAlpha(0x0000FF, 1.0f);
    Layer_CallEffectHook(layer, "layer_end", 8, 64);
    EXPECT_EQ(Pixels()[32 * 64 + 32], kRed);
}

TEST_F(EffectPassGLTest, ASingleLayerFilterWithoutGlslLeavesThePictureUnchanged)
{
    UseEffect("_filter_plain", 1);
    DrawClearAlpha(0xFF0000, 1.0f);  // blue
    Layer_CallEffectHook(layer, "layer_begin", 8, 0);
    EXPECT_NE(Surface_GetTarget(), surface);
    RedRect(0, 0, 32, 32);  // the top-left quarter
    Layer_CallEffectHook(layer, "layer_end", 8, 0);
    EXPECT_EQ(Surface_GetTarget(), surface);
    const std::vector<uint32_t> px = Pixels();
    ASSERT_EQ(px.size(), 64u * 64u);
    EXPECT_EQ(px[8 * 64 + 8], kRed);
    EXPECT_EQ(px[8 * 64 + 48], kBlue);
    EXPECT_EQ(px[48 * 64 + 8], kBlue);
    EXPECT_EQ(px[48 * 64 + 48], kBlue);
}

}  // namespace
