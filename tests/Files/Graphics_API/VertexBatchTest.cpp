// The vertex batch on the recording backing: what becomes one draw, how fans
// are expanded, how the vertex ring grows and is reused, and the states and
// constant buffers each draw carries.
#include <cstring>
#include <vector>

#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/RendererTestSupport.h"

namespace {

using rendertest::RendererFixture;
using rendertest::V16;

class VertexBatchTest : public RendererFixture {};

TEST_F(VertexBatchTest, SameKeyRequestsShareOneDrawAndAStateChangeSplitsThem)
{
    ASSERT_TRUE(Start());
    // A batch extends only within the scratch block, which grows on a new
    // batch: the first reservations of a process each start their own.
    Colour(4, 3);
    Colour(4, 3);
    Graphics::Flush();
    Recording()->Clear();

    ASSERT_NE(Colour(4, 3), nullptr);
    ASSERT_NE(Colour(4, 3), nullptr);
    Graphics::Flush();
    ASSERT_EQ(Draws(), 1u);
    EXPECT_EQ(Recording()->draws[0].vertexCount, 6u);

    Recording()->Clear();
    Colour(4, 3);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    Colour(4, 3);
    Graphics::Flush();
    ASSERT_EQ(Draws(), 2u);
    EXPECT_TRUE(Recording()->draws[0].blend.RenderTarget[0].BlendEnable);
    EXPECT_FALSE(Recording()->draws[1].blend.RenderTarget[0].BlendEnable);

    // A state set and set back before the next reservation changes nothing.
    Recording()->Clear();
    Colour(4, 3);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    EXPECT_EQ(RenderStateManager::AnyDirty(), 0u);
    Colour(4, 3);
    Graphics::Flush();
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(VertexBatchTest, FansBecomeTriangleListsAndStripsNeverMerge)
{
    ASSERT_TRUE(Start());
    V16* fan = Colour(6, 5);
    ASSERT_NE(fan, nullptr);
    for (int32_t i = 0; i < 5; ++i) fan[i] = V16{float(i), 0, 0, 0xFF000000u};
    Graphics::Flush();
    ASSERT_EQ(Draws(), 1u);
    const d3d11::DrawRecord& draw = Recording()->draws[0];
    EXPECT_EQ(draw.topology, d3d11::PrimitiveTopology::TRIANGLELIST);
    ASSERT_EQ(draw.vertexCount, 9u);
    ASSERT_EQ(draw.vertices.size(), 9u * 16u);
    const int32_t expected[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int32_t i = 0; i < 9; ++i) {
        float x;
        std::memcpy(&x, draw.vertices.data() + i * 16, 4);
        EXPECT_EQ(x, float(expected[i])) << "vertex " << i;
    }

    Recording()->Clear();
    Colour(5, 4);
    Colour(5, 4);
    Colour(6, 2);  // a fan of two draws nothing
    Graphics::Flush();
    ASSERT_EQ(Draws(), 2u);
    EXPECT_EQ(Recording()->draws[0].topology, d3d11::PrimitiveTopology::TRIANGLESTRIP);
}

TEST_F(VertexBatchTest, RingRecordsFitLargeBatchesAndAreReusedOnlyInALaterFrame)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(Graphics::AllocVerts(4, nullptr, 36, 70000), nullptr);
    Graphics::Flush();
    uint32_t largest = 0;
    for (GPUVertexBuffer* r = g_VertexRing.head; r; r = r->next) largest = std::max(largest, r->size);
    EXPECT_EQ(largest, 70000u * 36u);

    VertexBuilder_EndFrame();
    Graphics::Flush();
    VertexBuilder_Release();
    VertexBuilder_Create();
    // 20000 24-byte vertices fill most of a 0x90000-byte record: a second in
    // the same frame needs a new record; the next frame reuses the first.
    auto batch = [] {
        Graphics::AllocVerts(4, nullptr, 24, 20000);
        Graphics::Flush();
    };
    batch();
    batch();
    EXPECT_EQ(g_VertexRing.count, 2u);
    EXPECT_NE(g_VertexRing.current, g_VertexRing.head);
    VertexBuilder_EndFrame();
    Recording()->Clear();
    batch();
    EXPECT_EQ(g_VertexRing.count, 2u);
    EXPECT_EQ(g_VertexRing.current, g_VertexRing.head);
    EXPECT_EQ(CountCalls("Map(#" + std::to_string(g_VertexRing.head->buffer->GetId()) + ", 0, WRITE_DISCARD"), 1);
}

TEST_F(VertexBatchTest, AnUnknownCustomFormatReservesNothing)
{
    ASSERT_TRUE(Start());
    Colour(4, 3);
    EXPECT_EQ(Graphics::AllocVerts(4, nullptr, 0x1000005u, 3), nullptr);
    EXPECT_NE(m_console.text().find("Invalid vertex format: 0x1000005\n"), std::string::npos);
    Graphics::Flush();
    EXPECT_EQ(Draws(), 1u);  // the earlier batch, nothing of the refused one
    EXPECT_EQ(g_Batch.prim, -1);
}

TEST_F(VertexBatchTest, DrawsCarryTheMappedStatesAndConstantBuffers)
{
    ASSERT_TRUE(Start());
    RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, 3);  // source colour on alpha: source alpha
    RenderStateManager::SetRenderState(RS_DESTBLEND, 12);     // no such factor: zero
    RenderStateManager::SetRenderState(RS_BLENDOP, 1);
    RenderStateManager::SetRenderState(RS_CULLMODE, 2);
    RenderStateManager::SetRenderState(RS_STENCILENABLE, 1);
    RenderStateManager::SetRenderState(RS_STENCILPASS, 3);
    RenderStateManager::SetRenderState(RS_STENCILFUNC, 9);
    RenderStateManager::SetRenderState(RS_FOGENABLE, 1);
    RenderStateManager::SetRenderState(RS_FOGCOLOR, 0x00FF8000);
    float start = 5.0f;
    int32_t bits;
    std::memcpy(&bits, &start, 4);
    RenderStateManager::SetRenderState(RS_FOGSTART, bits);
    RenderStateManager::SetRenderState(RS_FOGEND, bits);
    Colour(4, 3);
    Graphics::Flush();
    ASSERT_EQ(Draws(), 1u);
    const d3d11::DrawRecord& d = Recording()->draws[0];
    const d3d11::RenderTargetBlendDesc& b = d.blend.RenderTarget[0];
    EXPECT_EQ(b.SrcBlendAlpha, d3d11::Blend::SRC_ALPHA);
    EXPECT_EQ(b.DestBlend, d3d11::Blend::ZERO);
    EXPECT_EQ(b.BlendOp, d3d11::BlendOp::REV_SUBTRACT);
    EXPECT_EQ(d.rasterizer.CullMode, d3d11::CullMode::BACK);
    EXPECT_TRUE(d.rasterizer.ScissorEnable);
    EXPECT_TRUE(d.depthStencil.StencilEnable);
    EXPECT_EQ(d.depthStencil.FrontFace.StencilPassOp, d3d11::StencilOp::REPLACE);
    EXPECT_EQ(d.depthStencil.BackFace.StencilFunc, d3d11::ComparisonFunc::ALWAYS);

    ASSERT_EQ(d.vsConstants[1].size(), 16u);
    float rcp;
    std::memcpy(&rcp, d.vsConstants[1].data() + 12, 4);
    EXPECT_EQ(rcp, 1.0f);  // fog end equal to fog start
    ASSERT_EQ(d.psConstants[0].size(), 32u);
    float fog[3];
    std::memcpy(fog, d.psConstants[0].data() + 4, 12);
    EXPECT_FLOAT_EQ(fog[0], 0.0f);
    EXPECT_FLOAT_EQ(fog[1], 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(fog[2], 1.0f);
    ASSERT_EQ(d.vsConstants[0].size(), 192u);
    float wvp[16];
    std::memcpy(wvp, d.vsConstants[0].data() + 128, 64);
    EXPECT_EQ(std::memcmp(wvp, Graphics::GetMatrixSlot(MATRIX_WVP), 64), 0);
}

TEST_F(VertexBatchTest, SamplersOfEmptyStagesWaitForATexture)
{
    ASSERT_TRUE(Start());
    Graphics::ResetTextureStages();
    StateManager::DirtyFlags() &= ~SM_DIRTY_SAMPLERS;
    RenderStateManager::SetSamplerState(3, SS_ADDRESSU, 0);
    Colour(4, 3);
    Graphics::Flush();
    EXPECT_EQ(StateManager::DirtyFlags() & (0x10u << 3), 0u);
    EXPECT_EQ(StateManager::Desc().addressU[3], 0);
    GPUTexture* t = Graphics::CreateTexture(4, 4, 0, 0, 6);
    Graphics::SetTexture(3, t);
    EXPECT_NE(StateManager::DirtyFlags() & (0x10u << 3), 0u);
    Colour(4, 3);
    Graphics::Flush();
    EXPECT_EQ(Recording()->draws.back().samplerDescs[3].AddressU, d3d11::TextureAddressMode::WRAP);
    Graphics::FreeTexture(t);
}

TEST_F(VertexBatchTest, APartialViewportClearIsAQuadThatLeavesTheStatesAlone)
{
    ASSERT_TRUE(Start());
    Graphics::BeginFrame();
    Graphics::SetViewport(8, 8, 16, 16);
    const DeviceStateDesc before = StateManager::Desc();
    Graphics::Clear(0xFF0000FFu, 1.0f, 0, 1);
    ASSERT_EQ(Draws(), 1u);
    const d3d11::DrawRecord& d = Recording()->draws[0];
    EXPECT_EQ(d.topology, d3d11::PrimitiveTopology::TRIANGLESTRIP);
    EXPECT_FALSE(d.blend.RenderTarget[0].BlendEnable);
    EXPECT_EQ(d.blend.RenderTarget[0].RenderTargetWriteMask, 15);
    EXPECT_FALSE(d.depthStencil.DepthEnable);
    ASSERT_EQ(d.viewports.size(), 1u);
    EXPECT_EQ(d.viewports[0].Width, 16.0f);
    EXPECT_EQ(std::memcmp(&before, &StateManager::Desc(), sizeof before), 0);

    // The whole target: a direct clear, no draw.
    Recording()->Clear();
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFF0000FFu, 1.0f, 0, 7);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(CountCalls("ClearRenderTargetView"), 1);
    Graphics::EndFrame(false);
}

}  // namespace

// Quads go as four vertices drawn through the shared index buffer; mixed with
// triangles of the same key they still make one draw, as six vertices each.
TEST_F(VertexBatchTest, QuadsDrawIndexedAndShareADrawWithTrianglesOfTheSameKey)
{
    ASSERT_TRUE(Start());
    // Corner c of quad q at x = 10 q + c; triangle vertices at 100 and up.
    int32_t quads = 0, triangles = 0;
    auto quad = [&] {
        TexturedVertex* v = Graphics::AllocQuads(nullptr, 1);
        ASSERT_NE(v, nullptr);
        for (int32_t c = 0; c < 4; ++c) v[c] = TexturedVertex{0, 0, 0xFFFFFFFFu, float(10 * quads + c), 0, 0};
        ++quads;
    };
    auto triangle = [&] {
        auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(4, nullptr, 24, 3));
        ASSERT_NE(v, nullptr);
        for (int32_t i = 0; i < 3; ++i) v[i] = TexturedVertex{0, 0, 0xFFFFFFFFu, float(100 + triangles++), 0, 0};
    };
    auto xs = [](const d3d11::DrawRecord& d) {
        std::vector<float> out(d.vertices.size() / 24);
        for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], d.vertices.data() + i * 24 + 12, 4);
        return out;
    };
    // The scratch block grows on the first batches of a process.
    quad();
    triangle();
    Graphics::AllocVerts(4, nullptr, 24, 60);
    Graphics::Flush();

    struct Case {
        const char* name;
        std::vector<char> steps;  // q: a quad, t: a triangle
        bool indexed;
        std::vector<float> x;
    };
    const Case cases[] = {
        {"quads alone", {'q', 'q'}, true, {0, 1, 2, 2, 3, 0, 10, 11, 12, 12, 13, 10}},
        {"triangles after a quad", {'q', 't', 'q'}, false, {0, 1, 2, 2, 3, 0, 100, 101, 102, 10, 11, 12, 12, 13, 10}},
        {"a quad after triangles", {'t', 'q', 't'}, false, {100, 101, 102, 0, 1, 2, 2, 3, 0, 103, 104, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quads = triangles = 0;
        Recording()->Clear();
        for (char step : c.steps) step == 'q' ? quad() : triangle();
        Graphics::Flush();
        ASSERT_EQ(Draws(), 1u);
        const d3d11::DrawRecord& d = Recording()->draws[0];
        EXPECT_EQ(d.indexed, c.indexed);
        EXPECT_EQ(d.topology, d3d11::PrimitiveTopology::TRIANGLELIST);
        EXPECT_EQ(d.vertexCount, c.x.size());
        EXPECT_EQ(xs(d), c.x);
    }
}

// A scratch block grown for small vertices holds fewer large ones: the batch
// of the larger format extends only as far as the block reaches.
TEST_F(VertexBatchTest, ABatchOfALargerFormatStaysWithinTheScratchBlock)
{
    ASSERT_TRUE(Start());
    Graphics::AllocVerts(4, nullptr, 16, 64);
    Graphics::Flush();
    // As many large vertices as the block holds small ones.
    const uint32_t requests = g_Batch.scratchBytes / 16 / 3 + 1;
    Recording()->Clear();
    for (uint32_t i = 0; i < requests; ++i) {
        void* v = Graphics::AllocVerts(4, nullptr, 36, 3);
        ASSERT_NE(v, nullptr);
        std::memset(v, 0, 3 * 36);
    }
    Graphics::Flush();
    uint32_t drawn = 0;
    for (const d3d11::DrawRecord& d : Recording()->draws) drawn += d.vertexCount;
    EXPECT_EQ(drawn, requests * 3);
    EXPECT_GT(Draws(), 1u);
}

// Quads of one texture are one draw however many there are (past what 16-bit
// indices reach); another texture still starts a draw of its own.
TEST_F(VertexBatchTest, QuadsOfOneTextureAreOneDrawPastTheReachOfShortIndices)
{
    ASSERT_TRUE(Start());
    const uint32_t pixel = 0xFF00FF00u;
    GPUTexture* other = Graphics::CreateTextureFromPixels(&pixel, 4, 1, 1, nullptr, 6);
    ASSERT_NE(other, nullptr);
    constexpr uint32_t kQuads = 20000;  // 80,000 vertices
    Recording()->Clear();
    for (uint32_t q = 0; q < kQuads; ++q) {
        TexturedVertex* v = Graphics::AllocQuads(nullptr, 1);
        ASSERT_NE(v, nullptr);
        for (uint32_t c = 0; c < 4; ++c) v[c] = TexturedVertex{0, 0, 0xFFFFFFFFu, float(q * 4 + c), 0, 0};
    }
    TexturedVertex* last = Graphics::AllocQuads(other, 1);
    ASSERT_NE(last, nullptr);
    for (uint32_t c = 0; c < 4; ++c) last[c] = TexturedVertex{0, 0, 0xFFFFFFFFu, -1.0f, 0, 0};
    Graphics::Flush();

    ASSERT_EQ(Draws(), 2u);
    const d3d11::DrawRecord& d = Recording()->draws[0];
    EXPECT_TRUE(d.indexed);
    ASSERT_EQ(d.vertexCount, kQuads * 6);
    ASSERT_EQ(d.vertices.size(), size_t(kQuads) * 6 * 24);
    constexpr uint32_t kCorners[6] = {0, 1, 2, 2, 3, 0};
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < kQuads * 6; ++i) {
        float x;
        std::memcpy(&x, d.vertices.data() + size_t(i) * 24 + 12, 4);
        if (x != float(i / 6 * 4 + kCorners[i % 6])) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Recording()->draws[1].vertexCount, 6u);
}
