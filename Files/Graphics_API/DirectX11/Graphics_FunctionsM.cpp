// Moving pixels between GPU textures and memory: texture and frame-target
// read-back, pixel and depth upload, surface-to-surface copies, and whether a
// surface format can be rendered to. Every operation flushes the batch first,
// so that what is read includes everything drawn before.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kFile = "Files/Graphics_API/DirectX11/Graphics_FunctionsM";

// The part of a rectangle that lies on a texture: its start and size.
struct Clip {
    int32_t x, y, width, height;
};

// False when nothing is left, or when the rectangle is larger than any
// texture can be (its byte size would not be a sane block).
bool ClipToTexture(const GPUTexture* t, int32_t x, int32_t y, int32_t w, int32_t h, Clip* out)
{
    const int64_t max = Graphics::GetMaxTextureSize();
    if (w <= 0 || h <= 0 || w > max || h > max) return false;
    out->x = std::max(x, 0);
    out->y = std::max(y, 0);
    const int64_t cw = std::min<int64_t>(x < 0 ? int64_t(w) + x : w, int64_t(t->width) - out->x);
    const int64_t ch = std::min<int64_t>(y < 0 ? int64_t(h) + y : h, int64_t(t->height) - out->y);
    if (cw <= 0 || ch <= 0) return false;
    out->width = int32_t(cw);
    out->height = int32_t(ch);
    return true;
}

d3d11::Texture2D* CreateStaging(int32_t w, int32_t h, d3d11::Format format, uint32_t access)
{
    d3d11::Texture2DDesc d;
    d.Width = uint32_t(w);
    d.Height = uint32_t(h);
    d.MipLevels = 1;
    d.ArraySize = 1;
    d.Format = format;
    d.SampleDesc.Count = 1;
    d.Usage = d3d11::Usage::STAGING;
    d.BindFlags = 0;
    d.CPUAccessFlags = access;
    d3d11::Texture2D* staging = nullptr;
    const d3d11::HRESULT hr = g_Display.device->CreateTexture2D(&d, nullptr, &staging);
    Graphics::CheckHResult(hr, "GR_D3D_Device->CreateTexture2D", kFile, __LINE__);
    return d3d11::Failed(hr) ? nullptr : staging;
}

// The texture's GPU copy, made when missing; null without one.
d3d11::Texture2D* ReadyTexture(GPUTexture* t)
{
    if (!t || !g_Display.device) return nullptr;
    Graphics::EnsureTexture(t, true, -1, nullptr, 0, 0);
    return t->resources ? t->resources->texture : nullptr;
}

}  // namespace

uint8_t* Graphics::ReadTexturePixels(GPUTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Flush();
    Clip c;
    if (!t || !ClipToTexture(t, x, y, w, h, &c)) return nullptr;
    d3d11::Texture2D* texture = ReadyTexture(t);
    if (!texture) return nullptr;
    const d3d11::Format format = t->resources->desc.Format;
    const uint32_t bpp = BytesPerPixel(t->format);
    // Block-compressed textures have no per-pixel layout to read into.
    if (d3d11::RowPitch(format, 1) != bpp) return nullptr;
    d3d11::Texture2D* staging = CreateStaging(w, h, format, d3d11::CPU_ACCESS_READ);
    if (!staging) return nullptr;
    d3d11::Box box;
    box.left = uint32_t(c.x), box.top = uint32_t(c.y);
    box.right = uint32_t(c.x + c.width), box.bottom = uint32_t(c.y + c.height);
    g_Display.context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, &box);
    d3d11::MappedSubresource mapped;
    const d3d11::HRESULT hr = g_Display.context->Map(staging, 0, d3d11::MapType::READ, 0, &mapped);
    CheckHResult(hr, "GR_D3D_Context->Map", kFile, __LINE__);
    if (d3d11::Failed(hr)) {
        staging->Release();
        return nullptr;
    }
    const size_t rowBytes = size_t(w) * bpp;
    auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(rowBytes) * uint64_t(h), __FILE__, __LINE__, true));
    const int32_t dy = y < 0 ? -y : 0, dx = x < 0 ? -x : 0;
    for (int32_t row = 0; row < c.height; ++row)
        std::memcpy(block + size_t(row + dy) * rowBytes + size_t(dx) * bpp,
                    static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch, size_t(c.width) * bpp);
    g_Display.context->Unmap(staging, 0);
    staging->Release();
    return block;
}

uint8_t* Graphics::ReadTextureRect(GPUTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return ReadTexturePixels(t, x, y, w, h);
}

uint8_t* Graphics::CaptureBackBuffer(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* outFormat)
{
    Flush();
    GPUTexture* target = GetFrameTarget();
    if (outFormat) *outFormat = target ? target->format : 0;
    return ReadTexturePixels(target, x, y, w, h);
}

bool Graphics::GetBackBufferPixel(int32_t x, int32_t y, RValue* out)
{
    uint32_t format = 0;
    uint8_t* pixel = CaptureBackBuffer(x, y, 1, 1, &format);
    if (!pixel) {
        RValue_InitReal(out, 0.0);
        return false;
    }
    Graphics_PixelToValue(out, pixel, format);
    if (RValue_Kind(out) == VALUE_REAL) out->real = double(uint32_t(int64_t(out->real)));
    MemoryManager_Free(pixel);
    return true;
}

void Graphics::WriteTexturePixels(const void* pixels, GPUTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Flush();
    Clip c;
    if (!pixels || !t || !ClipToTexture(t, x, y, w, h, &c)) return;
    d3d11::Texture2D* texture = ReadyTexture(t);
    if (!texture) return;
    const uint32_t bpp = BytesPerPixel(t->format);
    const auto* src = static_cast<const uint8_t*>(pixels);
    if (c.x == x && c.y == y && c.width == w && c.height == h) {
        d3d11::Box box;
        box.left = uint32_t(x), box.top = uint32_t(y), box.right = uint32_t(x + w), box.bottom = uint32_t(y + h);
        g_Display.context->UpdateSubresource(texture, 0, &box, src, uint32_t(w) * bpp, 0);
        return;
    }
    for (int32_t row = c.y; row < c.y + c.height; ++row) {
        d3d11::Box box;
        box.left = uint32_t(c.x), box.top = uint32_t(row), box.right = uint32_t(c.x + c.width), box.bottom = uint32_t(row + 1);
        const uint8_t* from = src + (size_t(row - y) * size_t(w) + size_t(c.x - x)) * bpp;
        g_Display.context->UpdateSubresource(texture, 0, &box, from, uint32_t(c.width) * bpp, 0);
    }
}

namespace {

// A staging copy of a whole depth texture, mapped: the caller unmaps and
// releases it. Null (and nothing to release) when it cannot be made.
d3d11::Texture2D* MapDepthCopy(GPUTexture* t, uint32_t access, d3d11::MapType type, d3d11::MappedSubresource* mapped)
{
    d3d11::Texture2D* texture = ReadyTexture(t);
    if (!texture || t->width <= 0 || t->height <= 0) return nullptr;
    d3d11::Texture2D* staging = CreateStaging(t->width, t->height, d3d11::Format::R24G8_TYPELESS, access);
    if (!staging) return nullptr;
    // The copy starts as the depth texture, so that an upload writes back the
    // stencil bits the texture had.
    g_Display.context->CopyResource(staging, texture);
    const d3d11::HRESULT hr = g_Display.context->Map(staging, 0, type, 0, mapped);
    Graphics::CheckHResult(hr, "GR_D3D_Context->Map", kFile, __LINE__);
    if (d3d11::Failed(hr)) {
        staging->Release();
        return nullptr;
    }
    return staging;
}

}  // namespace

float* Graphics::ReadDepthPixels(GPUTexture* t)
{
    if (!t || t->sampleCount > 1) return nullptr;
    Flush();
    d3d11::MappedSubresource mapped;
    d3d11::Texture2D* staging = MapDepthCopy(t, d3d11::CPU_ACCESS_READ, d3d11::MapType::READ, &mapped);
    if (!staging) return nullptr;
    const size_t count = size_t(t->width) * size_t(t->height);
    auto* out = static_cast<float*>(MemoryManager_Allocate(count * sizeof(float), __FILE__, __LINE__, false));
    for (int32_t y = 0; y < t->height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch;
        for (int32_t x = 0; x < t->width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + size_t(x) * 4, 4);
            out[size_t(y) * t->width + x] = float((word & 0xFFFFFFu) / 16777215.0);
        }
    }
    g_Display.context->Unmap(staging, 0);
    staging->Release();
    return out;
}

bool Graphics::WriteDepthPixels(const float* values, GPUTexture* t)
{
    if (!values || !t || g_Display.featureLevel < 0xA100 || t->sampleCount > 1) return false;
    Flush();
    d3d11::MappedSubresource mapped;
    d3d11::Texture2D* staging = MapDepthCopy(t, d3d11::CPU_ACCESS_READ | d3d11::CPU_ACCESS_WRITE,
                                             d3d11::MapType::READ_WRITE, &mapped);
    if (!staging) return false;
    for (int32_t y = 0; y < t->height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch;
        for (int32_t x = 0; x < t->width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + size_t(x) * 4, 4);
            const float v = std::clamp(values[size_t(y) * t->width + x], 0.0f, 1.0f);
            word = (word & 0xFF000000u) | uint32_t(std::trunc(double(v) * 16777215.0));
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
    g_Display.context->Unmap(staging, 0);
    g_Display.context->CopyResource(t->resources->texture, staging);
    staging->Release();
    return true;
}

void Graphics::CopySurfaceRegion(GPUTexture* destination, int32_t x, int32_t y, GPUTexture* source, int32_t sx,
                                 int32_t sy, int32_t w, int32_t h)
{
    if (!destination || !source || source->width <= 0 || source->height <= 0) return;
    Flush();
    float saved[5][16];
    for (int32_t m = 0; m < 5; ++m) GetMatrix(m, saved[m]);
    int32_t vp[4], sc[4];
    GetDeviceViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
    GetScissorRect(&sc[0], &sc[1], &sc[2], &sc[3]);
    SetView2D(0.0f, 0.0f, float(destination->width), float(destination->height), 0.0f);
    const float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
    const float u0 = float(sx) / float(source->width), v0 = float(sy) / float(source->height);
    const float u1 = float(sx + w) / float(source->width), v1 = float(sy + h) / float(source->height);
    const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Texture_WriteQuadAt(source, corners, u0, v0, u1, v1, colours, 0.0f);
    Flush();
    float* slots[5];
    for (int32_t m = 0; m < 5; ++m) {
        slots[m] = GetMatrixSlot(m);
        if (slots[m]) std::memcpy(slots[m], saved[m], sizeof saved[m]);
    }
    SetMatrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
    SetMatrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
    SetMatrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
    ApplyViewport(vp[0], vp[1], vp[2], vp[3]);
    SetScissorRect(sc[0], sc[1], sc[2], sc[3]);
}

bool Graphics::CheckSurfaceFormat(uint32_t format)
{
    if (DeviceExists()) {
        uint32_t support = 0;
        if (d3d11::Failed(g_Display.device->CheckFormatSupport(GetDXGIFormat(format), &support))) return false;
        const uint32_t need = d3d11::FORMAT_SUPPORT_TEXTURE2D | d3d11::FORMAT_SUPPORT_SHADER_SAMPLE |
                              d3d11::FORMAT_SUPPORT_RENDER_TARGET | d3d11::FORMAT_SUPPORT_BLENDABLE;
        return (support & need) == need;
    }
    switch (format) {
    case 6: case 9: case 10: case 12: case 13: case 14: case 15: return true;
    default: return false;
    }
}
