// draw_tile and draw_tilemap: scripts drawing one tile of a tileset, or a
// whole tilemap element, at a point of their choosing.
#include "Files/Background/Background_Main.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"

namespace {

using namespace element_builtins;

void CullRectOf(float rect[4])
{
    const CullRect& cull = Graphics::GetCullRect();
    rect[0] = cull.left;
    rect[1] = cull.top;
    rect[2] = cull.right;
    rect[3] = cull.bottom;
}

void DrawTile(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* a)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 5, "draw_tile")) return;
    CBackground* tileset = Background_Get(ArgAsInt32(a, 0));
    if (tileset == nullptr) {
        DebugConsole().Output("%s", "draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t data = uint32_t(ArgAsInt32(a, 1));
    // The unmasked index is checked; the global mask applies when drawing.
    if (int64_t(data & TILE_INDEX_MASK) >= int64_t(tileset->tile_count)) {
        DebugConsole().Output("%s", "draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = ArgAsInt32(a, 2);
    const float x = ArgAsFloat(a, 3), y = ArgAsFloat(a, 4);
    float depth;
    if (Layer_IsDepthForced()) depth = float(Layer_ForcedDepth());
    else if (self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE) depth = ClampDepth(self->i_depth);
    else depth = ClampDepth(GetDrawDepth());
    float cull[4];
    CullRectOf(cull);
    Tilemap_DrawTile(cull, tileset, data, frame, x, y, depth);
}

void DrawTilemap(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 3, "draw_tilemap")) return;
    CRoom* room = Layer_GetTargetRoom();
    const int32_t id = ArgAsInt32(a, 0);
    CLayerElement* found = room != nullptr ? CRoom_FindLayerElement(room, id) : nullptr;
    if (found == nullptr || found->type != LAYER_ELEMENT_TILEMAP) {
        DebugConsole().Output("%s", "draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    auto* map = static_cast<CLayerTilemapElement*>(found);
    if (map->tiles == nullptr || !CLayerTilemapElement_OwnCells(map)) {
        RuntimeError("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float x = ArgAsFloat(a, 1), y = ArgAsFloat(a, 2);
    const float depth = Layer_IsDepthForced() ? float(Layer_ForcedDepth()) : ClampDepth(GetDrawDepth());
    float cull[4];
    CullRectOf(cull);
    Layer_DrawTilemap(cull, nullptr, map, x, y, depth);
}

}  // namespace

void Layer_RegisterTileDrawBuiltins()
{
    Function_Register("draw_tilemap", DrawTilemap, 3);
    Function_Register("draw_tile", DrawTile, 5);
}
