// The graphics built-ins: colours and the draw state, shapes, user primitives,
// texture queries. Every name with "colour" is registered twice, the second
// time with "color".
#include "Files/Function/Function_Graphics.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Array.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Shapes.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Path/Path.h"

namespace {

constexpr uint64_t kFontRefTag = 0x1000006;

using Args = RValue*;
float F(Args a, int32_t i) { return ArgAsFloat(a, i); }
uint32_t U(Args a, int32_t i) { return uint32_t(ArgAsInt32(a, i)); }
bool B(Args a, int32_t i) { return ArgAsBool(a, i); }
// Switches read as numbers: on above 0.
bool NumberSwitch(Args a, int32_t i) { return ArgAsReal(a, i) > 0.0; }

#define GFX(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* a)

// ---- colours and the draw state
GFX(ColourGetRed) { RValue_SetReal(&result, U(a, 0) & 0xFF); }
GFX(ColourGetGreen) { RValue_SetReal(&result, (U(a, 0) >> 8) & 0xFF); }
GFX(ColourGetBlue) { RValue_SetReal(&result, (U(a, 0) >> 16) & 0xFF); }
GFX(ColourGetHue) { RValue_SetReal(&result, Colour_ToHSV(U(a, 0)).hue); }
GFX(ColourGetSaturation) { RValue_SetReal(&result, Colour_ToHSV(U(a, 0)).saturation); }
GFX(ColourGetValue) { RValue_SetReal(&result, Colour_ToHSV(U(a, 0)).value); }
GFX(MakeColourRgb)
{
    const int32_t sum = int32_t(uint32_t(ArgAsInt32(a, 2)) * 65536u + uint32_t(ArgAsInt32(a, 1)) * 256u +
                                uint32_t(ArgAsInt32(a, 0)));
    RValue_SetReal(&result, sum);
}
GFX(MakeColourHsv) { RValue_SetReal(&result, HSV_ToColour(HSV_Clamp(F(a, 0), F(a, 1), F(a, 2)))); }
GFX(MergeColour) { RValue_SetReal(&result, double(Colour_Merge(U(a, 0), U(a, 1), F(a, 2)))); }
GFX(DrawSetColourB) { DrawSetColour(U(a, 0)); }
GFX(DrawGetColourB) { RValue_SetReal(&result, g_DrawState.colour & 0xFFFFFFu); }
GFX(DrawSetAlphaB) { DrawSetAlpha(F(a, 0)); }
GFX(DrawGetAlphaB) { RValue_SetReal(&result, double(DrawGetAlpha())); }
GFX(DrawSetFontB) { Font_SetCurrent(int32_t(uint32_t(ArgAsRef(a, 0, uint32_t(kFontRefTag), true)))); }
GFX(DrawGetFontB)
{
    RValue_SetRef(&result, uint32_t(kFontRefTag), Font_GetCurrent());
}
GFX(DrawSetHalign) { Text_SetHAlign(ArgAsInt32(a, 0)); }
GFX(DrawSetValign) { Text_SetVAlign(ArgAsInt32(a, 0)); }
GFX(DrawGetHalign) { RValue_SetReal(&result, Text_GetHAlign()); }
GFX(DrawGetValign) { RValue_SetReal(&result, Text_GetVAlign()); }
GFX(DrawSetCirclePrecisionB) { DrawSetCirclePrecision(ArgAsInt32(a, 0)); }
GFX(DrawGetCirclePrecisionB) { RValue_SetReal(&result, DrawGetCirclePrecision()); }
GFX(ShaderEnableCornerId) { g_DrawState.cornerIdEnabled = B(a, 0); }
GFX(DrawEnableDrawevent) { g_DrawState.drawEventEnabled = B(a, 0); }
GFX(DrawEnableSwfAa) { g_DrawState.swfAAEnabled = B(a, 0); }
GFX(DrawEnableSvgAa) { g_DrawState.svgAAEnabled = B(a, 0); }
float Level(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }
GFX(DrawSetSwfAaLevel) { g_DrawState.swfAALevel = Level(F(a, 0)); }
GFX(DrawSetSvgAaLevel) { g_DrawState.svgAALevel = Level(F(a, 0)); }
GFX(DrawGetSwfAaLevel) { RValue_SetReal(&result, g_DrawState.swfAALevel); }
GFX(DrawGetSvgAaLevel) { RValue_SetReal(&result, g_DrawState.svgAALevel); }
GFX(DrawEnableSkeletonBlendmodes)
{
    g_DrawState.skeletonBlendModes = B(a, 0);
    RValue_SetReal(&result, -1.0);
}
GFX(DrawGetEnableSkeletonBlendmodes) { RValue_SetReal(&result, g_DrawState.skeletonBlendModes ? 1.0 : 0.0); }

// ---- shapes
GFX(DrawPointB) { DrawPoint(F(a, 0), F(a, 1)); }
GFX(DrawPointColourB) { DrawPointColour(F(a, 0), F(a, 1), U(a, 2)); }
GFX(DrawLineB) { DrawLine(F(a, 0), F(a, 1), F(a, 2), F(a, 3)); }
GFX(DrawLineColourB) { DrawLineColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), U(a, 4), U(a, 5)); }
GFX(DrawLineWidthB) { DrawLineWidth(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
GFX(DrawLineWidthColourB) { DrawLineWidthColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), U(a, 5), U(a, 6)); }
GFX(DrawArrowB) { DrawArrow(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)); }
GFX(DrawRectangleB) { DrawRectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4)); }
GFX(DrawRectangleColourB)
{
    DrawRectangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), U(a, 4), U(a, 5), U(a, 6), U(a, 7), B(a, 8));
}
GFX(DrawRoundrectB) { DrawRoundrect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10.0f, 10.0f, B(a, 4)); }
GFX(DrawRoundrectExt) { DrawRoundrect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), NumberSwitch(a, 6)); }
GFX(DrawRoundrectColourB)
{
    DrawRoundrectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10.0f, 10.0f, U(a, 4), U(a, 5), B(a, 6));
}
GFX(DrawRoundrectColourExt)
{
    DrawRoundrectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), U(a, 6), U(a, 7), B(a, 8));
}
GFX(DrawEllipseB) { DrawEllipse(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4)); }
GFX(DrawEllipseColourB) { DrawEllipseColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), U(a, 4), U(a, 5), B(a, 6)); }
GFX(DrawCircleB) { DrawCircle(F(a, 0), F(a, 1), F(a, 2), B(a, 3)); }
GFX(DrawCircleColourB) { DrawCircleColour(F(a, 0), F(a, 1), F(a, 2), U(a, 3), U(a, 4), B(a, 5)); }
GFX(DrawTriangleB) { DrawTriangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), NumberSwitch(a, 6)); }
GFX(DrawTriangleColourB)
{
    DrawTriangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), U(a, 6), U(a, 7), U(a, 8), B(a, 9));
}
GFX(DrawButtonB) { DrawButton(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4)); }
GFX(DrawHealthbarB)
{
    const uint32_t minColour = U(a, 6), maxColour = U(a, 7);
    DrawHealthbar(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), U(a, 5), minColour,
                  Colour_Merge(minColour, maxColour, 0.5f), maxColour, ArgAsInt32(a, 8), B(a, 9), B(a, 10));
}
// A path draws itself as one line strip: at its own coordinates when absolute
// (x and y are not used then), else moved so that its start lies at (x, y).
GFX(DrawPathB)
{
    const CPath* path = Path_Find(ArgAsInt32(a, 0));
    if (path == nullptr) {
        DebugConsole().Output("Trying to drawn non-existing path.\n");
        return;
    }
    const bool absolute = B(a, 3);
    path->Draw(absolute ? 0.0f : F(a, 1), absolute ? 0.0f : F(a, 2), absolute);
}

// ---- user primitives
GFX(DrawPrimitiveBegin) { Primitive_Begin(ArgAsInt32(a, 0), -1); }
GFX(DrawPrimitiveBeginTexture) { Primitive_Begin(ArgAsInt32(a, 0), ArgAsPointerOrNumber(a, 1)); }
GFX(DrawVertex) { Primitive_AddVertex(F(a, 0), F(a, 1)); }
GFX(DrawVertexColour) { Primitive_AddVertexColour(F(a, 0), F(a, 1), U(a, 2), F(a, 3)); }
GFX(DrawVertexTexture) { Primitive_AddVertexTexture(F(a, 0), F(a, 1), F(a, 2), F(a, 3)); }
GFX(DrawVertexTextureColour) { Primitive_AddVertexTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), U(a, 4), F(a, 5)); }
GFX(DrawPrimitiveEnd) { Primitive_End(); }

// ---- textures

// The texture a pointer-or-number value names: a texture id, or the page of
// a live entry; -1 when it names none.
int32_t TextureOfValue(intptr_t value)
{
    if (value >= 0 && value <= INT32_MAX && Texture_RequestLoad(int32_t(value), true, false, false, true))
        return int32_t(value);
    const TPE* entry = TPE_FromValue(value);
    return entry != nullptr ? TPE_TextureId(entry) : -1;
}

void TextureSize(RValue& result, RValue* a, bool width)
{
    const intptr_t value = ArgAsPointerOrNumber(a, 0);
    const TexturePage* page = value == -1 ? nullptr : Texture_GetForDraw(TextureOfValue(value), true, false, false, true);
    double size = 1.0;
    if (page != nullptr) size = width ? double(float(page->width) * page->invWidth) : double(float(page->height) * page->invHeight);
    RValue_SetReal(&result, size);
}
GFX(TextureGetWidth) { TextureSize(result, a, true); }
GFX(TextureGetHeight) { TextureSize(result, a, false); }

void EntryUVs(RValue& result, const TPE* entry)
{
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const TexturePage* page = entry != nullptr ? Texture_GetForDraw(TPE_TextureId(entry), false, false, false, true) : nullptr;
    if (page != nullptr) {
        const double tw = page->textureWidth, th = page->textureHeight;
        uvs[0] = entry->x / tw;
        uvs[1] = entry->y / th;
        uvs[2] = (entry->x + entry->width) / tw;
        uvs[3] = (entry->y + entry->height) / th;
        uvs[4] = entry->xOffset;
        uvs[5] = entry->yOffset;
        uvs[6] = double(entry->croppedWidth) / double(entry->frameWidth);
        uvs[7] = double(entry->croppedHeight) / double(entry->frameHeight);
    }
    RValueArray_CreateReals(&result, 8, uvs);
}
GFX(TextureGetUvs) { EntryUVs(result, TPE_FromValue(ArgAsPointerOrNumber(a, 0))); }
GFX(TextureGlobalScale)
{
    const int32_t scale = ArgAsInt32(a, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        RuntimeError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    Texture_SetGlobalScale(scale);
}
GFX(TexturePreload) { Texture_Prefetch(TextureOfValue(ArgAsPointerOrNumber(a, 0))); }
GFX(TextureSetPriority) { Texture_SetPriority(TextureOfValue(ArgAsPointerOrNumber(a, 0)), ArgAsInt32(a, 1)); }
GFX(TilesetGetUvs)
{
    const int32_t index = ArgAsInt32(a, 0);
    if (!Background_Exists(index)) {
        RuntimeError("Trying to get texture from non-existing tileset.");
        return;
    }
    EntryUVs(result, Tileset_GetEntry(index));
}
GFX(TilesetGetTexture)
{
    const int32_t index = ArgAsInt32(a, 0);
    if (!Background_Exists(index)) {
        RuntimeError("Trying to get texture from non-existing tileset.");
        return;
    }
    RValue_ReleaseIfRef(&result);
    result.ptr = Tileset_GetEntry(index);
    result.flags = 0;
    result.kind = VALUE_PTR;
}

#undef GFX

// Registers the name, and its "color" twin when the name holds "colour".
void Register(const char* name, BuiltinFunction function, int32_t count)
{
    Function_Register(name, function, count);
    const char* at = std::strstr(name, "colour");
    if (at == nullptr) return;
    // The twins live as long as the table: names are not copied by it.
    static std::deque<std::string> twins;
    std::string twin(name);
    twin.replace(size_t(at - name), 6, "color");
    twins.push_back(twin);
    Function_Register(twins.back().c_str(), function, count);
}

}  // namespace

void RValueArray_CreateReals(RValue* out, int32_t count, const double* reals)
{
    RValue_ReleaseIfRef(out);
    RValue_InitNewArray(out, count);
    for (int32_t i = 0; i < count; ++i) RValue_InitReal(ArrayRef_ItemAt(out->arr, i), reals[i]);
}

uint32_t RValueArray_Length(const RValue* value)
{
    if (value == nullptr || RValue_Kind(value) != VALUE_ARRAY) return 0xFFFFFFFFu;
    return uint32_t(ArrayRef_Length(value->arr));
}

void Graphics_RegisterBuiltins()
{
    Text_RegisterBuiltins();
    // Colour and the draw state.
    Register("draw_set_colour", DrawSetColourB, 1);
    Register("draw_get_colour", DrawGetColourB, 0);
    Register("draw_set_alpha", DrawSetAlphaB, 1);
    Register("draw_get_alpha", DrawGetAlphaB, 0);
    Register("make_colour_rgb", MakeColourRgb, 3);
    Register("make_colour_hsv", MakeColourHsv, 3);
    Register("colour_get_red", ColourGetRed, 1);
    Register("colour_get_green", ColourGetGreen, 1);
    Register("colour_get_blue", ColourGetBlue, 1);
    Register("colour_get_hue", ColourGetHue, 1);
    Register("colour_get_saturation", ColourGetSaturation, 1);
    Register("colour_get_value", ColourGetValue, 1);
    Register("merge_colour", MergeColour, 3);
    Register("draw_set_circle_precision", DrawSetCirclePrecisionB, 1);
    Register("draw_get_circle_precision", DrawGetCirclePrecisionB, 0);
    Register("draw_set_font", DrawSetFontB, 1);
    Register("draw_get_font", DrawGetFontB, 0);
    Register("draw_set_halign", DrawSetHalign, 1);
    Register("draw_get_halign", DrawGetHalign, 0);
    Register("draw_set_valign", DrawSetValign, 1);
    Register("draw_get_valign", DrawGetValign, 0);
    Register("shader_enable_corner_id", ShaderEnableCornerId, 1);
    Register("draw_enable_drawevent", DrawEnableDrawevent, 1);
    Register("draw_enable_skeleton_blendmodes", DrawEnableSkeletonBlendmodes, 1);
    Register("draw_get_enable_skeleton_blendmodes", DrawGetEnableSkeletonBlendmodes, 0);
    Register("draw_enable_swf_aa", DrawEnableSwfAa, 1);
    Register("draw_enable_svg_aa", DrawEnableSvgAa, 1);
    Register("draw_set_swf_aa_level", DrawSetSwfAaLevel, 1);
    Register("draw_get_swf_aa_level", DrawGetSwfAaLevel, 0);
    Register("draw_set_svg_aa_level", DrawSetSvgAaLevel, 1);
    Register("draw_get_svg_aa_level", DrawGetSvgAaLevel, 0);
    // Shapes.
    Register("draw_point", DrawPointB, 2);
    Register("draw_point_colour", DrawPointColourB, 3);
    Register("draw_line", DrawLineB, 4);
    Register("draw_line_colour", DrawLineColourB, 6);
    Register("draw_line_width", DrawLineWidthB, 5);
    Register("draw_line_width_colour", DrawLineWidthColourB, 7);
    Register("draw_rectangle", DrawRectangleB, 5);
    Register("draw_rectangle_colour", DrawRectangleColourB, 9);
    Register("draw_roundrect", DrawRoundrectB, 5);
    Register("draw_roundrect_ext", DrawRoundrectExt, 7);
    Register("draw_roundrect_colour", DrawRoundrectColourB, 7);
    Register("draw_roundrect_colour_ext", DrawRoundrectColourExt, 9);
    Register("draw_triangle", DrawTriangleB, 7);
    Register("draw_triangle_colour", DrawTriangleColourB, 10);
    Register("draw_circle", DrawCircleB, 4);
    Register("draw_circle_colour", DrawCircleColourB, 6);
    Register("draw_ellipse", DrawEllipseB, 5);
    Register("draw_ellipse_colour", DrawEllipseColourB, 7);
    Register("draw_arrow", DrawArrowB, 5);
    Register("draw_button", DrawButtonB, 5);
    Register("draw_healthbar", DrawHealthbarB, 11);
    Register("draw_path", DrawPathB, 4);
    // User primitives.
    Register("draw_primitive_begin", DrawPrimitiveBegin, 1);
    Register("draw_primitive_begin_texture", DrawPrimitiveBeginTexture, 2);
    Register("draw_primitive_end", DrawPrimitiveEnd, 0);
    Register("draw_vertex", DrawVertex, 2);
    Register("draw_vertex_colour", DrawVertexColour, 4);
    Register("draw_vertex_texture", DrawVertexTexture, 4);
    Register("draw_vertex_texture_colour", DrawVertexTextureColour, 6);
    // Textures.
    Register("texture_get_width", TextureGetWidth, 1);
    Register("texture_get_height", TextureGetHeight, 1);
    Register("texture_preload", TexturePreload, 1);
    Register("texture_set_priority", TextureSetPriority, 2);
    Register("texture_global_scale", TextureGlobalScale, 1);
    Register("texture_get_uvs", TextureGetUvs, 1);

    Surface_RegisterBuiltins();
    GraphicsWindow_RegisterBuiltins();
    Skeleton_RegisterBuiltins();
    DebugOverlay_RegisterBuiltins();
}

void Tileset_RegisterTextureBuiltins()
{
    Function_Register("tileset_get_texture", TilesetGetTexture, 1);
    Function_Register("tileset_get_uvs", TilesetGetUvs, 1);
}
