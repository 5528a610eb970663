// The tilemap built-ins (creating, finding, reading and editing tilemap
// elements of the target room), the tile-data word built-ins, the two tile
// masks and layer_set_target_room.
//
// Cells still in the compressed block of a room asset are expanded into an
// owned array before any built-in reads or writes them; the block itself is
// never written.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Files/Background/Background_Main.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_LayerBuiltins.h"

namespace {

constexpr uint64_t kTilemapRefTag = 0x100000C;

using Args = RValue*;
#define TILE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

void SetTilemapRef(RValue& result, int32_t id)
{
    RValue_SetRef(&result, uint32_t(kTilemapRefTag), id);
}

bool CountIs(int32_t argc, int32_t wanted, const char* name) { return Layer_CountIs(argc, wanted, name); }

void Debug(const char* text) { DebugConsole().Output("%s", text); }

// Cells as a zero-filled owned array of width x height words; null when the
// count overflows or cannot be allocated.
uint32_t* NewCells(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    if (count > uint64_t(INT32_MAX) / 4u) return nullptr;
    return static_cast<uint32_t*>(MemoryManager_Allocate(count * sizeof(uint32_t), __FILE__, __LINE__, true));
}

// A room asset's tilemap still pointing at its compressed block gets owned cells.
bool ExpandCells(CLayerTilemapElement* e)
{
    if (e->tiles == nullptr || !IsStaticString(e->tiles)) return true;
    uint32_t* cells = NewCells(e->width, e->height);
    if (cells == nullptr) return false;
    Tilemap_DecodeStaticCells(reinterpret_cast<const uint8_t*>(e->tiles), cells, e->width * e->height);
    e->tiles = cells;
    return true;
}

CLayerTilemapElement* FindTilemap(Args a, bool needLayer, CLayer** layerOut = nullptr)
{
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return nullptr;
    CLayer* layer = nullptr;
    CLayerElement* e = CRoom_FindLayerElement(room, ArgAsInt32(a, 0), &layer);
    if (e == nullptr || e->type != LAYER_ELEMENT_TILEMAP) return nullptr;
    if (needLayer && layer == nullptr) layer = e->layer;
    if (needLayer && layer == nullptr) return nullptr;
    if (layerOut != nullptr) *layerOut = layer != nullptr ? layer : e->layer;
    return static_cast<CLayerTilemapElement*>(e);
}

CLayer* FindLayerArg(Args a, int32_t index) { return Layer_FindFromArgument(a, index); }

// ---- Elements.
TILE_BUILTIN(LayerTilemapCreate)
{
    SetTilemapRef(result, -1);
    if (!CountIs(argc, 6, "layer_tilemap_create")) return;
    CLayer* layer = FindLayerArg(a, 0);
    if (layer == nullptr) {
        RuntimeError("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2);
    const int32_t tileset = ArgAsInt32(a, 3);
    // A negative size counts as 0.
    const int32_t width = std::max(ArgAsInt32(a, 4), 0), height = std::max(ArgAsInt32(a, 5), 0);
    uint32_t* cells = nullptr;
    if (width > 0 && height > 0) {
        cells = NewCells(width, height);
        if (cells == nullptr) {
            RuntimeError("layer_tilemap_create() - could not allocate a tilemap of %d by %d cells\n", width, height);
            return;
        }
    }
    auto* e = LayerElementPool_NewOf<CLayerTilemapElement>();
    if (e == nullptr) {
        MemoryManager_Free(cells);
        return;
    }
    e->tileset_index = tileset;
    e->x = x;
    e->y = y;
    e->width = width;
    e->height = height;
    e->tiles = cells;
    CRoom* room = Layer_GetTargetRoom();
    const int32_t id = CRoom_AddLayerElement(room, layer, e, room == Room_Current());
    SetTilemapRef(result, id);
}

TILE_BUILTIN(LayerTilemapDestroy)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_destroy")) return;
    if (CRoom* room = Layer_GetTargetRoom()) CRoom_RemoveLayerElement(room, ArgAsInt32(a, 0), true, false);
}

TILE_BUILTIN(LayerTilemapExists)
{
    RValue_SetReal(&result, 0);
    if (!CountIs(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = FindLayerArg(a, 0);
    if (layer == nullptr) {
        Debug("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const int32_t id = ArgAsInt32(a, 1);
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->id == id) {
            RValue_SetReal(&result, e->type == LAYER_ELEMENT_TILEMAP ? 1 : 0);
            return;
        }
}

TILE_BUILTIN(LayerTilemapGetId)
{
    SetTilemapRef(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = FindLayerArg(a, 0);
    if (layer == nullptr) {
        Debug("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    for (CLayerElement* e = layer->elements.tail; e != nullptr; e = e->previous)
        if (e->type == LAYER_ELEMENT_TILEMAP) {
            ExpandCells(static_cast<CLayerTilemapElement*>(e));
            SetTilemapRef(result, e->id);
            return;
        }
}

// ---- Simple fields.
TILE_BUILTIN(TilemapTileset)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "tilemap_tileset")) return;
    if (auto* e = FindTilemap(a, false)) e->tileset_index = ArgAsInt32(a, 1);
}
TILE_BUILTIN(TilemapX)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "tilemap_x")) return;
    if (auto* e = FindTilemap(a, false)) e->x = ArgAsFloat(a, 1);
}
TILE_BUILTIN(TilemapY)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "tilemap_y")) return;
    if (auto* e = FindTilemap(a, false)) e->y = ArgAsFloat(a, 1);
}
TILE_BUILTIN(TilemapGetTileset)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_tileset")) return;
    if (auto* e = FindTilemap(a, false)) RValue_SetReal(&result, e->tileset_index);
}
void TileSize(RValue& result, int32_t argc, Args a, const char* name, bool width)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, name)) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) return;
    const CBackground* ts = Background_Get(e->tileset_index);
    if (ts == nullptr) {
        RuntimeError("%s() - could not find tileset for this map", name);
        return;
    }
    RValue_SetReal(&result, width ? ts->tile_width : ts->tile_height);
}
TILE_BUILTIN(TilemapGetTileWidth) { TileSize(result, argc, a, "tilemap_get_tile_width", true); }
TILE_BUILTIN(TilemapGetTileHeight) { TileSize(result, argc, a, "tilemap_get_tile_height", false); }
TILE_BUILTIN(TilemapGetWidth)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_width")) return;
    if (auto* e = FindTilemap(a, false)) RValue_SetReal(&result, e->width);
}
TILE_BUILTIN(TilemapGetHeight)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_height")) return;
    if (auto* e = FindTilemap(a, false)) RValue_SetReal(&result, e->height);
}
void Resize(RValue& result, int32_t argc, Args a, const char* name, bool width)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, name)) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) return;
    const int32_t v = ArgAsInt32(a, 1);
    if (!CLayerTilemapElement_Resize(e, width ? v : e->width, width ? e->height : v))
        RuntimeError("%s() - could not allocate the tilemap's cells", name);
}
TILE_BUILTIN(TilemapSetWidth) { Resize(result, argc, a, "tilemap_set_width", true); }
TILE_BUILTIN(TilemapSetHeight) { Resize(result, argc, a, "tilemap_set_height", false); }
TILE_BUILTIN(TilemapGetX)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_x")) return;
    if (auto* e = FindTilemap(a, false)) RValue_SetReal(&result, e->x);
}
TILE_BUILTIN(TilemapGetY)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_y")) return;
    if (auto* e = FindTilemap(a, false)) RValue_SetReal(&result, e->y);
}

// ---- Cells.
bool InGrid(const CLayerTilemapElement* e, int32_t cx, int32_t cy)
{
    return cx >= 0 && cy >= 0 && cx < e->width && cy < e->height;
}
uint32_t& Cell(CLayerTilemapElement* e, int32_t cx, int32_t cy)
{
    return e->tiles[size_t(cy) * size_t(e->width) + size_t(cx)];
}

TILE_BUILTIN(TilemapGet)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 3, "tilemap_get")) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) {
        Debug("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    if (e->tiles == nullptr || !ExpandCells(e)) {
        RuntimeError("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int32_t cx = ArgAsInt32(a, 1), cy = ArgAsInt32(a, 2);
    if (InGrid(e, cx, cy)) RValue_SetReal(&result, double(Cell(e, cx, cy)));
}

// Stores the word unless its masked tile index lies beyond the tileset.
bool Store(CLayerTilemapElement* e, uint32_t data, int32_t cx, int32_t cy, const char* outside)
{
    const CBackground* ts = Background_Get(e->tileset_index);
    if (ts != nullptr && int64_t(data & e->data_mask & g_TileMask & TILE_INDEX_MASK) >= int64_t(ts->tile_count)) {
        Debug(outside);
        return false;
    }
    if (!ExpandCells(e)) return false;
    Cell(e, cx, cy) = data;
    return true;
}

TILE_BUILTIN(TilemapSet)
{
    RValue_SetBool(&result, false);
    if (argc != 4) {
        RuntimeError("tilemap_set() - wrong number of arguments\n");
        return;
    }
    auto* e = FindTilemap(a, false);
    if (e == nullptr) {
        Debug("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    if (e->tiles == nullptr) {
        Debug("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t cx = ArgAsInt32(a, 2), cy = ArgAsInt32(a, 3);
    if (!InGrid(e, cx, cy)) return;
    const uint32_t data = uint32_t(ArgAsInt32(a, 1));
    RValue_SetBool(&result, Store(e, data, cx, cy, "tilemap_set() - tile index outside tile set size\n"));
}

// The cell under a point (single precision); false when outside or on error.
bool CellAtPixel(Args a, int32_t argc, int32_t wanted, const char* name, const char* notFound, const char* corrupted,
                 const char* noTileset, bool expand, CLayerTilemapElement** out, int32_t* cx, int32_t* cy,
                 int32_t pointArg)
{
    if (!CountIs(argc, wanted, name)) return false;
    CLayer* layer = nullptr;
    auto* e = FindTilemap(a, true, &layer);
    if (e == nullptr || layer == nullptr) {
        Debug(notFound);
        return false;
    }
    if (e->tiles == nullptr || (expand && !ExpandCells(e))) {
        RuntimeError("%s", corrupted);
        return false;
    }
    const CBackground* ts = Background_Get(e->tileset_index);
    if (ts == nullptr) {
        RuntimeError("%s", noTileset);
        return false;
    }
    const float left = e->x + layer->xoffset, top = e->y + layer->yoffset;
    const float dx = ArgAsFloat(a, pointArg) - left, dy = ArgAsFloat(a, pointArg + 1) - top;
    // NaN coordinates are outside.
    if (!(dx >= 0.0f) || !(dy >= 0.0f) || dx >= float(int64_t(ts->tile_width) * e->width) ||
        dy >= float(int64_t(ts->tile_height) * e->height) || ts->tile_width < 1 || ts->tile_height < 1)
        return false;
    *cx = Draw_SaturateInt(std::floor(dx * (1.0f / float(ts->tile_width))));
    *cy = Draw_SaturateInt(std::floor(dy * (1.0f / float(ts->tile_height))));
    *out = e;
    return true;
}

void ClampToGrid(const CLayerTilemapElement* e, int32_t* cx, int32_t* cy)
{
    *cx = std::min(std::max(*cx, 0), e->width - 1);
    *cy = std::min(std::max(*cy, 0), e->height - 1);
}

TILE_BUILTIN(TilemapGetAtPixel)
{
    RValue_SetReal(&result, -1);
    CLayerTilemapElement* e = nullptr;
    int32_t cx = 0, cy = 0;
    if (!CellAtPixel(a, argc, 3, "tilemap_get_at_pixel", "tilemap_get_at_pixel() - couldn't find specified tilemap\n",
                     "tilemap_get_at_pixel() - tilemap element corrupted",
                     "tilemap_get_at_pixel() - could not find tileset for this map", true, &e, &cx, &cy, 1))
        return;
    ClampToGrid(e, &cx, &cy);
    RValue_SetReal(&result, double(Cell(e, cx, cy)));
}

TILE_BUILTIN(TilemapSetAtPixel)
{
    RValue_SetBool(&result, false);
    CLayerTilemapElement* e = nullptr;
    int32_t cx = 0, cy = 0;
    if (!CellAtPixel(a, argc, 4, "tilemap_set_at_pixel", "tilemap_set_at_pixel() - couldn't find specified tilemap\n",
                     "tilemap_set_at_pixel() - tilemap element corrupted\n",
                     "tilemap_set_at_pixel() - could not find tileset for this map\n", true, &e, &cx, &cy, 2))
        return;
    ClampToGrid(e, &cx, &cy);
    const uint32_t data = uint32_t(ArgAsInt32(a, 1));
    RValue_SetBool(&result, Store(e, data, cx, cy, "tilemap_set_at_pixel() - tile index outside tile set count\n"));
}

TILE_BUILTIN(TilemapGetCellXAtPixel)
{
    RValue_SetReal(&result, -1);
    CLayerTilemapElement* e = nullptr;
    int32_t cx = 0, cy = 0;
    if (CellAtPixel(a, argc, 3, "tilemap_get_cell_x_at_pixel",
                    "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n",
                    "tilemap_get_cell_x_at_pixel() - tilemap element corrupted",
                    "tilemap_get_cell_x_at_pixel() - could not find tileset for this map", false, &e, &cx, &cy, 1))
        RValue_SetReal(&result, cx);
}

TILE_BUILTIN(TilemapGetCellYAtPixel)
{
    RValue_SetReal(&result, -1);
    CLayerTilemapElement* e = nullptr;
    int32_t cx = 0, cy = 0;
    if (CellAtPixel(a, argc, 3, "tilemap_get_cell_y_at_pixel",
                    "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n",
                    "tilemap_get_cell_y_at_pixel() - tilemap element corrupted",
                    "tilemap_get_cell_y_at_pixel() - could not find tileset for this map", false, &e, &cx, &cy, 1))
        RValue_SetReal(&result, cy);
}

TILE_BUILTIN(TilemapClear)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "tilemap_clear")) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) return;
    if (e->tiles == nullptr || !ExpandCells(e)) {
        RuntimeError("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const uint32_t data = uint32_t(ArgAsInt32(a, 1));
    const size_t count = size_t(e->width) * size_t(e->height);
    for (size_t i = 0; i < count; ++i) e->tiles[i] = data;
}

TILE_BUILTIN(TilemapSetMask)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "tilemap_set_mask")) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) {
        Debug("tilemap_set_mask() - couldn't find specified tilemap\n");
        return;
    }
    e->data_mask = ArgAsUInt32(a, 1);
}
TILE_BUILTIN(TilemapGetMask)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_mask")) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) {
        Debug("tilemap_get_mask() - couldn't find specified tilemap\n");
        return;
    }
    RValue_SetReal(&result, double(e->data_mask));
}
TILE_BUILTIN(TilemapGetFrame)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_get_frame")) return;
    auto* e = FindTilemap(a, false);
    if (e == nullptr) {
        Debug("tilemap_get_frame() - couldn't find specified tilemap\n");
        return;
    }
    RValue_SetReal(&result, double(e->frame));
}
TILE_BUILTIN(TilemapSetGlobalMask)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_set_global_mask")) return;
    g_TileMask = ArgAsUInt32(a, 0);
}
TILE_BUILTIN(TilemapGetGlobalMask)
{
    (void)argc;
    (void)a;
    RValue_SetReal(&result, double(g_TileMask));
}

// ---- The tile-data word.
void TileSetBit(RValue& result, int32_t argc, Args a, const char* name, uint32_t bit)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, name)) return;
    uint32_t word = uint32_t(ArgAsInt32(a, 0));
    if (ArgAsFloat(a, 1) > 0.5f) word |= bit;
    else word &= ~bit;
    RValue_SetReal(&result, int32_t(word));
}
void TileGetBit(RValue& result, int32_t argc, Args a, const char* name, uint32_t bit)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, name)) return;
    RValue_SetReal(&result, (uint32_t(ArgAsInt32(a, 0)) & bit) != 0 ? 1 : 0);
}
TILE_BUILTIN(TileSetEmpty)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tile_set_empty")) return;
    RValue_SetReal(&result, int32_t(uint32_t(ArgAsInt32(a, 0)) & ~TILE_INDEX_MASK));
}
TILE_BUILTIN(TileSetIndex)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "tile_set_index")) return;
    const uint32_t word = uint32_t(ArgAsInt32(a, 0)) & ~TILE_INDEX_MASK;
    RValue_SetReal(&result, int32_t(word | uint32_t(ArgAsInt32(a, 1))));
}
TILE_BUILTIN(TileSetMirror) { TileSetBit(result, argc, a, "tile_set_mirror", TILE_MIRROR); }
TILE_BUILTIN(TileSetFlip) { TileSetBit(result, argc, a, "tile_set_flip", TILE_FLIP); }
TILE_BUILTIN(TileSetRotate) { TileSetBit(result, argc, a, "tile_set_rotate", TILE_ROTATE); }
TILE_BUILTIN(TileGetEmpty)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_tile_get_empty")) return;
    RValue_SetReal(&result, 0);
    RValue_SetReal(&result, (uint32_t(ArgAsInt32(a, 0)) & TILE_INDEX_MASK) == 0 ? 1 : 0);
}
TILE_BUILTIN(TileGetIndex)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "tilemap_tile_get_index")) return;
    RValue_SetReal(&result, uint32_t(ArgAsInt32(a, 0)) & TILE_INDEX_MASK);
}
TILE_BUILTIN(TileGetMirror) { TileGetBit(result, argc, a, "tilemap_tile_get_mirror", TILE_MIRROR); }
TILE_BUILTIN(TileGetFlip) { TileGetBit(result, argc, a, "tilemap_tile_get_flip", TILE_FLIP); }
TILE_BUILTIN(TileGetRotate) { TileGetBit(result, argc, a, "tilemap_tile_get_rotate", TILE_ROTATE); }

#undef TILE_BUILTIN

}  // namespace

bool CLayerTilemapElement_OwnCells(CLayerTilemapElement* element) { return element != nullptr && ExpandCells(element); }

bool CLayerTilemapElement_Resize(CLayerTilemapElement* e, int32_t width, int32_t height)
{
    if (e == nullptr) return false;
    if (width == e->width && height == e->height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!ExpandCells(e)) return false;
    uint32_t* cells = NewCells(width, height);
    if (cells == nullptr) return false;
    if (e->tiles != nullptr) {
        const int32_t rows = std::min(height, e->height), columns = std::min(width, e->width);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(cells + size_t(r) * size_t(width), e->tiles + size_t(r) * size_t(e->width),
                        size_t(std::max(columns, 0)) * sizeof(uint32_t));
        MemoryManager_Free(e->tiles);
    }
    e->tiles = cells;
    e->width = width;
    e->height = height;
    return true;
}

void Layer_RegisterTilemapElementBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"layer_tilemap_get_id", LayerTilemapGetId, 1},
        {"layer_tilemap_exists", LayerTilemapExists, 2},
        {"layer_tilemap_create", LayerTilemapCreate, 6},
        {"layer_tilemap_destroy", LayerTilemapDestroy, 1},
    };
    Layer_RegisterTable(kTable);
}

void Layer_RegisterTilemapBuiltins()
{
    // The table lists tilemap_set_width and tilemap_set_height with one
    // argument; the built-ins themselves require two.
    static const LayerBuiltinEntry kTable[] = {
        {"tilemap_tileset", TilemapTileset, 2},
        {"tilemap_x", TilemapX, 2},
        {"tilemap_y", TilemapY, 2},
        {"tilemap_set", TilemapSet, 4},
        {"tilemap_set_at_pixel", TilemapSetAtPixel, 4},
        {"tilemap_get_tileset", TilemapGetTileset, 1},
        {"tilemap_get_tile_width", TilemapGetTileWidth, 1},
        {"tilemap_get_tile_height", TilemapGetTileHeight, 1},
        {"tilemap_get_width", TilemapGetWidth, 1},
        {"tilemap_get_height", TilemapGetHeight, 1},
        {"tilemap_set_width", TilemapSetWidth, 1},
        {"tilemap_set_height", TilemapSetHeight, 1},
        {"tilemap_get_x", TilemapGetX, 1},
        {"tilemap_get_y", TilemapGetY, 1},
        {"tilemap_get", TilemapGet, 3},
        {"tilemap_get_at_pixel", TilemapGetAtPixel, 3},
        {"tilemap_get_cell_x_at_pixel", TilemapGetCellXAtPixel, 3},
        {"tilemap_get_cell_y_at_pixel", TilemapGetCellYAtPixel, 3},
        {"tilemap_clear", TilemapClear, 2},
        {"tilemap_set_global_mask", TilemapSetGlobalMask, 1},
        {"tilemap_get_global_mask", TilemapGetGlobalMask, 0},
        {"tilemap_set_mask", TilemapSetMask, 2},
        {"tilemap_get_mask", TilemapGetMask, 1},
        {"tilemap_get_frame", TilemapGetFrame, 1},
    };
    Layer_RegisterTable(kTable);
}

void Layer_RegisterTilesetBuiltins()
{
    Tileset_RegisterTextureBuiltins();
    Tileset_RegisterInfoBuiltins();
}

void Layer_RegisterTileWordBuiltins()
{
    static const LayerBuiltinEntry kTable[] = {
        {"tile_set_empty", TileSetEmpty, 1},
        {"tile_set_index", TileSetIndex, 2},
        {"tile_set_flip", TileSetFlip, 2},
        {"tile_set_mirror", TileSetMirror, 2},
        {"tile_set_rotate", TileSetRotate, 2},
        {"tile_get_empty", TileGetEmpty, 1},
        {"tile_get_index", TileGetIndex, 1},
        {"tile_get_flip", TileGetFlip, 1},
        {"tile_get_mirror", TileGetMirror, 1},
        {"tile_get_rotate", TileGetRotate, 1},
    };
    Layer_RegisterTable(kTable);
}

void Layer_RegisterBuiltins()
{
    // One call per family, in the order the names enter the table.
    Layer_RegisterGeneralBuiltins();
    Layer_RegisterBackgroundBuiltins();
    Layer_RegisterSpriteBuiltins();
    Layer_RegisterInstanceLayerBuiltins();
    Layer_RegisterTilemapElementBuiltins();
    Layer_RegisterTilemapBuiltins();
    Layer_RegisterTilesetBuiltins();
    Layer_RegisterTileDrawBuiltins();
    Layer_RegisterTileWordBuiltins();
    Layer_RegisterTileElementBuiltins();
    Layer_RegisterInstanceElementBuiltins();
    Layer_RegisterSequenceElementBuiltins();
    Layer_RegisterSequenceInstanceBuiltins();
    Layer_RegisterTextBuiltins();
}
