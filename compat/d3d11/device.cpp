// The device: object creation with the argument checks the renderer relies on
// (invalid descriptions fail with E_INVALIDARG and create nothing), lifetime
// of objects, the adapter and its output, and device creation.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "compat/d3d11/internal.h"

namespace d3d11 {

// ---------------------------------------------------------------- reference counting

uint32_t Object::AddRef()
{
    if (m_refOwner) return m_refOwner->AddRef();
    return ++m_refs;
}

uint32_t Object::Release()
{
    if (m_refOwner) return m_refOwner->Release();
    if (m_refs == 0) return 0;
    uint32_t left = --m_refs;
    if (left == 0) LastReleased();
    return left;
}

void Object::LastReleased() { delete this; }

void DeviceChild::GetDevice(Device** device)
{
    if (!device) return;
    *device = m_device;
    if (m_device) m_device->AddRef();
}

namespace detail {

namespace {

const char* Yes(bool v) { return v ? "1" : "0"; }

std::string Result(HRESULT hr, const Object* created)
{
    char text[32];
    if (Failed(hr) || !created)
        std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(hr));
    else
        std::snprintf(text, sizeof text, "#%u", created->GetId());
    return text;
}

bool ValidBlend(Blend b) { return (b >= Blend::ZERO && b <= Blend::SRC_ALPHA_SAT) || (b >= Blend::BLEND_FACTOR && b <= Blend::INV_SRC1_ALPHA); }
bool ValidAlphaBlend(Blend b)
{
    return ValidBlend(b) && b != Blend::SRC_COLOR && b != Blend::INV_SRC_COLOR && b != Blend::DEST_COLOR &&
           b != Blend::INV_DEST_COLOR && b != Blend::SRC1_COLOR && b != Blend::INV_SRC1_COLOR;
}
bool ValidBlendOp(BlendOp op) { return op >= BlendOp::ADD && op <= BlendOp::MAX; }
bool ValidComparison(ComparisonFunc f) { return f >= ComparisonFunc::NEVER && f <= ComparisonFunc::ALWAYS; }
bool ValidStencilOp(StencilOp op) { return op >= StencilOp::KEEP && op <= StencilOp::DECR; }
bool ValidAddress(TextureAddressMode m) { return m >= TextureAddressMode::WRAP && m <= TextureAddressMode::MIRROR_ONCE; }
bool ValidFilter(Filter f)
{
    uint32_t v = static_cast<uint32_t>(f);
    uint32_t base = v & ~0x80u;
    return base == 0x55 || (base & ~0x15u) == 0;
}
bool ValidStencilFace(const DepthStencilOpDesc& f)
{
    return ValidStencilOp(f.StencilFailOp) && ValidStencilOp(f.StencilDepthFailOp) &&
           ValidStencilOp(f.StencilPassOp) && ValidComparison(f.StencilFunc);
}

uint32_t MaxTextureSize(FeatureLevel level)
{
    switch (level) {
    case FeatureLevel::LEVEL_9_1:
    case FeatureLevel::LEVEL_9_2: return 2048;
    case FeatureLevel::LEVEL_9_3: return 4096;
    case FeatureLevel::LEVEL_10_0:
    case FeatureLevel::LEVEL_10_1: return 8192;
    default: return 16384;
    }
}

bool IsDepthFormat(Format f) { return f == Format::R24G8_TYPELESS || f == Format::D24_UNORM_S8_UINT; }

// Formats a view may take of a texture of the given format.
bool ViewCompatible(Format texture, Format view)
{
    if (texture == view) return true;
    if (texture == Format::R24G8_TYPELESS)
        return view == Format::D24_UNORM_S8_UINT || view == Format::R24_UNORM_X8_TYPELESS;
    if (texture == Format::R8G8B8A8_TYPELESS) return view == Format::R8G8B8A8_UNORM;
    return false;
}

std::string Upper(const char* s)
{
    std::string out(s ? s : "");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

ComponentType ElementComponentType(Format f)
{
    const FormatInfo* info = GetFormatInfo(f);
    return info ? info->componentType : ComponentType::Unknown;
}

}  // namespace

bool IsRemovingResult(HRESULT hr)
{
    return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET || hr == DXGI_ERROR_DEVICE_HUNG;
}

Faults& PendingFaults()
{
    static Faults faults;
    return faults;
}

// ---------------------------------------------------------------- object records

BufferImpl::BufferImpl(DeviceImpl* device, const BufferDesc& d) : desc(d)
{
    m_device = device;
    m_type = ResourceDimension::BUFFER;
    device->ChildCreated(this, &m_id);
}
BufferImpl::~BufferImpl()
{
    if (gpu) m_device->backend->DestroyBuffer(*this);
    m_device->ChildDestroyed();
}

TextureImpl::TextureImpl(DeviceImpl* device, const Texture2DDesc& d) : desc(d)
{
    m_device = device;
    m_type = ResourceDimension::TEXTURE2D;
    device->ChildCreated(this, &m_id);
}
TextureImpl::~TextureImpl()
{
    if (gpu) m_device->backend->DestroyTexture(*this);
    m_device->ChildDestroyed();
}

TextureImpl* AsTexture(Resource* r)
{
    return r && r->GetType() == ResourceDimension::TEXTURE2D ? static_cast<TextureImpl*>(r) : nullptr;
}
BufferImpl* AsBuffer(Resource* r)
{
    return r && r->GetType() == ResourceDimension::BUFFER ? static_cast<BufferImpl*>(r) : nullptr;
}

#define PKX_CHILD_RECORD(Type)                 \
    Type::~Type() { m_device->ChildDestroyed(); }

SrvImpl::SrvImpl(DeviceImpl* device, TextureImpl* t, const ShaderResourceViewDesc& d) : texture(t), desc(d)
{
    m_device = device;
    texture->AddRef();
    device->ChildCreated(this, &m_id);
}
SrvImpl::~SrvImpl()
{
    texture->Release();
    m_device->ChildDestroyed();
}
RtvImpl::RtvImpl(DeviceImpl* device, TextureImpl* t, const RenderTargetViewDesc& d) : texture(t), desc(d)
{
    m_device = device;
    texture->AddRef();
    device->ChildCreated(this, &m_id);
}
RtvImpl::~RtvImpl()
{
    texture->Release();
    m_device->ChildDestroyed();
}
DsvImpl::DsvImpl(DeviceImpl* device, TextureImpl* t, const DepthStencilViewDesc& d) : texture(t), desc(d)
{
    m_device = device;
    texture->AddRef();
    device->ChildCreated(this, &m_id);
}
DsvImpl::~DsvImpl()
{
    texture->Release();
    m_device->ChildDestroyed();
}

BlendImpl::BlendImpl(DeviceImpl* device, const BlendDesc& d) : desc(d)
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
PKX_CHILD_RECORD(BlendImpl)
DepthStencilImpl::DepthStencilImpl(DeviceImpl* device, const DepthStencilDesc& d) : desc(d)
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
PKX_CHILD_RECORD(DepthStencilImpl)
RasterizerImpl::RasterizerImpl(DeviceImpl* device, const RasterizerDesc& d) : desc(d)
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
PKX_CHILD_RECORD(RasterizerImpl)
SamplerImpl::SamplerImpl(DeviceImpl* device, const SamplerDesc& d) : desc(d)
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
SamplerImpl::~SamplerImpl()
{
    m_device->backend->DestroySampler(*this);
    m_device->ChildDestroyed();
}
VertexShaderImpl::VertexShaderImpl(DeviceImpl* device, ShaderReflection r) : reflection(std::move(r))
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
VertexShaderImpl::~VertexShaderImpl()
{
    m_device->backend->DestroyShader(*this);
    m_device->ChildDestroyed();
}
PixelShaderImpl::PixelShaderImpl(DeviceImpl* device, ShaderReflection r) : reflection(std::move(r))
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
PixelShaderImpl::~PixelShaderImpl()
{
    m_device->backend->DestroyShader(*this);
    m_device->ChildDestroyed();
}
InputLayoutImpl::InputLayoutImpl(DeviceImpl* device, std::vector<LayoutElement> e) : elements(std::move(e))
{
    m_device = device;
    device->ChildCreated(this, &m_id);
}
InputLayoutImpl::~InputLayoutImpl()
{
    m_device->backend->DestroyLayout(*this);
    m_device->ChildDestroyed();
}

#undef PKX_CHILD_RECORD

// ---------------------------------------------------------------- device

DeviceImpl::DeviceImpl(std::unique_ptr<Backend> b, FeatureLevel level, bool record)
    : backend(std::move(b)), featureLevel(level), context(this)
{
    if (record || backend->Recording()) recording = std::make_unique<Recording>();
}

DeviceImpl::~DeviceImpl()
{
    // The backing goes before the context's (already empty) bindings.
    backend.reset();
}

void DeviceImpl::LastReleased()
{
    // The context's bindings are the last references the device holds on its
    // children; objects still held by the program keep the backing alive.
    context.ReleaseBindings();
    released = true;
    if (children == 0) delete this;
}

void DeviceImpl::ChildCreated(Object* child, uint32_t* idOut)
{
    ++children;
    *idOut = nextId++;
}

void DeviceImpl::ChildDestroyed()
{
    // The object's memory goes right after this: work queued on it ends first.
    backend->Forget();
    --children;
    if (released && children == 0) delete this;
}

void DeviceImpl::Log(const char* format, ...)
{
    if (!recording) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    recording->calls.emplace_back(line);
}

HRESULT DeviceImpl::MakeTexture(const Texture2DDesc& d, const SubresourceData* initial, TextureImpl** out)
{
    auto* texture = new TextureImpl(this, d);
    bool recordingOnly = backend->Recording();
    texture->gpu = !recordingOnly && d.Usage != Usage::STAGING;
    texture->hasCpu = recordingOnly || d.Usage == Usage::STAGING || d.Usage == Usage::DYNAMIC;
    if (texture->hasCpu) {
        texture->cpu.assign(TextureByteSize(d), 0);
        if (initial) {
            for (uint32_t level = 0; level < d.MipLevels; ++level) {
                LevelLayout l = GetLevelLayout(d, level);
                const uint8_t* src = static_cast<const uint8_t*>(initial[level].pSysMem);
                for (uint32_t row = 0; row < l.rows; ++row)
                    std::memcpy(texture->cpu.data() + l.offset + static_cast<size_t>(row) * l.rowPitch,
                                src + static_cast<size_t>(row) * initial[level].SysMemPitch, l.rowPitch);
            }
        }
    }
    if (texture->gpu) {
        HRESULT hr = backend->CreateTexture(*texture, initial);
        if (Failed(hr)) {
            texture->gpu = false;
            texture->Release();
            return hr;
        }
    }
    *out = texture;
    return S_OK;
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- descriptions

void Buffer::GetDesc(BufferDesc* desc) const
{
    if (desc) *desc = static_cast<const BufferImpl*>(this)->desc;
}
void Texture2D::GetDesc(Texture2DDesc* desc) const
{
    if (desc) *desc = static_cast<const TextureImpl*>(this)->desc;
}
void ShaderResourceView::GetDesc(ShaderResourceViewDesc* desc) const
{
    if (desc) *desc = static_cast<const SrvImpl*>(this)->desc;
}
void RenderTargetView::GetDesc(RenderTargetViewDesc* desc) const
{
    if (desc) *desc = static_cast<const RtvImpl*>(this)->desc;
}
void DepthStencilView::GetDesc(DepthStencilViewDesc* desc) const
{
    if (desc) *desc = static_cast<const DsvImpl*>(this)->desc;
}
void View::GetResource(Resource** resource)
{
    if (!resource) return;
    TextureImpl* texture = nullptr;
    if (auto* v = dynamic_cast<SrvImpl*>(this)) texture = v->texture;
    if (auto* v = dynamic_cast<RtvImpl*>(this)) texture = v->texture;
    if (auto* v = dynamic_cast<DsvImpl*>(this)) texture = v->texture;
    if (texture) texture->AddRef();
    *resource = texture;
}
void BlendState::GetDesc(BlendDesc* desc) const
{
    if (desc) *desc = static_cast<const BlendImpl*>(this)->desc;
}
void DepthStencilState::GetDesc(DepthStencilDesc* desc) const
{
    if (desc) *desc = static_cast<const DepthStencilImpl*>(this)->desc;
}
void RasterizerState::GetDesc(RasterizerDesc* desc) const
{
    if (desc) *desc = static_cast<const RasterizerImpl*>(this)->desc;
}
void SamplerState::GetDesc(SamplerDesc* desc) const
{
    if (desc) *desc = static_cast<const SamplerImpl*>(this)->desc;
}
const ShaderReflection& VertexShader::GetReflection() const
{
    return static_cast<const VertexShaderImpl*>(this)->reflection;
}
const ShaderReflection& PixelShader::GetReflection() const
{
    return static_cast<const PixelShaderImpl*>(this)->reflection;
}

// ---------------------------------------------------------------- creation calls

HRESULT Device::CreateBuffer(const BufferDesc* desc, const SubresourceData* initial, Buffer** buffer)
{
    DeviceImpl* self = Impl(this);
    HRESULT hr = S_OK;
    BufferImpl* created = nullptr;
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc || desc->ByteWidth == 0) return E_INVALIDARG;
        const BufferDesc& d = *desc;
        constexpr uint32_t known = BIND_VERTEX_BUFFER | BIND_INDEX_BUFFER | BIND_CONSTANT_BUFFER | BIND_SHADER_RESOURCE;
        if (d.BindFlags & ~known) return E_INVALIDARG;
        if (d.CPUAccessFlags & ~(CPU_ACCESS_READ | CPU_ACCESS_WRITE)) return E_INVALIDARG;
        if (d.BindFlags & BIND_CONSTANT_BUFFER) {
            if (d.BindFlags != BIND_CONSTANT_BUFFER || d.ByteWidth % 16 != 0 || d.ByteWidth > 65536)
                return E_INVALIDARG;
        }
        switch (d.Usage) {
        case Usage::DEFAULT:
            if (d.CPUAccessFlags) return E_INVALIDARG;
            break;
        case Usage::IMMUTABLE:
            if (d.CPUAccessFlags || !initial || !initial->pSysMem) return E_INVALIDARG;
            break;
        case Usage::DYNAMIC:
            if (d.CPUAccessFlags != CPU_ACCESS_WRITE || d.BindFlags == 0) return E_INVALIDARG;
            break;
        case Usage::STAGING:
            if (d.BindFlags != 0 || d.CPUAccessFlags == 0) return E_INVALIDARG;
            break;
        default:
            return E_INVALIDARG;
        }
        if (initial && !initial->pSysMem) return E_INVALIDARG;
        return S_OK;
    };
    hr = check();
    if (Succeeded(hr) && !buffer) hr = S_FALSE;
    if (hr == S_OK) {
        auto* b = new BufferImpl(self, *desc);
        bool recordingOnly = self->backend->Recording();
        b->gpu = !recordingOnly && desc->Usage != Usage::STAGING;
        b->hasCpu = recordingOnly || desc->Usage == Usage::STAGING || (desc->BindFlags & BIND_CONSTANT_BUFFER);
        if (b->hasCpu) {
            b->cpu.assign(desc->ByteWidth, 0);
            if (initial) std::memcpy(b->cpu.data(), initial->pSysMem, desc->ByteWidth);
        }
        if (b->gpu) hr = self->backend->CreateBuffer(*b, initial ? initial->pSysMem : nullptr);
        if (Failed(hr)) {
            b->gpu = false;
            b->Release();
        } else {
            created = b;
            *buffer = b;
        }
    }
    if (desc)
        self->Log("CreateBuffer(ByteWidth=%u Usage=%u Bind=0x%x CPU=0x%x Misc=0x%x data=%s) -> %s", desc->ByteWidth,
                  static_cast<uint32_t>(desc->Usage), desc->BindFlags, desc->CPUAccessFlags, desc->MiscFlags,
                  Yes(initial != nullptr), Result(hr, created).c_str());
    else
        self->Log("CreateBuffer(null) -> %s", Result(hr, nullptr).c_str());
    return hr;
}

HRESULT Device::CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initial, Texture2D** texture)
{
    DeviceImpl* self = Impl(this);
    Texture2DDesc d;
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc) return E_INVALIDARG;
        d = *desc;
        const FormatInfo* info = GetFormatInfo(d.Format);
        if (!info || !info->texture) return E_INVALIDARG;
        uint32_t maxSize = MaxTextureSize(self->featureLevel);
        if (d.Width == 0 || d.Height == 0 || d.Width > maxSize || d.Height > maxSize) return E_INVALIDARG;
        if (d.ArraySize != 1 || d.MiscFlags != 0) return E_INVALIDARG;
        uint32_t full = MipCount(d.Width, d.Height);
        if (d.MipLevels == 0) d.MipLevels = full;
        if (d.MipLevels > full) return E_INVALIDARG;
        constexpr uint32_t known = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_DEPTH_STENCIL;
        if (d.BindFlags & ~known) return E_INVALIDARG;
        if (d.CPUAccessFlags & ~(CPU_ACCESS_READ | CPU_ACCESS_WRITE)) return E_INVALIDARG;
        if ((d.BindFlags & BIND_DEPTH_STENCIL) && (!IsDepthFormat(d.Format) || (d.BindFlags & BIND_RENDER_TARGET)))
            return E_INVALIDARG;
        if ((d.BindFlags & BIND_RENDER_TARGET) && (info->block || info->depth)) return E_INVALIDARG;
        if (d.Format == Format::D24_UNORM_S8_UINT && (d.BindFlags & BIND_SHADER_RESOURCE)) return E_INVALIDARG;
        if (d.SampleDesc.Count == 0) return E_INVALIDARG;
        if (d.SampleDesc.Count > 1) {
            if (d.MipLevels != 1 || d.Usage != Usage::DEFAULT || !(d.BindFlags & (BIND_RENDER_TARGET | BIND_DEPTH_STENCIL)))
                return E_INVALIDARG;
            uint32_t levels = self->backend->MultisampleLevels(d.Format, d.SampleDesc.Count);
            if (d.SampleDesc.Quality >= levels) return E_INVALIDARG;
        } else if (d.SampleDesc.Quality != 0) {
            return E_INVALIDARG;
        }
        switch (d.Usage) {
        case Usage::DEFAULT:
            if (d.CPUAccessFlags) return E_INVALIDARG;
            break;
        case Usage::IMMUTABLE:
            if (d.CPUAccessFlags || !initial) return E_INVALIDARG;
            break;
        case Usage::DYNAMIC:
            if (d.CPUAccessFlags != CPU_ACCESS_WRITE || d.BindFlags != BIND_SHADER_RESOURCE || d.MipLevels != 1)
                return E_INVALIDARG;
            break;
        case Usage::STAGING:
            if (d.BindFlags != 0 || d.CPUAccessFlags == 0) return E_INVALIDARG;
            break;
        default:
            return E_INVALIDARG;
        }
        if (initial) {
            if (d.SampleDesc.Count > 1) return E_INVALIDARG;
            for (uint32_t level = 0; level < d.MipLevels; ++level) {
                LevelLayout l = GetLevelLayout(d, level);
                if (!initial[level].pSysMem || initial[level].SysMemPitch < l.rowPitch) return E_INVALIDARG;
            }
        }
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !texture) hr = S_FALSE;
    TextureImpl* created = nullptr;
    if (hr == S_OK) {
        hr = self->MakeTexture(d, initial, &created);
        if (Succeeded(hr)) *texture = created;
    }
    if (desc)
        self->Log("CreateTexture2D(%ux%u Mips=%u Format=%s Samples=%u Usage=%u Bind=0x%x CPU=0x%x data=%s) -> %s",
                  desc->Width, desc->Height, desc->MipLevels, FormatName(desc->Format), desc->SampleDesc.Count,
                  static_cast<uint32_t>(desc->Usage), desc->BindFlags, desc->CPUAccessFlags, Yes(initial != nullptr),
                  Result(hr, created).c_str());
    else
        self->Log("CreateTexture2D(null) -> %s", Result(hr, nullptr).c_str());
    return hr;
}

HRESULT Device::CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                         ShaderResourceView** view)
{
    DeviceImpl* self = Impl(this);
    TextureImpl* texture = AsTexture(resource);
    ShaderResourceViewDesc d;
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!texture || !(texture->desc.BindFlags & BIND_SHADER_RESOURCE)) return E_INVALIDARG;
        bool ms = texture->desc.SampleDesc.Count > 1;
        if (desc) {
            d = *desc;
        } else {
            d.Format = texture->desc.Format;
            d.ViewDimension = ms ? SrvDimension::TEXTURE2DMS : SrvDimension::TEXTURE2D;
        }
        if (d.Format == Format::UNKNOWN) d.Format = texture->desc.Format;
        if (d.Format == Format::R24G8_TYPELESS || d.Format == Format::R8G8B8A8_TYPELESS ||
            d.Format == Format::D24_UNORM_S8_UINT)
            return E_INVALIDARG;
        if (!ViewCompatible(texture->desc.Format, d.Format)) return E_INVALIDARG;
        if (d.ViewDimension != (ms ? SrvDimension::TEXTURE2DMS : SrvDimension::TEXTURE2D)) return E_INVALIDARG;
        if (d.MostDetailedMip >= texture->desc.MipLevels) return E_INVALIDARG;
        uint32_t available = texture->desc.MipLevels - d.MostDetailedMip;
        if (d.MipLevels == 0xFFFFFFFFu) d.MipLevels = available;
        if (d.MipLevels == 0 || d.MipLevels > available) return E_INVALIDARG;
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !view) hr = S_FALSE;
    SrvImpl* created = nullptr;
    if (hr == S_OK) {
        created = new SrvImpl(self, texture, d);
        *view = created;
    }
    self->Log("CreateShaderResourceView(#%u Format=%s) -> %s", resource ? resource->GetId() : 0,
              FormatName(desc ? desc->Format : Format::UNKNOWN), Result(hr, created).c_str());
    return hr;
}

HRESULT Device::CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc, RenderTargetView** view)
{
    DeviceImpl* self = Impl(this);
    TextureImpl* texture = AsTexture(resource);
    RenderTargetViewDesc d;
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!texture || !(texture->desc.BindFlags & BIND_RENDER_TARGET)) return E_INVALIDARG;
        bool ms = texture->desc.SampleDesc.Count > 1;
        if (desc) {
            d = *desc;
        } else {
            d.Format = texture->desc.Format;
            d.ViewDimension = ms ? RtvDimension::TEXTURE2DMS : RtvDimension::TEXTURE2D;
        }
        if (d.Format == Format::UNKNOWN) d.Format = texture->desc.Format;
        if (d.Format == Format::R8G8B8A8_TYPELESS || !ViewCompatible(texture->desc.Format, d.Format))
            return E_INVALIDARG;
        if (d.ViewDimension != (ms ? RtvDimension::TEXTURE2DMS : RtvDimension::TEXTURE2D)) return E_INVALIDARG;
        if (d.MipSlice >= texture->desc.MipLevels) return E_INVALIDARG;
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !view) hr = S_FALSE;
    RtvImpl* created = nullptr;
    if (hr == S_OK) {
        created = new RtvImpl(self, texture, d);
        *view = created;
    }
    self->Log("CreateRenderTargetView(#%u Format=%s) -> %s", resource ? resource->GetId() : 0,
              FormatName(desc ? desc->Format : Format::UNKNOWN), Result(hr, created).c_str());
    return hr;
}

HRESULT Device::CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc, DepthStencilView** view)
{
    DeviceImpl* self = Impl(this);
    TextureImpl* texture = AsTexture(resource);
    DepthStencilViewDesc d;
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!texture || !(texture->desc.BindFlags & BIND_DEPTH_STENCIL)) return E_INVALIDARG;
        bool ms = texture->desc.SampleDesc.Count > 1;
        if (desc) {
            d = *desc;
        } else {
            d.Format = Format::D24_UNORM_S8_UINT;
            d.ViewDimension = ms ? DsvDimension::TEXTURE2DMS : DsvDimension::TEXTURE2D;
        }
        if (d.Format == Format::UNKNOWN) d.Format = texture->desc.Format;
        if (d.Format != Format::D24_UNORM_S8_UINT || !ViewCompatible(texture->desc.Format, d.Format))
            return E_INVALIDARG;
        if (d.ViewDimension != (ms ? DsvDimension::TEXTURE2DMS : DsvDimension::TEXTURE2D)) return E_INVALIDARG;
        if (d.MipSlice >= texture->desc.MipLevels || d.Flags != 0) return E_INVALIDARG;
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !view) hr = S_FALSE;
    DsvImpl* created = nullptr;
    if (hr == S_OK) {
        created = new DsvImpl(self, texture, d);
        *view = created;
    }
    self->Log("CreateDepthStencilView(#%u Format=%s) -> %s", resource ? resource->GetId() : 0,
              FormatName(desc ? desc->Format : Format::UNKNOWN), Result(hr, created).c_str());
    return hr;
}

HRESULT Device::CreateBlendState(const BlendDesc* desc, BlendState** state)
{
    DeviceImpl* self = Impl(this);
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc) return E_INVALIDARG;
        uint32_t targets = desc->IndependentBlendEnable ? 8 : 1;
        for (uint32_t i = 0; i < targets; ++i) {
            const RenderTargetBlendDesc& t = desc->RenderTarget[i];
            if (t.RenderTargetWriteMask > 15) return E_INVALIDARG;
            if (!t.BlendEnable) continue;
            if (!ValidBlend(t.SrcBlend) || !ValidBlend(t.DestBlend) || !ValidAlphaBlend(t.SrcBlendAlpha) ||
                !ValidAlphaBlend(t.DestBlendAlpha) || !ValidBlendOp(t.BlendOp) || !ValidBlendOp(t.BlendOpAlpha))
                return E_INVALIDARG;
        }
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !state) hr = S_FALSE;
    BlendImpl* created = nullptr;
    if (hr == S_OK) {
        created = new BlendImpl(self, *desc);
        *state = created;
    }
    if (desc) {
        const RenderTargetBlendDesc& t = desc->RenderTarget[0];
        self->Log("CreateBlendState(Enable=%s Src=%u Dest=%u Op=%u SrcAlpha=%u DestAlpha=%u OpAlpha=%u Mask=0x%x "
                  "A2C=%s Independent=%s) -> %s",
                  Yes(t.BlendEnable), static_cast<uint32_t>(t.SrcBlend), static_cast<uint32_t>(t.DestBlend),
                  static_cast<uint32_t>(t.BlendOp), static_cast<uint32_t>(t.SrcBlendAlpha),
                  static_cast<uint32_t>(t.DestBlendAlpha), static_cast<uint32_t>(t.BlendOpAlpha),
                  t.RenderTargetWriteMask, Yes(desc->AlphaToCoverageEnable), Yes(desc->IndependentBlendEnable),
                  Result(hr, created).c_str());
    } else {
        self->Log("CreateBlendState(null) -> %s", Result(hr, nullptr).c_str());
    }
    return hr;
}

HRESULT Device::CreateDepthStencilState(const DepthStencilDesc* desc, DepthStencilState** state)
{
    DeviceImpl* self = Impl(this);
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc) return E_INVALIDARG;
        if (desc->DepthWriteMask != DepthWriteMask::ZERO && desc->DepthWriteMask != DepthWriteMask::ALL)
            return E_INVALIDARG;
        if (desc->DepthEnable && !ValidComparison(desc->DepthFunc)) return E_INVALIDARG;
        if (desc->StencilEnable && (!ValidStencilFace(desc->FrontFace) || !ValidStencilFace(desc->BackFace)))
            return E_INVALIDARG;
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !state) hr = S_FALSE;
    DepthStencilImpl* created = nullptr;
    if (hr == S_OK) {
        created = new DepthStencilImpl(self, *desc);
        *state = created;
    }
    if (desc) {
        const DepthStencilOpDesc& f = desc->FrontFace;
        const DepthStencilOpDesc& b = desc->BackFace;
        self->Log("CreateDepthStencilState(Depth=%s Write=%u Func=%u Stencil=%s Read=0x%x Write=0x%x "
                  "Front=%u/%u/%u/%u Back=%u/%u/%u/%u) -> %s",
                  Yes(desc->DepthEnable), static_cast<uint32_t>(desc->DepthWriteMask),
                  static_cast<uint32_t>(desc->DepthFunc), Yes(desc->StencilEnable), desc->StencilReadMask,
                  desc->StencilWriteMask, static_cast<uint32_t>(f.StencilFailOp),
                  static_cast<uint32_t>(f.StencilDepthFailOp), static_cast<uint32_t>(f.StencilPassOp),
                  static_cast<uint32_t>(f.StencilFunc), static_cast<uint32_t>(b.StencilFailOp),
                  static_cast<uint32_t>(b.StencilDepthFailOp), static_cast<uint32_t>(b.StencilPassOp),
                  static_cast<uint32_t>(b.StencilFunc), Result(hr, created).c_str());
    } else {
        self->Log("CreateDepthStencilState(null) -> %s", Result(hr, nullptr).c_str());
    }
    return hr;
}

HRESULT Device::CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** state)
{
    DeviceImpl* self = Impl(this);
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc) return E_INVALIDARG;
        if (desc->FillMode != FillMode::WIREFRAME && desc->FillMode != FillMode::SOLID) return E_INVALIDARG;
        if (desc->CullMode < CullMode::NONE || desc->CullMode > CullMode::BACK) return E_INVALIDARG;
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !state) hr = S_FALSE;
    RasterizerImpl* created = nullptr;
    if (hr == S_OK) {
        created = new RasterizerImpl(self, *desc);
        *state = created;
    }
    if (desc)
        self->Log("CreateRasterizerState(Fill=%u Cull=%u FrontCCW=%s DepthClip=%s Scissor=%s) -> %s",
                  static_cast<uint32_t>(desc->FillMode), static_cast<uint32_t>(desc->CullMode),
                  Yes(desc->FrontCounterClockwise), Yes(desc->DepthClipEnable), Yes(desc->ScissorEnable),
                  Result(hr, created).c_str());
    else
        self->Log("CreateRasterizerState(null) -> %s", Result(hr, nullptr).c_str());
    return hr;
}

HRESULT Device::CreateSamplerState(const SamplerDesc* desc, SamplerState** state)
{
    DeviceImpl* self = Impl(this);
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc) return E_INVALIDARG;
        if (!ValidFilter(desc->Filter) || !ValidAddress(desc->AddressU) || !ValidAddress(desc->AddressV) ||
            !ValidAddress(desc->AddressW) || !ValidComparison(desc->ComparisonFunc) || desc->MaxAnisotropy > 16 ||
            desc->MinLOD != desc->MinLOD || desc->MaxLOD != desc->MaxLOD || desc->MipLODBias != desc->MipLODBias)
            return E_INVALIDARG;
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !state) hr = S_FALSE;
    SamplerImpl* created = nullptr;
    if (hr == S_OK) {
        created = new SamplerImpl(self, *desc);
        *state = created;
    }
    if (desc)
        self->Log("CreateSamplerState(Filter=0x%x Address=%u/%u/%u Bias=%g Aniso=%u LOD=%g..%g) -> %s",
                  static_cast<uint32_t>(desc->Filter), static_cast<uint32_t>(desc->AddressU),
                  static_cast<uint32_t>(desc->AddressV), static_cast<uint32_t>(desc->AddressW),
                  static_cast<double>(desc->MipLODBias), desc->MaxAnisotropy, static_cast<double>(desc->MinLOD),
                  static_cast<double>(desc->MaxLOD), Result(hr, created).c_str());
    else
        self->Log("CreateSamplerState(null) -> %s", Result(hr, nullptr).c_str());
    return hr;
}

HRESULT Device::CreateVertexShader(const void* bytecode, size_t length, VertexShader** shader)
{
    DeviceImpl* self = Impl(this);
    ShaderReflection r;
    HRESULT hr = self->Removed() ? DXGI_ERROR_DEVICE_REMOVED : ReflectShader(bytecode, length, &r);
    if (Succeeded(hr) && r.stage != ShaderStage::Vertex) hr = E_INVALIDARG;
    if (Succeeded(hr) && !shader) hr = S_FALSE;
    VertexShaderImpl* created = nullptr;
    if (hr == S_OK) {
        created = new VertexShaderImpl(self, std::move(r));
        *shader = created;
    }
    self->Log("CreateVertexShader(%zu bytes) -> %s", length, Result(hr, created).c_str());
    return hr;
}

HRESULT Device::CreatePixelShader(const void* bytecode, size_t length, PixelShader** shader)
{
    DeviceImpl* self = Impl(this);
    ShaderReflection r;
    HRESULT hr = self->Removed() ? DXGI_ERROR_DEVICE_REMOVED : ReflectShader(bytecode, length, &r);
    if (Succeeded(hr) && r.stage != ShaderStage::Pixel) hr = E_INVALIDARG;
    if (Succeeded(hr) && !shader) hr = S_FALSE;
    PixelShaderImpl* created = nullptr;
    if (hr == S_OK) {
        created = new PixelShaderImpl(self, std::move(r));
        *shader = created;
    }
    self->Log("CreatePixelShader(%zu bytes) -> %s", length, Result(hr, created).c_str());
    return hr;
}

namespace {
// A GLSL program's own #version line gives way to the backing's.
std::string WithoutVersion(const std::string& glsl)
{
    size_t at = glsl.find("#version");
    if (at == std::string::npos) return glsl;
    std::string out = glsl;
    size_t end = out.find('\n', at);
    out.replace(at, (end == std::string::npos ? out.size() : end) - at, "");
    return out;
}
}  // namespace

HRESULT SetProgramSource(VertexShader* shader, const std::string& glsl, const std::vector<std::string>& attributes)
{
    if (!shader) return E_INVALIDARG;
    auto* impl = static_cast<VertexShaderImpl*>(shader);
    DeviceImpl* device = impl->Owner();
    std::string source = WithoutVersion(glsl);
    HRESULT hr = device->Removed() ? DXGI_ERROR_DEVICE_REMOVED : device->backend->CheckProgramSource(true, source);
    if (hr == S_OK) {
        impl->glsl = std::move(source);
        impl->attributes = attributes;
    }
    device->Log("SetProgramSource(vs %u, %zu bytes) -> 0x%08x", shader->GetId(), glsl.size(), static_cast<uint32_t>(hr));
    return hr;
}

HRESULT SetProgramSource(PixelShader* shader, const std::string& glsl)
{
    if (!shader) return E_INVALIDARG;
    auto* impl = static_cast<PixelShaderImpl*>(shader);
    DeviceImpl* device = impl->Owner();
    std::string source = WithoutVersion(glsl);
    HRESULT hr = device->Removed() ? DXGI_ERROR_DEVICE_REMOVED : device->backend->CheckProgramSource(false, source);
    if (hr == S_OK) impl->glsl = std::move(source);
    device->Log("SetProgramSource(ps %u, %zu bytes) -> 0x%08x", shader->GetId(), glsl.size(), static_cast<uint32_t>(hr));
    return hr;
}

HRESULT Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* bytecode,
                                  size_t length, InputLayout** layout)
{
    DeviceImpl* self = Impl(this);
    std::vector<LayoutElement> resolved;
    auto check = [&]() -> HRESULT {
        if (self->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!elements || count == 0 || count > 32) return E_INVALIDARG;
        ShaderReflection r;
        if (Failed(ReflectShader(bytecode, length, &r)) || r.stage != ShaderStage::Vertex) return E_INVALIDARG;
        uint32_t slotEnd[kMaxVertexBuffers] = {};
        for (uint32_t i = 0; i < count; ++i) {
            const InputElementDesc& e = elements[i];
            const FormatInfo* info = GetFormatInfo(e.Format);
            if (!e.SemanticName || !info || !info->vertex || e.InputSlot >= kMaxVertexBuffers) return E_INVALIDARG;
            LayoutElement le;
            le.semantic = Upper(e.SemanticName);
            le.semanticIndex = e.SemanticIndex;
            le.format = e.Format;
            le.slot = e.InputSlot;
            le.offset = e.AlignedByteOffset == APPEND_ALIGNED_ELEMENT ? slotEnd[e.InputSlot] : e.AlignedByteOffset;
            slotEnd[e.InputSlot] = le.offset + info->bytes;
            for (const LayoutElement& other : resolved)
                if (other.semantic == le.semantic && other.semanticIndex == le.semanticIndex) return E_INVALIDARG;
            resolved.push_back(std::move(le));
        }
        // Every input the program declares must be fed, with a matching kind of number.
        for (const ShaderInput& in : r.inputs) {
            std::string name = Upper(in.semantic.c_str());
            if (in.systemValue != 0 || name.rfind("SV_", 0) == 0) continue;
            const LayoutElement* match = nullptr;
            for (const LayoutElement& e : resolved)
                if (e.semantic == name && e.semanticIndex == in.semanticIndex) match = &e;
            if (!match) return E_INVALIDARG;
            ComponentType fed = ElementComponentType(match->format);
            bool fedFloat = fed == ComponentType::Float32;
            bool wantFloat = in.componentType == ComponentType::Float32;
            if (fedFloat != wantFloat) return E_INVALIDARG;
        }
        return S_OK;
    };
    HRESULT hr = check();
    if (Succeeded(hr) && !layout) hr = S_FALSE;
    InputLayoutImpl* created = nullptr;
    if (hr == S_OK) {
        created = new InputLayoutImpl(self, std::move(resolved));
        *layout = created;
    }
    if (!self->Logging()) return hr;
    std::string list;
    for (uint32_t i = 0; elements && i < count && i < 32; ++i) {
        char item[96];
        std::snprintf(item, sizeof item, "%s%s%u:%s@%u/%u", i ? " " : "",
                      elements[i].SemanticName ? elements[i].SemanticName : "?", elements[i].SemanticIndex,
                      FormatName(elements[i].Format), elements[i].AlignedByteOffset, elements[i].InputSlot);
        list += item;
    }
    self->Log("CreateInputLayout([%s], %zu bytes) -> %s", list.c_str(), length, Result(hr, created).c_str());
    return hr;
}

HRESULT Device::CheckMultisampleQualityLevels(Format format, uint32_t sampleCount, uint32_t* qualityLevels)
{
    DeviceImpl* self = Impl(this);
    HRESULT hr = S_OK;
    if (!qualityLevels) {
        hr = E_INVALIDARG;
    } else {
        const FormatInfo* info = GetFormatInfo(format);
        if (!info) {
            hr = E_INVALIDARG;
            *qualityLevels = 0;
        } else if (sampleCount == 1) {
            *qualityLevels = 1;
        } else if (sampleCount == 0 || sampleCount > 32 || (sampleCount & (sampleCount - 1)) || info->block) {
            *qualityLevels = 0;
        } else {
            *qualityLevels = self->backend->MultisampleLevels(format, sampleCount);
        }
    }
    self->Log("CheckMultisampleQualityLevels(%s, %u) -> %u", FormatName(format), sampleCount,
              qualityLevels ? *qualityLevels : 0);
    return hr;
}

HRESULT Device::CheckFormatSupport(Format format, uint32_t* support)
{
    DeviceImpl* self = Impl(this);
    HRESULT hr = S_OK;
    if (!support) {
        hr = E_INVALIDARG;
    } else if (!GetFormatInfo(format)) {
        *support = 0;
        hr = E_FAIL;
    } else {
        *support = self->backend->FormatSupport(format);
    }
    self->Log("CheckFormatSupport(%s) -> 0x%x", FormatName(format), support ? *support : 0);
    return hr;
}

FeatureLevel Device::GetFeatureLevel() const { return static_cast<const DeviceImpl*>(this)->featureLevel; }

HRESULT Device::GetDeviceRemovedReason() const { return static_cast<const DeviceImpl*>(this)->removedReason; }

void Device::GetImmediateContext(Context** context)
{
    if (!context) return;
    DeviceImpl* self = Impl(this);
    self->context.AddRef();
    *context = &self->context;
}

// ---------------------------------------------------------------- adapter, output, factory

namespace detail {
namespace {

class OutputImpl final : public Output {
public:
    OutputImpl(const Rect& rect, double refresh, bool timed) : m_refresh(refresh), m_timed(timed)
    {
        m_desc.DesktopCoordinates = rect;
        const char* name = "Output0";
        for (int i = 0; name[i]; ++i) m_desc.DeviceName[i] = static_cast<char16_t>(name[i]);
    }
    OutputDesc m_desc;
    double m_refresh;
    bool m_timed;
};

class FactoryImpl final : public Factory {
public:
    explicit FactoryImpl(DeviceImpl* device) : m_owner(device) { m_owner->AddRef(); }
    ~FactoryImpl() override { m_owner->Release(); }
    DeviceImpl* m_owner;
};

class AdapterImpl final : public Adapter {
public:
    explicit AdapterImpl(DeviceImpl* device) : m_owner(device) { m_owner->AddRef(); }
    ~AdapterImpl() override { m_owner->Release(); }
    DeviceImpl* m_owner;
};

}  // namespace

Output* MakeOutput(DeviceImpl* device)
{
    return new OutputImpl(device->backend->OutputRect(), device->backend->RefreshRate(),
                          !device->backend->Recording());
}

}  // namespace detail

HRESULT Device::GetAdapter(Adapter** adapter)
{
    if (!adapter) return E_INVALIDARG;
    *adapter = new AdapterImpl(Impl(this));
    return S_OK;
}

HRESULT Adapter::GetDesc(AdapterDesc* desc) const
{
    if (!desc) return E_INVALIDARG;
    static_cast<const AdapterImpl*>(this)->m_owner->backend->DescribeAdapter(desc);
    return S_OK;
}

HRESULT Adapter::EnumOutputs(uint32_t index, Output** output)
{
    if (!output) return E_INVALIDARG;
    *output = nullptr;
    if (index != 0) return DXGI_ERROR_NOT_FOUND;
    *output = MakeOutput(static_cast<AdapterImpl*>(this)->m_owner);
    return S_OK;
}

HRESULT Adapter::GetParent(Factory** factory)
{
    if (!factory) return E_INVALIDARG;
    *factory = new FactoryImpl(static_cast<AdapterImpl*>(this)->m_owner);
    return S_OK;
}

HRESULT Output::GetDesc(OutputDesc* desc) const
{
    if (!desc) return E_INVALIDARG;
    *desc = static_cast<const OutputImpl*>(this)->m_desc;
    return S_OK;
}

HRESULT Output::WaitForVBlank()
{
    const auto* self = static_cast<const OutputImpl*>(this);
    if (!self->m_timed) return S_OK;
    using Clock = std::chrono::steady_clock;
    double refresh = self->m_refresh > 1.0 ? self->m_refresh : 60.0;
    auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 / refresh));
    auto now = Clock::now().time_since_epoch();
    auto next = (now / period + 1) * period;
    std::this_thread::sleep_until(Clock::time_point(next));
    return S_OK;
}

HRESULT Factory::MakeWindowAssociation(void* window, uint32_t flags)
{
    static_cast<FactoryImpl*>(this)->m_owner->Log("MakeWindowAssociation(%s, 0x%x)", window ? "window" : "null",
                                                  flags);
    return S_OK;
}

// ---------------------------------------------------------------- device creation

namespace {

BackingConfig& Config()
{
    static BackingConfig config;
    return config;
}

}  // namespace

void SetBackingConfig(const BackingConfig& config) { Config() = config; }
BackingConfig GetBackingConfig() { return Config(); }

void FailNextPresent(HRESULT result) { PendingFaults().present = result; }
void FailNextSetFullscreenState(HRESULT result) { PendingFaults().setFullscreen = result; }
void FailNextCreateSwapChain(HRESULT result) { PendingFaults().createSwapChain = result; }
void FailNextResizeBuffers(HRESULT result) { PendingFaults().resizeBuffers = result; }

HRESULT CreateDevice(DriverType driverType, uint32_t flags, const FeatureLevel* levels, uint32_t levelCount,
                     Device** device, FeatureLevel* featureLevel, Context** context)
{
    static const FeatureLevel kDefaultLevels[] = {FeatureLevel::LEVEL_11_0, FeatureLevel::LEVEL_10_1,
                                                  FeatureLevel::LEVEL_10_0, FeatureLevel::LEVEL_9_3,
                                                  FeatureLevel::LEVEL_9_2,  FeatureLevel::LEVEL_9_1};
    if (!levels) {
        levels = kDefaultLevels;
        levelCount = 6;
    }
    if (levelCount == 0) return E_INVALIDARG;
    const BackingConfig config = Config();
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (driverType != DriverType::HARDWARE && driverType != DriverType::WARP && driverType != DriverType::UNKNOWN)
        return E_INVALIDARG;
    if (config.backing == Backing::Recording) {
        if (config.failingDriverTypes & (1u << static_cast<uint32_t>(driverType))) return E_FAIL;
        if (config.refuseLevel11_1)
            for (uint32_t i = 0; i < levelCount; ++i)
                if (levels[i] == FeatureLevel::LEVEL_11_1) return E_INVALIDARG;
    }
    std::unique_ptr<Backend> backend =
        config.backing == Backing::Recording ? MakeRecordingBackend(config) : MakeThreadedBackend(MakeGLBackend());
    HRESULT hr = backend->Init();
    if (Failed(hr)) return hr;
    FeatureLevel chosen{};
    bool found = false;
    for (uint32_t i = 0; i < levelCount && !found; ++i) {
        if (static_cast<uint32_t>(levels[i]) <= static_cast<uint32_t>(backend->MaxFeatureLevel())) {
            chosen = levels[i];
            found = true;
        }
    }
    if (!found) return E_FAIL;
    if (featureLevel) *featureLevel = chosen;
    if (!device && !context) return S_FALSE;
    auto* created = new DeviceImpl(std::move(backend), chosen, config.record);
    created->Log("CreateDevice(driver=%u, flags=0x%x) -> level 0x%x", static_cast<uint32_t>(driverType), flags,
                 static_cast<uint32_t>(chosen));
    if (context) {
        created->context.AddRef();
        *context = &created->context;
    }
    if (device)
        *device = created;
    else
        created->Release();
    return S_OK;
}

double RenderThreadSeconds(Device* device) { return device ? Impl(device)->backend->ThreadSeconds() : 0.0; }

namespace detail {

ConstantBytes ConstantsOf(const PipelineState& s, bool pixel, uint32_t slot)
{
    if (slot >= kMaxConstantBuffers) return {};
    if (s.constantCopies) {
        const uint32_t at = (pixel ? kMaxConstantBuffers : 0) + slot;
        return {s.constantCopies->data[at], s.constantCopies->size[at]};
    }
    const BufferImpl* b = (pixel ? s.psConstants : s.vsConstants)[slot];
    if (!b || !b->hasCpu) return {};
    return {b->cpu.data(), b->cpu.size()};
}

}  // namespace detail

}  // namespace d3d11
