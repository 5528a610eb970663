// Rooms in a saved game: the room's record with its views, its layers (with
// their background, tilemap, sprite and tile elements) and its instances.
// Instance, tile block, particle, sequence and text elements are not saved:
// instances get their elements again when they are placed on their layers.
//
// Reading checks every count against the bytes left, so a damaged save fails
// the block instead of making huge tables.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/SavedStateReader.h"
#include "Files/Code/Collector.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

// Least bytes of each saved item, for the count checks.
constexpr int64_t kLayerBytes = 65;       // fixed values plus an empty name
constexpr int64_t kBackgroundBytes = 13 * 4;
constexpr int64_t kTilemapBytes = 29;     // without cells, empty name
constexpr int64_t kSpriteBytes = 10 * 4;
constexpr int64_t kTileBytes = 13 * 4;
constexpr int64_t kInstanceBytes = 12;    // id, flags and object at least

// Toward zero, inside the int32 range (NaN gives 0).
int32_t Truncate(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

template <typename T>
T* NewElement()
{
    return LayerElementPool_NewOf<T>();
}

void DropElement(CLayerElement* element)
{
    LayerElement_ReleaseOwned(element);
    LayerElementPool_Return(element);
}

// Each record's fields are listed once; saving and loading walk the same list.
struct Saving {
    SavedStateWriter& out;
    void S32(const int32_t& v) { out.S32(v); }
    void U32(const uint32_t& v) { out.U32(v); }
    void F32(const float& v) { out.F32(v); }
    void Flag(const uint8_t& v) { out.Flag(v != 0); }
    // A colour word saved as a signed number.
    void Colour(const uint32_t& v) { out.S32(int32_t(v)); }
};
struct Loading {
    SavedStateReader& in;
    void S32(int32_t& v) { v = in.S32(); }
    void U32(uint32_t& v) { v = in.U32(); }
    void F32(float& v) { v = in.F32(); }
    void Flag(uint8_t& v) { v = in.Flag() ? 1 : 0; }
    void Colour(uint32_t& v) { v = uint32_t(in.S32()); }
};

template <typename IO, typename S>
void BackgroundFields(IO& io, S& s)
{
    io.Flag(s.visible);
    io.Flag(s.auxFlag);
    io.S32(s.sprite_index);
    io.Flag(s.htiled);
    io.Flag(s.vtiled);
    io.F32(s.xscale);
    io.F32(s.yscale);
    io.Flag(s.stretch);
    io.Colour(s.blendColour);
    io.F32(s.blendAlpha);
    io.F32(s.image_index);
    io.F32(s.image_speed);
    io.S32(s.speed_type);
}

// The frame (image_index and the frame head) is not saved: a loaded sprite starts at frame 0.
template <typename IO, typename E>
void SpriteFields(IO& io, E& e)
{
    io.S32(e.sprite_index);
    io.F32(e.image_speed);
    io.S32(e.speed_type);
    io.F32(e.image_xscale);
    io.F32(e.image_yscale);
    io.F32(e.image_angle);
    io.Colour(e.image_blend);
    io.F32(e.image_alpha);
    io.F32(e.x);
    io.F32(e.y);
}

template <typename IO, typename E>
void TileFields(IO& io, E& e)
{
    io.Flag(e.visible);
    io.S32(e.sprite_index);
    io.F32(e.x);
    io.F32(e.y);
    io.S32(e.width);
    io.S32(e.height);
    io.F32(e.image_xscale);
    io.F32(e.image_yscale);
    io.F32(e.image_angle);
    io.U32(e.image_blend);
    io.F32(e.image_alpha);
    io.S32(e.xo);
    io.S32(e.yo);
}

void WriteTilemap(SavedStateWriter& out, const CLayerTilemapElement* element)
{
    const int32_t width = element->width > 0 ? element->width : 0;
    const int32_t height = element->height > 0 ? element->height : 0;
    const int64_t cells = element->tiles != nullptr ? int64_t(width) * height : 0;
    out.S32(element->tileset_index);
    out.Text(element->name != nullptr ? element->name : "");
    out.F32(element->x);
    out.F32(element->y);
    out.S32(cells > 0 ? width : 0);
    out.S32(cells > 0 ? height : 0);
    out.F32(element->frame);
    if (cells > 0 && cells <= INT32_MAX) {
        const uint32_t* words = element->tiles;
        std::vector<uint32_t> decoded;
        if (IsStaticString(element->tiles)) {
            // A room asset's cells stay compressed inside the game data.
            decoded.assign(size_t(cells), 0u);
            Tilemap_DecodeStaticCells(reinterpret_cast<const uint8_t*>(element->tiles), decoded.data(),
                                      int32_t(cells));
            words = decoded.data();
        }
        for (int64_t i = 0; i < cells; ++i) out.U32(words[i]);
    }
    out.U32(element->data_mask);
}

bool ReadTilemap(SavedStateReader& in, CLayerTilemapElement* element)
{
    element->tileset_index = in.S32();
    element->name = in.TextOrEmpty();
    element->ownsName = element->name != nullptr ? 1 : 0;
    element->x = in.F32();
    element->y = in.F32();
    element->width = in.S32();
    element->height = in.S32();
    element->frame = in.F32();
    if (!in.Ok()) return false;
    const int64_t cells = int64_t(element->width) * int64_t(element->height);
    if (element->width < 0 || element->height < 0 || cells * 4 > in.BytesLeft())
        return in.Fail("a tilemap's size exceeds the block");
    if (cells > 0) {
        element->tiles = static_cast<uint32_t*>(
            MemoryManager_Allocate(uint64_t(cells) * sizeof(uint32_t), __FILE__, __LINE__, true));
        for (int64_t i = 0; i < cells; ++i) element->tiles[i] = in.U32();
    }
    element->data_mask = in.U32();
    return in.Ok();
}

// Each element read joins the layer: with a room it gets a new id, enters the
// room's maps and, in the current room, is instantiated.
void AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool isCurrent)
{
    if (room != nullptr) CRoom_AddLayerElement(room, layer, element, isCurrent);
    else Layer_LinkElementOrdered(layer, element, false);
}

// Reads `count` elements of one kind; false (the damaged one dropped) when a
// record fails.
template <typename T, typename Fill>
bool ReadElements(SavedStateReader& in, CRoom* room, CLayer* layer, bool isCurrent, int64_t bytesEach,
                  const char* what, Fill fill)
{
    const int32_t count = in.Count(bytesEach, what);
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        T* element = NewElement<T>();
        if (!fill(element) || !in.Ok()) {
            DropElement(element);
            return false;
        }
        AddElement(room, layer, element, isCurrent);
    }
    return in.Ok();
}

void ReadInstances(SavedStateReader& in, CRoom* room, bool deactivated, bool isCurrent)
{
    const int32_t count = in.Count(kInstanceBytes, "an instance count exceeds the block");
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        auto* instance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
        const bool read = instance->ReadSaveState(in.Buffer(), isCurrent);
        GC_AddToRootContainer(instance);
        if (deactivated) {
            instance->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST;
            room->deactivatedInstances.Append(instance);
        } else {
            room->activeInstances.Append(instance);
        }
        if (!read) {
            // Out of every list it joined, and released.
            CRoom_RemoveInstance(room, instance, true, true, true);
            in.Fail("an instance record is damaged");
            return;
        }
        if (isCurrent) {
            InstanceIdMap_Add(instance);
            CRoom_AddInstanceToLayer(room, instance);
        }
    }
}

}  // namespace

// ---- Views.

void CView::WriteState(IBuffer* buffer) const
{
    SavedStateWriter out(buffer);
    out.Flag(visible != 0);
    for (float f : {xview, yview, wview, hview}) out.S32(Truncate(f));
    for (int32_t v : {xport, yport, wport, hport}) out.S32(v);
    out.F32(angle);
    for (int32_t v : {hborder, vborder, hspeed, vspeed, object, surface_id, cameraID}) out.S32(v);
}

bool CView::ReadState(SavedStateReader& in)
{
    visible = in.Flag() ? 1 : 0;
    for (float* f : {&xview, &yview, &wview, &hview}) *f = float(in.S32());
    for (int32_t* v : {&xport, &yport, &wport, &hport}) *v = in.S32();
    angle = in.F32();
    for (int32_t* v : {&hborder, &vborder, &hspeed, &vspeed, &object, &surface_id, &cameraID}) *v = in.S32();
    return in.Ok();
}

// ---- Layers.

void CLayer::WriteState(IBuffer* buffer) const
{
    SavedStateWriter out(buffer);
    out.S32(id);
    out.Text(name != nullptr ? name : "");
    out.S32(depth);
    for (float f : {xoffset, yoffset, hspeed, vspeed}) out.F32(f);
    out.Flag(visible != 0);
    out.Flag(automatic != 0);
    out.S32(SavedState_ScriptNumber(&beginScript));
    out.S32(SavedState_ScriptNumber(&endScript));
    out.S32(SavedState_ScriptNumber(&effect));
    out.S32(shaderID);
    Saving saving{out};
    for (uint32_t kind : {LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE}) {
        int32_t count = 0;
        for (const CLayerElement* e = elements.head; e != nullptr; e = e->next) count += e->type == kind ? 1 : 0;
        out.S32(count);
        for (const CLayerElement* e = elements.head; e != nullptr; e = e->next) {
            if (e->type != kind) continue;
            switch (kind) {
            case LAYER_ELEMENT_BACKGROUND: {
                const LayerBackgroundSettings none{};
                const LayerBackgroundSettings* settings = static_cast<const CLayerBackgroundElement*>(e)->settings;
                BackgroundFields(saving, settings != nullptr ? *settings : none);
                break;
            }
            case LAYER_ELEMENT_TILEMAP: WriteTilemap(out, static_cast<const CLayerTilemapElement*>(e)); break;
            case LAYER_ELEMENT_SPRITE: SpriteFields(saving, *static_cast<const CLayerSpriteElement*>(e)); break;
            default: TileFields(saving, *static_cast<const CLayerTileElement*>(e)); break;
            }
        }
    }
}

CLayer* CRoom::ReadLayer(CRoom* room, SavedStateReader& in, bool isCurrent)
{
    if (!LayerPools_Ready()) LayerPools_Init();
    CLayer* layer = LayerPool_NewLayer();
    layer->id = in.S32();
    layer->name = in.TextOrEmpty();
    layer->depth = in.S32();
    for (float* f : {&layer->xoffset, &layer->yoffset, &layer->hspeed, &layer->vspeed}) *f = in.F32();
    layer->visible = in.Flag() ? 1 : 0;
    layer->automatic = in.Flag() ? 1 : 0;
    RValue number;
    number.flags = 0;
    RValue_InitReal(&number, in.S32());
    CLayer::SetScriptBegin(layer, &number);
    RValue_InitReal(&number, in.S32());
    CLayer::SetScriptEnd(layer, &number);
    const int32_t effect = in.S32();
    // -1 is "no effect": the layer keeps none.
    RValue_InitReal(&number, effect);
    if (effect != -1) CLayer::SetEffect(layer, &number);
    Layer_EnsureScriptInstance(layer);
    layer->shaderID = in.S32();
    if (!in.Ok()) {
        Layer_Destroy(layer, false);
        LayerPool_ReturnLayer(layer);
        return nullptr;
    }
    if (layer->id > Layer_LoadedIdFloor()) Layer_SetLoadedIdFloor(layer->id);
    if (room != nullptr) CRoom_InsertLayer(room, layer);

    Loading loading{in};
    const bool read =
        ReadElements<CLayerBackgroundElement>(in, room, layer, isCurrent, kBackgroundBytes,
                                              "a background count exceeds the block",
                                              [&](CLayerBackgroundElement* e) {
                                                  e->settings = new LayerBackgroundSettings{};
                                                  BackgroundFields(loading, *e->settings);
                                                  return in.Ok();
                                              }) &&
        ReadElements<CLayerTilemapElement>(in, room, layer, isCurrent, kTilemapBytes,
                                           "a tilemap count exceeds the block",
                                           [&](CLayerTilemapElement* e) { return ReadTilemap(in, e); }) &&
        ReadElements<CLayerSpriteElement>(in, room, layer, isCurrent, kSpriteBytes,
                                          "a sprite count exceeds the block", [&](CLayerSpriteElement* e) {
                                              SpriteFields(loading, *e);
                                              return in.Ok();
                                          }) &&
        ReadElements<CLayerTileElement>(in, room, layer, isCurrent, kTileBytes, "a tile count exceeds the block",
                                        [&](CLayerTileElement* e) {
                                            TileFields(loading, *e);
                                            return in.Ok();
                                        });
    if (read) return layer;
    // In a room the layer stays and goes with the room's teardown.
    if (room == nullptr) {
        Layer_Destroy(layer, false);
        LayerPool_ReturnLayer(layer);
    }
    return nullptr;
}

// ---- Rooms.

void CRoom::WriteState(IBuffer* buffer)
{
    if (physicsWorld != 0) RuntimeError("ERROR: game_save unavailable for rooms using physics");
    SavedStateWriter out(buffer);
    out.Text(caption);
    out.S32(width);
    out.S32(height);
    out.S32(speed);
    out.Flag(persistent != 0);
    out.Text(creationCodeText);
    out.Flag(enableViews != 0);
    for (const CView* view : views) {
        const CView none;
        (view != nullptr ? view : &none)->WriteState(buffer);
    }
    out.S32(layers.count);
    for (const CLayer* layer = layers.head; layer != nullptr; layer = layer->next) layer->WriteState(buffer);
    for (const RoomInstanceList* list : {&activeInstances, &deactivatedInstances}) {
        out.S32(list->count);
        for (CInstance* instance = list->head; instance != nullptr; instance = instance->next)
            instance->WriteSaveState(buffer);
    }
}

bool CRoom::ReadState(IBuffer* buffer, bool isCurrent)
{
    SavedStateReader in(buffer, "rooms");
    auto takeText = [&](char*& field) {
        char* text = in.Text();
        if (field != nullptr && !IsStaticString(field)) MemoryManager_Free(field);
        field = text;
    };
    takeText(caption);
    width = in.S32();
    height = in.S32();
    speed = in.S32();
    persistent = in.Flag() ? 1 : 0;
    takeText(creationCodeText);
    enableViews = in.Flag() ? 1 : 0;
    for (CView* view : views)
        if (view != nullptr) view->ReadState(in);
    const int32_t layerCount = in.Count(kLayerBytes, "a layer count exceeds the block");
    for (int32_t i = 0; i < layerCount && in.Ok(); ++i)
        if (ReadLayer(this, in, isCurrent) == nullptr) in.Fail("a layer record is damaged");
    if (in.Ok()) ReadInstances(in, this, false, isCurrent);
    if (in.Ok()) ReadInstances(in, this, true, isCurrent);
    return in.Ok();
}
