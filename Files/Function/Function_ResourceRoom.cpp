// The room asset built-ins: rooms made, copied and overwritten at run time,
// their size, flags, viewports and cameras, the instances stored in them
// before they start, and room_get_info, which reads a whole room back as a
// tree of structs.
#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Code.h"

namespace {

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

constexpr uint32_t kInstanceRefTag = REFTYPE_TAG_INSTANCE;
constexpr uint32_t kParticleInstanceRefTag = 0x4000004;
constexpr uint32_t kFunctionIdBase = 100000;

int64_t Ref(uint32_t tag, int32_t index) { return int64_t((uint64_t(tag) << 32) | uint32_t(index)); }
int64_t AssetRef(int32_t kind, int32_t index) { return Ref(ASSET_REF_TAG | uint32_t(kind), index); }

void SetReal(RValue& result, double value)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitReal(&result, value);
}

int32_t RoomArg(RValue* a, int32_t i)
{
    return ArgAsRefIndexBounded(a, i, REFTYPE_TAG_ROOM, Room_Count(), nullptr, false, false);
}

CRoom* RoomAt(RValue* a, int32_t i) { return Room_Get(RoomArg(a, i)); }

BUILTIN(RoomExists)
{
    SetReal(result, Room_Exists(ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_ROOM, Room_Count(), nullptr, true, true)));
}

BUILTIN(RoomGetName)
{
    SetResultText(&result,
                  Room_GetName(ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_ROOM, Room_Count(), nullptr, true, false)));
}

// room_set_width and its siblings: the converted second argument stored in the field.
void SetRoomInt(RValue* a, int32_t CRoom::*field)
{
    CRoom* room = RoomAt(a, 0);
    const int32_t value = ArgAsInt32(a, 1);
    if (room != nullptr) room->*field = value;
}
void SetRoomFlag(RValue* a, uint8_t CRoom::*field)
{
    CRoom* room = RoomAt(a, 0);
    const bool on = ArgAsBool(a, 1);
    if (room != nullptr) room->*field = on ? 1 : 0;
}
BUILTIN(RoomSetWidth) { SetRoomInt(a, &CRoom::width); }
BUILTIN(RoomSetHeight) { SetRoomInt(a, &CRoom::height); }
BUILTIN(RoomSetPersistent) { SetRoomFlag(a, &CRoom::persistent); }
BUILTIN(RoomSetViewEnabled) { SetRoomFlag(a, &CRoom::enableViews); }

// The view named by the second argument: views 0 to 7 of an existing room.
CView* ViewAt(RValue* a)
{
    CRoom* room = RoomAt(a, 0);
    const uint32_t view = uint32_t(ArgAsInt32(a, 1));
    if (room == nullptr || view >= uint32_t(ROOM_VIEW_COUNT)) return nullptr;
    return room->View(int32_t(view));
}

BUILTIN(RoomGetViewport)
{
    const CView* view = ViewAt(a);
    double values[5] = {0, 0, 0, 0, 0};
    if (view != nullptr) {
        values[0] = view->visible != 0 ? 1 : 0;
        values[1] = view->xport;
        values[2] = view->yport;
        values[3] = view->wport;
        values[4] = view->hport;
    }
    RValue_ReleaseIfRef(&result);
    RValueArray_CreateReals(&result, 5, values);
}

BUILTIN(RoomSetViewport)
{
    CView* view = ViewAt(a);
    const bool visible = ArgAsBool(a, 2);
    const int32_t x = ArgAsInt32(a, 3), y = ArgAsInt32(a, 4), w = ArgAsInt32(a, 5), h = ArgAsInt32(a, 6);
    if (view == nullptr) return;
    view->visible = visible ? 1 : 0;
    view->xport = x;
    view->yport = y;
    view->wport = w;
    view->hport = h;
}

BUILTIN(RoomGetCamera)
{
    const CView* view = ViewAt(a);
    SetReal(result, view != nullptr ? view->cameraID : -1);
}

BUILTIN(RoomSetCamera)
{
    CView* view = ViewAt(a);
    const int32_t camera = ArgAsInt32(a, 2);
    if (view != nullptr) view->cameraID = camera;
}

void SetRoomRef(RValue& result, int32_t index)
{
    RValue_ReleaseIfRef(&result);
    AssetRef_Make(&result, ASSET_ROOM, index);
}

BUILTIN(RoomAdd) { SetRoomRef(result, Room_Add()); }

BUILTIN(RoomDuplicate)
{
    const int32_t source = RoomArg(a, 0);
    const int32_t copy = Room_Exists(source) ? Room_Duplicate(source) : -1;
    if (const CRoom* room = Room_Get(copy)) {
        // The copy's cameras belong to the new room asset, not to the room
        // running now: they must outlive its end.
        for (const CView* view : room->views) {
            if (view == nullptr || view->cameraID == -1) continue;
            if (CCamera* camera = g_CameraManager.GetCamera(view->cameraID)) camera->isClone = false;
        }
    }
    SetRoomRef(result, copy);
}

BUILTIN(RoomAssign)
{
    const int32_t destination = RoomArg(a, 0), source = RoomArg(a, 1);
    if (!Room_Assign(destination, source)) RuntimeError("Error assigning a room.");
}

BUILTIN(RoomInstanceAdd)
{
    CRoom* room = RoomAt(a, 0);
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2);
    const int32_t object = ArgAsInt32(a, 3);
    const int32_t id = room != nullptr ? room->AddPlacement(x, y, object) : -1;
    RValue_SetRefPayload(&result, uint64_t(Ref(kInstanceRefTag, id)));
}

BUILTIN(RoomInstanceClear)
{
    if (CRoom* room = RoomAt(a, 0)) room->ClearPlacements();
}

BUILTIN(RoomSetBackgroundColour) { SetReal(result, 0); }

// ---- room_get_info.

// 100000 + a code entry's index, or -1 for an empty entry.
double CodeEntryId(int32_t entry)
{
    return entry >= 0 && Code_GetEntry(entry) != nullptr ? double(kFunctionIdBase + uint32_t(entry)) : -1.0;
}

double RoomCreationCodeId(const CRoom* room)
{
    if (room->creationCode == nullptr) return -1;
    for (int32_t i = 0; i < Code_EntryCount(); ++i)
        if (Code_GetEntry(i) == room->creationCode) return double(kFunctionIdBase + uint32_t(i));
    return -1;
}

// A new plain struct in `out` (owned by the caller); its object.
VQObjectBase* NewStruct(LocalValue& out)
{
    Struct_Create(&out.v);
    return out.v.obj;
}

void SetArray(VQObjectBase* s, const char* key, std::deque<LocalValue>& items)
{
    LocalValue array;
    RValue_InitNewArray(&array.v, int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        RValue_CopyConstruct(ArrayRef_ItemAt(array.v.arr, int32_t(i)), &items[i].v);
    s->SetPropertyValue(key, &array.v, JS_PROPERTY_DEFAULT);
}

// A layer's script or effect value as a function index, -1 when not callable.
double CallableIndex(const RValue* value) { return JS_IsCallable(value) ? Method_GetFunctionIndex(value) : -1; }

void AddViews(VQObjectBase* info, const CRoom* room)
{
    std::deque<LocalValue> views(ROOM_VIEW_COUNT);
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const CView none;
        const CView* v = room->views[i] != nullptr ? room->views[i] : &none;
        VQObjectBase* s = NewStruct(views[size_t(i)]);
        s->SetPropertyBool("visible", v->visible != 0, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("xview", v->xview, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("yview", v->yview, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("wview", v->wview, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("hview", v->hview, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("xport", v->xport, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("yport", v->yport, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("wport", v->wport, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("hport", v->hport, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("hborder", v->hborder, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("vborder", v->vborder, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("hspeed", v->hspeed, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("vspeed", v->vspeed, JS_PROPERTY_DEFAULT);
        const bool instance = v->object >= int32_t(kFunctionIdBase);
        s->SetPropertyRef("object", instance ? Ref(kInstanceRefTag, v->object) : AssetRef(ASSET_OBJECT, v->object),
                          JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("cameraID", v->cameraID, JS_PROPERTY_DEFAULT);
    }
    SetArray(info, "views", views);
}

void AddInstances(VQObjectBase* info, const CRoom* room)
{
    std::deque<LocalValue> instances(size_t(room->PlacementCount()));
    for (int32_t i = 0; i < room->PlacementCount(); ++i) {
        const RoomPlacement* p = room->Placement(i);
        VQObjectBase* s = NewStruct(instances[size_t(i)]);
        if (p == nullptr) continue;
        s->SetPropertyReal("x", p->x, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("y", p->y, JS_PROPERTY_DEFAULT);
        // A stored instance may name an object that does not exist.
        s->SetPropertyString("object_index", Object_GetName(p->objectIndex), JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("creation_code", CodeEntryId(p->creationCode), JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("pre_creation_code", CodeEntryId(p->preCreationCode), JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("xscale", p->scaleX, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("yscale", p->scaleY, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("image_speed", p->imageSpeed, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("image_index", p->imageIndex, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("colour", p->colour, JS_PROPERTY_DEFAULT);
        s->SetPropertyReal("angle", p->angle, JS_PROPERTY_DEFAULT);
        s->SetPropertyRef("id", Ref(kInstanceRefTag, p->instanceId), JS_PROPERTY_DEFAULT);
    }
    SetArray(info, "instances", instances);
}

void AddEffectInfo(VQObjectBase* layerStruct, const LayerEffectInfo* effect)
{
    LocalValue infoValue;
    VQObjectBase* info = NewStruct(infoValue);
    info->SetPropertyString("name", effect->name != nullptr ? effect->name : "", JS_PROPERTY_DEFAULT);
    info->SetPropertyBool("singleLayerOnly", effect->singleLayerOnly != 0, JS_PROPERTY_DEFAULT);
    const int32_t paramCount = effect->effectParams != nullptr ? effect->paramCount : 0;
    std::deque<LocalValue> params(size_t(std::max(0, paramCount)));
    for (int32_t i = 0; i < paramCount; ++i) {
        const LayerEffectParam& p = effect->effectParams[i];
        VQObjectBase* s = NewStruct(params[size_t(i)]);
        s->SetPropertyString("name", p.name != nullptr ? p.name : "", JS_PROPERTY_DEFAULT);
        const int32_t count = p.values != nullptr ? std::max(0, p.count) : 0;
        LocalValue values;
        RValue_InitNewArray(&values.v, count);
        for (int32_t k = 0; k < count; ++k) {
            RValue* item = ArrayRef_ItemAt(values.v.arr, k);
            switch (p.kind) {
            case LAYER_EFFECT_FLOATS: RValue_InitReal(item, static_cast<const float*>(p.values)[k]); break;
            case LAYER_EFFECT_INTS:
                item->v32 = static_cast<const int32_t*>(p.values)[k];
                item->flags = 0;
                item->kind = VALUE_INT32;
                break;
            case LAYER_EFFECT_FLAGS: RValue_InitBool(item, static_cast<const uint8_t*>(p.values)[k] != 0); break;
            case LAYER_EFFECT_TEXTS: {
                const char* text = static_cast<char* const*>(p.values)[k];
                RValue_InitString(item, text != nullptr ? text : "");
                break;
            }
            default: RValue_InitReal(item, 0); break;
            }
        }
        s->SetPropertyValue("values", &values.v, JS_PROPERTY_DEFAULT);
    }
    SetArray(info, "effectParams", params);
    layerStruct->SetPropertyValue("effectInfo", &infoValue.v, JS_PROPERTY_DEFAULT);
}

// A tilemap's cells as width x height int64 items; cells its runs do not
// reach read 0 and no run is read past the stored data.
void AddTiles(VQObjectBase* s, const CLayerTilemapElement* e)
{
    const int64_t count = e->width > 0 && e->height > 0 ? int64_t(e->width) * int64_t(e->height) : 0;
    std::vector<uint32_t> cells(size_t(count <= INT32_MAX / 4 ? count : 0), 0u);
    if (!cells.empty() && e->tiles != nullptr) {
        if (IsStaticString(e->tiles))
            Tilemap_DecodeStaticCells(reinterpret_cast<const uint8_t*>(e->tiles), cells.data(), int32_t(cells.size()));
        else
            cells.assign(e->tiles, e->tiles + cells.size());
    }
    LocalValue tiles;
    RValue_InitNewArray(&tiles.v, int32_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) RValue_InitInt64(ArrayRef_ItemAt(tiles.v.arr, int32_t(i)), cells[i]);
    s->SetPropertyValue("tiles", &tiles.v, JS_PROPERTY_DEFAULT);
}

void FillElement(VQObjectBase* s, const CLayerElement* element, bool withTiles)
{
    constexpr uint32_t F = JS_PROPERTY_DEFAULT;
    if (element->name != nullptr) s->SetPropertyString("name", element->name, F);
    s->SetPropertyReal("id", element->id, F);
    s->SetPropertyReal("type", element->type, F);
    switch (element->type) {
    case LAYER_ELEMENT_BACKGROUND: {
        const LayerBackgroundSettings none;
        const auto* b = static_cast<const CLayerBackgroundElement*>(element);
        const LayerBackgroundSettings* v = b->settings != nullptr ? b->settings : &none;
        s->SetPropertyBool("visible", v->visible != 0, F);
        s->SetPropertyRef("sprite_index", AssetRef(ASSET_SPRITE, v->sprite_index), F);
        s->SetPropertyBool("htiled", v->htiled != 0, F);
        s->SetPropertyBool("vtiled", v->vtiled != 0, F);
        s->SetPropertyReal("xscale", v->xscale, F);
        s->SetPropertyReal("yscale", v->yscale, F);
        s->SetPropertyBool("stretch", v->stretch != 0, F);
        s->SetPropertyReal("blendColour", v->blendColour, F);
        s->SetPropertyReal("blendAlpha", v->blendAlpha, F);
        s->SetPropertyReal("image_index", v->image_index, F);
        s->SetPropertyReal("image_speed", v->image_speed, F);
        s->SetPropertyReal("speed_type", v->speed_type, F);
        break;
    }
    case LAYER_ELEMENT_INSTANCE:
        s->SetPropertyRef("inst_id", Ref(kInstanceRefTag, static_cast<const CLayerInstanceElement*>(element)->inst_id),
                          F);
        break;
    case LAYER_ELEMENT_SPRITE: {
        const auto* e = static_cast<const CLayerSpriteElement*>(element);
        s->SetPropertyRef("sprite_index", AssetRef(ASSET_SPRITE, e->sprite_index), F);
        s->SetPropertyReal("image_index", e->image_index, F);
        s->SetPropertyReal("image_speed", e->image_speed, F);
        s->SetPropertyReal("speed_type", e->speed_type, F);
        s->SetPropertyReal("image_xscale", e->image_xscale, F);
        s->SetPropertyReal("image_yscale", e->image_yscale, F);
        s->SetPropertyReal("image_angle", e->image_angle, F);
        s->SetPropertyReal("image_blend", e->image_blend, F);
        s->SetPropertyReal("image_alpha", e->image_alpha, F);
        s->SetPropertyReal("x", e->x, F);
        s->SetPropertyReal("y", e->y, F);
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        const auto* e = static_cast<const CLayerTilemapElement*>(element);
        s->SetPropertyReal("x", e->x, F);
        s->SetPropertyReal("y", e->y, F);
        s->SetPropertyReal("width", e->width, F);
        s->SetPropertyReal("height", e->height, F);
        s->SetPropertyReal("data_mask", e->data_mask, F);
        s->SetPropertyRef("tileset_index", AssetRef(ASSET_TILE_SET, e->tileset_index), F);
        if (withTiles) AddTiles(s, e);
        break;
    }
    case LAYER_ELEMENT_PARTICLE_SYSTEM: {
        const auto* e = static_cast<const CLayerParticleSystemElement*>(element);
        s->SetPropertyReal("x", e->x, F);
        s->SetPropertyReal("y", e->y, F);
        s->SetPropertyRef("ps", Ref(kParticleInstanceRefTag, e->systemInstance), F);
        s->SetPropertyReal("xscale", e->xscale, F);
        s->SetPropertyReal("yscale", e->yscale, F);
        s->SetPropertyReal("angle", e->angle, F);
        s->SetPropertyReal("blend", e->blend, F);
        s->SetPropertyReal("alpha", e->alpha, F);
        break;
    }
    case LAYER_ELEMENT_TILE: {
        const auto* e = static_cast<const CLayerTileElement*>(element);
        s->SetPropertyBool("visible", e->visible != 0, F);
        s->SetPropertyRef("sprite_index", AssetRef(ASSET_SPRITE, e->sprite_index), F);
        s->SetPropertyReal("x", e->x, F);
        s->SetPropertyReal("y", e->y, F);
        s->SetPropertyReal("width", e->width, F);
        s->SetPropertyReal("height", e->height, F);
        s->SetPropertyReal("image_xscale", e->image_xscale, F);
        s->SetPropertyReal("image_yscale", e->image_yscale, F);
        s->SetPropertyReal("image_angle", e->image_angle, F);
        s->SetPropertyReal("image_blend", e->image_blend, F);
        s->SetPropertyReal("image_alpha", double(int64_t(e->image_alpha)), F);
        s->SetPropertyReal("xo", e->xo, F);
        s->SetPropertyReal("yo", e->yo, F);
        break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        const auto* e = static_cast<const CLayerSequenceElement*>(element);
        s->SetPropertyRef("seq_id", AssetRef(ASSET_SEQUENCE, e->seq_id), F);
        s->SetPropertyReal("image_speed", e->image_speed, F);
        s->SetPropertyReal("speedType", e->speedType, F);
        s->SetPropertyReal("image_xscale", e->image_xscale, F);
        s->SetPropertyReal("image_yscale", e->image_yscale, F);
        s->SetPropertyReal("image_angle", e->image_angle, F);
        s->SetPropertyReal("image_blend", e->image_blend, F);
        s->SetPropertyReal("image_alpha", double(int64_t(e->image_alpha)), F);
        s->SetPropertyReal("x", double(int64_t(e->x)), F);
        s->SetPropertyReal("y", double(int64_t(e->y)), F);
        s->SetPropertyReal("head_position", double(int64_t(e->head_position)), F);
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        const auto* e = static_cast<const CLayerTextElement*>(element);
        s->SetPropertyReal("x", e->x, F);
        s->SetPropertyReal("y", e->y, F);
        s->SetPropertyRef("font_index", AssetRef(ASSET_FONT, e->font_index), F);
        s->SetPropertyReal("xscale", e->xscale, F);
        s->SetPropertyReal("yscale", e->yscale, F);
        s->SetPropertyReal("angle", e->angle, F);
        s->SetPropertyReal("blend", e->blend, F);
        s->SetPropertyReal("alpha", e->alpha, F);
        s->SetPropertyReal("xorigin", e->xorigin, F);
        s->SetPropertyReal("yorigin", e->yorigin, F);
        s->SetPropertyString("text", e->text != nullptr ? e->text : "", F);
        s->SetPropertyReal("h_align", e->alignment & 0xFF, F);
        s->SetPropertyReal("v_align", (e->alignment >> 8) & 0xFF, F);
        s->SetPropertyReal("char_spacing", e->char_spacing, F);
        s->SetPropertyReal("line_spacing", e->line_spacing, F);
        s->SetPropertyReal("frame_width", e->frame_width, F);
        s->SetPropertyReal("frame_height", e->frame_height, F);
        s->SetPropertyBool("wrap", e->wrap != 0, F);
        break;
    }
    default: break;  // tile blocks and unknown kinds: the head only
    }
}

void AddLayers(VQObjectBase* info, const CRoom* room, bool withElements, bool withTiles)
{
    constexpr uint32_t F = JS_PROPERTY_DEFAULT;
    std::deque<LocalValue> layers;
    for (const CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
        layers.emplace_back();
        VQObjectBase* s = NewStruct(layers.back());
        s->SetPropertyReal("id", layer->id, F);
        s->SetPropertyString("name", layer->name != nullptr ? layer->name : "", F);
        s->SetPropertyReal("depth", layer->depth, F);
        s->SetPropertyReal("xoffset", layer->xoffset, F);
        s->SetPropertyReal("yoffset", layer->yoffset, F);
        s->SetPropertyReal("hspeed", layer->hspeed, F);
        s->SetPropertyReal("vspeed", layer->vspeed, F);
        s->SetPropertyBool("visible", layer->visible != 0, F);
        s->SetPropertyReal("beginScript", CallableIndex(&layer->beginScript), F);
        s->SetPropertyReal("endScript", CallableIndex(&layer->endScript), F);
        s->SetPropertyReal("effect", CallableIndex(&layer->effect), F);
        s->SetPropertyBool("effectEnabled", layer->effectEnabled != 0, F);
        s->SetPropertyBool("effectToBeEnabled", layer->effectToBeEnabled != 0, F);
        s->SetPropertyRef("shaderID", AssetRef(ASSET_SHADER, layer->shaderID), F);
        if (layer->effectInfo != nullptr) AddEffectInfo(s, layer->effectInfo);
        if (!withElements) continue;
        std::deque<LocalValue> elements;
        for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
            elements.emplace_back();
            FillElement(NewStruct(elements.back()), e, withTiles);
        }
        SetArray(s, "elements", elements);
    }
    SetArray(info, "layers", layers);
}

BUILTIN(RoomGetInfo)
{
    const CRoom* room = RoomAt(a, 0);
    bool flags[5] = {true, true, true, true, true};
    for (int32_t i = 0; i < 5; ++i)
        if (argc > i + 1) flags[i] = ArgAsBool(a, i + 1);
    if (room == nullptr) return;
    constexpr uint32_t F = JS_PROPERTY_DEFAULT;
    LocalValue infoValue;
    VQObjectBase* info = NewStruct(infoValue);
    info->SetPropertyReal("width", room->width, F);
    info->SetPropertyReal("height", room->height, F);
    info->SetPropertyBool("persistent", room->persistent != 0, F);
    info->SetPropertyReal("creationCode", RoomCreationCodeId(room), F);
    info->SetPropertyBool("physicsWorld", room->physicsWorld != 0, F);
    info->SetPropertyReal("physicsGravityX", room->physicsGravityX, F);
    info->SetPropertyReal("physicsGravityY", room->physicsGravityY, F);
    info->SetPropertyReal("physicsPixToMeters", room->physicsPixToMeters, F);
    info->SetPropertyBool("enableViews", room->enableViews != 0, F);
    info->SetPropertyBool("clearViewportBackground", room->clearViewportBackground != 0, F);
    if (flags[0]) AddViews(info, room);
    if (flags[2]) AddLayers(info, room, flags[3], flags[4]);
    if (flags[1]) AddInstances(info, room);
    RValue_ReleaseIfRef(&result);
    RValue_CopyConstruct(&result, &infoValue.v);
}

}  // namespace

void Room_RegisterBuiltins()
{
    Function_Register("room_exists", &RoomExists, 1);
    Function_Register("room_get_name", &RoomGetName, 1);
    Function_Register("room_get_info", &RoomGetInfo, 1);
    Function_Register("room_set_width", &RoomSetWidth, 2);
    Function_Register("room_set_height", &RoomSetHeight, 2);
    Function_Register("room_set_persistent", &RoomSetPersistent, 2);
    Function_Register("room_set_view_enabled", &RoomSetViewEnabled, 2);
    Function_Register("room_set_viewport", &RoomSetViewport, 7);
    Function_Register("room_get_viewport", &RoomGetViewport, 2);
    Function_Register("room_set_camera", &RoomSetCamera, 3);
    Function_Register("room_get_camera", &RoomGetCamera, 2);
    Function_Register("room_add", &RoomAdd, 0);
    Function_Register("room_duplicate", &RoomDuplicate, 1);
    Function_Register("room_assign", &RoomAssign, 2);
    Function_Register("room_instance_add", &RoomInstanceAdd, 4);
    Function_Register("room_instance_clear", &RoomInstanceClear, 1);
    Function_Register("room_set_background_color", &RoomSetBackgroundColour, 3);
    Function_Register("room_set_background_colour", &RoomSetBackgroundColour, 3);
}
