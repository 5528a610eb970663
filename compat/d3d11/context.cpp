// The immediate context: bindings (each holds a reference), draws, clears,
// mapping and the copies between resources. Memory-side work (staging
// resources, and everything on the recording backing) is done here; work on
// GPU copies goes to the backing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compat/d3d11/internal.h"

namespace d3d11 {

using namespace detail;

namespace detail {

namespace {

template <typename T>
void Assign(T*& slot, T* value)
{
    if (slot == value) return;
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

ContextImpl* Self(Context* c) { return static_cast<ContextImpl*>(c); }

uint32_t IdOf(const Object* o) { return o ? o->GetId() : 0; }

std::string IdList(uint32_t count, const Object* const* objects)
{
    std::string out = "[";
    for (uint32_t i = 0; i < count; ++i) {
        char item[24];
        if (objects && objects[i])
            std::snprintf(item, sizeof item, "%s#%u", i ? " " : "", objects[i]->GetId());
        else
            std::snprintf(item, sizeof item, "%snull", i ? " " : "");
        out += item;
    }
    out += ']';
    return out;
}

const char* MapName(MapType t)
{
    switch (t) {
    case MapType::READ: return "READ";
    case MapType::WRITE: return "WRITE";
    case MapType::READ_WRITE: return "READ_WRITE";
    case MapType::WRITE_DISCARD: return "WRITE_DISCARD";
    case MapType::WRITE_NO_OVERWRITE: return "WRITE_NO_OVERWRITE";
    }
    return "?";
}

const char* TopologyName(PrimitiveTopology t)
{
    switch (t) {
    case PrimitiveTopology::UNDEFINED: return "UNDEFINED";
    case PrimitiveTopology::POINTLIST: return "POINTLIST";
    case PrimitiveTopology::LINELIST: return "LINELIST";
    case PrimitiveTopology::LINESTRIP: return "LINESTRIP";
    case PrimitiveTopology::TRIANGLELIST: return "TRIANGLELIST";
    case PrimitiveTopology::TRIANGLESTRIP: return "TRIANGLESTRIP";
    }
    return "?";
}

std::string BoxText(const Box* box)
{
    if (!box) return "null";
    char text[96];
    std::snprintf(text, sizeof text, "[%u %u %u %u]", box->left, box->top, box->right, box->bottom);
    return text;
}

// Formats two textures may be copied between (same bits, maybe another name).
bool CopyCompatible(Format a, Format b)
{
    auto family = [](Format f) {
        switch (f) {
        case Format::R24G8_TYPELESS:
        case Format::D24_UNORM_S8_UINT:
        case Format::R24_UNORM_X8_TYPELESS: return 1;
        case Format::R8G8B8A8_TYPELESS:
        case Format::R8G8B8A8_UNORM: return 2;
        default: return 0;
        }
    };
    return a == b || (family(a) != 0 && family(a) == family(b));
}

bool BlockFormat(Format f)
{
    const FormatInfo* info = GetFormatInfo(f);
    return info && info->block;
}

// Copies a region between two textures of the same format through memory and
// the backing: the source is read from its CPU copy when it has one, the
// destination written to both of its copies.
void CopyRegion(DeviceImpl* device, TextureImpl& dst, uint32_t dstLevel, uint32_t x, uint32_t y, TextureImpl& src,
                uint32_t srcLevel, const Box& box)
{
    Format f = src.desc.Format;
    uint32_t blockW = BlockFormat(f) ? 4 : 1;
    uint32_t rowBytes = RowPitch(f, box.right - box.left);
    uint32_t rows = RowCount(f, box.bottom - box.top);
    LevelLayout sl = GetLevelLayout(src.desc, srcLevel);
    LevelLayout dl = GetLevelLayout(dst.desc, dstLevel);
    const FormatInfo* info = GetFormatInfo(f);
    size_t srcSkip = static_cast<size_t>(box.left / blockW) * info->bytes;
    size_t dstSkip = static_cast<size_t>(x / blockW) * info->bytes;
    uint32_t srcRow0 = box.top / blockW;
    uint32_t dstRow0 = y / blockW;

    if (src.hasCpu) {
        const uint8_t* from = src.cpu.data() + sl.offset + static_cast<size_t>(srcRow0) * sl.rowPitch + srcSkip;
        if (dst.hasCpu) {
            uint8_t* to = dst.cpu.data() + dl.offset + static_cast<size_t>(dstRow0) * dl.rowPitch + dstSkip;
            for (uint32_t r = 0; r < rows; ++r)
                std::memmove(to + static_cast<size_t>(r) * dl.rowPitch, from + static_cast<size_t>(r) * sl.rowPitch,
                             rowBytes);
        }
        if (dst.gpu) {
            Box target{x, y, 0, x + (box.right - box.left), y + (box.bottom - box.top), 1};
            device->backend->WriteTexture(dst, dstLevel, target, from, sl.rowPitch);
        }
        return;
    }
    // The source lives on the GPU only.
    if (dst.gpu && !dst.hasCpu) {
        device->backend->CopyTexture(dst, dstLevel, x, y, src, srcLevel, box);
        return;
    }
    std::vector<uint8_t> staging(static_cast<size_t>(rowBytes) * rows);
    device->backend->ReadTexture(src, srcLevel, box, staging.data(), rowBytes);
    if (dst.hasCpu) {
        uint8_t* to = dst.cpu.data() + dl.offset + static_cast<size_t>(dstRow0) * dl.rowPitch + dstSkip;
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(to + static_cast<size_t>(r) * dl.rowPitch, staging.data() + static_cast<size_t>(r) * rowBytes,
                        rowBytes);
    }
    if (dst.gpu) {
        Box target{x, y, 0, x + (box.right - box.left), y + (box.bottom - box.top), 1};
        device->backend->WriteTexture(dst, dstLevel, target, staging.data(), rowBytes);
    }
}

void CopyBufferRange(DeviceImpl* device, BufferImpl& dst, uint32_t dstOffset, BufferImpl& src, uint32_t srcOffset,
                     uint32_t size)
{
    if (!src.hasCpu && dst.gpu && !dst.hasCpu) {
        device->backend->CopyBuffer(dst, dstOffset, src, srcOffset, size);
        return;
    }
    std::vector<uint8_t> bytes(size);
    if (src.hasCpu)
        std::memcpy(bytes.data(), src.cpu.data() + srcOffset, size);
    else
        device->backend->ReadBuffer(src, srcOffset, size, bytes.data());
    if (dst.hasCpu) std::memcpy(dst.cpu.data() + dstOffset, bytes.data(), size);
    if (dst.gpu) device->backend->WriteBuffer(dst, dstOffset, size, bytes.data());
}

void SnapshotBuffer(DeviceImpl* device, BufferImpl* buffer, std::vector<uint8_t>& out)
{
    if (!buffer) return;
    out.resize(buffer->desc.ByteWidth);
    if (buffer->hasCpu)
        std::memcpy(out.data(), buffer->cpu.data(), out.size());
    else
        device->backend->ReadBuffer(*buffer, 0, buffer->desc.ByteWidth, out.data());
}

// Bytes [from, from + size) of a buffer, clipped to its end.
std::vector<uint8_t> ReadRange(DeviceImpl* device, BufferImpl& buffer, uint64_t from, uint64_t size)
{
    std::vector<uint8_t> out;
    if (from >= buffer.desc.ByteWidth) return out;
    size = std::min<uint64_t>(size, buffer.desc.ByteWidth - from);
    out.resize(size);
    if (buffer.hasCpu)
        std::memcpy(out.data(), buffer.cpu.data() + from, size);
    else if (size)
        device->backend->ReadBuffer(buffer, static_cast<uint32_t>(from), static_cast<uint32_t>(size), out.data());
    return out;
}

// The vertices an indexed draw reads from slot 0, in index order; a vertex
// past the buffer's end reads as zeros.
void GatherIndexedVertices(DeviceImpl* device, const PipelineState& s, uint32_t count, uint32_t startIndex,
                           int32_t baseVertex, std::vector<uint8_t>& out)
{
    BufferImpl* vb = s.vertexBuffers[0];
    BufferImpl* ib = s.indexBuffer;
    const uint32_t stride = s.strides[0];
    if (!vb || !ib || stride == 0) return;
    const uint32_t indexBytes = s.indexFormat == Format::R16_UINT ? 2 : 4;
    const std::vector<uint8_t> raw =
        ReadRange(device, *ib, s.indexOffset + uint64_t(startIndex) * indexBytes, uint64_t(count) * indexBytes);
    const std::vector<uint8_t> all = ReadRange(device, *vb, 0, vb->desc.ByteWidth);
    out.assign(size_t(count) * stride, 0);
    for (uint32_t i = 0; i < count; ++i) {
        int64_t index = 0;  // an index past the buffer's end reads as 0
        if ((size_t(i) + 1) * indexBytes <= raw.size()) {
            if (indexBytes == 2) {
                uint16_t v;
                std::memcpy(&v, raw.data() + size_t(i) * 2, 2);
                index = v;
            } else {
                uint32_t v;
                std::memcpy(&v, raw.data() + size_t(i) * 4, 4);
                index = v;
            }
        }
        const int64_t from = int64_t(s.offsets[0]) + (index + baseVertex) * int64_t(stride);
        if (from >= 0 && uint64_t(from) + stride <= all.size())
            std::memcpy(out.data() + size_t(i) * stride, all.data() + from, stride);
    }
}

void RecordDraw(DeviceImpl* device, const PipelineState& s, uint32_t count, uint32_t start, bool indexed = false,
                int32_t baseVertex = 0)
{
    DrawRecord d;
    d.callIndex = static_cast<uint32_t>(device->recording->calls.size() - 1);
    d.topology = s.topology;
    d.vertexCount = count;
    d.startVertex = start;
    d.inputLayout = IdOf(s.layout);
    d.vertexShader = IdOf(s.vs);
    d.pixelShader = IdOf(s.ps);
    if (indexed) {
        d.indexed = true;
        d.indexBuffer = IdOf(s.indexBuffer);
        d.indexFormat = s.indexFormat;
        d.indexOffset = s.indexOffset;
        d.startIndex = start;
        d.startVertex = 0;
        d.baseVertex = baseVertex;
        if (BufferImpl* vb = s.vertexBuffers[0]) {
            d.vertexBuffer = vb->GetId();
            d.vertexStride = s.strides[0];
            d.vertexOffset = s.offsets[0];
        }
        GatherIndexedVertices(device, s, count, start, baseVertex, d.vertices);
    } else if (BufferImpl* vb = s.vertexBuffers[0]) {
        d.vertexBuffer = vb->GetId();
        d.vertexStride = s.strides[0];
        d.vertexOffset = s.offsets[0];
        uint64_t from = static_cast<uint64_t>(s.offsets[0]) + static_cast<uint64_t>(start) * s.strides[0];
        uint64_t bytes = static_cast<uint64_t>(count) * s.strides[0];
        if (from < vb->desc.ByteWidth) {
            bytes = std::min<uint64_t>(bytes, vb->desc.ByteWidth - from);
            d.vertices.resize(bytes);
            if (vb->hasCpu)
                std::memcpy(d.vertices.data(), vb->cpu.data() + from, bytes);
            else if (bytes)
                device->backend->ReadBuffer(*vb, static_cast<uint32_t>(from), static_cast<uint32_t>(bytes),
                                            d.vertices.data());
        }
    }
    d.blendState = IdOf(s.blend);
    if (s.blend) d.blend = s.blend->desc;
    std::memcpy(d.blendFactor, s.blendFactor, sizeof d.blendFactor);
    d.sampleMask = s.sampleMask;
    d.depthStencilState = IdOf(s.depthState);
    if (s.depthState) d.depthStencil = s.depthState->desc;
    d.stencilRef = s.stencilRef;
    d.rasterizerState = IdOf(s.rasterizer);
    if (s.rasterizer) d.rasterizer = s.rasterizer->desc;
    d.viewports.assign(s.viewports, s.viewports + s.viewportCount);
    d.scissors.assign(s.scissors, s.scissors + s.scissorCount);
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) d.renderTargets[i] = s.targets[i] ? IdOf(s.targets[i]->texture) : 0;
    d.depthStencilTarget = s.depthStencil ? IdOf(s.depthStencil->texture) : 0;
    for (uint32_t i = 0; i < kMaxShaderResources; ++i) d.textures[i] = s.resources[i] ? IdOf(s.resources[i]->texture) : 0;
    for (uint32_t i = 0; i < kMaxSamplers; ++i) {
        d.samplers[i] = IdOf(s.samplers[i]);
        if (s.samplers[i]) d.samplerDescs[i] = s.samplers[i]->desc;
    }
    for (uint32_t i = 0; i < kMaxConstantBuffers; ++i) {
        d.vsConstantBuffers[i] = IdOf(s.vsConstants[i]);
        d.psConstantBuffers[i] = IdOf(s.psConstants[i]);
        SnapshotBuffer(device, s.vsConstants[i], d.vsConstants[i]);
        SnapshotBuffer(device, s.psConstants[i], d.psConstants[i]);
    }
    device->recording->draws.push_back(std::move(d));
}

// Fills a level of a CPU copy with one texel value.
void FillLevel(TextureImpl& t, uint32_t level, const uint8_t* texel, uint32_t texelBytes)
{
    LevelLayout l = GetLevelLayout(t.desc, level);
    uint8_t* base = t.cpu.data() + l.offset;
    for (size_t i = 0; i + texelBytes <= l.size; i += texelBytes) std::memcpy(base + i, texel, texelBytes);
}

}  // namespace

ContextImpl::ContextImpl(DeviceImpl* device)
{
    m_device = device;
    m_refOwner = device;
}

ContextImpl::~ContextImpl() { ReleaseBindings(); }

void ContextImpl::ReleaseBindings()
{
    PipelineState& s = state;
    Assign(s.layout, static_cast<InputLayoutImpl*>(nullptr));
    Assign(s.indexBuffer, static_cast<BufferImpl*>(nullptr));
    for (auto& b : s.vertexBuffers) Assign(b, static_cast<BufferImpl*>(nullptr));
    Assign(s.vs, static_cast<VertexShaderImpl*>(nullptr));
    Assign(s.ps, static_cast<PixelShaderImpl*>(nullptr));
    for (auto& b : s.vsConstants) Assign(b, static_cast<BufferImpl*>(nullptr));
    for (auto& b : s.psConstants) Assign(b, static_cast<BufferImpl*>(nullptr));
    for (auto& r : s.resources) Assign(r, static_cast<SrvImpl*>(nullptr));
    for (auto& r : s.samplers) Assign(r, static_cast<SamplerImpl*>(nullptr));
    for (auto& r : s.targets) Assign(r, static_cast<RtvImpl*>(nullptr));
    Assign(s.depthStencil, static_cast<DsvImpl*>(nullptr));
    Assign(s.blend, static_cast<BlendImpl*>(nullptr));
    Assign(s.depthState, static_cast<DepthStencilImpl*>(nullptr));
    Assign(s.rasterizer, static_cast<RasterizerImpl*>(nullptr));
    s = PipelineState{};
}

void ContextImpl::UnbindResourcesOf(const TextureImpl* texture)
{
    for (auto& r : state.resources)
        if (r && r->texture == texture) Assign(r, static_cast<SrvImpl*>(nullptr));
}

}  // namespace detail

// ---------------------------------------------------------------- bindings

void Context::IASetInputLayout(InputLayout* layout)
{
    ContextImpl* self = Self(this);
    Assign(self->state.layout, static_cast<InputLayoutImpl*>(layout));
    m_device->Log("IASetInputLayout(#%u)", IdOf(layout));
}

void Context::IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                 const uint32_t* offsets)
{
    ContextImpl* self = Self(this);
    bool logging = m_device->Logging();
    std::string list = "[";
    for (uint32_t i = 0; i < count && startSlot + i < kMaxVertexBuffers; ++i) {
        uint32_t slot = startSlot + i;
        BufferImpl* b = buffers ? static_cast<BufferImpl*>(buffers[i]) : nullptr;
        if (b && !(b->desc.BindFlags & BIND_VERTEX_BUFFER)) b = nullptr;
        Assign(self->state.vertexBuffers[slot], b);
        self->state.strides[slot] = strides ? strides[i] : 0;
        self->state.offsets[slot] = offsets ? offsets[i] : 0;
        if (!logging) continue;
        char item[64];
        std::snprintf(item, sizeof item, "%s#%u/%u/%u", i ? " " : "", IdOf(b), self->state.strides[slot],
                      self->state.offsets[slot]);
        list += item;
    }
    if (logging) m_device->Log("IASetVertexBuffers(%u, %u, %s])", startSlot, count, list.c_str());
}

void Context::IASetPrimitiveTopology(PrimitiveTopology topology)
{
    Self(this)->state.topology = topology;
    m_device->Log("IASetPrimitiveTopology(%s)", TopologyName(topology));
}

void Context::IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset)
{
    ContextImpl* self = Self(this);
    auto* b = static_cast<BufferImpl*>(buffer);
    const bool usable = b && (b->desc.BindFlags & BIND_INDEX_BUFFER) &&
                        (format == Format::R16_UINT || format == Format::R32_UINT);
    Assign(self->state.indexBuffer, usable ? b : nullptr);
    self->state.indexFormat = usable ? format : Format::UNKNOWN;
    self->state.indexOffset = usable ? offset : 0;
    m_device->Log("IASetIndexBuffer(#%u, %s, %u)", IdOf(usable ? b : nullptr), FormatName(format), offset);
}

void Context::VSSetShader(VertexShader* shader)
{
    Assign(Self(this)->state.vs, static_cast<VertexShaderImpl*>(shader));
    m_device->Log("VSSetShader(#%u)", IdOf(shader));
}

void Context::PSSetShader(PixelShader* shader)
{
    Assign(Self(this)->state.ps, static_cast<PixelShaderImpl*>(shader));
    m_device->Log("PSSetShader(#%u)", IdOf(shader));
}

namespace {

void SetConstantBuffers(BufferImpl** slots, uint32_t startSlot, uint32_t count, Buffer* const* buffers)
{
    for (uint32_t i = 0; i < count && startSlot + i < kMaxConstantBuffers; ++i) {
        BufferImpl* b = buffers ? static_cast<BufferImpl*>(buffers[i]) : nullptr;
        if (b && !(b->desc.BindFlags & BIND_CONSTANT_BUFFER)) b = nullptr;
        Assign(slots[startSlot + i], b);
    }
}

}  // namespace

void Context::VSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers)
{
    SetConstantBuffers(Self(this)->state.vsConstants, startSlot, count, buffers);
    if (m_device->Logging())
        m_device->Log("VSSetConstantBuffers(%u, %u, %s)", startSlot, count,
                      IdList(count, reinterpret_cast<const Object* const*>(buffers)).c_str());
}

void Context::PSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers)
{
    SetConstantBuffers(Self(this)->state.psConstants, startSlot, count, buffers);
    if (m_device->Logging())
        m_device->Log("PSSetConstantBuffers(%u, %u, %s)", startSlot, count,
                      IdList(count, reinterpret_cast<const Object* const*>(buffers)).c_str());
}

void Context::PSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views)
{
    ContextImpl* self = Self(this);
    for (uint32_t i = 0; i < count && startSlot + i < kMaxShaderResources; ++i) {
        SrvImpl* v = views ? static_cast<SrvImpl*>(views[i]) : nullptr;
        // A texture bound as a target cannot be read at the same time.
        if (v) {
            for (RtvImpl* t : self->state.targets)
                if (t && t->texture == v->texture) v = nullptr;
            if (v && self->state.depthStencil && self->state.depthStencil->texture == v->texture) v = nullptr;
        }
        Assign(self->state.resources[startSlot + i], v);
    }
    if (m_device->Logging())
        m_device->Log("PSSetShaderResources(%u, %u, %s)", startSlot, count,
                      IdList(count, reinterpret_cast<const Object* const*>(views)).c_str());
}

void Context::PSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers)
{
    ContextImpl* self = Self(this);
    for (uint32_t i = 0; i < count && startSlot + i < kMaxSamplers; ++i)
        Assign(self->state.samplers[startSlot + i], samplers ? static_cast<SamplerImpl*>(samplers[i]) : nullptr);
    if (m_device->Logging())
        m_device->Log("PSSetSamplers(%u, %u, %s)", startSlot, count,
                      IdList(count, reinterpret_cast<const Object* const*>(samplers)).c_str());
}

void Context::OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depthStencil)
{
    ContextImpl* self = Self(this);
    if (count > kMaxRenderTargets) count = kMaxRenderTargets;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        RtvImpl* v = i < count && views ? static_cast<RtvImpl*>(views[i]) : nullptr;
        if (v) self->UnbindResourcesOf(v->texture);
        Assign(self->state.targets[i], v);
    }
    auto* ds = static_cast<DsvImpl*>(depthStencil);
    if (ds) self->UnbindResourcesOf(ds->texture);
    Assign(self->state.depthStencil, ds);
    if (m_device->Logging())
        m_device->Log("OMSetRenderTargets(%u, %s, #%u)", count,
                      IdList(count, reinterpret_cast<const Object* const*>(views)).c_str(), IdOf(depthStencil));
}

void Context::OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask)
{
    ContextImpl* self = Self(this);
    Assign(self->state.blend, static_cast<BlendImpl*>(state));
    static const float ones[4] = {1, 1, 1, 1};
    const float* f = blendFactor ? blendFactor : ones;
    std::memcpy(self->state.blendFactor, f, sizeof self->state.blendFactor);
    self->state.sampleMask = sampleMask;
    m_device->Log("OMSetBlendState(#%u, [%g %g %g %g], 0x%x)", IdOf(state), static_cast<double>(f[0]),
                  static_cast<double>(f[1]), static_cast<double>(f[2]), static_cast<double>(f[3]), sampleMask);
}

void Context::OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef)
{
    ContextImpl* self = Self(this);
    Assign(self->state.depthState, static_cast<DepthStencilImpl*>(state));
    self->state.stencilRef = stencilRef;
    m_device->Log("OMSetDepthStencilState(#%u, %u)", IdOf(state), stencilRef);
}

void Context::RSSetState(RasterizerState* state)
{
    Assign(Self(this)->state.rasterizer, static_cast<RasterizerImpl*>(state));
    m_device->Log("RSSetState(#%u)", IdOf(state));
}

void Context::RSSetViewports(uint32_t count, const Viewport* viewports)
{
    ContextImpl* self = Self(this);
    count = viewports ? std::min(count, 16u) : 0;
    self->state.viewportCount = count;
    for (uint32_t i = 0; i < count; ++i) self->state.viewports[i] = viewports[i];
    if (!m_device->Logging()) return;
    std::string list;
    for (uint32_t i = 0; i < count; ++i) {
        char item[128];
        const Viewport& v = viewports[i];
        std::snprintf(item, sizeof item, "%s[%g %g %g %g %g %g]", i ? " " : "", static_cast<double>(v.TopLeftX),
                      static_cast<double>(v.TopLeftY), static_cast<double>(v.Width), static_cast<double>(v.Height),
                      static_cast<double>(v.MinDepth), static_cast<double>(v.MaxDepth));
        list += item;
    }
    m_device->Log("RSSetViewports(%u, %s)", count, list.c_str());
}

void Context::RSSetScissorRects(uint32_t count, const Rect* rects)
{
    ContextImpl* self = Self(this);
    count = rects ? std::min(count, 16u) : 0;
    self->state.scissorCount = count;
    for (uint32_t i = 0; i < count; ++i) self->state.scissors[i] = rects[i];
    if (!m_device->Logging()) return;
    std::string list;
    for (uint32_t i = 0; i < count; ++i) {
        char item[96];
        std::snprintf(item, sizeof item, "%s[%d %d %d %d]", i ? " " : "", rects[i].left, rects[i].top, rects[i].right,
                      rects[i].bottom);
        list += item;
    }
    m_device->Log("RSSetScissorRects(%u, %s)", count, list.c_str());
}

// ---------------------------------------------------------------- drawing and clearing

void Context::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    ContextImpl* self = Self(this);
    m_device->Log("Draw(%u, %u)", vertexCount, startVertex);
    if (m_device->Logging()) RecordDraw(m_device, self->state, vertexCount, startVertex);
    const PipelineState& s = self->state;
    if (vertexCount == 0 || !s.vs || s.topology == PrimitiveTopology::UNDEFINED) return;
    m_device->backend->Draw(s, vertexCount, startVertex);
}

void Context::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    ContextImpl* self = Self(this);
    m_device->Log("DrawIndexed(%u, %u, %d)", indexCount, startIndex, baseVertex);
    if (m_device->Logging()) RecordDraw(m_device, self->state, indexCount, startIndex, true, baseVertex);
    const PipelineState& s = self->state;
    if (indexCount == 0 || !s.vs || s.topology == PrimitiveTopology::UNDEFINED || !s.indexBuffer) return;
    m_device->backend->DrawIndexed(s, indexCount, startIndex, baseVertex);
}

void Context::ClearRenderTargetView(RenderTargetView* view, const float colour[4])
{
    static const float zero[4] = {0, 0, 0, 0};
    const float* c = colour ? colour : zero;
    m_device->Log("ClearRenderTargetView(#%u, [%g %g %g %g])", IdOf(view), static_cast<double>(c[0]),
                  static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]));
    auto* v = static_cast<RtvImpl*>(view);
    if (!v) return;
    TextureImpl& t = *v->texture;
    if (t.gpu) m_device->backend->ClearTarget(*v, c);
    if (t.hasCpu) {
        uint8_t texel[16] = {};
        EncodeColour(v->desc.Format, c, texel);
        FillLevel(t, v->desc.MipSlice, texel, GetFormatInfo(t.desc.Format)->bytes);
    }
}

void Context::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil)
{
    m_device->Log("ClearDepthStencilView(#%u, %u, %g, %u)", IdOf(view), clearFlags, static_cast<double>(depth),
                  stencil);
    auto* v = static_cast<DsvImpl*>(view);
    clearFlags &= CLEAR_DEPTH | CLEAR_STENCIL;
    if (!v || !clearFlags) return;
    TextureImpl& t = *v->texture;
    if (t.gpu) m_device->backend->ClearDepthStencil(*v, clearFlags, depth, stencil);
    if (t.hasCpu) {
        LevelLayout l = GetLevelLayout(t.desc, v->desc.MipSlice);
        uint32_t value = EncodeDepthStencil(depth, stencil);
        uint32_t keep = (clearFlags & CLEAR_DEPTH ? 0 : 0x00FFFFFFu) | (clearFlags & CLEAR_STENCIL ? 0 : 0xFF000000u);
        uint8_t* base = t.cpu.data() + l.offset;
        for (size_t i = 0; i + 4 <= l.size; i += 4) {
            uint32_t word;
            std::memcpy(&word, base + i, 4);
            word = (word & keep) | (value & ~keep);
            std::memcpy(base + i, &word, 4);
        }
    }
}

// ---------------------------------------------------------------- mapping

HRESULT Context::Map(Resource* resource, uint32_t subresource, MapType type, uint32_t mapFlags,
                     MappedSubresource* mapped)
{
    DeviceImpl* device = m_device;
    HRESULT hr = S_OK;
    auto doMap = [&]() -> HRESULT {
        if (device->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!mapped) return E_INVALIDARG;
        *mapped = MappedSubresource{};
        if (mapFlags & ~0x100000u) return E_INVALIDARG;
        if (BufferImpl* b = AsBuffer(resource)) {
            if (subresource != 0 || b->mapped) return E_INVALIDARG;
            const BufferDesc& d = b->desc;
            switch (d.Usage) {
            case Usage::DYNAMIC:
                if (type == MapType::WRITE_NO_OVERWRITE && (d.BindFlags & BIND_CONSTANT_BUFFER)) return E_INVALIDARG;
                if (type != MapType::WRITE_DISCARD && type != MapType::WRITE_NO_OVERWRITE) return E_INVALIDARG;
                break;
            case Usage::STAGING:
                if (type == MapType::WRITE_DISCARD || type == MapType::WRITE_NO_OVERWRITE) return E_INVALIDARG;
                if ((type == MapType::READ || type == MapType::READ_WRITE) && !(d.CPUAccessFlags & CPU_ACCESS_READ))
                    return E_INVALIDARG;
                if ((type == MapType::WRITE || type == MapType::READ_WRITE) && !(d.CPUAccessFlags & CPU_ACCESS_WRITE))
                    return E_INVALIDARG;
                break;
            default:
                return E_INVALIDARG;
            }
            void* data = nullptr;
            if (b->hasCpu) {
                data = b->cpu.data();
                b->mappedCpu = true;
            } else {
                data = device->backend->MapBuffer(*b, type);
                if (!data) return E_OUTOFMEMORY;
                b->mappedCpu = false;
            }
            b->mapped = true;
            b->mapType = type;
            mapped->pData = data;
            mapped->RowPitch = d.ByteWidth;
            mapped->DepthPitch = d.ByteWidth;
            return S_OK;
        }
        if (TextureImpl* t = AsTexture(resource)) {
            const Texture2DDesc& d = t->desc;
            if (subresource >= d.MipLevels || (t->mappedLevels & (1u << subresource))) return E_INVALIDARG;
            switch (d.Usage) {
            case Usage::DYNAMIC:
                if (type != MapType::WRITE_DISCARD) return E_INVALIDARG;
                break;
            case Usage::STAGING:
                if (type == MapType::WRITE_DISCARD || type == MapType::WRITE_NO_OVERWRITE) return E_INVALIDARG;
                if ((type == MapType::READ || type == MapType::READ_WRITE) && !(d.CPUAccessFlags & CPU_ACCESS_READ))
                    return E_INVALIDARG;
                if ((type == MapType::WRITE || type == MapType::READ_WRITE) && !(d.CPUAccessFlags & CPU_ACCESS_WRITE))
                    return E_INVALIDARG;
                break;
            default:
                return E_INVALIDARG;
            }
            LevelLayout l = GetLevelLayout(d, subresource);
            t->mappedLevels |= 1u << subresource;
            t->mapType[subresource] = type;
            mapped->pData = t->cpu.data() + l.offset;
            mapped->RowPitch = l.rowPitch;
            mapped->DepthPitch = static_cast<uint32_t>(l.size);
            return S_OK;
        }
        return E_INVALIDARG;
    };
    hr = doMap();
    device->Log("Map(#%u, %u, %s, 0x%x) -> 0x%08x", IdOf(resource), subresource, MapName(type), mapFlags,
                static_cast<uint32_t>(hr));
    return hr;
}

void Context::Unmap(Resource* resource, uint32_t subresource)
{
    DeviceImpl* device = m_device;
    device->Log("Unmap(#%u, %u)", IdOf(resource), subresource);
    if (BufferImpl* b = AsBuffer(resource)) {
        if (!b->mapped || subresource != 0) return;
        b->mapped = false;
        if (!b->mappedCpu)
            device->backend->UnmapBuffer(*b);
        else if (b->gpu && b->mapType != MapType::READ)
            device->backend->WriteBuffer(*b, 0, b->desc.ByteWidth, b->cpu.data());
        return;
    }
    if (TextureImpl* t = AsTexture(resource)) {
        if (subresource >= 16 || !(t->mappedLevels & (1u << subresource))) return;
        t->mappedLevels &= ~(1u << subresource);
        if (t->gpu && t->mapType[subresource] != MapType::READ) {
            LevelLayout l = GetLevelLayout(t->desc, subresource);
            Box whole{0, 0, 0, l.width, l.height, 1};
            device->backend->WriteTexture(*t, subresource, whole, t->cpu.data() + l.offset, l.rowPitch);
        }
    }
}

// ---------------------------------------------------------------- updates and copies

void Context::UpdateSubresource(Resource* dst, uint32_t dstSubresource, const Box* dstBox, const void* data,
                                uint32_t rowPitch, uint32_t depthPitch)
{
    DeviceImpl* device = m_device;
    if (device->Logging())
        device->Log("UpdateSubresource(#%u, %u, %s, %u)", IdOf(dst), dstSubresource, BoxText(dstBox).c_str(), rowPitch);
    if (!data) return;
    if (BufferImpl* b = AsBuffer(dst)) {
        if (b->desc.Usage != Usage::DEFAULT || dstSubresource != 0 || b->mapped) return;
        uint32_t from = dstBox ? dstBox->left : 0;
        uint32_t to = dstBox ? dstBox->right : b->desc.ByteWidth;
        if (from >= to || to > b->desc.ByteWidth) return;
        if (b->hasCpu) std::memcpy(b->cpu.data() + from, data, to - from);
        if (b->gpu) device->backend->WriteBuffer(*b, from, to - from, data);
        return;
    }
    TextureImpl* t = AsTexture(dst);
    if (!t || t->desc.Usage != Usage::DEFAULT || t->desc.SampleDesc.Count > 1 ||
        (t->desc.BindFlags & BIND_DEPTH_STENCIL) || dstSubresource >= t->desc.MipLevels)
        return;
    LevelLayout l = GetLevelLayout(t->desc, dstSubresource);
    Box box = dstBox ? *dstBox : Box{0, 0, 0, l.width, l.height, 1};
    if (box.left >= box.right || box.top >= box.bottom || box.right > l.width || box.bottom > l.height) return;
    if (BlockFormat(t->desc.Format)) {
        auto aligned = [](uint32_t v, uint32_t edge) { return v % 4 == 0 || v == edge; };
        if (box.left % 4 || box.top % 4 || !aligned(box.right, l.width) || !aligned(box.bottom, l.height)) return;
    }
    uint32_t rowBytes = RowPitch(t->desc.Format, box.right - box.left);
    if (rowPitch < rowBytes) return;
    if (t->hasCpu) {
        uint32_t blockW = BlockFormat(t->desc.Format) ? 4 : 1;
        uint32_t rows = RowCount(t->desc.Format, box.bottom - box.top);
        size_t skip = static_cast<size_t>(box.left / blockW) * GetFormatInfo(t->desc.Format)->bytes;
        uint8_t* base = t->cpu.data() + l.offset + static_cast<size_t>(box.top / blockW) * l.rowPitch + skip;
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(base + static_cast<size_t>(r) * l.rowPitch,
                        static_cast<const uint8_t*>(data) + static_cast<size_t>(r) * rowPitch, rowBytes);
    }
    if (t->gpu) device->backend->WriteTexture(*t, dstSubresource, box, data, rowPitch);
}

void Context::CopySubresourceRegion(Resource* dst, uint32_t dstSubresource, uint32_t dstX, uint32_t dstY,
                                    uint32_t dstZ, Resource* src, uint32_t srcSubresource, const Box* srcBox)
{
    DeviceImpl* device = m_device;
    if (device->Logging())
        device->Log("CopySubresourceRegion(#%u, %u, %u, %u, %u, #%u, %u, %s)", IdOf(dst), dstSubresource, dstX, dstY,
                    dstZ, IdOf(src), srcSubresource, BoxText(srcBox).c_str());
    if (!dst || !src || dstZ != 0) return;
    if (BufferImpl* db = AsBuffer(dst)) {
        BufferImpl* sb = AsBuffer(src);
        if (!sb || db == sb || dstSubresource || srcSubresource || db->desc.Usage == Usage::IMMUTABLE ||
            db->desc.Usage == Usage::DYNAMIC || db->mapped || sb->mapped)
            return;
        uint32_t from = srcBox ? srcBox->left : 0;
        uint32_t to = srcBox ? srcBox->right : sb->desc.ByteWidth;
        if (from >= to || to > sb->desc.ByteWidth || dstX > db->desc.ByteWidth || to - from > db->desc.ByteWidth - dstX)
            return;
        CopyBufferRange(device, *db, dstX, *sb, from, to - from);
        return;
    }
    TextureImpl* dt = AsTexture(dst);
    TextureImpl* st = AsTexture(src);
    if (!dt || !st || dt == st) return;
    if (dstSubresource >= dt->desc.MipLevels || srcSubresource >= st->desc.MipLevels) return;
    if (dt->desc.Usage == Usage::IMMUTABLE || dt->desc.Usage == Usage::DYNAMIC) return;
    if (dt->mappedLevels || st->mappedLevels) return;
    if (!CopyCompatible(dt->desc.Format, st->desc.Format)) return;
    if (dt->desc.SampleDesc.Count != st->desc.SampleDesc.Count || st->desc.SampleDesc.Count > 1) return;
    LevelLayout sl = GetLevelLayout(st->desc, srcSubresource);
    LevelLayout dl = GetLevelLayout(dt->desc, dstSubresource);
    Box box = srcBox ? *srcBox : Box{0, 0, 0, sl.width, sl.height, 1};
    if (box.left >= box.right || box.top >= box.bottom || box.right > sl.width || box.bottom > sl.height) return;
    uint32_t w = box.right - box.left;
    uint32_t h = box.bottom - box.top;
    if (dstX > dl.width || dstY > dl.height || w > dl.width - dstX || h > dl.height - dstY) return;
    // Depth-stencil contents move as whole levels only.
    if (GetFormatInfo(st->desc.Format)->depth &&
        (dstX || dstY || box.left || box.top || w != sl.width || h != sl.height || w != dl.width || h != dl.height))
        return;
    if (BlockFormat(st->desc.Format)) {
        auto aligned = [](uint32_t v, uint32_t edge) { return v % 4 == 0 || v == edge; };
        if (box.left % 4 || box.top % 4 || dstX % 4 || dstY % 4 || !aligned(box.right, sl.width) ||
            !aligned(box.bottom, sl.height))
            return;
    }
    CopyRegion(device, *dt, dstSubresource, dstX, dstY, *st, srcSubresource, box);
}

void Context::CopyResource(Resource* dst, Resource* src)
{
    DeviceImpl* device = m_device;
    device->Log("CopyResource(#%u, #%u)", IdOf(dst), IdOf(src));
    if (!dst || !src || dst == src) return;
    if (BufferImpl* db = AsBuffer(dst)) {
        BufferImpl* sb = AsBuffer(src);
        if (!sb || sb->desc.ByteWidth != db->desc.ByteWidth || db->desc.Usage == Usage::IMMUTABLE ||
            db->desc.Usage == Usage::DYNAMIC || db->mapped || sb->mapped)
            return;
        CopyBufferRange(device, *db, 0, *sb, 0, db->desc.ByteWidth);
        return;
    }
    TextureImpl* dt = AsTexture(dst);
    TextureImpl* st = AsTexture(src);
    if (!dt || !st) return;
    const Texture2DDesc& a = dt->desc;
    const Texture2DDesc& b = st->desc;
    if (a.Width != b.Width || a.Height != b.Height || a.MipLevels != b.MipLevels ||
        a.SampleDesc.Count != b.SampleDesc.Count || !CopyCompatible(a.Format, b.Format) ||
        a.Usage == Usage::IMMUTABLE || a.Usage == Usage::DYNAMIC || dt->mappedLevels || st->mappedLevels)
        return;
    for (uint32_t level = 0; level < a.MipLevels; ++level) {
        LevelLayout l = GetLevelLayout(b, level);
        Box whole{0, 0, 0, l.width, l.height, 1};
        if (b.SampleDesc.Count > 1) {
            if (dt->gpu && st->gpu)
                device->backend->CopyTexture(*dt, level, 0, 0, *st, level, whole);
            else if (dt->hasCpu && st->hasCpu)
                dt->cpu = st->cpu;
            continue;
        }
        CopyRegion(device, *dt, level, 0, 0, *st, level, whole);
    }
}

void Context::ResolveSubresource(Resource* dst, uint32_t dstSubresource, Resource* src, uint32_t srcSubresource,
                                 Format format)
{
    DeviceImpl* device = m_device;
    device->Log("ResolveSubresource(#%u, %u, #%u, %u, %s)", IdOf(dst), dstSubresource, IdOf(src), srcSubresource,
                FormatName(format));
    TextureImpl* dt = AsTexture(dst);
    TextureImpl* st = AsTexture(src);
    if (!dt || !st || srcSubresource != 0 || dstSubresource >= dt->desc.MipLevels) return;
    if (st->desc.SampleDesc.Count < 2 || dt->desc.SampleDesc.Count != 1 || dt->desc.Usage != Usage::DEFAULT) return;
    if (!CopyCompatible(dt->desc.Format, st->desc.Format) || !CopyCompatible(format, st->desc.Format)) return;
    LevelLayout dl = GetLevelLayout(dt->desc, dstSubresource);
    if (dl.width != st->desc.Width || dl.height != st->desc.Height) return;
    if (dt->gpu && st->gpu) {
        device->backend->Resolve(*dt, dstSubresource, *st);
    } else if (dt->hasCpu && st->hasCpu) {
        // Memory copies of multisampled textures keep one sample.
        std::memcpy(dt->cpu.data() + dl.offset, st->cpu.data(), dl.size);
    }
}

void Context::ClearState()
{
    m_device->Log("ClearState()");
    Self(this)->ReleaseBindings();
}

void Context::Flush()
{
    m_device->Log("Flush()");
    m_device->backend->Flush();
}

}  // namespace d3d11
