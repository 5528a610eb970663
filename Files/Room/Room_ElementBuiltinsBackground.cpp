// Background element built-ins: making, finding, reading, changing and
// removing background elements of the target room's layers.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

using namespace element_builtins;
using E = CLayerBackgroundElement;
using S = LayerBackgroundSettings;

#define BG_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

BG_BUILTIN(BackgroundCreate)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "layer_background_create")) return;
    CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) {
        RuntimeError("layer_background_create() - could not find specified layer in current room");
        return;
    }
    const int32_t sprite = ArgAsInt32(a, 1);
    auto* e = LayerElementPool_NewOf<E>();
    if (e == nullptr) return;
    e->settings = new LayerBackgroundSettings();
    S* s = e->settings;
    s->stretch = 0;
    s->xscale = 1.0f;
    s->yscale = 1.0f;
    s->visible = 1;
    s->auxFlag = 0;
    s->sprite_index = sprite;
    s->htiled = 0;
    s->vtiled = 0;
    s->blendColour = 0xFFFFFFFFu;
    s->blendAlpha = 1.0f;
    s->image_index = 0.0f;
    s->image_speed = 1.0f;
    s->speed_type = 0;
    RValue_SetReal(&result, AddToLayer(layer, e));
}

BG_BUILTIN(BackgroundDestroy)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_background_destroy")) return;
    DestroyArg(a);
}

BG_BUILTIN(BackgroundExists)
{
    RValue_SetReal(&result, 0);
    if (!CountIs(argc, 2, "layer_background_exists")) return;
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) return;
    RValue_SetReal(&result, ExistsOnLayer(layer, ArgAsInt32(a, 1), LAYER_ELEMENT_BACKGROUND));
}

BG_BUILTIN(BackgroundGetId)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_background_get_id")) return;
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr || layer->name == nullptr) return;
    RValue_SetReal(&result, NamedIdOnLayer(layer, layer->name, LAYER_ELEMENT_BACKGROUND));
}

// Setters: the value is read only once the element is found.
template <typename Write>
void Set(RValue& result, int32_t argc, RValue* a, const char* name, Write write)
{
    Setter<E>(result, argc, a, name, -1, [&](E* e) { write(e->settings, a); });
}
BG_BUILTIN(BackgroundVisible)
{
    Set(result, argc, a, "layer_background_visible", [](S* s, RValue* v) { s->visible = ArgAsBool(v, 1) ? 1 : 0; });
}
// Also registered as layer_background_change, which reports under this name.
BG_BUILTIN(BackgroundSprite)
{
    Set(result, argc, a, "layer_background_sprite", [](S* s, RValue* v) { s->sprite_index = ArgAsInt32(v, 1); });
}
BG_BUILTIN(BackgroundHtiled)
{
    Set(result, argc, a, "layer_background_htiled", [](S* s, RValue* v) { s->htiled = ArgAsBool(v, 1) ? 1 : 0; });
}
BG_BUILTIN(BackgroundVtiled)
{
    Set(result, argc, a, "layer_background_vtiled", [](S* s, RValue* v) { s->vtiled = ArgAsBool(v, 1) ? 1 : 0; });
}
BG_BUILTIN(BackgroundXscale)
{
    Set(result, argc, a, "layer_background_xscale", [](S* s, RValue* v) { s->xscale = ArgAsFloat(v, 1); });
}
BG_BUILTIN(BackgroundYscale)
{
    Set(result, argc, a, "layer_background_yscale", [](S* s, RValue* v) { s->yscale = ArgAsFloat(v, 1); });
}
BG_BUILTIN(BackgroundStretch)
{
    Set(result, argc, a, "layer_background_stretch", [](S* s, RValue* v) { s->stretch = ArgAsBool(v, 1) ? 1 : 0; });
}
BG_BUILTIN(BackgroundBlend)
{
    Set(result, argc, a, "layer_background_blend",
        [](S* s, RValue* v) { s->blendColour = uint32_t(ArgAsInt32(v, 1)); });
}
BG_BUILTIN(BackgroundAlpha)
{
    Set(result, argc, a, "layer_background_alpha", [](S* s, RValue* v) { s->blendAlpha = ArgAsFloat(v, 1); });
}
BG_BUILTIN(BackgroundIndex)
{
    Set(result, argc, a, "layer_background_index", [](S* s, RValue* v) {
        const float value = ArgAsFloat(v, 1);
        s->image_index = FloatWrap(value, float(Sprite_GetFrameCount(s->sprite_index)));
    });
}
BG_BUILTIN(BackgroundSpeed)
{
    Set(result, argc, a, "layer_background_speed", [](S* s, RValue* v) { s->image_speed = ArgAsFloat(v, 1); });
}

template <typename Read>
void Get(RValue& result, int32_t argc, RValue* a, const char* name, double missing, Read read)
{
    Getter<E>(result, argc, a, name, -1, missing, [&](RValue& r, E* e) { RValue_SetReal(&r, read(e->settings)); });
}
BG_BUILTIN(BackgroundGetVisible)
{
    Get(result, argc, a, "layer_background_get_visible", 1, [](S* s) { return s->visible ? 1.0 : 0.0; });
}
BG_BUILTIN(BackgroundGetSprite)
{
    Get(result, argc, a, "layer_background_get_sprite", -1, [](S* s) { return double(s->sprite_index); });
}
BG_BUILTIN(BackgroundGetHtiled)
{
    Get(result, argc, a, "layer_background_get_htiled", 0, [](S* s) { return s->htiled ? 1.0 : 0.0; });
}
BG_BUILTIN(BackgroundGetVtiled)
{
    Get(result, argc, a, "layer_background_get_vtiled", 0, [](S* s) { return s->vtiled ? 1.0 : 0.0; });
}
BG_BUILTIN(BackgroundGetXscale)
{
    Get(result, argc, a, "layer_background_get_xscale", 1, [](S* s) { return double(s->xscale); });
}
BG_BUILTIN(BackgroundGetYscale)
{
    Get(result, argc, a, "layer_background_get_yscale", 1, [](S* s) { return double(s->yscale); });
}
BG_BUILTIN(BackgroundGetStretch)
{
    Get(result, argc, a, "layer_background_get_stretch", 0, [](S* s) { return s->stretch ? 1.0 : 0.0; });
}
BG_BUILTIN(BackgroundGetBlend)
{
    Get(result, argc, a, "layer_background_get_blend", 0, [](S* s) { return double(s->blendColour); });
}
BG_BUILTIN(BackgroundGetAlpha)
{
    Get(result, argc, a, "layer_background_get_alpha", 0, [](S* s) { return double(s->blendAlpha); });
}
BG_BUILTIN(BackgroundGetIndex)
{
    Get(result, argc, a, "layer_background_get_index", -1, [](S* s) { return double(s->image_index); });
}
BG_BUILTIN(BackgroundGetSpeed)
{
    Get(result, argc, a, "layer_background_get_speed", 0, [](S* s) { return double(s->image_speed); });
}

#undef BG_BUILTIN

}  // namespace

void Layer_RegisterBackgroundBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_background_get_id", BackgroundGetId, 1},
        {"layer_background_exists", BackgroundExists, 2},
        {"layer_background_create", BackgroundCreate, 2},
        {"layer_background_destroy", BackgroundDestroy, 1},
        {"layer_background_visible", BackgroundVisible, 2},
        {"layer_background_htiled", BackgroundHtiled, 2},
        {"layer_background_vtiled", BackgroundVtiled, 2},
        {"layer_background_xscale", BackgroundXscale, 2},
        {"layer_background_yscale", BackgroundYscale, 2},
        {"layer_background_stretch", BackgroundStretch, 2},
        {"layer_background_blend", BackgroundBlend, 2},
        {"layer_background_alpha", BackgroundAlpha, 2},
        {"layer_background_index", BackgroundIndex, 2},
        {"layer_background_speed", BackgroundSpeed, 2},
        {"layer_background_sprite", BackgroundSprite, 2},
        {"layer_background_change", BackgroundSprite, 2},
        {"layer_background_get_visible", BackgroundGetVisible, 1},
        {"layer_background_get_sprite", BackgroundGetSprite, 1},
        {"layer_background_get_htiled", BackgroundGetHtiled, 1},
        {"layer_background_get_vtiled", BackgroundGetVtiled, 1},
        {"layer_background_get_xscale", BackgroundGetXscale, 1},
        {"layer_background_get_yscale", BackgroundGetYscale, 1},
        {"layer_background_get_stretch", BackgroundGetStretch, 1},
        {"layer_background_get_blend", BackgroundGetBlend, 1},
        {"layer_background_get_alpha", BackgroundGetAlpha, 1},
        {"layer_background_get_index", BackgroundGetIndex, 1},
        {"layer_background_get_speed", BackgroundGetSpeed, 1},
    };
    Layer_RegisterTable(kTable);
}
