// Shader containers: reading the reflection out of a compiled program and
// writing containers of our own (built-in programs, test programs).
//
// Container: "DXBC", 16 bytes of digest, version 1, total size, chunk count,
// chunk offsets; each chunk is a four-character code, a size and its data.
// Chunks read here: RDEF (constant buffers, their variables, resource
// bindings), ISGN (vertex inputs), SHDR/SHEX (the program: only its version
// token and length are checked) and PKXB (our mark of a built-in program).
// The digest is not checked.
#include <cctype>
#include <cstring>

#include "compat/d3d11/internal.h"

namespace d3d11 {

namespace {

constexpr uint32_t FourCC(const char (&s)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

constexpr uint32_t kDXBC = FourCC("DXBC");
constexpr uint32_t kRDEF = FourCC("RDEF");
constexpr uint32_t kISGN = FourCC("ISGN");
constexpr uint32_t kOSGN = FourCC("OSGN");
constexpr uint32_t kSHDR = FourCC("SHDR");
constexpr uint32_t kSHEX = FourCC("SHEX");
constexpr uint32_t kPKXB = FourCC("PKXB");
constexpr uint32_t kRD11 = FourCC("RD11");

// Bounds-checked little-endian reads within one chunk.
class Chunk {
public:
    Chunk(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool U32(size_t at, uint32_t* out) const
    {
        if (at > m_size || m_size - at < 4) return false;
        std::memcpy(out, m_data + at, 4);
        return true;
    }
    bool U16(size_t at, uint16_t* out) const
    {
        if (at > m_size || m_size - at < 2) return false;
        std::memcpy(out, m_data + at, 2);
        return true;
    }
    bool U8(size_t at, uint8_t* out) const
    {
        if (at >= m_size) return false;
        *out = m_data[at];
        return true;
    }
    // A NUL-terminated string inside the chunk.
    bool String(size_t at, std::string* out) const
    {
        if (at >= m_size) return false;
        const void* end = std::memchr(m_data + at, 0, m_size - at);
        if (!end) return false;
        out->assign(reinterpret_cast<const char*>(m_data + at),
                    static_cast<const char*>(end) - reinterpret_cast<const char*>(m_data + at));
        return true;
    }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

bool ReadRdef(const Chunk& c, ShaderReflection* out)
{
    uint32_t cbCount, cbOffset, bindCount, bindOffset, version, flags, creator;
    if (!c.U32(0, &cbCount) || !c.U32(4, &cbOffset) || !c.U32(8, &bindCount) || !c.U32(12, &bindOffset) ||
        !c.U32(16, &version) || !c.U32(20, &flags) || !c.U32(24, &creator))
        return false;
    uint32_t major = (version >> 8) & 0xFF;
    uint32_t magic = 0;
    bool sm5 = major >= 5 && c.U32(28, &magic) && magic == kRD11;
    size_t variableSize = sm5 ? 40 : 24;
    if (cbCount > 4096 || bindCount > 4096) return false;

    for (uint32_t i = 0; i < bindCount; ++i) {
        size_t at = bindOffset + static_cast<size_t>(i) * 32;
        uint32_t name, type, ret, dim, samples, point, count, bflags;
        if (!c.U32(at, &name) || !c.U32(at + 4, &type) || !c.U32(at + 8, &ret) || !c.U32(at + 12, &dim) ||
            !c.U32(at + 16, &samples) || !c.U32(at + 20, &point) || !c.U32(at + 24, &count) ||
            !c.U32(at + 28, &bflags))
            return false;
        ShaderBinding b;
        if (!c.String(name, &b.name)) return false;
        b.type = static_cast<InputType>(type);
        b.dimension = dim;
        b.bindPoint = point;
        b.bindCount = count;
        out->bindings.push_back(std::move(b));
    }
    for (uint32_t i = 0; i < cbCount; ++i) {
        size_t at = cbOffset + static_cast<size_t>(i) * 24;
        uint32_t name, varCount, varOffset, size, cflags, type;
        if (!c.U32(at, &name) || !c.U32(at + 4, &varCount) || !c.U32(at + 8, &varOffset) || !c.U32(at + 12, &size) ||
            !c.U32(at + 16, &cflags) || !c.U32(at + 20, &type))
            return false;
        if (varCount > 4096) return false;
        ShaderConstantBuffer cb;
        if (!c.String(name, &cb.name)) return false;
        cb.size = size;
        if (const ShaderBinding* b = out->FindBinding(cb.name, InputType::CBuffer)) cb.bindPoint = b->bindPoint;
        for (uint32_t v = 0; v < varCount; ++v) {
            size_t vat = varOffset + static_cast<size_t>(v) * variableSize;
            uint32_t vname, start, vsize, vflags, typeOffset, defaultOffset;
            if (!c.U32(vat, &vname) || !c.U32(vat + 4, &start) || !c.U32(vat + 8, &vsize) ||
                !c.U32(vat + 12, &vflags) || !c.U32(vat + 16, &typeOffset) || !c.U32(vat + 20, &defaultOffset))
                return false;
            ShaderVariable var;
            if (!c.String(vname, &var.name)) return false;
            var.offset = start;
            var.size = vsize;
            uint16_t cls, vtype, rows, cols, elems;
            if (!c.U16(typeOffset, &cls) || !c.U16(typeOffset + 2, &vtype) || !c.U16(typeOffset + 4, &rows) ||
                !c.U16(typeOffset + 6, &cols) || !c.U16(typeOffset + 8, &elems))
                return false;
            var.varClass = static_cast<VariableClass>(cls);
            var.varType = static_cast<VariableType>(vtype);
            var.rows = rows;
            var.columns = cols;
            var.elements = elems;
            cb.variables.push_back(std::move(var));
        }
        out->constantBuffers.push_back(std::move(cb));
    }
    return true;
}

bool ReadSignature(const Chunk& c, ShaderReflection* out)
{
    uint32_t count, key;
    if (!c.U32(0, &count) || !c.U32(4, &key)) return false;
    if (count > 64) return false;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 8 + static_cast<size_t>(i) * 24;
        uint32_t name, index, sysValue, compType, reg;
        uint8_t mask;
        if (!c.U32(at, &name) || !c.U32(at + 4, &index) || !c.U32(at + 8, &sysValue) || !c.U32(at + 12, &compType) ||
            !c.U32(at + 16, &reg) || !c.U8(at + 20, &mask))
            return false;
        ShaderInput in;
        if (!c.String(name, &in.semantic)) return false;
        in.semanticIndex = index;
        in.systemValue = sysValue;
        in.componentType = static_cast<ComponentType>(compType);
        in.reg = reg;
        in.mask = mask;
        out->inputs.push_back(std::move(in));
    }
    return true;
}

// ---------------------------------------------------------------- writing

class Writer {
public:
    void U32(uint32_t v) { Bytes(&v, 4); }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U8(uint8_t v) { data.push_back(v); }
    void Bytes(const void* p, size_t n)
    {
        size_t at = data.size();
        data.resize(at + n);
        if (n) std::memcpy(data.data() + at, p, n);
    }
    void Put32(size_t at, uint32_t v) { std::memcpy(data.data() + at, &v, 4); }
    size_t Size() const { return data.size(); }
    std::vector<uint8_t> data;
};

// Strings appended after the tables; their offsets are patched in.
struct StringTable {
    struct Ref {
        size_t at;
        std::string text;
    };
    std::vector<Ref> refs;
    void Add(size_t at, const std::string& text) { refs.push_back({at, text}); }
    void Emit(Writer& w)
    {
        for (const Ref& r : refs) {
            w.Put32(r.at, static_cast<uint32_t>(w.Size()));
            w.Bytes(r.text.c_str(), r.text.size() + 1);
        }
        while (w.Size() % 4) w.U8(0xAB);
    }
};

std::vector<uint8_t> BuildRdef(const ShaderReflection& r)
{
    Writer w;
    StringTable strings;
    uint32_t programType = r.stage == ShaderStage::Vertex ? 0xFFFEu : 0xFFFFu;
    size_t bindOffset = 28;
    size_t cbOffset = bindOffset + r.bindings.size() * 32;
    size_t varOffset = cbOffset + r.constantBuffers.size() * 24;
    size_t varCount = 0;
    for (const ShaderConstantBuffer& cb : r.constantBuffers) varCount += cb.variables.size();
    size_t typeOffset = varOffset + varCount * 24;

    w.U32(static_cast<uint32_t>(r.constantBuffers.size()));
    w.U32(static_cast<uint32_t>(cbOffset));
    w.U32(static_cast<uint32_t>(r.bindings.size()));
    w.U32(static_cast<uint32_t>(bindOffset));
    w.U32((programType << 16) | (4u << 8) | 0u);
    w.U32(0);
    size_t creatorAt = w.Size();
    w.U32(0);
    strings.Add(creatorAt, "pkx shader writer");

    for (const ShaderBinding& b : r.bindings) {
        strings.Add(w.Size(), b.name);
        w.U32(0);
        w.U32(static_cast<uint32_t>(b.type));
        w.U32(b.type == InputType::Texture ? 5u : 0u);  // return type float
        w.U32(b.type == InputType::Texture ? b.dimension : 0u);
        w.U32(b.type == InputType::Texture ? 0xFFFFFFFFu : 0u);
        w.U32(b.bindPoint);
        w.U32(b.bindCount);
        w.U32(0);
    }
    size_t nextVar = varOffset;
    for (const ShaderConstantBuffer& cb : r.constantBuffers) {
        strings.Add(w.Size(), cb.name);
        w.U32(0);
        w.U32(static_cast<uint32_t>(cb.variables.size()));
        w.U32(static_cast<uint32_t>(nextVar));
        w.U32(cb.size);
        w.U32(0);
        w.U32(0);
        nextVar += cb.variables.size() * 24;
    }
    size_t typeIndex = 0;
    for (const ShaderConstantBuffer& cb : r.constantBuffers) {
        for (const ShaderVariable& v : cb.variables) {
            strings.Add(w.Size(), v.name);
            w.U32(0);
            w.U32(v.offset);
            w.U32(v.size);
            w.U32(2);  // used
            w.U32(static_cast<uint32_t>(typeOffset + typeIndex * 16));
            w.U32(0);
            ++typeIndex;
        }
    }
    for (const ShaderConstantBuffer& cb : r.constantBuffers) {
        for (const ShaderVariable& v : cb.variables) {
            w.U16(static_cast<uint16_t>(v.varClass));
            w.U16(static_cast<uint16_t>(v.varType));
            w.U16(v.rows);
            w.U16(v.columns);
            w.U16(v.elements);
            w.U16(0);
            w.U32(0);
        }
    }
    strings.Emit(w);
    return std::move(w.data);
}

std::vector<uint8_t> BuildSignature(const std::vector<ShaderInput>& inputs)
{
    Writer w;
    StringTable strings;
    w.U32(static_cast<uint32_t>(inputs.size()));
    w.U32(8);
    for (const ShaderInput& in : inputs) {
        strings.Add(w.Size(), in.semantic);
        w.U32(0);
        w.U32(in.semanticIndex);
        w.U32(in.systemValue);
        w.U32(static_cast<uint32_t>(in.componentType));
        w.U32(in.reg);
        w.U8(in.mask);
        w.U8(in.mask);
        w.U16(0);
    }
    strings.Emit(w);
    return std::move(w.data);
}

}  // namespace

const ShaderConstantBuffer* ShaderReflection::FindConstantBuffer(const std::string& name) const
{
    for (const ShaderConstantBuffer& cb : constantBuffers)
        if (cb.name == name) return &cb;
    return nullptr;
}

const ShaderBinding* ShaderReflection::FindBinding(const std::string& name, InputType type) const
{
    for (const ShaderBinding& b : bindings)
        if (b.type == type && b.name == name) return &b;
    return nullptr;
}

const ShaderVariable* ShaderReflection::FindVariable(const std::string& name,
                                                     const ShaderConstantBuffer** owner) const
{
    for (const ShaderConstantBuffer& cb : constantBuffers) {
        for (const ShaderVariable& v : cb.variables) {
            if (v.name == name) {
                if (owner) *owner = &cb;
                return &v;
            }
        }
    }
    return nullptr;
}

bool ShaderReflection::SamplesTexture() const
{
    if (builtin == BuiltinProgram::TexturedPS || builtin == BuiltinProgram::UnlitPS ||
        builtin == BuiltinProgram::LitPS)
        return true;
    for (const ShaderBinding& b : bindings)
        if (b.type == InputType::Texture) return true;
    return false;
}

HRESULT ReflectShader(const void* bytecode, size_t length, ShaderReflection* out)
{
    if (!bytecode || !out || length < 32) return E_INVALIDARG;
    const uint8_t* data = static_cast<const uint8_t*>(bytecode);
    Chunk whole(data, length);
    uint32_t magic = 0, version = 0, total = 0, count = 0;
    whole.U32(0, &magic);
    whole.U32(20, &version);
    whole.U32(24, &total);
    whole.U32(28, &count);
    if (magic != kDXBC || version != 1 || total < 32 || total > length || count > 64) return E_INVALIDARG;
    if (32 + static_cast<size_t>(count) * 4 > total) return E_INVALIDARG;

    ShaderReflection r;
    bool program = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0, fourcc = 0, size = 0;
        whole.U32(32 + static_cast<size_t>(i) * 4, &offset);
        if (offset > total || total - offset < 8) return E_INVALIDARG;
        whole.U32(offset, &fourcc);
        whole.U32(offset + 4, &size);
        if (size > total - offset - 8) return E_INVALIDARG;
        Chunk chunk(data + offset + 8, size);
        if (fourcc == kRDEF) {
            if (!ReadRdef(chunk, &r)) return E_INVALIDARG;
        } else if (fourcc == kISGN) {
            if (!ReadSignature(chunk, &r)) return E_INVALIDARG;
        } else if (fourcc == kSHDR || fourcc == kSHEX) {
            uint32_t token, dwords;
            if (!chunk.U32(0, &token) || !chunk.U32(4, &dwords)) return E_INVALIDARG;
            uint32_t type = token >> 16;
            if (type > 1 || dwords < 2 || static_cast<size_t>(dwords) * 4 > size) return E_INVALIDARG;
            r.stage = type == 1 ? ShaderStage::Vertex : ShaderStage::Pixel;
            r.majorVersion = (token >> 4) & 0xF;
            r.minorVersion = token & 0xF;
            program = true;
        } else if (fourcc == kPKXB) {
            uint32_t id;
            if (!chunk.U32(0, &id) || id < 1 || id > kBuiltinProgramCount) return E_INVALIDARG;
            r.builtin = static_cast<BuiltinProgram>(id);
        }
    }
    if (!program) return E_INVALIDARG;
    *out = std::move(r);
    return S_OK;
}

std::vector<uint8_t> BuildShaderBytecode(const ShaderReflection& r)
{
    struct Part {
        uint32_t fourcc;
        std::vector<uint8_t> data;
    };
    std::vector<Part> parts;
    parts.push_back({kRDEF, BuildRdef(r)});
    parts.push_back({kISGN, BuildSignature(r.stage == ShaderStage::Vertex ? r.inputs : std::vector<ShaderInput>{})});
    parts.push_back({kOSGN, BuildSignature({})});
    {
        Writer w;
        uint32_t type = r.stage == ShaderStage::Vertex ? 1u : 0u;
        w.U32((type << 16) | ((r.majorVersion & 0xF) << 4) | (r.minorVersion & 0xF));
        w.U32(2);
        parts.push_back({kSHDR, std::move(w.data)});
    }
    if (r.builtin != BuiltinProgram::None) {
        Writer w;
        w.U32(static_cast<uint32_t>(r.builtin));
        parts.push_back({kPKXB, std::move(w.data)});
    }

    Writer w;
    w.U32(kDXBC);
    for (int i = 0; i < 4; ++i) w.U32(0);  // digest, not computed
    w.U32(1);
    size_t totalAt = w.Size();
    w.U32(0);
    w.U32(static_cast<uint32_t>(parts.size()));
    size_t offsetsAt = w.Size();
    for (size_t i = 0; i < parts.size(); ++i) w.U32(0);
    for (size_t i = 0; i < parts.size(); ++i) {
        w.Put32(offsetsAt + i * 4, static_cast<uint32_t>(w.Size()));
        w.U32(parts[i].fourcc);
        w.U32(static_cast<uint32_t>(parts[i].data.size()));
        w.Bytes(parts[i].data.data(), parts[i].data.size());
    }
    w.Put32(totalAt, static_cast<uint32_t>(w.Size()));
    return std::move(w.data);
}

}  // namespace d3d11
