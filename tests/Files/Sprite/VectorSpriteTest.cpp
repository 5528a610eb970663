// Vector sprites: SWF and SVG data read from sprite records and ".vqs"
// files, drawn on the recording backing (shapes, colour transforms, masks,
// fringes, frame wrapping, vertex limits), and damaged payloads refused.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics/DrawTestSupport.h"
#include "Files/Run/RunnerState.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Support/FileTestSandbox.h"
#include "support/ConsoleCapture.h"
#include "support/PinGLDriver.h"
#include "tests/Files/Sprite/SpriteFrameFixture.h"
#include "tests/Files/Sprite/SpriteTestSupport.h"
#include "tools/datafile/VectorPayloadWriter.h"

namespace {

using drawtest::DrawFixture;

// A triangle subshape (x, y pairs) filled with fill style 0.
VectorSubShapeDescription Triangle(std::vector<float> xy)
{
    VectorSubShapeDescription s;
    s.vertices = std::move(xy);
    s.triangles = {0, 1, 2};
    return s;
}

VectorShapeDescription SolidShape(uint32_t colour, std::vector<VectorSubShapeDescription> subshapes)
{
    VectorShapeDescription shape;
    VectorStyleGroupDescription g;
    VectorFillDescription fill;
    fill.colour = colour;
    g.fills = {fill};
    g.subshapes = std::move(subshapes);
    shape.groups = {g};
    return shape;
}

SWFItemDescription ShapeItem(int32_t id, VectorShapeDescription shape)
{
    SWFItemDescription item;
    item.id = id;
    item.shape = std::move(shape);
    return item;
}

SWFObjectDescription Object(int32_t item, int32_t depth, int32_t clipDepth = 0)
{
    SWFObjectDescription o;
    o.item = item;
    o.depth = depth;
    o.clipDepth = clipDepth;
    return o;
}

// A red triangle over (0, 0), (200, 0), (0, 200) twentieths: 10 pixels.
SWFDescription OneTriangle()
{
    SWFDescription swf;
    swf.items = {ShapeItem(1, SolidShape(0xFF0000FFu, {Triangle({0, 0, 200, 0, 0, 200})}))};
    swf.bounds[1] = swf.bounds[3] = 200;
    swf.frames.resize(1);
    swf.frames[0].objects = {Object(0, 1)};
    return swf;
}

class VectorSpriteTest : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        g_SpriteCullOff = 1;
        m_index = Sprite_AddEmpty();
    }
    void TearDown() override
    {
        g_SpriteCullOff = 0;
        Sprite_FreeAll();
        PendingRoom = -1;
        g_QuitMessagePosted = false;
        DrawFixture::TearDown();
    }
    CSprite* S() { return Sprite_Get(m_index); }
    bool LoadSWF(const SWFDescription& swf, std::string* error = nullptr)
    {
        const std::vector<uint8_t> bytes = VectorPayload_BuildSWF(swf);
        return S()->LoadSWFData(bytes.data(), uint32_t(bytes.size()), 0, 0, false, error);
    }
    bool LoadSVG(const SVGDescription& svg)
    {
        const std::vector<uint8_t> bytes = VectorPayload_BuildSVG(svg);
        return S()->LoadSVGData(bytes.data(), uint32_t(bytes.size()), 0, 0, false);
    }
    // The flushed draws since the last call.
    std::vector<d3d11::DrawRecord> Records()
    {
        Graphics::Flush();
        std::vector<d3d11::DrawRecord> out = Recording()->draws;
        Recording()->Clear();
        return out;
    }
    static std::vector<rendertest::V16> V16(const d3d11::DrawRecord& d)
    {
        std::vector<rendertest::V16> v(d.vertices.size() / 16);
        std::memcpy(v.data(), d.vertices.data(), v.size() * 16);
        return v;
    }

    int32_t m_index = -1;
};

TEST_F(VectorSpriteTest, SwfShapeDrawsThroughTheFrameMatrixWithTheColourTransform)
{
    SWFDescription swf = OneTriangle();
    // Red halved, 16 added to blue.
    swf.frames[0].objects[0].multBGRA[2] = 128;
    swf.frames[0].objects[0].addBGRA[0] = 16;
    ASSERT_TRUE(LoadSWF(swf));
    EXPECT_EQ(S()->kind, SPRITE_KIND_SWF);
    EXPECT_EQ(S()->frameCount, 1);
    EXPECT_EQ(S()->width, 10);
    EXPECT_FLOAT_EQ(S()->bboxRight, 10.0f);
    S()->xorigin = 5;
    S()->Draw(0, 100, 50, 2, 1, 0, 0xFFFFFF, 1);
    const auto draws = Records();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexStride, 16u);
    const auto v = V16(draws[0]);
    ASSERT_EQ(v.size(), 3u);
    // x = (shape / 20 - origin) x 2 + 100.
    EXPECT_FLOAT_EQ(v[0].x, 90.0f);
    EXPECT_FLOAT_EQ(v[1].x, 110.0f);
    EXPECT_FLOAT_EQ(v[2].y, 60.0f);
    // Red 255 -> (128 x ((255 x 255) >> 8)) >> 8 = 127; blue 0 + 16; alpha 254.
    EXPECT_EQ(v[0].colour, 0xFE10007Fu);
}

TEST_F(VectorSpriteTest, ClipDepthMaskStencilsTheObjectsUpToItsDepth)
{
    SWFDescription swf = OneTriangle();
    swf.frames[0].objects = {Object(0, 2, 5), Object(0, 3), Object(0, 4), Object(0, 6)};
    ASSERT_TRUE(LoadSWF(swf));
    S()->DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const auto d = Records();
    ASSERT_EQ(d.size(), 4u);
    using d3d11::ComparisonFunc;
    using d3d11::StencilOp;
    // The mask writes stencil only.
    EXPECT_TRUE(d[0].depthStencil.StencilEnable);
    EXPECT_EQ(d[0].depthStencil.FrontFace.StencilPassOp, StencilOp::INCR);
    EXPECT_EQ(d[0].blend.RenderTarget[0].RenderTargetWriteMask, 0);
    // Depths 3 and 4 draw where the mask drew.
    EXPECT_EQ(d[1].vertices.size(), 6u * 16u);
    EXPECT_EQ(d[1].depthStencil.FrontFace.StencilFunc, ComparisonFunc::EQUAL);
    EXPECT_EQ(d[1].stencilRef, 1u);
    EXPECT_EQ(d[1].blend.RenderTarget[0].RenderTargetWriteMask, d3d11::COLOR_WRITE_ENABLE_ALL);
    // Retired before depth 6, which draws without a stencil test.
    EXPECT_EQ(d[2].depthStencil.FrontFace.StencilPassOp, StencilOp::DECR);
    EXPECT_FALSE(d[3].depthStencil.StencilEnable);
    // Every state is back.
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_STENCILENABLE), 0);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_COLORWRITEENABLE), 15);
}

TEST_F(VectorSpriteTest, NestedMasksRaiseTheStencilReference)
{
    SWFDescription swf = OneTriangle();
    swf.frames[0].objects = {Object(0, 1, 10), Object(0, 2), Object(0, 3, 10), Object(0, 4)};
    ASSERT_TRUE(LoadSWF(swf));
    S()->DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const auto d = Records();
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[1].stencilRef, 1u);
    EXPECT_EQ(d[3].stencilRef, 2u);
    EXPECT_EQ(d[3].depthStencil.FrontFace.StencilFunc, d3d11::ComparisonFunc::EQUAL);
    // Both masks are undone at the end.
    EXPECT_EQ(d.back().depthStencil.FrontFace.StencilPassOp, d3d11::StencilOp::DECR);
}

TEST_F(VectorSpriteTest, SubshapeOverTheVertexLimitIsSkippedAndTheNextDraws)
{
    for (const uint32_t count : {65536u, 65537u}) {
        std::vector<float> big(size_t(count) * 2, 0.0f);
        big[2] = 20, big[5] = 20;
        VectorSubShapeDescription large = Triangle(big);
        SWFDescription swf = OneTriangle();
        swf.items[0].shape =
            SolidShape(0xFFFFFFFFu, {large, Triangle({0, 0, 40, 0, 0, 40})});
        ASSERT_TRUE(LoadSWF(swf));
        ConsoleCapture console;
        S()->DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        const auto d = Records();
        size_t vertices = 0;
        for (const auto& r : d) vertices += r.vertices.size() / 16;
        EXPECT_EQ(vertices, count == 65536u ? 6u : 3u) << count;
        EXPECT_EQ(console.text().find("SWF/Vector subshape has too many verts!!") != std::string::npos,
                  count == 65537u);
    }
}

TEST_F(VectorSpriteTest, GradientColourInterpolatesBetweenStops)
{
    VectorFillStyle style;
    style.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    EXPECT_EQ(SWFGradient_ColourAt(style, 128), 0xFE7F7F7Fu);
    EXPECT_EQ(SWFGradient_ColourAt(style, -5), 0xFF000000u);
    EXPECT_EQ(SWFGradient_ColourAt(style, 999), 0xFFFFFFFFu);
    EXPECT_EQ(SWFGradient_ColourAt(VectorFillStyle{}, 10), 0u);
}

TEST_F(VectorSpriteTest, NegativeFrameWrapsToTheLast)
{
    SWFDescription swf = OneTriangle();
    swf.items.push_back(ShapeItem(2, SolidShape(0xFF00FF00u, {Triangle({0, 0, 20, 0, 0, 20})})));
    swf.frames.resize(3);
    swf.frames[0].objects = {Object(0, 1)};
    swf.frames[1].objects = {Object(0, 1)};
    swf.frames[2].objects = {Object(1, 1)};
    ASSERT_TRUE(LoadSWF(swf));
    EXPECT_EQ(S()->frameCount, 3);
    S()->DrawSWF(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const auto d = Records();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(V16(d[0])[0].colour & 0xFFFFFFu, 0x00FE00u);
}

TEST_F(VectorSpriteTest, FringeFadesToClearAndFollowsTheSvgSwitch)
{
    SVGDescription svg;
    VectorSubShapeDescription s = Triangle({0, 0, 10, 0, 0, 10});
    s.fillAAEdges = {0, 1};
    s.fillAAPoints = {0, -1, 0, -1, 0, 0};
    svg.shape = SolidShape(0xFFFFFFFFu, {s});
    svg.shape.bounds[1] = svg.shape.bounds[3] = 10;
    ASSERT_TRUE(LoadSVG(svg));
    EXPECT_EQ(S()->kind, SPRITE_KIND_SVG);
    EXPECT_EQ(S()->width, 10);
    // The SWF switch does not reach SVG sprites.
    g_DrawState.swfAAEnabled = true;
    S()->DrawSVG(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    auto d = Records();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertices.size() / 16, 3u);
    g_DrawState.svgAAEnabled = true;
    S()->DrawSVG(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    d = Records();
    ASSERT_EQ(d.size(), 1u);
    const auto v = V16(d[0]);
    ASSERT_EQ(v.size(), 9u);
    // Inner a, inner b, fringe a: the fringe point lies outside (y < 0), clear.
    // SVG multipliers are 255: (255 x ((255 x 255) >> 8)) >> 8 = 253.
    EXPECT_EQ(v[0].colour >> 24, 253u);
    EXPECT_LT(v[2].y, 0.0f);
    EXPECT_EQ(v[2].colour >> 24, 0u);
    // Level 0 makes the fringe zero width.
    g_DrawState.svgAALevel = 0.0f;
    S()->DrawSVG(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    d = Records();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(V16(d[0])[2].y, 0.0f);
}

TEST_F(VectorSpriteTest, RecordsLoadAndDamagedRecordsFailNamingTheChunk)
{
    SpriteDescription good;
    good.kind = 1;
    good.vectorFormat = 8;
    good.pages = {};
    good.width = 77;
    good.payload = VectorPayload_BuildSWF(OneTriangle());
    SpriteChunk chunk;
    chunk.sprites = {good};
    DataFileWriter writer;
    std::vector<uint8_t> image = spritetest::BuildFile(writer, chunk);
    ASSERT_TRUE(spritetest::LoadSprites(image));
    const CSprite* s = Sprite_Get(0);
    EXPECT_EQ(s->kind, SPRITE_KIND_SWF);
    EXPECT_EQ(s->frameCount, 1);
    // No masks: the width comes from the timeline's bounds.
    EXPECT_EQ(s->width, 10);
    ASSERT_NE(s->vector, nullptr);
    EXPECT_EQ(s->vector->items.size(), 1u);
    Sprite_FreeAll();

    // An object naming an item that does not exist.
    SWFDescription bad = OneTriangle();
    bad.frames[0].objects[0].item = 3;
    SpriteDescription damaged = good;
    damaged.payload = VectorPayload_BuildSWF(bad);
    chunk.sprites = {damaged};
    DataFileWriter writer2;
    image = spritetest::BuildFile(writer2, chunk);
    EXPECT_FALSE(spritetest::LoadSprites(image));
    EXPECT_EQ(GameData_LoadError().rfind("chunk SPRT", 0), 0u) << GameData_LoadError();
}

TEST_F(VectorSpriteTest, VqsFileAddsAKindOneSpriteAndABadOneAddsNothing)
{
    FileTestSandbox sandbox;
    const std::vector<uint8_t> bytes = VectorPayload_BuildSWF(OneTriangle());
    FileTestSandbox::Write(sandbox.save + "ship.VQS", std::string(bytes.begin(), bytes.end()));
    FileTestSandbox::Write(sandbox.save + "bad.vqs", std::string(bytes.begin(), bytes.begin() + 40));
    const int32_t index = Sprite_Add("ship.VQS", 1, false, false, false, 3, 4, false);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Get(index);
    EXPECT_EQ(s->kind, SPRITE_KIND_SWF);
    EXPECT_EQ(s->xorigin, 3);
    EXPECT_EQ(s->yorigin, 4);
    EXPECT_FLOAT_EQ(s->bboxBottom, 10.0f);
    // The farthest corner (10, 10) from the origin (3, 4).
    EXPECT_EQ(s->cullRadius, 10);
    const int32_t slots = Sprite_SlotCount();
    EXPECT_EQ(Sprite_Add("bad.vqs", 1, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_SlotCount(), slots);
}

// Each case damages one count, length or index of a valid payload; the load
// fails with a reason and reads nothing out of bounds (AddressSanitizer).
TEST_F(VectorSpriteTest, CorruptedPayloadsFailCleanly)
{
    SWFDescription base = OneTriangle();
    VectorSubShapeDescription& sub = base.items[0].shape.groups[0].subshapes[0];
    sub.lineColour = 0;
    base.items[0].shape.groups[0].lineColours = {0xFF000000u};
    sub.lineVertices = {0, 0, 1, 0, 0, 1};
    sub.lineTriangles = {0, 1, 2};
    sub.fillAAEdges = {0, 1};
    sub.fillAAPoints = {0, 0, 0, 0, 0, 0};
    base.masks = {{0x85, 0x02}};
    base.width = base.height = 12;
    ASSERT_TRUE(LoadSWF(base));
    // With masks the size words hold; the run-length mask covers the box:
    // six set pixels, then clear ones.
    EXPECT_EQ(S()->width, 12);
    const SpriteMask mask = S()->GetMask(0);
    ASSERT_TRUE(mask.present);
    EXPECT_TRUE(mask.Bit(5, 0));
    EXPECT_FALSE(mask.Bit(6, 0));

    struct Case {
        const char* name;
        std::function<void(SWFDescription&)> damage;
    };
    auto subshape = [](SWFDescription& d) -> VectorSubShapeDescription& {
        return d.items[0].shape.groups[0].subshapes[0];
    };
    const std::vector<Case> cases = {
        {"triangle index past the vertices", [&](SWFDescription& d) { subshape(d).triangles[2] = 3; }},
        {"vertex count past the data", [&](SWFDescription& d) { subshape(d).vertexCountOverride = 0x40000000; }},
        {"fill style past the group", [&](SWFDescription& d) { subshape(d).fillStyle = 1; }},
        {"line colour past the group", [&](SWFDescription& d) { subshape(d).lineColour = 2; }},
        {"line triangle past the line vertices", [&](SWFDescription& d) { subshape(d).lineTriangles[0] = 7; }},
        {"fringe edge past the points", [&](SWFDescription& d) { subshape(d).fillAAEdges[1] = 3; }},
        {"fewer colours than vertices", [&](SWFDescription& d) { subshape(d).colours = {1, 2}; }},
        {"object item past the items", [&](SWFDescription& d) { d.frames[0].objects[0].item = 1; }},
        {"negative object item", [&](SWFDescription& d) { d.frames[0].objects[0].item = -1; }},
        {"gradient entry past the entries", [&](SWFDescription& d) {
             VectorFillDescription g;
             g.type = 2;
             g.entryIndex = 0;
             d.items[0].shape.groups[0].fills.push_back(g);
         }},
        {"bitmap entry past the entries", [&](SWFDescription& d) {
             SWFItemDescription b;
             b.type = 2;
             b.entryIndex = 4;
             d.items.push_back(b);
         }},
    };
    for (const Case& c : cases) {
        SWFDescription d = base;
        c.damage(d);
        std::string error;
        EXPECT_FALSE(LoadSWF(d, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(S()->vector, nullptr) << c.name;
    }
    // Every cut of the payload short of its end fails, as does a huge count.
    const std::vector<uint8_t> bytes = VectorPayload_BuildSWF(base);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(S()->LoadSWFData(cut.data(), uint32_t(n), 0, 0, false)) << n;
    }
    std::vector<uint8_t> huge = bytes;
    huge[8] = huge[9] = huge[10] = 0xFF;  // the item count
    EXPECT_FALSE(S()->LoadSWFData(huge.data(), uint32_t(huge.size()), 0, 0, false));
}

TEST_F(VectorSpriteTest, OwnBitmapsDecodeAndBitmapFillsSampleThem)
{
    // A 2 x 1 bitmap of format 6 (bytes B G R A) filling a triangle.
    SWFDescription swf;
    swf.formatVersion = 7;
    SWFItemDescription bitmap;
    bitmap.type = 2;
    bitmap.id = 9;
    bitmap.format = 6;
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.image = {0, 0, 255, 255, 255, 0, 0, 255};
    VectorShapeDescription shape = SolidShape(0, {Triangle({0, 0, 2, 0, 0, 1})});
    shape.groups[0].fills[0].type = 3;
    shape.groups[0].fills[0].bitmapId = 9;
    swf.items = {bitmap, ShapeItem(1, shape)};
    swf.frames.resize(1);
    swf.frames[0].objects = {Object(1, 1)};
    ASSERT_TRUE(LoadSWF(swf));
    const SWFItem& item = S()->vector->items[0];
    ASSERT_GE(item.texture, 0);
    EXPECT_EQ(item.width, 2);
    EXPECT_EQ(S()->vector->items[1].shape.groups[0].fills[0].itemIndex, 0);
    S()->DrawSWF(0, 0, 0, 0, 0, 20, 20, 0, 0xFFFFFF, 1);
    const auto d = Records();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertexStride, 24u);
    std::vector<rendertest::V24> v(3);
    std::memcpy(v.data(), d[0].vertices.data(), 72);
    // Bitmap pixels over the bitmap's width: (2, 0) -> u 1.
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    // Repeat address mode for bitmap kind 0, restored after the draw.
    EXPECT_EQ(d[0].samplerDescs[0].AddressU, d3d11::TextureAddressMode::WRAP);
}


class VectorFrameTest : public spritetest::SpriteFrameFixture {};

// A square of `size` twentieths at the origin, two triangles.
VectorSubShapeDescription Square(float size)
{
    VectorSubShapeDescription s;
    s.vertices = {0, 0, size, 0, size, size, 0, size};
    s.triangles = {0, 1, 2, 0, 2, 3};
    return s;
}

TEST_F(VectorFrameTest, ShapeReadsBackWhereTheFrameMatrixPutsIt)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(g_Display.device, nullptr);
    g_DrawState = DrawStateRecord{};
    DrawState_StartUp();
    SetDrawDepth(0.0f);
    // A 20-pixel red square placed by its object matrix 10 pixels right.
    SWFDescription swf;
    swf.items = {ShapeItem(1, SolidShape(0xFF0000FFu, {Square(400)}))};
    swf.bounds[1] = swf.bounds[3] = 600;
    swf.frames.resize(1);
    swf.frames[0].objects = {Object(0, 1)};
    swf.frames[0].objects[0].matrix[2] = 200;
    const std::vector<uint8_t> bytes = VectorPayload_BuildSWF(swf);
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    ASSERT_TRUE(s->LoadSWFData(bytes.data(), uint32_t(bytes.size()), 0, 0, false));
    g_SpriteCullOff = 1;
    EXPECT_TRUE(Graphics::BeginFrame());
    Graphics::SetViewport(0, 0, 64, 64);
    Graphics::Clear(0xFFFFFFFFu, 1.0f, 0, 7);
    // Scaled by 2 about the origin at (4, 4): the square covers 24..64 x 4..44.
    s->Draw(0, 4, 4, 2, 2, 0, 0xFFFFFF, 1);
    Graphics::EndScene();
    Graphics::BlitFrameTarget();
    const std::vector<uint32_t> f = Read(Graphics::GetFrameTarget()->resources->texture);
    ASSERT_EQ(f.size(), 64u * 64u);
    auto red = [&](int32_t x, int32_t y) {
        const uint32_t c = f[size_t(y) * 64 + size_t(x)];
        return (c & 0xFFu) > 240u && ((c >> 8) & 0xFFu) < 8u;
    };
    EXPECT_TRUE(red(25, 5));
    EXPECT_TRUE(red(60, 40));
    EXPECT_FALSE(red(22, 20));
    EXPECT_FALSE(red(40, 46));
}

}  // namespace
