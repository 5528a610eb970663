// Sprite element built-ins: sprites placed on the target room's layers.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

using namespace element_builtins;
using E = CLayerSpriteElement;

#define SPRITE_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

SPRITE_BUILTIN(SpriteCreate)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 4, "layer_sprite_create")) return;
    CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) {
        RuntimeError("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // Read before an element is taken, so a failing argument leaves the pool alone.
    const int32_t sprite = ArgAsInt32(a, 3);
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2);
    auto* e = LayerElementPool_NewOf<E>();
    if (e == nullptr) return;
    e->sprite_index = sprite;
    e->x = x;
    e->y = y;
    RValue_SetReal(&result, AddToLayer(layer, e));
}

SPRITE_BUILTIN(SpriteDestroy)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_sprite_destroy")) return;
    DestroyArg(a);
}

SPRITE_BUILTIN(SpriteExists)
{
    RValue_SetReal(&result, 0);
    if (!CountIs(argc, 2, "layer_sprite_exists")) return;
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) return;
    RValue_SetReal(&result, ExistsOnLayer(layer, ArgAsInt32(a, 1), LAYER_ELEMENT_SPRITE));
}

SPRITE_BUILTIN(SpriteGetId)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "layer_sprite_get_id")) return;
    const CLayer* layer = LayerArg(a, 0);
    if (layer == nullptr) return;
    RValue_SetReal(&result, NamedIdOnLayer(layer, ArgAsString(a, 1), LAYER_ELEMENT_SPRITE));
}

// A sprite timed by a frame sequence: its first track when that is a
// sprite-frames track with keyframes, else null.
IKeyframeStore* FrameKeys(int32_t spriteIndex)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr || sprite->frameSequence == nullptr) return nullptr;
    CSequenceBaseTrack* track = sprite->frameSequence->tracks;
    if (track == nullptr || track->type != TrackType_SpriteFrames) return nullptr;
    IKeyframeStore* store = track->GetLinkedKeyframeStore();
    return store != nullptr && store->GetKeyframeCount() > 0 ? store : nullptr;
}

SPRITE_BUILTIN(SpriteIndex)
{
    Setter<E>(result, argc, a, "layer_sprite_index", 0, [a](E* e) {
        const float v = ArgAsFloat(a, 1);
        IKeyframeStore* keys = FrameKeys(e->sprite_index);
        if (keys == nullptr) {
            e->image_index = v;
            return;
        }
        const int32_t n = keys->GetKeyframeCount();
        const float w = FloatWrap(v, float(n));
        // The float wrap can land on n itself when v is a tiny negative number.
        int32_t i = w >= 0.0f ? int32_t(w) : 0;
        if (i >= n) i = n - 1;
        const KeyframeBase* key = keys->At(i);
        e->frame_head_position = key->frame + (w - float(i)) * key->length;
        e->image_index = w;
    });
}

template <typename Write>
void Set(RValue& result, int32_t argc, RValue* a, const char* name, Write write)
{
    Setter<E>(result, argc, a, name, -1, [&](E* e) { write(e, a); });
}
SPRITE_BUILTIN(SpriteChange)
{
    Set(result, argc, a, "layer_sprite_change", [](E* e, RValue* v) { e->sprite_index = ArgAsInt32(v, 1); });
}
SPRITE_BUILTIN(SpriteSpeed)
{
    Set(result, argc, a, "layer_sprite_speed", [](E* e, RValue* v) { e->image_speed = ArgAsFloat(v, 1); });
}
SPRITE_BUILTIN(SpriteXscale)
{
    Set(result, argc, a, "layer_sprite_xscale", [](E* e, RValue* v) { e->image_xscale = ArgAsFloat(v, 1); });
}
SPRITE_BUILTIN(SpriteYscale)
{
    Set(result, argc, a, "layer_sprite_yscale", [](E* e, RValue* v) { e->image_yscale = ArgAsFloat(v, 1); });
}
SPRITE_BUILTIN(SpriteAngle)
{
    Set(result, argc, a, "layer_sprite_angle", [](E* e, RValue* v) { e->image_angle = ArgAsFloat(v, 1); });
}
SPRITE_BUILTIN(SpriteBlend)
{
    Set(result, argc, a, "layer_sprite_blend", [](E* e, RValue* v) { e->image_blend = uint32_t(ArgAsInt32(v, 1)); });
}
SPRITE_BUILTIN(SpriteAlpha)
{
    Set(result, argc, a, "layer_sprite_alpha", [](E* e, RValue* v) { e->image_alpha = ArgAsFloat(v, 1); });
}
SPRITE_BUILTIN(SpriteX)
{
    Set(result, argc, a, "layer_sprite_x", [](E* e, RValue* v) { e->x = ArgAsFloat(v, 1); });
}
SPRITE_BUILTIN(SpriteY)
{
    Set(result, argc, a, "layer_sprite_y", [](E* e, RValue* v) { e->y = ArgAsFloat(v, 1); });
}

template <typename Read>
void Get(RValue& result, int32_t argc, RValue* a, const char* name, double missing, Read read)
{
    Getter<E>(result, argc, a, name, -1, missing, [&](RValue& r, E* e) { RValue_SetReal(&r, read(e)); });
}
SPRITE_BUILTIN(SpriteGetSprite)
{
    Get(result, argc, a, "layer_sprite_get_sprite", -1, [](E* e) { return double(e->sprite_index); });
}
SPRITE_BUILTIN(SpriteGetIndex)
{
    Get(result, argc, a, "layer_sprite_get_index", -1, [](E* e) { return double(e->image_index); });
}
SPRITE_BUILTIN(SpriteGetSpeed)
{
    Get(result, argc, a, "layer_sprite_get_speed", 0, [](E* e) { return double(e->image_speed); });
}
SPRITE_BUILTIN(SpriteGetXscale)
{
    Get(result, argc, a, "layer_sprite_get_xscale", 1, [](E* e) { return double(e->image_xscale); });
}
SPRITE_BUILTIN(SpriteGetYscale)
{
    Get(result, argc, a, "layer_sprite_get_yscale", 1, [](E* e) { return double(e->image_yscale); });
}
SPRITE_BUILTIN(SpriteGetAngle)
{
    Get(result, argc, a, "layer_sprite_get_angle", 0, [](E* e) { return double(e->image_angle); });
}
SPRITE_BUILTIN(SpriteGetBlend)
{
    Get(result, argc, a, "layer_sprite_get_blend", 0, [](E* e) { return double(e->image_blend); });
}
SPRITE_BUILTIN(SpriteGetAlpha)
{
    Get(result, argc, a, "layer_sprite_get_alpha", 0, [](E* e) { return double(e->image_alpha); });
}
SPRITE_BUILTIN(SpriteGetX)
{
    Get(result, argc, a, "layer_sprite_get_x", 0, [](E* e) { return double(e->x); });
}
SPRITE_BUILTIN(SpriteGetY)
{
    Get(result, argc, a, "layer_sprite_get_y", 0, [](E* e) { return double(e->y); });
}

#undef SPRITE_BUILTIN

}  // namespace

void Layer_RegisterSpriteBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_sprite_get_id", SpriteGetId, 2},
        {"layer_sprite_exists", SpriteExists, 2},
        {"layer_sprite_create", SpriteCreate, 4},
        {"layer_sprite_destroy", SpriteDestroy, 1},
        {"layer_sprite_change", SpriteChange, 2},
        {"layer_sprite_index", SpriteIndex, 2},
        {"layer_sprite_speed", SpriteSpeed, 2},
        {"layer_sprite_xscale", SpriteXscale, 2},
        {"layer_sprite_yscale", SpriteYscale, 2},
        {"layer_sprite_angle", SpriteAngle, 2},
        {"layer_sprite_blend", SpriteBlend, 2},
        {"layer_sprite_alpha", SpriteAlpha, 2},
        {"layer_sprite_x", SpriteX, 2},
        {"layer_sprite_y", SpriteY, 2},
        {"layer_sprite_get_sprite", SpriteGetSprite, 1},
        {"layer_sprite_get_index", SpriteGetIndex, 1},
        {"layer_sprite_get_speed", SpriteGetSpeed, 1},
        {"layer_sprite_get_xscale", SpriteGetXscale, 1},
        {"layer_sprite_get_yscale", SpriteGetYscale, 1},
        {"layer_sprite_get_angle", SpriteGetAngle, 1},
        {"layer_sprite_get_blend", SpriteGetBlend, 1},
        {"layer_sprite_get_alpha", SpriteGetAlpha, 1},
        {"layer_sprite_get_x", SpriteGetX, 1},
        {"layer_sprite_get_y", SpriteGetY, 1},
    };
    Layer_RegisterTable(kTable);
}
