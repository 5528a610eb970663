// The containers of the vertex builder's eight built-in programs: their
// reflection is what a compiled program for them would declare; their mark
// makes the OpenGL backing draw them with its own GLSL.
#include <array>

#include "compat/d3d11/internal.h"

namespace d3d11 {

namespace {

ShaderVariable Var(const char* name, uint32_t offset, uint32_t size, VariableClass cls, VariableType type,
                   uint16_t rows, uint16_t columns, uint16_t elements = 0)
{
    ShaderVariable v;
    v.name = name;
    v.offset = offset;
    v.size = size;
    v.varClass = cls;
    v.varType = type;
    v.rows = rows;
    v.columns = columns;
    v.elements = elements;
    return v;
}

ShaderInput Input(const char* semantic, uint32_t reg, uint8_t mask)
{
    ShaderInput in;
    in.semantic = semantic;
    in.reg = reg;
    in.mask = mask;
    return in;
}

void AddConstantBuffer(ShaderReflection& r, ShaderConstantBuffer cb)
{
    ShaderBinding b;
    b.name = cb.name;
    b.type = InputType::CBuffer;
    b.bindPoint = cb.bindPoint;
    r.bindings.push_back(b);
    r.constantBuffers.push_back(std::move(cb));
}

ShaderReflection Describe(BuiltinProgram program)
{
    ShaderReflection r;
    r.builtin = program;
    bool vertex = program <= BuiltinProgram::LitVS;
    r.stage = vertex ? ShaderStage::Vertex : ShaderStage::Pixel;
    constexpr auto F = VariableType::Float;
    constexpr auto I = VariableType::Int;
    if (vertex) {
        ShaderConstantBuffer mvp;
        mvp.name = "ModelViewProjectionConstantBuffer";
        mvp.size = 192;
        mvp.bindPoint = 0;
        mvp.variables = {Var("worldmat", 0, 64, VariableClass::MatrixColumns, F, 4, 4),
                         Var("worldviewmat", 64, 64, VariableClass::MatrixColumns, F, 4, 4),
                         Var("worldviewprojmat", 128, 64, VariableClass::MatrixColumns, F, 4, 4)};
        AddConstantBuffer(r, std::move(mvp));
        ShaderConstantBuffer material;
        material.name = "MaterialConstantBuffer";
        material.size = 16;
        material.bindPoint = 1;
        material.variables = {Var("lightingenable", 0, 4, VariableClass::Scalar, I, 1, 1),
                              Var("fogenable", 4, 4, VariableClass::Scalar, I, 1, 1),
                              Var("fogstart", 8, 4, VariableClass::Scalar, F, 1, 1),
                              Var("rcpfogrange", 12, 4, VariableClass::Scalar, F, 1, 1)};
        AddConstantBuffer(r, std::move(material));
        if (program == BuiltinProgram::LitVS) {
            ShaderConstantBuffer lights;
            lights.name = "LightingConstantBuffer";
            lights.size = 528;
            lights.bindPoint = 2;
            lights.variables = {Var("ambientcol", 0, 16, VariableClass::Vector, F, 1, 4),
                                Var("m_dirlights", 16, 256, VariableClass::Struct, F, 1, 8, 8),
                                Var("m_pointlights", 272, 256, VariableClass::Struct, F, 1, 8, 8)};
            AddConstantBuffer(r, std::move(lights));
        }
        r.inputs.push_back(Input("POSITION", 0, 0x7));
        if (program == BuiltinProgram::UnlitVS || program == BuiltinProgram::LitVS)
            r.inputs.push_back(Input("NORMAL", 1, 0x7));
        r.inputs.push_back(Input("COLOR", static_cast<uint32_t>(r.inputs.size()), 0xF));
        if (program != BuiltinProgram::ColourVS)
            r.inputs.push_back(Input("TEXCOORD", static_cast<uint32_t>(r.inputs.size()), 0x3));
    } else {
        ShaderConstantBuffer material;
        material.name = "MaterialConstantBuffer";
        material.size = 32;
        material.bindPoint = 0;
        material.variables = {Var("fogenable", 0, 4, VariableClass::Scalar, I, 1, 1),
                              Var("fogcol", 4, 12, VariableClass::Vector, F, 1, 3),
                              Var("alphatestenable", 16, 4, VariableClass::Scalar, I, 1, 1),
                              Var("alpharef", 20, 4, VariableClass::Scalar, F, 1, 1),
                              Var("pad", 24, 8, VariableClass::Vector, F, 1, 2)};
        AddConstantBuffer(r, std::move(material));
        if (program >= BuiltinProgram::SdfPS) {
            // The distance-field uniforms, std140 in one block.
            ShaderConstantBuffer sdf;
            sdf.name = "SDFConstantBuffer";
            sdf.size = 112;
            sdf.bindPoint = 1;
            sdf.variables = {Var("bx_SDF_Dist_UV", 0, 8, VariableClass::Vector, F, 1, 2),
                             Var("bx_SDF_DrawGlow", 8, 4, VariableClass::Scalar, F, 1, 1),
                             Var("bx_SDF_DrawOutline", 12, 4, VariableClass::Scalar, F, 1, 1),
                             Var("bx_SDF_Glow_MinMax", 16, 8, VariableClass::Vector, F, 1, 2),
                             Var("bx_SDF_Outline_Thresh", 24, 4, VariableClass::Scalar, F, 1, 1),
                             Var("bx_SDF_Core_Thresh", 28, 4, VariableClass::Scalar, F, 1, 1),
                             Var("bx_SDF_Glow_Col", 32, 16, VariableClass::Vector, F, 1, 4),
                             Var("bx_SDF_Outline_Col", 48, 16, VariableClass::Vector, F, 1, 4),
                             Var("bx_SDF_Core_Col", 64, 16, VariableClass::Vector, F, 1, 4),
                             Var("bx_SDF_Blur_MinMax", 80, 8, VariableClass::Vector, F, 1, 2),
                             Var("bx_SDF_Blur_Col", 96, 16, VariableClass::Vector, F, 1, 4)};
            AddConstantBuffer(r, std::move(sdf));
        }
        if (program != BuiltinProgram::ColourPS) {
            ShaderBinding sampler;
            sampler.name = "BaseSampler";
            sampler.type = InputType::Sampler;
            r.bindings.push_back(sampler);
            ShaderBinding texture;
            texture.name = "BaseTexture";
            texture.type = InputType::Texture;
            r.bindings.push_back(texture);
        }
    }
    return r;
}

}  // namespace

const std::vector<uint8_t>& BuiltinBytecode(BuiltinProgram program)
{
    static const std::array<std::vector<uint8_t>, kBuiltinProgramCount + 1> blobs = [] {
        std::array<std::vector<uint8_t>, kBuiltinProgramCount + 1> all;
        for (uint32_t i = 1; i <= kBuiltinProgramCount; ++i)
            all[i] = BuildShaderBytecode(Describe(static_cast<BuiltinProgram>(i)));
        return all;
    }();
    uint32_t i = static_cast<uint32_t>(program);
    return blobs[i <= kBuiltinProgramCount ? i : 0];
}

}  // namespace d3d11
