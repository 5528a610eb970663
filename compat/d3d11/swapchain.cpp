// Swap chains: the back buffer is an ordinary render-target texture of the
// device; presenting hands it to the backing, which shows it in the window.
#include "compat/d3d11/internal.h"

namespace d3d11 {

using namespace detail;

namespace detail {

Output* MakeOutput(DeviceImpl* device);

SwapChainImpl::SwapChainImpl(DeviceImpl* d, const SwapChainDesc& sd) : device(d), desc(sd)
{
    device->AddRef();
}

SwapChainImpl::~SwapChainImpl()
{
    if (backBuffer) backBuffer->Release();
    device->backend->DetachWindow(desc.OutputWindow);
    device->Release();
}

HRESULT SwapChainImpl::CreateBackBuffer()
{
    Texture2DDesc t;
    t.Width = desc.BufferDesc.Width;
    t.Height = desc.BufferDesc.Height;
    t.Format = desc.BufferDesc.Format;
    t.BindFlags = BIND_RENDER_TARGET | ((desc.BufferUsage & USAGE_SHADER_INPUT) ? BIND_SHADER_RESOURCE : 0);
    TextureImpl* created = nullptr;
    HRESULT hr = device->MakeTexture(t, nullptr, &created);
    if (Failed(hr)) return hr;
    created->backBuffer = true;
    backBuffer = created;
    return S_OK;
}

namespace {

bool SwapFormat(Format f)
{
    return f == Format::B8G8R8A8_UNORM || f == Format::R8G8B8A8_UNORM || f == Format::R16G16B16A16_FLOAT;
}

// References held on an object (the swap chain's own included).
uint32_t RefCount(Object* o)
{
    o->AddRef();
    return o->Release();
}

}  // namespace

}  // namespace detail

HRESULT Factory::CreateSwapChain(Device* device, const SwapChainDesc* desc, SwapChain** swapChain)
{
    if (!device) return E_INVALIDARG;
    DeviceImpl* dev = Impl(device);
    HRESULT fault = TakeFault(PendingFaults().createSwapChain);
    SwapChainImpl* created = nullptr;
    auto make = [&]() -> HRESULT {
        if (dev->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (!desc || !swapChain) return E_INVALIDARG;
        *swapChain = nullptr;
        SwapChainDesc d = *desc;
        if (d.BufferCount < 1 || d.BufferCount > 16 || !SwapFormat(d.BufferDesc.Format) || d.SampleDesc.Count != 1 ||
            !(d.BufferUsage & USAGE_RENDER_TARGET_OUTPUT))
            return E_INVALIDARG;
        if (Failed(fault)) return fault;
        HRESULT hr = dev->backend->AttachWindow(d.OutputWindow);
        if (Failed(hr)) return hr;
        if (d.BufferDesc.Width == 0 || d.BufferDesc.Height == 0) {
            uint32_t w = 0, h = 0;
            dev->backend->WindowSize(d.OutputWindow, &w, &h);
            if (d.BufferDesc.Width == 0) d.BufferDesc.Width = w;
            if (d.BufferDesc.Height == 0) d.BufferDesc.Height = h;
        }
        if (d.BufferDesc.Width == 0 || d.BufferDesc.Height == 0) {
            dev->backend->DetachWindow(d.OutputWindow);
            return E_INVALIDARG;
        }
        auto* sc = new SwapChainImpl(dev, d);
        hr = sc->CreateBackBuffer();
        if (Failed(hr)) {
            sc->Release();
            return hr;
        }
        HRESULT status = fault;
        if (!d.Windowed) {
            // Exclusive full screen refused (occluded): the chain starts windowed.
            HRESULT fs = status == DXGI_STATUS_OCCLUDED ? status : dev->backend->SetFullscreen(d.OutputWindow, true);
            sc->fullscreen = Succeeded(fs) && fs != DXGI_STATUS_OCCLUDED;
            if (!sc->fullscreen) status = DXGI_STATUS_OCCLUDED;
            sc->desc.Windowed = !sc->fullscreen;
        }
        created = sc;
        *swapChain = sc;
        return status;
    };
    HRESULT hr = make();
    if (desc)
        dev->Log("CreateSwapChain(%ux%u Format=%s Buffers=%u Windowed=%s Flags=0x%x) -> #%u 0x%08x",
                 desc->BufferDesc.Width, desc->BufferDesc.Height, FormatName(desc->BufferDesc.Format),
                 desc->BufferCount, desc->Windowed ? "1" : "0", desc->Flags,
                 created ? created->backBuffer->GetId() : 0u, static_cast<uint32_t>(hr));
    return hr;
}

HRESULT SwapChain::GetBuffer(uint32_t index, Texture2D** buffer)
{
    auto* self = static_cast<SwapChainImpl*>(this);
    if (!buffer) return E_INVALIDARG;
    *buffer = nullptr;
    if (index != 0) return DXGI_ERROR_INVALID_CALL;
    self->backBuffer->AddRef();
    *buffer = self->backBuffer;
    self->device->Log("GetBuffer(0) -> #%u", self->backBuffer->GetId());
    return S_OK;
}

HRESULT SwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    auto* self = static_cast<SwapChainImpl*>(this);
    DeviceImpl* dev = self->device;
    HRESULT hr;
    if (syncInterval > 4) {
        hr = DXGI_ERROR_INVALID_CALL;
    } else if (dev->Removed()) {
        hr = DXGI_ERROR_DEVICE_REMOVED;
    } else if (HRESULT fault = TakeFault(PendingFaults().present); fault != S_OK) {
        if (IsRemovingResult(fault)) dev->removedReason = fault;
        hr = fault;
    } else if (flags & 1) {  // test only
        hr = S_OK;
    } else {
        hr = dev->backend->Present(self->desc.OutputWindow, *self->backBuffer, syncInterval);
    }
    dev->Log("Present(%u, %u) -> 0x%08x", syncInterval, flags, static_cast<uint32_t>(hr));
    return hr;
}

HRESULT SwapChain::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t flags)
{
    auto* self = static_cast<SwapChainImpl*>(this);
    DeviceImpl* dev = self->device;
    auto resize = [&]() -> HRESULT {
        if (dev->Removed()) return DXGI_ERROR_DEVICE_REMOVED;
        if (HRESULT fault = TakeFault(PendingFaults().resizeBuffers); fault != S_OK) {
            if (IsRemovingResult(fault)) dev->removedReason = fault;
            return fault;
        }
        if (bufferCount > 16 || (format != Format::UNKNOWN && !SwapFormat(format))) return E_INVALIDARG;
        if (RefCount(self->backBuffer) > 1) return DXGI_ERROR_INVALID_CALL;
        if (width == 0 || height == 0) {
            uint32_t w = 0, h = 0;
            dev->backend->WindowSize(self->desc.OutputWindow, &w, &h);
            if (width == 0) width = w ? w : self->desc.BufferDesc.Width;
            if (height == 0) height = h ? h : self->desc.BufferDesc.Height;
        }
        SwapChainDesc old = self->desc;
        if (bufferCount) self->desc.BufferCount = bufferCount;
        if (format != Format::UNKNOWN) self->desc.BufferDesc.Format = format;
        self->desc.BufferDesc.Width = width;
        self->desc.BufferDesc.Height = height;
        self->desc.Flags = flags;
        TextureImpl* previous = self->backBuffer;
        self->backBuffer = nullptr;
        HRESULT hr = self->CreateBackBuffer();
        if (Failed(hr)) {
            self->desc = old;
            self->backBuffer = previous;
            return hr;
        }
        previous->Release();
        return S_OK;
    };
    HRESULT hr = resize();
    dev->Log("ResizeBuffers(%u, %u, %u, %s, 0x%x) -> 0x%08x", bufferCount, width, height, FormatName(format), flags,
             static_cast<uint32_t>(hr));
    return hr;
}

HRESULT SwapChain::SetFullscreenState(bool fullscreen, Output* target)
{
    auto* self = static_cast<SwapChainImpl*>(this);
    DeviceImpl* dev = self->device;
    HRESULT hr = S_OK;
    if (dev->Removed()) {
        hr = DXGI_ERROR_DEVICE_REMOVED;
    } else if (HRESULT fault = fullscreen ? TakeFault(PendingFaults().setFullscreen) : S_OK; fault != S_OK) {
        hr = fault;
    } else {
        hr = dev->backend->SetFullscreen(self->desc.OutputWindow, fullscreen);
        if (Succeeded(hr)) {
            self->fullscreen = fullscreen;
            self->desc.Windowed = !fullscreen;
        }
    }
    dev->Log("SetFullscreenState(%u) -> 0x%08x", fullscreen ? 1u : 0u, static_cast<uint32_t>(hr));
    return hr;
}

HRESULT SwapChain::GetFullscreenState(bool* fullscreen, Output** target)
{
    auto* self = static_cast<SwapChainImpl*>(this);
    if (fullscreen) *fullscreen = self->fullscreen;
    if (target) *target = self->fullscreen ? MakeOutput(self->device) : nullptr;
    return S_OK;
}

HRESULT SwapChain::GetDesc(SwapChainDesc* desc) const
{
    if (!desc) return E_INVALIDARG;
    *desc = static_cast<const SwapChainImpl*>(this)->desc;
    return S_OK;
}

HRESULT SwapChain::GetContainingOutput(Output** output)
{
    if (!output) return E_INVALIDARG;
    *output = MakeOutput(static_cast<SwapChainImpl*>(this)->device);
    return S_OK;
}

}  // namespace d3d11
