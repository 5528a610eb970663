#pragma once
// The collision queries' targets and results: a target may be a number (an
// instance id, an object index or -3), an instance or object reference, a
// tilemap reference, or an array of those tried in order; the list forms
// gather every hit in a temporary list and then append them to the caller's
// ds_list, in the order found or nearest first.
//
// The tilemap tests find the tilemap element by id in the layer functions'
// target room. A cell counts when its word (masked by the tilemap's and the
// global tile mask) has a tile index whose animation image at the tilemap's
// frame is not 0; an index or frame outside the tile set's table never
// counts. Precise tests use the tile set's sprite mask through the tile's
// source quad; on a hit with a hit list the tilemap reference is appended.
#include <cstdint>
#include <vector>

#include "Files/Sprite/Sprite_Class.h"

class CBackground;
class CDS_List;
class CInstance;
struct RValue;

// The source rectangle of tile image `image` in a tile set sprite of
// `columns` tiles to a row, as four corners (top-left, top-right,
// bottom-right, bottom-left) permuted for the cell word's mirror, flip and
// rotation bits.
TileQuad Tilemap_TileSourceQuad(int32_t tileWidth, int32_t tileHeight, int32_t columns, uint32_t image, uint32_t cell);

bool Tilemap_PointPlace(float x, float y, int32_t elementId, CDS_List* hits);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits, bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t elementId, CDS_List* hits, bool precise);
// Self tried at (x, y) against the tilemap; self's position and box are put back.
bool Tilemap_InstancePlace(CInstance* self, float x, float y, int32_t elementId, CDS_List* hits, bool precise);

// One item of a target: a tilemap (its element id) or instances (a number).
struct CollisionTargetItem {
    uint64_t bits;  // the reference the item was given as (tilemaps: the hit's value)
    bool tilemap;
    int32_t number;
};
// The items of a target, an array's in order. A reference of a type that
// names no tilemap, instance or object raises "<name> being called with
// handle that isn't a tilemap, instance or object %d\n" and is then used
// through its index.
CollisionTargetItem CollisionTarget_ReadItem(const RValue* value, const char* name);
std::vector<CollisionTargetItem> CollisionTarget_Read(const RValue* target, const char* name);
// Self placed at (x, y) against the items: the first tilemap reference or
// instance reference met (its payload), or -1 when nothing is met.
int64_t CollisionTarget_Place(CInstance* self, float x, float y, const std::vector<CollisionTargetItem>& items);
// Self placed at (x, y) against the target: the first tilemap reference or
// instance reference met (its payload), or -1 when nothing is met.
int64_t CInstance_PlaceTarget(CInstance* self, float x, float y, const RValue* target);

// One entry of an ordered result: the value appended and its squared
// distance. NaN distances sort last; equal ones in no particular order.
struct CollisionHit {
    RValue* value;
    float distance;
};
bool CollisionHit_CompareDistance(const CollisionHit& a, const CollisionHit& b);
// Appends the hits (instances as instance references, tilemaps as their
// references) to the list, in the order found or, ordered, by squared
// distance from (x, y) to each instance's position or tilemap's own position.
void CollisionResults_AddToList(CDS_List* hits, CDS_List* list, float x, float y, bool ordered);

// The collision, position and place built-ins.
void CollisionQueries_RegisterBuiltins();
