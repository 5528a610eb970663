// The text built-ins (draw_text*, string_width*, string_height*) and the font
// built-ins of the glyph cache, SDF and effects.
#include <cmath>
#include <deque>
#include <vector>
#include <cstring>
#include <string>

#include "Files/Code/Array.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/JSNumber.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Support/Utf8.h"

namespace {

constexpr uint32_t kFontRefTag = 0x1000006;
constexpr int64_t kSpriteRefTag = 0x1000001;

using Args = RValue*;
#define TXT(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

// A string argument as text; other values converted.
std::string Text(Args a, int32_t i)
{
    if (RValue_Kind(&a[i]) == VALUE_STRING) return ArgAsString(a, i);
    LocalValue t;
    JS_ToString(&t.v, &a[i]);
    return RValue_StringTextOrEmpty(&t.v);
}
float F(Args a, int32_t i) { return ArgAsFloat(a, i); }
int32_t I(Args a, int32_t i) { return ArgAsInt32(a, i); }
uint32_t C(Args a, int32_t i) { return uint32_t(ArgAsInt32(a, i)); }

// sep and w of the measuring forms: reals clamped to int32, rounded half away from zero.
int32_t Rounded(Args a, int32_t i)
{
    const double v = ArgAsReal(a, i);
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
    return int32_t(std::round(v));
}

int32_t FontArg(Args a, int32_t i) { return int32_t(uint32_t(ArgAsRef(a, i, kFontRefTag, true))); }

// ---- drawing and measuring
TXT(DrawText) { Text_Draw(F(a, 0), F(a, 1), Text(a, 2).c_str(), -1, -1); }
TXT(DrawTextExt) { Text_Draw(F(a, 0), F(a, 1), Text(a, 2).c_str(), I(a, 3), I(a, 4)); }
TXT(DrawTextColour)
{
    Text_DrawColour(F(a, 0), F(a, 1), Text(a, 2).c_str(), -1, -1, C(a, 3), C(a, 4), C(a, 5), C(a, 6), F(a, 7));
}
TXT(DrawTextExtColour)
{
    Text_DrawColour(F(a, 0), F(a, 1), Text(a, 2).c_str(), I(a, 3), I(a, 4), C(a, 5), C(a, 6), C(a, 7), C(a, 8),
                    F(a, 9));
}
TXT(DrawTextTransformed)
{
    Text_DrawTransformed(F(a, 0), F(a, 1), Text(a, 2).c_str(), -1, -1, F(a, 3), F(a, 4), F(a, 5));
}
TXT(DrawTextExtTransformed)
{
    Text_DrawTransformed(F(a, 0), F(a, 1), Text(a, 2).c_str(), I(a, 3), I(a, 4), F(a, 5), F(a, 6), F(a, 7));
}
TXT(DrawTextTransformedColour)
{
    Text_DrawTransformedColour(F(a, 0), F(a, 1), Text(a, 2).c_str(), -1, -1, F(a, 3), F(a, 4), F(a, 5), C(a, 6),
                               C(a, 7), C(a, 8), C(a, 9), F(a, 10));
}
TXT(DrawTextExtTransformedColour)
{
    Text_DrawTransformedColour(F(a, 0), F(a, 1), Text(a, 2).c_str(), I(a, 3), I(a, 4), F(a, 5), F(a, 6), F(a, 7),
                               C(a, 8), C(a, 9), C(a, 10), C(a, 11), F(a, 12));
}
TXT(StringWidth) { RValue_SetReal(&result, Text_GetStringWidth(Text(a, 0).c_str(), -1, -1)); }
TXT(StringWidthExt)
{
    RValue_SetReal(&result, Text_GetStringWidth(Text(a, 0).c_str(), Rounded(a, 1), Rounded(a, 2)));
}
TXT(StringHeight) { RValue_SetReal(&result, Text_GetStringHeight(Text(a, 0).c_str(), -1, -1)); }
TXT(StringHeightExt)
{
    RValue_SetReal(&result, Text_GetStringHeight(Text(a, 0).c_str(), Rounded(a, 1), Rounded(a, 2)));
}

// ---- fonts

TXT(FontCacheGlyph)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("trying to get texture from non-existing font");
        return;
    }
    const Glyph* g = font->GetGlyph(uint32_t(I(a, 1)), true);
    if (g == nullptr) return;
    Struct_Create(&result);
    const double ex = font->pageEntry != nullptr ? font->pageEntry->x : 0;
    const double ey = font->pageEntry != nullptr ? font->pageEntry->y : 0;
    result.obj->SetPropertyReal("x", g->x + ex, JS_PROPERTY_DEFAULT);
    result.obj->SetPropertyReal("y", g->y + ey, JS_PROPERTY_DEFAULT);
}

TXT(FontEnableEffects)
{
    CFontBX* font = Font_Get(ArgAsInt32(a, 0));
    if (font == nullptr) {
        RuntimeError("font_enable_effects() - font not found");
        return;
    }
    font->effects.enabled = ArgAsBool(a, 1) ? 1 : 0;
    if (argc > 2 && RValue_Kind(&a[2]) == VALUE_OBJECT) font->SetEffects(a[2].obj);
}

TXT(FontEnableSdf)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("font_enable_sdf() - font not found");
        return;
    }
    if (!font->IsFreeType()) {
        RuntimeError("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                     "fonts added using font_add()");
        return;
    }
    font->SetSDFEnabled(ArgAsBool(a, 1));
}

TXT(FontGetSdfEnabled)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("font_get_sdf_enabled() - font not found");
        return;
    }
    RValue_SetReal(&result, font->GetSDFEnabled() ? 1.0 : 0.0);
}

TXT(FontGetSdfSpread)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("font_get_sdf_spread() - font not found");
        return;
    }
    RValue_SetReal(&result, font->GetSDFSpread());
}

TXT(FontSdfSpread)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("font_sdf_spread() - font not found");
        return;
    }
    if (!font->IsFreeType()) {
        RuntimeError("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using "
                     "font_add()");
        return;
    }
    const int32_t spread = I(a, 1);
    if (uint32_t(spread) < 2u || uint32_t(spread) > 32u) {
        g_DebugConsole.Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                              spread, 2, 32);
        return;
    }
    font->SetSDFSpread(spread);
}

TXT(FontGetTexture)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("trying to get texture from non-existing font");
        return;
    }
    RValue_ReleaseIfRef(&result);
    result.ptr = reinterpret_cast<void*>(font->GetTexture());
    result.flags = 0;
    result.kind = VALUE_PTR;
}

TXT(FontGetUvs)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) {
        RuntimeError("trying to get texture from non-existing font");
        return;
    }
    double uvs[4] = {0, 0, 1, 1};
    if (const TPE* e = font->pageEntry) {
        const TexturePage* page = Texture_Get(TPE_TextureId(e));
        if (page != nullptr && page->textureWidth > 0 && page->textureHeight > 0) {
            const double tw = page->textureWidth, th = page->textureHeight;
            uvs[0] = e->x / tw;
            uvs[1] = e->y / th;
            uvs[2] = (e->x + e->width) / tw;
            uvs[3] = (e->y + e->height) / th;
        }
    }
    RValueArray_CreateReals(&result, 4, uvs);
}

TXT(FontGetInfo)
{
    CFontBX* font = Font_Get(FontArg(a, 0));
    if (font == nullptr) return;
    Struct_Create(&result);
    VQObjectBase* s = result.obj;
    s->SetPropertyReal("ascenderOffset", font->ascenderOffset, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("ascender", font->ascender, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("size", font->size, JS_PROPERTY_DEFAULT);
    s->SetPropertyRef("spriteIndex", (kSpriteRefTag << 32) | uint32_t(font->sprite), JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("texture", font->pageEntry != nullptr ? TPE_TextureId(font->pageEntry) : font->texture,
                       JS_PROPERTY_DEFAULT);
    s->SetPropertyString("name", font->GetName(), JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("bold", font->GetBold(), JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("italic", font->GetItalic(), JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("freetype", font->IsFreeType(), JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("sdfEnabled", font->GetSDFEnabled(), JS_PROPERTY_DEFAULT);
    s->SetPropertyBool("effectsEnabled", font->effects.enabled != 0, JS_PROPERTY_DEFAULT);
    s->SetPropertyReal("sdfSpread", font->sdfSpread, JS_PROPERTY_DEFAULT);
    LocalValue effects;
    font->GetEffects(&effects.v);
    s->SetPropertyValue("effectParams", &effects.v, JS_PROPERTY_DEFAULT);
    LocalValue glyphs;
    Struct_Create(&glyphs.v);
    const double ex = font->pageEntry != nullptr ? font->pageEntry->x : 0;
    const double ey = font->pageEntry != nullptr ? font->pageEntry->y : 0;
    for (const Glyph* g : font->glyphs) {
        char name[8] = {};
        char* w = name;
        UTF8_AppendChar(&w, g->ch);
        LocalValue member;
        Struct_Create(&member.v);
        VQObjectBase* m = member.v.obj;
        if (font->sprite >= 0) {
            m->SetPropertyReal("char", g->w, JS_PROPERTY_DEFAULT);
        } else {
            m->SetPropertyReal("char", g->ch, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("x", g->x + ex, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("y", g->y + ey, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("w", g->w, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("h", g->h, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("shift", g->shift, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("offset", g->offset, JS_PROPERTY_DEFAULT);
            m->SetPropertyReal("yoffset", g->yoffset, JS_PROPERTY_DEFAULT);
            if (g->kerningCount > 0) {
                std::vector<double> pairs(size_t(g->kerningCount) * 2);
                for (int32_t k = 0; k < g->kerningCount * 2; ++k) {
                    int16_t v;
                    std::memcpy(&v, g->Pairs() + k, 2);
                    pairs[size_t(k)] = v;
                }
                LocalValue array;
                RValueArray_CreateReals(&array.v, int32_t(pairs.size()), pairs.data());
                m->SetPropertyValue("kerning", &array.v, JS_PROPERTY_DEFAULT);
            }
        }
        glyphs.v.obj->SetPropertyValue(name, &member.v, JS_PROPERTY_DEFAULT);
    }
    s->SetPropertyValue("glyphs", &glyphs.v, JS_PROPERTY_DEFAULT);
}

#undef TXT

void Both(const char* colourName, BuiltinFunction f, int32_t count)
{
    Function_Register(colourName, f, count);
    static std::deque<std::string> twins;
    std::string twin(colourName);
    const size_t at = twin.find("colour");
    twin.replace(at, 6, "color");
    twins.push_back(twin);
    Function_Register(twins.back().c_str(), f, count);
}

}  // namespace

void Text_RegisterBuiltins()
{
    Function_Register("draw_text", DrawText, 3);
    Function_Register("draw_text_ext", DrawTextExt, 5);
    Both("draw_text_colour", DrawTextColour, 8);
    Both("draw_text_ext_colour", DrawTextExtColour, 10);
    Function_Register("draw_text_transformed", DrawTextTransformed, 6);
    Function_Register("draw_text_ext_transformed", DrawTextExtTransformed, 8);
    Both("draw_text_transformed_colour", DrawTextTransformedColour, 11);
    Both("draw_text_ext_transformed_colour", DrawTextExtTransformedColour, 13);
    Function_Register("string_width", StringWidth, 1);
    Function_Register("string_width_ext", StringWidthExt, 3);
    Function_Register("string_height", StringHeight, 1);
    Function_Register("string_height_ext", StringHeightExt, 3);
    Function_Register("font_cache_glyph", FontCacheGlyph, 2);
    Function_Register("font_enable_effects", FontEnableEffects, 2);
    Function_Register("font_enable_sdf", FontEnableSdf, 2);
    Function_Register("font_get_info", FontGetInfo, 1);
    Function_Register("font_get_sdf_enabled", FontGetSdfEnabled, 1);
    Function_Register("font_get_sdf_spread", FontGetSdfSpread, 1);
    Function_Register("font_get_texture", FontGetTexture, 1);
    Function_Register("font_get_uvs", FontGetUvs, 2);
    Function_Register("font_sdf_spread", FontSdfSpread, 2);
}
