// One scene drawn the way the renderer draws: built-in programs, a dynamic
// vertex ring, constant buffers, blend, depth, stencil and sampler states, a
// render-target texture copied onto the back buffer, read back through staging
// textures. On OpenGL the pixels are checked exactly; the recording backing
// must log the same calls and states for the same sequence.
#include <SDL2/SDL.h>

#include "tests/compat/d3d11/D3D11TestSupport.h"

namespace {

using namespace d3d11test;

constexpr uint32_t kSceneSize = 64;
constexpr uint32_t kRingBytes = 0x90000;

const uint32_t kBlack = Rgba(0, 0, 0);
const uint32_t kRed = Rgba(255, 0, 0);
const uint32_t kGreen = Rgba(0, 255, 0);
const uint32_t kBlue = Rgba(0, 0, 255);
const uint32_t kWhite = Rgba(255, 255, 255);

struct SceneResult {
    HRESULT present = E_FAIL;
    std::vector<uint8_t> target;      // RGBA
    std::vector<uint8_t> backBuffer;  // BGRA
    std::vector<uint8_t> depth;       // D24S8 words, depth in the low 24 bits
};

class Scene {
public:
    Scene(Device* device, Context* context) : m_device(device), m_context(context) {}

    SceneResult Run(void* window)
    {
        SceneResult result;
        CreateObjects(window);
        if (::testing::Test::HasFatalFailure()) return result;
        DrawTarget();
        result.target = ReadBack(m_device, m_context, m_target);
        result.depth = ReadBack(m_device, m_context, m_depth);
        BlitToBackBuffer();
        result.backBuffer = ReadBack(m_device, m_context, m_backBuffer);
        result.present = m_swapChain->Present(0, 0);
        return result;
    }

private:
    void CreateObjects(void* window)
    {
        Ref<Adapter> adapter;
        ASSERT_EQ(m_device->GetAdapter(adapter.Out()), S_OK);
        Ref<Factory> factory;
        ASSERT_EQ(adapter->GetParent(factory.Out()), S_OK);
        SwapChainDesc sd;
        sd.BufferDesc.Width = kSceneSize;
        sd.BufferDesc.Height = kSceneSize;
        sd.BufferDesc.Format = Format::B8G8R8A8_UNORM;
        sd.BufferCount = 1;
        sd.OutputWindow = window;
        sd.Flags = SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        ASSERT_EQ(factory->CreateSwapChain(m_device, &sd, m_swapChain.Out()), S_OK);
        ASSERT_EQ(m_swapChain->GetBuffer(0, m_backBuffer.Out()), S_OK);
        ASSERT_EQ(m_device->CreateRenderTargetView(m_backBuffer, nullptr, m_backBufferView.Out()), S_OK);

        Texture2DDesc td;
        td.Width = td.Height = kSceneSize;
        td.Format = Format::R8G8B8A8_UNORM;
        td.BindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
        ASSERT_EQ(m_device->CreateTexture2D(&td, nullptr, m_target.Out()), S_OK);
        ASSERT_EQ(m_device->CreateRenderTargetView(m_target, nullptr, m_targetView.Out()), S_OK);
        ASSERT_EQ(m_device->CreateShaderResourceView(m_target, nullptr, m_targetResource.Out()), S_OK);

        td.Format = Format::R24G8_TYPELESS;
        td.BindFlags = BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE;
        ASSERT_EQ(m_device->CreateTexture2D(&td, nullptr, m_depth.Out()), S_OK);
        DepthStencilViewDesc dv;
        dv.Format = Format::D24_UNORM_S8_UINT;
        ASSERT_EQ(m_device->CreateDepthStencilView(m_depth, &dv, m_depthView.Out()), S_OK);

        // 2 x 2: red, green / blue, white.
        const uint32_t texels[4] = {kRed, kGreen, kBlue, kWhite};
        td.Width = td.Height = 2;
        td.Format = Format::R8G8B8A8_UNORM;
        td.BindFlags = BIND_SHADER_RESOURCE;
        SubresourceData init{texels, 8, 16};
        ASSERT_EQ(m_device->CreateTexture2D(&td, &init, m_checker.Out()), S_OK);
        ASSERT_EQ(m_device->CreateShaderResourceView(m_checker, nullptr, m_checkerResource.Out()), S_OK);

        SamplerDesc smp;
        smp.Filter = Filter::MIN_MAG_MIP_POINT;
        smp.AddressU = smp.AddressV = TextureAddressMode::WRAP;
        ASSERT_EQ(m_device->CreateSamplerState(&smp, m_pointWrap.Out()), S_OK);
        smp.AddressU = smp.AddressV = TextureAddressMode::CLAMP;
        ASSERT_EQ(m_device->CreateSamplerState(&smp, m_pointClamp.Out()), S_OK);

        const auto& colourVS = BuiltinBytecode(BuiltinProgram::ColourVS);
        const auto& colourPS = BuiltinBytecode(BuiltinProgram::ColourPS);
        const auto& texturedVS = BuiltinBytecode(BuiltinProgram::TexturedVS);
        const auto& texturedPS = BuiltinBytecode(BuiltinProgram::TexturedPS);
        ASSERT_EQ(m_device->CreateVertexShader(colourVS.data(), colourVS.size(), m_colourVS.Out()), S_OK);
        ASSERT_EQ(m_device->CreatePixelShader(colourPS.data(), colourPS.size(), m_colourPS.Out()), S_OK);
        ASSERT_EQ(m_device->CreateVertexShader(texturedVS.data(), texturedVS.size(), m_texturedVS.Out()), S_OK);
        ASSERT_EQ(m_device->CreatePixelShader(texturedPS.data(), texturedPS.size(), m_texturedPS.Out()), S_OK);
        const InputElementDesc layout16[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                             {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 12}};
        const InputElementDesc layout24[] = {{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0},
                                             {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 8},
                                             {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12}};
        ASSERT_EQ(m_device->CreateInputLayout(layout16, 2, colourVS.data(), colourVS.size(), m_layout16.Out()), S_OK);
        ASSERT_EQ(m_device->CreateInputLayout(layout24, 3, texturedVS.data(), texturedVS.size(), m_layout24.Out()),
                  S_OK);

        BufferDesc bd;
        bd.ByteWidth = kRingBytes;
        bd.Usage = Usage::DYNAMIC;
        bd.BindFlags = BIND_VERTEX_BUFFER;
        bd.CPUAccessFlags = CPU_ACCESS_WRITE;
        ASSERT_EQ(m_device->CreateBuffer(&bd, nullptr, m_ring.Out()), S_OK);
        bd = BufferDesc{};
        bd.BindFlags = BIND_CONSTANT_BUFFER;
        bd.ByteWidth = 192;
        ASSERT_EQ(m_device->CreateBuffer(&bd, nullptr, m_matrices.Out()), S_OK);
        bd.ByteWidth = 16;
        ASSERT_EQ(m_device->CreateBuffer(&bd, nullptr, m_vertexMaterial.Out()), S_OK);
        bd.ByteWidth = 32;
        ASSERT_EQ(m_device->CreateBuffer(&bd, nullptr, m_pixelMaterial.Out()), S_OK);

        BlendDesc blend;
        ASSERT_EQ(m_device->CreateBlendState(&blend, m_opaque.Out()), S_OK);
        blend.RenderTarget[0].BlendEnable = true;
        blend.RenderTarget[0].SrcBlend = blend.RenderTarget[0].SrcBlendAlpha = Blend::ONE;
        blend.RenderTarget[0].DestBlend = blend.RenderTarget[0].DestBlendAlpha = Blend::ONE;
        ASSERT_EQ(m_device->CreateBlendState(&blend, m_additive.Out()), S_OK);
        blend.RenderTarget[0].SrcBlend = blend.RenderTarget[0].SrcBlendAlpha = Blend::SRC_ALPHA;
        blend.RenderTarget[0].DestBlend = blend.RenderTarget[0].DestBlendAlpha = Blend::INV_SRC_ALPHA;
        ASSERT_EQ(m_device->CreateBlendState(&blend, m_alpha.Out()), S_OK);
        blend = BlendDesc{};
        blend.RenderTarget[0].RenderTargetWriteMask = 0;
        ASSERT_EQ(m_device->CreateBlendState(&blend, m_noColour.Out()), S_OK);

        DepthStencilDesc ds;
        ds.DepthEnable = false;
        ASSERT_EQ(m_device->CreateDepthStencilState(&ds, m_noDepth.Out()), S_OK);
        ds.DepthEnable = true;
        ds.DepthFunc = ComparisonFunc::LESS;
        ASSERT_EQ(m_device->CreateDepthStencilState(&ds, m_depthLess.Out()), S_OK);
        ds.DepthEnable = false;
        ds.StencilEnable = true;
        ds.FrontFace.StencilPassOp = ds.BackFace.StencilPassOp = StencilOp::REPLACE;
        ASSERT_EQ(m_device->CreateDepthStencilState(&ds, m_stencilWrite.Out()), S_OK);
        ds.FrontFace.StencilPassOp = ds.BackFace.StencilPassOp = StencilOp::KEEP;
        ds.FrontFace.StencilFunc = ds.BackFace.StencilFunc = ComparisonFunc::EQUAL;
        ASSERT_EQ(m_device->CreateDepthStencilState(&ds, m_stencilTest.Out()), S_OK);

        RasterizerDesc rs;
        rs.CullMode = CullMode::NONE;
        rs.ScissorEnable = true;
        ASSERT_EQ(m_device->CreateRasterizerState(&rs, m_rasterizer.Out()), S_OK);
    }

    void SetMatrices(const float wvp[16])
    {
        float block[48];
        Identity(block);
        Identity(block + 16);
        std::memcpy(block + 32, wvp, 64);
        m_context->UpdateSubresource(m_matrices, 0, nullptr, block, 0, 0);
    }

    void Viewport(uint32_t width, uint32_t height)
    {
        d3d11::Viewport vp{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
        m_context->RSSetViewports(1, &vp);
        Rect scissor{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        m_context->RSSetScissorRects(1, &scissor);
    }

    // Appends vertices to the ring (discarding when it wraps) and draws them.
    template <typename V>
    void Submit(const V* vertices, uint32_t count, PrimitiveTopology topology = PrimitiveTopology::TRIANGLELIST)
    {
        uint32_t bytes = count * sizeof(V);
        m_used = (m_used + sizeof(V) - 1) / sizeof(V) * sizeof(V);
        MapType type = MapType::WRITE_NO_OVERWRITE;
        if (m_used == 0 || m_used + bytes > kRingBytes) {
            m_used = 0;
            type = MapType::WRITE_DISCARD;
        }
        MappedSubresource mapped;
        ASSERT_EQ(m_context->Map(m_ring, 0, type, 0, &mapped), S_OK);
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + m_used, vertices, bytes);
        m_context->Unmap(m_ring, 0);
        Buffer* ring = m_ring;
        uint32_t stride = sizeof(V);
        uint32_t offset = m_used;
        m_context->IASetVertexBuffers(0, 1, &ring, &stride, &offset);
        m_context->IASetPrimitiveTopology(topology);
        m_context->Draw(count, 0);
        m_used += bytes;
    }

    void UseColour()
    {
        m_context->IASetInputLayout(m_layout16);
        m_context->VSSetShader(m_colourVS);
        m_context->PSSetShader(m_colourPS);
    }

    void UseTextured(ShaderResourceView* texture, SamplerState* sampler)
    {
        m_context->IASetInputLayout(m_layout24);
        m_context->VSSetShader(m_texturedVS);
        m_context->PSSetShader(m_texturedPS);
        m_context->PSSetShaderResources(0, 1, &texture);
        m_context->PSSetSamplers(0, 1, &sampler);
    }

    void DrawTarget()
    {
        RenderTargetView* rtv = m_targetView;
        m_context->OMSetRenderTargets(1, &rtv, m_depthView);
        Viewport(kSceneSize, kSceneSize);
        m_context->RSSetState(m_rasterizer);
        const float black[4] = {0, 0, 0, 1};
        m_context->ClearRenderTargetView(m_targetView, black);
        m_context->ClearDepthStencilView(m_depthView, CLEAR_DEPTH | CLEAR_STENCIL, 1.0f, 0);

        float ortho[16];
        Ortho(ortho, kSceneSize, kSceneSize);
        SetMatrices(ortho);
        const uint8_t zeros[32] = {};
        m_context->UpdateSubresource(m_vertexMaterial, 0, nullptr, zeros, 0, 0);
        m_context->UpdateSubresource(m_pixelMaterial, 0, nullptr, zeros, 0, 0);
        Buffer* vsBuffers[2] = {m_matrices, m_vertexMaterial};
        m_context->VSSetConstantBuffers(0, 2, vsBuffers);
        Buffer* psBuffer = m_pixelMaterial;
        m_context->PSSetConstantBuffers(0, 1, &psBuffer);

        ColourVertex c[12];
        TexturedVertex t[6];
        // A red quad at (0,0)-(10,10).
        UseColour();
        m_context->OMSetBlendState(m_opaque, nullptr, 0xFFFFFFFF);
        m_context->OMSetDepthStencilState(m_noDepth, 0);
        QuadColour(c, 0, 0, 10, 10, 0, kRed);
        Submit(c, 6);

        // The checker texture, point sampled: 4 x 4 blocks at (16,0); then
        // twice across (24,0)-(32,4) by wrapping.
        UseTextured(m_checkerResource, m_pointWrap);
        QuadTextured(t, 16, 0, 24, 8, 0, 0, 1, 1, kWhite);
        Submit(t, 6);
        QuadTextured(t, 24, 0, 32, 4, 0, 0, 2, 0.5f, kWhite);
        Submit(t, 6);

        // Depth: green at 0.25 over (0,16)-(16,32), then blue at 0.5 over (8,16)-(24,32).
        UseColour();
        m_context->OMSetDepthStencilState(m_depthLess, 0);
        QuadColour(c, 0, 16, 16, 32, 0.25f, kGreen);
        QuadColour(c + 6, 8, 16, 24, 32, 0.5f, kBlue);
        Submit(c, 12);

        // Stencil: mark (32,0)-(48,16) without colour, then white only where marked.
        m_context->OMSetBlendState(m_noColour, nullptr, 0xFFFFFFFF);
        m_context->OMSetDepthStencilState(m_stencilWrite, 1);
        QuadColour(c, 32, 0, 48, 16, 0, kRed);
        Submit(c, 6);
        m_context->OMSetBlendState(m_opaque, nullptr, 0xFFFFFFFF);
        m_context->OMSetDepthStencilState(m_stencilTest, 1);
        QuadColour(c, 40, 8, 56, 24, 0, kWhite);
        Submit(c, 6);

        // Additive blending, twice; then source-alpha blending of an opaque and a clear quad.
        m_context->OMSetDepthStencilState(m_noDepth, 0);
        m_context->OMSetBlendState(m_additive, nullptr, 0xFFFFFFFF);
        QuadColour(c, 32, 32, 40, 40, 0, Rgba(0x40, 0x20, 0x10, 0xFF));
        Submit(c, 6);
        Submit(c, 6);
        m_context->OMSetBlendState(m_alpha, nullptr, 0xFFFFFFFF);
        QuadColour(c, 48, 32, 56, 40, 0, kBlue);
        QuadColour(c + 6, 48, 32, 56, 40, 0, Rgba(255, 255, 255, 0));
        Submit(c, 12);
    }

    // The frame target onto the back buffer, as the renderer presents: one
    // strip in clip space with identity matrices.
    void BlitToBackBuffer()
    {
        RenderTargetView* rtv = m_backBufferView;
        m_context->OMSetRenderTargets(1, &rtv, nullptr);
        Viewport(kSceneSize, kSceneSize);
        float identity[16];
        Identity(identity);
        SetMatrices(identity);
        UseTextured(m_targetResource, m_pointClamp);
        m_context->OMSetBlendState(m_opaque, nullptr, 0xFFFFFFFF);
        m_context->OMSetDepthStencilState(m_noDepth, 0);
        const TexturedVertex strip[4] = {{0, 1, kWhite, -1, -1, 0},
                                         {0, 0, kWhite, -1, 1, 0},
                                         {1, 1, kWhite, 1, -1, 0},
                                         {1, 0, kWhite, 1, 1, 0}};
        Submit(strip, 4, PrimitiveTopology::TRIANGLESTRIP);
    }

    Device* m_device;
    Context* m_context;
    uint32_t m_used = 0;
    Ref<SwapChain> m_swapChain;
    Ref<Texture2D> m_backBuffer, m_target, m_depth, m_checker;
    Ref<RenderTargetView> m_backBufferView, m_targetView;
    Ref<ShaderResourceView> m_targetResource, m_checkerResource;
    Ref<DepthStencilView> m_depthView;
    Ref<SamplerState> m_pointWrap, m_pointClamp;
    Ref<VertexShader> m_colourVS, m_texturedVS;
    Ref<PixelShader> m_colourPS, m_texturedPS;
    Ref<InputLayout> m_layout16, m_layout24;
    Ref<Buffer> m_ring, m_matrices, m_vertexMaterial, m_pixelMaterial;
    Ref<BlendState> m_opaque, m_additive, m_alpha, m_noColour;
    Ref<DepthStencilState> m_noDepth, m_depthLess, m_stencilWrite, m_stencilTest;
    Ref<RasterizerState> m_rasterizer;
};

// The picture the scene must produce, pixel for pixel.
std::vector<uint32_t> ExpectedTarget()
{
    std::vector<uint32_t> image(kSceneSize * kSceneSize, kBlack);
    auto fill = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t c) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) image[y * kSceneSize + x] = c;
    };
    fill(0, 0, 10, 10, kRed);
    fill(16, 0, 20, 4, kRed);
    fill(20, 0, 24, 4, kGreen);
    fill(16, 4, 20, 8, kBlue);
    fill(20, 4, 24, 8, kWhite);
    for (uint32_t x = 24; x < 32; ++x) fill(x, 0, x + 1, 4, ((x - 24) / 2) % 2 ? kGreen : kRed);
    fill(0, 16, 16, 32, kGreen);
    fill(16, 16, 24, 32, kBlue);
    fill(40, 8, 48, 16, kWhite);
    fill(32, 32, 40, 40, Rgba(0x80, 0x40, 0x20, 0xFF));
    fill(48, 32, 56, 40, kBlue);
    return image;
}

class SdlWindow {
public:
    SdlWindow()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        m_video = true;
        m_window = SDL_CreateWindow("scene", 0, 0, kSceneSize, kSceneSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }
    ~SdlWindow()
    {
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* Get() const { return m_window; }

private:
    bool m_video = false;
    SDL_Window* m_window = nullptr;
};

TEST(D3D11Scene, OpenGLDrawsExactPixelsIntoTheTargetAndTheBackBuffer)
{
    BackingScope scope(GLConfig());
    SdlWindow window;
    ASSERT_NE(window.Get(), nullptr) << SDL_GetError();
    DeviceAndContext dc;
    Create(dc);
    ASSERT_EQ(dc.result, S_OK);
    Scene scene(dc.device, dc.context);
    SceneResult r = scene.Run(window.Get());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(r.present, S_OK);

    std::vector<uint32_t> expected = ExpectedTarget();
    ASSERT_EQ(r.target.size(), kSceneSize * kSceneSize * 4);
    ASSERT_EQ(r.backBuffer.size(), kSceneSize * kSceneSize * 4);
    int wrong = 0;
    for (uint32_t y = 0; y < kSceneSize; ++y) {
        for (uint32_t x = 0; x < kSceneSize; ++x) {
            uint32_t want = expected[y * kSceneSize + x];
            uint32_t got = Pixel(r.target, kSceneSize, x, y);
            const uint8_t* bgra = &r.backBuffer[(y * kSceneSize + x) * 4];
            uint32_t shown = Rgba(bgra[2], bgra[1], bgra[0], bgra[3]);
            if ((got != want || shown != want) && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << "," << y << "): target " << std::hex << got << " back buffer "
                              << shown << " want " << want;
        }
    }
    EXPECT_EQ(wrong, 0);

    // The quad at (0,0)-(10,10) is in the first rows, top row first.
    EXPECT_EQ(Pixel(r.target, kSceneSize, 0, 0), kRed);
    EXPECT_EQ(Pixel(r.target, kSceneSize, 9, 9), kRed);
    EXPECT_EQ(Pixel(r.target, kSceneSize, 0, 10), kBlack);

    // Depth: cleared to 1.0, 0.25 and 0.5 where drawn; stencil 1 where marked.
    auto depthAt = [&](uint32_t x, uint32_t y) { return Pixel(r.depth, kSceneSize, x, y); };
    EXPECT_EQ(depthAt(63, 63) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ((depthAt(63, 63) & 0xFFFFFFu) / 16777215.0, 1.0);
    EXPECT_NEAR((depthAt(4, 20) & 0xFFFFFFu) / 16777215.0, 0.25, 1e-6);
    EXPECT_NEAR((depthAt(20, 20) & 0xFFFFFFu) / 16777215.0, 0.5, 1e-6);
    EXPECT_EQ(depthAt(33, 1) >> 24, 1u);
    EXPECT_EQ(depthAt(48, 1) >> 24, 0u);
}

TEST(D3D11Scene, RecordingLogsTheSameCallsAndStatesAsOpenGL)
{
    SdlWindow window;
    ASSERT_NE(window.Get(), nullptr) << SDL_GetError();
    Recording glLog, recordedLog;
    {
        BackingScope scope(GLConfig(true));
        DeviceAndContext dc;
        Create(dc);
        ASSERT_EQ(dc.result, S_OK);
        Scene(dc.device, dc.context).Run(window.Get());
        ASSERT_FALSE(HasFatalFailure());
        glLog = *GetRecording(dc.device);
    }
    {
        BackingScope scope(RecordingConfig());
        DeviceAndContext dc;
        Create(dc);
        ASSERT_EQ(dc.result, S_OK);
        SceneResult r = Scene(dc.device, dc.context).Run(window.Get());
        ASSERT_FALSE(HasFatalFailure());
        recordedLog = *GetRecording(dc.device);
        // Memory-side work is real on the recording backing: clears and copies.
        EXPECT_EQ(Pixel(r.target, kSceneSize, 5, 5), kBlack);
        EXPECT_EQ(Pixel(r.depth, kSceneSize, 5, 5), 0x00FFFFFFu);
    }
    EXPECT_EQ(glLog.calls, recordedLog.calls);
    ASSERT_EQ(glLog.draws.size(), recordedLog.draws.size());
    for (size_t i = 0; i < glLog.draws.size(); ++i)
        EXPECT_EQ(DescribeDraw(glLog.draws[i]), DescribeDraw(recordedLog.draws[i])) << "draw " << i;

    // What a renderer test would look at.
    const std::vector<DrawRecord>& draws = recordedLog.draws;
    ASSERT_EQ(draws.size(), 10u);
    const DrawRecord& first = draws[0];
    EXPECT_EQ(recordedLog.calls[first.callIndex], "Draw(6, 0)");
    EXPECT_EQ(first.topology, PrimitiveTopology::TRIANGLELIST);
    EXPECT_EQ(first.vertexStride, 16u);
    ASSERT_EQ(first.vertices.size(), 96u);
    ColourVertex v0;
    std::memcpy(&v0, first.vertices.data(), sizeof v0);
    EXPECT_EQ(v0.colour, kRed);
    EXPECT_FALSE(first.blend.RenderTarget[0].BlendEnable);
    EXPECT_FALSE(first.depthStencil.DepthEnable);
    ASSERT_EQ(first.viewports.size(), 1u);
    EXPECT_EQ(first.viewports[0].Width, 64.0f);
    EXPECT_TRUE(first.rasterizer.ScissorEnable);
    ASSERT_EQ(first.vsConstants[0].size(), 192u);
    float wvp[16];
    std::memcpy(wvp, first.vsConstants[0].data() + 128, 64);
    EXPECT_FLOAT_EQ(wvp[0], 2.0f / 64);
    EXPECT_FLOAT_EQ(wvp[13], 1.0f);

    const DrawRecord& wrapped = draws[2];
    EXPECT_EQ(wrapped.samplerDescs[0].AddressU, TextureAddressMode::WRAP);
    EXPECT_EQ(wrapped.samplerDescs[0].Filter, Filter::MIN_MAG_MIP_POINT);
    EXPECT_NE(wrapped.textures[0], 0u);
    EXPECT_EQ(wrapped.vertexOffset, 96u + 144u);

    const DrawRecord& marking = draws[4];
    EXPECT_TRUE(marking.depthStencil.StencilEnable);
    EXPECT_EQ(marking.depthStencil.FrontFace.StencilPassOp, StencilOp::REPLACE);
    EXPECT_EQ(marking.stencilRef, 1u);
    EXPECT_EQ(marking.blend.RenderTarget[0].RenderTargetWriteMask, 0);

    const DrawRecord& blit = draws.back();
    EXPECT_EQ(blit.topology, PrimitiveTopology::TRIANGLESTRIP);
    EXPECT_EQ(blit.depthStencilTarget, 0u);
    EXPECT_EQ(blit.samplerDescs[0].AddressU, TextureAddressMode::CLAMP);
    EXPECT_EQ(recordedLog.calls.back(), "Present(0, 0) -> 0x00000000");
}

}  // namespace
