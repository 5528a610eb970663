// The call log's accessors and its text forms.
#include <cstdarg>
#include <cstdio>

#include "compat/d3d11/internal.h"

namespace d3d11 {

void Recording::Clear()
{
    calls.clear();
    draws.clear();
}

Recording* GetRecording(Device* device)
{
    return device ? detail::Impl(device)->recording.get() : nullptr;
}

const char* FormatName(Format format)
{
    switch (format) {
    case Format::UNKNOWN: return "UNKNOWN";
    case Format::R32G32B32A32_FLOAT: return "R32G32B32A32_FLOAT";
    case Format::R32G32B32_FLOAT: return "R32G32B32_FLOAT";
    case Format::R16G16B16A16_FLOAT: return "R16G16B16A16_FLOAT";
    case Format::R32G32_FLOAT: return "R32G32_FLOAT";
    case Format::R8G8B8A8_TYPELESS: return "R8G8B8A8_TYPELESS";
    case Format::R8G8B8A8_UNORM: return "R8G8B8A8_UNORM";
    case Format::R8G8B8A8_UINT: return "R8G8B8A8_UINT";
    case Format::R32_FLOAT: return "R32_FLOAT";
    case Format::R32_UINT: return "R32_UINT";
    case Format::R16_UINT: return "R16_UINT";
    case Format::R24G8_TYPELESS: return "R24G8_TYPELESS";
    case Format::D24_UNORM_S8_UINT: return "D24_UNORM_S8_UINT";
    case Format::R24_UNORM_X8_TYPELESS: return "R24_UNORM_X8_TYPELESS";
    case Format::R8G8_UNORM: return "R8G8_UNORM";
    case Format::R16_FLOAT: return "R16_FLOAT";
    case Format::R8_UNORM: return "R8_UNORM";
    case Format::BC1_UNORM: return "BC1_UNORM";
    case Format::BC2_UNORM: return "BC2_UNORM";
    case Format::BC3_UNORM: return "BC3_UNORM";
    case Format::B8G8R8A8_UNORM: return "B8G8R8A8_UNORM";
    case Format::BC7_UNORM: return "BC7_UNORM";
    case Format::B4G4R4A4_UNORM: return "B4G4R4A4_UNORM";
    }
    return "?";
}

namespace {

class Text {
public:
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (n > 0) {
            size_t at = out.size();
            out.resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
            out.back() = '\n';
        }
        va_end(again);
    }
    std::string out;
};

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        s += hex;
    }
    return s;
}

unsigned U(auto v) { return static_cast<unsigned>(v); }
double D(float v) { return static_cast<double>(v); }

}  // namespace

std::string DescribeDraw(const DrawRecord& d)
{
    Text t;
    t.Line("draw %u vertices from %u, topology %u", d.vertexCount, d.startVertex, U(d.topology));
    t.Line("layout #%u vs #%u ps #%u", d.inputLayout, d.vertexShader, d.pixelShader);
    t.Line("vertex buffer #%u stride %u offset %u: %s", d.vertexBuffer, d.vertexStride, d.vertexOffset,
           Bytes(d.vertices).c_str());
    if (d.indexed)
        t.Line("index buffer #%u format %s offset %u, from index %u, base vertex %d", d.indexBuffer,
               FormatName(d.indexFormat), d.indexOffset, d.startIndex, d.baseVertex);
    const RenderTargetBlendDesc& b = d.blend.RenderTarget[0];
    t.Line("blend #%u enable %u src %u dest %u op %u alpha %u %u %u mask 0x%x a2c %u independent %u", d.blendState,
           U(b.BlendEnable), U(b.SrcBlend), U(b.DestBlend), U(b.BlendOp), U(b.SrcBlendAlpha), U(b.DestBlendAlpha),
           U(b.BlendOpAlpha), U(b.RenderTargetWriteMask), U(d.blend.AlphaToCoverageEnable),
           U(d.blend.IndependentBlendEnable));
    t.Line("blend factor %g %g %g %g sample mask 0x%x", D(d.blendFactor[0]), D(d.blendFactor[1]), D(d.blendFactor[2]),
           D(d.blendFactor[3]), d.sampleMask);
    const DepthStencilDesc& s = d.depthStencil;
    t.Line("depth #%u enable %u write %u func %u stencil %u read 0x%x write 0x%x ref %u", d.depthStencilState,
           U(s.DepthEnable), U(s.DepthWriteMask), U(s.DepthFunc), U(s.StencilEnable), U(s.StencilReadMask),
           U(s.StencilWriteMask), d.stencilRef);
    t.Line("stencil front %u %u %u %u back %u %u %u %u", U(s.FrontFace.StencilFailOp), U(s.FrontFace.StencilDepthFailOp),
           U(s.FrontFace.StencilPassOp), U(s.FrontFace.StencilFunc), U(s.BackFace.StencilFailOp),
           U(s.BackFace.StencilDepthFailOp), U(s.BackFace.StencilPassOp), U(s.BackFace.StencilFunc));
    const RasterizerDesc& r = d.rasterizer;
    t.Line("rasterizer #%u fill %u cull %u ccw %u clip %u scissor %u", d.rasterizerState, U(r.FillMode), U(r.CullMode),
           U(r.FrontCounterClockwise), U(r.DepthClipEnable), U(r.ScissorEnable));
    for (const Viewport& v : d.viewports)
        t.Line("viewport %g %g %g %g %g %g", D(v.TopLeftX), D(v.TopLeftY), D(v.Width), D(v.Height), D(v.MinDepth),
               D(v.MaxDepth));
    for (const Rect& rc : d.scissors) t.Line("scissor %d %d %d %d", rc.left, rc.top, rc.right, rc.bottom);
    t.Line("targets #%u #%u #%u #%u depth #%u", d.renderTargets[0], d.renderTargets[1], d.renderTargets[2],
           d.renderTargets[3], d.depthStencilTarget);
    for (uint32_t i = 0; i < kMaxShaderResources; ++i)
        if (d.textures[i]) t.Line("texture %u #%u", i, d.textures[i]);
    for (uint32_t i = 0; i < kMaxSamplers; ++i) {
        if (!d.samplers[i]) continue;
        const SamplerDesc& sd = d.samplerDescs[i];
        t.Line("sampler %u #%u filter 0x%x address %u %u %u bias %g aniso %u lod %g %g", i, d.samplers[i],
               U(sd.Filter), U(sd.AddressU), U(sd.AddressV), U(sd.AddressW), D(sd.MipLODBias), sd.MaxAnisotropy,
               D(sd.MinLOD), D(sd.MaxLOD));
    }
    for (uint32_t i = 0; i < kMaxConstantBuffers; ++i) {
        if (d.vsConstantBuffers[i])
            t.Line("vs constants %u #%u: %s", i, d.vsConstantBuffers[i], Bytes(d.vsConstants[i]).c_str());
        if (d.psConstantBuffers[i])
            t.Line("ps constants %u #%u: %s", i, d.psConstantBuffers[i], Bytes(d.psConstants[i]).c_str());
    }
    return t.out;
}

}  // namespace d3d11
