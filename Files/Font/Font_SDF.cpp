// The SDF passes' programs: the renderer's built-in text programs with their
// constant block, and the sampler states a pass sets on the base stage.
#include <cstring>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"

namespace {

constexpr const char* kNames[3] = {"__vq_sdf_shader", "__vq_sdf_effect_shader", "__vq_sdf_blur_shader"};
bool g_found[3] = {};
d3d11::Buffer* g_constants = nullptr;
d3d11::Device* g_constantsDevice = nullptr;
int32_t g_stage = 0;
int32_t g_savedSamplers[2] = {0, 0};

}  // namespace

void Font_InitSDFShaders()
{
    for (int32_t i = 0; i < 3; ++i) g_found[i] = Graphics::FindBuiltinPixelShader(kNames[i]) != nullptr;
}

void Font_ReleaseSDFShaders()
{
    if (g_constants != nullptr && g_constantsDevice == g_Display.device) g_constants->Release();
    g_constants = nullptr;
    g_constantsDevice = nullptr;
}

void Font_PackSDFUniforms(const SDFUniforms& u, float out[28])
{
    std::memset(out, 0, 28 * sizeof(float));
    out[0] = u.distUV[0];
    out[1] = u.distUV[1];
    out[2] = u.drawGlow;
    out[3] = u.drawOutline;
    out[4] = u.glowMinMax[0];
    out[5] = u.glowMinMax[1];
    out[6] = u.outlineThresh;
    out[7] = u.coreThresh;
    std::memcpy(out + 8, u.glowCol, 16);
    std::memcpy(out + 12, u.outlineCol, 16);
    std::memcpy(out + 16, u.coreCol, 16);
    out[20] = u.blurMinMax[0];
    out[21] = u.blurMinMax[1];
    std::memcpy(out + 24, u.blurCol, 16);
}

bool Font_SDFShaderBegin(int32_t kind, const SDFUniforms& uniforms)
{
    if (kind < 0 || kind > 2 || g_Display.device == nullptr || g_Display.context == nullptr) return false;
    // Looked up each pass: a device reset makes the programs anew.
    d3d11::PixelShader* shader = Graphics::FindBuiltinPixelShader(kNames[kind]);
    if (shader == nullptr) return false;
    if (g_constants == nullptr || g_constantsDevice != g_Display.device) {
        g_constants = nullptr;
        d3d11::BufferDesc desc;
        desc.ByteWidth = 112;
        desc.BindFlags = d3d11::BIND_CONSTANT_BUFFER;
        if (g_Display.device->CreateBuffer(&desc, nullptr, &g_constants) < 0 || g_constants == nullptr) return false;
        g_constantsDevice = g_Display.device;
    }
    float packed[28];
    Font_PackSDFUniforms(uniforms, packed);
    Graphics::Flush();
    g_Display.context->UpdateSubresource(g_constants, 0, nullptr, packed, 0, 0);
    Graphics::SetTexturedPixelOverride(shader, g_constants);
    g_stage = Graphics::GetBaseTextureStage();
    for (int32_t state = 0; state < 2; ++state) {
        g_savedSamplers[state] = RenderStateManager::GetSamplerState(g_stage, state);
        RenderStateManager::SetSamplerState(g_stage, state, 1);
    }
    return true;
}

void Font_SDFShaderEnd(int32_t /*kind*/)
{
    Graphics::SetTexturedPixelOverride(nullptr, nullptr);
    for (int32_t state = 0; state < 2; ++state) RenderStateManager::SetSamplerState(g_stage, state, g_savedSamplers[state]);
}
