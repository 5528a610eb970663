// Tilemaps as collision targets: the cells a shape covers, the cells that
// count, and the precise tests against the tile set sprite's mask.
#include <algorithm>
#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Object/BoundingBox.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/CollisionQueries.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Runner/GameData.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_List.h"

namespace {

// What a test needs of one tilemap, found and checked once.
struct TilemapView {
    const CLayerTilemapElement* element = nullptr;
    const CBackground* tileset = nullptr;
    const CSprite* sprite = nullptr;
    SpriteMask mask;
    bool spritePrecise = false;
    float originX = 0.0f, originY = 0.0f;
    float tileWidth = 0.0f, tileHeight = 0.0f;
    int32_t columns = 0;
    int32_t frame = 0;
    uint32_t cellMask = 0;

    // The tile image shown in cell (i, j), 0 when the cell does not count.
    uint32_t Image(int32_t i, int32_t j, uint32_t* cellOut) const
    {
        const uint32_t cell = element->tiles[size_t(j) * size_t(element->width) + size_t(i)] & cellMask;
        *cellOut = cell;
        const uint32_t index = cell & TILE_INDEX_MASK;
        if (index == 0) return 0;
        // FrameCell answers 0 for a tile index or frame outside the table.
        return tileset->FrameCell(index, frame);
    }
    float Left(int32_t i) const { return originX + float(i) * tileWidth; }
    float Top(int32_t j) const { return originY + float(j) * tileHeight; }
    TileQuad RoomQuad(int32_t i, int32_t j) const
    {
        const float l = Left(i), t = Top(j), r = l + tileWidth, b = t + tileHeight;
        return TileQuad{l, t, r, t, r, b, l, b};
    }
    TileQuad SourceQuad(uint32_t image, uint32_t cell) const
    {
        return Tilemap_TileSourceQuad(tileset->tile_width, tileset->tile_height, columns, image, cell);
    }
    // Cells covered by [x1, x2] x [y1, y2] (x1 <= x2, y1 <= y2), clamped; false when none.
    bool Span(float x1, float y1, float x2, float y2, int32_t* i0, int32_t* j0, int32_t* i1, int32_t* j1) const
    {
        auto cellOf = [](float v, float origin, float size) {
            const double c = std::floor((double(v) - double(origin)) / double(size));
            return c < -1.0 ? -1.0 : (c > 2147483646.0 ? 2147483646.0 : c);
        };
        const double a = cellOf(x1, originX, tileWidth), b = cellOf(x2, originX, tileWidth);
        const double c = cellOf(y1, originY, tileHeight), d = cellOf(y2, originY, tileHeight);
        if (!(a == a && b == b && c == c && d == d)) return false;
        *i0 = std::max(0, int32_t(a));
        *j0 = std::max(0, int32_t(c));
        *i1 = std::min(element->width - 1, int32_t(b));
        *j1 = std::min(element->height - 1, int32_t(d));
        return *i0 <= *i1 && *j0 <= *j1;
    }
};

bool OpenTilemap(int32_t elementId, const char* testName, TilemapView* view)
{
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return false;
    CLayer* layer = nullptr;
    CLayerElement* found = CRoom_FindLayerElement(room, elementId, &layer);
    if (found == nullptr || found->type != LAYER_ELEMENT_TILEMAP || layer == nullptr) return false;
    const auto* element = static_cast<const CLayerTilemapElement*>(found);
    // Cells still compressed inside the loaded data are not readable as words.
    if (element->tiles == nullptr || IsStaticString(element->tiles) || element->width <= 0 || element->height <= 0)
        return false;
    const CBackground* tileset = Background_Get(element->tileset_index);
    if (tileset == nullptr) {
        g_DebugConsole.Output("%s() - could not find tileset for this map\n", testName);
        return false;
    }
    const CSprite* sprite = Sprite_Get(tileset->sprite);
    if (sprite == nullptr || sprite->frameCount < 1) return false;
    if (tileset->tile_width <= 0 || tileset->tile_height <= 0) return false;
    view->element = element;
    view->tileset = tileset;
    view->sprite = sprite;
    view->mask = sprite->GetMask(0);
    view->spritePrecise = sprite->collisionKind == COLLISION_KIND_PRECISE;
    view->originX = element->x + layer->xoffset;
    view->originY = element->y + layer->yoffset;
    view->tileWidth = float(tileset->tile_width);
    view->tileHeight = float(tileset->tile_height);
    view->columns = sprite->width / tileset->tile_width;
    view->frame = int32_t(std::trunc(element->frame));
    view->cellMask = element->data_mask & g_TileMask;
    return view->columns > 0;
}

bool Hit(CDS_List* hits, int32_t elementId)
{
    if (hits != nullptr) {
        RValue reference;
        RValue_InitRef(&reference, REFTYPE_TAG_TILEMAP, elementId);
        hits->Add(&reference);
    }
    return true;
}

// Whether the cell's room rectangle overlaps the query bounds.
bool CellOverlaps(const TileQuad& q, float minX, float minY, float maxX, float maxY)
{
    return q.x1 > minX && q.x0 <= maxX && q.y2 > minY && q.y0 <= maxY;
}

// Visits the counting cells under the bounds column by column; `test` decides
// a cell. True at the first cell it accepts.
template <typename Test>
bool VisitCells(const TilemapView& view, float minX, float minY, float maxX, float maxY, Test&& test)
{
    int32_t i0, j0, i1, j1;
    if (!view.Span(minX, minY, maxX, maxY, &i0, &j0, &i1, &j1)) return false;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            uint32_t cell = 0;
            const uint32_t image = view.Image(i, j, &cell);
            if (image != 0 && test(i, j, image, cell)) return true;
        }
    return false;
}

}  // namespace

TileQuad Tilemap_TileSourceQuad(int32_t tileWidth, int32_t tileHeight, int32_t columns, uint32_t image, uint32_t cell)
{
    const uint32_t c = columns > 0 ? uint32_t(columns) : 1u;
    const float l = float(tileWidth) * float(image % c), t = float(tileHeight) * float(image / c);
    const float r = l + float(tileWidth), b = t + float(tileHeight);
    float xs[4] = {l, r, r, l};
    float ys[4] = {t, t, b, b};
    if ((cell & (TILE_MIRROR | TILE_FLIP | TILE_ROTATE)) != 0) {
        if ((cell & TILE_MIRROR) != 0) {
            std::swap(xs[0], xs[1]), std::swap(ys[0], ys[1]);
            std::swap(xs[3], xs[2]), std::swap(ys[3], ys[2]);
        }
        if ((cell & TILE_FLIP) != 0) {
            std::swap(xs[0], xs[3]), std::swap(ys[0], ys[3]);
            std::swap(xs[1], xs[2]), std::swap(ys[1], ys[2]);
        }
        const uint32_t k = cell >> 30;
        if (k != 0) {
            float nx[4], ny[4];
            for (uint32_t i = 0; i < 4; ++i) {
                nx[i] = xs[(i + 4 - k) % 4];
                ny[i] = ys[(i + 4 - k) % 4];
            }
            std::copy(nx, nx + 4, xs);
            std::copy(ny, ny + 4, ys);
        }
    }
    return TileQuad{xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]};
}

bool Tilemap_PointPlace(float x, float y, int32_t elementId, CDS_List* hits)
{
    TilemapView view;
    if (!OpenTilemap(elementId, "Tilemap_PointPlace", &view)) return false;
    const double fi = std::floor((double(x) - view.originX) / view.tileWidth);
    const double fj = std::floor((double(y) - view.originY) / view.tileHeight);
    if (!(fi >= 0.0 && fi < view.element->width && fj >= 0.0 && fj < view.element->height)) return false;
    const int32_t i = int32_t(fi), j = int32_t(fj);
    uint32_t cell = 0;
    const uint32_t image = view.Image(i, j, &cell);
    if (image == 0) return false;
    if (view.spritePrecise) {
        const TileQuad s = view.SourceQuad(image, cell);
        const float u = (x - view.Left(i)) / view.tileWidth, v = (y - view.Top(j)) / view.tileHeight;
        float sx = std::nearbyint(s.x0 + u * (s.x1 - s.x0) + v * (s.x3 - s.x0));
        float sy = std::nearbyint(s.y0 + u * (s.y1 - s.y0) + v * (s.y3 - s.y0));
        const uint32_t columns = uint32_t(view.columns);
        const float left = view.tileWidth * float(image % columns), top = view.tileHeight * float(image / columns);
        sx = std::clamp(sx, left, left + view.tileWidth - 1.0f);
        sy = std::clamp(sy, top, top + view.tileHeight - 1.0f);
        if (!CSprite::MaskPointTest(view.sprite, int32_t(sx), int32_t(sy), &view.mask)) return false;
    }
    return Hit(hits, elementId);
}

namespace {

// The rectangle and ellipse tests: the cells under the query's bounds; a
// precise test needs the cell to overlap the bounds and the mask test to pass.
enum class AreaShape { Rectangle, Ellipse };

bool AreaTest(AreaShape shape, float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits,
              bool precise)
{
    TilemapView view;
    // Both report under the rectangle test's name.
    if (!OpenTilemap(elementId, "Tilemap_CollisionRect", &view)) return false;
    const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2), minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
    const bool exact = precise && view.spritePrecise;
    const bool met = VisitCells(view, minX, minY, maxX, maxY, [&](int32_t i, int32_t j, uint32_t image, uint32_t cell) {
        const TileQuad q = view.RoomQuad(i, j);
        if (!exact) return shape == AreaShape::Rectangle || Tile_EllipseCollision(q, minX, minY, maxX, maxY);
        if (!CellOverlaps(q, minX, minY, maxX, maxY)) return false;
        const TileQuad t = view.SourceQuad(image, cell);
        return shape == AreaShape::Rectangle
                   ? CSprite::TileMaskRectCollision(view.sprite, &view.mask, q, t, minX, minY, maxX, maxY)
                   : CSprite::TileMaskEllipseCollision(view.sprite, &view.mask, q, t, minX, minY, maxX, maxY);
    });
    return met && Hit(hits, elementId);
}

}  // namespace

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits, bool precise)
{
    return AreaTest(AreaShape::Rectangle, x1, y1, x2, y2, elementId, hits, precise);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits, bool precise)
{
    return AreaTest(AreaShape::Ellipse, x1, y1, x2, y2, elementId, hits, precise);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits, bool precise)
{
    TilemapView view;
    if (!OpenTilemap(elementId, "Tilemap_CollisionLine", &view)) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
    const bool exact = precise && view.spritePrecise;
    const bool met = VisitCells(view, x1, minY, x2, maxY, [&](int32_t i, int32_t j, uint32_t image, uint32_t cell) {
        const TileQuad q = view.RoomQuad(i, j);
        if (!exact) return Tile_LineCollision(q, x1, y1, x2, y2);
        if (!CellOverlaps(q, x1, minY, x2, maxY)) return false;
        // The part of the line inside the cell's column.
        float ax = x1, ay = y1, bx = x2, by = y2;
        if (x1 != x2) {
            const float slope = (y2 - y1) / (x2 - x1);
            ax = std::fmax(x1, q.x0);
            bx = std::fmin(x2, q.x1);
            ay = y1 + (ax - x1) * slope;
            by = y1 + (bx - x1) * slope;
        }
        if ((ay < q.y0 && by < q.y0) || (ay >= q.y2 && by >= q.y2)) return false;
        return CSprite::TileMaskLineCollision(view.sprite, &view.mask, q, view.SourceQuad(image, cell), ax, ay, bx,
                                              by);
    });
    return met && Hit(hits, elementId);
}

bool Tilemap_InstancePlace(CInstance* self, float x, float y, int32_t elementId, CDS_List* hits, bool precise)
{
    if (self == nullptr || self->m_kind != OBJECT_KIND_INSTANCE) return false;
    TilemapView view;
    if (!OpenTilemap(elementId, "Tilemap_InstancePlace", &view)) return false;
    TrialPosition trial(self, x, y);
    const CSprite* own = CInstance_GetCollisionSprite(self);
    if (own == nullptr || own->frameCount < 1) return false;
    const float* box = self->i_bbox;
    const bool exact = precise && (view.spritePrecise || own->collisionKind == COLLISION_KIND_PRECISE);
    const int32_t frame = int32_t(std::trunc(self->i_imageindex));
    const bool met = VisitCells(view, box[0], box[1], box[2], box[3], [&](int32_t i, int32_t j, uint32_t image,
                                                                          uint32_t cell) {
        const TileQuad q = view.RoomQuad(i, j);
        if (exact)
            return CSprite::TileCollision(own, frame, box, self->i_x, self->i_y, self->i_imagescalex,
                                          self->i_imagescaley, self->i_imageangle, q, view.SourceQuad(image, cell),
                                          &view.mask, view.sprite);
        // Whole pixels covered by both the box and the cell.
        return std::floor(std::fmax(box[0], q.x0) + 0.49999f) < std::floor(std::fmin(box[2], q.x1) + 0.5f) &&
               std::floor(std::fmax(box[1], q.y0) + 0.49999f) < std::floor(std::fmin(box[3], q.y2) + 0.5f);
    });
    return met && Hit(hits, elementId);
}
