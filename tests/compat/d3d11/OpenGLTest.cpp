// What the OpenGL backing absorbs: Direct3D's winding and culling, viewport
// and scissor rectangles from the top left, compressed textures, multisample
// resolves, the built-in programs' fog, alpha test and lighting, and the
// standard behaviour for programs that cannot run here.
#include <SDL2/SDL.h>

#include "compat/d3d11/gl_functions.h"
#include "compat/d3d11/internal.h"
#include "tests/compat/d3d11/D3D11TestSupport.h"

namespace {

using namespace d3d11test;

constexpr uint32_t kSize = 16;

class OpenGLDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        Create(m_dc);
        ASSERT_EQ(m_dc.result, S_OK);
        Texture2DDesc td;
        td.Width = td.Height = kSize;
        td.Format = Format::R8G8B8A8_UNORM;
        td.BindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
        ASSERT_EQ(dev()->CreateTexture2D(&td, nullptr, m_target.Out()), S_OK);
        ASSERT_EQ(dev()->CreateRenderTargetView(m_target, nullptr, m_view.Out()), S_OK);
        BufferDesc bd{65536, Usage::DYNAMIC, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE};
        ASSERT_EQ(dev()->CreateBuffer(&bd, nullptr, m_vertices.Out()), S_OK);
        BufferDesc cd{0, Usage::DEFAULT, BIND_CONSTANT_BUFFER};
        const uint32_t sizes[4] = {192, 16, 528, 32};
        for (int i = 0; i < 4; ++i) {
            cd.ByteWidth = sizes[i];
            ASSERT_EQ(dev()->CreateBuffer(&cd, nullptr, m_constants[i].Out()), S_OK);
            std::vector<uint8_t> zeros(sizes[i], 0);
            ctx()->UpdateSubresource(m_constants[i], 0, nullptr, zeros.data(), 0, 0);
        }
        Buffer* vs[3] = {m_constants[0], m_constants[1], m_constants[2]};
        ctx()->VSSetConstantBuffers(0, 3, vs);
        Buffer* ps = m_constants[3];
        ctx()->PSSetConstantBuffers(0, 1, &ps);
        SetMatrix(nullptr);
        RenderTargetView* rtv = m_view;
        ctx()->OMSetRenderTargets(1, &rtv, nullptr);
        Viewport vp{0, 0, kSize, kSize, 0, 1};
        ctx()->RSSetViewports(1, &vp);
        const float black[4] = {0, 0, 0, 1};
        ctx()->ClearRenderTargetView(m_view, black);
        DepthStencilDesc ds;
        ds.DepthEnable = false;
        ASSERT_EQ(dev()->CreateDepthStencilState(&ds, m_noDepth.Out()), S_OK);
        ctx()->OMSetDepthStencilState(m_noDepth, 0);
        RasterizerDesc rs;
        rs.CullMode = CullMode::NONE;
        SetRasterizer(rs);
    }

    Device* dev() { return m_dc.device; }
    Context* ctx() { return m_dc.context; }

    // World-view-projection; null: pixel coordinates of the target.
    void SetMatrix(const float* wvp)
    {
        float block[48];
        Identity(block);
        Identity(block + 16);
        if (wvp)
            std::memcpy(block + 32, wvp, 64);
        else
            Ortho(block + 32, kSize, kSize);
        ctx()->UpdateSubresource(m_constants[0], 0, nullptr, block, 0, 0);
    }

    void SetRasterizer(const RasterizerDesc& d)
    {
        ASSERT_EQ(dev()->CreateRasterizerState(&d, m_rasterizer.Out()), S_OK);
        ctx()->RSSetState(m_rasterizer);
    }

    void UsePrograms(BuiltinProgram vertex, BuiltinProgram pixel, const InputElementDesc* layout, uint32_t count)
    {
        const auto& vs = BuiltinBytecode(vertex);
        const auto& ps = BuiltinBytecode(pixel);
        ASSERT_EQ(dev()->CreateVertexShader(vs.data(), vs.size(), m_vs.Out()), S_OK);
        ASSERT_EQ(dev()->CreatePixelShader(ps.data(), ps.size(), m_ps.Out()), S_OK);
        ASSERT_EQ(dev()->CreateInputLayout(layout, count, vs.data(), vs.size(), m_layout.Out()), S_OK);
        ctx()->VSSetShader(m_vs);
        ctx()->PSSetShader(m_ps);
        ctx()->IASetInputLayout(m_layout);
    }

    void UseColourPrograms()
    {
        static const InputElementDesc layout[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                                  {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 12}};
        UsePrograms(BuiltinProgram::ColourVS, BuiltinProgram::ColourPS, layout, 2);
    }

    void UseTexturedPrograms(Texture2D* texture)
    {
        static const InputElementDesc layout[] = {{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0},
                                                  {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 8},
                                                  {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12}};
        UsePrograms(BuiltinProgram::TexturedVS, BuiltinProgram::TexturedPS, layout, 3);
        BindTexture(texture);
    }

    void BindTexture(Texture2D* texture)
    {
        ASSERT_EQ(dev()->CreateShaderResourceView(texture, nullptr, m_resource.Out()), S_OK);
        ShaderResourceView* srv = m_resource;
        ctx()->PSSetShaderResources(0, 1, &srv);
        SamplerDesc sd;
        sd.Filter = Filter::MIN_MAG_MIP_POINT;
        ASSERT_EQ(dev()->CreateSamplerState(&sd, m_sampler.Out()), S_OK);
        SamplerState* s = m_sampler;
        ctx()->PSSetSamplers(0, 1, &s);
    }

    template <typename V>
    void Submit(const V* v, uint32_t count)
    {
        MappedSubresource m;
        ASSERT_EQ(ctx()->Map(m_vertices, 0, MapType::WRITE_DISCARD, 0, &m), S_OK);
        std::memcpy(m.pData, v, count * sizeof(V));
        ctx()->Unmap(m_vertices, 0);
        Buffer* b = m_vertices;
        uint32_t stride = sizeof(V), offset = 0;
        ctx()->IASetVertexBuffers(0, 1, &b, &stride, &offset);
        ctx()->IASetPrimitiveTopology(PrimitiveTopology::TRIANGLELIST);
        ctx()->Draw(count, 0);
    }

    void FullQuad(uint32_t colour)
    {
        ColourVertex v[6];
        QuadColour(v, 0, 0, kSize, kSize, 0, colour);
        Submit(v, 6);
    }

    std::vector<uint8_t> Read() { return ReadBack(dev(), ctx(), m_target); }

    DeviceAndContext m_dc;
    Ref<Texture2D> m_target;
    Ref<RenderTargetView> m_view;
    Ref<Buffer> m_vertices;
    Ref<Buffer> m_constants[4];
    Ref<DepthStencilState> m_noDepth;
    Ref<RasterizerState> m_rasterizer;
    Ref<VertexShader> m_vs;
    Ref<PixelShader> m_ps;
    Ref<InputLayout> m_layout;
    Ref<ShaderResourceView> m_resource;
    Ref<SamplerState> m_sampler;
};

TEST_F(OpenGLDevice, ClockwiseTrianglesAreFrontFacing)
{
    UseColourPrograms();
    // Left half: clockwise on screen (y down); right half: counter-clockwise.
    const ColourVertex tris[6] = {{0, 0, 0, Rgba(255, 0, 0)},  {8, 0, 0, Rgba(255, 0, 0)},
                                  {0, 16, 0, Rgba(255, 0, 0)}, {8, 0, 0, Rgba(0, 255, 0)},
                                  {8, 16, 0, Rgba(0, 255, 0)}, {16, 0, 0, Rgba(0, 255, 0)}};
    RasterizerDesc rs;
    rs.CullMode = CullMode::BACK;
    SetRasterizer(rs);
    Submit(tris, 6);
    std::vector<uint8_t> px = Read();
    EXPECT_EQ(Pixel(px, kSize, 1, 1), Rgba(255, 0, 0));
    EXPECT_EQ(Pixel(px, kSize, 13, 1), Rgba(0, 0, 0));

    const float black[4] = {0, 0, 0, 1};
    ctx()->ClearRenderTargetView(m_view, black);
    rs.FrontCounterClockwise = true;
    SetRasterizer(rs);
    Submit(tris, 6);
    px = Read();
    EXPECT_EQ(Pixel(px, kSize, 1, 1), Rgba(0, 0, 0));
    EXPECT_EQ(Pixel(px, kSize, 13, 1), Rgba(0, 255, 0));
}

TEST_F(OpenGLDevice, ViewportAndScissorCountFromTheTopLeft)
{
    UseColourPrograms();
    float identity[16];
    Identity(identity);
    SetMatrix(identity);
    Viewport vp{4, 2, 8, 4, 0, 1};
    ctx()->RSSetViewports(1, &vp);
    ColourVertex v[6];
    QuadColour(v, -1, 1, 1, -1, 0, Rgba(255, 255, 255));  // all of clip space
    Submit(v, 6);
    std::vector<uint8_t> px = Read();
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
            EXPECT_EQ(Pixel(px, kSize, x, y), inside ? Rgba(255, 255, 255) : Rgba(0, 0, 0)) << x << "," << y;
        }

    // With scissoring on, only the scissor rectangle is written; a clear ignores it.
    RasterizerDesc rs;
    rs.CullMode = CullMode::NONE;
    rs.ScissorEnable = true;
    SetRasterizer(rs);
    Viewport full{0, 0, kSize, kSize, 0, 1};
    ctx()->RSSetViewports(1, &full);
    Rect scissor{10, 12, 13, 14};
    ctx()->RSSetScissorRects(1, &scissor);
    const float black[4] = {0, 0, 0, 1};
    ctx()->ClearRenderTargetView(m_view, black);
    QuadColour(v, -1, 1, 1, -1, 0, Rgba(0, 0, 255));
    Submit(v, 6);
    px = Read();
    EXPECT_EQ(Pixel(px, kSize, 0, 0), Rgba(0, 0, 0));
    EXPECT_EQ(Pixel(px, kSize, 10, 12), Rgba(0, 0, 255));
    EXPECT_EQ(Pixel(px, kSize, 12, 13), Rgba(0, 0, 255));
    EXPECT_EQ(Pixel(px, kSize, 13, 13), Rgba(0, 0, 0));
    EXPECT_EQ(Pixel(px, kSize, 12, 14), Rgba(0, 0, 0));
}

// Indexed draws read their vertices by index from the bound index buffer,
// moved by the base vertex; a buffer not made for indices binds nothing.
TEST_F(OpenGLDevice, IndexedDrawsReadVerticesByIndex)
{
    UseColourPrograms();
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0);
    // Two quads of four corners (TL TR BR BL) after two unused vertices.
    const ColourVertex v[10] = {{0, 0, 0, Rgba(0, 0, 255)}, {0, 0, 0, Rgba(0, 0, 255)},
                                {0, 0, 0, red},              {8, 0, 0, red},
                                {8, 16, 0, red},             {0, 16, 0, red},
                                {8, 0, 0, green},            {16, 0, 0, green},
                                {16, 8, 0, green},           {8, 8, 0, green}};
    MappedSubresource m;
    ASSERT_EQ(ctx()->Map(m_vertices, 0, MapType::WRITE_DISCARD, 0, &m), S_OK);
    std::memcpy(m.pData, v, sizeof v);
    ctx()->Unmap(m_vertices, 0);
    Buffer* vb = m_vertices;
    uint32_t stride = sizeof(ColourVertex), offset = 0;
    ctx()->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    ctx()->IASetPrimitiveTopology(PrimitiveTopology::TRIANGLELIST);

    const uint16_t narrow[6] = {0, 1, 2, 2, 3, 0};
    const uint32_t wide[12] = {9, 9, 9, 9, 9, 9, 6, 7, 8, 8, 9, 6};
    BufferDesc bd{sizeof narrow, Usage::IMMUTABLE, BIND_INDEX_BUFFER};
    SubresourceData data{narrow, 0, 0};
    Ref<Buffer> narrowIndices, wideIndices;
    ASSERT_EQ(dev()->CreateBuffer(&bd, &data, narrowIndices.Out()), S_OK);
    bd.ByteWidth = sizeof wide;
    data.pSysMem = wide;
    ASSERT_EQ(dev()->CreateBuffer(&bd, &data, wideIndices.Out()), S_OK);

    // The vertex buffer is no index buffer: nothing is drawn.
    ctx()->IASetIndexBuffer(m_vertices, Format::R16_UINT, 0);
    ctx()->DrawIndexed(6, 0, 2);
    EXPECT_EQ(Pixel(Read(), kSize, 2, 2), Rgba(0, 0, 0));

    ctx()->IASetIndexBuffer(narrowIndices, Format::R16_UINT, 0);
    ctx()->DrawIndexed(6, 0, 2);
    ctx()->IASetIndexBuffer(wideIndices, Format::R32_UINT, 0);
    ctx()->DrawIndexed(6, 6, 0);
    const std::vector<uint8_t> px = Read();
    EXPECT_EQ(Pixel(px, kSize, 2, 2), red);
    EXPECT_EQ(Pixel(px, kSize, 2, 14), red);
    EXPECT_EQ(Pixel(px, kSize, 12, 2), green);
    EXPECT_EQ(Pixel(px, kSize, 12, 12), Rgba(0, 0, 0));
}

// One 4 x 4 block of each compressed format, all red and opaque.
std::vector<uint8_t> RedBlock(Format f)
{
    std::vector<uint8_t> b;
    auto colours = [&] {  // BC1 colour part: c0 = c1 = pure red (565), indices 0
        const uint8_t c[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        b.insert(b.end(), c, c + 8);
    };
    switch (f) {
    case Format::BC1_UNORM: colours(); break;
    case Format::BC2_UNORM:
        b.assign(8, 0xFF);  // explicit alpha 15 everywhere
        colours();
        break;
    case Format::BC3_UNORM: {
        const uint8_t alpha[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};  // a0 = a1 = 255
        b.assign(alpha, alpha + 8);
        colours();
        break;
    }
    case Format::BC7_UNORM: {
        // Mode 6: R0 = R1 = 127, G = B = 0, A0 = A1 = 127, both p-bits 1, indices 0.
        b.assign(16, 0);
        uint32_t bit = 0;
        auto put = [&](uint32_t value, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i, ++bit)
                if (value & (1u << i)) b[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        };
        put(1u << 6, 7);
        put(127, 7), put(127, 7);  // red
        put(0, 7), put(0, 7);      // green
        put(0, 7), put(0, 7);      // blue
        put(127, 7), put(127, 7);  // alpha
        put(1, 1), put(1, 1);
        break;
    }
    default: break;
    }
    return b;
}

TEST_F(OpenGLDevice, CompressedTexturesDrawTheirColours)
{
    uint32_t support = 0;
    ASSERT_EQ(dev()->CheckFormatSupport(Format::BC7_UNORM, &support), S_OK);
    EXPECT_TRUE(support & FORMAT_SUPPORT_SHADER_SAMPLE);
    for (Format f : {Format::BC1_UNORM, Format::BC2_UNORM, Format::BC3_UNORM, Format::BC7_UNORM}) {
        SCOPED_TRACE(FormatName(f));
        std::vector<uint8_t> block = RedBlock(f);
        Texture2DDesc td;
        td.Width = td.Height = 4;
        td.Format = f;
        td.BindFlags = BIND_SHADER_RESOURCE;
        SubresourceData init{block.data(), static_cast<uint32_t>(block.size()), 0};
        Ref<Texture2D> texture;
        ASSERT_EQ(dev()->CreateTexture2D(&td, &init, texture.Out()), S_OK);
        UseTexturedPrograms(texture);
        TexturedVertex v[6];
        QuadTextured(v, 0, 0, kSize, kSize, 0, 0, 1, 1, Rgba(255, 255, 255));
        Submit(v, 6);
        std::vector<uint8_t> px = Read();
        // Mode 6 shares its p-bit across the channels: 7-bit zeros become 1.
        uint32_t red = f == Format::BC7_UNORM ? Rgba(255, 1, 1) : Rgba(255, 0, 0);
        EXPECT_EQ(Pixel(px, kSize, 0, 0), red);
        EXPECT_EQ(Pixel(px, kSize, 15, 15), red);
    }
}

TEST_F(OpenGLDevice, MultisampledTargetsResolve)
{
    uint32_t levels = 0;
    ASSERT_EQ(dev()->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNORM, 4, &levels), S_OK);
    if (levels == 0) GTEST_SKIP() << "no 4x multisampling";
    Texture2DDesc td;
    td.Width = td.Height = kSize;
    td.Format = Format::R8G8B8A8_UNORM;
    td.SampleDesc.Count = 4;
    td.BindFlags = BIND_RENDER_TARGET;
    Ref<Texture2D> ms;
    ASSERT_EQ(dev()->CreateTexture2D(&td, nullptr, ms.Out()), S_OK);
    Ref<RenderTargetView> view;
    ASSERT_EQ(dev()->CreateRenderTargetView(ms, nullptr, view.Out()), S_OK);
    RenderTargetView* rtv = view;
    ctx()->OMSetRenderTargets(1, &rtv, nullptr);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    ctx()->ClearRenderTargetView(view, grey);
    UseColourPrograms();
    ColourVertex v[6];
    QuadColour(v, 0, 0, 8, kSize, 0, Rgba(255, 0, 255));
    Submit(v, 6);
    ctx()->ResolveSubresource(m_target, 0, ms, 0, Format::R8G8B8A8_UNORM);
    std::vector<uint8_t> px = Read();
    EXPECT_EQ(Pixel(px, kSize, 2, 5), Rgba(255, 0, 255));
    EXPECT_EQ(Pixel(px, kSize, 12, 5), Rgba(128, 128, 128));
}

TEST_F(OpenGLDevice, BuiltinProgramsApplyAlphaTestAndFog)
{
    UseColourPrograms();
    // Alpha test: keep pixels whose alpha exceeds the reference.
    struct PixelMaterial {
        int32_t fogenable;
        float fogcol[3];
        int32_t alphatestenable;
        float alpharef;
        float pad[2];
    } pm{0, {1, 1, 1}, 1, 0.5f, {0, 0}};
    ctx()->UpdateSubresource(m_constants[3], 0, nullptr, &pm, 0, 0);
    ColourVertex v[12];
    QuadColour(v, 0, 0, 8, kSize, 0, Rgba(255, 0, 0, 64));
    QuadColour(v + 6, 8, 0, kSize, kSize, 0, Rgba(0, 255, 0, 192));
    Submit(v, 12);
    std::vector<uint8_t> px = Read();
    EXPECT_EQ(Pixel(px, kSize, 2, 2), Rgba(0, 0, 0));
    EXPECT_EQ(Pixel(px, kSize, 12, 2), Rgba(0, 255, 0, 192));

    // Fog: factor (view z - start) / range, blended towards the fog colour.
    pm.alphatestenable = 0;
    pm.fogenable = 1;
    ctx()->UpdateSubresource(m_constants[3], 0, nullptr, &pm, 0, 0);
    struct VertexMaterial {
        int32_t lightingenable, fogenable;
        float fogstart, rcpfogrange;
    } vm{0, 1, 0.0f, 1.0f};
    ctx()->UpdateSubresource(m_constants[1], 0, nullptr, &vm, 0, 0);
    QuadColour(v, 0, 0, kSize, kSize, 0.5f, Rgba(0, 0, 0));
    Submit(v, 6);
    px = Read();
    uint32_t fogged = Pixel(px, kSize, 4, 4);
    EXPECT_NEAR(static_cast<int>(fogged & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>((fogged >> 8) & 0xFF), 128, 1);
}

TEST_F(OpenGLDevice, LitProgramAddsDirectionalLightAndAmbient)
{
    static const InputElementDesc layout[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                              {"NORMAL", 0, Format::R32G32B32_FLOAT, 0, 12},
                                              {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 24},
                                              {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 28}};
    UsePrograms(BuiltinProgram::LitVS, BuiltinProgram::LitPS, layout, 4);
    const uint32_t white = 0xFFFFFFFFu;
    Texture2DDesc td;
    td.Width = td.Height = 1;
    td.Format = Format::R8G8B8A8_UNORM;
    td.BindFlags = BIND_SHADER_RESOURCE;
    SubresourceData init{&white, 4, 4};
    Ref<Texture2D> texture;
    ASSERT_EQ(dev()->CreateTexture2D(&td, &init, texture.Out()), S_OK);
    BindTexture(texture);

    struct VertexMaterial {
        int32_t lightingenable, fogenable;
        float fogstart, rcpfogrange;
    } vm{1, 0, 0, 1};
    ctx()->UpdateSubresource(m_constants[1], 0, nullptr, &vm, 0, 0);
    // Ambient (0, 0, 0.5); directional light 0 along +z, red; all other lights off.
    float lights[132] = {};
    lights[2] = 0.5f;
    lights[3] = 1;
    float* dir = lights + 4;
    dir[2] = 1;
    dir[3] = 1;
    dir[4] = 1;
    dir[7] = 1;
    for (int i = 1; i < 8; ++i) dir[i * 8 + 1] = 1, dir[i * 8 + 3] = 1;
    float* point = lights + 4 + 64;
    for (int i = 0; i < 8; ++i) point[i * 8 + 1] = 1, point[i * 8 + 3] = 1;
    ctx()->UpdateSubresource(m_constants[2], 0, nullptr, lights, 0, 0);

    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    LitVertex v[6];
    const float corners[6][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 0}, {16, 16}, {0, 16}};
    for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], corners[i][1], 0, 0, 0, -1, white, 0, 0};
    Submit(v, 6);
    uint32_t lit = Pixel(Read(), kSize, 8, 8);
    EXPECT_EQ(lit & 0xFF, 255u);
    EXPECT_EQ((lit >> 8) & 0xFF, 0u);
    EXPECT_NEAR(static_cast<int>((lit >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(lit >> 24, 255u);
}

// A program from the data file: drawn with its bx_Matrices world-view-
// projection, vertex colour times its base texture.
TEST_F(OpenGLDevice, ProgramsThatCannotRunDrawTheStandardWay)
{
    ShaderReflection vr;
    vr.stage = ShaderStage::Vertex;
    ShaderConstantBuffer cb;
    cb.name = "$Globals";
    cb.size = 320;
    cb.bindPoint = 1;
    ShaderVariable matrices;
    matrices.name = "_bx_Matrices";
    matrices.size = 320;
    matrices.varClass = VariableClass::MatrixColumns;
    matrices.rows = matrices.columns = 4;
    matrices.elements = 5;
    cb.variables = {matrices};
    vr.constantBuffers = {cb};
    ShaderBinding cbBinding;
    cbBinding.name = "$Globals";
    cbBinding.type = InputType::CBuffer;
    cbBinding.bindPoint = 1;
    vr.bindings = {cbBinding};
    vr.inputs.resize(3);
    vr.inputs[0].semantic = "POSITION";
    vr.inputs[1].semantic = "COLOR";
    vr.inputs[2].semantic = "TEXCOORD";
    ShaderReflection pr;
    pr.stage = ShaderStage::Pixel;
    ShaderBinding tex, smp;
    tex.name = "bx_BaseTexture";
    tex.type = InputType::Texture;
    tex.bindPoint = 2;
    smp.name = "sampler__bx_BaseTexture";
    smp.type = InputType::Sampler;
    smp.bindPoint = 2;
    pr.bindings = {tex, smp};
    std::vector<uint8_t> vsBlob = BuildShaderBytecode(vr), psBlob = BuildShaderBytecode(pr);
    ASSERT_EQ(dev()->CreateVertexShader(vsBlob.data(), vsBlob.size(), m_vs.Out()), S_OK);
    ASSERT_EQ(dev()->CreatePixelShader(psBlob.data(), psBlob.size(), m_ps.Out()), S_OK);
    const InputElementDesc layout[] = {{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0},
                                       {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 8},
                                       {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12}};
    ASSERT_EQ(dev()->CreateInputLayout(layout, 3, vsBlob.data(), vsBlob.size(), m_layout.Out()), S_OK);
    ctx()->VSSetShader(m_vs);
    ctx()->PSSetShader(m_ps);
    ctx()->IASetInputLayout(m_layout);

    float block[80] = {};
    Ortho(block + 64, kSize, kSize);  // the fifth matrix
    BufferDesc bd{320, Usage::DEFAULT, BIND_CONSTANT_BUFFER};
    SubresourceData init{block, 0, 0};
    Ref<Buffer> globals;
    ASSERT_EQ(dev()->CreateBuffer(&bd, &init, globals.Out()), S_OK);
    Buffer* b = globals;
    ctx()->VSSetConstantBuffers(1, 1, &b);

    const uint32_t texel = Rgba(255, 128, 0);
    Texture2DDesc td;
    td.Width = td.Height = 1;
    td.Format = Format::R8G8B8A8_UNORM;
    td.BindFlags = BIND_SHADER_RESOURCE;
    SubresourceData pixels{&texel, 4, 4};
    Ref<Texture2D> texture;
    ASSERT_EQ(dev()->CreateTexture2D(&td, &pixels, texture.Out()), S_OK);
    Ref<ShaderResourceView> srv;
    ASSERT_EQ(dev()->CreateShaderResourceView(texture, nullptr, srv.Out()), S_OK);
    ShaderResourceView* s = srv;
    ctx()->PSSetShaderResources(2, 1, &s);

    TexturedVertex v[6];
    QuadTextured(v, 0, 0, 4, 4, 0, 0, 1, 1, Rgba(255, 255, 255));
    Submit(v, 6);
    std::vector<uint8_t> px = Read();
    EXPECT_EQ(Pixel(px, kSize, 1, 1), texel);
    EXPECT_EQ(Pixel(px, kSize, 5, 5), Rgba(0, 0, 0));
}

TEST_F(OpenGLDevice, DepthIsReadableAsATexture)
{
    Texture2DDesc td;
    td.Width = td.Height = kSize;
    td.Format = Format::R24G8_TYPELESS;
    td.BindFlags = BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE;
    Ref<Texture2D> depth;
    ASSERT_EQ(dev()->CreateTexture2D(&td, nullptr, depth.Out()), S_OK);
    DepthStencilViewDesc dv;
    dv.Format = Format::D24_UNORM_S8_UINT;
    Ref<DepthStencilView> dsv;
    ASSERT_EQ(dev()->CreateDepthStencilView(depth, &dv, dsv.Out()), S_OK);
    ctx()->ClearDepthStencilView(dsv, CLEAR_DEPTH, 0.25f, 0);

    static const InputElementDesc layout[] = {{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0},
                                              {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 8},
                                              {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12}};
    UsePrograms(BuiltinProgram::TexturedVS, BuiltinProgram::TexturedPS, layout, 3);
    ShaderResourceViewDesc sv;
    sv.Format = Format::R24_UNORM_X8_TYPELESS;
    ASSERT_EQ(dev()->CreateShaderResourceView(depth, &sv, m_resource.Out()), S_OK);
    ShaderResourceView* srv = m_resource;
    ctx()->PSSetShaderResources(0, 1, &srv);
    TexturedVertex v[6];
    QuadTextured(v, 0, 0, kSize, kSize, 0, 0, 1, 1, Rgba(255, 255, 255));
    Submit(v, 6);
    uint32_t texel = Pixel(Read(), kSize, 8, 8);
    EXPECT_NEAR(static_cast<int>(texel & 0xFF), 64, 1);
}

// Presenting shows row 0 of the back buffer at the top of the window.
TEST(OpenGLPresent, TheBackBufferIsShownTopRowUp)
{
    BackingScope scope(GLConfig());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    {
        DeviceAndContext dc;
        Create(dc);
        ASSERT_EQ(dc.result, S_OK);
        Ref<Adapter> adapter;
        Ref<Factory> factory;
        dc.device->GetAdapter(adapter.Out());
        adapter->GetParent(factory.Out());
        SwapChainDesc sd;
        sd.OutputWindow = window;  // size taken from the window
        Ref<SwapChain> chain;
        ASSERT_EQ(factory->CreateSwapChain(dc.device, &sd, chain.Out()), S_OK);
        Ref<Texture2D> back;
        ASSERT_EQ(chain->GetBuffer(0, back.Out()), S_OK);
        Texture2DDesc bd;
        back->GetDesc(&bd);
        ASSERT_EQ(bd.Width, 8u);
        ASSERT_EQ(bd.Height, 8u);
        // Top row red, the rest blue, written straight into the back buffer.
        std::vector<uint8_t> bgra(8 * 8 * 4);
        for (uint32_t i = 0; i < 64; ++i) {
            bool top = i < 8;
            bgra[i * 4 + 0] = top ? 0 : 255;
            bgra[i * 4 + 2] = top ? 255 : 0;
            bgra[i * 4 + 3] = 255;
        }
        Texture2DDesc staging = bd;
        staging.Usage = Usage::STAGING;
        staging.BindFlags = 0;
        staging.CPUAccessFlags = CPU_ACCESS_WRITE;
        SubresourceData init{bgra.data(), 32, 0};
        Ref<Texture2D> source;
        ASSERT_EQ(dc.device->CreateTexture2D(&staging, &init, source.Out()), S_OK);
        dc.context->CopyResource(back, source);
        ASSERT_EQ(chain->Present(0, 0), S_OK);

        // The window's pixels, bottom row first in OpenGL's window coordinates,
        // read where the device's context is current.
        uint8_t top[4] = {}, bottom[4] = {};
        detail::Impl(dc.device)->backend->RunWithContext([&] {
            gl::Functions f;
            ASSERT_TRUE(gl::Load(f));
            f.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            f.ReadPixels(0, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
            f.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
        });
        EXPECT_EQ(top[0], 255) << "top of the window";
        EXPECT_EQ(top[2], 0);
        EXPECT_EQ(bottom[0], 0) << "bottom of the window";
        EXPECT_EQ(bottom[2], 255);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
