// GPU textures: the record, its lazily made Direct3D resources (with
// box-filtered mips and multisampled targets), stage binding, the render-target
// levels, the white texture and the frame target.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/ScriptError.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Run/GameWindow.h"
#include "Files/Runner/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kFile = "Files/Graphics_API/DirectX11/TexturesM";

// The texture debug line of an upload or a release ("unpacked" / "flushed"):
// with the debug level set, a texture of a group names it; one of no group
// shows only from level 2 on.
void TextureDebugLine(const GPUTexture* t, const char* what)
{
    const int32_t level = TextureLoadManager::Get().debugMessageLevel;
    if (level == 0 || t->textureId == -1) return;
    if (const TextureGroup* group = TextureGroup_FindForTexture(t->textureId))
        DebugConsole().Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                              group->name != nullptr ? group->name : "", t->textureId, t->width, t->height);
    else if (level > 1)
        DebugConsole().Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, t->textureId,
                              t->width, t->height);
}

struct RenderTargetLevel {
    GPUTexture* slots[5] = {};  // colour 0..3, depth
};

struct TextureState {
    GPUTexture* all = nullptr;
    int32_t maxSize = 2048;
    GPUTexture* stages[8] = {};
    GPUTexture* white = nullptr;
    GPUTexture* frameTarget = nullptr;
    GPUTexture* frameDepth = nullptr;  // the frame target's depth-stencil
    RenderTargetLevel levels[8];
    int32_t level = 0;
    uint32_t swaps = 0;
};
TextureState g_tx;

template <typename T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

bool BlockFormat(uint32_t format) { return (format >= 1 && format <= 5) || format == 16; }

// Row pitch of level data: 8 bytes per 4 x 4 block for BC1, 16 for the others.
uint32_t BlockRowPitch(uint32_t format, int32_t width)
{
    const uint32_t blocks = uint32_t(width + 3) / 4;
    return blocks * (format == 1 || format == 2 ? 8u : 16u);
}

// Bytes per pixel for pitches, from the DXGI format.
uint32_t PitchBytes(d3d11::Format f)
{
    using d3d11::Format;
    switch (f) {
    case Format::R32G32B32A32_FLOAT: return 16;
    case Format::R16G16B16A16_FLOAT: return 8;
    case Format::R8G8B8A8_UNORM:
    case Format::R32_FLOAT:
    case Format::R24G8_TYPELESS: return 4;
    case Format::R8G8_UNORM:
    case Format::B4G4R4A4_UNORM:
    case Format::R16_FLOAT: return 2;
    default: return 1;
    }
}

// Bytes of one level's data: rows of 4 x 4 blocks for the block formats.
uint64_t LevelBytes(uint32_t format, uint32_t bpp, int32_t width, int32_t height)
{
    if (BlockFormat(format)) return uint64_t(BlockRowPitch(format, width)) * uint64_t((height + 3) / 4);
    return uint64_t(bpp) * uint64_t(width) * uint64_t(height);
}

void Unlink(GPUTexture* texture)
{
    for (GPUTexture** p = &g_tx.all; *p; p = &(*p)->next) {
        if (*p == texture) {
            *p = texture->next;
            return;
        }
    }
}

void RemoveFromTargets(GPUTexture* texture)
{
    for (int32_t l = 0; l <= g_tx.level; ++l)
        for (GPUTexture*& s : g_tx.levels[l].slots)
            if (s == texture) s = nullptr;
}

void UploadLevel(d3d11::Texture2D* texture, uint32_t level, int32_t width, int32_t height, const void* data,
                 uint32_t pitch)
{
    d3d11::Box box;
    box.right = uint32_t(width);
    box.bottom = uint32_t(height);
    g_Display.context->UpdateSubresource(texture, level, &box, data, pitch, 0);
}

uint32_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t r = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        r |= (sum / 4) << shift;
    }
    return r;
}

uint32_t Average2(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
        r |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return r;
}

}  // namespace

void Texture_BoxFilterLevel(const uint32_t* src, int32_t width, int32_t height, uint32_t* dst)
{
    const int32_t w = std::max(1, width / 2), h = std::max(1, height / 2);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (width == 1 || height == 1) {
                const int32_t i = width == 1 ? (2 * y) * width : 2 * x;
                const int32_t j = width == 1 ? std::min(2 * y + 1, height - 1) * width : std::min(2 * x + 1, width - 1);
                dst[y * w + x] = Average2(src[i], src[j]);
            } else {
                const uint32_t* r0 = src + (2 * y) * width + 2 * x;
                const uint32_t* r1 = r0 + width;
                dst[y * w + x] = Average(r0[0], r0[1], r1[0], r1[1]);
            }
        }
    }
}

// ---------------------------------------------------------------- formats and limits

d3d11::Format Graphics::GetDXGIFormat(uint32_t format)
{
    using d3d11::Format;
    switch (format) {
    case 1:
    case 2: return Format::BC1_UNORM;
    case 3:
    case 4: return Format::BC2_UNORM;
    case 5: return Format::BC3_UNORM;
    case 6: return Format::R8G8B8A8_UNORM;
    case 8: return Format::R24G8_TYPELESS;
    case 9: return Format::R16_FLOAT;
    case 10: return Format::R32_FLOAT;
    case 11: return Format::B4G4R4A4_UNORM;
    case 12: return Format::R8_UNORM;
    case 13: return Format::R8G8_UNORM;
    case 14: return Format::R16G16B16A16_FLOAT;
    case 15: return Format::R32G32B32A32_FLOAT;
    case 16: return Format::BC7_UNORM;
    default: return Format::UNKNOWN;
    }
}

uint32_t Graphics::BytesPerPixel(uint32_t format)
{
    switch (format) {
    case 6:
    case 8:
    case 10: return 4;
    case 9:
    case 11:
    case 13: return 2;
    case 14: return 8;
    case 15: return 16;
    default: return 1;
    }
}

void Graphics::UpdateMaxTextureSize()
{
    switch (g_Display.featureLevel) {
    case 0x9300: g_tx.maxSize = 4096; break;
    case 0xA000:
    case 0xA100: g_tx.maxSize = 8192; break;
    case 0xB000:
    case 0xB100: g_tx.maxSize = 16384; break;
    default: g_tx.maxSize = 2048; break;
    }
}

int32_t Graphics::GetMaxTextureSize() { return g_tx.maxSize; }
uint32_t Graphics::GetTextureSwapCount() { return g_tx.swaps; }
GPUTexture* Graphics::AllTextures() { return g_tx.all; }
GPUTexture* Graphics::GetWhiteTexture() { return g_tx.white; }
GPUTexture* Graphics::GetFrameTarget() { return g_tx.frameTarget; }
GPUTexture* Graphics::GetStageTexture(int32_t stage) { return stage >= 0 && stage < 8 ? g_tx.stages[stage] : nullptr; }
int32_t Graphics::GetRenderTargetLevel() { return g_tx.level; }
GPUTexture* Graphics::GetRenderTargetSlot(int32_t level, int32_t slot)
{
    if (level < 0 || level > 7 || slot < 0 || slot > 4) return nullptr;
    return g_tx.levels[level].slots[slot];
}

// Loading hints this renderer has no use for.
void Graphics::PrefetchTexture(GPUTexture* /*texture*/) {}
void Graphics::SetTexturePriority(GPUTexture* /*texture*/, int32_t /*priority*/) {}

// ---------------------------------------------------------------- records

GPUTexture* Graphics::CreateTexture(int32_t width, int32_t height, int32_t mipCount, uint32_t creationFlags,
                                    uint32_t format)
{
    auto* t = new GPUTexture;
    t->next = g_tx.all;
    g_tx.all = t;
    t->format = format;
    if (width == 0 || height == 0) return t;
    const bool target = creationFlags & 0x2;
    if (creationFlags & 0x6) {
        t->mipCount = 0;
        t->width = width;
        t->height = height;
    } else {
        t->width = std::min(width, g_tx.maxSize);
        t->height = std::min(height, g_tx.maxSize);
        t->mipCount = mipCount;
    }
    if (creationFlags & 0x20) t->flags |= TEX_MARKED_MIPS;
    if (creationFlags & 0x40) t->flags |= TEX_KEPT;
    if (target) {
        t->renderTarget = 1;
    } else if (creationFlags & 0x4) {
        t->flags |= TEX_DEPTH;
    } else {
        const uint64_t bytes = uint64_t(t->width) * uint64_t(t->height) * BytesPerPixel(format);
        t->pixelBlock = static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, false));
        t->pixels = t->pixelBlock;
    }
    return t;
}

GPUTexture* Graphics::CreateTextureFromPixels(const void* pixels, uint32_t size, int32_t width, int32_t height,
                                              TextureDescription* out, uint32_t format)
{
    if (out) {
        out->width = std::min(width, g_tx.maxSize);
        out->height = std::min(height, g_tx.maxSize);
        out->bitsPerPixel = int32_t(BytesPerPixel(format) * 8);
        out->format = format;
        out->mipCount = 0;
    }
    GPUTexture* t = CreateTexture(width, height, 0, 0, format);
    CopySurface(t, width, height, pixels, size, format);
    return t;
}

bool Graphics::CopySurface(GPUTexture* t, int32_t width, int32_t height, const void* pixels, uint32_t size,
                           uint32_t format)
{
    if (!t || t->width == 0 || t->height == 0 || width == 0 || height == 0) return true;
    if (format != t->format) {
        DebugConsole().Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const uint32_t b = BytesPerPixel(format);
    const int32_t rows = std::min(t->height, height);
    if (uint64_t(size) < uint64_t(b) * uint64_t(rows) * uint64_t(width) || !t->pixels || !pixels) {
        DebugConsole().Output(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    const int32_t cols = std::min(t->width, width);
    const auto* src = static_cast<const uint8_t*>(pixels);
    const size_t srcPitch = size_t(width) * b, dstPitch = size_t(t->width) * b;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = t->pixels + y * dstPitch;
        std::memcpy(row, src + y * srcPitch, size_t(cols) * b);
        // One pixel of edge so that filtering at the image's border samples the image.
        if (width < t->width) std::memcpy(row + size_t(cols) * b, row + size_t(cols - 1) * b, b);
    }
    if (height < t->height) {
        uint8_t* below = t->pixels + size_t(rows) * dstPitch;
        std::memcpy(below, below - dstPitch, size_t(cols) * b);
        if (width < t->width) std::memcpy(below + size_t(cols) * b, below - dstPitch + size_t(cols - 1) * b, b);
    }
    if (t->resources && t->resources->texture && g_Display.context)
        UploadLevel(t->resources->texture, 0, t->width, t->height, t->pixels, uint32_t(dstPitch));
    return true;
}

bool Graphics::UpdateTextureRegion(GPUTexture* t, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!t || !t->pixels) return false;
    if (!t->resources || !t->resources->texture || !g_Display.context) return true;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + width, t->width), y1 = std::min(y + height, t->height);
    if (x1 <= x0 || y1 <= y0) return true;
    const uint32_t b = BytesPerPixel(t->format);
    const size_t rowBytes = size_t(x1 - x0) * b;
    std::vector<uint8_t> block(rowBytes * size_t(y1 - y0));
    for (int32_t r = y0; r < y1; ++r)
        std::memcpy(block.data() + size_t(r - y0) * rowBytes, t->pixels + (size_t(r) * t->width + x0) * b, rowBytes);
    d3d11::Box box;
    box.left = uint32_t(x0), box.top = uint32_t(y0), box.right = uint32_t(x1), box.bottom = uint32_t(y1);
    g_Display.context->UpdateSubresource(t->resources->texture, 0, &box, block.data(), uint32_t(rowBytes), 0);
    return true;
}

// ---------------------------------------------------------------- GPU copies

void SetupD3DTexture(GPUTexture* t, int32_t mipMode, const void* pixels, int32_t width, int32_t height)
{
    if (!t || !g_Display.device) return;
    d3d11::Device* device = g_Display.device;
    // The pixels to upload: the CPU copy, none for a render target, or the
    // source image decoded by its first bytes.
    const bool target = t->renderTarget != 0;
    const uint8_t* data = nullptr;
    uint64_t dataBytes = UINT64_MAX;  // what data holds; unbounded for the CPU copy and caller pixels
    int32_t w = t->width, h = t->height;
    DecodedSource decoded;
    auto tooLarge = [t]() {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                      "maximum allowable dimension (%d)\n",
                      t->width, t->height, kImageMaxDimension);
        ShowMessageBox(text);
    };
    if (!t->sourceData) {
        data = t->pixels;
    } else if (pixels) {
        data = static_cast<const uint8_t*>(pixels);
        w = width, h = height;
    } else {
        // An image too large to use is refused before it is decoded.
        if (w > kImageMaxDimension || h > kImageMaxDimension) {
            tooLarge();
            return;
        }
        // A texture whose header could not be read has no device format and
        // no GPU copy: drawing with it binds the white texture.
        if (Graphics::GetDXGIFormat(t->format) == d3d11::Format::UNKNOWN) return;
        if (Texture_DecodeSource(t, &decoded)) {
            data = decoded.pixels;
            dataBytes = decoded.bytes;
            w = decoded.width, h = decoded.height;
        }
    }
    if (w > kImageMaxDimension || h > kImageMaxDimension) {
        tooLarge();
        Texture_ReleaseDecoded(&decoded);
        return;
    }
    if (w <= 0 || h <= 0) {
        Texture_ReleaseDecoded(&decoded);
        return;
    }
    const d3d11::Format format = Graphics::GetDXGIFormat(t->format);
    auto* res = new GPUTextureResources;
    d3d11::Texture2DDesc& desc = res->desc;
    desc.Width = uint32_t(w);
    desc.Height = uint32_t(h);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.Usage = d3d11::Usage::DEFAULT;
    desc.BindFlags = d3d11::BIND_SHADER_RESOURCE;
    const uint32_t bpp = PitchBytes(format);
    if (format == d3d11::Format::R8G8B8A8_UNORM && !target) res->flags |= 4;

    uint32_t levels = 1;
    if ((res->flags & 4) && (mipMode == 1 || (mipMode == 2 && (t->flags & TEX_MARKED_MIPS)))) {
        int32_t m = std::max(w, h);
        levels = 1;
        while (m > 1) m /= 2, ++levels;
        if (t->mipCount >= 1) levels = std::min(levels, uint32_t(t->mipCount) + 1);
        t->flags |= TEX_HAS_MIPS;
    }
    // Pixels that do not cover level 0 are not uploaded.
    if (data && dataBytes < LevelBytes(t->format, bpp, w, h)) data = nullptr;
    if (t->flags & TEX_DDS_LEVELS) {
        levels = uint32_t(std::max(t->mipCount, 1));
        // The levels stop at the last whose data lies in the block.
        if (data) {
            uint64_t used = LevelBytes(t->format, bpp, w, h);
            int32_t lw = w, lh = h;
            uint32_t fit = 1;
            while (fit < levels) {
                lw = (lw + 1) / 2, lh = (lh + 1) / 2;
                used += LevelBytes(t->format, bpp, lw, lh);
                if (used > dataBytes) break;
                ++fit;
            }
            levels = fit;
        }
        t->flags |= TEX_HAS_MIPS;
    }
    desc.MipLevels = levels;
    const bool depth = (t->flags & TEX_DEPTH) != 0;
    d3d11::HRESULT hr = d3d11::S_OK;

    if (target && !depth) {
        if (g_Display.aaLevel < 1) {
            desc.BindFlags |= d3d11::BIND_RENDER_TARGET;
        } else {
            uint32_t quality = 0;
            hr = device->CheckMultisampleQualityLevels(format, uint32_t(g_Display.aaLevel), &quality);
            Graphics::CheckHResult(hr, "GR_D3D_Device->CheckMultisampleQualityLevels", kFile, __LINE__);
            if (quality >= 1) {
                t->sampleCount = uint32_t(g_Display.aaLevel);
                d3d11::Texture2DDesc ms = desc;
                ms.SampleDesc.Count = t->sampleCount;
                ms.SampleDesc.Quality = 0;
                ms.BindFlags = d3d11::BIND_RENDER_TARGET;
                hr = device->CreateTexture2D(&ms, nullptr, &res->msTexture);
                Graphics::CheckHResult(hr, "GR_D3D_Device->CreateTexture2D", kFile, __LINE__);
                res->flags |= 2;
            } else {
                desc.BindFlags |= d3d11::BIND_RENDER_TARGET;
            }
        }
    }
    if (depth) {
        desc.BindFlags = d3d11::BIND_DEPTH_STENCIL | d3d11::BIND_SHADER_RESOURCE;
        desc.Format = d3d11::Format::R24G8_TYPELESS;
        if (g_Display.aaLevel >= 1) {
            uint32_t quality = 0;
            device->CheckMultisampleQualityLevels(d3d11::Format::R24G8_TYPELESS, uint32_t(g_Display.aaLevel),
                                                  &quality);
            if (quality >= 1) {
                desc.SampleDesc.Count = uint32_t(g_Display.aaLevel);
                desc.SampleDesc.Quality = 0;
                t->sampleCount = desc.SampleDesc.Count;
                res->flags |= 2;
            }
        }
        hr = device->CreateTexture2D(&desc, nullptr, &res->texture);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateTexture2D", kFile, __LINE__);
        if (res->texture) {
            const bool ms = (res->flags & 2) != 0;
            d3d11::DepthStencilViewDesc dv;
            dv.Format = d3d11::Format::D24_UNORM_S8_UINT;
            dv.ViewDimension = ms ? d3d11::DsvDimension::TEXTURE2DMS : d3d11::DsvDimension::TEXTURE2D;
            hr = device->CreateDepthStencilView(res->texture, &dv, &res->dsv);
            Graphics::CheckHResult(hr, "GR_D3D_Device->CreateDepthStencilView", kFile, __LINE__);
            d3d11::ShaderResourceViewDesc sv;
            sv.Format = d3d11::Format::R24_UNORM_X8_TYPELESS;
            sv.ViewDimension = ms ? d3d11::SrvDimension::TEXTURE2DMS : d3d11::SrvDimension::TEXTURE2D;
            sv.MostDetailedMip = 0;
            sv.MipLevels = levels;
            hr = device->CreateShaderResourceView(res->texture, &sv, &res->srv);
            Graphics::CheckHResult(hr, "GR_D3D_Device->CreateShaderResourceView", kFile, __LINE__);
        }
    } else {
        hr = device->CreateTexture2D(&desc, nullptr, &res->texture);
        Graphics::CheckHResult(hr, "GR_D3D_Device->CreateTexture2D", kFile, __LINE__);
        if (res->texture && data) {
            const bool block = BlockFormat(t->format);
            const uint32_t pitch = block ? BlockRowPitch(t->format, w) : bpp * uint32_t(w);
            UploadLevel(res->texture, 0, w, h, data, pitch);
            if (levels >= 2 && (t->flags & TEX_DDS_LEVELS)) {
                const uint8_t* level = data + LevelBytes(t->format, bpp, w, h);
                int32_t lw = w, lh = h;
                for (uint32_t l = 1; l < levels; ++l) {
                    lw = (lw + 1) / 2, lh = (lh + 1) / 2;
                    const uint32_t lp = block ? BlockRowPitch(t->format, lw) : bpp * uint32_t(lw);
                    UploadLevel(res->texture, l, lw, lh, level, lp);
                    level += LevelBytes(t->format, bpp, lw, lh);
                    res->flags |= 8;
                }
            } else if (levels >= 2 && bpp == 4) {
                // Box-filtered levels, two work blocks alternating as source and destination.
                const int32_t w1 = std::max(1, w / 2), h1 = std::max(1, h / 2);
                std::vector<uint32_t> a(size_t(w1) * h1), b(size_t(w1) * h1);
                const uint32_t* src = reinterpret_cast<const uint32_t*>(data);
                std::vector<uint32_t> copy;
                if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
                    copy.resize(size_t(w) * h);
                    std::memcpy(copy.data(), data, copy.size() * 4);
                    src = copy.data();
                }
                int32_t lw = w, lh = h;
                std::vector<uint32_t>* dst = &a;
                for (uint32_t l = 1; l < levels && (lw > 1 || lh > 1); ++l) {
                    Texture_BoxFilterLevel(src, lw, lh, dst->data());
                    lw = std::max(1, lw / 2), lh = std::max(1, lh / 2);
                    UploadLevel(res->texture, l, lw, lh, dst->data(), uint32_t(lw) * 4);
                    res->flags |= 8;
                    src = dst->data();
                    dst = dst == &a ? &b : &a;
                }
            }
        }
        if (res->texture) {
            d3d11::ShaderResourceViewDesc sv;
            sv.Format = format;
            sv.ViewDimension = d3d11::SrvDimension::TEXTURE2D;
            sv.MostDetailedMip = 0;
            sv.MipLevels = levels;
            hr = device->CreateShaderResourceView(res->texture, &sv, &res->srv);
            Graphics::CheckHResult(hr, "GR_D3D_Device->CreateShaderResourceView", kFile, __LINE__);
            if (target) {
                d3d11::RenderTargetViewDesc rv;
                rv.Format = format;
                d3d11::Resource* on = res->texture;
                if ((res->flags & 2) && res->msTexture) {
                    rv.ViewDimension = d3d11::RtvDimension::TEXTURE2DMS;
                    on = res->msTexture;
                }
                hr = device->CreateRenderTargetView(on, &rv, &res->rtv);
                Graphics::CheckHResult(hr, "GR_D3D_Device->CreateRenderTargetView", kFile, __LINE__);
            }
        }
    }
    t->resources = res;
    Texture_ReleaseDecoded(&decoded);
    if (!(t->flags & TEX_COUNTED)) {
        t->flags |= TEX_COUNTED;
        TextureDebugLine(t, "unpacked");
        Texture_UpdateGroupLoadState(t->textureId);
    }
}

void Graphics::EnsureTexture(GPUTexture* t, bool resolve, int32_t mipMode, const void* pixels, int32_t width,
                             int32_t height)
{
    if (!t) return;
    bool remake = t->resources == nullptr;
    if (mipMode == 0 && (t->flags & TEX_HAS_MIPS)) remake = true;
    if (mipMode == 2) {
        const uint32_t f = t->flags;
        if ((f & TEX_MARKED_MIPS) && !(f & TEX_HAS_MIPS)) remake = true;
        if ((f & TEX_HAS_MIPS) && !(f & TEX_MARKED_MIPS) && !(f & TEX_DDS_LEVELS)) remake = true;
    }
    if (remake) {
        if (t->resources) ReleaseTextureResources(t);
        t->flags &= ~uint32_t(TEX_HAS_MIPS);
        SetupD3DTexture(t, mipMode, pixels, width, height);
    }
    GPUTextureResources* r = t->resources;
    if (resolve && r && (r->flags & 1) && (r->flags & 2) && r->msTexture && r->texture) {
        g_Display.context->ResolveSubresource(r->texture, 0, r->msTexture, 0, GetDXGIFormat(t->format));
        r->flags &= ~1u;
    }
}

void Graphics::PrepareTexture(GPUTexture* t)
{
    EnsureTexture(t, true, RenderStateManager::GetSamplerState(0, SS_MIPENABLE), nullptr, 0, 0);
}

void Graphics::PrepareTextureWithData(GPUTexture* t, const void* pixels, int32_t width, int32_t height)
{
    if (!t || !pixels) return;
    EnsureTexture(t, true, RenderStateManager::GetSamplerState(0, SS_MIPENABLE), pixels, width, height);
}

void Graphics::ReleaseTextureResources(GPUTexture* t)
{
    if (!t || !t->resources) return;
    if (t->flags & TEX_COUNTED) {
        t->flags &= ~uint32_t(TEX_COUNTED);
        TextureDebugLine(t, "flushed");
        Texture_UpdateGroupLoadState(t->textureId);
    }
    GPUTextureResources* r = t->resources;
    SafeRelease(r->rtv);
    SafeRelease(r->srv);
    SafeRelease(r->texture);
    SafeRelease(r->dsv);
    SafeRelease(r->msTexture);
    delete r;
    t->resources = nullptr;
}

void Graphics::ReleaseTexture(GPUTexture* t)
{
    if (!t) return;
    if (g_Batch.texture == t) g_Batch.texture = nullptr;
    RemoveFromTargets(t);
    ReleaseTextureResources(t);
}

void Graphics::FreeTexture(GPUTexture* t)
{
    if (!t) return;
    RenderStateManager::ForgetTexture(t);
    if (g_Batch.texture == t) g_Batch.texture = nullptr;
    if (t != g_tx.frameTarget) {
        for (int32_t l = 0; l <= g_tx.level; ++l) {
            for (int32_t s = 0; s < 4; ++s) {
                if (g_tx.levels[l].slots[s] == t) {
                    RuntimeError("Cannot free this surface - call surface_reset_target before calling surface_free\n");
                    return;
                }
            }
        }
    }
    RemoveFromTargets(t);
    for (int32_t s = 0; s < 8; ++s) {
        if (g_tx.stages[s] == t) {
            RenderStateManager::RecordTexture(s, nullptr);
            SetTextureStage(s, nullptr, false);
            g_tx.stages[s] = nullptr;
        }
    }
    ReleaseTextureResources(t);
    // The data file's image and the built-in table are not the texture's to free.
    if (t->sourceData && !IsStaticString(t->sourceData) && !BuiltinImages_Contains(t->sourceData))
        MemoryManager_Free(t->sourceData);
    if (t->pixelBlock) MemoryManager_Free(t->pixelBlock);
    if (t == g_tx.white) g_tx.white = nullptr;
    if (t == g_tx.frameTarget) g_tx.frameTarget = nullptr;
    if (t == g_tx.frameDepth) g_tx.frameDepth = nullptr;
    Unlink(t);
    delete t;
}

// ---------------------------------------------------------------- stages

void Graphics::SetTexture(int32_t stage, GPUTexture* texture)
{
    RenderStateManager::RecordTexture(stage, texture);
    SetTextureStage(stage, texture, false);
}

void Graphics::SetTextureStage(int32_t stage, GPUTexture* texture, bool force)
{
    if (stage < 0 || stage > 7) return;
    if (!force) {
        if (g_tx.stages[stage] == texture) return;
        if (g_tx.level > 0 && texture) {
            const RenderTargetLevel& lv = g_tx.levels[g_tx.level];
            if (lv.slots[4] == texture) {
                DebugConsole().Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (int32_t s = 0; s < 4; ++s) {
                if (lv.slots[s] == texture) {
                    DebugConsole().Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
            }
        }
    }
    if (!g_Display.device) return;
    d3d11::ShaderResourceView* view = nullptr;
    if (!texture) {
        g_tx.stages[stage] = nullptr;
        EnsureTexture(g_tx.white, true, -1, nullptr, 0, 0);
        if (g_tx.white && g_tx.white->resources) view = g_tx.white->resources->srv;
        g_Display.context->PSSetShaderResources(uint32_t(stage), 1, &view);
        ++g_tx.swaps;
        return;
    }
    if (!g_tx.stages[stage]) StateManager::DirtyFlags() |= 0x10u << stage;
    g_tx.stages[stage] = texture;
    EnsureTexture(texture, true, RenderStateManager::GetAppliedSamplerState(stage, SS_MIPENABLE), nullptr, 0, 0);
    if (texture->resources) {
        view = texture->resources->srv;
    } else {
        if (g_tx.white && g_tx.white->resources) view = g_tx.white->resources->srv;
        g_tx.stages[stage] = nullptr;
    }
    g_Display.context->PSSetShaderResources(uint32_t(stage), 1, &view);
    ++g_tx.swaps;
}

void Graphics::ResetTextureStages()
{
    if (!g_Display.device) return;
    EnsureTexture(g_tx.white, true, -1, nullptr, 0, 0);
    for (int32_t s = 0; s < 8; ++s) {
        g_tx.stages[s] = nullptr;
        d3d11::ShaderResourceView* view = g_tx.white && g_tx.white->resources ? g_tx.white->resources->srv : nullptr;
        g_Display.context->PSSetShaderResources(uint32_t(s), 1, &view);
        ++g_tx.swaps;
    }
}

// ---------------------------------------------------------------- render targets

bool Graphics::PushRenderTargets()
{
    if (g_tx.level >= 7) return false;
    g_tx.levels[g_tx.level + 1] = g_tx.levels[g_tx.level];
    ++g_tx.level;
    return true;
}

bool Graphics::PopRenderTargets()
{
    Flush();
    if (g_tx.level > 0) --g_tx.level;
    ApplyRenderTargets();
    return true;
}

bool Graphics::SetRenderTarget(int32_t slot, GPUTexture* texture, GPUTexture* depthTexture)
{
    Flush();
    if (slot < 0 || slot > 3) return false;
    RenderTargetLevel& lv = g_tx.levels[g_tx.level];
    lv.slots[slot] = texture;
    // The frame target draws with its own depth-stencil, as a surface with depth does.
    if (slot == 0) lv.slots[4] = depthTexture ? depthTexture : texture == g_tx.frameTarget ? g_tx.frameDepth : texture;
    ApplyRenderTargets();
    return true;
}

void Graphics::ApplyRenderTargets()
{
    if (!g_Display.device) return;
    RenderTargetLevel& lv = g_tx.levels[g_tx.level];
    d3d11::RenderTargetView* views[4] = {};
    bool any = false;
    for (int32_t s = 0; s < 4; ++s) {
        GPUTexture* t = lv.slots[s];
        if (!t) continue;
        if (!t->resources) EnsureTexture(t, false, -1, nullptr, 0, 0);
        if (!t->resources) continue;
        if (t->resources->flags & 2) t->resources->flags |= 1;
        views[s] = t->resources->rtv;
        any = any || views[s] != nullptr;
        for (int32_t st = 0; st < 8; ++st)
            if (g_tx.stages[st] == t) SetTextureStage(st, nullptr, true);
    }
    d3d11::DepthStencilView* dsv = nullptr;
    if (GPUTexture* d = lv.slots[4]) {
        if (!d->resources) EnsureTexture(d, false, -1, nullptr, 0, 0);
        if (d->resources) dsv = d->resources->dsv;
    }
    if (!any && !dsv) views[0] = g_Display.backBufferView;
    g_Display.context->OMSetRenderTargets(4, views, dsv);
}

// ---------------------------------------------------------------- default textures

void Graphics::CreateWhiteTexture()
{
    g_tx.white = CreateTexture(16, 16, 1, 0, 6);
    if (g_tx.white->pixels) std::memset(g_tx.white->pixels, 0xFF, 16 * 16 * 4);
}

void Graphics::CreateFrameTarget()
{
    const int32_t w = std::max(1, g_Display.swapWidth), h = std::max(1, g_Display.swapHeight);
    g_tx.frameTarget = CreateTexture(w, h, 0, 0x46, 6);
    EnsureTexture(g_tx.frameTarget, false, -1, nullptr, 0, 0);
    // Stencil-clipped drawing (vector sprite masks, text clipped to its frame)
    // needs a stencil on the window's frame as much as on a surface.
    g_tx.frameDepth = CreateTexture(w, h, 0, 0x44, 8);
    EnsureTexture(g_tx.frameDepth, false, -1, nullptr, 0, 0);
}

void Graphics::FreeFrameTarget()
{
    if (g_tx.frameTarget) FreeTexture(g_tx.frameTarget);
    if (g_tx.frameDepth) FreeTexture(g_tx.frameDepth);
}

void Graphics::FreeDefaultTextures()
{
    if (g_tx.white) FreeTexture(g_tx.white);
    FreeFrameTarget();
}

void Graphics::RecreateDefaultTextures()
{
    FreeDefaultTextures();
    CreateWhiteTexture();
    CreateFrameTarget();
}

void Graphics::RecreateFrameTarget()
{
    FreeFrameTarget();
    CreateFrameTarget();
}
