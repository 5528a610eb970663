// Tile element built-ins: single rectangles cut from a sprite's first frame,
// placed on the target room's layers.
//
// Most members name themselves in quotation marks in their argument-count
// message; create, destroy and the two region members do not.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_LayerBuiltins.h"

namespace {

using namespace element_builtins;
using E = CLayerTileElement;

#define TILE_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

bool QuotedCountIs(int32_t argc, int32_t wanted, const char* name)
{
    if (argc == wanted) return true;
    RuntimeError("\"%s\"() - wrong number of arguments", name);
    return false;
}

E* FindTile(const RValue* a) { return Find<E>(a); }

TILE_BUILTIN(TileCreate)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 8, "layer_tile_create")) return;
    CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) {
        DebugConsole().Output("%s", "layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2);
    const int32_t sprite = ArgAsInt32(a, 3);
    const int32_t left = ArgAsInt32(a, 4), top = ArgAsInt32(a, 5), width = ArgAsInt32(a, 6), height = ArgAsInt32(a, 7);
    auto* e = LayerElementPool_NewOf<E>();
    if (e == nullptr) return;
    e->x = x;
    e->y = y;
    e->sprite_index = sprite;
    e->xo = left;
    e->yo = top;
    e->width = width;
    e->height = height;
    e->visible = 1;
    RValue_SetReal(&result, AddToLayer(layer, e));
}

TILE_BUILTIN(TileDestroy)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_tile_destroy")) return;
    DestroyArg(a);
}

TILE_BUILTIN(TileExists)
{
    RValue_SetReal(&result, 0);
    if (argc != 1 && argc != 2) {
        RuntimeError("layer_tile_exists() - takes one or two parameters");
        return;
    }
    if (argc == 1) {
        CRoom* room = Layer_GetTargetRoom();
        const int32_t id = ArgAsInt32(a, 0);
        if (room != nullptr && CRoom_FindLayerElement(room, id) != nullptr) RValue_SetReal(&result, 1);
        return;
    }
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) return;
    RValue_SetReal(&result, ExistsOnLayer(layer, ArgAsInt32(a, 1), LAYER_ELEMENT_TILE));
}

template <typename Write>
void Set(RValue& result, int32_t argc, RValue* a, const char* name, Write write)
{
    RValue_SetReal(&result, -1);
    if (!QuotedCountIs(argc, 2, name)) return;
    if (E* e = FindTile(a)) write(e, a);
}
TILE_BUILTIN(TileAlpha)
{
    Set(result, argc, a, "layer_tile_alpha", [](E* e, RValue* v) { e->image_alpha = ArgAsFloat(v, 1); });
}
TILE_BUILTIN(TileBlend)
{
    Set(result, argc, a, "layer_tile_blend", [](E* e, RValue* v) { e->image_blend = uint32_t(ArgAsInt32(v, 1)); });
}
TILE_BUILTIN(TileChange)
{
    Set(result, argc, a, "layer_tile_change", [](E* e, RValue* v) { e->sprite_index = ArgAsInt32(v, 1); });
}
TILE_BUILTIN(TileVisible)
{
    // Not a number counts as not 0.
    Set(result, argc, a, "layer_tile_visible", [](E* e, RValue* v) { e->visible = ArgAsFloat(v, 1) != 0.0f ? 1 : 0; });
}
TILE_BUILTIN(TileX)
{
    Set(result, argc, a, "layer_tile_x", [](E* e, RValue* v) { e->x = ArgAsFloat(v, 1); });
}
TILE_BUILTIN(TileY)
{
    Set(result, argc, a, "layer_tile_y", [](E* e, RValue* v) { e->y = ArgAsFloat(v, 1); });
}
TILE_BUILTIN(TileXscale)
{
    Set(result, argc, a, "layer_tile_xscale", [](E* e, RValue* v) { e->image_xscale = ArgAsFloat(v, 1); });
}
TILE_BUILTIN(TileYscale)
{
    Set(result, argc, a, "layer_tile_yscale", [](E* e, RValue* v) { e->image_yscale = ArgAsFloat(v, 1); });
}
TILE_BUILTIN(TileRegion)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 5, "layer_tile_region")) return;
    E* e = FindTile(a);
    if (e == nullptr) return;
    e->xo = ArgAsInt32(a, 1);
    e->yo = ArgAsInt32(a, 2);
    e->width = ArgAsInt32(a, 3);
    e->height = ArgAsInt32(a, 4);
}

template <typename Read>
void Get(RValue& result, int32_t argc, RValue* a, const char* name, double missing, Read read)
{
    RValue_SetReal(&result, -1);
    if (!QuotedCountIs(argc, 1, name)) return;
    RValue_SetReal(&result, missing);
    if (E* e = FindTile(a)) RValue_SetReal(&result, read(e));
}
TILE_BUILTIN(TileGetAlpha)
{
    Get(result, argc, a, "layer_tile_get_alpha", 0, [](E* e) { return double(e->image_alpha); });
}
TILE_BUILTIN(TileGetBlend)
{
    Get(result, argc, a, "layer_tile_get_blend", 0, [](E* e) { return double(e->image_blend); });
}
TILE_BUILTIN(TileGetSprite)
{
    Get(result, argc, a, "layer_tile_get_sprite", -1, [](E* e) { return double(e->sprite_index); });
}
TILE_BUILTIN(TileGetVisible)
{
    Get(result, argc, a, "layer_tile_get_visible", 0, [](E* e) { return e->visible ? 1.0 : 0.0; });
}
TILE_BUILTIN(TileGetX)
{
    Get(result, argc, a, "layer_tile_get_x", 0, [](E* e) { return double(e->x); });
}
TILE_BUILTIN(TileGetY)
{
    Get(result, argc, a, "layer_tile_get_y", 0, [](E* e) { return double(e->y); });
}
TILE_BUILTIN(TileGetXscale)
{
    Get(result, argc, a, "layer_tile_get_xscale", 1, [](E* e) { return double(e->image_xscale); });
}
TILE_BUILTIN(TileGetYscale)
{
    Get(result, argc, a, "layer_tile_get_yscale", 1, [](E* e) { return double(e->image_yscale); });
}
TILE_BUILTIN(TileGetRegion)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_tile_get_region")) return;
    const E* e = FindTile(a);
    if (e == nullptr) return;
    const double region[4] = {double(e->xo), double(e->yo), double(e->width), double(e->height)};
    RValueArray_CreateReals(&result, 4, region);
}

#undef TILE_BUILTIN

}  // namespace

void Layer_RegisterTileElementBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_tile_exists", TileExists, 2},
        {"layer_tile_create", TileCreate, 8},
        {"layer_tile_destroy", TileDestroy, 1},
        {"layer_tile_change", TileChange, 2},
        {"layer_tile_xscale", TileXscale, 2},
        {"layer_tile_yscale", TileYscale, 2},
        {"layer_tile_blend", TileBlend, 2},
        {"layer_tile_alpha", TileAlpha, 2},
        {"layer_tile_x", TileX, 2},
        {"layer_tile_y", TileY, 2},
        {"layer_tile_region", TileRegion, 5},
        {"layer_tile_visible", TileVisible, 2},
        {"layer_tile_get_sprite", TileGetSprite, 1},
        {"layer_tile_get_xscale", TileGetXscale, 1},
        {"layer_tile_get_yscale", TileGetYscale, 1},
        {"layer_tile_get_blend", TileGetBlend, 1},
        {"layer_tile_get_alpha", TileGetAlpha, 1},
        {"layer_tile_get_x", TileGetX, 1},
        {"layer_tile_get_y", TileGetY, 1},
        {"layer_tile_get_region", TileGetRegion, 1},
        {"layer_tile_get_visible", TileGetVisible, 1},
    };
    Layer_RegisterTable(kTable);
}
