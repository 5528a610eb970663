// A textured triangle list written through the direct entries, drawn on
// OpenGL under the offscreen driver: submitted, frozen, and after a forced
// device reset, the frame shows the same pixels.
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Graphics/GameWindowGLSupport.h"

namespace {

class VertexBufferGLTest : public rendertest::GameWindowGLFixture {
protected:
    void SetUp() override
    {
        GameWindowGLFixture::SetUp();
        Vertex_ResetForTests();
    }
    void TearDown() override
    {
        Vertex_ResetForTests();
        GameWindowGLFixture::TearDown();
    }
};

TEST_F(VertexBufferGLTest, ATexturedListLooksTheSameSubmittedFrozenAndAfterADeviceReset)
{
    // A 2 x 2 texture: red, green / blue, yellow.
    const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
    const int32_t texture = Texture_CreateFromPixels(2, 2, pixels, sizeof pixels, 6);
    ASSERT_GE(texture, 0);

    // The checking built-ins build the format; compiled code writes through the direct entries.
    Graphics_RegisterBuiltins();
    VertexFormat_RegisterBuiltins();
    LocalValue r;
    drawtest::CallBuiltin(r.v, "vertex_format_begin", nullptr, 0);
    drawtest::CallBuiltin(r.v, "vertex_format_add_position", nullptr, 0);
    drawtest::CallBuiltin(r.v, "vertex_format_add_colour", nullptr, 0);
    drawtest::CallBuiltin(r.v, "vertex_format_add_texcoord", nullptr, 0);
    drawtest::CallBuiltin(r.v, "vertex_format_end", nullptr, 0);
    const int32_t format = int32_t(uint32_t(r.v.bits));
    const int32_t buffer = VertexBuffer_Create(256);
    VertexBegin(buffer, format);
    // Two triangles covering (8, 8) to (40, 40), texture coordinates over the whole texture.
    const float quad[6][4] = {{8, 8, 0, 0}, {40, 8, 1, 0}, {40, 40, 1, 1}, {40, 40, 1, 1}, {8, 40, 0, 1}, {8, 8, 0, 0}};
    for (const auto& v : quad) {
        VertexPosition(buffer, v[0], v[1]);
        VertexColour(buffer, 0xFFFFFF, 1.0f);
        VertexTexcoord(buffer, v[2], v[3]);
    }
    VertexEnd(buffer);

    VertexSubmit(buffer, 4, texture, 0, -1);
    const std::vector<uint32_t> submitted = Frame();
    ASSERT_EQ(submitted.size(), 64u * 64u);
    auto at = [](const std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[size_t(y) * 64 + size_t(x)]; };
    EXPECT_EQ(at(submitted, 12, 12), pixels[0]);
    EXPECT_EQ(at(submitted, 36, 12), pixels[1]);
    EXPECT_EQ(at(submitted, 12, 36), pixels[2]);
    EXPECT_EQ(at(submitted, 36, 36), pixels[3]);
    EXPECT_EQ(at(submitted, 50, 50), kWhite);

    ASSERT_EQ(VertexBuffer_Freeze(VertexBuffer_Get(buffer)), 0);
    ClearFrame();
    VertexSubmit(buffer, 4, texture, 0, -1);
    EXPECT_EQ(Frame(), submitted);

    // A reset between frames, as the main loop meets it.
    Graphics::EndScene();
    Graphics::RecoverDevice();
    ASSERT_NE(g_Display.device, nullptr);
    ASSERT_TRUE(Graphics::BeginFrame());
    ClearFrame();
    VertexSubmit(buffer, 4, texture, 0, -1);
    EXPECT_EQ(Frame(), submitted);
}

}  // namespace
