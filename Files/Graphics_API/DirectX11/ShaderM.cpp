#include "Files/Graphics_API/DirectX11/ShaderM.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/EventContext.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Runner/ChunkReader.h"

namespace {

constexpr const char* kFile = "Files/Graphics_API/DirectX11/ShaderM.cpp";
constexpr uint32_t kMaxConstantBufferBytes = 4096 * 16;

std::vector<std::unique_ptr<CShader>> g_shaders;
std::vector<std::unique_ptr<NativeShader>> g_natives;

CShader* g_pending = nullptr;
CShader* g_current = nullptr;
bool g_dirty = false;

const char* const kStandardNames[kShaderStandardCount] = {
    "bx_Matrices",      "bx_Lights_Direction", "bx_Lights_PosRange", "bx_Lights_Colour", "bx_AmbientColour",
    "bx_LightingEnabled", "bx_VS_FogEnabled",  "bx_PS_FogEnabled",   "bx_FogStart",      "bx_RcpFogRange",
    "bx_FogColour",     "bx_AlphaTestEnabled", "bx_AlphaRefValue",
};
enum Standard {
    STD_MATRICES, STD_LIGHT_DIR, STD_LIGHT_POSRANGE, STD_LIGHT_COLOUR, STD_AMBIENT, STD_LIGHTING, STD_VS_FOG,
    STD_PS_FOG, STD_FOG_START, STD_RCP_FOG_RANGE, STD_FOG_COLOUR, STD_ALPHA_TEST, STD_ALPHA_REF,
};

const char* const kSemanticNames[14] = {"INVALID",  "POSITION", "COLOR",      "NORMAL",    "TEXCOORD",
                                        "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                        "TESSFACTOR", "POSITIONT", "FOG",      "DEPTH"};

// ---- Blob reading.

struct BlobReader {
    const uint8_t* base;
    size_t size;
    bool Word(uint64_t at, uint32_t& out) const
    {
        if (at + 4 > size) return false;
        out = ReadLE32(base + at);
        return true;
    }
    bool Text(uint32_t at, std::string& out) const
    {
        if (at >= size) return false;
        const void* end = std::memchr(base + at, 0, size - at);
        if (!end) return false;
        out.assign(reinterpret_cast<const char*>(base + at));
        return true;
    }
    // A table of `count` entries of `words` words at `at`.
    bool Table(uint32_t at, uint32_t count, uint32_t words) const
    {
        return uint64_t(at) + uint64_t(count) * words * 4 <= size;
    }
};

void ReleaseObjects(NativeShader& n)
{
    if (n.vs) n.vs->Release();
    if (n.ps) n.ps->Release();
    n.vs = nullptr;
    n.ps = nullptr;
    for (NativeShader::ConstantBuffer& b : n.buffers) {
        if (b.gpu) b.gpu->Release();
        b.gpu = nullptr;
    }
    for (NativeShader::LayoutEntry& e : n.layouts)
        if (e.layout) e.layout->Release();
    n.layouts.clear();
    n.lastLayout = -1;
}

void BuildBuffers(NativeShader& n)
{
    n.buffers.clear();
    for (int32_t stage = 0; stage < 2; ++stage)
        for (const ShaderProgramInfo::ConstantBuffer& cb : (stage == 0 ? n.vsInfo : n.psInfo).buffers) {
            NativeShader::ConstantBuffer b;
            b.slot = cb.slot;
            b.size = cb.size;
            b.stage = stage;
            b.shadow.assign((uint64_t(cb.size) + 15) & ~uint64_t(15), 0);  // whole registers, as uploaded
            n.buffers.push_back(std::move(b));
        }
}

void CreateBuffers(NativeShader& n)
{
    for (NativeShader::ConstantBuffer& b : n.buffers) {
        b.dirty = true;
        if (!g_Display.device || b.size == 0) continue;
        d3d11::BufferDesc bd;
        bd.ByteWidth = uint32_t(b.shadow.size());
        bd.Usage = d3d11::Usage::DEFAULT;
        bd.BindFlags = d3d11::BIND_CONSTANT_BUFFER;
        bd.CPUAccessFlags = 0;
        const d3d11::HRESULT hr = g_Display.device->CreateBuffer(&bd, nullptr, &b.gpu);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateBuffer", kFile, b.stage == 0 ? 812 : 831);
        if (d3d11::Failed(hr)) b.gpu = nullptr;
    }
}

void BuildSamplers(NativeShader& n)
{
    n.samplers.clear();
    for (int32_t stage = 0; stage < 2; ++stage)
        for (const ShaderProgramInfo::Binding& s : (stage == 0 ? n.vsInfo : n.psInfo).samplers)
            n.samplers.push_back({s.name, int32_t(s.reg), stage});
}

// Uniforms of both programs in one list; one whose buffer is unknown, or whose
// bytes reach past its buffer, is dropped.
void BuildUniforms(NativeShader& n)
{
    n.uniforms.clear();
    const size_t vsBuffers = n.vsInfo.buffers.size();
    for (int32_t stage = 0; stage < 2; ++stage)
        for (const ShaderProgramInfo::Uniform& u : (stage == 0 ? n.vsInfo : n.psInfo).uniforms) {
            const size_t buffer = u.buffer + (stage == 1 ? vsBuffers : 0);
            if (buffer >= n.buffers.size()) continue;
            NativeShader::ConstantBuffer& b = n.buffers[buffer];
            if (uint64_t(u.offset) + u.size > b.size) continue;
            ShaderUniform su;
            su.name = u.name;
            su.address = b.shadow.data() + u.offset;
            su.buffer = int32_t(buffer);
            su.offset = u.offset;
            su.size = u.size;
            su.type = u.type;
            su.columns = u.columns;
            su.rows = u.rows;
            su.elements = u.elements;
            n.uniforms.push_back(std::move(su));
        }
}

void BuildInputElements(NativeShader& n)
{
    n.inputs.clear();
    for (const ShaderProgramInfo::Input& in : n.vsInfo.inputs)
        n.inputs.push_back({Shader_SemanticCode(in.semantic.c_str()), in.index});
}

// -1 / -2 when the device refuses the vertex / pixel program.
int32_t CreateObjects(NativeShader& n)
{
    if (!g_Display.device) return 0;  // made when the device comes
    d3d11::Device* device = g_Display.device;
    if (d3d11::Failed(device->CreateVertexShader(n.vsInfo.bytecode.data(), n.vsInfo.bytecode.size(), &n.vs))) {
        n.vs = nullptr;
        return -1;
    }
    if (!n.vsGlsl.empty() && !n.psGlsl.empty() && d3d11::Failed(d3d11::SetProgramSource(n.vs, n.vsGlsl, n.attributes))) {
        ReleaseObjects(n);
        return -1;
    }
    if (d3d11::Failed(device->CreatePixelShader(n.psInfo.bytecode.data(), n.psInfo.bytecode.size(), &n.ps))) {
        n.ps = nullptr;
        ReleaseObjects(n);
        return -2;
    }
    if (!n.vsGlsl.empty() && !n.psGlsl.empty() && d3d11::Failed(d3d11::SetProgramSource(n.ps, n.psGlsl))) {
        ReleaseObjects(n);
        return -2;
    }
    return 0;
}

CShader* Current() { return g_current; }

NativeShader* NativeOf(const CShader* shader)
{
    if (!shader || shader->nativeIndex < 0) return nullptr;
    return NativeShader_Get(shader->nativeIndex);
}

// The uniform list of the current shader's native form, when the index is valid.
ShaderUniform* CurrentUniform(int32_t index, NativeShader** native)
{
    if (index < 0) return nullptr;
    NativeShader* n = NativeOf(Current());
    if (!n || size_t(index) >= n->uniforms.size()) return nullptr;
    *native = n;
    return &n->uniforms[size_t(index)];
}

}  // namespace

// ---------------------------------------------------------------- blobs

bool ShaderProgramInfo_Read(const uint8_t* blob, size_t available, ShaderProgramInfo& out)
{
    out = ShaderProgramInfo{};
    if (!blob) return false;
    BlobReader r{blob, available};
    uint32_t w[13];
    for (uint32_t i = 0; i < 13; ++i)
        if (!r.Word(4 * i, w[i])) return false;
    out.word0 = w[0];
    const uint32_t nBuffers = w[1], nUniforms = w[2], nSamplers = w[3], nTextures = w[4], nInputs = w[5];
    if (!r.Table(w[7], nBuffers, 5) || !r.Table(w[8], nUniforms, 8) || !r.Table(w[9], nSamplers, 3) ||
        !r.Table(w[10], nTextures, 3) || !r.Table(w[11], nInputs, 5))
        return false;
    if (uint64_t(w[12]) + w[6] > available) return false;
    out.buffers.resize(nBuffers);
    for (uint32_t i = 0; i < nBuffers; ++i) {
        const uint64_t at = w[7] + uint64_t(i) * 20;
        uint32_t name = 0, unusedA = 0;
        if (!r.Word(at, name) || !r.Text(name, out.buffers[i].name) || !r.Word(at + 4, out.buffers[i].slot) ||
            !r.Word(at + 8, unusedA) || !r.Word(at + 16, out.buffers[i].size))
            return false;
        // A constant buffer holds at most 4096 registers of 16 bytes.
        if (out.buffers[i].size > kMaxConstantBufferBytes) return false;
    }
    out.uniforms.resize(nUniforms);
    for (uint32_t i = 0; i < nUniforms; ++i) {
        const uint64_t at = w[8] + uint64_t(i) * 32;
        ShaderProgramInfo::Uniform& u = out.uniforms[i];
        uint32_t f[8];
        for (uint32_t k = 0; k < 8; ++k) r.Word(at + 4 * k, f[k]);
        if (!r.Text(f[0], u.name)) return false;
        u.buffer = f[1], u.offset = f[2], u.size = f[3];
        u.type = int32_t(f[4]), u.columns = int32_t(f[5]), u.rows = int32_t(f[6]), u.elements = int32_t(f[7]);
    }
    auto bindings = [&](uint32_t at0, uint32_t count, std::vector<ShaderProgramInfo::Binding>& list) {
        list.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t name = 0;
            r.Word(at0 + uint64_t(i) * 12, name);
            r.Word(at0 + uint64_t(i) * 12 + 4, list[i].reg);
            if (!r.Text(name, list[i].name)) return false;
        }
        return true;
    };
    if (!bindings(w[9], nSamplers, out.samplers) || !bindings(w[10], nTextures, out.textures)) return false;
    out.inputs.resize(nInputs);
    for (uint32_t i = 0; i < nInputs; ++i) {
        uint32_t name = 0;
        r.Word(w[11] + uint64_t(i) * 20, name);
        r.Word(w[11] + uint64_t(i) * 20 + 4, out.inputs[i].index);
        if (!r.Text(name, out.inputs[i].semantic)) return false;
    }
    out.bytecode.assign(blob + w[12], blob + w[12] + w[6]);
    return true;
}

// ---------------------------------------------------------------- native shaders

int32_t NativeShader_Create(const ShaderProgramInfo& vertex, const ShaderProgramInfo& pixel, int32_t word,
                            const std::string& vsGlsl, const std::string& psGlsl,
                            const std::vector<std::string>& attributes)
{
    auto n = std::make_unique<NativeShader>();
    n->vsInfo = vertex;
    n->psInfo = pixel;
    n->word = word;
    n->vsGlsl = vsGlsl;
    n->psGlsl = psGlsl;
    n->attributes = attributes;
    BuildBuffers(*n);
    const int32_t result = CreateObjects(*n);
    if (result < 0) return result;
    CreateBuffers(*n);
    BuildSamplers(*n);
    BuildUniforms(*n);
    BuildInputElements(*n);
    g_natives.push_back(std::move(n));
    return int32_t(g_natives.size()) - 1;
}

NativeShader* NativeShader_Get(int32_t index)
{
    return index >= 0 && size_t(index) < g_natives.size() ? g_natives[size_t(index)].get() : nullptr;
}

int32_t NativeShader_Count() { return int32_t(g_natives.size()); }

void NativeShader_ReleaseAll()
{
    for (auto& n : g_natives) {
        ReleaseObjects(*n);
        n->samplers.clear();
        n->uniforms.clear();
        n->inputs.clear();
    }
}

void NativeShader_RecreateAll()
{
    for (auto& n : g_natives) {
        if (n->vs || CreateObjects(*n) < 0 || !n->vs) continue;
        CreateBuffers(*n);
        BuildSamplers(*n);
        BuildUniforms(*n);
        BuildInputElements(*n);
    }
}

// ---------------------------------------------------------------- the table

bool Shader_CreateNative(CShader* shader)
{
    const uint8_t* v = shader->programs[6];
    const uint8_t* p = shader->programs[7];
    shader->nativeIndex = -1;
    if (v && p) {
        ShaderProgramInfo vi, pi;
        ShaderProgramInfo_Read(v, shader->programRoom[6], vi);
        ShaderProgramInfo_Read(p, shader->programRoom[7], pi);
        std::string vsGlsl = shader->programs[2] ? reinterpret_cast<const char*>(shader->programs[2]) : "";
        std::string psGlsl = shader->programs[3] ? reinterpret_cast<const char*>(shader->programs[3]) : "";
        if (vsGlsl.empty() || psGlsl.empty()) vsGlsl.clear(), psGlsl.clear();
        std::vector<std::string> attributes;
        for (const char* a : shader->attributes) attributes.emplace_back(a ? a : "");
        const int32_t index = NativeShader_Create(vi, pi, 0, vsGlsl, psGlsl, attributes);
        if (index >= 0) {
            shader->nativeIndex = index;
            return true;
        }
        shader->errorText = index == -1 ? "Vertex shader not compatible with this device"
                                        : "Pixel shader not compatible with this device";
        shader->errorStage = index == -1 ? 0 : 1;
        return false;
    }
    if (v || p) {
        shader->errorText = std::string(reinterpret_cast<const char*>(v ? v : p));
        shader->errorStage = v ? 0 : 1;
    }
    return false;
}

bool Shader_Prepare(CShader* shader)
{
    if (!Shader_CreateNative(shader)) {
        std::fill(std::begin(shader->standard), std::end(shader->standard), 0);
        shader->baseTextureSampler = 0;
        return false;
    }
    shader->baseTextureSampler = Shader_GetSamplerIndex(shader, "bx_BaseTexture");
    for (int32_t i = 0; i < kShaderStandardCount; ++i)
        shader->standard[i] = Shader_GetUniformIndex(shader, kStandardNames[i]);
    return true;
}

bool Shader_LoadChunk(ChunkReader& c)
{
    Shader_Clear();
    uint32_t count = 0;
    if (!c.U32(0, count, "shader count") || !c.CountFits(4, count, 4, "shader offsets")) return false;
    g_shaders.resize(count);
    const uint32_t size = c.ImageSize();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        c.U32(4 + 4 * i, entry, "shader offset");
        if (entry == 0) continue;
        auto s = std::make_unique<CShader>();
        uint32_t words[11];
        for (uint32_t k = 0; k < 11; ++k)
            if (!c.FileU32(uint64_t(entry) + 4 * k, words[k], "shader entry")) return false;
        const uint32_t attributes = words[10];
        if (!c.FileRange(uint64_t(entry) + 44, uint64_t(attributes) * 4, "shader attributes")) return false;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t at = words[2 + k];
            if (at == 0) continue;
            if (at >= size) return c.Fail("shader %u: program %u outside the file", i, k);
            s->programs[k] = c.Image() + at;
            s->programRoom[k] = size - at;
        }
        s->attributes.resize(attributes);
        for (uint32_t a = 0; a < attributes; ++a) {
            uint32_t at = 0;
            c.FileU32(uint64_t(entry) + 44 + 4 * a, at, "shader attribute");
            if (!c.Text(at, s->attributes[a], "shader attribute name")) return false;
        }
        s->attributeCount = int32_t(attributes);
        if (words[1] & 0x80000000u) {
            uint32_t version = 0;
            const uint64_t at = uint64_t(entry) + 44 + uint64_t(attributes) * 4;
            if (!c.FileU32(at, version, "shader version")) return false;
            if (version >= 1) {
                for (uint32_t k = 0; k < 4; ++k) {
                    uint32_t off = 0, value = 0;
                    if (!c.FileU32(at + 4 + 8 * k, off, "shader extra program") ||
                        !c.FileU32(at + 8 + 8 * k, value, "shader extra value"))
                        return false;
                    if (off >= size) return c.Fail("shader %u: extra program outside the file", i);
                    s->extraPrograms[k] = off ? c.Image() + off : nullptr;
                    s->extraValues[k] = value;
                }
            }
        }
        // The programs this renderer reads must be whole: blobs when both are
        // present, error texts when one is; GLSL programs texts.
        const bool both = s->programs[6] && s->programs[7];
        for (uint32_t k : {6u, 7u}) {
            if (!s->programs[k]) continue;
            if (both) {
                ShaderProgramInfo info;
                if (!ShaderProgramInfo_Read(s->programs[k], s->programRoom[k], info))
                    return c.Fail("shader %u: damaged %s program", i, k == 6 ? "vertex" : "pixel");
            } else {
                const char* text = nullptr;
                if (!c.Text(words[2 + k], text, "shader error text")) return false;
            }
        }
        for (uint32_t k : {2u, 3u}) {
            const char* text = nullptr;
            if (s->programs[k] && !c.Text(words[2 + k], text, "shader GLSL program")) return false;
        }
        if (!c.Text(words[0], s->name, "shader name")) return false;
        s->index = int32_t(i);
        s->kind = int32_t(words[1] & 0x7FFFFFFFu);
        g_shaders[i] = std::move(s);
    }
    for (auto& s : g_shaders) {
        if (!s) continue;
        g_ShaderCompileContext.shaderName = s->name;
        if (!Shader_Prepare(s.get()) && !s->errorText) {
            DebugConsole().Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                  s->name ? s->name : "");
            s->errorText = "Invalid shader";
        }
    }
    return true;
}

void Shader_Clear()
{
    g_ShaderCompileContext.shaderName = nullptr;  // named a shader of the table
    g_pending = g_current = nullptr;
    g_dirty = false;
    Graphics::SetBaseTextureStage(0);
    g_shaders.clear();
    for (auto& n : g_natives) ReleaseObjects(*n);
    g_natives.clear();
}

int32_t Shader_Count() { return int32_t(g_shaders.size()); }

CShader* Shader_Get(int32_t id) { return id >= 0 && size_t(id) < g_shaders.size() ? g_shaders[size_t(id)].get() : nullptr; }

bool Shader_Exists(int32_t id) { return Shader_Get(id) != nullptr; }

const char* Shader_GetName(int32_t id)
{
    const CShader* s = Shader_Get(id);
    return s && s->name ? s->name : "<undefined>";
}

int32_t Shader_FindByName(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_shaders.size(); ++i)
        if (g_shaders[i] && g_shaders[i]->name && std::strcmp(g_shaders[i]->name, name) == 0) return int32_t(i);
    return -1;
}

void Shader_CollectIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_shaders.size(); ++i)
        if (g_shaders[i]) out.push_back(int32_t(i));
}

// ---------------------------------------------------------------- look-ups

int32_t Shader_GetUniformIndex(const CShader* shader, const char* name)
{
    const NativeShader* n = NativeOf(shader);
    if (!n || !name) return -1;
    const std::string prefixed = std::string("_") + name;
    for (size_t i = 0; i < n->uniforms.size(); ++i)
        if (n->uniforms[i].name == name || n->uniforms[i].name == prefixed) return int32_t(i);
    return -1;
}

int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name)
{
    const NativeShader* n = NativeOf(shader);
    if (!n || !name) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const NativeShader::Sampler& s : n->samplers)
        if (s.name == name || s.name == prefixed) return s.reg;
    return -1;
}

// ---------------------------------------------------------------- writing uniforms

bool NativeShader_SetUniformData(NativeShader* native, int32_t index, const void* data, uint32_t bytes)
{
    if (!native || index < 0 || size_t(index) >= native->uniforms.size()) return false;
    ShaderUniform& u = native->uniforms[size_t(index)];
    const auto* in = static_cast<const uint8_t*>(data);
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        const uint32_t e = uint32_t(std::max(u.columns, 0)) * 4;
        const uint32_t k = e ? bytes / e : 0;
        if (k == 0) {
            DebugConsole().Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        if (uint64_t(u.size) + 16 < uint64_t(k) * 16 + e) {
            DebugConsole().Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return false;
        }
        for (uint32_t i = 0; i < k; ++i) std::memcpy(u.address + 16 * i, in + e * i, e);
        const uint32_t rest = bytes - k * e;
        if (rest > 0 && uint64_t(16) * k < u.size)
            std::memcpy(u.address + 16 * k, in + e * k, std::min<uint64_t>(rest, u.size - uint64_t(16) * k));
    } else if (Current() && Current()->kind == 1 && u.type == SHADER_TYPE_MATRIX && u.rows == u.columns &&
               u.rows >= 2 && u.rows <= 4) {
        // Each matrix as rows of four floats; a last row that the uniform's
        // size cuts short (a float3x3 is 44 bytes) keeps what fits.
        const int32_t d = u.rows;
        const uint32_t inBytes = uint32_t(d * d) * 4;
        const uint32_t outBytes = uint32_t(d) * 16;
        const auto* f = static_cast<const float*>(data);
        for (uint32_t m = 0; m < bytes / inBytes && uint64_t(m) * outBytes < u.size; ++m) {
            float out[16] = {};
            const float* src = f + m * d * d;
            for (int32_t r = 0; r < d; ++r)
                for (int32_t col = 0; col < d; ++col) out[r * 4 + col] = src[r + col * d];
            std::memcpy(u.address + m * outBytes, out, std::min<uint64_t>(outBytes, u.size - uint64_t(m) * outBytes));
        }
    } else {
        std::memcpy(u.address, in, std::min(bytes, u.size));
    }
    native->buffers[size_t(u.buffer)].dirty = true;
    return true;
}

bool Shader_SetUniformF(int32_t index, int32_t count, const float values[4])
{
    NativeShader* n = nullptr;
    if (!CurrentUniform(index, &n)) return false;
    const int32_t c = std::clamp(count, 0, 4);
    return NativeShader_SetUniformData(n, index, values, uint32_t(c) * 4);
}

bool Shader_SetUniformI(int32_t index, int32_t count, const int32_t values[4])
{
    NativeShader* n = nullptr;
    if (!CurrentUniform(index, &n)) return false;
    const int32_t c = std::clamp(count, 0, 4);
    return NativeShader_SetUniformData(n, index, values, uint32_t(c) * 4);
}

bool Shader_SetUniformIAlt(int32_t index, int32_t count, const int32_t values[4])
{
    return Shader_SetUniformI(index, count, values);
}

namespace {
bool SetArray(int32_t index, int32_t count, const void* values, const char* tooLarge)
{
    NativeShader* n = nullptr;
    ShaderUniform* u = CurrentUniform(index, &n);
    if (!u || count < 0) return false;
    const int64_t room = int64_t(u->columns) * u->rows * std::max(1, u->elements);
    if (count > room) RuntimeError_Text(tooLarge);
    return NativeShader_SetUniformData(n, index, values, uint32_t(count) * 4);
}
}  // namespace

bool Shader_SetUniformFArray(int32_t index, int32_t count, const float* values)
{
    return SetArray(index, count, values, "shader_set_uniform_f_array: Array too large for shader");
}

bool Shader_SetUniformIArray(int32_t index, int32_t count, const int32_t* values)
{
    return SetArray(index, count, values, "shader_set_uniform_i_array: Array too large for shader");
}

bool Shader_SetUniformMatrix(int32_t index, int32_t count, const float* matrices)
{
    NativeShader* n = nullptr;
    if (!CurrentUniform(index, &n) || count < 0) return false;
    return NativeShader_SetUniformData(n, index, matrices, uint32_t(count) * 64);
}

// ---------------------------------------------------------------- pending and current

CShader* Shader_GetCurrent() { return g_current; }
CShader* Shader_GetPending() { return g_pending; }
bool Shader_IsDirty() { return g_dirty; }

void Shader_SetPending(CShader* shader)
{
    if (shader == g_pending) return;
    g_pending = shader;
    g_dirty = shader != g_current;
}

void Shader_ReportError(const CShader* shader)
{
    if (!shader || !shader->errorText) return;
    g_ShaderCompileContext.shaderName = shader->name;
    g_ShaderCompileContext.fragment = shader->errorStage == 1;
    g_CurrentEvent.eventType = EVENT_CONTEXT_NONE;
    RuntimeError_Text(shader->errorText->c_str());
}

void Shader_Apply()
{
    Graphics::Flush();
    g_current = g_pending;
    g_dirty = false;
    Shader_ReportError(g_current);
    if (!g_current) {
        Graphics::SetBaseTextureStage(0);
        return;
    }
    Graphics::SetBaseTextureStage(g_current->baseTextureSampler);
    const int32_t* std = g_current->standard;
    float matrices[5 * 16];
    for (int32_t i = 0; i < 5; ++i) Graphics::GetMatrix(i, matrices + 16 * i);
    Shader_SetUniformMatrix(std[STD_MATRICES], 5, matrices);
    Shader_SetUniformF(std[STD_AMBIENT], 4, g_LightTable.ambient);
    float dir[32], posRange[32], colour[32];
    for (int32_t i = 0; i < 8; ++i) {
        const LightEntry& l = g_LightTable.lights[i];
        const float on = l.enabled ? 1.0f : 0.0f;
        const bool point = l.kind == 1;
        for (int32_t k = 0; k < 3; ++k) {
            dir[4 * i + k] = point ? 0.0f : l.vector[k];
            posRange[4 * i + k] = point ? l.vector[k] : 0.0f;
        }
        dir[4 * i + 3] = (point ? 0.0f : 1.0f) * on;
        posRange[4 * i + 3] = (point ? l.range : 0.0f) * on;
        std::memcpy(colour + 4 * i, l.colour, 16);
    }
    Shader_SetUniformFArray(std[STD_LIGHT_DIR], 32, dir);
    Shader_SetUniformFArray(std[STD_LIGHT_COLOUR], 32, colour);
    Shader_SetUniformFArray(std[STD_LIGHT_POSRANGE], 32, posRange);
    const int32_t lighting[4] = {StateManager::LightingEnabled() ? 1 : 0};
    Shader_SetUniformI(std[STD_LIGHTING], 1, lighting);
    const int32_t fog[4] = {RenderStateManager::GetRenderState(RS_FOGENABLE) != 0 ? 1 : 0};
    Shader_SetUniformI(std[STD_VS_FOG], 1, fog);
    Shader_SetUniformI(std[STD_PS_FOG], 1, fog);
    const float start = std::bit_cast<float>(RenderStateManager::GetRenderState(RS_FOGSTART));
    const float end = std::bit_cast<float>(RenderStateManager::GetRenderState(RS_FOGEND));
    const float fogStart[4] = {start};
    Shader_SetUniformF(std[STD_FOG_START], 1, fogStart);
    const float rcp[4] = {end - start > 0 ? 1.0f / (end - start) : 1.0f};
    Shader_SetUniformF(std[STD_RCP_FOG_RANGE], 1, rcp);
    const uint32_t fogColour = uint32_t(RenderStateManager::GetRenderState(RS_FOGCOLOR));
    float fc[4];
    for (int32_t i = 0; i < 4; ++i) fc[i] = float((fogColour >> (8 * i)) & 0xFF) / 255.0f;
    Shader_SetUniformF(std[STD_FOG_COLOUR], 4, fc);
    const int32_t alphaTest[4] = {RenderStateManager::GetRenderState(RS_ALPHATESTENABLE)};
    Shader_SetUniformI(std[STD_ALPHA_TEST], 1, alphaTest);
    const float alphaRef[4] = {float(RenderStateManager::GetRenderState(RS_ALPHATESTREF)) / 255.0f};
    Shader_SetUniformF(std[STD_ALPHA_REF], 1, alphaRef);
}

void Shader_SetLayer(int32_t shader)
{
    Shader_SetPending(Shader_Get(shader));
    if (Shader_IsDirty()) Shader_Apply();
}

void Shader_ResetLayer()
{
    Shader_SetPending(nullptr);
    if (Shader_IsDirty()) Shader_Apply();
}

// ---------------------------------------------------------------- draw time

NativeShader* Shader_CurrentNative() { return NativeOf(g_current); }

void NativeShader_ApplyConstantBuffers(NativeShader* native)
{
    d3d11::Context* ctx = g_Display.context;
    if (!native || !ctx) return;
    for (NativeShader::ConstantBuffer& b : native->buffers) {
        if (!b.gpu) continue;
        if (b.dirty) {
            ctx->UpdateSubresource(b.gpu, 0, nullptr, b.shadow.data(), 0, 0);
            b.dirty = false;
        }
        if (b.stage == 1)
            ctx->PSSetConstantBuffers(b.slot, 1, &b.gpu);
        else
            ctx->VSSetConstantBuffers(b.slot, 1, &b.gpu);
    }
}

int32_t Shader_SemanticCode(const char* name)
{
    if (!name) return 4;
    for (int32_t code = 1; code <= 12; ++code)
        if (strcasecmp(name, kSemanticNames[code]) == 0) return code;
    return 4;
}

const char* Shader_SemanticName(int32_t code) { return code >= 0 && code < 14 ? kSemanticNames[code] : "TEXCOORD"; }

d3d11::InputLayout* NativeShader_GetInputLayout(NativeShader* n, uint32_t format)
{
    if (!n || n->inputs.empty() || n->vsInfo.bytecode.empty() || !g_Display.device) return nullptr;
    if (n->lastLayout >= 0 && size_t(n->lastLayout) < n->layouts.size() &&
        n->layouts[size_t(n->lastLayout)].format == format)
        return n->layouts[size_t(n->lastLayout)].layout;
    for (size_t i = 0; i < n->layouts.size(); ++i)
        if (n->layouts[i].format == format) {
            n->lastLayout = int32_t(i);
            return n->layouts[i].layout;
        }
    using d3d11::Format;
    std::vector<d3d11::InputElementDesc> descs;
    const VertexFormat* custom = format >= 0x1000000u ? VertexFormat_Find(int32_t(format)) : nullptr;
    for (const NativeShader::Input& in : n->inputs) {
        d3d11::InputElementDesc d;
        d.SemanticName = Shader_SemanticName(in.semantic);
        d.SemanticIndex = in.index;
        bool fed = false;
        if (custom) {
            for (int32_t j = 0; j < custom->elementCount && !fed; ++j) {
                if (int32_t(custom->elements[j].usage) != in.semantic || !custom->inputElements) continue;
                if (custom->inputElements[j].SemanticIndex != in.index) continue;
                d.Format = custom->inputElements[j].Format;
                d.AlignedByteOffset = custom->elements[j].offset;
                fed = true;
            }
        } else if (format == 16) {
            if (in.semantic == 1) d.Format = Format::R32G32B32_FLOAT, d.AlignedByteOffset = 0, fed = true;
            if (in.semantic == 2) d.Format = Format::R8G8B8A8_UNORM, d.AlignedByteOffset = 12, fed = true;
        } else if (format == 24) {
            if (in.semantic == 4) d.Format = Format::R32G32_FLOAT, d.AlignedByteOffset = 0, fed = true;
            if (in.semantic == 2) d.Format = Format::R8G8B8A8_UNORM, d.AlignedByteOffset = 8, fed = true;
            if (in.semantic == 1) d.Format = Format::R32G32B32_FLOAT, d.AlignedByteOffset = 12, fed = true;
        } else if (format == 36) {
            if (in.semantic == 1) d.Format = Format::R32G32B32_FLOAT, d.AlignedByteOffset = 0, fed = true;
            if (in.semantic == 3) d.Format = Format::R32G32B32_FLOAT, d.AlignedByteOffset = 12, fed = true;
            if (in.semantic == 2) d.Format = Format::R8G8B8A8_UNORM, d.AlignedByteOffset = 24, fed = true;
            if (in.semantic == 4) d.Format = Format::R32G32_FLOAT, d.AlignedByteOffset = 28, fed = true;
        }
        if (fed) descs.push_back(d);
    }
    d3d11::InputLayout* layout = nullptr;
    if (!descs.empty()) {
        const d3d11::HRESULT hr = g_Display.device->CreateInputLayout(
            descs.data(), uint32_t(descs.size()), n->vsInfo.bytecode.data(), n->vsInfo.bytecode.size(), &layout);
        if (d3d11::Failed(hr)) {
            layout = nullptr;
            DebugConsole().Output(
                "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        }
    }
    n->layouts.push_back({format, layout});
    n->lastLayout = int32_t(n->layouts.size()) - 1;
    return layout;
}
