#pragma once
// Layers and layer elements: what a room shows, in depth order.
//
// A room holds its layers in a doubly linked list ordered by depth (lowest
// first) and finds them by id; each layer holds an ordered list of elements
// (instances, backgrounds, sprites, tilemaps, legacy tiles and tile blocks,
// particle systems, sequences, text items). Layers, elements and tile chunks
// come from pools whose free lists grow in doubling blocks and take records
// back reset to their fresh values, so room changes do not allocate once the
// pools have grown to the largest room.
//
// Texts that lie inside the loaded game data (names, texts of text items,
// compressed tilemap cells) are referenced and never copied or freed;
// everything else a layer or element holds is its own (IsStaticString).
#include <cstdint>
#include <type_traits>

#include "Files/Code/ObjectContainer.h"
#include "Files/Code/Value.h"
#include "Files/Object/Instance.h"

class CRoom;
class CInstance;
struct GCGeneration;
class CLayer;
class CLayerElement;
class Layer_GCProxy;

// ---- Layer types (bits; the renderer selects layers by a mask of them).
constexpr int32_t LAYER_TYPE_ROOM = 1;
constexpr int32_t LAYER_TYPE_VIEW_UI = 2;
constexpr int32_t LAYER_TYPE_GUI_UI = 4;

// The instance flags that follow an instance's layer: the instance's own
// on-layer bit and the two bits that also pick its collision space.
constexpr uint32_t INSTANCE_FLAG_ON_LAYER = INSTANCE_ON_LAYER;
constexpr uint32_t INSTANCE_FLAG_ON_UI_LAYER = INSTANCE_COLLISION_SPACE1;   // layer type not 1
constexpr uint32_t INSTANCE_FLAG_ON_GUI_LAYER = INSTANCE_COLLISION_SPACE2;  // layer type 4
constexpr uint32_t INSTANCE_FLAG_LAYER_BITS = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_ON_UI_LAYER | INSTANCE_FLAG_ON_GUI_LAYER;

// The instance id that an instance element uses for "no instance to destroy".
constexpr int32_t LAYER_INSTANCE_NO_DESTROY = -14;

enum LayerElementKind : uint32_t {
    LAYER_ELEMENT_UNDEFINED = 0,
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_TILE_BLOCK = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE_SYSTEM = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
    LAYER_ELEMENT_TEXT = 9,
};
constexpr int32_t LAYER_ELEMENT_KIND_COUNT = 10;  // kinds 1..9

// ---- Effect description of a layer (owned by the layer).
enum LayerEffectValueKind : int32_t {
    LAYER_EFFECT_FLOATS = 1,
    LAYER_EFFECT_INTS = 2,
    LAYER_EFFECT_FLAGS = 3,
    LAYER_EFFECT_TEXTS = 4,
};

struct LayerEffectParam {
    char* name = nullptr;
    int32_t kind = LAYER_EFFECT_FLOATS;
    int32_t count = 0;
    void* values = nullptr;  // float, int32_t, uint8_t or char* items by kind
};

struct LayerEffectInfo {
    char* name = nullptr;
    int32_t paramCount = 0;
    LayerEffectParam* effectParams = nullptr;
    uint8_t singleLayerOnly = 1;
};

// A deep copy (every text and value array); null for null.
LayerEffectInfo* LayerEffectInfo_Duplicate(const LayerEffectInfo* info);
void LayerEffectInfo_Free(LayerEffectInfo* info);

// ---- Lists. Layers link into the room's list, elements into a layer's,
// through their next and previous fields; a list is head, tail and count.
// The operations work on any such list and keep its count; a layer's element
// list also counts its elements that are not instances (the frame's layer
// step passes over a layer that holds instances alone).
class CLayerElement;
template <typename T>
struct LayerList;
template <typename L, typename T>
void List_CountOther(L& list, const T* item, int32_t change)
{
    if constexpr (std::is_same_v<L, LayerList<CLayerElement>>)
        if (item->type != LAYER_ELEMENT_INSTANCE) list.others += change;
}
template <typename L, typename T>
void List_PushHead(L& list, T* item)
{
    item->previous = nullptr;
    item->next = list.head;
    if (list.head != nullptr) list.head->previous = item;
    else list.tail = item;
    list.head = item;
    ++list.count;
    List_CountOther(list, item, 1);
}
template <typename L, typename T>
void List_Append(L& list, T* item)
{
    item->next = nullptr;
    item->previous = list.tail;
    if (list.tail != nullptr) list.tail->next = item;
    else list.head = item;
    list.tail = item;
    ++list.count;
    List_CountOther(list, item, 1);
}
// member null: at the head.
template <typename L, typename T>
void List_InsertAfter(L& list, T* member, T* item)
{
    if (member == nullptr) {
        List_PushHead(list, item);
        return;
    }
    item->previous = member;
    item->next = member->next;
    if (member->next != nullptr) member->next->previous = item;
    else list.tail = item;
    member->next = item;
    ++list.count;
    List_CountOther(list, item, 1);
}
// member null: at the tail.
template <typename L, typename T>
void List_InsertBefore(L& list, T* member, T* item)
{
    if (member == nullptr) {
        List_Append(list, item);
        return;
    }
    item->next = member;
    item->previous = member->previous;
    if (member->previous != nullptr) member->previous->next = item;
    else list.head = item;
    member->previous = item;
    ++list.count;
    List_CountOther(list, item, 1);
}
template <typename L, typename T>
void List_Unlink(L& list, T* item)
{
    if (item->previous != nullptr) item->previous->next = item->next;
    else if (list.head == item) list.head = item->next;
    if (item->next != nullptr) item->next->previous = item->previous;
    else if (list.tail == item) list.tail = item->previous;
    item->next = nullptr;
    item->previous = nullptr;
    --list.count;
    List_CountOther(list, item, -1);
}

template <typename T>
struct LayerList {
    T* head = nullptr;
    T* tail = nullptr;
    int32_t count = 0;
    int32_t others = 0;  // element lists: the elements that are not instances

    void PushHead(T* item) { List_PushHead(*this, item); }
    void Append(T* item) { List_Append(*this, item); }
    void InsertAfter(T* member, T* item) { List_InsertAfter(*this, member, item); }
    void InsertBefore(T* member, T* item) { List_InsertBefore(*this, member, item); }
    void Unlink(T* item) { List_Unlink(*this, item); }
};

// ---- Elements. The head shared by every kind.
class CLayerElement {
public:
    uint32_t type = LAYER_ELEMENT_UNDEFINED;
    int32_t id = -1;
    uint8_t instantiated = 0;
    int32_t orderKey = 0;
    const char* name = nullptr;  // never freed by the element
    CLayer* layer = nullptr;
    float* clipRect = nullptr;  // owned: left, top, right, bottom
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
};

struct LayerBackgroundSettings {
    uint8_t visible = 0;
    uint8_t auxFlag = 0;
    int32_t sprite_index = 0;
    uint8_t htiled = 0;
    uint8_t vtiled = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint8_t stretch = 0;
    uint32_t blendColour = 0;
    float blendAlpha = 0.0f;
    float image_index = 0.0f;
    float image_speed = 0.0f;
    int32_t speed_type = 0;
};

struct CLayerBackgroundElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_BACKGROUND;
    CLayerBackgroundElement() { type = Kind; }
    LayerBackgroundSettings* settings = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_INSTANCE;
    CLayerInstanceElement() { type = Kind; }
    int32_t inst_id = -1;
    CInstance* instance = nullptr;
};

// A legacy tile as a tile block's table holds it.
struct LayerTileRecord {
    int32_t x, y, sprite_index;
    int32_t left, top, width, height;
    int32_t depth, tileId;
    float xscale, yscale;
    uint32_t colour;  // blend in the low 24 bits, alpha 0..255 in the top 8
};
// The tile table: a count, that many references, then the records.
struct LayerTileTable {
    int32_t count = 0;
    LayerTileRecord** tiles = nullptr;
};
LayerTileTable* LayerTileTable_Duplicate(const LayerTileTable* table);
void LayerTileTable_Free(LayerTileTable* table);

struct LayerPreparedTile {
    float x = 0.0f, y = 0.0f;
    int32_t sprite_index = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0.0f;
    int32_t tileId = 0;
    float xscale = 0.0f, yscale = 0.0f;
    uint32_t blend = 0;
    float alpha = 0.0f;
    uint8_t visible = 1;
};
constexpr int32_t LAYER_TILE_CHUNK_SIZE = 32;
struct LayerTileChunk {
    LayerPreparedTile tiles[LAYER_TILE_CHUNK_SIZE];
    int32_t used = 0;
    LayerTileChunk* next = nullptr;
    LayerTileChunk* previous = nullptr;
};

struct CLayerTileBlockElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_TILE_BLOCK;
    CLayerTileBlockElement() { type = Kind; }
    LayerTileTable* tileTable = nullptr;  // owned
    int32_t tileCount = 0;
    LayerList<LayerTileChunk> tileChunks;  // from the chunk pool
};

struct CLayerSpriteElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_SPRITE;
    CLayerSpriteElement() { type = Kind; }
    int32_t sprite_index = -1;
    float frame_head_position = 0.0f;
    float frame_head_direction = 1.0f;
    float image_index = 0.0f;
    float image_speed = 1.0f;
    int32_t speed_type = 0;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    uint32_t image_blend = 0xFFFFFFFFu;
    float image_alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t htiled = 0;
    uint8_t vtiled = 0;
    float regionX = 0.0f;
    float regionY = 0.0f;
    float regionWidth = 0.0f;
    float regionHeight = 0.0f;
};

struct CLayerTilemapElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_TILEMAP;
    CLayerTilemapElement() { type = Kind; }
    int32_t tileset_index = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float frame = 0.0f;
    // width x height cell words, owned; or the compressed cell block inside
    // the loaded game data (IsStaticString).
    uint32_t* tiles = nullptr;
    uint32_t data_mask = 0x7FFFFFFFu;
    // The name is the element's own copy (a tilemap read from a saved game)
    // and goes with it.
    uint8_t ownsName = 0;
};

struct CLayerParticleSystemElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_PARTICLE_SYSTEM;
    CLayerParticleSystemElement() { type = Kind; }
    int32_t systemInstance = -1;
    int32_t particleSystem = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0x00FFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
};

struct CLayerTileElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_TILE;
    CLayerTileElement() { type = Kind; }
    uint8_t visible = 0;
    int32_t sprite_index = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    uint32_t image_blend = 0xFFFFFFFFu;
    float image_alpha = 1.0f;
    int32_t xo = 0;
    int32_t yo = 0;
};

struct CLayerSequenceElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_SEQUENCE;
    CLayerSequenceElement() { type = Kind; }
    int32_t seq_id = -1;
    int32_t sequenceInstance = -1;
    float image_speed = 1.0f;
    int32_t speedType = 0;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    uint32_t image_blend = 0xFFFFFFFFu;
    float image_alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float head_position = 0.0f;
    uint64_t changedParams = 0;
};

struct CLayerTextElement : CLayerElement {
    static constexpr uint32_t Kind = LAYER_ELEMENT_TEXT;
    CLayerTextElement() { type = Kind; }
    float x = 0.0f;
    float y = 0.0f;
    int32_t font_index = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0x00FFFFFFu;
    float alpha = 1.0f;
    float xorigin = 0.0f;
    float yorigin = 0.0f;
    const char* text = nullptr;  // owned unless inside the loaded game data
    uint32_t alignment = 0;      // bits 0-7 h_align, bits 8-15 v_align
    float char_spacing = 0.0f;
    float line_spacing = 0.0f;
    float frame_width = -1.0f;
    float frame_height = -1.0f;
    uint8_t wrap = 0;
};

// ---- Layers.
class CLayer {
public:
    CLayer();

    // The begin and end scripts: a script index (-1 none), a method value or a
    // script reference; anything else raises "<name> :: invalid script
    // reference" and is stored all the same when the error lets code go on.
    static void SetScriptBegin(CLayer* layer, const RValue* value);
    static void SetScriptEnd(CLayer* layer, const RValue* value);
    static bool HasScriptBegin(const CLayer* layer);
    static bool HasScriptEnd(const CLayer* layer);
    // Stores the effect value through the layer's proxy (made for an object).
    static void SetEffect(CLayer* layer, const RValue* value);
    // The layer's record in a saved game (Room_SaveState.cpp).
    void WriteState(class IBuffer* buffer) const;

    int32_t id = -1;
    int32_t depth = 0;
    float xoffset = 0.0f;
    float yoffset = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    uint8_t visible = 1;
    uint8_t destroying = 0;
    // Viewport and camera view saved while the renderer draws a view-space
    // UI layer.
    int32_t savedViewport[4] = {0, 0, 0, 0};
    float savedCameraView[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t automatic = 0;
    int32_t layerType = LAYER_TYPE_ROOM;
    const char* name = nullptr;  // owned unless inside the loaded game data
    RValue beginScript;
    RValue endScript;
    uint8_t effectEnabled = 1;
    uint8_t effectToBeEnabled = 1;
    RValue effect;
    LayerEffectInfo* effectInfo = nullptr;
    int32_t shaderID = -1;
    LayerList<CLayerElement> elements;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
    Layer_GCProxy* gcProxy = nullptr;
};

// The collected object that keeps a layer's script and effect values alive.
class Layer_GCProxy : public GCRootProxy {
public:
    explicit Layer_GCProxy(CLayer* layer);
    ~Layer_GCProxy() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // The layer is gone: forget it and leave the root container.
    static void Detach(Layer_GCProxy* proxy);

    CLayer* m_layer;
};

// ---- The shared layer-script instance (self while layer scripts run).
CInstance* Layer_ScriptInstance();
// Made when the layer names a begin or end script and none exists yet.
void Layer_EnsureScriptInstance(const CLayer* layer);
// Dropped: deleted when the collector is disabled, forgotten otherwise.
void Layer_DropScriptInstance();
// The collector's scratch-root source: only this pointer holds the shared
// instance, so while a room is current it is a root of every collection.
void Layer_AddScratchRoots(GCGeneration* record);

// ---- Pools.
// Prepares the pools once; every call resets the global tile mask.
void LayerPools_Init();
bool LayerPools_Ready();
// Releases the parked layers, frees every record on the free lists and
// clears the ready flag (program exit; tests). Records in rooms are not touched.
void LayerPools_Shutdown();

CLayer* LayerPool_NewLayer();
// Resets (to fresh values) and returns a layer that Layer_Destroy released.
void LayerPool_ReturnLayer(CLayer* layer);
// Any kind 1..9; null for another kind.
CLayerElement* LayerElementPool_New(uint32_t kind);
template <typename T>
T* LayerElementPool_NewOf()
{
    return static_cast<T*>(LayerElementPool_New(T::Kind));
}
inline CLayerParticleSystemElement* LayerElementPool_NewParticleSystem()
{
    return LayerElementPool_NewOf<CLayerParticleSystemElement>();
}
inline CLayerSequenceElement* LayerElementPool_NewSequence() { return LayerElementPool_NewOf<CLayerSequenceElement>(); }
inline CLayerSpriteElement* LayerElementPool_NewSprite() { return LayerElementPool_NewOf<CLayerSpriteElement>(); }
inline CLayerTextElement* LayerElementPool_NewText() { return LayerElementPool_NewOf<CLayerTextElement>(); }
// Resets the element's fields (what it owned must be released already) and
// pushes it on its pool's free list. False for an unknown kind.
bool LayerElementPool_Return(CLayerElement* element);
LayerTileChunk* LayerTileChunkPool_New();
void LayerTileChunkPool_Return(LayerTileChunk* chunk);

// Pool figures: free records, the next grow count, records ever allocated.
struct LayerPoolFigures {
    int32_t freeCount;
    int32_t growCount;
    int64_t allocated;
};
// pool: 0 layers, 1..9 element kinds, 10 tile chunks.
LayerPoolFigures LayerPool_Figures(int32_t pool);
constexpr int32_t LAYER_POOL_CHUNKS = 10;

// The global tile mask (tilemap cell word mask).
extern uint32_t g_TileMask;
// The parked layers: UI layers (types 2 and 4) kept from a released room,
// with their elements, for the next room start.
extern LayerList<CLayer> g_ParkedLayers;

// Frees what an element owns (background settings, tile table and chunks,
// cells and text not inside the loaded game data, clip rectangle); the
// element keeps its links.
void LayerElement_ReleaseOwned(CLayerElement* element);

// Releases a layer's name, effect description, proxy and any element still
// listed; with `deleteRecord`, deletes the record itself.
void Layer_Destroy(CLayer* layer, bool deleteRecord);

// ---- Ids.
// A new layer id: one more than the larger of the last made and the largest
// loaded id.
int32_t Layer_NewId();
// A new element id from the runner-wide counter (never reset).
int32_t LayerElement_NewId();
void Layer_SetLoadedIdFloor(int32_t id);
int32_t Layer_LoadedIdFloor();
int32_t LayerElement_PeekNextId();
// Layer id counter and floor back to 0; the element counter keeps going.
void LayerIds_ResetForTests();

// ---- Tilemap cells.
// Expands a run-length cell block into `count` words, reading no more than
// `blockBytes` bytes of the block. Prints "size mismatch got %d expected %d -
// sz=%d\n" on the release console when the runs describe another count.
// Returns the number of words the runs read describe.
int32_t Tilemap_DecodeCells(const uint8_t* block, uint64_t blockBytes, uint32_t* destination, int32_t count);
// The same for a block that lies inside the loaded game data: bounded by its end.
int32_t Tilemap_DecodeStaticCells(const uint8_t* block, uint32_t* destination, int32_t count);

// ---- Layer management of a room. Every operation does nothing (and gives
// null or -1) when its room, layer, element or instance is missing, except
// that CRoom_CreateLayer and CRoom_CreateAutomaticLayer make a layer that
// joins no room when the room is null.

// Element order inside a layer: a room layer holds first the instances that
// take part, then other elements, then deactivated instances; other layers
// order by descending orderKey, a new element after those of equal key.
// Sets the element's layer; touches no room map.
void Layer_LinkElementOrdered(CLayer* layer, CLayerElement* element, bool atEnd);

CLayer* CRoom_CreateLayer(CRoom* room, int32_t depth, const char* name, int32_t layerType);
// An automatic layer: type 1, no name, destroyed when its last element leaves.
CLayer* CRoom_CreateAutomaticLayer(CRoom* room, int32_t depth);
// Inserts by the layer order rule (ascending depth, after layers of equal
// depth; layers of types 2 and 4 before every room layer) and enters the id.
void CRoom_InsertLayer(CRoom* room, CLayer* layer);
// Appends at the tail (keeping a source room's order) and enters the id.
void CRoom_AppendLayer(CRoom* room, CLayer* layer);
CLayer* CRoom_FindLayer(CRoom* room, int32_t id);
// Whether two names are equal without regard to ASCII case.
bool Layer_NameEquals(const char* a, const char* b);
// First layer in list order whose name matches without regard to ASCII case.
CLayer* CRoom_FindLayerByName(CRoom* room, const char* name);
CLayer* CRoom_FindLayerAtDepth(CRoom* room, int32_t depth, bool automaticOnly);
CLayerElement* CRoom_FindLayerElement(CRoom* room, int32_t id, CLayer** layerOut = nullptr);
int32_t CRoom_FindLayerIdOfInstance(CRoom* room, int32_t instanceId);
// A new element id; linked (not at the end); instantiated when asked.
int32_t CRoom_AddLayerElement(CRoom* room, CLayer* layer, CLayerElement* element, bool instantiate);
int32_t CRoom_AddLayerElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool instantiate,
                                     bool automatic);
// Links in element order and enters the element (and an instance element's
// instance id) in the room's maps.
void CRoom_LinkLayerElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd);
void CRoom_AddInstanceToLayer(CRoom* room, CInstance* instance);
void CRoom_AddInstanceToGivenLayer(CRoom* room, CLayer* layer, CInstance* instance, int32_t orderKey);
void CRoom_RemoveInstanceFromLayer(CRoom* room, CInstance* instance);
void CRoom_RemoveInstanceFromGivenLayer(CRoom* room, CLayer* layer, CInstance* instance);
void CRoom_RepositionInstanceElement(CRoom* room, CInstance* instance);
// Moves an element to another layer of the room in that layer's order; an
// instance element's instance takes the layer's id and layer bits.
void CRoom_MoveLayerElement(CRoom* room, CLayerElement* element, CLayer* target);
// A room that is not running: the instance's element (if any) leaves its
// layer (an automatic layer left empty goes) and a new, not instantiated
// element for the instance id joins `layer`.
void CRoom_PlaceInstanceElement(CRoom* room, CLayer* layer, int32_t instanceId);
void CRoom_UpdateInstanceDepth(CRoom* room, CInstance* instance);
// Moves the layer in the list; with merge, an automatic layer that meets an
// automatic layer of the new depth is merged into it and returns to the pool.
void CRoom_MoveLayerToDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// Frees the elements (destroying instances of instance elements), unlinks the
// layer and returns it to the pool.
void CRoom_DestroyLayer(CRoom* room, int32_t id);
void CRoom_FreeLayerElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void CRoom_RemoveLayerElement(CRoom* room, int32_t id, bool destroyEmptiedAutomatic, bool destroyInstance);
// Room layers back to the pool (their instances survive without layer); UI
// layers parked whole; the three id maps released.
void CRoom_ReleaseLayers(CRoom* room);
// Makes what an element stands for at run time (a bound instance, a particle
// system, a sequence instance, prepared tiles), or drops it again
// (Room_LayersStart.cpp, with the room start and end passes).
void CRoom_InstantiateLayerElement(CRoom* room, CLayer* layer, CLayerElement* element);
void CRoom_UninstantiateLayerElement(CRoom* room, CLayerElement* element);

// ---- Room asset layers.
// Turns the layer list at absolute offset `listOffset` of the game data into
// the room's layers. Reads are bounds-checked against the file: false (with
// the chunk's load error set) when a record lies outside it.
class ChunkReader;
bool CRoom_LoadLayers(CRoom* room, ChunkReader& chunk, uint32_t listOffset);
// Replaces the destination's layers by copies of the source's, keeping their
// ids and order.
void CRoom_CopyLayers(CRoom* destination, const CRoom* source);

// ---- The room the layer built-ins act on: -1 the current room.
void Layer_SetTargetRoomIndex(int32_t index);
int32_t Layer_TargetRoomIndex();
// With no target the current room; else the target's running room when it is
// persistent, else its room asset, else the current room.
CRoom* Layer_GetTargetRoom();
