// The collision, position and place built-ins: their target forms (numbers,
// references, tilemaps, arrays in order), first-hit and list results, and
// the ordering of list results by distance.
#include "Files/Run/CollisionQueries.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"

namespace {

constexpr int32_t kNoone = -4;
constexpr const char* kGenericName = "Collision test";

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

uint32_t TagOf(const RValue* value) { return uint32_t(value->bits >> 32); }
bool IsTilemapRef(const RValue* value) { return RValue_Kind(value) == VALUE_REF && TagOf(value) == REFTYPE_TAG_TILEMAP; }
int32_t IndexOf(const RValue* value) { return int32_t(uint32_t(value->bits)); }

void SetInstanceRef(RValue& result, int32_t id)
{
    RValue_SetRef(&result, REFTYPE_TAG_INSTANCE, id);
}

void SetPayload(RValue& result, int64_t payload)
{
    if (payload == -1) return SetInstanceRef(result, kNoone);
    RValue_SetRefPayload(&result, uint64_t(payload));
}

void SetTruth(RValue& result, bool truth) { RValue_SetReal(&result, truth ? 1.0 : 0.0); }

using TargetItem = CollisionTargetItem;

// -1 and -2 as self's and other's ids (the two built-ins that mean them).
int32_t SelfOrOther(int32_t number, CInstance* self, CInstance* other)
{
    if (number == -1 && self != nullptr) return self->id;
    if (number == -2 && other != nullptr) return other->id;
    return number;
}

// ---- The shape queries.

enum class Shape { Point, Rectangle, Ellipse, Line };

struct ShapeQuery {
    Shape shape;
    float x1, y1, x2, y2;
    bool precise, notMe;
    CInstance* self;
    // Where the list forms measure distances from.
    float originX, originY;

    CInstance* Instances(int32_t number, CDS_List* hits) const
    {
        const int32_t space = CInstance_GetCollisionSpace(AsObject(self));
        switch (shape) {
        case Shape::Point: return Command_CollisionPoint(self, x1, y1, number, precise, notMe, hits);
        case Shape::Rectangle:
            return Command_CollisionRectangle(self, x1, y1, x2, y2, space, number, precise, notMe, hits);
        case Shape::Ellipse: return Command_CollisionEllipse(self, x1, y1, x2, y2, number, precise, notMe, hits);
        case Shape::Line: return Command_CollisionLine(self, x1, y1, x2, y2, space, number, precise, notMe, hits);
        }
        return nullptr;
    }
    bool Tilemap(int32_t element, CDS_List* hits) const
    {
        switch (shape) {
        case Shape::Point: return Tilemap_PointPlace(x1, y1, element, hits);
        case Shape::Rectangle: return Tilemap_CollisionRect(x1, y1, x2, y2, element, hits, precise);
        case Shape::Ellipse: return Tilemap_CollisionEllipse(x1, y1, x2, y2, element, hits, precise);
        case Shape::Line: return Tilemap_CollisionLine(x1, y1, x2, y2, element, hits, precise);
        }
        return false;
    }
};

// The name a wrongly typed reference is reported under: the circle and
// ellipse forms share one.
const char* ShapeName(Shape shape, bool list)
{
    switch (shape) {
    case Shape::Point: return list ? "collision_point_list" : "collision_point";
    case Shape::Rectangle: return list ? "collision_rectangle_list" : "collision_rectangle";
    case Shape::Line: return list ? "collision_line_list" : "collision_line";
    case Shape::Ellipse: break;
    }
    return kGenericName;
}

// The shape and its flags from the arguments; `first` is the target's position.
ShapeQuery ReadShape(Shape shape, int32_t coordinates, CInstance* self, RValue* args, int32_t first)
{
    ShapeQuery q{shape, 0, 0, 0, 0, false, false, self, 0, 0};
    if (coordinates == 3) {  // a circle: its bounding square
        const float x = ArgAsFloat(args, 0), y = ArgAsFloat(args, 1), r = ArgAsFloat(args, 2);
        q.x1 = x - r, q.y1 = y - r, q.x2 = x + r, q.y2 = y + r;
        q.originX = x, q.originY = y;
    } else if (coordinates == 2) {
        q.x1 = ArgAsFloat(args, 0), q.y1 = ArgAsFloat(args, 1);
        q.originX = q.x1, q.originY = q.y1;
    } else {
        q.x1 = ArgAsFloat(args, 0), q.y1 = ArgAsFloat(args, 1), q.x2 = ArgAsFloat(args, 2), q.y2 = ArgAsFloat(args, 3);
        if (shape == Shape::Line) q.originX = q.x1, q.originY = q.y1;
        else q.originX = (q.x1 + q.x2) * 0.5f, q.originY = (q.y1 + q.y2) * 0.5f;
    }
    q.precise = ArgAsBool(args, first + 1);
    q.notMe = ArgAsBool(args, first + 2) && IsInstance(self);
    return q;
}

// First hit: the tilemap item or the instance met, else noone.
template <Shape S, int32_t Coordinates>
void F_Collision(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const ShapeQuery q = ReadShape(S, Coordinates, self, args, Coordinates);
    SetInstanceRef(result, kNoone);
    for (const TargetItem& item : CollisionTarget_Read(&args[Coordinates], ShapeName(S, false))) {
        if (item.tilemap) {
            if (q.Tilemap(item.number, nullptr)) return SetPayload(result, int64_t(item.bits));
        } else if (CInstance* met = q.Instances(item.number, nullptr)) {
            return SetInstanceRef(result, met->id);
        }
    }
}

// Gathers every hit of every item, then appends them to the caller's list.
template <Shape S, int32_t Coordinates>
void F_CollisionList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    const int32_t first = Coordinates;
    CDS_List* list = DS_ArgList(args, first + 3);
    if (list == nullptr) return;
    const ShapeQuery q = ReadShape(S, Coordinates, self, args, first);
    const bool ordered = argc > first + 4 && ArgAsBool(args, first + 4);
    CDS_List hits;
    for (const TargetItem& item : CollisionTarget_Read(&args[first], ShapeName(S, true))) {
        if (item.tilemap) q.Tilemap(item.number, &hits);
        else q.Instances(item.number, &hits);
    }
    RValue_SetRealFromInt(&result, hits.Size());
    CollisionResults_AddToList(&hits, list, q.originX, q.originY, ordered);
}

// ---- Positions.

void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const float x = ArgAsFloat(args, 0), y = ArgAsFloat(args, 1);
    const int32_t space = CInstance_GetCollisionSpace(AsObject(self));
    SetInstanceRef(result, kNoone);
    for (const TargetItem& item : CollisionTarget_Read(&args[2], "instance_position")) {
        if (item.tilemap) {
            if (Tilemap_PointPlace(x, y, item.number, nullptr)) return SetPayload(result, int64_t(item.bits));
        } else if (CInstance* met = Command_InstancePosition(x, y, space, item.number, nullptr)) {
            return SetInstanceRef(result, met->id);
        }
    }
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CDS_List* list = DS_ArgList(args, 3);
    if (list == nullptr) return;
    const float x = ArgAsFloat(args, 0), y = ArgAsFloat(args, 1);
    const bool ordered = argc > 4 && ArgAsBool(args, 4);
    const int32_t space = CInstance_GetCollisionSpace(AsObject(self));
    CDS_List hits;
    for (const TargetItem& item : CollisionTarget_Read(&args[2], "instance_position_list")) {
        if (item.tilemap) Tilemap_PointPlace(x, y, item.number, &hits);
        else Command_InstancePosition(x, y, space, item.number, &hits);
    }
    RValue_SetRealFromInt(&result, hits.Size());
    CollisionResults_AddToList(&hits, list, x, y, ordered);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const float x = ArgAsFloat(args, 0), y = ArgAsFloat(args, 1);
    for (const TargetItem& item : CollisionTarget_Read(&args[2], "position_meeting")) {
        const bool met = item.tilemap ? Tilemap_PointPlace(x, y, item.number, nullptr)
                                      : Command_CollisionPoint(self, x, y, SelfOrOther(item.number, self, other), true,
                                                               false, nullptr) != nullptr;
        if (met) return SetTruth(result, true);
    }
    SetTruth(result, false);
}

void F_PositionEmpty(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t space = CInstance_GetCollisionSpace(AsObject(self));
    SetTruth(result, Command_InstancePosition(ArgAsFloat(args, 0), ArgAsFloat(args, 1), space, COMMAND_TARGET_ALL,
                                              nullptr) == nullptr);
}

// ---- Place tests.

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    SetPayload(result, CInstance_PlaceTarget(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), &args[2]));
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CDS_List* list = DS_ArgList(args, 3);
    if (list == nullptr) return;
    const float x = ArgAsFloat(args, 0), y = ArgAsFloat(args, 1);
    const bool ordered = argc > 4 && ArgAsBool(args, 4);
    CDS_List hits;
    for (const TargetItem& item : CollisionTarget_Read(&args[2], "instance_place_list")) {
        if (item.tilemap) Tilemap_InstancePlace(self, x, y, item.number, &hits, true);
        else CInstance_PlaceList(self, x, y, item.number, &hits);
    }
    RValue_SetRealFromInt(&result, hits.Size());
    CollisionResults_AddToList(&hits, list, x, y, ordered);
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    // A plain -1 or -2 means self or other here (self never meets itself).
    if (RValue_Kind(&args[2]) == VALUE_REAL) {
        const double number = args[2].real;
        if (number == -1.0 && self != nullptr) RValue_SetReal(&args[2], self->id);
        else if (number == -2.0 && other != nullptr) RValue_SetReal(&args[2], other->id);
    }
    SetTruth(result, CInstance_PlaceTarget(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1), &args[2]) != -1);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    const float x = ArgAsFloat(args, 0), y = ArgAsFloat(args, 1);
    if (argc == 3) return SetTruth(result, CInstance_PlaceTarget(self, x, y, &args[2]) == -1);
    SetTruth(result, CInstance_PlaceEmpty(self, x, y, COMMAND_TARGET_ALL));
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    SetTruth(result, CInstance_PlaceFree(self, ArgAsFloat(args, 0), ArgAsFloat(args, 1)));
}

// ---- Ordering.

// The squared distance from (x, y) to a hit: an instance's position, or a
// tilemap element's own position while it is still a tilemap with cells.
float DistanceTo(const RValue* hit, float x, float y)
{
    float hx = x, hy = y;
    if (RValue_Kind(hit) == VALUE_OBJECT && hit->obj != nullptr) {
        const CInstance* instance = AsInstance(hit->obj);
        hx = instance->i_x;
        hy = instance->i_y;
    } else if (IsTilemapRef(hit)) {
        CLayer* layer = nullptr;
        CRoom* room = Layer_GetTargetRoom();
        CLayerElement* element = room != nullptr ? CRoom_FindLayerElement(room, IndexOf(hit), &layer) : nullptr;
        if (element == nullptr || element->type != LAYER_ELEMENT_TILEMAP || layer == nullptr ||
            static_cast<CLayerTilemapElement*>(element)->tiles == nullptr)
            return 0.0f;
        hx = static_cast<CLayerTilemapElement*>(element)->x;
        hy = static_cast<CLayerTilemapElement*>(element)->y;
    }
    const float dx = hx - x, dy = hy - y;
    return dx * dx + dy * dy;
}

void AppendHit(CDS_List* list, const RValue* hit)
{
    if (RValue_Kind(hit) == VALUE_OBJECT && hit->obj != nullptr) {
        RValue reference;
        RValue_InitUndefined(&reference);
        SetInstanceRef(reference, AsInstance(hit->obj)->id);
        list->Add(&reference);
        return;
    }
    list->Add(hit);
}

}  // namespace

CollisionTargetItem CollisionTarget_ReadItem(const RValue* value, const char* name)
{
    if (RValue_Kind(value) == VALUE_REF) {
        const uint32_t tag = TagOf(value);
        if (tag == REFTYPE_TAG_TILEMAP) return {value->bits, true, IndexOf(value)};
        if (tag != REFTYPE_TAG_INSTANCE && tag != REFTYPE_TAG_OBJECT)
            RuntimeError("%s being called with handle that isn't a tilemap, instance or object %d\n", name,
                         int32_t(tag));
        return {value->bits, false, IndexOf(value)};
    }
    return {0, false, ArgAsInt32(value, 0)};
}

std::vector<CollisionTargetItem> CollisionTarget_Read(const RValue* target, const char* name)
{
    std::vector<CollisionTargetItem> items;
    if (RValue_Kind(target) == VALUE_ARRAY && target->arr != nullptr) {
        const int32_t length = ArrayRef_Length(target->arr);
        items.reserve(size_t(length));
        for (int32_t i = 0; i < length; ++i) items.push_back(CollisionTarget_ReadItem(ArrayRef_ItemAt(target->arr, i), name));
    } else {
        items.push_back(CollisionTarget_ReadItem(target, name));
    }
    return items;
}

int64_t CollisionTarget_Place(CInstance* self, float x, float y, const std::vector<CollisionTargetItem>& items)
{
    for (const TargetItem& item : items) {
        if (item.tilemap) {
            if (Tilemap_InstancePlace(self, x, y, item.number, nullptr, true)) return int64_t(item.bits);
        } else if (CInstance* met = CInstance_PlaceList(self, x, y, item.number, nullptr)) {
            return int64_t((uint64_t(REFTYPE_TAG_INSTANCE) << 32) | uint64_t(uint32_t(met->id)));
        }
    }
    return -1;
}

int64_t CInstance_PlaceTarget(CInstance* self, float x, float y, const RValue* target)
{
    return CollisionTarget_Place(self, x, y, CollisionTarget_Read(target, kGenericName));
}

bool CollisionHit_CompareDistance(const CollisionHit& a, const CollisionHit& b)
{
    // A strict weak order: NaN distances after every number.
    if (std::isnan(a.distance)) return false;
    if (std::isnan(b.distance)) return true;
    return a.distance < b.distance;
}

void CollisionResults_AddToList(CDS_List* hits, CDS_List* list, float x, float y, bool ordered)
{
    if (hits == nullptr || list == nullptr || hits->Size() == 0) return;
    if (!ordered) {
        for (int32_t i = 0; i < hits->Size(); ++i) AppendHit(list, hits->GetItem(i));
        return;
    }
    std::vector<CollisionHit> records;
    records.reserve(size_t(hits->Size()));
    for (int32_t i = 0; i < hits->Size(); ++i) {
        RValue* hit = hits->GetItem(i);
        records.push_back({hit, DistanceTo(hit, x, y)});
    }
    std::sort(records.begin(), records.end(), &CollisionHit_CompareDistance);
    for (const CollisionHit& record : records) AppendHit(list, record.value);
}

void CollisionQueries_RegisterBuiltins()
{
    Function_Register("position_empty", &F_PositionEmpty, 2);
    Function_Register("position_meeting", &F_PositionMeeting, 3);
    Function_Register("instance_position", &F_InstancePosition, 3);
    Function_Register("instance_position_list", &F_InstancePositionList, 4);
    Function_Register("instance_place", &F_InstancePlace, 3);
    Function_Register("instance_place_list", &F_InstancePlaceList, 5);
    Function_Register("place_meeting", &F_PlaceMeeting, 3);
    Function_Register("place_empty", &F_PlaceEmpty, 2);
    Function_Register("place_free", &F_PlaceFree, 2);
    Function_Register("collision_point", &F_Collision<Shape::Point, 2>, 5);
    Function_Register("collision_point_list", &F_CollisionList<Shape::Point, 2>, 7);
    Function_Register("collision_rectangle", &F_Collision<Shape::Rectangle, 4>, 7);
    Function_Register("collision_rectangle_list", &F_CollisionList<Shape::Rectangle, 4>, 9);
    Function_Register("collision_ellipse", &F_Collision<Shape::Ellipse, 4>, 7);
    Function_Register("collision_ellipse_list", &F_CollisionList<Shape::Ellipse, 4>, 9);
    Function_Register("collision_circle", &F_Collision<Shape::Ellipse, 3>, 6);
    Function_Register("collision_circle_list", &F_CollisionList<Shape::Ellipse, 3>, 8);
    Function_Register("collision_line", &F_Collision<Shape::Line, 4>, 7);
    Function_Register("collision_line_list", &F_CollisionList<Shape::Line, 4>, 9);
}
