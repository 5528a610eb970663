#pragma once
// Shader assets: the shader table read from the data file's "SHDR" chunk, each
// shader's native form on the device (programs, constant buffers with CPU
// shadows, uniform and sampler lists, vertex inputs, input-layout caches), the
// uniform writers, the pending and current shader and their application.
//
// Container bytecode cannot run on the OpenGL backing: an entry may carry GLSL
// 3.30 vertex and fragment programs in its program words 4 and 5, which the
// device compiles and draws with (uniforms, samplers and vertex inputs matched
// by the names of the program blobs' tables). Without them the entry's
// programs draw with the device's standard behaviour.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compat/d3d11/d3d11.h"

class ChunkReader;

// Type codes of a uniform table entry.
enum ShaderUniformType : int32_t {
    SHADER_TYPE_FLOAT = 1, SHADER_TYPE_INT = 2, SHADER_TYPE_BOOL = 3, SHADER_TYPE_MATRIX = 5,
};

// A program blob read into memory.
struct ShaderProgramInfo {
    struct ConstantBuffer {
        std::string name;
        uint32_t slot = 0, size = 0;
    };
    struct Uniform {
        std::string name;
        uint32_t buffer = 0, offset = 0, size = 0;
        int32_t type = 0, columns = 0, rows = 0, elements = 0;
    };
    struct Binding {
        std::string name;
        uint32_t reg = 0;
    };
    struct Input {
        std::string semantic;
        uint32_t index = 0;
    };
    uint32_t word0 = 0;
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Binding> samplers;
    std::vector<Binding> textures;
    std::vector<Input> inputs;
    std::vector<uint8_t> bytecode;
};

// Reads a blob of at most `available` bytes; false when a count, offset,
// table, name or the bytecode range reaches past it.
bool ShaderProgramInfo_Read(const uint8_t* blob, size_t available, ShaderProgramInfo& out);

struct ShaderUniform {
    std::string name;
    uint8_t* address = nullptr;  // inside its constant buffer's shadow block
    int32_t buffer = 0;          // index into the merged buffer list
    uint32_t offset = 0, size = 0;
    int32_t type = 0, columns = 0, rows = 0, elements = 0;
};

struct NativeShader {
    struct ConstantBuffer {
        uint32_t slot = 0, size = 0;
        int32_t stage = 0;  // 0 vertex, 1 pixel
        std::vector<uint8_t> shadow;
        d3d11::Buffer* gpu = nullptr;
        bool dirty = false;
    };
    struct Sampler {
        std::string name;
        int32_t reg = 0;
        int32_t stage = 0;
    };
    struct Input {
        int32_t semantic = 0;
        uint32_t index = 0;
    };
    struct LayoutEntry {
        uint32_t format = 0;
        d3d11::InputLayout* layout = nullptr;
    };
    d3d11::VertexShader* vs = nullptr;
    d3d11::PixelShader* ps = nullptr;
    ShaderProgramInfo vsInfo, psInfo;
    int32_t word = 0;
    std::vector<ConstantBuffer> buffers;
    std::vector<Sampler> samplers;
    std::vector<ShaderUniform> uniforms;
    std::vector<Input> inputs;
    std::vector<LayoutEntry> layouts;
    int32_t lastLayout = -1;
    // GLSL programs the device draws with (empty: the standard behaviour) and
    // the entry's attribute names for the vertex inputs.
    std::string vsGlsl, psGlsl;
    std::vector<std::string> attributes;
};

constexpr int32_t kShaderStandardCount = 13;

struct CShader {
    int32_t index = -1;
    const char* name = nullptr;
    int32_t kind = 1;
    const uint8_t* programs[8] = {};
    const uint8_t* extraPrograms[4] = {};
    uint32_t extraValues[4] = {};
    std::optional<std::string> errorText;
    uint8_t errorStage = 0;
    int32_t attributeCount = 0;
    std::vector<const char*> attributes;
    int32_t nativeIndex = -1;
    int32_t baseTextureSampler = 0;
    int32_t standard[kShaderStandardCount] = {};
    // Available bytes from each program pointer to the end of the file.
    size_t programRoom[8] = {};
};

// ---- The table.
bool Shader_LoadChunk(ChunkReader& chunk);
int32_t Shader_Count();
CShader* Shader_Get(int32_t id);
bool Shader_Exists(int32_t id);
const char* Shader_GetName(int32_t id);
int32_t Shader_FindByName(const char* name);
void Shader_CollectIds(std::vector<int32_t>& out);
// Drops every shader and native shader (game end, tests).
void Shader_Clear();

bool Shader_Prepare(CShader* shader);
bool Shader_CreateNative(CShader* shader);
// -1: the vertex program was refused, -2: the pixel program.
int32_t NativeShader_Create(const ShaderProgramInfo& vertex, const ShaderProgramInfo& pixel, int32_t word,
                            const std::string& vsGlsl = {}, const std::string& psGlsl = {},
                            const std::vector<std::string>& attributes = {});
NativeShader* NativeShader_Get(int32_t index);
int32_t NativeShader_Count();
void NativeShader_ReleaseAll();
void NativeShader_RecreateAll();

// ---- Uniforms and samplers.
int32_t Shader_GetUniformIndex(const CShader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name);
bool NativeShader_SetUniformData(NativeShader* native, int32_t index, const void* data, uint32_t bytes);
bool Shader_SetUniformF(int32_t index, int32_t count, const float values[4]);
bool Shader_SetUniformI(int32_t index, int32_t count, const int32_t values[4]);
bool Shader_SetUniformIAlt(int32_t index, int32_t count, const int32_t values[4]);
bool Shader_SetUniformFArray(int32_t index, int32_t count, const float* values);
bool Shader_SetUniformIArray(int32_t index, int32_t count, const int32_t* values);
bool Shader_SetUniformMatrix(int32_t index, int32_t count, const float* matrices);

// ---- Pending and current.
CShader* Shader_GetPending();
bool Shader_IsDirty();
void Shader_ReportError(const CShader* shader);

// ---- Draw time.
NativeShader* Shader_CurrentNative();
void NativeShader_ApplyConstantBuffers(NativeShader* native);
d3d11::InputLayout* NativeShader_GetInputLayout(NativeShader* native, uint32_t format);
// Semantic codes: 1 POSITION, 2 COLOR, 3 NORMAL, 4 TEXCOORD, ... (others 4).
int32_t Shader_SemanticCode(const char* name);
const char* Shader_SemanticName(int32_t code);
