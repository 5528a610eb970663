#pragma once
// What the device keeps of a program's bytecode: the reflection of a Direct3D
// shader container ("DXBC": resource definitions and input signature), and a
// writer of such containers. The programs themselves cannot run here; the
// OpenGL backing draws with a standard behaviour (position times the
// world-view-projection matrix found in the program's constant buffers,
// vertex colour times the base texture when the pixel program samples one)
// or, for the built-in programs, with our own GLSL.
#include <cstdint>
#include <string>
#include <vector>

#include "compat/d3d11/d3d11.h"

namespace d3d11 {

enum class ShaderStage : uint32_t { Pixel = 0, Vertex = 1 };

// Variable classes and types of the resource definitions.
enum class VariableClass : uint16_t { Scalar = 0, Vector = 1, MatrixRows = 2, MatrixColumns = 3, Struct = 5 };
enum class VariableType : uint16_t { Void = 0, Bool = 1, Int = 2, Float = 3, UInt = 19 };
enum class InputType : uint32_t { CBuffer = 0, TBuffer = 1, Texture = 2, Sampler = 3 };
enum class ComponentType : uint32_t { Unknown = 0, UInt32 = 1, SInt32 = 2, Float32 = 3 };

struct ShaderVariable {
    std::string name;
    uint32_t offset = 0;  // bytes into the constant buffer
    uint32_t size = 0;
    VariableClass varClass = VariableClass::Scalar;
    VariableType varType = VariableType::Float;
    uint16_t rows = 1;
    uint16_t columns = 1;
    uint16_t elements = 0;  // 0: not an array
};

struct ShaderConstantBuffer {
    std::string name;
    uint32_t size = 0;
    uint32_t bindPoint = 0;  // register b#, from the binding of the same name
    std::vector<ShaderVariable> variables;
};

struct ShaderBinding {
    std::string name;
    InputType type = InputType::Texture;
    uint32_t bindPoint = 0;
    uint32_t bindCount = 1;
    uint32_t dimension = 4;  // 4: 2D texture
};

struct ShaderInput {
    std::string semantic;
    uint32_t semanticIndex = 0;
    uint32_t reg = 0;
    uint32_t systemValue = 0;  // 0: none
    ComponentType componentType = ComponentType::Float32;
    uint8_t mask = 0xF;
};

// The programs we provide ourselves, marked in their container.
enum class BuiltinProgram : uint32_t {
    None = 0,
    ColourVS = 1, TexturedVS = 2, UnlitVS = 3, LitVS = 4,
    ColourPS = 5, TexturedPS = 6, UnlitPS = 7, LitPS = 8,
    // Signed-distance-field text: plain, with effects, and the blurred shadow.
    SdfPS = 9, SdfEffectPS = 10, SdfBlurPS = 11,
};
constexpr uint32_t kBuiltinProgramCount = 11;

struct ShaderReflection {
    ShaderStage stage = ShaderStage::Vertex;
    uint32_t majorVersion = 4;
    uint32_t minorVersion = 0;
    BuiltinProgram builtin = BuiltinProgram::None;
    std::vector<ShaderConstantBuffer> constantBuffers;
    std::vector<ShaderBinding> bindings;  // constant buffers, textures, samplers
    std::vector<ShaderInput> inputs;

    const ShaderConstantBuffer* FindConstantBuffer(const std::string& name) const;
    const ShaderBinding* FindBinding(const std::string& name, InputType type) const;
    // Finds a variable by name in any constant buffer.
    const ShaderVariable* FindVariable(const std::string& name, const ShaderConstantBuffer** owner) const;
    // True when the program reads a texture.
    bool SamplesTexture() const;
};

// Reads a container: E_INVALIDARG when it is not well formed (bad magic,
// sizes or offsets outside the blob, no program chunk, malformed tables).
HRESULT ReflectShader(const void* bytecode, size_t length, ShaderReflection* out);

// Writes a container holding the reflection's tables, an empty program chunk
// of the reflection's stage and, for a built-in, its mark. Used for the
// built-in programs and by tests to stand in for a compiled program.
std::vector<uint8_t> BuildShaderBytecode(const ShaderReflection& reflection);

// The bytecode of a built-in program (the four vertex and four pixel
// programs of the vertex builder). Their input signatures: colour program
// POSITION, COLOR; textured POSITION, COLOR, TEXCOORD; unlit and lit
// POSITION, NORMAL, COLOR, TEXCOORD. Their constant buffers:
// vertex b0 ModelViewProjectionConstantBuffer (worldmat, worldviewmat,
// worldviewprojmat: 192 bytes), b1 MaterialConstantBuffer (lightingenable,
// fogenable, fogstart, rcpfogrange: 16 bytes), b2 LightingConstantBuffer
// (ambientcol, m_dirlights[8], m_pointlights[8]: 528 bytes); pixel b0
// MaterialConstantBuffer (fogenable, fogcol, alphatestenable, alpharef, pad:
// 32 bytes); textured pixel programs sample t0 with s0.
const std::vector<uint8_t>& BuiltinBytecode(BuiltinProgram program);

}  // namespace d3d11
