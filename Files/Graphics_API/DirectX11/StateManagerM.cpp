// The render-state cache (what scripts and drawing code set) and the device
// layer under it (state objects and the built-in constant buffers).
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

LightTable g_LightTable;

namespace {

constexpr const char* kFile = "Graphics_API/DirectX11/StateManagerM";

int32_t FloatBits(float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
float BitsFloat(int32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

const int32_t kRenderDefaults[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f), 0,
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6, 0, 0,
};
const int32_t kSamplerDefaults[kSamplerStateCount] = {
    1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2,
};

constexpr int32_t kStackEntries = 32;
constexpr int32_t kSamplerTotal = kSamplerStageCount * kSamplerStateCount;

struct StateSet {
    int32_t render[kRenderStateCount];
    int32_t sampler[kSamplerTotal];
    GPUTexture* textures[kSamplerStageCount];
};

struct RenderStateData {
    uint64_t renderDirty = ~0ull;
    uint64_t samplerDirty[2] = {~0ull, ~0ull};
    int32_t appliedRender[kRenderStateCount] = {};
    int32_t appliedSampler[kSamplerTotal] = {};
    GPUTexture* textures[kSamplerStageCount] = {};
    int32_t render[kRenderStateCount] = {};
    int32_t sampler[kSamplerTotal] = {};
    uint64_t anyDirty = 1;
    StateSet stack[kStackEntries] = {};
    int32_t stackCount = 0;
};
RenderStateData g_rs;

void UpdateAnyDirty()
{
    g_rs.anyDirty = g_rs.renderDirty | ((g_rs.samplerDirty[0] | g_rs.samplerDirty[1]) != 0 ? 1u : 0u);
}

void SetSamplerBit(int32_t bit, bool on)
{
    uint64_t& word = g_rs.samplerDirty[bit / 64];
    const uint64_t mask = 1ull << (bit % 64);
    word = on ? (word | mask) : (word & ~mask);
}

bool SamplerBit(int32_t bit) { return (g_rs.samplerDirty[bit / 64] >> (bit % 64)) & 1u; }

void SetRenderValue(int32_t i, int32_t v)
{
    if (v == g_rs.render[i]) return;
    const uint64_t mask = 1ull << i;
    g_rs.renderDirty = v != g_rs.appliedRender[i] ? (g_rs.renderDirty | mask) : (g_rs.renderDirty & ~mask);
    g_rs.render[i] = v;
    UpdateAnyDirty();
}

void SetSamplerValue(int32_t j, int32_t v)
{
    if (v == g_rs.sampler[j]) return;
    SetSamplerBit(j, v != g_rs.appliedSampler[j]);
    g_rs.sampler[j] = v;
    UpdateAnyDirty();
}

// ---- device layer

struct StateObjects {
    d3d11::BlendState* blend = nullptr;
    d3d11::DepthStencilState* depth = nullptr;
    d3d11::RasterizerState* raster = nullptr;
    d3d11::SamplerState* samplers[8] = {};
    d3d11::Buffer* matrices = nullptr;
    d3d11::Buffer* vertexMaterial = nullptr;
    d3d11::Buffer* lights = nullptr;
    d3d11::Buffer* pixelMaterial = nullptr;
};
StateObjects g_objects;
DeviceStateDesc g_desc{};
DeviceStateDesc g_savedDesc{};
uint8_t g_lighting = 0;
uint32_t g_dirty = 0xFFFFFFFFu;

template <typename T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

void UploadBuffer(d3d11::Buffer*& buffer, uint32_t bytes, const void* data)
{
    if (!buffer) {
        d3d11::BufferDesc bd;
        bd.ByteWidth = bytes;
        bd.Usage = d3d11::Usage::DEFAULT;
        bd.BindFlags = d3d11::BIND_CONSTANT_BUFFER;
        const d3d11::HRESULT hr = g_Display.device->CreateBuffer(&bd, nullptr, &buffer);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateBuffer", kFile, __LINE__);
        if (!buffer) return;
    }
    g_Display.context->UpdateSubresource(buffer, 0, nullptr, data, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------- RenderStateManager

void RenderStateManager::SetRenderState(int32_t index, int32_t value)
{
    if (index < 0 || index >= kRenderStateCount) return;
    SetRenderValue(index, value);
}

int32_t RenderStateManager::GetRenderState(int32_t index)
{
    return index >= 0 && index < kRenderStateCount ? g_rs.render[index] : 0;
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, int32_t value)
{
    if (stage < 0 || stage >= kSamplerStageCount || state < 0 || state >= kSamplerStateCount) return;
    SetSamplerValue(stage * kSamplerStateCount + state, value);
}

int32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state)
{
    if (stage < 0 || stage >= kSamplerStageCount || state < 0 || state >= kSamplerStateCount) return 0;
    return g_rs.sampler[stage * kSamplerStateCount + state];
}

int32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t state)
{
    if (stage < 0 || stage >= kSamplerStageCount || state < 0 || state >= kSamplerStateCount) return 0;
    return g_rs.appliedSampler[stage * kSamplerStateCount + state];
}

void RenderStateManager::RecordTexture(int32_t stage, GPUTexture* texture)
{
    if (stage < 0 || stage >= kSamplerStageCount) return;
    g_rs.textures[stage] = texture;
}

void RenderStateManager::ForgetTexture(GPUTexture* texture)
{
    if (!texture) return;
    for (GPUTexture*& t : g_rs.textures)
        if (t == texture) t = nullptr;
    for (int32_t e = 0; e < g_rs.stackCount; ++e)
        for (GPUTexture*& t : g_rs.stack[e].textures)
            if (t == texture) t = nullptr;
}

void RenderStateManager::ApplyDirty()
{
    if (g_rs.renderDirty != 0) {
        for (int32_t i = 0; i < kRenderStateCount; ++i) {
            if (!((g_rs.renderDirty >> i) & 1u)) continue;
            StateManager::SetRenderState(i, g_rs.render[i]);
            g_rs.appliedRender[i] = g_rs.render[i];
        }
        g_rs.renderDirty = 0;
    }
    if (g_rs.samplerDirty[0] == 0 && g_rs.samplerDirty[1] == 0) {
        g_rs.anyDirty = 0;
        return;
    }
    for (int32_t j = 0; j < kSamplerTotal; ++j) {
        if (!SamplerBit(j)) continue;
        StateManager::SetSamplerState(j / kSamplerStateCount, j % kSamplerStateCount, g_rs.sampler[j]);
        g_rs.appliedSampler[j] = g_rs.sampler[j];
    }
    g_rs.samplerDirty[0] = g_rs.samplerDirty[1] = 0;
    g_rs.anyDirty = 0;
}

void RenderStateManager::Flush()
{
    g_rs.renderDirty = ~0ull;
    g_rs.samplerDirty[0] = g_rs.samplerDirty[1] = ~0ull;
    for (int32_t i = 0; i < kRenderStateCount; ++i) {
        StateManager::SetRenderState(i, g_rs.render[i]);
        g_rs.appliedRender[i] = g_rs.render[i];
    }
    for (int32_t j = 0; j < kSamplerTotal; ++j) {
        StateManager::SetSamplerState(j / kSamplerStateCount, j % kSamplerStateCount, g_rs.sampler[j]);
        g_rs.appliedSampler[j] = g_rs.sampler[j];
    }
    g_rs.renderDirty = 0;
    g_rs.samplerDirty[0] = g_rs.samplerDirty[1] = 0;
    g_rs.anyDirty = 0;
}

void RenderStateManager::Init()
{
    for (int32_t i = 0; i < kRenderStateCount; ++i) {
        if (i == 0 || i == RS_BLENDOP || i == RS_BLENDOPALPHA)
            g_rs.render[i] = g_rs.appliedRender[i];
        else
            g_rs.render[i] = g_rs.appliedRender[i] = kRenderDefaults[i];
    }
    for (int32_t j = 0; j < kSamplerTotal; ++j) g_rs.sampler[j] = g_rs.appliedSampler[j] = kSamplerDefaults[j % 10];
    for (GPUTexture*& t : g_rs.textures) t = nullptr;
    g_rs.renderDirty = ~0ull;
    g_rs.samplerDirty[0] = g_rs.samplerDirty[1] = ~0ull;
    g_rs.anyDirty = ~0ull;
}

void RenderStateManager::SaveStates()
{
    StateSet& e = g_rs.stack[g_rs.stackCount];
    std::memcpy(e.render, g_rs.render, sizeof e.render);
    std::memcpy(e.sampler, g_rs.sampler, sizeof e.sampler);
    std::memcpy(e.textures, g_rs.textures, sizeof e.textures);
    if (g_rs.stackCount >= kStackEntries - 1)
        DebugConsole().Output("GPU state stack has run out of space\n");
    else
        ++g_rs.stackCount;
}

void RenderStateManager::RestoreStates(bool restoreTextures)
{
    if (g_rs.stackCount < 1) {
        DebugConsole().Output("Attempting to drop below bottom of GPU state stack\n");
        g_rs.stackCount = 0;
    } else {
        --g_rs.stackCount;
    }
    const StateSet& e = g_rs.stack[g_rs.stackCount];
    for (int32_t i = 0; i < kRenderStateCount; ++i) SetRenderValue(i, e.render[i]);
    for (int32_t j = 0; j < kSamplerTotal; ++j) SetSamplerValue(j, e.sampler[j]);
    if (restoreTextures) {
        Graphics::Flush();
        GPUTexture* textures[kSamplerStageCount];
        std::memcpy(textures, e.textures, sizeof textures);
        for (int32_t s = 0; s < kSamplerStageCount; ++s) Graphics::SetTexture(s, textures[s]);
    }
}

int32_t RenderStateManager::PeekPrevState(int32_t index)
{
    if (g_rs.stackCount < 1) {
        DebugConsole().Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    if (index < 0 || index >= kRenderStateCount) return 0;
    return g_rs.stack[g_rs.stackCount - 1].render[index];
}

int32_t RenderStateManager::WriteRenderStates(void (*write)(void* user, const void* bytes, uint32_t size),
                                              void* user)
{
    uint8_t bytes[37 * 4];
    for (int32_t i = 1; i < kRenderStateCount; ++i) {
        const uint32_t v = static_cast<uint32_t>(g_rs.render[i]);
        for (int32_t b = 0; b < 4; ++b) bytes[(i - 1) * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    if (write) write(user, bytes, sizeof bytes);
    return 37;
}

uint64_t RenderStateManager::AnyDirty() { return g_rs.anyDirty; }
uint64_t RenderStateManager::RenderDirty() { return g_rs.renderDirty; }
int32_t RenderStateManager::StackCount() { return g_rs.stackCount; }
GPUTexture* RenderStateManager::RecordedTexture(int32_t stage)
{
    return stage >= 0 && stage < kSamplerStageCount ? g_rs.textures[stage] : nullptr;
}
GPUTexture* RenderStateManager::StackTexture(int32_t entry, int32_t stage)
{
    if (entry < 0 || entry >= kStackEntries || stage < 0 || stage >= kSamplerStageCount) return nullptr;
    return g_rs.stack[entry].textures[stage];
}

void Graphics::SetBlendMode(int32_t mode)
{
    int32_t src = 5, dest = 6;
    switch (mode) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1, dest = 4; break;
    default: break;
    }
    RenderStateManager::SetRenderState(RS_SRCBLEND, src);
    RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, src);
    RenderStateManager::SetRenderState(RS_DESTBLEND, dest);
    RenderStateManager::SetRenderState(RS_DESTBLENDALPHA, dest);
}

void Graphics::SetLightingEnable(bool flag) { RenderStateManager::SetRenderState(RS_LIGHTINGENABLE, flag ? 1 : 0); }

namespace {
void ColourToFloats(uint32_t colour, float out[4])
{
    out[0] = float(colour & 0xFF) * 0.003921569f;
    out[1] = float((colour >> 8) & 0xFF) * 0.003921569f;
    out[2] = float((colour >> 16) & 0xFF) * 0.003921569f;
    out[3] = 1.0f;
}
}  // namespace

void Graphics::SetDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    if (index < 0 || index > 7) return;
    LightEntry& l = g_LightTable.lights[index];
    l.kind = 0;
    ColourToFloats(colour, l.colour);
    l.vector[0] = dx, l.vector[1] = dy, l.vector[2] = dz;
    StateManager::DirtyFlags() |= SM_DIRTY_LIGHTS;
}

void Graphics::SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (index < 0 || index > 7) return;
    LightEntry& l = g_LightTable.lights[index];
    l.kind = 1;
    ColourToFloats(colour, l.colour);
    l.vector[0] = x, l.vector[1] = y, l.vector[2] = z;
    l.range = range;
    StateManager::DirtyFlags() |= SM_DIRTY_LIGHTS;
}

void Graphics::EnableLight(int32_t index, bool enabled)
{
    if (index < 0 || index > 7) return;
    g_LightTable.lights[index].enabled = enabled ? 1 : 0;
    StateManager::DirtyFlags() |= SM_DIRTY_LIGHTS;
}

void Graphics::SetAmbientColour(uint32_t colour)
{
    ColourToFloats(colour, g_LightTable.ambient);
    StateManager::DirtyFlags() |= SM_DIRTY_LIGHTS;
}

void Graphics::SetTextureInterpolation(bool on)
{
    for (int32_t s = 0; s < kSamplerStageCount; ++s) {
        RenderStateManager::SetSamplerState(s, SS_MAGFILTER, on ? 1 : 0);
        RenderStateManager::SetSamplerState(s, SS_MINFILTER, on ? 1 : 0);
    }
}

bool Graphics::GetTextureInterpolation() { return RenderStateManager::GetSamplerState(0, SS_MAGFILTER) == 1; }

// ---------------------------------------------------------------- value mappings

d3d11::Blend StateMapping::ColourBlend(int32_t v)
{
    if ((v >= 2 && v <= 11) || v == 14 || v == 15) return static_cast<d3d11::Blend>(v);
    return d3d11::Blend::ZERO;
}

d3d11::Blend StateMapping::AlphaBlend(int32_t v)
{
    switch (v) {
    case 2: return d3d11::Blend::ONE;
    case 3:
    case 5: return d3d11::Blend::SRC_ALPHA;
    case 4:
    case 6: return d3d11::Blend::INV_SRC_ALPHA;
    case 7:
    case 9: return d3d11::Blend::DEST_ALPHA;
    case 8:
    case 10: return d3d11::Blend::INV_DEST_ALPHA;
    case 11:
    case 14:
    case 15: return static_cast<d3d11::Blend>(v);
    default: return d3d11::Blend::ZERO;
    }
}

d3d11::BlendOp StateMapping::BlendOperation(int32_t v)
{
    switch (v) {
    case 1: return d3d11::BlendOp::REV_SUBTRACT;
    case 2: return d3d11::BlendOp::SUBTRACT;
    case 3: return d3d11::BlendOp::MIN;
    case 4: return d3d11::BlendOp::MAX;
    default: return d3d11::BlendOp::ADD;
    }
}

d3d11::ComparisonFunc StateMapping::Comparison(int32_t v)
{
    return v >= 1 && v <= 7 ? static_cast<d3d11::ComparisonFunc>(v) : d3d11::ComparisonFunc::ALWAYS;
}

d3d11::StencilOp StateMapping::StencilOperation(int32_t v)
{
    return v >= 2 && v <= 8 ? static_cast<d3d11::StencilOp>(v) : d3d11::StencilOp::KEEP;
}

d3d11::FillMode StateMapping::Fill(int32_t v)
{
    return v == 1 || v == 2 ? d3d11::FillMode::WIREFRAME : d3d11::FillMode::SOLID;
}

d3d11::CullMode StateMapping::Cull(int32_t v)
{
    return v == 1 ? d3d11::CullMode::FRONT : v == 2 ? d3d11::CullMode::BACK : d3d11::CullMode::NONE;
}

// ---------------------------------------------------------------- StateManager

DeviceStateDesc& StateManager::Desc() { return g_desc; }
uint32_t& StateManager::DirtyFlags() { return g_dirty; }
bool StateManager::LightingEnabled() { return g_lighting != 0; }

void StateManager::SetRenderState(int32_t index, int32_t v)
{
    DeviceStateDesc& d = g_desc;
    uint32_t bits = 0;
    switch (index) {
    case 1: d.depthEnable = uint8_t(v != 0), bits = SM_DIRTY_DEPTH; break;
    case 2: d.fillMode = v, bits = SM_DIRTY_RASTER; break;
    case 4: d.depthWrite = uint8_t(v != 0), bits = SM_DIRTY_DEPTH; break;
    case 5: d.alphaTestEnable = uint8_t(v != 0), bits = SM_DIRTY_PIXEL_MATERIAL; break;
    case 6: d.srcBlend = v, bits = SM_DIRTY_BLEND; break;
    case 7: d.destBlend = v, bits = SM_DIRTY_BLEND; break;
    case 8: d.cullMode = v, bits = SM_DIRTY_RASTER; break;
    case 9: d.depthFunc = v, bits = SM_DIRTY_DEPTH; break;
    case 10: d.alphaRef = v, bits = SM_DIRTY_PIXEL_MATERIAL; break;
    case 12: d.blendEnable = uint8_t(v != 0), bits = SM_DIRTY_BLEND; break;
    case 13: d.fogEnable = uint8_t(v != 0), bits = SM_DIRTY_PIXEL_MATERIAL | SM_DIRTY_VERTEX_MATERIAL; break;
    case 15: d.fogColour = v, bits = SM_DIRTY_PIXEL_MATERIAL; break;
    case 17: d.fogStart = BitsFloat(v), bits = SM_DIRTY_VERTEX_MATERIAL; break;
    case 18: d.fogEnd = BitsFloat(v), bits = SM_DIRTY_VERTEX_MATERIAL; break;
    case 21:
        d.lightingEnable = uint8_t(v != 0), g_lighting = d.lightingEnable;
        bits = SM_DIRTY_VERTEX_MATERIAL;
        break;
    case 24: d.colourWriteMask = v, bits = SM_DIRTY_BLEND; break;
    case 25: d.stencilEnable = uint8_t(v != 0), bits = SM_DIRTY_DEPTH; break;
    case 26: d.stencilFail = v, bits = SM_DIRTY_DEPTH; break;
    case 27: d.stencilDepthFail = v, bits = SM_DIRTY_DEPTH; break;
    case 28: d.stencilPass = v, bits = SM_DIRTY_DEPTH; break;
    case 29: d.stencilFunc = v, bits = SM_DIRTY_DEPTH; break;
    case 30: d.stencilRef = v, bits = SM_DIRTY_DEPTH; break;
    case 31: d.stencilReadMask = v, bits = SM_DIRTY_DEPTH; break;
    case 32: d.stencilWriteMask = v, bits = SM_DIRTY_DEPTH; break;
    case 34: d.srcBlendAlpha = v, bits = SM_DIRTY_BLEND; break;
    case 35: d.destBlendAlpha = v, bits = SM_DIRTY_BLEND; break;
    case 36: d.blendOp = v, bits = SM_DIRTY_BLEND; break;
    case 37: d.blendOpAlpha = v, bits = SM_DIRTY_BLEND; break;
    default: return;
    }
    g_dirty |= bits;
}

void StateManager::SetSamplerState(int32_t stage, int32_t state, int32_t v)
{
    if (stage < 0 || stage >= kSamplerStageCount) return;
    DeviceStateDesc& d = g_desc;
    switch (state) {
    case 0: d.magFilter[stage] = v; break;
    case 1: d.minFilter[stage] = v; break;
    case 2: d.addressU[stage] = v; break;
    case 3: d.addressV[stage] = v; break;
    case 4: d.mipFilter[stage] = v; break;
    case 5: d.minLOD[stage] = BitsFloat(v); break;
    case 6: d.maxLOD[stage] = BitsFloat(v); break;
    case 7: d.lodBias[stage] = BitsFloat(v); break;
    case 8: d.maxAniso[stage] = v; break;
    default: return;
    }
    if (Graphics::GetStageTexture(stage) != nullptr) g_dirty |= 0x10u << stage;
}

void StateManager::ResetDesc()
{
    DeviceStateDesc& d = g_desc;
    d.srcBlend = d.srcBlendAlpha = 2;
    d.destBlend = d.destBlendAlpha = 1;
    d.cullMode = 0;
    d.lightingEnable = 1;
    g_lighting = 1;
    d.blendEnable = 0;
    d.depthEnable = 1;
    d.fillMode = 3;
    g_dirty |= 0x3FFEu;
}

void StateManager::SaveDesc() { g_savedDesc = g_desc; }

void StateManager::RestoreDesc()
{
    g_desc = g_savedDesc;
    g_lighting = g_desc.lightingEnable;
    g_dirty |= 0x3FFEu;
}

void StateManager::Release()
{
    SafeRelease(g_objects.blend);
    SafeRelease(g_objects.depth);
    SafeRelease(g_objects.raster);
    for (d3d11::SamplerState*& s : g_objects.samplers) SafeRelease(s);
    SafeRelease(g_objects.matrices);
    SafeRelease(g_objects.vertexMaterial);
    SafeRelease(g_objects.lights);
    SafeRelease(g_objects.pixelMaterial);
}

void StateManager::BuildMatrixBuffer(uint8_t* out)
{
    std::memcpy(out, Graphics::GetMatrixSlot(MATRIX_WORLD), 64);
    std::memcpy(out + 64, Graphics::GetMatrixSlot(MATRIX_WORLD_VIEW), 64);
    std::memcpy(out + 128, Graphics::GetMatrixSlot(MATRIX_WVP), 64);
}

void StateManager::BuildVertexMaterial(uint8_t* out)
{
    const int32_t lighting = g_desc.lightingEnable ? 1 : 0;
    const int32_t fog = g_desc.fogEnable ? 1 : 0;
    const float range = g_desc.fogEnd - g_desc.fogStart;
    const float rcp = range > 0.0f ? 1.0f / range : 1.0f;
    std::memcpy(out, &lighting, 4);
    std::memcpy(out + 4, &fog, 4);
    std::memcpy(out + 8, &g_desc.fogStart, 4);
    std::memcpy(out + 12, &rcp, 4);
}

void StateManager::BuildLightBuffer(uint8_t* bytes)
{
    float out[132];
    std::memcpy(out, g_LightTable.ambient, 16);
    static const float kEmpty[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    for (int32_t i = 0; i < 8; ++i) {
        const LightEntry& l = g_LightTable.lights[i];
        float* dir = out + 4 + i * 8;
        float* point = out + 4 + 64 + i * 8;
        std::memcpy(dir, kEmpty, 32);
        std::memcpy(point, kEmpty, 32);
        if (!l.enabled) continue;
        float* own = l.kind == 1 ? point : dir;
        own[0] = l.vector[0], own[1] = l.vector[1], own[2] = l.vector[2], own[3] = l.range;
        own[4] = l.colour[0], own[5] = l.colour[1], own[6] = l.colour[2], own[7] = 1.0f;
    }
    std::memcpy(bytes, out, sizeof out);
}

void StateManager::BuildPixelMaterial(uint8_t* out)
{
    std::memset(out, 0, 32);
    const int32_t fog = g_desc.fogEnable ? 1 : 0;
    const int32_t alphaTest = g_desc.alphaTestEnable ? 1 : 0;
    const uint32_t c = static_cast<uint32_t>(g_desc.fogColour);
    const float colour[3] = {float(c & 0xFF) * 0.003921569f, float((c >> 8) & 0xFF) * 0.003921569f,
                             float((c >> 16) & 0xFF) * 0.003921569f};
    const float ref = float(g_desc.alphaRef) / 255.0f;
    std::memcpy(out, &fog, 4);
    std::memcpy(out + 4, colour, 12);
    std::memcpy(out + 16, &alphaTest, 4);
    std::memcpy(out + 20, &ref, 4);
}

int32_t StateManager::ApplySamplers()
{
    int32_t count = 0;
    const DeviceStateDesc& d = g_desc;
    for (int32_t s = 0; s < kSamplerStageCount; ++s) {
        if (!(g_dirty & (0x10u << s))) continue;
        SafeRelease(g_objects.samplers[s]);
        d3d11::SamplerDesc sd;
        uint32_t filter = 0;
        if (d.mipFilter[s] == 2) {
            filter = 0x55;
        } else {
            if (d.minFilter[s] == 1) filter |= 0x10;
            if (d.magFilter[s] == 1) filter |= 0x4;
            if (d.mipFilter[s] == 1) filter |= 0x1;
        }
        sd.Filter = static_cast<d3d11::Filter>(filter);
        sd.AddressU = d.addressU[s] ? d3d11::TextureAddressMode::CLAMP : d3d11::TextureAddressMode::WRAP;
        sd.AddressV = d.addressV[s] ? d3d11::TextureAddressMode::CLAMP : d3d11::TextureAddressMode::WRAP;
        sd.AddressW = d3d11::TextureAddressMode::CLAMP;
        sd.MipLODBias = d.lodBias[s];
        sd.MaxAnisotropy = static_cast<uint32_t>(d.maxAniso[s]);
        sd.ComparisonFunc = d3d11::ComparisonFunc::NEVER;
        for (float& b : sd.BorderColor) b = 0.0f;
        sd.MinLOD = d.minLOD[s];
        sd.MaxLOD = g_Display.featureLevel <= 0x9300 ? 3.402823466e38f : d.maxLOD[s];
        const d3d11::HRESULT hr = g_Display.device->CreateSamplerState(&sd, &g_objects.samplers[s]);
        Graphics::CheckHResult(hr, "", "", 0);
        g_dirty &= ~(0x10u << s);
        count = s + 1;
    }
    return count;
}

void StateManager::Apply(bool upload)
{
    if (g_dirty == 0 || !g_Display.device) return;
    d3d11::Context* ctx = g_Display.context;
    if (upload) {
        struct BuiltinBuffer {
            uint32_t bit;
            d3d11::Buffer** buffer;
            uint32_t bytes;
            void (*build)(uint8_t* out);
            uint32_t slot;
            bool pixel;
        };
        const BuiltinBuffer buffers[4] = {
            {SM_DIRTY_MATRICES, &g_objects.matrices, 192, &BuildMatrixBuffer, 0, false},
            {SM_DIRTY_VERTEX_MATERIAL, &g_objects.vertexMaterial, 16, &BuildVertexMaterial, 1, false},
            {SM_DIRTY_LIGHTS, &g_objects.lights, 528, &BuildLightBuffer, 2, false},
            {SM_DIRTY_PIXEL_MATERIAL, &g_objects.pixelMaterial, 32, &BuildPixelMaterial, 0, true},
        };
        for (const BuiltinBuffer& b : buffers) {
            if (!(g_dirty & b.bit)) continue;
            alignas(16) uint8_t contents[528];
            b.build(contents);
            UploadBuffer(*b.buffer, b.bytes, contents);
            if (b.pixel)
                ctx->PSSetConstantBuffers(b.slot, 1, b.buffer);
            else
                ctx->VSSetConstantBuffers(b.slot, 1, b.buffer);
        }
    }
    const DeviceStateDesc& d = g_desc;
    if (g_dirty & SM_DIRTY_BLEND) {
        SafeRelease(g_objects.blend);
        d3d11::BlendDesc bd;
        bd.AlphaToCoverageEnable = false;
        bd.IndependentBlendEnable = false;
        for (d3d11::RenderTargetBlendDesc& rt : bd.RenderTarget) {
            rt.BlendEnable = false;
            rt.SrcBlend = rt.DestBlend = rt.SrcBlendAlpha = rt.DestBlendAlpha = static_cast<d3d11::Blend>(0);
            rt.BlendOp = rt.BlendOpAlpha = static_cast<d3d11::BlendOp>(0);
            rt.RenderTargetWriteMask = 0;
        }
        d3d11::RenderTargetBlendDesc& rt = bd.RenderTarget[0];
        rt.BlendEnable = d.blendEnable != 0;
        rt.SrcBlend = StateMapping::ColourBlend(d.srcBlend);
        rt.DestBlend = StateMapping::ColourBlend(d.destBlend);
        rt.BlendOp = StateMapping::BlendOperation(d.blendOp);
        rt.SrcBlendAlpha = StateMapping::AlphaBlend(d.srcBlendAlpha);
        rt.DestBlendAlpha = StateMapping::AlphaBlend(d.destBlendAlpha);
        rt.BlendOpAlpha = StateMapping::BlendOperation(d.blendOpAlpha);
        rt.RenderTargetWriteMask = static_cast<uint8_t>(d.colourWriteMask & 15);
        const d3d11::HRESULT hr = g_Display.device->CreateBlendState(&bd, &g_objects.blend);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateBlendState", kFile, __LINE__);
        const float factor[4] = {0, 0, 0, 0};
        ctx->OMSetBlendState(g_objects.blend, factor, 0xFFFFFFFFu);
    }
    if (g_dirty & SM_DIRTY_DEPTH) {
        SafeRelease(g_objects.depth);
        d3d11::DepthStencilDesc dd;
        dd.DepthEnable = d.depthEnable != 0;
        dd.DepthWriteMask = d.depthWrite ? d3d11::DepthWriteMask::ALL : d3d11::DepthWriteMask::ZERO;
        dd.DepthFunc = StateMapping::Comparison(d.depthFunc);
        dd.StencilEnable = d.stencilEnable != 0;
        dd.StencilReadMask = static_cast<uint8_t>(d.stencilReadMask & 0xFF);
        dd.StencilWriteMask = static_cast<uint8_t>(d.stencilWriteMask & 0xFF);
        d3d11::DepthStencilOpDesc face;
        face.StencilFailOp = StateMapping::StencilOperation(d.stencilFail);
        face.StencilDepthFailOp = StateMapping::StencilOperation(d.stencilDepthFail);
        face.StencilPassOp = StateMapping::StencilOperation(d.stencilPass);
        face.StencilFunc = StateMapping::Comparison(d.stencilFunc);
        dd.FrontFace = dd.BackFace = face;
        const d3d11::HRESULT hr = g_Display.device->CreateDepthStencilState(&dd, &g_objects.depth);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateDepthStencilState", kFile, __LINE__);
        ctx->OMSetDepthStencilState(g_objects.depth, static_cast<uint32_t>(d.stencilRef));
    }
    if (g_dirty & SM_DIRTY_RASTER) {
        SafeRelease(g_objects.raster);
        d3d11::RasterizerDesc rd;
        rd.FillMode = StateMapping::Fill(d.fillMode);
        rd.CullMode = StateMapping::Cull(d.cullMode);
        rd.FrontCounterClockwise = false;
        rd.DepthBias = 0;
        rd.DepthBiasClamp = 0;
        rd.SlopeScaledDepthBias = 0;
        rd.DepthClipEnable = true;
        rd.ScissorEnable = true;
        rd.MultisampleEnable = false;
        rd.AntialiasedLineEnable = false;
        const d3d11::HRESULT hr = g_Display.device->CreateRasterizerState(&rd, &g_objects.raster);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateRasterizerState", kFile, __LINE__);
        ctx->RSSetState(g_objects.raster);
    }
    if (g_dirty & SM_DIRTY_SAMPLERS) {
        const int32_t n = ApplySamplers();
        if (n > 0) ctx->PSSetSamplers(0, static_cast<uint32_t>(n), g_objects.samplers);
    }
    g_dirty &= upload ? SM_DIRTY_SAMPLERS : (SM_DIRTY_MATRICES | SM_DIRTY_PIXEL_MATERIAL | SM_DIRTY_VERTEX_MATERIAL |
                                             SM_DIRTY_LIGHTS);
}

