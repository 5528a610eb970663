// The shader reader ("SHDR"): the input is a game data file; each SHDR chunk
// goes to the reader as the loader hands it over (there is no device, so
// native shaders keep their tables but no programs), every shader's uniform
// and sampler lists are looked through, and the table is freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Runner/ChunkReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4 << 20) || size < 8) return -1;
    Fuzz_QuietRuntime();
    std::vector<uint8_t> image(data, data + size);
    Fuzz_ForEachChunk(image, [](uint32_t tag, ChunkReader& chunk) {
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
            for (const ShaderUniform& u : NativeShader_Get(n)->uniforms) sum += u.address[0] + u.size;
        (void)sum;
    });
    GameData_ClearLoadError();
    Shader_Clear();
    return 0;
}
