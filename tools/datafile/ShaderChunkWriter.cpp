#include "tools/datafile/ShaderChunkWriter.h"

#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    if (out.size() < at + 4) out.resize(at + 4);
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

int32_t TypeCode(const d3d11::ShaderVariable& v)
{
    using d3d11::VariableClass;
    using d3d11::VariableType;
    if (v.varClass == VariableClass::MatrixRows || v.varClass == VariableClass::MatrixColumns) return 5;
    if (v.varType == VariableType::Int || v.varType == VariableType::UInt) return 2;
    if (v.varType == VariableType::Bool) return 3;
    return 1;
}

}  // namespace

std::vector<uint8_t> BuildShaderProgramBlob(const d3d11::ShaderReflection& r, const std::vector<uint8_t>& bytecode)
{
    using d3d11::InputType;
    std::vector<const d3d11::ShaderBinding*> samplers, textures;
    for (const d3d11::ShaderBinding& b : r.bindings) {
        if (b.type == InputType::Sampler) samplers.push_back(&b);
        if (b.type == InputType::Texture) textures.push_back(&b);
    }
    struct UniformRow {
        const d3d11::ShaderVariable* v;
        uint32_t buffer;
    };
    std::vector<UniformRow> uniforms;
    for (size_t i = 0; i < r.constantBuffers.size(); ++i)
        for (const d3d11::ShaderVariable& v : r.constantBuffers[i].variables) uniforms.push_back({&v, uint32_t(i)});

    const size_t cbTable = 52;
    const size_t uTable = cbTable + r.constantBuffers.size() * 20;
    const size_t sTable = uTable + uniforms.size() * 32;
    const size_t tTable = sTable + samplers.size() * 12;
    const size_t iTable = tTable + textures.size() * 12;
    size_t strings = iTable + r.inputs.size() * 20;
    std::vector<uint8_t> out(strings, 0);
    auto text = [&](const std::string& s) {
        const size_t at = out.size();
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
        return uint32_t(at);
    };
    Put32(out, 0, 0);
    Put32(out, 4, uint32_t(r.constantBuffers.size()));
    Put32(out, 8, uint32_t(uniforms.size()));
    Put32(out, 12, uint32_t(samplers.size()));
    Put32(out, 16, uint32_t(textures.size()));
    Put32(out, 20, uint32_t(r.inputs.size()));
    Put32(out, 24, uint32_t(bytecode.size()));
    Put32(out, 28, uint32_t(cbTable));
    Put32(out, 32, uint32_t(uTable));
    Put32(out, 36, uint32_t(sTable));
    Put32(out, 40, uint32_t(tTable));
    Put32(out, 44, uint32_t(iTable));
    for (size_t i = 0; i < r.constantBuffers.size(); ++i) {
        const size_t at = cbTable + i * 20;
        Put32(out, at, text(r.constantBuffers[i].name));
        Put32(out, at + 4, r.constantBuffers[i].bindPoint);
        Put32(out, at + 16, r.constantBuffers[i].size);
    }
    for (size_t i = 0; i < uniforms.size(); ++i) {
        const d3d11::ShaderVariable& v = *uniforms[i].v;
        const size_t at = uTable + i * 32;
        Put32(out, at, text(v.name));
        Put32(out, at + 4, uniforms[i].buffer);
        Put32(out, at + 8, v.offset);
        Put32(out, at + 12, v.size);
        Put32(out, at + 16, uint32_t(TypeCode(v)));
        Put32(out, at + 20, v.columns);
        Put32(out, at + 24, v.rows);
        Put32(out, at + 28, v.elements);
    }
    for (size_t i = 0; i < samplers.size(); ++i) {
        Put32(out, sTable + i * 12, text(samplers[i]->name));
        Put32(out, sTable + i * 12 + 4, samplers[i]->bindPoint);
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        Put32(out, tTable + i * 12, text(textures[i]->name));
        Put32(out, tTable + i * 12 + 4, textures[i]->bindPoint);
    }
    for (size_t i = 0; i < r.inputs.size(); ++i) {
        Put32(out, iTable + i * 20, text(r.inputs[i].semantic));
        Put32(out, iTable + i * 20 + 4, r.inputs[i].semanticIndex);
    }
    while (out.size() % 4) out.push_back(0);
    Put32(out, 48, uint32_t(out.size()));
    out.insert(out.end(), bytecode.begin(), bytecode.end());
    return out;
}

void ShaderChunk::AddTo(DataFileWriter& writer) const
{
    DataFileWriter::Chunk c;
    c.U32(uint32_t(shaders.size()));
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (shaders[i])
            c.OffsetOf("s" + std::to_string(i));
        else
            c.U32(0);
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (!shaders[i]) continue;
        const ShaderDescription& s = *shaders[i];
        const std::string label = "s" + std::to_string(i);
        c.Label(label).Text(s.name).U32(uint32_t(s.kind) | (s.extended ? 0x80000000u : 0u));
        c.U32(0).U32(0).TextOrNull(s.vertexGlsl).TextOrNull(s.pixelGlsl).U32(0).U32(0);
        if (s.vertex)
            c.OffsetOf(label + "v");
        else
            c.TextOrNull(s.vertexError);
        if (s.pixel)
            c.OffsetOf(label + "p");
        else
            c.TextOrNull(s.pixelError);
        c.U32(uint32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) c.Text(a);
        if (s.extended) {
            c.U32(s.version);
            if (s.version >= 1)
                for (uint32_t k = 0; k < 4; ++k) c.U32(0).U32(s.extraValues[k]);
        }
        if (s.vertex) {
            const std::vector<uint8_t> blob = BuildShaderProgramBlob(*s.vertex, s.vertexBytecode);
            c.Label(label + "v").Bytes(blob.data(), blob.size());
        }
        if (s.pixel) {
            const std::vector<uint8_t> blob = BuildShaderProgramBlob(*s.pixel, s.pixelBytecode);
            c.Label(label + "p").Bytes(blob.data(), blob.size());
        }
    }
    writer.AddChunk("SHDR", c);
}

d3d11::ShaderReflection MakeTexturedVertexReflection()
{
    using namespace d3d11;
    ShaderReflection r;
    r.stage = ShaderStage::Vertex;
    ShaderConstantBuffer cb;
    cb.name = "Matrices";
    cb.size = 320;
    cb.bindPoint = 0;
    ShaderVariable m;
    m.name = "bx_Matrices";
    m.offset = 0;
    m.size = 320;
    m.varClass = VariableClass::MatrixRows;
    m.varType = VariableType::Float;
    m.rows = 4;
    m.columns = 4;
    m.elements = 5;
    cb.variables.push_back(m);
    r.constantBuffers.push_back(cb);
    r.bindings.push_back({"Matrices", InputType::CBuffer, 0, 1, 0});
    const char* semantics[3] = {"POSITION", "COLOR", "TEXCOORD"};
    for (uint32_t i = 0; i < 3; ++i) {
        ShaderInput in;
        in.semantic = semantics[i];
        in.reg = i;
        r.inputs.push_back(in);
    }
    return r;
}

d3d11::ShaderReflection MakeTexturedPixelReflection(const std::string& pixelUniform)
{
    using namespace d3d11;
    ShaderReflection r;
    r.stage = ShaderStage::Pixel;
    if (!pixelUniform.empty()) {
        ShaderConstantBuffer cb;
        cb.name = "Constants";
        cb.size = 16;
        cb.bindPoint = 0;
        ShaderVariable v;
        v.name = pixelUniform;
        v.size = 16;
        v.varClass = VariableClass::Vector;
        v.columns = 4;
        cb.variables.push_back(v);
        r.constantBuffers.push_back(cb);
        r.bindings.push_back({"Constants", InputType::CBuffer, 0, 1, 0});
    }
    r.bindings.push_back({"bx_BaseTexture", InputType::Texture, 0, 1, 4});
    r.bindings.push_back({"sampler__bx_BaseTexture", InputType::Sampler, 0, 1, 0});
    return r;
}

void EffectDescriptionsChunk::AddTo(DataFileWriter& writer) const
{
    DataFileWriter::Chunk c;
    c.U32(1).U32(uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) c.OffsetOf("r" + std::to_string(i));
    for (size_t i = 0; i < records.size(); ++i) c.Label("r" + std::to_string(i)).Text(records[i].first).Text(records[i].second);
    writer.AddChunk("FEDS", c);
}
