#include "Files/Room/Room_Layers.h"

#include <cstring>
#include <new>

#include "Files/Code/String.h"
#include "Files/Run/RunConsoles.h"
#include "Files/Runner/GameData.h"
#include "Platform/MemoryManager.h"

// ---- Layers.

CLayer::CLayer()
{
    RValue_InitReal(&beginScript, -1.0);
    beginScript.flags = 0;
    RValue_InitReal(&endScript, -1.0);
    endScript.flags = 0;
    RValue_InitUndefined(&effect);
}

// ---- Effect descriptions.

namespace {

size_t EffectValueSize(int32_t kind)
{
    switch (kind) {
    case LAYER_EFFECT_FLOATS: return sizeof(float);
    case LAYER_EFFECT_INTS: return sizeof(int32_t);
    case LAYER_EFFECT_FLAGS: return sizeof(uint8_t);
    case LAYER_EFFECT_TEXTS: return sizeof(char*);
    default: return 0;
    }
}

}  // namespace

LayerEffectInfo* LayerEffectInfo_Duplicate(const LayerEffectInfo* info)
{
    if (info == nullptr) return nullptr;
    auto* copy = new LayerEffectInfo();
    copy->name = String_Duplicate(info->name);
    copy->singleLayerOnly = info->singleLayerOnly;
    copy->paramCount = info->paramCount;
    if (info->paramCount > 0) {
        copy->effectParams = new LayerEffectParam[size_t(info->paramCount)];
        for (int32_t i = 0; i < info->paramCount; ++i) {
            const LayerEffectParam& from = info->effectParams[i];
            LayerEffectParam& to = copy->effectParams[i];
            to.name = String_Duplicate(from.name);
            to.kind = from.kind;
            to.count = from.count;
            size_t itemSize = EffectValueSize(from.kind);
            if (from.count <= 0 || from.values == nullptr || itemSize == 0) continue;
            to.values = MemoryManager_Allocate(itemSize * size_t(from.count), __FILE__, __LINE__, true);
            if (from.kind == LAYER_EFFECT_TEXTS) {
                auto* const* texts = static_cast<char* const*>(from.values);
                auto* copies = static_cast<char**>(to.values);
                for (int32_t v = 0; v < from.count; ++v) copies[v] = String_Duplicate(texts[v]);
            } else {
                std::memcpy(to.values, from.values, itemSize * size_t(from.count));
            }
        }
    }
    return copy;
}

void LayerEffectInfo_Free(LayerEffectInfo* info)
{
    if (info == nullptr) return;
    MemoryManager_Free(info->name);
    for (int32_t i = 0; i < info->paramCount && info->effectParams != nullptr; ++i) {
        LayerEffectParam& param = info->effectParams[i];
        MemoryManager_Free(param.name);
        if (param.kind == LAYER_EFFECT_TEXTS && param.values != nullptr) {
            auto** texts = static_cast<char**>(param.values);
            for (int32_t v = 0; v < param.count; ++v) MemoryManager_Free(texts[v]);
        }
        MemoryManager_Free(param.values);
    }
    delete[] info->effectParams;
    delete info;
}

// ---- Tile tables.

LayerTileTable* LayerTileTable_Duplicate(const LayerTileTable* table)
{
    if (table == nullptr) return nullptr;
    auto* copy = new LayerTileTable();
    copy->count = table->count;
    if (table->count > 0) {
        copy->tiles = new LayerTileRecord*[size_t(table->count)];
        for (int32_t i = 0; i < table->count; ++i)
            copy->tiles[i] = table->tiles[i] != nullptr ? new LayerTileRecord(*table->tiles[i]) : nullptr;
    }
    return copy;
}

void LayerTileTable_Free(LayerTileTable* table)
{
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->count && table->tiles != nullptr; ++i) delete table->tiles[i];
    delete[] table->tiles;
    delete table;
}

// ---- Pools.

uint32_t g_TileMask = 0x7FFFFFFFu;
LayerList<CLayer> g_ParkedLayers;

namespace {

// A free list of records of one type with its doubling grow count. Element
// records are listed through their common head (Listed), so one pool serves
// layers and every element kind.
template <typename T, typename Listed = T>
struct RecordPool {
    LayerList<Listed> free;
    int32_t firstGrow;
    int32_t growCount;
    int64_t allocated = 0;

    explicit RecordPool(int32_t first) : firstGrow(first), growCount(first) {}

    void Refill(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) free.PushHead(new T());
        allocated += n;
    }
    Listed* Take()
    {
        if (free.head == nullptr) {
            Refill(growCount);
            growCount *= 2;
        }
        Listed* record = free.head;
        free.Unlink(record);
        return record;
    }
    void Give(Listed* record)
    {
        *static_cast<T*>(record) = T();
        free.PushHead(record);
    }
    void Clear()
    {
        while (free.head != nullptr) {
            Listed* record = free.head;
            free.Unlink(record);
            delete static_cast<T*>(record);
        }
        growCount = firstGrow;
        allocated = 0;
    }
    LayerPoolFigures Figures() const { return {free.count, growCount, allocated}; }
};

template <typename T>
using ElementPool = RecordPool<T, CLayerElement>;

struct Pools {
    RecordPool<CLayer> layers{32};
    ElementPool<CLayerBackgroundElement> backgrounds{32};
    ElementPool<CLayerInstanceElement> instances{256};
    ElementPool<CLayerTileBlockElement> tileBlocks{32};
    ElementPool<CLayerSpriteElement> sprites{64};
    ElementPool<CLayerTilemapElement> tilemaps{32};
    ElementPool<CLayerParticleSystemElement> particles{32};
    ElementPool<CLayerTileElement> tiles{1024};
    ElementPool<CLayerSequenceElement> sequences{32};
    ElementPool<CLayerTextElement> texts{32};
    RecordPool<LayerTileChunk> chunks{32};
    bool ready = false;

    ~Pools() { ClearAll(); }

    template <typename F>
    void ForEachElementPool(F&& f)
    {
        f(backgrounds);
        f(instances);
        f(tileBlocks);
        f(sprites);
        f(tilemaps);
        f(particles);
        f(tiles);
        f(sequences);
        f(texts);
    }

    void ClearAll()
    {
        layers.Clear();
        ForEachElementPool([](auto& pool) { pool.Clear(); });
        chunks.Clear();
        ready = false;
    }

    void FillAll()
    {
        // Each pool starts with its first grow count of records and grows by
        // that many the first time it runs dry.
        layers.Refill(layers.firstGrow);
        ForEachElementPool([](auto& pool) { pool.Refill(pool.firstGrow); });
        chunks.Refill(chunks.firstGrow);
    }
};

Pools& ThePools()
{
    static Pools pools;
    return pools;
}

}  // namespace

void LayerPools_Init()
{
    Pools& pools = ThePools();
    if (!pools.ready) {
        pools.FillAll();
        Layer_DropScriptInstance();
        pools.ready = true;
    }
    g_TileMask = 0x7FFFFFFFu;
}

bool LayerPools_Ready() { return ThePools().ready; }

void LayerPools_Shutdown()
{
    while (g_ParkedLayers.head != nullptr) {
        CLayer* layer = g_ParkedLayers.head;
        g_ParkedLayers.Unlink(layer);
        Layer_Destroy(layer, false);
        LayerPool_ReturnLayer(layer);
    }
    ThePools().ClearAll();
}

CLayer* LayerPool_NewLayer() { return ThePools().layers.Take(); }

void LayerPool_ReturnLayer(CLayer* layer)
{
    if (layer != nullptr) ThePools().layers.Give(layer);
}

CLayerElement* LayerElementPool_New(uint32_t kind)
{
    Pools& pools = ThePools();
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return pools.backgrounds.Take();
    case LAYER_ELEMENT_INSTANCE: return pools.instances.Take();
    case LAYER_ELEMENT_TILE_BLOCK: return pools.tileBlocks.Take();
    case LAYER_ELEMENT_SPRITE: return pools.sprites.Take();
    case LAYER_ELEMENT_TILEMAP: return pools.tilemaps.Take();
    case LAYER_ELEMENT_PARTICLE_SYSTEM: return pools.particles.Take();
    case LAYER_ELEMENT_TILE: return pools.tiles.Take();
    case LAYER_ELEMENT_SEQUENCE: return pools.sequences.Take();
    case LAYER_ELEMENT_TEXT: return pools.texts.Take();
    default: return nullptr;
    }
}

bool LayerElementPool_Return(CLayerElement* element)
{
    if (element == nullptr) return false;
    MemoryManager_Free(element->clipRect);
    element->clipRect = nullptr;
    Pools& pools = ThePools();
    switch (element->type) {
    case LAYER_ELEMENT_BACKGROUND: pools.backgrounds.Give(element); return true;
    case LAYER_ELEMENT_INSTANCE: pools.instances.Give(element); return true;
    case LAYER_ELEMENT_TILE_BLOCK: pools.tileBlocks.Give(element); return true;
    case LAYER_ELEMENT_SPRITE: pools.sprites.Give(element); return true;
    case LAYER_ELEMENT_TILEMAP: pools.tilemaps.Give(element); return true;
    case LAYER_ELEMENT_PARTICLE_SYSTEM: pools.particles.Give(element); return true;
    case LAYER_ELEMENT_TILE: pools.tiles.Give(element); return true;
    case LAYER_ELEMENT_SEQUENCE: pools.sequences.Give(element); return true;
    case LAYER_ELEMENT_TEXT: pools.texts.Give(element); return true;
    default: return false;
    }
}

LayerTileChunk* LayerTileChunkPool_New() { return ThePools().chunks.Take(); }

void LayerTileChunkPool_Return(LayerTileChunk* chunk)
{
    if (chunk != nullptr) ThePools().chunks.Give(chunk);
}

LayerPoolFigures LayerPool_Figures(int32_t pool)
{
    Pools& pools = ThePools();
    switch (pool) {
    case 0: return pools.layers.Figures();
    case LAYER_ELEMENT_BACKGROUND: return pools.backgrounds.Figures();
    case LAYER_ELEMENT_INSTANCE: return pools.instances.Figures();
    case LAYER_ELEMENT_TILE_BLOCK: return pools.tileBlocks.Figures();
    case LAYER_ELEMENT_SPRITE: return pools.sprites.Figures();
    case LAYER_ELEMENT_TILEMAP: return pools.tilemaps.Figures();
    case LAYER_ELEMENT_PARTICLE_SYSTEM: return pools.particles.Figures();
    case LAYER_ELEMENT_TILE: return pools.tiles.Figures();
    case LAYER_ELEMENT_SEQUENCE: return pools.sequences.Figures();
    case LAYER_ELEMENT_TEXT: return pools.texts.Figures();
    case LAYER_POOL_CHUNKS: return pools.chunks.Figures();
    default: return {0, 0, 0};
    }
}

// ---- Ids.

namespace {
int32_t g_LayerIdCounter = 0;
int32_t g_LoadedLayerIdFloor = 0;
int32_t g_ElementIdCounter = 0;
}  // namespace

int32_t Layer_NewId()
{
    int32_t id = (g_LayerIdCounter > g_LoadedLayerIdFloor ? g_LayerIdCounter : g_LoadedLayerIdFloor) + 1;
    g_LayerIdCounter = id;
    return id;
}

int32_t LayerElement_NewId() { return g_ElementIdCounter++; }
int32_t LayerElement_PeekNextId() { return g_ElementIdCounter; }
void Layer_SetLoadedIdFloor(int32_t id) { g_LoadedLayerIdFloor = id; }
int32_t Layer_LoadedIdFloor() { return g_LoadedLayerIdFloor; }

void LayerIds_ResetForTests()
{
    g_LayerIdCounter = 0;
    g_LoadedLayerIdFloor = 0;
}

// ---- Tilemap cells.

int32_t Tilemap_DecodeCells(const uint8_t* block, uint64_t blockBytes, uint32_t* destination, int32_t count)
{
    // The runs may describe more words than the map holds (written up to the
    // count) or end with the block (the rest keeps its contents); a run is
    // never read past the block.
    int64_t described = 0;
    uint64_t at = 0;
    while (described < count && block != nullptr && at < blockBytes) {
        uint8_t control = block[at++];
        if ((control & 0x80) != 0) {
            if (blockBytes - at < 4) break;
            uint32_t word = uint32_t(block[at]) | (uint32_t(block[at + 1]) << 8) | (uint32_t(block[at + 2]) << 16) |
                            (uint32_t(block[at + 3]) << 24);
            at += 4;
            int32_t repeat = (control & 0x7F) + 1;
            for (int32_t i = 0; i < repeat; ++i, ++described)
                if (described < count) destination[described] = word;
        } else {
            int32_t literal = control;
            for (int32_t i = 0; i < literal; ++i) {
                if (blockBytes - at < 4) {
                    at = blockBytes;
                    break;
                }
                uint32_t word = uint32_t(block[at]) | (uint32_t(block[at + 1]) << 8) |
                                (uint32_t(block[at + 2]) << 16) | (uint32_t(block[at + 3]) << 24);
                at += 4;
                if (described < count) destination[described] = word;
                ++described;
            }
        }
    }
    int32_t t = int32_t(described);
    if (described != count)
        RunConsole_Release().Output("size mismatch got %d expected %d - sz=%d\n", t, count,
                                    int32_t(uint32_t(count) - uint32_t(t)));
    return t;
}

int32_t Tilemap_DecodeStaticCells(const uint8_t* block, uint32_t* destination, int32_t count)
{
    const uint8_t* image = GameData_Image();
    uint64_t available = 0;
    if (image != nullptr && block >= image && block < image + GameData_Size())
        available = uint64_t(image + GameData_Size() - block);
    return Tilemap_DecodeCells(block, available, destination, count);
}

// ---- What elements own.

void LayerElement_ReleaseOwned(CLayerElement* element)
{
    if (element == nullptr) return;
    switch (element->type) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* background = static_cast<CLayerBackgroundElement*>(element);
        delete background->settings;
        background->settings = nullptr;
        break;
    }
    case LAYER_ELEMENT_TILE_BLOCK: {
        auto* block = static_cast<CLayerTileBlockElement*>(element);
        LayerTileTable_Free(block->tileTable);
        block->tileTable = nullptr;
        while (block->tileChunks.head != nullptr) {
            LayerTileChunk* chunk = block->tileChunks.head;
            block->tileChunks.Unlink(chunk);
            LayerTileChunkPool_Return(chunk);
        }
        block->tileCount = 0;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* tilemap = static_cast<CLayerTilemapElement*>(element);
        if (tilemap->tiles != nullptr && !IsStaticString(tilemap->tiles)) MemoryManager_Free(tilemap->tiles);
        tilemap->tiles = nullptr;
        if (tilemap->ownsName != 0) MemoryManager_Free(const_cast<char*>(tilemap->name));
        if (tilemap->ownsName != 0) tilemap->name = nullptr;
        tilemap->ownsName = 0;
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        auto* text = static_cast<CLayerTextElement*>(element);
        if (text->text != nullptr && !IsStaticString(text->text))
            MemoryManager_Free(const_cast<char*>(text->text));
        text->text = nullptr;
        break;
    }
    default: break;
    }
    MemoryManager_Free(element->clipRect);
    element->clipRect = nullptr;
}
