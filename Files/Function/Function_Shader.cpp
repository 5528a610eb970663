#include "Files/Function/Function_Shader.h"

#include <algorithm>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"

namespace {

constexpr uint32_t kShaderRefTag = 0x1000008;

#define SHD(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

// The record of a shader argument (an empty slot gives null).
CShader* ShaderArg(RValue* a, int32_t i)
{
    return Shader_Get(ArgAsRefIndexBounded(a, i, kShaderRefTag, Shader_Count(), nullptr, false, false));
}

// Uniform writes go to the current shader: a dirty pending one is applied
// first, after the batch so far was drawn with the old values.
void PrepareUniformWrite()
{
    Graphics::Flush();
    if (Shader_IsDirty()) Shader_Apply();
}

SHD(F_ShaderSet)
{
    (void)argc;
    (void)result;
    ShaderSet(ArgAsRefIndexBounded(a, 0, kShaderRefTag, Shader_Count(), nullptr, true, false));
}

SHD(F_ShaderReset)
{
    (void)argc, (void)a, (void)result;
    ShaderReset();
}

SHD(F_ShaderCurrent)
{
    (void)argc, (void)a;
    const CShader* s = Shader_GetPending();
    RValue_ReleaseIfRef(&result);
    if (!s || Shader_Get(s->index) != s) {
        RValue_InitReal(&result, -1.0);
        return;
    }
    RValue_InitRef(&result, kShaderRefTag, s->index);
}

SHD(F_ShaderGetName)
{
    (void)argc;
    const int32_t id = ArgAsRefIndexBounded(a, 0, kShaderRefTag, Shader_Count(), nullptr, false, false);
    RValue_AssignString(&result, Shader_GetName(id));
}

SHD(F_ShaderGetUniform)
{
    (void)argc;
    CShader* s = ShaderArg(a, 0);
    RValue_SetReal(&result, Shader_GetUniformIndex(s, ArgAsString(a, 1)));
}

SHD(F_ShaderGetSamplerIndex)
{
    (void)argc;
    CShader* s = ShaderArg(a, 0);
    RValue_SetReal(&result, Shader_GetSamplerIndex(s, ArgAsString(a, 1)));
}

SHD(F_ShaderIsCompiled)
{
    (void)argc;
    const CShader* s = ShaderArg(a, 0);
    RValue_SetReal(&result, s && !s->errorText ? 1.0 : 0.0);
}

SHD(F_ShadersAreSupported)
{
    (void)argc, (void)a;
    RValue_SetReal(&result, 1.0);
}

SHD(F_ShaderSetUniformI)
{
    (void)result;
    PrepareUniformWrite();
    int32_t v[4] = {};
    const int32_t n = std::clamp(argc - 1, 0, 4);
    for (int32_t i = 0; i < n; ++i) v[i] = int32_t(ArgAsReal(a, i + 1));
    Shader_SetUniformIAlt(ArgAsInt32(a, 0), argc - 1, v);
}

SHD(F_ShaderSetUniformF)
{
    (void)result;
    ShaderSetUniformF(argc, a);
}

// The elements of an array argument; false (after the message) when it is
// not an array or is empty.
bool ArrayArg(RValue* a, int32_t i, ArrayRef** out)
{
    if (RValue_Kind(&a[i]) != VALUE_ARRAY) {
        RuntimeError("Illegal argument type");
        return false;
    }
    *out = ArgAsArray(a, i, false);
    return true;
}

// The elements of an array argument converted one by one, then written.
template <typename T, typename Convert, typename Write>
void SetUniformArray(RValue* a, Convert convert, Write write)
{
    ArrayRef* array = nullptr;
    if (!ArrayArg(a, 1, &array)) return;
    PrepareUniformWrite();
    const int32_t n = ArrayRef_Length(array);
    if (n <= 0) {
        RuntimeError("Illegal array count");
        return;
    }
    std::vector<T> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[size_t(i)] = convert(ArrayRef_ItemAt(array, i));
    write(ArgAsInt32(a, 0), n, v.data());
}

SHD(F_ShaderSetUniformIArray)
{
    (void)argc, (void)result;
    SetUniformArray<int32_t>(a, [](const RValue* v) { return RValue_ToInt32(v); }, &Shader_SetUniformIArray);
}

SHD(F_ShaderSetUniformFArray)
{
    (void)argc, (void)result;
    SetUniformArray<float>(a, [](const RValue* v) { return float(RValue_ToReal(v)); }, &Shader_SetUniformFArray);
}

SHD(F_ShaderSetUniformFBuffer)
{
    (void)argc, (void)result;
    const int32_t index = ArgAsRefIndexBounded(a, 1, REFTYPE_TAG_BUFFER, Buffer_TableSize(), Buffer_TableSlots(),
                                               false, false);
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer) {
        RuntimeError("Illegal Buffer Index %d", index);
        return;
    }
    const int32_t offset = ArgAsInt32(a, 2);
    const int32_t count = ArgAsInt32(a, 3);
    if (offset < 0) {
        RuntimeError("Illegal Buffer Offset %d", offset);
        return;
    }
    // 64-bit sums: offset + 4 x count cannot wrap.
    if (count <= 0 || int64_t(buffer->size) < int64_t(offset) + 4 * int64_t(count)) {
        RuntimeError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    PrepareUniformWrite();
    std::vector<float> v(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        RValue out{};
        buffer->Peek(offset + 4 * i, buffer_f32, &out);
        v[size_t(i)] = float(RValue_ToReal(&out));
        RValue_ReleaseIfRef(&out);
    }
    Shader_SetUniformFArray(ArgAsInt32(a, 0), count, v.data());
}

SHD(F_ShaderSetUniformMatrix)
{
    (void)argc, (void)result;
    PrepareUniformWrite();
    float world[16];
    Graphics::GetMatrix(2, world);
    Shader_SetUniformMatrix(ArgAsInt32(a, 0), 1, world);
}

SHD(F_ShaderSetUniformMatrixArray)
{
    (void)argc, (void)result;
    ArrayRef* array = nullptr;
    if (!ArrayArg(a, 1, &array)) return;
    PrepareUniformWrite();
    const int32_t n = ArrayRef_Length(array) / 16 * 16;
    if (n <= 0) {
        RuntimeError("Illegal array count");
        return;
    }
    std::vector<float> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[size_t(i)] = float(RValue_ToReal(ArrayRef_ItemAt(array, i)));
    Shader_SetUniformMatrix(ArgAsInt32(a, 0), n / 16, v.data());
}

// The texture id a texture argument names, following only live texture page
// entries; -1 when nothing can be bound, -2 when the stage is to stay as it is.
int32_t ResolveTexture(RValue* a, int32_t i, GPUTexture** out)
{
    *out = nullptr;
    const intptr_t value = ArgAsPointerOrNumber(a, i);
    if (value >= -1 && value < Texture_Count()) {
        if (value >= 0 && Texture_RequestLoad(int32_t(value), false, false, false, true)) {
            if (TexturePage* page = Texture_GetForDraw(int32_t(value))) *out = page->texture;
            return int32_t(value);
        }
        return -1;
    }
    const TPE* entry = TPE_FromValue(value);
    if (!entry) return -2;
    const int32_t id = TPE_TextureId(entry);
    if (!Texture_RequestLoad(id, false, false, false, true)) return -2;
    if (TexturePage* page = Texture_GetForDraw(id)) *out = page->texture;
    return id;
}

SHD(F_TextureSetStage)
{
    (void)argc, (void)result;
    TextureSetStage(a);
}

}  // namespace

void TextureSetStage(RValue* a)
{
    if (RValue_Kind(&a[1]) == VALUE_REF) {
        RuntimeError("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
        return;
    }
    Graphics::Flush();
    GPUTexture* texture = nullptr;
    const int32_t id = ResolveTexture(a, 1, &texture);
    if (id == -2) return;
    Graphics::SetTexture(ArgAsInt32(a, 0), id >= 0 ? texture : nullptr);
}

namespace {

void TexelSize(RValue& result, RValue* a, bool width)
{
    RValue_SetReal(&result, 1.0);
    GPUTexture* texture = nullptr;
    const int32_t id = ResolveTexture(a, 0, &texture);
    const TexturePage* page = id >= 0 ? Texture_Get(id) : nullptr;
    if (page) RValue_SetReal(&result, width ? page->invWidth : page->invHeight);
}

SHD(F_TextureGetTexelWidth)
{
    (void)argc;
    TexelSize(result, a, true);
}

SHD(F_TextureGetTexelHeight)
{
    (void)argc;
    TexelSize(result, a, false);
}

}  // namespace

void ShaderSet(int32_t id)
{
    CShader* shader = nullptr;
    if (id != -1) {
        if (id < 0 || id >= Shader_Count()) {
            RuntimeError("Illegal shader handle");
            return;
        }
        shader = Shader_Get(id);
    }
    Shader_SetPending(shader);
    if (Shader_IsDirty()) Shader_Apply();
}

void ShaderReset()
{
    Graphics::Flush();
    if (Shader_GetPending()) Shader_SetPending(nullptr);
    if (Shader_IsDirty()) Shader_Apply();
}

void ShaderSetUniformF(int32_t argc, RValue* a)
{
    PrepareUniformWrite();
    float v[4] = {};
    const int32_t n = std::clamp(argc - 1, 0, 4);
    for (int32_t i = 0; i < n; ++i) v[i] = float(ArgAsReal(a, i + 1));
    Shader_SetUniformF(ArgAsInt32(a, 0), argc - 1, v);
}

void Shader_RegisterBuiltins()
{
    Function_Register("shader_set", F_ShaderSet, 1);
    Function_Register("shader_reset", F_ShaderReset, 1);
    Function_Register("shader_current", F_ShaderCurrent, 0);
    Function_Register("shader_get_name", F_ShaderGetName, 1);
    Function_Register("shader_get_uniform", F_ShaderGetUniform, 2);
    Function_Register("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2);
    Function_Register("shader_is_compiled", F_ShaderIsCompiled, 1);
    Function_Register("shaders_are_supported", F_ShadersAreSupported, 0);
    Function_Register("shader_set_uniform_i", F_ShaderSetUniformI, -1);
    Function_Register("shader_set_uniform_f", F_ShaderSetUniformF, -1);
    Function_Register("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2);
    Function_Register("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2);
    Function_Register("shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4);
    Function_Register("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1);
    Function_Register("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2);
    Function_Register("texture_set_stage", F_TextureSetStage, 2);
    Function_Register("texture_get_texel_width", F_TextureGetTexelWidth, 1);
    Function_Register("texture_get_texel_height", F_TextureGetTexelHeight, 1);
}
