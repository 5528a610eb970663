// The surface built-ins, the surface drawing built-ins, clearing, pixel
// read-back and screen capture.
#include <cmath>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debugger_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Graphics_API/PNG_Write.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameControl.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

using Args = RValue*;
#define SFN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

constexpr const char* kNoSurface = "Trying to use non-existing surface.";

int32_t SurfaceArg(Args a, int32_t i, bool quiet = false)
{
    return int32_t(uint32_t(uint64_t(ArgAsRefIndexValidated(a, i, REFTYPE_TAG_SURFACE, nullptr, true, quiet))));
}
float F(Args a, int32_t i) { return ArgAsFloat(a, i); }
uint32_t U(Args a, int32_t i) { return uint32_t(ArgAsInt32(a, i)); }
float DrawAlpha() { return DrawGetAlpha(); }

void SetSurfaceRef(RValue& result, int32_t id)
{
    RValue_SetRef(&result, REFTYPE_TAG_SURFACE, id);
}

bool Present(const RValue* a, int32_t argc, int32_t i) { return i < argc && RValue_Kind(&a[i]) != VALUE_UNDEFINED; }

// Graphics events for the debugger, unless the game turned them off.
#define LOG_SURFACE_EVENT(...)                                         \
    do {                                                               \
        if (g_GameHeader.debugOffFlags == 0) Debug_LogEvent(4, __VA_ARGS__); \
    } while (0)

// Keeps only the colour of a read-back: the low 24 bits of a number, the
// first three items of an array.
void DropAlpha(RValue& result)
{
    if (RValue_Kind(&result) == VALUE_REAL) {
        RValue_SetReal(&result, double(uint32_t(int64_t(result.real)) & 0xFFFFFFu));
    } else if (RValue_Kind(&result) == VALUE_ARRAY && result.arr != nullptr && ArrayRef_Length(result.arr) > 3) {
        RValueArray_Resize(result.arr, 3);
    }
}

// ---- surfaces

SFN(SurfaceCreate)
{
    RValue_SetReal(&result, 0.0);
    const int32_t w = ArgAsInt32(a, 0), h = ArgAsInt32(a, 1);
    if (w <= 0 || h <= 0) {
        RuntimeError("Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    uint32_t format = SURFACE_RGBA8UNORM;
    if (argc > 2) {
        format = U(a, 2);
        if (!SurfaceFormat_IsValid(format)) {
            RuntimeError("Surface can't be created with format %d\n", int32_t(format));
            return;
        }
        if (!Surface_IsFormatSupported(format)) {
            RuntimeError("Platform doesn't support surface created with format %d\n", int32_t(format));
            return;
        }
    }
    const int32_t id = Surface_Create(w, h, -1, format);
    SetSurfaceRef(result, id);
    LOG_SURFACE_EVENT("Create %ix%i surface (id %i)", w, h, id);
}
SFN(SurfaceCreateExt)
{
    RValue_SetReal(&result, -1.0);
    RuntimeError("surface_create_ext() not supported");
}
SFN(SurfaceFree)
{
    if (RValue_Kind(&a[0]) == VALUE_UNDEFINED) return;
    const int32_t id = SurfaceArg(a, 0);
    if (id < 0) return;
    if (Surface_IsInUse(id)) {
        RuntimeError(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface "
            "stack.");
        return;
    }
    Surface_Free(id, false);
    LOG_SURFACE_EVENT("Free surface (id %i)", id);
}
SFN(SurfaceExists) { RValue_SetReal(&result, Surface_Exists(SurfaceArg(a, 0, true)) ? 1.0 : 0.0); }
SFN(SurfaceGetWidth) { RValue_SetReal(&result, Surface_GetWidth(SurfaceArg(a, 0))); }
SFN(SurfaceGetHeight) { RValue_SetReal(&result, Surface_GetHeight(SurfaceArg(a, 0))); }
SFN(SurfaceGetFormat) { RValue_SetReal(&result, Surface_GetFormat(SurfaceArg(a, 0))); }
SFN(SurfaceFormatIsSupported) { RValue_SetReal(&result, Surface_IsFormatSupported(U(a, 0)) ? 1.0 : 0.0); }
SFN(SurfaceGetTexture) { RValue_SetInt64(&result, Surface_GetTexture(SurfaceArg(a, 0))); }
SFN(SurfaceGetTextureDepth) { RValue_SetInt64(&result, Surface_GetDepthTexture(SurfaceArg(a, 0))); }
SFN(SurfaceHasDepth)
{
    const int32_t id = SurfaceArg(a, 0);
    RValue_SetBool(&result, false);
    if (!Surface_Exists(id)) {
        RuntimeError("surface_has_depth() - surface does not exist!");
        return;
    }
    RValue_SetBool(&result, Surface_HasDepth(id));
}
SFN(SurfaceDepthDisable) { Surface_SetDepthEnabled(!ArgAsBool(a, 0)); }
SFN(SurfaceGetDepthDisable) { RValue_SetReal(&result, Surface_GetDepthEnabled() ? 0.0 : 1.0); }
SFN(SurfaceResize)
{
    const int32_t id = SurfaceArg(a, 0);
    const int32_t w = ArgAsInt32(a, 1), h = ArgAsInt32(a, 2);
    if (w < 1 || w > 8192 || h < 1 || h > 8192) {
        RuntimeError("Invalid surface dimensions");
        return;
    }
    if (g_ApplicationSurface.id != APPLICATION_SURFACE_NONE_ID && id == g_ApplicationSurface.id) {
        g_ApplicationSurface.pendingWidth = w;
        g_ApplicationSurface.pendingHeight = h;
        g_ApplicationSurface.pendingResize = true;
        RValue_SetReal(&result, 1.0);
        return;
    }
    if (!Surface_Exists(id)) {
        RuntimeError("Surface does not exist");
        return;
    }
    if (Surface_Resize(id, w, h)) {
        RValue_SetReal(&result, 1.0);
        LOG_SURFACE_EVENT("Resize surface to %ix%i (id %i)", w, h, id);
    }
}
SFN(SurfaceSetTargetB)
{
    const int32_t id = SurfaceArg(a, 0);
    const int32_t depth = argc > 1 ? SurfaceArg(a, 1) : id;
    RValue_SetReal(&result, Surface_PushTarget(0, id, depth) ? 1.0 : 0.0);
}
SFN(SurfaceSetTargetExt)
{
    RValue_SetReal(&result, Surface_PushTarget(ArgAsInt32(a, 0), SurfaceArg(a, 1), -1) ? 1.0 : 0.0);
}
SFN(SurfaceResetTarget) { RValue_SetReal(&result, Surface_PopTarget() ? 1.0 : 0.0); }
SFN(SurfaceGetTarget) { RValue_SetReal(&result, Surface_GetTarget()); }
SFN(SurfaceGetTargetDepth) { RValue_SetReal(&result, Surface_GetDepthTarget()); }
SFN(SurfaceGetTargetExt) { RValue_SetReal(&result, Surface_GetTargetExt(ArgAsInt32(a, 0))); }

void CopyRegion(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t w,
                int32_t h)
{
    if (!Surface_Exists(destination) || !Surface_Exists(source)) {
        RuntimeError(kNoSurface);
        return;
    }
    if (!Surface_PushTarget(0, destination, -1)) return;
    RenderStateManager::SaveStates();
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    RenderStateManager::SetRenderState(RS_ZTESTENABLE, 0);
    Graphics::CopySurfaceRegion(Texture_GetGPUTexture(Surface_GetTexture(destination)), x, y,
                                Texture_GetGPUTexture(Surface_GetTexture(source)), sx, sy, w, h);
    RenderStateManager::RestoreStates(false);
    Surface_PopTarget();
}
SFN(SurfaceCopy)
{
    const int32_t source = SurfaceArg(a, 3);
    CopyRegion(SurfaceArg(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), source, 0, 0, Surface_GetWidth(source),
               Surface_GetHeight(source));
}
SFN(SurfaceCopyPart)
{
    CopyRegion(SurfaceArg(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), SurfaceArg(a, 3), ArgAsInt32(a, 4),
               ArgAsInt32(a, 5), ArgAsInt32(a, 6), ArgAsInt32(a, 7));
}
SFN(SurfaceGetpixelExt)
{
    RValue_SetReal(&result, 0.0);
    const int32_t id = SurfaceArg(a, 0);
    if (!Surface_Exists(id)) {
        RuntimeError(kNoSurface);
        return;
    }
    GPUTexture* t = Texture_GetGPUTexture(Surface_GetTexture(id));
    // A pixel outside the surface reads nothing and gives 0.
    const int32_t x = ArgAsInt32(a, 1), y = ArgAsInt32(a, 2);
    if (t == nullptr || x < 0 || y < 0 || x >= t->width || y >= t->height) return;
    uint8_t* pixel = Graphics::ReadTexturePixels(t, x, y, 1, 1);
    if (pixel == nullptr) return;
    const int32_t converted = Graphics_PixelToValue(&result, pixel, t->format);
    MemoryManager_Free(pixel);
    if (converted < 0)
        RuntimeError("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                     SurfaceFormat_GetName(t->format));
}
SFN(SurfaceGetpixel)
{
    SurfaceGetpixelExt(result, nullptr, nullptr, argc, a);
    DropAlpha(result);
}

void SaveSurface(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h, const char* caller)
{
    if (!Surface_Exists(id)) {
        RuntimeError(kNoSurface);
        return;
    }
    const uint32_t format = Surface_GetFormat(id);
    if (format != SURFACE_RGBA8UNORM) {
        RuntimeError("%s: surface format is %s but must be %s", caller, SurfaceFormat_GetName(format),
                     "surface_rgba8unorm");
        return;
    }
    // The PNG holds the part of the rectangle that lies on the surface.
    uint8_t* pixels = nullptr;
    const int64_t left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
    const int64_t right = std::min<int64_t>(int64_t(x) + w, Surface_GetWidth(id));
    const int64_t bottom = std::min<int64_t>(int64_t(y) + h, Surface_GetHeight(id));
    if (w <= 0 || h <= 0 || right <= left || bottom <= top) return;
    const int32_t cw = int32_t(right - left), ch = int32_t(bottom - top);
    pixels = Graphics::ReadTexturePixels(Texture_GetGPUTexture(Surface_GetTexture(id)), int32_t(left), int32_t(top),
                                         cw, ch);
    if (pixels == nullptr) return;
    write_png_file(name, pixels, cw, ch);
    MemoryManager_Free(pixels);
}
SFN(SurfaceSave)
{
    const int32_t id = SurfaceArg(a, 0);
    SaveSurface(id, ArgAsString(a, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id), "F_SurfaceSave");
}
SFN(SurfaceSavePart)
{
    SaveSurface(SurfaceArg(a, 0), ArgAsString(a, 1), ArgAsInt32(a, 2), ArgAsInt32(a, 3), ArgAsInt32(a, 4),
                ArgAsInt32(a, 5), "F_SurfaceSavePart");
}

// ---- surface drawing

bool Existing(Args a, int32_t* id)
{
    *id = SurfaceArg(a, 0);
    if (Surface_Exists(*id)) return true;
    RuntimeError(kNoSurface);
    return false;
}
SFN(DrawSurface)
{
    int32_t id;
    if (Existing(a, &id)) Surface_Draw(id, F(a, 1), F(a, 2));
}
SFN(DrawSurfaceExt)
{
    int32_t id;
    if (Existing(a, &id)) Surface_DrawExt(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), U(a, 6), F(a, 7));
}
SFN(DrawSurfaceStretched)
{
    int32_t id;
    if (Existing(a, &id)) Surface_DrawStretchedExt(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), 0xFFFFFF, DrawAlpha());
}
SFN(DrawSurfaceStretchedExt)
{
    int32_t id;
    if (Existing(a, &id)) Surface_DrawStretchedExt(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), U(a, 5), F(a, 6));
}
SFN(DrawSurfacePart)
{
    Surface_DrawPartExt(SurfaceArg(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), 1.0f, 1.0f, 0xFFFFFF,
                        DrawAlpha());
}
SFN(DrawSurfacePartExt)
{
    Surface_DrawPartExt(SurfaceArg(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8),
                        U(a, 9), F(a, 10));
}
SFN(DrawSurfaceGeneral)
{
    int32_t id;
    if (Existing(a, &id))
        Surface_DrawGeneral(id, F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9),
                            U(a, 10), U(a, 11), U(a, 12), U(a, 13), F(a, 14));
}
void Tiled(Args a, float xScale, float yScale, uint32_t colour, float alpha)
{
    const CRoom* room = Room_Current();
    if (room == nullptr) return;
    int32_t id;
    if (Existing(a, &id))
        Surface_DrawTiledExt(id, F(a, 1), F(a, 2), xScale, yScale, true, true, 0.0f, 0.0f, float(room->width),
                             float(room->height), colour, alpha);
}
SFN(DrawSurfaceTiled) { Tiled(a, 1.0f, 1.0f, 0xFFFFFF, DrawAlpha()); }
SFN(DrawSurfaceTiledExt) { Tiled(a, F(a, 3), F(a, 4), U(a, 5), F(a, 6)); }

// ---- clearing, read-back, capture

SFN(DrawClearB) { DrawClear(U(a, 0) | 0xFF000000u); }
SFN(DrawClearAlphaB) { DrawClearAlpha(U(a, 0), F(a, 1)); }
SFN(DrawClearDepthB)
{
    if (argc != 1) {
        RuntimeError("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    DrawClearDepth(F(a, 0));
}
SFN(DrawClearStencilB)
{
    if (argc != 1) {
        RuntimeError("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    DrawClearStencil(ArgAsInt32(a, 0));
}
SFN(DrawClearExtB)
{
    const bool colour = Present(a, argc, 0), alpha = Present(a, argc, 1);
    const bool depth = Present(a, argc, 2), stencil = Present(a, argc, 3);
    if (colour && !alpha) {
        RuntimeError("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
        return;
    }
    if (alpha && !colour) {
        RuntimeError("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
        return;
    }
    const uint32_t word = colour ? (U(a, 0) | (uint32_t(AlphaToByte(F(a, 1))) << 24)) : 0u;
    DrawClearExt(colour, word, depth, depth ? F(a, 2) : 0.0f, stencil, stencil ? ArgAsInt32(a, 3) : 0);
}
SFN(DrawGetpixelExt)
{
    int32_t px = 0, py = 0;
    View_RoomToWindow(g_RunState.currentView, F(a, 0), F(a, 1), &px, &py);
    Graphics::Flush();
    Graphics_ReadPixel(px, py, &result);
}
SFN(DrawGetpixel)
{
    DrawGetpixelExt(result, nullptr, nullptr, argc, a);
    DropAlpha(result);
}
SFN(ScreenSave) { Screen_Save(ArgAsString(a, 0)); }
SFN(ScreenSavePart)
{
    Screen_SavePart(ArgAsString(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), ArgAsInt32(a, 3), ArgAsInt32(a, 4));
}

}  // namespace

void Surface_RegisterBuiltins()
{
    Function_Register("surface_create", SurfaceCreate, -1);
    Function_Register("surface_create_ext", SurfaceCreateExt, 3);
    Function_Register("surface_free", SurfaceFree, 1);
    Function_Register("surface_exists", SurfaceExists, 1);
    Function_Register("surface_get_width", SurfaceGetWidth, 1);
    Function_Register("surface_get_height", SurfaceGetHeight, 1);
    Function_Register("surface_get_format", SurfaceGetFormat, 1);
    Function_Register("surface_format_is_supported", SurfaceFormatIsSupported, 1);
    Function_Register("surface_get_texture", SurfaceGetTexture, 1);
    Function_Register("surface_get_texture_depth", SurfaceGetTextureDepth, 1);
    Function_Register("surface_has_depth", SurfaceHasDepth, 1);
    Function_Register("surface_depth_disable", SurfaceDepthDisable, 1);
    Function_Register("surface_get_depth_disable", SurfaceGetDepthDisable, 0);
    Function_Register("surface_resize", SurfaceResize, 3);
    Function_Register("surface_set_target", SurfaceSetTargetB, -1);
    Function_Register("surface_set_target_ext", SurfaceSetTargetExt, 2);
    Function_Register("surface_reset_target", SurfaceResetTarget, 0);
    Function_Register("surface_get_target", SurfaceGetTarget, 0);
    Function_Register("surface_get_target_depth", SurfaceGetTargetDepth, 0);
    Function_Register("surface_get_target_ext", SurfaceGetTargetExt, 1);
    Function_Register("surface_copy", SurfaceCopy, 4);
    Function_Register("surface_copy_part", SurfaceCopyPart, 8);
    Function_Register("surface_getpixel_ext", SurfaceGetpixelExt, 3);
    Function_Register("surface_getpixel", SurfaceGetpixel, 3);
    Function_Register("surface_save", SurfaceSave, 2);
    Function_Register("surface_save_part", SurfaceSavePart, 6);
    Function_Register("draw_surface", DrawSurface, 3);
    Function_Register("draw_surface_ext", DrawSurfaceExt, 8);
    Function_Register("draw_surface_stretched", DrawSurfaceStretched, 5);
    Function_Register("draw_surface_stretched_ext", DrawSurfaceStretchedExt, 7);
    Function_Register("draw_surface_part", DrawSurfacePart, 7);
    Function_Register("draw_surface_part_ext", DrawSurfacePartExt, 11);
    Function_Register("draw_surface_general", DrawSurfaceGeneral, 15);
    Function_Register("draw_surface_tiled", DrawSurfaceTiled, 3);
    Function_Register("draw_surface_tiled_ext", DrawSurfaceTiledExt, 7);
    Function_Register("draw_clear", DrawClearB, 1);
    Function_Register("draw_clear_alpha", DrawClearAlphaB, 2);
    Function_Register("draw_clear_depth", DrawClearDepthB, -1);
    Function_Register("draw_clear_stencil", DrawClearStencilB, -1);
    Function_Register("draw_clear_ext", DrawClearExtB, -1);
    Function_Register("draw_getpixel_ext", DrawGetpixelExt, 2);
    Function_Register("draw_getpixel", DrawGetpixel, 2);
    Function_Register("screen_save", ScreenSave, 1);
    Function_Register("screen_save_part", ScreenSavePart, 5);
}
