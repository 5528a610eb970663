// Textured quads per second at 1280 x 720 on the OpenGL backing of the
// Direct3D-11-shaped device layer, against a bare OpenGL loop drawing the same
// quads the same way (a dynamic vertex ring appended to without overwriting,
// alpha blending, two textures alternating between batches, one read of a
// pixel per frame to wait for the GPU). The ratio of the two is the device
// layer's overhead. Arguments: quads per batch (1 = one draw per quad) and
// quads per frame.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/d3d11/d3d11.h"
#include "compat/d3d11/gl_functions.h"
#include "compat/d3d11/shader_reflection.h"
#include "QuadFrame.h"

namespace {

using namespace d3d11;

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kMaxQuadsPerFrame = 20000;
constexpr uint32_t kQuadSize = 32;
constexpr uint32_t kRingBytes = 0x90000;

using Vertex = QuadVertex;

// The same quads every frame: positions from a fixed sequence.
const std::vector<Vertex>& Quads()
{
    static const std::vector<Vertex> quads = MakeQuads(kMaxQuadsPerFrame, kWidth, kHeight, kQuadSize);
    return quads;
}

uint32_t QuadsPerFrame(const benchmark::State& state)
{
    return static_cast<uint32_t>(state.range(1));
}

std::vector<uint32_t> Pattern(uint32_t seed) { return QuadPattern(kQuadSize, seed); }

void Ortho(float m[16])
{
    const float o[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    std::memcpy(m, o, sizeof o);
}

void EnsureVideo()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

// ---------------------------------------------------------------- through the device layer

template <typename T>
struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    operator T*() const { return p; }
    T* operator->() const { return p; }
};

void BM_DeviceLayerQuads(benchmark::State& state)
{
    EnsureVideo();
    const uint32_t batch = static_cast<uint32_t>(state.range(0));
    const uint32_t kQuadsPerFrame = QuadsPerFrame(state);
    Ref<Device> device;
    Ref<Context> ctx;
    if (Failed(CreateDevice(DriverType::HARDWARE, 0, nullptr, 0, &device, nullptr, &ctx))) {
        state.SkipWithError("no device");
        return;
    }
    Texture2DDesc td;
    td.Width = kWidth;
    td.Height = kHeight;
    td.Format = Format::R8G8B8A8_UNORM;
    td.BindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
    Ref<Texture2D> target;
    Ref<RenderTargetView> targetView;
    device->CreateTexture2D(&td, nullptr, &target);
    device->CreateRenderTargetView(target, nullptr, &targetView);
    Ref<Texture2D> textures[2];
    Ref<ShaderResourceView> views[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<uint32_t> pixels = Pattern(static_cast<uint32_t>(i) * 77);
        Texture2DDesc d;
        d.Width = d.Height = kQuadSize;
        d.Format = Format::R8G8B8A8_UNORM;
        d.BindFlags = BIND_SHADER_RESOURCE;
        SubresourceData init{pixels.data(), kQuadSize * 4, 0};
        device->CreateTexture2D(&d, &init, &textures[i]);
        device->CreateShaderResourceView(textures[i], nullptr, &views[i]);
    }
    Texture2DDesc sd;
    sd.Width = sd.Height = 1;
    sd.Format = Format::R8G8B8A8_UNORM;
    sd.Usage = Usage::STAGING;
    sd.CPUAccessFlags = CPU_ACCESS_READ;
    Ref<Texture2D> probe;
    device->CreateTexture2D(&sd, nullptr, &probe);

    const auto& vsCode = BuiltinBytecode(BuiltinProgram::TexturedVS);
    const auto& psCode = BuiltinBytecode(BuiltinProgram::TexturedPS);
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    Ref<InputLayout> layout;
    device->CreateVertexShader(vsCode.data(), vsCode.size(), &vs);
    device->CreatePixelShader(psCode.data(), psCode.size(), &ps);
    const InputElementDesc elements[] = {{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0},
                                         {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 8},
                                         {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12}};
    device->CreateInputLayout(elements, 3, vsCode.data(), vsCode.size(), &layout);

    BufferDesc bd{kRingBytes, Usage::DYNAMIC, BIND_VERTEX_BUFFER, CPU_ACCESS_WRITE};
    Ref<Buffer> ring;
    device->CreateBuffer(&bd, nullptr, &ring);
    float matrices[48];
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(matrices, identity, 64);
    std::memcpy(matrices + 16, identity, 64);
    Ortho(matrices + 32);
    const uint8_t zeros[32] = {};
    BufferDesc cd{192, Usage::DEFAULT, BIND_CONSTANT_BUFFER};
    SubresourceData ci{matrices, 0, 0};
    Ref<Buffer> vsConstants[2], psConstants;
    device->CreateBuffer(&cd, &ci, &vsConstants[0]);
    cd.ByteWidth = 16;
    ci.pSysMem = zeros;
    device->CreateBuffer(&cd, &ci, &vsConstants[1]);
    cd.ByteWidth = 32;
    device->CreateBuffer(&cd, &ci, &psConstants);

    BlendDesc blend;
    blend.RenderTarget[0].BlendEnable = true;
    blend.RenderTarget[0].SrcBlend = blend.RenderTarget[0].SrcBlendAlpha = Blend::SRC_ALPHA;
    blend.RenderTarget[0].DestBlend = blend.RenderTarget[0].DestBlendAlpha = Blend::INV_SRC_ALPHA;
    Ref<BlendState> blendState;
    device->CreateBlendState(&blend, &blendState);
    DepthStencilDesc ds;
    ds.DepthEnable = false;
    Ref<DepthStencilState> depthState;
    device->CreateDepthStencilState(&ds, &depthState);
    RasterizerDesc rs;
    rs.CullMode = CullMode::NONE;
    rs.ScissorEnable = true;
    Ref<RasterizerState> rasterizer;
    device->CreateRasterizerState(&rs, &rasterizer);
    SamplerDesc smp;
    Ref<SamplerState> sampler;
    device->CreateSamplerState(&smp, &sampler);

    RenderTargetView* rtv = targetView;
    ctx->OMSetRenderTargets(1, &rtv, nullptr);
    Viewport vp{0, 0, kWidth, kHeight, 0, 1};
    ctx->RSSetViewports(1, &vp);
    Rect scissor{0, 0, kWidth, kHeight};
    ctx->RSSetScissorRects(1, &scissor);
    ctx->RSSetState(rasterizer);
    ctx->OMSetBlendState(blendState, nullptr, 0xFFFFFFFF);
    ctx->OMSetDepthStencilState(depthState, 0);
    ctx->IASetInputLayout(layout);
    ctx->IASetPrimitiveTopology(PrimitiveTopology::TRIANGLELIST);
    ctx->VSSetShader(vs);
    ctx->PSSetShader(ps);
    Buffer* vsBuffers[2] = {vsConstants[0], vsConstants[1]};
    ctx->VSSetConstantBuffers(0, 2, vsBuffers);
    Buffer* psBuffer = psConstants;
    ctx->PSSetConstantBuffers(0, 1, &psBuffer);
    SamplerState* s = sampler;
    ctx->PSSetSamplers(0, 1, &s);

    const std::vector<Vertex>& quads = Quads();
    const float clear[4] = {0, 0, 0, 1};
    uint32_t used = 0;
    auto frame = [&] {
        ctx->ClearRenderTargetView(targetView, clear);
        for (uint32_t first = 0, n = 0; first < kQuadsPerFrame; first += batch, ++n) {
            uint32_t count = std::min(batch, kQuadsPerFrame - first) * 6;
            uint32_t bytes = count * sizeof(Vertex);
            MapType type = MapType::WRITE_NO_OVERWRITE;
            if (used == 0 || used + bytes > kRingBytes) {
                used = 0;
                type = MapType::WRITE_DISCARD;
            }
            MappedSubresource m;
            ctx->Map(ring, 0, type, 0, &m);
            std::memcpy(static_cast<uint8_t*>(m.pData) + used, &quads[first * 6], bytes);
            ctx->Unmap(ring, 0);
            Buffer* b = ring;
            uint32_t stride = sizeof(Vertex);
            ctx->IASetVertexBuffers(0, 1, &b, &stride, &used);
            ShaderResourceView* view = views[n & 1];
            ctx->PSSetShaderResources(0, 1, &view);
            ctx->Draw(count, 0);
            used += bytes;
        }
        Box one{0, 0, 0, 1, 1, 1};
        ctx->CopySubresourceRegion(probe, 0, 0, 0, 0, target, 0, &one);
        MappedSubresource m;
        ctx->Map(probe, 0, MapType::READ, 0, &m);
        benchmark::DoNotOptimize(*static_cast<uint32_t*>(m.pData));
        ctx->Unmap(probe, 0);
    };
    frame();  // programs are compiled on first use: outside the measurement
    for (auto _ : state) frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuadsPerFrame);
}

// ---------------------------------------------------------------- bare OpenGL

const char* kBareVertex = R"(#version 330 core
uniform mat4 u_wvp;
in vec3 a_position;
in vec4 a_colour;
in vec2 a_texcoord;
out vec4 v_colour;
out vec2 v_texcoord;
void main()
{
    v_colour = a_colour;
    v_texcoord = a_texcoord;
    vec4 c = u_wvp * vec4(a_position, 1.0);
    gl_Position = vec4(c.x, -c.y, c.z, c.w);
}
)";
const char* kBarePixel = R"(#version 330 core
uniform sampler2D u_texture;
in vec4 v_colour;
in vec2 v_texcoord;
layout(location = 0) out vec4 o_colour;
void main()
{
    o_colour = texture(u_texture, v_texcoord) * v_colour;
}
)";

void BM_BareOpenGLQuads(benchmark::State& state)
{
    EnsureVideo();
    const uint32_t batch = static_cast<uint32_t>(state.range(0));
    const uint32_t kQuadsPerFrame = QuadsPerFrame(state);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    gl::Functions gl;
    if (!context || !gl::Load(gl)) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    auto compile = [&](GLenum kind, const char* source) {
        GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 1, &source, nullptr);
        gl.CompileShader(s);
        return s;
    };
    GLuint program = gl.CreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, kBareVertex), fs = compile(GL_FRAGMENT_SHADER, kBarePixel);
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.BindAttribLocation(program, 0, "a_position");
    gl.BindAttribLocation(program, 1, "a_colour");
    gl.BindAttribLocation(program, 2, "a_texcoord");
    gl.LinkProgram(program);
    gl.UseProgram(program);
    float ortho[16];
    Ortho(ortho);
    gl.UniformMatrix4fv(gl.GetUniformLocation(program, "u_wvp"), 1, GL_FALSE, ortho);
    gl.Uniform1i(gl.GetUniformLocation(program, "u_texture"), 0);

    GLuint target = 0, fbo = 0, textures[2] = {}, vao = 0, ring = 0;
    gl.GenTextures(1, &target);
    gl.BindTexture(GL_TEXTURE_2D, target);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    gl.GenTextures(2, textures);
    for (int i = 0; i < 2; ++i) {
        std::vector<uint32_t> pixels = Pattern(static_cast<uint32_t>(i) * 77);
        gl.BindTexture(GL_TEXTURE_2D, textures[i]);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kQuadSize, kQuadSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl.GenVertexArrays(1, &vao);
    gl.BindVertexArray(vao);
    gl.GenBuffers(1, &ring);
    gl.BindBuffer(GL_ARRAY_BUFFER, ring);
    gl.BufferData(GL_ARRAY_BUFFER, kRingBytes, nullptr, GL_STREAM_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);
    gl.EnableVertexAttribArray(2);
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(0, 0, kWidth, kHeight);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

    const std::vector<Vertex>& quads = Quads();
    const float clear[4] = {0, 0, 0, 1};
    uint32_t used = 0;
    auto frame = [&] {
        gl.ClearBufferfv(GL_COLOR, 0, clear);
        for (uint32_t first = 0, n = 0; first < kQuadsPerFrame; first += batch, ++n) {
            uint32_t count = std::min(batch, kQuadsPerFrame - first) * 6;
            uint32_t bytes = count * sizeof(Vertex);
            GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
            if (used == 0 || used + bytes > kRingBytes) {
                used = 0;
                access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
            }
            void* p = gl.MapBufferRange(GL_ARRAY_BUFFER, 0, kRingBytes, access);
            std::memcpy(static_cast<uint8_t*>(p) + used, &quads[first * 6], bytes);
            gl.UnmapBuffer(GL_ARRAY_BUFFER);
            const uintptr_t base = used;
            gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(base));
            gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(base + 8));
            gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(base + 12));
            gl.BindTexture(GL_TEXTURE_2D, textures[n & 1]);
            gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
            used += bytes;
        }
        uint32_t pixel = 0;
        gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        benchmark::DoNotOptimize(pixel);
    };
    frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuadsPerFrame);

    gl.DeleteBuffers(1, &ring);
    gl.DeleteVertexArrays(1, &vao);
    gl.DeleteTextures(2, textures);
    gl.DeleteFramebuffers(1, &fbo);
    gl.DeleteTextures(1, &target);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    gl.DeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK(BM_DeviceLayerQuads)->Args({1, 2000})->Args({250, 2000})->Unit(benchmark::kMillisecond)->UseRealTime();
// {250, 20000}: the frame of the renderer's batching benchmark (renderer_quads.cpp).
BENCHMARK(BM_BareOpenGLQuads)->Args({1, 2000})->Args({250, 2000})->Args({250, 20000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
