#include "Files/Graphics/Graphics_Clear.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/PNG_Write.h"
#include "Platform/MemoryManager.h"

void DrawClear(uint32_t colour)
{
    Graphics::Flush();
    Graphics::Clear(colour, 1.0f, 0, 7);
}

void DrawClearAlpha(uint32_t colour, float alpha)
{
    Graphics::Flush();
    Graphics::Clear(colour | (uint32_t(AlphaToByte(alpha)) << 24), 1.0f, 0, 7);
}

void DrawClearDepth(float depth)
{
    Graphics::Flush();
    Graphics::Clear(0, depth, 0, 2);
}

void DrawClearStencil(int32_t stencil)
{
    Graphics::Flush();
    Graphics::Clear(0, 0.0f, uint32_t(stencil), 4);
}

void DrawClearExt(bool hasColour, uint32_t colour, bool hasDepth, float depth, bool hasStencil, int32_t stencil)
{
    Graphics::Flush();
    const uint32_t flags = (hasColour ? 1u : 0u) | (hasDepth ? 2u : 0u) | (hasStencil ? 4u : 0u);
    if (flags != 0) Graphics::Clear(colour, depth, uint32_t(stencil), flags);
}

namespace {

// IEEE half precision widened.
double HalfToDouble(uint16_t h)
{
    const int32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    double v;
    if (exponent == 0)
        v = std::ldexp(double(mantissa), -24);
    else if (exponent == 31)
        v = mantissa == 0 ? INFINITY : NAN;
    else
        v = std::ldexp(double(mantissa | 1024), exponent - 25);
    return sign ? -v : v;
}

void FourNumbers(RValue* out, const double values[4]) { RValueArray_CreateReals(out, 4, values); }

}  // namespace

int32_t Graphics_PixelToValue(RValue* out, const void* pixel, uint32_t format)
{
    if (pixel == nullptr) {
        RValue_SetReal(out, 0.0);
        return 0;
    }
    const auto* p = static_cast<const uint8_t*>(pixel);
    uint16_t h[4] = {};
    float f[4] = {};
    double values[4] = {};
    switch (format) {
    case SURFACE_RGBA8UNORM: {
        uint32_t word;
        std::memcpy(&word, p, 4);
        RValue_SetReal(out, double(word));
        return 1;
    }
    case SURFACE_RGBA4UNORM: {
        uint16_t word;
        std::memcpy(&word, p, 2);
        uint32_t channel[4];  // blue, green, red, alpha
        for (int32_t i = 0; i < 4; ++i) {
            const float n = float((word >> (4 * i)) & 15u);
            channel[i] = std::min(255u, uint32_t(std::trunc(n / 15.0f * 255.0f)));
        }
        RValue_SetReal(out, double((channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2]));
        return 1;
    }
    case SURFACE_R8UNORM: RValue_SetReal(out, double(p[0])); return 1;
    case SURFACE_RG8UNORM: {
        uint16_t word;
        std::memcpy(&word, p, 2);
        RValue_SetReal(out, double(word));
        return 1;
    }
    case SURFACE_R16FLOAT:
        std::memcpy(h, p, 2);
        values[0] = HalfToDouble(h[0]);
        FourNumbers(out, values);
        return 1;
    case SURFACE_R32FLOAT:
        std::memcpy(f, p, 4);
        values[0] = double(f[0]);
        FourNumbers(out, values);
        return 1;
    case SURFACE_RGBA16FLOAT:
        std::memcpy(h, p, 8);
        for (int32_t i = 0; i < 4; ++i) values[i] = HalfToDouble(h[i]);
        FourNumbers(out, values);
        return 1;
    case SURFACE_RGBA32FLOAT:
        std::memcpy(f, p, 16);
        for (int32_t i = 0; i < 4; ++i) values[i] = double(f[i]);
        FourNumbers(out, values);
        return 1;
    default: RValue_SetReal(out, 0.0); return -1;
    }
}

GPUTexture* Graphics_CurrentTarget()
{
    GPUTexture* t = Graphics::GetRenderTargetSlot(Graphics::GetRenderTargetLevel(), 0);
    return t != nullptr ? t : Graphics::GetFrameTarget();
}

bool Graphics_ReadPixel(int32_t x, int32_t y, RValue* out)
{
    GPUTexture* target = Graphics_CurrentTarget();
    uint8_t* pixel = target == nullptr ? nullptr : Graphics::ReadTexturePixels(target, x, y, 1, 1);
    if (pixel == nullptr) {
        RValue_SetReal(out, 0.0);
        return false;
    }
    Graphics_PixelToValue(out, pixel, target->format);
    MemoryManager_Free(pixel);
    return true;
}

namespace {

// Reads the rectangle of the current target, clipped to it, and writes it as
// a PNG with opaque alpha. The message names the caller for a target of
// another format than rgba8unorm.
bool SaveTargetRect(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height, const char* message)
{
    GPUTexture* target = Graphics_CurrentTarget();
    if (target == nullptr) return false;
    Graphics::Flush();
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, target->width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, target->height);
    if (right <= left || bottom <= top) return false;
    const int32_t w = int32_t(right - left), h = int32_t(bottom - top);
    uint8_t* pixels = Graphics::ReadTexturePixels(target, int32_t(left), int32_t(top), w, h);
    if (pixels == nullptr) return false;
    if (target->format != SURFACE_RGBA8UNORM) {
        MemoryManager_Free(pixels);
        char text[160];
        std::snprintf(text, sizeof text, message, SurfaceFormat_GetName(target->format));
        RuntimeError_Text(text);
        return false;
    }
    const size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 0xFF;
    const bool written = write_png_file(fileName, pixels, w, h);
    MemoryManager_Free(pixels);
    return written;
}

}  // namespace

bool Screen_Save(const char* fileName)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    return SaveTargetRect(fileName, left, top, right - left, bottom - top,
                          "screen_save() trying to save screen from surface with unsupported format %s");
}

bool Screen_SavePart(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height)
{
    int64_t w = width, h = height;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min<int64_t>(w, int64_t(Window_GetClientWidth()) - x);
    h = std::min<int64_t>(h, int64_t(Window_GetClientHeight()) - y);
    if (w <= 0 || h <= 0) return false;
    return SaveTargetRect(fileName, x, y, int32_t(w), int32_t(h),
                          "screen_save_part() trying to save screen from surface with unsupported format %s");
}
