// The shader and effect-description readers ("SHDR", "FEDS"): the input is a
// game data file; each such chunk goes to its reader as the loader hands it
// over (there is no device, so native shaders keep their tables but no
// programs), every shader's uniform and sampler lists and every description's
// parameters are looked through, and the tables are freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Shader/EffectDescriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    Fuzz_ForEachChunk(image, [](uint32_t tag, ChunkReader& chunk) {
        if (tag == ChunkTag("FEDS")) {
            if (!EffectsManager_LoadFEDS(chunk)) return;
            size_t sum = 0;
            for (const char* name : {"a", "glow", "fx"})
                for (const EffectParameter& p : EffectsManager_GetDescription(name)->params)
                    if (p.defaults) sum += p.defaults->Count(p.type);
            (void)sum;
            return;
        }
        if (tag != ChunkTag("SHDR") || !Shader_LoadChunk(chunk)) return;
        uint32_t sum = 0;
        for (int32_t i = 0; i < Shader_Count(); ++i) {
            CShader* s = Shader_Get(i);
            if (!s) continue;
            sum += uint32_t(Shader_GetName(i)[0]);
            sum += uint32_t(Shader_GetUniformIndex(s, "bx_Matrices") + Shader_GetSamplerIndex(s, "bx_BaseTexture"));
            if (s->errorText) sum += uint32_t(s->errorText->size());
        }
        for (int32_t n = 0; n < NativeShader_Count(); ++n)
            for (const ShaderUniform& u : NativeShader_Get(n)->uniforms) sum += u.size ? u.address[u.size - 1] : 0u;
        (void)sum;
    });
    GameData_ClearLoadError();
    Shader_Clear();
    EffectsManager_Descriptions().Clear();
    return 0;
}
