// The vertex batch: reservations extend one batch in a CPU scratch block while
// the key (primitive, texture, format) and the states stay the same; a flush
// copies it into a ring of dynamic vertex buffers and draws it with the
// built-in programs. Also the clear, which is a direct clear or a quad.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Platform/MemoryManager.h"
#include "compat/d3d11/shader_reflection.h"

BatchState g_Batch;
VertexRing g_VertexRing;

namespace {

constexpr const char* kFile = "Graphics_API/DirectX11/VertexBuilderM";
constexpr uint32_t kRingMinimum = 0x90000;

struct BuilderResources {
    d3d11::VertexShader* vs[4] = {};  // colour, textured, unlit, lit
    d3d11::PixelShader* ps[4] = {};
    d3d11::InputLayout* layout16 = nullptr;
    d3d11::InputLayout* layout24 = nullptr;
    d3d11::InputLayout* layout36 = nullptr;
    // The named text programs: "__vq_sdf_shader", "__vq_sdf_effect_shader",
    // "__vq_sdf_blur_shader".
    d3d11::PixelShader* sdf[3] = {};
    // Indices of quads 0, 1, 2, ... as two triangles each, shared by every
    // quad batch; grown when a batch holds more quads than it reaches.
    d3d11::Buffer* quadIndices = nullptr;
    uint32_t quadIndexQuads = 0;
};
BuilderResources g_builder;
constexpr const char* kSdfNames[3] = {"__vq_sdf_shader", "__vq_sdf_effect_shader", "__vq_sdf_blur_shader"};

// A pixel program drawn in place of the textured one, and its constants.
d3d11::PixelShader* g_texturedOverride = nullptr;
d3d11::Buffer* g_overrideConstants = nullptr;
// Input layouts of script vertex formats, one cache per built-in vertex
// program, keyed by format id (ids are never reused).
std::unordered_map<uint32_t, d3d11::InputLayout*> g_customLayouts[4];
int32_t g_baseStage = 0;

enum Pair { PAIR_COLOUR = 0, PAIR_TEXTURED = 1, PAIR_UNLIT = 2, PAIR_LIT = 3 };

template <typename T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// The byte stride of a format word; 0 (after the message) for a custom format
// that does not exist.
uint32_t StrideOf(uint32_t format)
{
    if (format < kCustomVertexFormatBit) return format;
    if (const VertexFormat* custom = VertexFormat_Find(int32_t(format))) return custom->stride;
    DebugConsole().Output("Invalid vertex format: 0x%x\n", format);
    return 0;
}

d3d11::InputLayout* CustomLayout(int32_t pair, const VertexFormat* format)
{
    auto& cache = g_customLayouts[pair];
    auto found = cache.find(uint32_t(format->id));
    if (found != cache.end()) return found->second;
    static const d3d11::BuiltinProgram kPrograms[4] = {d3d11::BuiltinProgram::ColourVS, d3d11::BuiltinProgram::TexturedVS,
                                                       d3d11::BuiltinProgram::UnlitVS, d3d11::BuiltinProgram::LitVS};
    d3d11::InputLayout* layout = nullptr;
    if (format->inputElements != nullptr && format->elementCount > 0) {
        const auto& code = d3d11::BuiltinBytecode(kPrograms[pair]);
        const d3d11::HRESULT hr = g_Display.device->CreateInputLayout(
            format->inputElements, uint32_t(format->elementCount), code.data(), code.size(), &layout);
        if (d3d11::Failed(hr)) layout = nullptr;
    }
    // A format the program cannot read is remembered as such.
    cache.emplace(uint32_t(format->id), layout);
    return layout;
}

d3d11::PrimitiveTopology TopologyOf(int32_t prim)
{
    switch (prim) {
    case 2: return d3d11::PrimitiveTopology::LINELIST;
    case 3: return d3d11::PrimitiveTopology::LINESTRIP;
    case 4:
    case 6: return d3d11::PrimitiveTopology::TRIANGLELIST;
    case 5: return d3d11::PrimitiveTopology::TRIANGLESTRIP;
    default: return d3d11::PrimitiveTopology::POINTLIST;
    }
}

uint32_t NextPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    while (p < v) p <<= 1;
    return static_cast<uint32_t>(p);
}

GPUVertexBuffer* NewRingRecord(uint32_t bytes, uint32_t stride)
{
    const uint32_t capacity = std::max(kRingMinimum, bytes) / stride;
    auto* record = new GPUVertexBuffer;
    record->flags = 2;
    record->formatWord = g_Batch.format;
    record->stride = stride;
    record->size = capacity * stride;
    d3d11::BufferDesc bd;
    bd.ByteWidth = record->size;
    bd.Usage = d3d11::Usage::DYNAMIC;
    bd.BindFlags = d3d11::BIND_VERTEX_BUFFER;
    bd.CPUAccessFlags = d3d11::CPU_ACCESS_WRITE;
    const d3d11::HRESULT hr = g_Display.device->CreateBuffer(&bd, nullptr, &record->buffer);
    Graphics::CheckHResult(hr, "GR_D3D_Device->CreateBuffer", kFile, __LINE__);
    if (!g_VertexRing.head) {
        g_VertexRing.head = record;
    } else {
        GPUVertexBuffer* last = g_VertexRing.head;
        while (last->next) last = last->next;
        last->next = record;
    }
    ++g_VertexRing.count;
    g_VertexRing.current = record;
    return record;
}

// The ring record the next `bytes` go into.
GPUVertexBuffer* ChooseRingRecord(uint32_t bytes, uint32_t stride)
{
    GPUVertexBuffer* cur = g_VertexRing.current;
    if (!cur) return NewRingRecord(bytes, stride);
    cur->used = (cur->used + stride - 1) / stride * stride;
    if (uint64_t(cur->used) + bytes <= cur->size) return cur;
    uint32_t searched = 0;
    GPUVertexBuffer* r = cur;
    do {
        r = r->next ? r->next : g_VertexRing.head;
        ++searched;
        if (r->size >= bytes && r->lastFrame < g_Batch.frame) {
            g_Batch.stats.longestSearch = std::max(g_Batch.stats.longestSearch, searched);
            r->used = 0;
            g_VertexRing.current = r;
            return r;
        }
    } while (r != cur);
    g_Batch.stats.longestSearch = std::max(g_Batch.stats.longestSearch, searched);
    return NewRingRecord(bytes, stride);
}

void ForgetBatch()
{
    g_Batch.count = 0;
    g_Batch.prim = -1;
    g_Batch.noExtend = 1;
    g_Batch.quads = 0;
}

// Grows the scratch block to hold `vertices` of the batch's stride. The
// vertex capacity follows the stride even when the block need not grow: a
// capacity counted in a smaller stride's vertices would let the batch extend
// past the block.
bool EnsureScratch(uint64_t vertices)
{
    BatchState& b = g_Batch;
    const uint64_t need = vertices * b.stride;
    b.scratchVerts = b.scratchBytes / b.stride;
    if (need <= b.scratchBytes) return true;
    const uint32_t size = NextPowerOfTwo(need);
    void* grown = b.scratch ? MemoryManager_Resize(b.scratch, size, __FILE__, __LINE__)
                            : MemoryManager_Allocate(size, __FILE__, __LINE__, false);
    if (grown == nullptr) return false;
    b.scratch = static_cast<uint8_t*>(grown);
    b.scratchBytes = size;
    b.scratchVerts = size / b.stride;
    return true;
}

// The corners of a quad (top left, top right, bottom right, bottom left) its
// two triangles use, in order: the shared index buffer and the six-vertex
// form of a quad agree on them.
constexpr uint32_t kQuadCorners[6] = {0, 1, 2, 2, 3, 0};

// The smallest reach of the quad index buffer.
constexpr uint32_t kQuadIndexMinimum = 16384;

// Makes the shared quad index buffer reach at least `quads` quads (32-bit
// indices, so that a batch of one texture is one draw however long it is).
bool EnsureQuadIndices(uint32_t quads)
{
    if (g_builder.quadIndices != nullptr && quads <= g_builder.quadIndexQuads) return true;
    const uint32_t reach = std::max(kQuadIndexMinimum, NextPowerOfTwo(quads));
    std::vector<uint32_t> indices(size_t(reach) * 6);
    for (uint32_t q = 0; q < reach; ++q) {
        for (uint32_t i = 0; i < 6; ++i) indices[size_t(q) * 6 + i] = q * 4 + kQuadCorners[i];
    }
    d3d11::BufferDesc bd;
    bd.ByteWidth = uint32_t(indices.size() * sizeof(uint32_t));
    bd.Usage = d3d11::Usage::IMMUTABLE;
    bd.BindFlags = d3d11::BIND_INDEX_BUFFER;
    d3d11::SubresourceData data;
    data.pSysMem = indices.data();
    d3d11::Buffer* created = nullptr;
    const d3d11::HRESULT hr = g_Display.device->CreateBuffer(&bd, &data, &created);
    Graphics::CheckHResult(hr, "GR_D3D_Device->CreateBuffer", kFile, __LINE__);
    if (created == nullptr) return false;
    SafeRelease(g_builder.quadIndices);
    g_builder.quadIndices = created;
    g_builder.quadIndexQuads = reach;
    return true;
}

// Quads of four vertices at `at` spread in place to six each; the room for
// the six must exist. Back to front, so no quad is overwritten before it is
// read.
void SpreadQuads(TexturedVertex* at, uint32_t quads)
{
    for (uint32_t q = quads; q-- > 0;) {
        const TexturedVertex* src = at + size_t(q) * 4;
        const TexturedVertex corners[4] = {src[0], src[1], src[2], src[3]};
        TexturedVertex* dst = at + size_t(q) * 6;
        for (uint32_t i = 0; i < 6; ++i) dst[i] = corners[kQuadCorners[i]];
    }
}

void SpreadPending()
{
    BatchState& b = g_Batch;
    SpreadQuads(reinterpret_cast<TexturedVertex*>(b.scratch) + b.pendingAt, b.pendingQuads);
    b.pendingQuads = 0;
}

// Before vertices of another kind join the batch: pending quads take their
// six-vertex form, and a quad batch that triangles of the same key extend
// becomes a triangle list, so the two still go as one draw.
void SettleQuads(int32_t prim, GPUTexture* texture, uint32_t format, uint32_t n)
{
    BatchState& b = g_Batch;
    if (b.pendingQuads) SpreadPending();
    if (!b.quads || prim != 4 || texture != b.texture || format != 24) return;
    const uint32_t quads = b.count / 4;
    // Where the triangles could not join anyway, the quads go as they are.
    if (RenderStateManager::AnyDirty() != 0 || uint64_t(quads) * 6 + n > b.scratchVerts) return;
    SpreadQuads(reinterpret_cast<TexturedVertex*>(b.scratch), quads);
    b.count = quads * 6;
    b.quads = 0;
}

// Ends the pending batch and starts one of the given key for `n` vertices:
// null when the format has no stride.
uint8_t* StartBatch(int32_t prim, GPUTexture* texture, uint32_t format, uint32_t n)
{
    BatchState& b = g_Batch;
    const uint32_t previous = b.count;
    const uint32_t previousBytes = previous * b.stride;
    Graphics::Flush();
    const uint32_t stride = StrideOf(format);
    // An unknown format reserves nothing: a stride of 1 would let the
    // caller write its real vertices past the reservation.
    if (stride == 0) return nullptr;
    b.prim = prim;
    b.texture = texture;
    b.format = format;
    b.stride = stride;
    b.noExtend = (prim == 3 || prim == 5 || prim == 6) ? 1 : 0;
    const uint64_t sum = uint64_t(previous) + n;
    const uint32_t old =
        (uint64_t(previousBytes) + uint64_t(n) * stride > b.scratchBytes && sum <= 16384) ? previous : 0;
    b.count = 0;
    if (!EnsureScratch(uint64_t(old) + n)) return nullptr;
    b.count = n;
    return b.scratch;
}

// The draw call of a batch: quads of four vertices go through the shared
// index buffer as six indices each.
void Submit(d3d11::Context* ctx, uint32_t n, bool quads)
{
    if (quads && EnsureQuadIndices(n / 4)) {
        ctx->IASetIndexBuffer(g_builder.quadIndices, d3d11::Format::R32_UINT, 0);
        ctx->DrawIndexed(n / 4 * 6, 0, 0);
        return;
    }
    ctx->Draw(n, 0);
}

}  // namespace

int32_t Graphics::GetBaseTextureStage() { return g_baseStage; }
void Graphics::SetBaseTextureStage(int32_t stage) { g_baseStage = stage; }

void* Graphics::AllocVerts(int32_t prim, GPUTexture* texture, uint32_t format, uint32_t n)
{
    BatchState& b = g_Batch;
    ++b.stats.allocCalls;
    if (b.quads | b.pendingQuads) SettleQuads(prim, texture, format, n);
    if (texture == b.texture && prim == b.prim && format == b.format && !b.quads && RenderStateManager::AnyDirty() == 0 &&
        !b.noExtend && uint64_t(b.count) + n <= b.scratchVerts) {
        uint8_t* result = b.scratch + size_t(b.count) * b.stride;
        b.count += n;
        return result;
    }
    return StartBatch(prim, texture, format, n);
}

TexturedVertex* Graphics::AllocQuads(GPUTexture* texture, uint32_t quads)
{
    BatchState& b = g_Batch;
    const uint64_t n = uint64_t(quads) * 4;
    if (b.quads && texture == b.texture && RenderStateManager::AnyDirty() == 0) {
        // Quads of one texture stay one batch: the block grows rather than
        // the batch being split, up to the longest quad batch.
        if (b.count + n <= b.scratchVerts || (b.count + n <= kQuadBatchVertices && EnsureScratch(b.count + n))) {
            ++b.stats.allocCalls;
            auto* result = reinterpret_cast<TexturedVertex*>(b.scratch) + b.count;
            b.count += uint32_t(n);
            return result;
        }
    }
    if (b.pendingQuads) SpreadPending();
    // A triangle list of the same texture takes them as six vertices each,
    // as does a request larger than one quad batch.
    const bool joins = !b.quads && texture == b.texture && b.prim == 4 && b.format == 24 && !b.noExtend &&
                       RenderStateManager::AnyDirty() == 0 && b.count + uint64_t(quads) * 6 <= b.scratchVerts;
    if (joins || n > kQuadBatchVertices) {
        if (uint64_t(quads) * 6 > UINT32_MAX) return nullptr;
        auto* result = static_cast<TexturedVertex*>(AllocVerts(4, texture, 24, quads * 6));
        if (result == nullptr) return nullptr;
        b.pendingAt = uint32_t(result - reinterpret_cast<TexturedVertex*>(b.scratch));
        b.pendingQuads = quads;
        return result;
    }
    ++b.stats.allocCalls;
    auto* result = reinterpret_cast<TexturedVertex*>(StartBatch(4, texture, 24, uint32_t(n)));
    if (result == nullptr) return nullptr;
    b.quads = 1;
    return result;
}

void Graphics::UnallocVerts(uint32_t n)
{
    if (g_Batch.pendingQuads) SpreadPending();
    g_Batch.count -= std::min(n, g_Batch.count);
}

void Graphics::Flush()
{
    BatchState& b = g_Batch;
    if (b.pendingQuads) SpreadPending();
    if (b.prim != -1) {
        b.stats.largestBatch = std::max(b.stats.largestBatch, b.count);
        const bool quads = b.quads != 0;
        if (quads) b.count -= b.count % 4;
        const bool fan = b.prim == 6;
        const uint32_t vertices = fan ? (b.count >= 3 ? (b.count - 2) * 3 : 0) : b.count;
        const int32_t kind = fan ? 4 : b.prim;
        const uint32_t stride = b.stride;
        const uint32_t bytes = vertices * stride;
        if (vertices > 0 && g_Display.device && g_Display.context) {
            GPUVertexBuffer* r = ChooseRingRecord(bytes, stride);
            d3d11::MappedSubresource mapped;
            const d3d11::MapType type =
                r->used == 0 ? d3d11::MapType::WRITE_DISCARD : d3d11::MapType::WRITE_NO_OVERWRITE;
            const d3d11::HRESULT hr = g_Display.context->Map(r->buffer, 0, type, 0, &mapped);
            r->lastFrame = b.frame;
            if (d3d11::Succeeded(hr) && mapped.pData) {
                uint8_t* dst = static_cast<uint8_t*>(mapped.pData) + r->used;
                if (fan) {
                    for (uint32_t i = 1; i + 1 < b.count; ++i) {
                        std::memcpy(dst, b.scratch, stride);
                        std::memcpy(dst + stride, b.scratch + size_t(i) * stride, size_t(stride) * 2);
                        dst += size_t(stride) * 3;
                    }
                } else {
                    std::memcpy(dst, b.scratch, bytes);
                }
                g_Display.context->Unmap(r->buffer, 0);
                SetTexture(g_baseStage, b.texture);
                DrawPrimitive(kind, vertices, r->used, b.format, r->buffer, quads);
                r->used += bytes;
                ++b.stats.batches;
                b.stats.vertices += vertices;
            } else {
                CheckHResult(hr, "GR_D3D_Context->Map", kFile, __LINE__);
            }
        }
        ForgetBatch();
    }
    RenderStateManager::ApplyDirty();
}

void Graphics::DrawPrimitive(int32_t kind, uint32_t n, uint32_t offset, uint32_t format, d3d11::Buffer* buffer,
                             bool quads)
{
    if (!g_Display.device || !g_Display.context) return;
    const uint32_t stride = format < kCustomVertexFormatBit ? format : StrideOf(format);
    d3d11::InputLayout* layout = g_builder.layout36;
    int32_t pair = PAIR_COLOUR;
    bool upload = true;
    NativeShader* native = nullptr;
    if (Shader_GetCurrent() != nullptr) {
        // A user shader brings its own programs and constants; the built-in
        // buffers go up again when the built-in programs return.
        StateManager::DirtyFlags() |= SM_DIRTY_MATRICES | SM_DIRTY_PIXEL_MATERIAL | SM_DIRTY_VERTEX_MATERIAL |
                                      SM_DIRTY_LIGHTS;
        upload = false;
        native = Shader_CurrentNative();
        if (native && native->vs && native->ps) {
            layout = NativeShader_GetInputLayout(native, format);
            if (!layout) {
                DebugConsole().Output("Draw failed due to invalid input layout\n");
                return;
            }
        } else {
            native = nullptr;
        }
    } else if (format >= kCustomVertexFormatBit) {
        // Script formats by their usages: position + colour, + texture
        // coordinates, + normal; any other keeps the default.
        if (const VertexFormat* custom = VertexFormat_Find(int32_t(format))) {
            const uint32_t mask = custom->usageMask;
            if (mask == 6) pair = PAIR_COLOUR;
            else if (mask == 22) pair = PAIR_TEXTURED;
            else if (mask == 30) pair = StateManager::LightingEnabled() ? PAIR_LIT : PAIR_UNLIT;
            if (mask == 6 || mask == 22 || mask == 30) layout = CustomLayout(pair, custom);
        }
    } else if (stride == 16) {
        layout = g_builder.layout16;
    } else if (stride == 24) {
        pair = PAIR_TEXTURED;
        layout = g_builder.layout24;
    } else if (stride == 36) {
        pair = StateManager::LightingEnabled() ? PAIR_LIT : PAIR_UNLIT;
    }
    if (!layout || stride == 0) {
        DebugConsole().Output("Draw failed due to invalid input layout\n");
        return;
    }
    d3d11::Context* ctx = g_Display.context;
    ctx->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    ctx->IASetPrimitiveTopology(TopologyOf(kind));
    ctx->IASetInputLayout(layout);
    if (native) {
        ctx->VSSetShader(native->vs);
        ctx->PSSetShader(native->ps);
        NativeShader_ApplyConstantBuffers(native);
        StateManager::Apply(false);
        Submit(ctx, n, quads);
        return;
    }
    ctx->VSSetShader(g_builder.vs[pair]);
    const bool overridden = pair == PAIR_TEXTURED && g_texturedOverride != nullptr;
    ctx->PSSetShader(overridden ? g_texturedOverride : g_builder.ps[pair]);
    StateManager::Apply(upload);
    if (overridden) ctx->PSSetConstantBuffers(1, 1, &g_overrideConstants);
    Submit(ctx, n, quads);
}

d3d11::PixelShader* Graphics::FindBuiltinPixelShader(const char* name)
{
    for (int32_t i = 0; i < 3; ++i)
        if (std::strcmp(name, kSdfNames[i]) == 0) return g_builder.sdf[i];
    return nullptr;
}

void Graphics::SetTexturedPixelOverride(d3d11::PixelShader* shader, d3d11::Buffer* constants)
{
    if (shader == g_texturedOverride && constants == g_overrideConstants) return;
    Flush();
    g_texturedOverride = shader;
    g_overrideConstants = constants;
}

d3d11::PixelShader* Graphics::GetTexturedPixelOverride() { return g_texturedOverride; }

void Graphics::DrawVertexBuffer(int32_t prim, uint32_t count, uint32_t offset, uint32_t format, GPUTexture* texture,
                                GPUVertexBuffer* record)
{
    if (!record) return;
    Flush();
    SetTexture(g_baseStage, texture);
    DrawPrimitive(prim, count, offset, format, record->buffer);
    ++g_Batch.stats.batches;
}

bool GPUVertexBuffer::Create(uint32_t word, uint32_t count, uint32_t createFlags)
{
    formatWord = word;
    stride = word < kCustomVertexFormatBit ? word : StrideOf(word);
    flags = createFlags;
    size = count * stride;
    if (!g_Display.device || size == 0) return true;
    d3d11::BufferDesc bd;
    bd.ByteWidth = size;
    bd.BindFlags = d3d11::BIND_VERTEX_BUFFER;
    if (createFlags & 2) {
        bd.Usage = d3d11::Usage::DYNAMIC;
        bd.CPUAccessFlags = d3d11::CPU_ACCESS_WRITE;
    }
    const d3d11::HRESULT hr = g_Display.device->CreateBuffer(&bd, nullptr, &buffer);
    Graphics::CheckHResult(hr, "GR_D3D_Device->CreateBuffer", kFile, __LINE__);
    return true;
}

void GPUVertexBuffer::Upload(const void* data, uint32_t bytes)
{
    if (!buffer || !g_Display.context) return;
    d3d11::Box box;
    box.right = std::min(bytes, size);
    box.bottom = 1;
    g_Display.context->UpdateSubresource(buffer, 0, &box, data, 0, 0);
}

void GPUVertexBuffer::Release() { SafeRelease(buffer); }

// ---------------------------------------------------------------- built-in resources

void VertexBuilder_Release()
{
    GPUVertexBuffer* r = g_VertexRing.head;
    while (r) {
        GPUVertexBuffer* next = r->next;
        r->Release();
        delete r;
        r = next;
    }
    g_VertexRing = VertexRing{};
    for (auto*& s : g_builder.vs) SafeRelease(s);
    for (auto*& s : g_builder.ps) SafeRelease(s);
    for (auto*& s : g_builder.sdf) SafeRelease(s);
    SafeRelease(g_builder.quadIndices);
    g_builder.quadIndexQuads = 0;
    g_texturedOverride = nullptr;
    g_overrideConstants = nullptr;
    SafeRelease(g_builder.layout16);
    SafeRelease(g_builder.layout24);
    SafeRelease(g_builder.layout36);
    for (auto& cache : g_customLayouts) {
        for (auto& entry : cache) SafeRelease(entry.second);
        cache.clear();
    }
}

// ---------------------------------------------------------------- script vertex formats

void VertexFormat::BuildInputElements()
{
    static const char* const kSemantics[15] = {"INVALID",      "POSITION",   "COLOR",     "NORMAL",   "TEXCOORD",
                                               "BLENDWEIGHT",  "BLENDINDICES", "PSIZE",   "TANGENT",  "BINORMAL",
                                               "TESSFACTOR",   "POSITIONT",  "FOG",       "DEPTH",    "SAMPLE"};
    FreeInputElements();
    if (elementCount <= 0) return;
    inputElements = new d3d11::InputElementDesc[size_t(elementCount)];
    for (int32_t i = 0; i < elementCount; ++i) {
        const VertexFormatElement& e = elements[i];
        d3d11::InputElementDesc& d = inputElements[i];
        d.SemanticName = e.usage < 15 ? kSemantics[e.usage] : kSemantics[0];
        d.SemanticIndex = 0;
        for (int32_t j = 0; j < i; ++j)
            if (elements[j].usage == e.usage) ++d.SemanticIndex;
        using d3d11::Format;
        switch (e.type) {
        case VERTEX_TYPE_FLOAT1: d.Format = Format::R32_FLOAT; break;
        case VERTEX_TYPE_FLOAT2: d.Format = Format::R32G32_FLOAT; break;
        case VERTEX_TYPE_FLOAT3: d.Format = Format::R32G32B32_FLOAT; break;
        case VERTEX_TYPE_COLOUR: d.Format = Format::R8G8B8A8_UNORM; break;
        case VERTEX_TYPE_UBYTE4: d.Format = Format::R8G8B8A8_UINT; break;
        default: d.Format = Format::R32G32B32A32_FLOAT; break;
        }
        d.InputSlot = 0;
        d.AlignedByteOffset = e.offset;
    }
}

void VertexFormat::FreeInputElements()
{
    delete[] inputElements;
    inputElements = nullptr;
}

void VertexBuilder_Create()
{
    VertexBuilder_Release();
    if (!g_Display.device) return;
    using d3d11::BuiltinProgram;
    const BuiltinProgram vsIds[4] = {BuiltinProgram::ColourVS, BuiltinProgram::TexturedVS, BuiltinProgram::UnlitVS,
                                     BuiltinProgram::LitVS};
    const BuiltinProgram psIds[4] = {BuiltinProgram::ColourPS, BuiltinProgram::TexturedPS, BuiltinProgram::UnlitPS,
                                     BuiltinProgram::LitPS};
    for (int32_t i = 0; i < 4; ++i) {
        const auto& v = d3d11::BuiltinBytecode(vsIds[i]);
        Graphics::CheckHResult(g_Display.device->CreateVertexShader(v.data(), v.size(), &g_builder.vs[i]), "", kFile,
                               __LINE__);
        const auto& p = d3d11::BuiltinBytecode(psIds[i]);
        Graphics::CheckHResult(g_Display.device->CreatePixelShader(p.data(), p.size(), &g_builder.ps[i]), "", kFile,
                               __LINE__);
    }
    const BuiltinProgram sdfIds[3] = {BuiltinProgram::SdfPS, BuiltinProgram::SdfEffectPS, BuiltinProgram::SdfBlurPS};
    for (int32_t i = 0; i < 3; ++i) {
        const auto& p = d3d11::BuiltinBytecode(sdfIds[i]);
        Graphics::CheckHResult(g_Display.device->CreatePixelShader(p.data(), p.size(), &g_builder.sdf[i]), "", kFile,
                               __LINE__);
    }
    EnsureQuadIndices(kQuadIndexMinimum);
    using d3d11::Format;
    const d3d11::InputElementDesc e16[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                           {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 12}};
    const d3d11::InputElementDesc e24[] = {{"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 0},
                                           {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 8},
                                           {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 12}};
    const d3d11::InputElementDesc e36[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                           {"NORMAL", 0, Format::R32G32B32_FLOAT, 0, 12},
                                           {"COLOR", 0, Format::R8G8B8A8_UNORM, 0, 24},
                                           {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 28}};
    const auto& colour = d3d11::BuiltinBytecode(BuiltinProgram::ColourVS);
    const auto& textured = d3d11::BuiltinBytecode(BuiltinProgram::TexturedVS);
    const auto& unlit = d3d11::BuiltinBytecode(BuiltinProgram::UnlitVS);
    Graphics::CheckHResult(
        g_Display.device->CreateInputLayout(e16, 2, colour.data(), colour.size(), &g_builder.layout16),
        "GR_D3D_Device->CreateInputLayout", kFile, __LINE__);
    Graphics::CheckHResult(
        g_Display.device->CreateInputLayout(e24, 3, textured.data(), textured.size(), &g_builder.layout24),
        "GR_D3D_Device->CreateInputLayout", kFile, __LINE__);
    Graphics::CheckHResult(
        g_Display.device->CreateInputLayout(e36, 4, unlit.data(), unlit.size(), &g_builder.layout36),
        "GR_D3D_Device->CreateInputLayout", kFile, __LINE__);
}

void VertexBuilder_EndFrame()
{
    BatchStatistics& s = g_Batch.stats;
    s.largestFrame = std::max(s.largestFrame, s.vertices);
    s.lastFrameBatches = s.batches;
    s.lastFrameVertices = s.vertices;
    s.batches = 0;
    s.vertices = 0;
    s.allocCalls = 0;
    ++g_Batch.frame;
    g_Batch.prim = -1;
    g_Batch.count = 0;
    g_Batch.quads = 0;
    g_Batch.pendingQuads = 0;
}

// ---------------------------------------------------------------- clearing

void Graphics::Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    if (!g_Display.device || flags == 0) return;
    const int32_t level = GetRenderTargetLevel();
    GPUTexture* colourTargets[4] = {};
    d3d11::RenderTargetView* views[4] = {};
    int32_t count = 0;
    int32_t targetW = 0, targetH = 0;
    for (int32_t s = 0; s < 4; ++s) {
        GPUTexture* t = GetRenderTargetSlot(level, s);
        if (!t) continue;
        EnsureTexture(t, false, -1, nullptr, 0, 0);
        if (!t->resources || !t->resources->rtv) continue;
        if (count == 0) targetW = t->width, targetH = t->height;
        colourTargets[count] = t;
        views[count++] = t->resources->rtv;
    }
    d3d11::DepthStencilView* dsv = nullptr;
    GPUTexture* depthTexture = GetRenderTargetSlot(level, 4);
    if (count > 0 && depthTexture && depthTexture->resources) dsv = depthTexture->resources->dsv;
    if (count == 0) {
        if (!g_Display.backBufferView) return;
        views[count++] = g_Display.backBufferView;
        targetW = g_Display.windowWidth, targetH = g_Display.windowHeight;
    }
    int32_t vx, vy, vw, vh;
    GetDeviceViewport(&vx, &vy, &vw, &vh);
    if (vx == 0 && vy == 0 && vw == targetW && vh == targetH) {
        StateManager::SaveDesc();
        StateManager::Desc().colourWriteMask = 15;
        if (flags & 1) {
            const float c[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                                float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 24) & 0xFF) / 255.0f};
            for (int32_t i = 0; i < count; ++i) g_Display.context->ClearRenderTargetView(views[i], c);
        }
        if ((flags & 6) && dsv) {
            const uint32_t clearFlags = ((flags & 2) ? d3d11::CLEAR_DEPTH : 0u) | ((flags & 4) ? d3d11::CLEAR_STENCIL : 0u);
            g_Display.context->ClearDepthStencilView(dsv, clearFlags, depth, static_cast<uint8_t>(stencil));
        }
        StateManager::RestoreDesc();
        return;
    }

    // A partial viewport: a quad over the viewport with states that write exactly the cleared channels.
    Flush();
    float saved[3][16];
    SaveMatricesAsIdentity(saved);
    StateManager::SaveDesc();
    DeviceStateDesc& d = StateManager::Desc();
    d.cullMode = 0;
    d.alphaTestEnable = 0;
    d.blendEnable = 0;
    d.colourWriteMask = (flags & 1) ? 15 : 0;
    if (flags & 2) {
        d.depthEnable = 1;
        d.depthFunc = 8;
        d.depthWrite = 1;
    } else {
        d.depthEnable = 0;
    }
    if (flags & 4) {
        d.stencilEnable = 1;
        d.stencilFunc = 8;
        d.stencilReadMask = d.stencilWriteMask = -1;
        d.stencilPass = 3;
        d.stencilRef = static_cast<int32_t>(stencil);
    } else {
        d.stencilEnable = 0;
    }
    StateManager::DirtyFlags() |= 0x3FFEu;
    const bool several = count > 1 && colourTargets[0] != nullptr;
    if (several) PushRenderTargets();
    CShader* shader = Shader_GetCurrent();
    Shader_SetPending(nullptr);
    Shader_Apply();
    struct V16 {
        float x, y, z;
        uint32_t c;
    };
    for (int32_t i = 0; i < count; ++i) {
        if (several) SetRenderTarget(0, colourTargets[i], nullptr);
        auto* v = static_cast<V16*>(AllocVerts(5, nullptr, 16, 4));
        if (v) {
            v[0] = {-1, -1, depth, colour};
            v[1] = {-1, 1, depth, colour};
            v[2] = {1, -1, depth, colour};
            v[3] = {1, 1, depth, colour};
        }
        Flush();
    }
    if (several) PopRenderTargets();
    RestoreMatrices(saved);
    StateManager::RestoreDesc();
    Shader_SetPending(shader);
    Shader_Apply();
}
