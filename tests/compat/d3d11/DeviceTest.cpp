// Device, context and swap-chain rules the renderer depends on: refused
// descriptions, mapping by usage, staging copies, the D24S8 layout, device
// creation fall-backs, swap-chain resizing and the one-shot failures.
// Memory-side behaviour runs on both backings.
#include <cstring>
#include <functional>
#include <string>

#include "tests/compat/d3d11/D3D11TestSupport.h"

namespace {

using namespace d3d11test;

class BothBackings : public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override
    {
        BackingConfig config = GetParam() == Backing::OpenGL ? GLConfig() : RecordingConfig();
        m_scope = std::make_unique<BackingScope>(config);
        Create(m_dc);
        ASSERT_EQ(m_dc.result, S_OK);
    }
    Device* device() { return m_dc.device; }
    Context* context() { return m_dc.context; }

    Ref<Texture2D> MakeTexture(uint32_t w, uint32_t h, Format f, uint32_t bind, const void* data = nullptr,
                               uint32_t pitch = 0)
    {
        Texture2DDesc d;
        d.Width = w;
        d.Height = h;
        d.Format = f;
        d.BindFlags = bind;
        SubresourceData init{data, pitch, 0};
        Ref<Texture2D> t;
        EXPECT_EQ(device()->CreateTexture2D(&d, data ? &init : nullptr, t.Out()), S_OK);
        return Ref<Texture2D>(t.Detach());
    }

    std::unique_ptr<BackingScope> m_scope;
    DeviceAndContext m_dc;
};

std::string BackingName(const ::testing::TestParamInfo<Backing>& info)
{
    return info.param == Backing::OpenGL ? "OpenGL" : "Recording";
}

// A read of (-2,-2)-(2,2) from a 2 x 2 texture, as the renderer clips reads:
// the visible part lands in the bottom-right of a zeroed staging texture.
TEST_P(BothBackings, StagingCopyOfAClippedRegionKeepsTheRestZero)
{
    const uint32_t texels[4] = {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8), Rgba(9, 10, 11, 12), Rgba(13, 14, 15, 16)};
    Ref<Texture2D> source = MakeTexture(2, 2, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE, texels, 8);
    Texture2DDesc d;
    d.Width = d.Height = 4;
    d.Format = Format::R8G8B8A8_UNORM;
    d.Usage = Usage::STAGING;
    d.CPUAccessFlags = CPU_ACCESS_READ;
    Ref<Texture2D> staging;
    ASSERT_EQ(device()->CreateTexture2D(&d, nullptr, staging.Out()), S_OK);
    Box box{0, 0, 0, 2, 2, 1};
    context()->CopySubresourceRegion(staging, 0, 2, 2, 0, source, 0, &box);
    // A box outside the source is dropped.
    Box outside{1, 1, 0, 3, 3, 1};
    context()->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &outside);
    MappedSubresource m;
    ASSERT_EQ(context()->Map(staging, 0, MapType::READ, 0, &m), S_OK);
    ASSERT_EQ(m.RowPitch, 16u);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(m.pData), static_cast<uint8_t*>(m.pData) + 64);
    context()->Unmap(staging, 0);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint32_t want = (x >= 2 && y >= 2) ? texels[(y - 2) * 2 + (x - 2)] : 0;
            EXPECT_EQ(Pixel(bytes, 4, x, y), want) << x << "," << y;
        }
}

// Depth in the low 24 bits, stencil in the high 8; a depth-only clear and a
// depth upload through a staging texture keep the stencil bits.
TEST_P(BothBackings, DepthWordsKeepStencilThroughClearsAndUploads)
{
    Ref<Texture2D> depth = MakeTexture(4, 4, Format::R24G8_TYPELESS, BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE);
    DepthStencilViewDesc dv;
    dv.Format = Format::D24_UNORM_S8_UINT;
    Ref<DepthStencilView> view;
    ASSERT_EQ(device()->CreateDepthStencilView(depth, &dv, view.Out()), S_OK);
    context()->ClearDepthStencilView(view, CLEAR_DEPTH | CLEAR_STENCIL, 0.0f, 7);
    context()->ClearDepthStencilView(view, CLEAR_DEPTH, 1.0f, 0);
    std::vector<uint8_t> words = ReadBack(device(), context(), depth);
    ASSERT_EQ(words.size(), 64u);
    EXPECT_EQ(Pixel(words, 4, 0, 0), 0x07FFFFFFu);
    EXPECT_EQ(Pixel(words, 4, 3, 3), 0x07FFFFFFu);

    // The renderer's depth upload: staging read-write, change the low 24 bits, copy back.
    Texture2DDesc d;
    depth->GetDesc(&d);
    d.Usage = Usage::STAGING;
    d.BindFlags = 0;
    d.CPUAccessFlags = CPU_ACCESS_READ | CPU_ACCESS_WRITE;
    Ref<Texture2D> staging;
    ASSERT_EQ(device()->CreateTexture2D(&d, nullptr, staging.Out()), S_OK);
    context()->CopyResource(staging, depth);
    MappedSubresource m;
    ASSERT_EQ(context()->Map(staging, 0, MapType::READ_WRITE, 0, &m), S_OK);
    auto* px = static_cast<uint32_t*>(m.pData);
    px[0] = (px[0] & 0xFF000000u) | static_cast<uint32_t>(0.5 * 16777215);
    context()->Unmap(staging, 0);
    context()->CopyResource(depth, staging);
    words = ReadBack(device(), context(), depth);
    EXPECT_EQ(Pixel(words, 4, 0, 0), 0x07000000u | static_cast<uint32_t>(0.5 * 16777215));
    EXPECT_EQ(Pixel(words, 4, 1, 0), 0x07FFFFFFu);
}

TEST_P(BothBackings, ClearsFillEveryFormatAsEncoded)
{
    struct Case {
        Format format;
        std::vector<uint8_t> texel;  // (1, 0.5, 0, 1) encoded
    };
    const Case cases[] = {
        {Format::R8G8B8A8_UNORM, {255, 128, 0, 255}},
        {Format::B8G8R8A8_UNORM, {0, 128, 255, 255}},
        {Format::B4G4R4A4_UNORM, {0x80, 0xFF}},  // b 0, g 8, r 15, a 15
        {Format::R8_UNORM, {255}},
        {Format::R8G8_UNORM, {255, 128}},
        {Format::R16_FLOAT, {0x00, 0x3C}},
        {Format::R32_FLOAT, {0x00, 0x00, 0x80, 0x3F}},
        {Format::R16G16B16A16_FLOAT, {0x00, 0x3C, 0x00, 0x38, 0x00, 0x00, 0x00, 0x3C}},
    };
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        Ref<Texture2D> t = MakeTexture(2, 2, c.format, BIND_RENDER_TARGET);
        Ref<RenderTargetView> view;
        ASSERT_EQ(device()->CreateRenderTargetView(t, nullptr, view.Out()), S_OK);
        context()->ClearRenderTargetView(view, colour);
        std::vector<uint8_t> bytes = ReadBack(device(), context(), t);
        ASSERT_EQ(bytes.size(), 4 * c.texel.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - c.texel.size(), bytes.end()), c.texel);
    }
}

// Uploads of every texture format come back byte for byte, including a
// partial update and the compressed formats' blocks.
TEST_P(BothBackings, TextureUploadsReadBackUnchanged)
{
    const Format formats[] = {Format::R8G8B8A8_UNORM, Format::B8G8R8A8_UNORM, Format::B4G4R4A4_UNORM,
                              Format::R8_UNORM,       Format::R8G8_UNORM,     Format::R16_FLOAT,
                              Format::R32_FLOAT,      Format::R16G16B16A16_FLOAT, Format::R32G32B32A32_FLOAT,
                              Format::BC1_UNORM,      Format::BC2_UNORM,      Format::BC3_UNORM,
                              Format::BC7_UNORM};
    for (Format f : formats) {
        SCOPED_TRACE(FormatName(f));
        const uint32_t w = 8, h = 8;
        uint32_t pitch = RowPitch(f, w), rows = RowCount(f, h);
        std::vector<uint8_t> data(static_cast<size_t>(pitch) * rows);
        // Finite half and single floats for the float formats: small integers' bit patterns.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7 + 3) & 0x3F);
        Ref<Texture2D> t = MakeTexture(w, h, f, BIND_SHADER_RESOURCE, data.data(), pitch);
        EXPECT_EQ(ReadBack(device(), context(), t), data);
        // Replace the 4 x 4 block at (4, 4).
        uint32_t subPitch = RowPitch(f, 4), subRows = RowCount(f, 4);
        std::vector<uint8_t> patch(static_cast<size_t>(subPitch) * subRows, 0x11);
        Box box{4, 4, 0, 8, 8, 1};
        context()->UpdateSubresource(t, 0, &box, patch.data(), subPitch, 0);
        for (uint32_t r = 0; r < subRows; ++r)
            std::memcpy(data.data() + (RowCount(f, 4) + r) * pitch + (pitch - subPitch), patch.data() + r * subPitch,
                        subPitch);
        EXPECT_EQ(ReadBack(device(), context(), t), data);
    }
}

INSTANTIATE_TEST_SUITE_P(D3D11, BothBackings, ::testing::Values(Backing::Recording, Backing::OpenGL), BackingName);

// ---------------------------------------------------------------- recording backing only

class RecordingDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        Create(m_dc);
        ASSERT_EQ(m_dc.result, S_OK);
    }
    BackingScope m_scope{RecordingConfig()};
    DeviceAndContext m_dc;
};

TEST_F(RecordingDevice, BadDescriptionsCreateNothing)
{
    Device* dev = m_dc.device;
    auto buffer = [dev](BufferDesc d, bool data = false) {
        uint8_t bytes[64] = {};
        SubresourceData init{bytes, 0, 0};
        Ref<Buffer> b;
        HRESULT hr = dev->CreateBuffer(&d, data ? &init : nullptr, b.Out());
        return hr == E_INVALIDARG && !b;
    };
    auto texture = [dev](Texture2DDesc d) {
        Ref<Texture2D> t;
        HRESULT hr = dev->CreateTexture2D(&d, nullptr, t.Out());
        return hr == E_INVALIDARG && !t;
    };
    auto texDesc = [](uint32_t w, uint32_t h, Format f, uint32_t bind) {
        Texture2DDesc d;
        d.Width = w;
        d.Height = h;
        d.Format = f;
        d.BindFlags = bind;
        return d;
    };
    struct Case {
        const char* what;
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"empty buffer", [&] { return buffer({0, Usage::DEFAULT, BIND_VERTEX_BUFFER}); }},
        {"constant buffer of 20 bytes", [&] { return buffer({20, Usage::DEFAULT, BIND_CONSTANT_BUFFER}); }},
        {"constant and vertex buffer",
         [&] { return buffer({32, Usage::DEFAULT, BIND_CONSTANT_BUFFER | BIND_VERTEX_BUFFER}); }},
        {"dynamic without CPU write", [&] { return buffer({64, Usage::DYNAMIC, BIND_VERTEX_BUFFER}); }},
        {"dynamic readable",
         [&] { return buffer({64, Usage::DYNAMIC, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE | CPU_ACCESS_READ}); }},
        {"staging with bind flags", [&] { return buffer({64, Usage::STAGING, BIND_VERTEX_BUFFER, CPU_ACCESS_READ}); }},
        {"immutable without data", [&] { return buffer({64, Usage::IMMUTABLE, BIND_VERTEX_BUFFER}); }},
        {"default with CPU access",
         [&] { return buffer({64, Usage::DEFAULT, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE}, true); }},
        {"zero width", [&] { return texture(texDesc(0, 4, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE)); }},
        {"beyond 16384", [&] { return texture(texDesc(16385, 4, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE)); }},
        {"too many levels",
         [&] {
             Texture2DDesc d = texDesc(4, 4, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE);
             d.MipLevels = 4;
             return texture(d);
         }},
        {"array", [&] {
             Texture2DDesc d = texDesc(4, 4, Format::R8G8B8A8_UNORM, BIND_SHADER_RESOURCE);
             d.ArraySize = 2;
             return texture(d);
         }},
        {"depth binding of a colour format",
         [&] { return texture(texDesc(4, 4, Format::R8G8B8A8_UNORM, BIND_DEPTH_STENCIL)); }},
        {"render target of a block format", [&] { return texture(texDesc(4, 4, Format::BC3_UNORM, BIND_RENDER_TARGET)); }},
        {"sampled typed depth",
         [&] { return texture(texDesc(4, 4, Format::D24_UNORM_S8_UINT, BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE)); }},
        {"multisampled with levels",
         [&] {
             Texture2DDesc d = texDesc(4, 4, Format::R8G8B8A8_UNORM, BIND_RENDER_TARGET);
             d.SampleDesc.Count = 4;
             d.MipLevels = 2;
             return texture(d);
         }},
        {"unsupported sample count",
         [&] {
             Texture2DDesc d = texDesc(4, 4, Format::R8G8B8A8_UNORM, BIND_RENDER_TARGET);
             d.SampleDesc.Count = 16;
             return texture(d);
         }},
        {"vertex format as texture", [&] { return texture(texDesc(4, 4, Format::R32G32B32_FLOAT, BIND_SHADER_RESOURCE)); }},
        {"colour factor on alpha",
         [&] {
             BlendDesc b;
             b.RenderTarget[0].BlendEnable = true;
             b.RenderTarget[0].SrcBlendAlpha = Blend::SRC_COLOR;
             Ref<BlendState> s;
             return dev->CreateBlendState(&b, s.Out()) == E_INVALIDARG && !s;
         }},
        {"blend factor 12",
         [&] {
             BlendDesc b;
             b.RenderTarget[0].BlendEnable = true;
             b.RenderTarget[0].SrcBlend = static_cast<Blend>(12);
             Ref<BlendState> s;
             return dev->CreateBlendState(&b, s.Out()) == E_INVALIDARG && !s;
         }},
        {"comparison 9",
         [&] {
             DepthStencilDesc d;
             d.DepthFunc = static_cast<ComparisonFunc>(9);
             Ref<DepthStencilState> s;
             return dev->CreateDepthStencilState(&d, s.Out()) == E_INVALIDARG && !s;
         }},
        {"fill mode 1",
         [&] {
             RasterizerDesc d;
             d.FillMode = static_cast<FillMode>(1);
             Ref<RasterizerState> s;
             return dev->CreateRasterizerState(&d, s.Out()) == E_INVALIDARG && !s;
         }},
        {"anisotropy 17",
         [&] {
             SamplerDesc d;
             d.Filter = Filter::ANISOTROPIC;
             d.MaxAnisotropy = 17;
             Ref<SamplerState> s;
             return dev->CreateSamplerState(&d, s.Out()) == E_INVALIDARG && !s;
         }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.refused()) << c.what;
}

TEST_F(RecordingDevice, ViewsMustMatchTheirTexture)
{
    Device* dev = m_dc.device;
    Texture2DDesc d;
    d.Width = d.Height = 4;
    d.Format = Format::R24G8_TYPELESS;
    d.BindFlags = BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE;
    Ref<Texture2D> depth;
    ASSERT_EQ(dev->CreateTexture2D(&d, nullptr, depth.Out()), S_OK);
    ShaderResourceViewDesc srv;
    Ref<ShaderResourceView> view;
    srv.Format = Format::R24G8_TYPELESS;  // typeless cannot be read
    EXPECT_EQ(dev->CreateShaderResourceView(depth, &srv, view.Out()), E_INVALIDARG);
    srv.Format = Format::R24_UNORM_X8_TYPELESS;
    EXPECT_EQ(dev->CreateShaderResourceView(depth, &srv, view.Out()), S_OK);
    Ref<RenderTargetView> target;
    EXPECT_EQ(dev->CreateRenderTargetView(depth, nullptr, target.Out()), E_INVALIDARG);
    Ref<Resource> viewed;
    view->GetResource(viewed.Out());
    EXPECT_EQ(viewed.Get(), static_cast<Resource*>(depth.Get()));
}

TEST_F(RecordingDevice, MappingFollowsUsage)
{
    Device* dev = m_dc.device;
    Context* ctx = m_dc.context;
    MappedSubresource m;
    Ref<Buffer> ring, constants, plain;
    BufferDesc rd{4096, Usage::DYNAMIC, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE};
    ASSERT_EQ(dev->CreateBuffer(&rd, nullptr, ring.Out()), S_OK);
    BufferDesc cd{64, Usage::DYNAMIC, BIND_CONSTANT_BUFFER, CPU_ACCESS_WRITE};
    ASSERT_EQ(dev->CreateBuffer(&cd, nullptr, constants.Out()), S_OK);
    BufferDesc pd{64, Usage::DEFAULT, BIND_VERTEX_BUFFER};
    ASSERT_EQ(dev->CreateBuffer(&pd, nullptr, plain.Out()), S_OK);

    EXPECT_EQ(ctx->Map(ring, 0, MapType::READ, 0, &m), E_INVALIDARG);
    EXPECT_EQ(ctx->Map(ring, 0, MapType::WRITE_DISCARD, 0, &m), S_OK);
    EXPECT_EQ(m.RowPitch, 4096u);
    EXPECT_EQ(ctx->Map(ring, 0, MapType::WRITE_NO_OVERWRITE, 0, &m), E_INVALIDARG) << "already mapped";
    ctx->Unmap(ring, 0);
    EXPECT_EQ(ctx->Map(ring, 0, MapType::WRITE_NO_OVERWRITE, 0, &m), S_OK);
    ctx->Unmap(ring, 0);
    EXPECT_EQ(ctx->Map(constants, 0, MapType::WRITE_NO_OVERWRITE, 0, &m), E_INVALIDARG);
    EXPECT_EQ(ctx->Map(plain, 0, MapType::WRITE_DISCARD, 0, &m), E_INVALIDARG);
    EXPECT_EQ(m.pData, nullptr);

    Texture2DDesc td;
    td.Width = td.Height = 8;
    td.Format = Format::BC3_UNORM;
    td.Usage = Usage::STAGING;
    td.CPUAccessFlags = CPU_ACCESS_READ;
    Ref<Texture2D> staging;
    ASSERT_EQ(dev->CreateTexture2D(&td, nullptr, staging.Out()), S_OK);
    EXPECT_EQ(ctx->Map(staging, 0, MapType::WRITE, 0, &m), E_INVALIDARG);
    ASSERT_EQ(ctx->Map(staging, 0, MapType::READ, 0, &m), S_OK);
    EXPECT_EQ(m.RowPitch, 32u);  // two 16-byte blocks per block row
    EXPECT_EQ(m.DepthPitch, 64u);
    ctx->Unmap(staging, 0);
}

TEST_F(RecordingDevice, ATargetCannotBeReadAtTheSameTime)
{
    Device* dev = m_dc.device;
    Context* ctx = m_dc.context;
    Texture2DDesc d;
    d.Width = d.Height = 4;
    d.Format = Format::R8G8B8A8_UNORM;
    d.BindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
    Ref<Texture2D> t;
    ASSERT_EQ(dev->CreateTexture2D(&d, nullptr, t.Out()), S_OK);
    Ref<RenderTargetView> rtv;
    Ref<ShaderResourceView> srv;
    ASSERT_EQ(dev->CreateRenderTargetView(t, nullptr, rtv.Out()), S_OK);
    ASSERT_EQ(dev->CreateShaderResourceView(t, nullptr, srv.Out()), S_OK);
    ShaderResourceView* views[1] = {srv};
    RenderTargetView* targets[1] = {rtv};
    const auto& vs = BuiltinBytecode(BuiltinProgram::ColourVS);
    Ref<VertexShader> shader;
    ASSERT_EQ(dev->CreateVertexShader(vs.data(), vs.size(), shader.Out()), S_OK);
    ctx->VSSetShader(shader);
    ctx->IASetPrimitiveTopology(PrimitiveTopology::TRIANGLELIST);

    ctx->PSSetShaderResources(0, 1, views);
    ctx->OMSetRenderTargets(1, targets, nullptr);  // unbinds the resource
    ctx->Draw(3, 0);
    ctx->PSSetShaderResources(0, 1, views);  // refused while it is a target
    ctx->Draw(3, 0);
    ctx->OMSetRenderTargets(0, nullptr, nullptr);
    ctx->PSSetShaderResources(0, 1, views);
    ctx->Draw(3, 0);
    const Recording* log = GetRecording(m_dc.device);
    ASSERT_EQ(log->draws.size(), 3u);
    EXPECT_EQ(log->draws[0].textures[0], 0u);
    EXPECT_EQ(log->draws[0].renderTargets[0], t->GetId());
    EXPECT_EQ(log->draws[1].textures[0], 0u);
    EXPECT_EQ(log->draws[2].textures[0], t->GetId());
}

// An indexed draw is logged with the vertices its indices name, moved by the
// base vertex; an index past the buffer's end, or a vertex past its end,
// reads as zeros.
TEST_F(RecordingDevice, IndexedDrawsLogTheVerticesTheyRead)
{
    Device* dev = m_dc.device;
    Context* ctx = m_dc.context;
    const float xs[5] = {10, 11, 12, 13, 14};
    BufferDesc vd{sizeof xs, Usage::IMMUTABLE, BIND_VERTEX_BUFFER};
    SubresourceData vdata{xs, 0, 0};
    Ref<Buffer> vertices;
    ASSERT_EQ(dev->CreateBuffer(&vd, &vdata, vertices.Out()), S_OK);
    const uint32_t indices[3] = {0, 2, 7};
    BufferDesc id{sizeof indices, Usage::IMMUTABLE, BIND_INDEX_BUFFER};
    SubresourceData idata{indices, 0, 0};
    Ref<Buffer> indexBuffer;
    ASSERT_EQ(dev->CreateBuffer(&id, &idata, indexBuffer.Out()), S_OK);
    Buffer* vb = vertices;
    uint32_t stride = 4, offset = 4;  // vertex 0 is the buffer's second float
    ctx->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    ctx->IASetIndexBuffer(indexBuffer, Format::R32_UINT, 0);
    ctx->DrawIndexed(4, 0, 1);
    const Recording* log = GetRecording(dev);
    ASSERT_EQ(log->draws.size(), 1u);
    const DrawRecord& d = log->draws[0];
    EXPECT_TRUE(d.indexed);
    EXPECT_EQ(d.indexBuffer, indexBuffer->GetId());
    EXPECT_EQ(d.baseVertex, 1);
    EXPECT_EQ(log->calls[d.callIndex], "DrawIndexed(4, 0, 1)");
    ASSERT_EQ(d.vertices.size(), 16u);
    float got[4];
    std::memcpy(got, d.vertices.data(), 16);
    EXPECT_EQ(got[0], 12.0f);  // index 0 + 1, after the offset
    EXPECT_EQ(got[1], 14.0f);
    EXPECT_EQ(got[2], 0.0f);   // vertex 8: past the end
    EXPECT_EQ(got[3], 12.0f);  // the fourth index is past the buffer: index 0

    // Only index buffers in a 16- or 32-bit format bind.
    ctx->IASetIndexBuffer(vertices, Format::R16_UINT, 0);
    ctx->IASetIndexBuffer(indexBuffer, Format::R32_FLOAT, 0);
    EXPECT_EQ(log->calls.back(), "IASetIndexBuffer(#0, R32_FLOAT, 0)");
}

TEST_F(RecordingDevice, ObjectsOutliveTheirDevice)
{
    Ref<Buffer> buffer;
    BufferDesc d{64, Usage::DEFAULT, BIND_VERTEX_BUFFER};
    ASSERT_EQ(m_dc.device->CreateBuffer(&d, nullptr, buffer.Out()), S_OK);
    Buffer* held = buffer;
    m_dc.context->IASetVertexBuffers(0, 1, &held, &d.ByteWidth, &d.MiscFlags);
    m_dc.context.Reset();
    m_dc.device.Reset();
    BufferDesc seen;
    buffer->GetDesc(&seen);
    EXPECT_EQ(seen.ByteWidth, 64u);
    Ref<Device> owner;
    buffer->GetDevice(owner.Out());
    EXPECT_NE(owner.Get(), nullptr);
}

TEST(D3D11Creation, FeatureLevelsAndDriverFallbacks)
{
    const FeatureLevel withNewest[] = {FeatureLevel::LEVEL_11_1, FeatureLevel::LEVEL_11_0, FeatureLevel::LEVEL_10_0,
                                       FeatureLevel::LEVEL_9_3};
    BackingConfig config = RecordingConfig();
    config.refuseLevel11_1 = true;
    config.maxFeatureLevel = FeatureLevel::LEVEL_10_1;
    config.failingDriverTypes = 1u << static_cast<uint32_t>(DriverType::HARDWARE);
    BackingScope scope(config);
    Ref<Device> device;
    Ref<Context> context;
    FeatureLevel level{};
    EXPECT_EQ(CreateDevice(DriverType::HARDWARE, 0, withNewest + 1, 3, device.Out(), &level, context.Out()), E_FAIL);
    EXPECT_EQ(device.Get(), nullptr);
    EXPECT_EQ(CreateDevice(DriverType::WARP, 0, withNewest, 4, device.Out(), &level, context.Out()), E_INVALIDARG);
    ASSERT_EQ(CreateDevice(DriverType::WARP, 0, withNewest + 1, 3, device.Out(), &level, context.Out()), S_OK);
    EXPECT_EQ(level, FeatureLevel::LEVEL_10_0);
    EXPECT_EQ(device->GetFeatureLevel(), FeatureLevel::LEVEL_10_0);
    // Level 10 limits textures to 8192.
    Texture2DDesc d;
    d.Width = 8193;
    d.Height = 1;
    d.Format = Format::R8G8B8A8_UNORM;
    d.BindFlags = BIND_SHADER_RESOURCE;
    Ref<Texture2D> t;
    EXPECT_EQ(device->CreateTexture2D(&d, nullptr, t.Out()), E_INVALIDARG);
    Ref<Adapter> adapter;
    ASSERT_EQ(device->GetAdapter(adapter.Out()), S_OK);
    Ref<Output> output;
    ASSERT_EQ(adapter->EnumOutputs(0, output.Out()), S_OK);
    OutputDesc od;
    ASSERT_EQ(output->GetDesc(&od), S_OK);
    EXPECT_EQ(od.DesktopCoordinates.right, 1920);
    EXPECT_EQ(od.DesktopCoordinates.bottom, 1080);
    EXPECT_EQ(adapter->EnumOutputs(1, output.Out()), DXGI_ERROR_NOT_FOUND);
}

// ---------------------------------------------------------------- swap chains

class SwapChains : public RecordingDevice {
protected:
    HRESULT Make(bool windowed = true)
    {
        Ref<Adapter> adapter;
        m_dc.device->GetAdapter(adapter.Out());
        adapter->GetParent(m_factory.Out());
        SwapChainDesc d;
        d.BufferDesc.Width = 320;
        d.BufferDesc.Height = 200;
        d.BufferCount = 1;
        d.Windowed = windowed;
        return m_factory->CreateSwapChain(m_dc.device, &d, m_chain.Out());
    }
    Ref<Factory> m_factory;
    Ref<SwapChain> m_chain;
};

TEST_F(SwapChains, ResizingNeedsTheBackBufferReleased)
{
    ASSERT_EQ(Make(), S_OK);
    SwapChainDesc d;
    m_chain->GetDesc(&d);
    EXPECT_EQ(d.BufferCount, 1u);
    Ref<Texture2D> back;
    ASSERT_EQ(m_chain->GetBuffer(0, back.Out()), S_OK);
    EXPECT_EQ(m_chain->GetBuffer(1, back.Out()), DXGI_ERROR_INVALID_CALL);
    ASSERT_EQ(m_chain->GetBuffer(0, back.Out()), S_OK);
    uint32_t oldId = back->GetId();
    EXPECT_EQ(m_chain->ResizeBuffers(2, 640, 480, Format::B8G8R8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
    back.Reset();
    EXPECT_EQ(m_chain->ResizeBuffers(2, 640, 480, Format::B8G8R8A8_UNORM, 0), S_OK);
    m_chain->GetDesc(&d);
    EXPECT_EQ(d.BufferCount, 2u);
    EXPECT_EQ(d.BufferDesc.Width, 640u);
    ASSERT_EQ(m_chain->GetBuffer(0, back.Out()), S_OK);
    EXPECT_NE(back->GetId(), oldId);
    Texture2DDesc td;
    back->GetDesc(&td);
    EXPECT_EQ(td.Width, 640u);
    EXPECT_EQ(td.Height, 480u);
    EXPECT_EQ(m_chain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
}

TEST_F(SwapChains, APresentFailsOnceWithDeviceRemovedAndANewDeviceWorks)
{
    ASSERT_EQ(Make(), S_OK);
    FailNextPresent();
    EXPECT_EQ(m_chain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(m_dc.device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(m_chain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED) << "the old device stays removed";
    BufferDesc bd{64, Usage::DEFAULT, BIND_VERTEX_BUFFER};
    Ref<Buffer> b;
    EXPECT_EQ(m_dc.device->CreateBuffer(&bd, nullptr, b.Out()), DXGI_ERROR_DEVICE_REMOVED);

    // Recovery: everything released, a new device and chain.
    m_chain.Reset();
    m_factory.Reset();
    m_dc.context.Reset();
    m_dc.device.Reset();
    Create(m_dc);
    ASSERT_EQ(m_dc.result, S_OK);
    EXPECT_EQ(m_dc.device->GetDeviceRemovedReason(), S_OK);
    ASSERT_EQ(Make(), S_OK);
    EXPECT_EQ(m_chain->Present(1, 0), S_OK);
}

TEST_F(SwapChains, OtherOneShotFailures)
{
    ASSERT_EQ(Make(), S_OK);
    FailNextPresent(DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(m_chain->Present(0, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(m_dc.device->GetDeviceRemovedReason(), S_OK);
    EXPECT_EQ(m_chain->Present(0, 0), S_OK);

    FailNextSetFullscreenState();
    EXPECT_EQ(m_chain->SetFullscreenState(true, nullptr), DXGI_ERROR_NOT_CURRENTLY_AVAILABLE);
    bool fullscreen = true;
    m_chain->GetFullscreenState(&fullscreen, nullptr);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(m_chain->SetFullscreenState(true, nullptr), S_OK);
    m_chain->GetFullscreenState(&fullscreen, nullptr);
    EXPECT_TRUE(fullscreen);

    FailNextResizeBuffers(DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(m_chain->ResizeBuffers(2, 0, 0, Format::UNKNOWN, 0), DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(m_dc.device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_RESET);
}

TEST_F(SwapChains, AnOccludedFullScreenStartStaysWindowed)
{
    FailNextCreateSwapChain(DXGI_STATUS_OCCLUDED);
    EXPECT_EQ(Make(false), DXGI_STATUS_OCCLUDED);
    ASSERT_NE(m_chain.Get(), nullptr);
    bool fullscreen = true;
    m_chain->GetFullscreenState(&fullscreen, nullptr);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(Make(false), S_OK);
    m_chain->GetFullscreenState(&fullscreen, nullptr);
    EXPECT_TRUE(fullscreen);
}

// ---------------------------------------------------------------- programs

ShaderReflection UserVertexProgram()
{
    ShaderReflection r;
    r.stage = ShaderStage::Vertex;
    ShaderConstantBuffer cb;
    cb.name = "$Globals";
    cb.size = 336;
    cb.bindPoint = 0;
    ShaderVariable matrices;
    matrices.name = "_bx_Matrices";
    matrices.offset = 0;
    matrices.size = 320;
    matrices.varClass = VariableClass::MatrixColumns;
    matrices.rows = matrices.columns = 4;
    matrices.elements = 5;
    ShaderVariable tint;
    tint.name = "_tint";
    tint.offset = 320;
    tint.size = 16;
    tint.varClass = VariableClass::Vector;
    tint.columns = 4;
    cb.variables = {matrices, tint};
    r.constantBuffers = {cb};
    ShaderBinding binding;
    binding.name = "$Globals";
    binding.type = InputType::CBuffer;
    r.bindings = {binding};
    ShaderInput position, colour, uv;
    position.semantic = "POSITION";
    position.mask = 0x7;
    colour.semantic = "COLOR";
    colour.reg = 1;
    uv.semantic = "TEXCOORD";
    uv.reg = 2;
    uv.mask = 0x3;
    r.inputs = {position, colour, uv};
    return r;
}

TEST_F(RecordingDevice, ProgramsKeepTheirReflection)
{
    std::vector<uint8_t> blob = BuildShaderBytecode(UserVertexProgram());
    Ref<VertexShader> vs;
    ASSERT_EQ(m_dc.device->CreateVertexShader(blob.data(), blob.size(), vs.Out()), S_OK);
    const ShaderReflection& r = vs->GetReflection();
    EXPECT_EQ(r.stage, ShaderStage::Vertex);
    EXPECT_EQ(r.builtin, BuiltinProgram::None);
    ASSERT_EQ(r.constantBuffers.size(), 1u);
    EXPECT_EQ(r.constantBuffers[0].name, "$Globals");
    EXPECT_EQ(r.constantBuffers[0].size, 336u);
    const ShaderConstantBuffer* owner = nullptr;
    const ShaderVariable* tint = r.FindVariable("_tint", &owner);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(owner, &r.constantBuffers[0]);
    EXPECT_EQ(tint->offset, 320u);
    EXPECT_EQ(tint->columns, 4);
    const ShaderVariable* m = r.FindVariable("_bx_Matrices", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->elements, 5);
    EXPECT_EQ(m->varClass, VariableClass::MatrixColumns);
    ASSERT_EQ(r.inputs.size(), 3u);
    EXPECT_EQ(r.inputs[2].semantic, "TEXCOORD");

    const auto& ps = BuiltinBytecode(BuiltinProgram::TexturedPS);
    Ref<PixelShader> pixel;
    ASSERT_EQ(m_dc.device->CreatePixelShader(ps.data(), ps.size(), pixel.Out()), S_OK);
    const ShaderReflection& p = pixel->GetReflection();
    EXPECT_TRUE(p.SamplesTexture());
    ASSERT_NE(p.FindBinding("BaseSampler", InputType::Sampler), nullptr);
    ASSERT_NE(p.FindConstantBuffer("MaterialConstantBuffer"), nullptr);
    EXPECT_EQ(p.FindConstantBuffer("MaterialConstantBuffer")->size, 32u);
}

TEST_F(RecordingDevice, MalformedProgramsAreRefused)
{
    std::vector<uint8_t> good = BuildShaderBytecode(UserVertexProgram());
    Device* dev = m_dc.device;
    auto refusedAsVertex = [dev](std::vector<uint8_t> blob) {
        Ref<VertexShader> vs;
        return dev->CreateVertexShader(blob.data(), blob.size(), vs.Out()) == E_INVALIDARG && !vs;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    EXPECT_TRUE(refusedAsVertex(truncated));
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    EXPECT_TRUE(refusedAsVertex(magic));
    std::vector<uint8_t> offset = good;
    uint32_t far = 0xFFFFFF;
    std::memcpy(offset.data() + 32, &far, 4);  // first chunk offset
    EXPECT_TRUE(refusedAsVertex(offset));
    EXPECT_TRUE(refusedAsVertex({}));
    const auto& pixel = BuiltinBytecode(BuiltinProgram::ColourPS);
    EXPECT_TRUE(refusedAsVertex(pixel));
    Ref<PixelShader> ps;
    EXPECT_EQ(dev->CreatePixelShader(good.data(), good.size(), ps.Out()), E_INVALIDARG);
}

TEST_F(RecordingDevice, InputLayoutsMustFeedEveryDeclaredInput)
{
    Device* dev = m_dc.device;
    const auto& vs = BuiltinBytecode(BuiltinProgram::TexturedVS);
    auto make = [&](std::vector<InputElementDesc> elements) {
        Ref<InputLayout> layout;
        return dev->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), vs.data(), vs.size(),
                                      layout.Out());
    };
    InputElementDesc position{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12};
    InputElementDesc colour{"color", 0, Format::R8G8B8A8_UNORM, 0, 8};  // names match without regard to case
    InputElementDesc uv{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0};
    InputElementDesc normal{"NORMAL", 0, Format::R32G32B32_FLOAT, 0, APPEND_ALIGNED_ELEMENT};
    EXPECT_EQ(make({uv, colour, position}), S_OK);
    EXPECT_EQ(make({uv, colour, position, normal}), S_OK) << "extra elements are allowed";
    EXPECT_EQ(make({uv, position}), E_INVALIDARG) << "no colour";
    InputElementDesc integerColour = colour;
    integerColour.Format = Format::R8G8B8A8_UINT;
    EXPECT_EQ(make({uv, integerColour, position}), E_INVALIDARG) << "integers for a float input";
    EXPECT_EQ(make({uv, colour, position, uv}), E_INVALIDARG) << "twice the same semantic";
    InputElementDesc badFormat = uv;
    badFormat.Format = Format::BC1_UNORM;
    EXPECT_EQ(make({badFormat, colour, position}), E_INVALIDARG);
}

}  // namespace
