// Background elements (a sprite tiled or stretched over the visible area, or
// a colour fill of the whole target) and tilemaps (cells of a tileset with
// mirror, flip and quarter turns, animated tiles and view culling), and the
// single tile of draw_tile.
//
// A tilemap whose tileset page is ready and untrimmed is written straight
// into the vertex batch in chunks; any other tileset goes tile by tile
// through the tileset's part draw. Both place a tile at the same spot.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Code/ScriptError.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kTriangleList = 4;
constexpr int32_t kTriangleStrip = 5;
constexpr uint32_t kTilesPerChunk = 16384 / 6;

// How a tileset's image maps to texture coordinates.
struct TileSource {
    bool fast = false;
    GPUTexture* texture = nullptr;
    float tileU = 0, tileV = 0, pitchU = 0, pitchV = 0, offsetU = 0, offsetV = 0;
    float c = 1.0f, d = 1.0f;  // entry size over its untrimmed size (per-tile path)
};

// False when the tileset has nothing to draw from or a layout that cannot
// address a tile.
bool PrepareSource(const CBackground* ts, TileSource* s)
{
    if (ts->tile_columns < 1 || ts->frame_count < 1 || ts->tile_width < 1 || ts->tile_height < 1) return false;
    const float hb = float(ts->tile_horizontal_separator), vb = float(ts->tile_vertical_separator);
    const float tw = float(ts->tile_width), th = float(ts->tile_height);
    if (ts->pageEntry != nullptr) {
        TPE e;
        std::memcpy(&e, ts->pageEntry, sizeof e);
        TexturePage* page = Texture_GetForDraw(TPE_TextureId(&e));
        s->c = e.frameWidth != 0 ? float(e.width) / float(e.frameWidth) : 1.0f;
        s->d = e.frameHeight != 0 ? float(e.height) / float(e.frameHeight) : 1.0f;
        const bool untrimmed = e.xOffset == 0 && e.yOffset == 0 && e.croppedWidth == e.frameWidth &&
                               e.croppedHeight == e.frameHeight;
        if (page != nullptr && page->Ready() && untrimmed && page->invWidth > 0.0f && page->invHeight > 0.0f) {
            const float bu = hb * s->c * page->invWidth, bv = vb * s->d * page->invHeight;
            s->fast = true;
            s->texture = page->texture;
            s->tileU = tw * s->c * page->invWidth;
            s->tileV = th * s->d * page->invHeight;
            s->pitchU = 2 * bu + s->tileU;
            s->pitchV = 2 * bv + s->tileV;
            s->offsetU = float(e.x) * page->invWidth + bu;
            s->offsetV = float(e.y) * page->invHeight + bv;
        }
        return true;
    }
    TexturePage* page = ts->texture >= 0 ? Texture_GetForDraw(ts->texture) : nullptr;
    if (page == nullptr || !page->Ready() || page->width <= 0 || page->height <= 0) return false;
    const float W = float(page->width), H = float(page->height);
    s->fast = true;
    s->texture = page->texture;
    s->tileU = tw / W;
    s->tileV = th / H;
    s->pitchU = 2 * (hb / W) + s->tileU;
    s->pitchV = 2 * (vb / H) + s->tileV;
    s->offsetU = hb / W;
    s->offsetV = vb / H;
    return true;
}

// Six vertices of one tile: corners from the frame cell, turned by the cell's bits.
void WriteTile(TexturedVertex* v, const TileSource& s, uint32_t columns, uint32_t f, uint32_t cell, float x0, float y0,
               float x1, float y1, float z, const uint32_t colours[4])
{
    float ua = float(f % columns) * s.pitchU + s.offsetU;
    float va = float(f / columns) * s.pitchV + s.offsetV;
    float ub = ua + s.tileU, vb = va + s.tileV;
    if (cell & TILE_MIRROR) std::swap(ua, ub);
    if (cell & TILE_FLIP) std::swap(va, vb);
    float tl[2], tr[2], bl[2], br[2];
    if (cell & TILE_ROTATE) {
        tl[0] = ua, tl[1] = vb, tr[0] = ua, tr[1] = va, bl[0] = ub, bl[1] = vb, br[0] = ub, br[1] = va;
    } else {
        tl[0] = ua, tl[1] = va, tr[0] = ub, tr[1] = va, bl[0] = ua, bl[1] = vb, br[0] = ub, br[1] = vb;
    }
    // colours: top-left, top-right, bottom-right, bottom-left.
    v[0] = TexturedVertex{tl[0], tl[1], colours[0], x0, y0, z};
    v[1] = TexturedVertex{tr[0], tr[1], colours[1], x1, y0, z};
    v[2] = TexturedVertex{bl[0], bl[1], colours[3], x0, y1, z};
    v[3] = TexturedVertex{bl[0], bl[1], colours[3], x0, y1, z};
    v[4] = TexturedVertex{tr[0], tr[1], colours[1], x1, y0, z};
    v[5] = TexturedVertex{br[0], br[1], colours[2], x1, y1, z};
}

// One tile through the tileset's part draw, at the current drawing depth.
void DrawTilePart(const CBackground* ts, const TileSource& s, uint32_t f, uint32_t cell, float x, float y,
                  uint32_t colour, float alpha)
{
    const uint32_t columns = uint32_t(ts->tile_columns);
    const float c = s.c, d = s.d;
    const float hb = float(ts->tile_horizontal_separator), vb = float(ts->tile_vertical_separator);
    const float tw = float(ts->tile_width), th = float(ts->tile_height);
    const float left = (2 * hb * c + tw * c) * float(f % columns) + hb * c;
    const float top = (2 * vb * d + th * d) * float(f / columns) + vb * d;
    const float xs = (cell & TILE_MIRROR) ? -1.0f : 1.0f, ys = (cell & TILE_FLIP) ? -1.0f : 1.0f;
    const float hw = tw / 2, hh = th / 2;
    const bool rotate = (cell & TILE_ROTATE) != 0;
    const float ox = rotate ? hh + ys * hh : hw - xs * hw;
    const float oy = rotate ? hw - xs * hw : hh - ys * hh;
    ts->DrawPart(left, top, tw * c, th * d, x + ox, y + oy, xs / c, ys / d, rotate ? -90.0f : 0.0f, colour, colour,
                 colour, colour, alpha);
}

// The whole part of a frame as a table index.
int32_t FrameIndex(float frame) { return Draw_SaturateInt(std::trunc(double(frame))); }

void ColourFill(const LayerBackgroundSettings* s)
{
    float saved[3][16];
    Graphics::SaveMatricesAsIdentity(saved);
    RenderStateManager::SaveStates();
    RenderStateManager::SetRenderState(RS_CULLMODE, 0);
    RenderStateManager::SetRenderState(RS_FOGENABLE, 0);
    const float scaled = s->blendAlpha * 255.0f;
    uint32_t alpha = 0;
    if (scaled >= 256.0f) alpha = 0xFF;
    else if (scaled > 0.0f) alpha = uint32_t(Draw_SaturateInt(scaled)) & 0xFF;
    const uint32_t colour = (alpha << 24) | (s->blendColour & 0xFFFFFFu);
    static const float kCorner[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    if (Shader_GetCurrent() != nullptr && Graphics::GetWhiteTexture() != nullptr) {
        static const float kUV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        auto* v = static_cast<TexturedVertex*>(
            Graphics::AllocVerts(kTriangleStrip, Graphics::GetWhiteTexture(), 24, 4));
        if (v != nullptr)
            for (int32_t i = 0; i < 4; ++i)
                v[i] = TexturedVertex{kUV[i][0], kUV[i][1], colour, kCorner[i][0], kCorner[i][1], 1.0f};
    } else {
        struct ColouredVertex {
            float x, y, z;
            uint32_t colour;
        };
        static_assert(sizeof(ColouredVertex) == 16);
        auto* v = static_cast<ColouredVertex*>(
            Graphics::AllocVerts(kTriangleStrip, Graphics::GetWhiteTexture(), 16, 4));
        if (v != nullptr)
            for (int32_t i = 0; i < 4; ++i) v[i] = ColouredVertex{kCorner[i][0], kCorner[i][1], 1.0f, colour};
    }
    Graphics::Flush();
    Graphics::RestoreMatrices(saved);
    RenderStateManager::RestoreStates(false);
}

}  // namespace

void Layer_DrawBackground(const float cull[4], CLayer* layer, CLayerBackgroundElement* element)
{
    if (element == nullptr || element->settings == nullptr) return;
    const LayerBackgroundSettings* s = element->settings;
    if (!s->visible) return;
    CSprite* sprite = Sprite_Get(s->sprite_index);
    if (sprite == nullptr) {
        ColourFill(s);
        return;
    }
    float xs = s->xscale, ys = s->yscale;
    const CRoom* room = Room_Current();
    if (s->stretch && room != nullptr && sprite->width > 0 && sprite->height > 0) {
        xs = float(room->width) / float(sprite->width);
        ys = float(room->height) / float(sprite->height);
    }
    if (sprite->UsesNineSlice()) RuntimeError("Background can't draw sprites that have nine-slice drawing enabled\n");
    const int32_t ox = sprite->xorigin, oy = sprite->yorigin;
    sprite->xorigin = sprite->yorigin = 0;
    const float x = layer != nullptr ? layer->xoffset : 0.0f, y = layer != nullptr ? layer->yoffset : 0.0f;
    sprite->DrawTiled(float(FrameIndex(s->image_index)), x, y, xs, ys, s->htiled != 0, s->vtiled != 0, cull[0],
                      cull[1], cull[2] - cull[0], cull[3] - cull[1], s->blendColour, s->blendAlpha);
    sprite->xorigin = ox;
    sprite->yorigin = oy;
}

void Layer_DrawTilemap(const float cull[4], CLayer* layer, CLayerTilemapElement* element, float x, float y,
                       float depth)
{
    if (element == nullptr || element->tiles == nullptr || IsStaticString(element->tiles)) return;
    CBackground* ts = Background_Get(element->tileset_index);
    if (ts == nullptr) return;
    TileSource src;
    if (!PrepareSource(ts, &src)) return;
    if (layer != nullptr) {
        x = layer->xoffset + element->x;
        y = layer->yoffset + element->y;
        depth = GetDrawDepth();
    }
    const uint32_t mask = element->data_mask & g_TileMask;
    const int32_t width = std::max(element->width, 0), height = std::max(element->height, 0);
    const int32_t frame = FrameIndex(element->frame);
    const uint32_t columns = uint32_t(ts->tile_columns);
    const float tw = float(ts->tile_width), th = float(ts->tile_height);

    if (!src.fast) {
        for (int32_t row = 0; row < height; ++row)
            for (int32_t col = 0; col < width; ++col) {
                const uint32_t cell = element->tiles[size_t(row) * size_t(width) + size_t(col)] & mask;
                const uint32_t f = ts->FrameCell(cell & TILE_INDEX_MASK, frame);
                if ((cell & TILE_INDEX_MASK) == 0 || f == 0) continue;
                DrawTilePart(ts, src, f, cell, x + float(col) * tw, y + float(row) * th, 0xFFFFFFu, 1.0f);
            }
        return;
    }

    int32_t col0 = 0, colEnd = width, row0 = 0, rowEnd = height;
    if (g_SpriteCullEnabled) {
        const double xi = Draw_SaturateInt(x), yi = Draw_SaturateInt(y);
        col0 = std::max(0, Draw_SaturateInt((double(cull[0]) - xi) / tw));
        colEnd = std::min(width, Draw_SaturateInt((double(cull[2]) - xi + tw) / tw));
        row0 = std::max(0, Draw_SaturateInt((double(cull[1]) - yi) / th));
        rowEnd = std::min(height, Draw_SaturateInt((double(cull[3]) - yi + th) / th));
    }
    if (col0 >= colEnd || row0 >= rowEnd) return;
    const uint32_t* colours = GetQuadColours(0xFFFFFFu, 1.0f);
    uint32_t quad[4];
    std::memcpy(quad, colours, sizeof quad);
    int64_t left = int64_t(rowEnd - row0) * int64_t(colEnd - col0);
    TexturedVertex* out = nullptr;
    uint32_t room = 0;  // tiles left in the current reservation
    for (int32_t row = row0; row < rowEnd; ++row) {
        const float y0 = y + float(row) * th;
        for (int32_t col = col0; col < colEnd; ++col, --left) {
            const uint32_t cell = element->tiles[size_t(row) * size_t(width) + size_t(col)] & mask;
            if ((cell & TILE_INDEX_MASK) == 0) continue;
            const uint32_t f = ts->FrameCell(cell & TILE_INDEX_MASK, frame);
            if (f == 0) continue;
            if (room == 0) {
                room = uint32_t(std::min<int64_t>(kTilesPerChunk, left));
                out = static_cast<TexturedVertex*>(Graphics::AllocVerts(kTriangleList, src.texture, 24, room * 6));
                if (out == nullptr) return;
            }
            const float x0 = x + float(col) * tw;
            WriteTile(out, src, columns, f, cell, x0, y0, x0 + tw, y0 + th, depth, quad);
            out += 6;
            --room;
        }
    }
    if (room > 0) Graphics::UnallocVerts(room * 6);
}

void Tilemap_DrawTile(void* target, CBackground* tileset, uint32_t cell, int32_t frame, float x, float y, float depth)
{
    if (target == nullptr || tileset == nullptr) return;
    TileSource src;
    if (!PrepareSource(tileset, &src)) return;
    frame %= tileset->frame_count;
    if (frame < 0) frame += tileset->frame_count;
    cell &= g_TileMask;
    const uint32_t f = tileset->FrameCell(cell & TILE_INDEX_MASK, frame);
    if ((cell & TILE_INDEX_MASK) == 0 || f == 0) return;
    const uint32_t colour = g_DrawState.colour & 0xFFFFFFu;
    const float alpha = DrawGetAlpha();
    if (!src.fast) {
        DrawTilePart(tileset, src, f, cell, x, y, colour, alpha);
        return;
    }
    uint32_t quad[4];
    std::memcpy(quad, GetQuadColours(colour, alpha), sizeof quad);
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(kTriangleList, src.texture, 24, 6));
    if (v == nullptr) return;
    WriteTile(v, src, uint32_t(tileset->tile_columns), f, cell, x, y, x + float(tileset->tile_width),
              y + float(tileset->tile_height), depth, quad);
}
