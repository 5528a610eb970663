// Text element built-ins: blocks of text placed on the target room's layers.
// The member registered as layer_text_create names itself
// layer_textitem_create in its messages.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Font/Font_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Sequence/ScriptViewSupport.h"
#include "Files/Variable/BuiltinVariableHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace element_builtins;
using E = CLayerTextElement;

constexpr uint32_t kFontTag = 0x1000006;

#define TEXT_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

int32_t FontArg(const RValue* a, int32_t index)
{
    return ArgAsRefIndexBounded(a, index, kFontTag, Font_Count(), nullptr, false, false);
}

void ReplaceText(E* e, char* copy)
{
    if (e->text != nullptr && !IsStaticString(e->text)) MemoryManager_Free(const_cast<char*>(e->text));
    e->text = copy;
}

TEXT_BUILTIN(TextCreate)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 5, "layer_textitem_create")) return;
    CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) {
        RuntimeError("layer_textitem_create() - could not find specified layer in current room\n");
        return;
    }
    // Read before an element is taken, so a failing argument leaves the pool alone.
    const int32_t font = FontArg(a, 3);
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2);
    char* text = String_Duplicate(ArgAsString(a, 4));
    auto* e = LayerElementPool_NewOf<E>();
    if (e == nullptr) {
        MemoryManager_Free(text);
        return;
    }
    e->font_index = font;
    e->x = x;
    e->y = y;
    e->text = text;
    RValue_SetReal(&result, AddToLayer(layer, e));
}

TEXT_BUILTIN(TextDestroy)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_text_destroy")) return;
    DestroyArg(a);
}

TEXT_BUILTIN(TextExists)
{
    RValue_SetReal(&result, 0);
    if (!CountIs(argc, 2, "layer_text_exists")) return;
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) return;
    RValue_SetReal(&result, ExistsOnLayer(layer, ArgAsInt32(a, 1), LAYER_ELEMENT_TEXT));
}

TEXT_BUILTIN(TextGetId)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "layer_text_get_id")) return;
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) return;
    RValue_SetReal(&result, NamedIdOnLayer(layer, ArgAsString(a, 1), LAYER_ELEMENT_TEXT));
}

template <typename Write>
void Set(RValue& result, int32_t argc, RValue* a, const char* name, double initial, Write write)
{
    Setter<E>(result, argc, a, name, initial, [&](E* e) { write(e, a); });
}
#define TEXT_FLOAT_SETTER(fn, name, field)                                                                             \
    TEXT_BUILTIN(fn)                                                                                                   \
    {                                                                                                                  \
        Set(result, argc, a, name, -1, [](E* e, RValue* v) { e->field = ArgAsFloat(v, 1); });                         \
    }
TEXT_FLOAT_SETTER(TextX, "layer_text_x", x)
TEXT_FLOAT_SETTER(TextY, "layer_text_y", y)
TEXT_FLOAT_SETTER(TextAngle, "layer_text_angle", angle)
TEXT_FLOAT_SETTER(TextXscale, "layer_text_xscale", xscale)
TEXT_FLOAT_SETTER(TextYscale, "layer_text_yscale", yscale)
TEXT_FLOAT_SETTER(TextAlpha, "layer_text_alpha", alpha)
TEXT_FLOAT_SETTER(TextXorigin, "layer_text_xorigin", xorigin)
TEXT_FLOAT_SETTER(TextYorigin, "layer_text_yorigin", yorigin)
TEXT_FLOAT_SETTER(TextCharspacing, "layer_text_charspacing", char_spacing)
TEXT_FLOAT_SETTER(TextLinespacing, "layer_text_linespacing", line_spacing)
TEXT_FLOAT_SETTER(TextFramew, "layer_text_framew", frame_width)
TEXT_FLOAT_SETTER(TextFrameh, "layer_text_frameh", frame_height)
#undef TEXT_FLOAT_SETTER

TEXT_BUILTIN(TextBlend)
{
    Set(result, argc, a, "layer_text_blend", -1, [](E* e, RValue* v) { e->blend = uint32_t(ArgAsInt32(v, 1)); });
}
TEXT_BUILTIN(TextFont)
{
    Set(result, argc, a, "layer_text_font", 0, [](E* e, RValue* v) { e->font_index = FontArg(v, 1); });
}
TEXT_BUILTIN(TextText)
{
    Set(result, argc, a, "layer_text_text", 0, [](E* e, RValue* v) { ReplaceText(e, String_Duplicate(ArgAsString(v, 1))); });
}
TEXT_BUILTIN(TextHalign)
{
    Set(result, argc, a, "layer_text_halign", 0, [](E* e, RValue* v) {
        e->alignment = (e->alignment & ~0xFFu) | (uint32_t(ArgAsInt32(v, 1)) & 0xFFu);
    });
}
TEXT_BUILTIN(TextValign)
{
    Set(result, argc, a, "layer_text_valign", 0, [](E* e, RValue* v) {
        e->alignment = (e->alignment & ~0xFF00u) | ((uint32_t(ArgAsInt32(v, 1)) & 0xFFu) << 8);
    });
}
TEXT_BUILTIN(TextWrap)
{
    Set(result, argc, a, "layer_text_wrap", -1, [](E* e, RValue* v) { e->wrap = ArgAsBool(v, 1) ? 1 : 0; });
}

// Getters: `badCount` after a wrong count, `missing` for no such text element.
template <typename Read>
void Get(RValue& result, int32_t argc, RValue* a, const char* name, double badCount, double missing, Read read)
{
    Getter<E>(result, argc, a, name, badCount, missing, read);
}
#define TEXT_REAL_GETTER(fn, name, missing, expr)                                                                      \
    TEXT_BUILTIN(fn)                                                                                                   \
    {                                                                                                                  \
        Get(result, argc, a, name, -1, missing, [](RValue& r, E* e) { RValue_SetReal(&r, double(expr)); });           \
    }
TEXT_REAL_GETTER(TextGetX, "layer_text_get_x", 0, e->x)
TEXT_REAL_GETTER(TextGetY, "layer_text_get_y", 0, e->y)
TEXT_REAL_GETTER(TextGetXscale, "layer_text_get_xscale", 1, e->xscale)
TEXT_REAL_GETTER(TextGetYscale, "layer_text_get_yscale", 1, e->yscale)
TEXT_REAL_GETTER(TextGetAngle, "layer_text_get_angle", 0, e->angle)
TEXT_REAL_GETTER(TextGetBlend, "layer_text_get_blend", 16777215, e->blend)
TEXT_REAL_GETTER(TextGetAlpha, "layer_text_get_alpha", 1, e->alpha)
TEXT_REAL_GETTER(TextGetXorigin, "layer_text_get_xorigin", 0, e->xorigin)
TEXT_REAL_GETTER(TextGetYorigin, "layer_text_get_yorigin", 0, e->yorigin)
TEXT_REAL_GETTER(TextGetCharspacing, "layer_text_get_charspacing", 0, e->char_spacing)
TEXT_REAL_GETTER(TextGetLinespacing, "layer_text_get_linespacing", 0, e->line_spacing)
TEXT_REAL_GETTER(TextGetFramew, "layer_text_get_framew", -1, e->frame_width)
TEXT_REAL_GETTER(TextGetFrameh, "layer_text_get_frameh", -1, e->frame_height)
TEXT_REAL_GETTER(TextGetWrap, "layer_text_get_wrap", 0, (e->wrap ? 1 : 0))
#undef TEXT_REAL_GETTER

TEXT_BUILTIN(TextGetFont)
{
    Get(result, argc, a, "layer_text_get_font", 0, 0,
        [](RValue& r, E* e) { RValue_SetRef(&r, kFontTag, e->font_index); });
}
TEXT_BUILTIN(TextGetText)
{
    Get(result, argc, a, "layer_text_get_text", 0, 0,
        [](RValue& r, E* e) { RValue_AssignString(&r, e->text != nullptr ? e->text : ""); });
}
TEXT_BUILTIN(TextGetHalign)
{
    Get(result, argc, a, "layer_text_get_halign", 0, 0,
        [](RValue& r, E* e) { script_view::SetInt32Value(&r, int32_t(e->alignment & 0xFFu)); });
}
TEXT_BUILTIN(TextGetValign)
{
    Get(result, argc, a, "layer_text_get_valign", 0, 0,
        [](RValue& r, E* e) { script_view::SetInt32Value(&r, int32_t((e->alignment >> 8) & 0xFFu)); });
}

#undef TEXT_BUILTIN

}  // namespace

void Layer_RegisterTextBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_text_get_id", TextGetId, 2},
        {"layer_text_exists", TextExists, 2},
        {"layer_text_create", TextCreate, 5},
        {"layer_text_destroy", TextDestroy, 1},
        {"layer_text_x", TextX, 2},
        {"layer_text_y", TextY, 2},
        {"layer_text_angle", TextAngle, 2},
        {"layer_text_xscale", TextXscale, 2},
        {"layer_text_yscale", TextYscale, 2},
        {"layer_text_blend", TextBlend, 2},
        {"layer_text_alpha", TextAlpha, 2},
        {"layer_text_font", TextFont, 2},
        {"layer_text_xorigin", TextXorigin, 2},
        {"layer_text_yorigin", TextYorigin, 2},
        {"layer_text_text", TextText, 2},
        {"layer_text_halign", TextHalign, 2},
        {"layer_text_valign", TextValign, 2},
        {"layer_text_charspacing", TextCharspacing, 2},
        {"layer_text_linespacing", TextLinespacing, 2},
        {"layer_text_framew", TextFramew, 2},
        {"layer_text_frameh", TextFrameh, 2},
        {"layer_text_wrap", TextWrap, 2},
        {"layer_text_get_x", TextGetX, 1},
        {"layer_text_get_y", TextGetY, 1},
        {"layer_text_get_xscale", TextGetXscale, 1},
        {"layer_text_get_yscale", TextGetYscale, 1},
        {"layer_text_get_angle", TextGetAngle, 1},
        {"layer_text_get_blend", TextGetBlend, 1},
        {"layer_text_get_alpha", TextGetAlpha, 1},
        {"layer_text_get_font", TextGetFont, 1},
        {"layer_text_get_xorigin", TextGetXorigin, 1},
        {"layer_text_get_yorigin", TextGetYorigin, 1},
        {"layer_text_get_text", TextGetText, 1},
        {"layer_text_get_halign", TextGetHalign, 1},
        {"layer_text_get_valign", TextGetValign, 1},
        {"layer_text_get_charspacing", TextGetCharspacing, 1},
        {"layer_text_get_linespacing", TextGetLinespacing, 1},
        {"layer_text_get_framew", TextGetFramew, 1},
        {"layer_text_get_frameh", TextGetFrameh, 1},
        {"layer_text_get_wrap", TextGetWrap, 1},
    };
    Layer_RegisterTable(kTable);
}
