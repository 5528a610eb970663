#include "Files/Graphics/Graphics_SurfaceDraw.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr float kDegToRad = 0.017453292f;
}

bool Surface_Draw(int32_t id, float x, float y)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r != nullptr && Texture_DrawSimple(r->colourTexture, x, y);
}

bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r != nullptr &&
           Texture_Draw(r->colourTexture, 0.0f, 0.0f, x, y, xScale, yScale, angle * kDegToRad, colour, alpha);
}

bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r != nullptr && Texture_DrawGeneral(r->colourTexture, left, top, width, height, x, y, xScale, yScale,
                                               angle * kDegToRad, c1, c2, c3, c4, alpha);
}

bool Surface_DrawPartExt(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, uint32_t colour, float alpha)
{
    const SurfaceRecord* r = Surface_Get(id);
    if (r == nullptr) {
        RuntimeError("Trying to use non-existing surface.");
        return false;
    }
    return Texture_DrawPart(r->colourTexture, left, top, width, height, x, y, xScale, yScale, 0.0f, colour, alpha);
}

bool Surface_DrawStretchedExt(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SurfaceRecord* r = Surface_Get(id);
    if (r == nullptr || width <= 0.0f || height <= 0.0f || r->width <= 0 || r->height <= 0) return false;
    return Texture_Draw(r->colourTexture, 0.0f, 0.0f, x, y, width / float(r->width), height / float(r->height), 0.0f,
                        colour, alpha);
}

bool Surface_DrawTiledExt(int32_t id, float x, float y, float xScale, float yScale, bool tileAcross, bool tileDown,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                          float alpha)
{
    const SurfaceRecord* r = Surface_Get(id);
    return r != nullptr && Texture_DrawTiled(r->colourTexture, 0.0f, 0.0f, x, y, xScale, yScale, tileAcross, tileDown,
                                             regionLeft, regionTop, regionWidth, regionHeight, colour, alpha);
}

uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!Graphics::DeviceExists()) return nullptr;
    Graphics::Flush();
    const SurfaceRecord* r = Surface_Get(id);
    GPUTexture* t = r == nullptr || r->colourTexture < 0 ? nullptr : Texture_GetGPUTexture(r->colourTexture);
    if (t == nullptr) return nullptr;
    if (t->format != SURFACE_RGBA8UNORM) {
        DebugConsole().Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                              SurfaceFormat_GetName(t->format), "surface_rgba8unorm");
        return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;
    const int64_t left = std::max(x, 0), top = std::max(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, t->width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, t->height);
    const bool outside = x < 0 || y < 0 || int64_t(x) + width > t->width || int64_t(y) + height > t->height;
    if (outside)
        DebugConsole().Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
                              y, width, height);
    const uint64_t rowBytes = uint64_t(width) * 4u;
    auto* out = static_cast<uint8_t*>(MemoryManager_Allocate(rowBytes * uint64_t(height), __FILE__, __LINE__, true));
    if (right <= left || bottom <= top) return out;
    const int32_t cw = int32_t(right - left), ch = int32_t(bottom - top);
    uint8_t* inside = Graphics::ReadTexturePixels(t, int32_t(left), int32_t(top), cw, ch);
    if (inside == nullptr) return out;
    // Texture pixel (x + i, y + j) lands at (i, j).
    for (int32_t j = 0; j < ch; ++j)
        std::memcpy(out + uint64_t(top - y + j) * rowBytes + uint64_t(left - x) * 4u, inside + uint64_t(j) * cw * 4u,
                    size_t(cw) * 4u);
    MemoryManager_Free(inside);
    return out;
}
