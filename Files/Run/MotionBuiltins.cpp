// The motion built-ins: argument conversion around the instance layer's motion
// setters and place tests, plus the moves that exist only as built-ins
// (random placement, wrapping, move_and_collide) and the box distances.
#include "Files/Run/MotionBuiltins.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/Operators.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CollisionQueries.h"
#include "Files/Run/InstanceCommands.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Random.h"

namespace {

// What the distance built-ins give when there is nothing to measure to.
constexpr float kNoDistance = 1000000.0f;
constexpr float kHalfSqrt2 = 0.70710677f;
constexpr int32_t kRandomTries = 100;
constexpr int32_t kDefaultIterations = 4;

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

bool RequireInstance(const CInstance* self)
{
    if (IsInstance(self)) return true;
    RuntimeError("current self is not an instance");
    return false;
}

bool Gone(const CInstance* instance) { return (instance->m_Instflags & INSTANCE_GONE) != 0; }

// ---- Setting and adding motion.

void F_MotionSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (!RequireInstance(self)) return;
    self->SetDirection(ArgAsFloat(args, 0));
    self->SetSpeed(ArgAsFloat(args, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (!RequireInstance(self)) return;
    self->AddMotion(ArgAsFloat(args, 0), ArgAsFloat(args, 1));
}

// ---- Random placement.

// A whole-number bound; the box is finite once computed, but a position far
// out of range must not overflow the conversion.
int64_t WholeBound(float v)
{
    const float r = std::nearbyint(v);
    if (!(r > -9.0e18f && r < 9.0e18f)) return 0;
    return int64_t(r);
}

// low + a draw below (high - low), then snapped down to the grid. An empty
// range gives low without a draw: the generator has no number below 0.
float DrawCoordinate(int64_t low, int64_t high, int32_t snap)
{
    int64_t span = high - low;
    if (span > INT32_MAX) span = INT32_MAX;
    if (span < -INT32_MAX) span = -INT32_MAX;
    double v = double(low);
    if (span != 0) v += double(RandomIntBelow(int32_t(span)));
    if (snap > 0) v = double(snap) * std::floor(v / double(snap));
    return float(v);
}

void MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap)
{
    CRoom* room = Room_Current();
    if (room == nullptr || !RequireInstance(self)) return;
    int64_t lowX = 0, highX = room->width, lowY = 0, highY = room->height;
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // Keep the whole box inside the room.
        self->ComputeBoundingBox(true);
        lowX = WholeBound(self->i_x - self->i_bbox[0]);
        highX = WholeBound(float(room->width) + self->i_x - self->i_bbox[2]);
        lowY = WholeBound(self->i_y - self->i_bbox[1]);
        highY = WholeBound(float(room->height) + self->i_y - self->i_bbox[3]);
    }
    for (int32_t attempt = 0; attempt < kRandomTries; ++attempt) {
        const float x = DrawCoordinate(lowX, highX, hsnap);
        const float y = DrawCoordinate(lowY, highY, vsnap);
        if (CInstance_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    MoveRandom(self, ArgAsInt32(args, 0), ArgAsInt32(args, 1));
}

// ---- Wrapping.

float WrapCoordinate(float v, float size, float margin)
{
    if (v < -margin) v = v + size + 2.0f * margin;
    if (v > size + margin) v = v - size - 2.0f * margin;
    return v;
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const bool horizontal = ArgAsBool(args, 0);
    const bool vertical = ArgAsBool(args, 1);
    const float margin = ArgAsFloat(args, 2);
    CRoom* room = Room_Current();
    if (room == nullptr || !RequireInstance(self)) return;
    float x = self->i_x;
    float y = self->i_y;
    if (horizontal) x = WrapCoordinate(x, float(room->width), margin);
    if (vertical) y = WrapCoordinate(y, float(room->height), margin);
    self->SetPosition(x, y);
}

// ---- Snapped-position test.

bool OnGrid(float coordinate, double snap)
{
    if (!(snap > 0.0)) return true;
    const double c = coordinate;
    return std::fabs(c - std::nearbyint(c / snap) * snap) <= 0.001;
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const double hsnap = ArgAsReal(args, 0);
    const double vsnap = ArgAsReal(args, 1);
    if (!RequireInstance(self)) return RValue_SetReal(&result, 0.0);
    RValue_SetReal(&result, OnGrid(self->i_x, hsnap) && OnGrid(self->i_y, vsnap) ? 1.0 : 0.0);
}

// ---- Distances.

void RefreshBox(CInstance* instance)
{
    if ((instance->m_Instflags & INSTANCE_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(true);
}

// The gap between two boxes: per axis the distance between the facing edges
// when they are apart, else 0; then the length of that gap.
float InstanceBBoxDistance(const CInstance* a, const CInstance* b)
{
    auto gap = [](float lowA, float highA, float lowB, float highB) {
        if (lowB > highA) return lowB - highA;
        if (lowA > highB) return lowA - highB;
        return 0.0f;
    };
    const float gx = gap(a->i_bbox[0], a->i_bbox[2], b->i_bbox[0], b->i_bbox[2]);
    const float gy = gap(a->i_bbox[1], a->i_bbox[3], b->i_bbox[1], b->i_bbox[3]);
    return std::sqrt(gx * gx + gy * gy);
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const double x = ArgAsReal(args, 0);
    const double y = ArgAsReal(args, 1);
    if (!RequireInstance(self)) return RValue_SetReal(&result, kNoDistance);
    RefreshBox(self);
    const double left = self->i_bbox[0], top = self->i_bbox[1];
    const double right = self->i_bbox[2], bottom = self->i_bbox[3];
    const double gx = x < left ? x - left : (x > right ? x - right : 0.0);
    const double gy = y < top ? y - top : (y > bottom ? y - bottom : 0.0);
    RValue_SetReal(&result, std::sqrt(gx * gx + gy * gy));
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t target = ArgAsInt32(args, 0);
    if (!RequireInstance(self)) return RValue_SetReal(&result, kNoDistance);
    float best = kNoDistance;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* instance = it.Next(); instance != nullptr; it.Advance(), instance = it.Next()) {
        if (instance == self || !IsInstance(instance) || Gone(instance)) continue;
        RefreshBox(self);
        RefreshBox(instance);
        const float d = InstanceBBoxDistance(self, instance);
        if (d <= best) best = d;
    }
    RValue_SetReal(&result, best);
}

// ---- move_and_collide.

struct MoveAndCollide {
    CInstance* self;
    std::vector<CollisionTargetItem> items;
    std::vector<uint64_t> met;  // distinct, in the order first met
    bool clampX = false, clampY = false;
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;

    float ClampAxis(float v, float low, float high) const { return v < low ? low : std::fmin(v, high); }

    // True when self, placed at the clamped candidate, meets nothing; it then
    // moves there. What it meets otherwise is recorded once.
    bool TryMove(float x, float y)
    {
        if (clampX) x = ClampAxis(x, minX, maxX);
        if (clampY) y = ClampAxis(y, minY, maxY);
        const int64_t hit = CollisionTarget_Place(self, x, y, items);
        if (hit == -1) {
            self->SetPosition(x, y);
            return true;
        }
        for (uint64_t m : met)
            if (m == uint64_t(hit)) return false;
        met.push_back(uint64_t(hit));
        return false;
    }
};

void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!IsInstance(self)) {
        RuntimeError("Error:: move_and_collide::current self is not an instance");
        return;
    }
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, 0);
    const float dx = ArgAsFloat(args, 0);
    const float dy = ArgAsFloat(args, 1);
    auto given = [&](int32_t i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
    const int32_t iterations = argc >= 4 && given(3) ? ArgAsInt32(args, 3) : kDefaultIterations;
    float xoff = 0.0f, yoff = 0.0f;
    if (argc >= 6) {
        if (given(4)) xoff = ArgAsFloat(args, 4);
        if (given(5)) yoff = ArgAsFloat(args, 5);
    }
    bool maxXGiven = false, maxYGiven = false;
    float maxXMove = -1.0f, maxYMove = -1.0f;
    if (argc >= 8) {
        if ((maxXGiven = given(6))) maxXMove = ArgAsFloat(args, 6);
        if ((maxYGiven = given(7))) maxYMove = ArgAsFloat(args, 7);
    }

    RValue* target = &args[2];
    if (RValue_Kind(target) == VALUE_REAL) {
        if (target->real == -1.0) RValue_SetReal(target, self->id);
        else if (target->real == -2.0 && IsInstance(other)) RValue_SetReal(target, other->id);
        else if (target->real == -4.0) return;
    }
    MoveAndCollide move{self, CollisionTarget_Read(target, "Collision test"), {}};
    if (CollisionTarget_Place(self, self->i_x, self->i_y, move.items) != -1) return;
    if (std::fabs(dx) < g_MathEpsilon && std::fabs(dy) < g_MathEpsilon) return;

    const float x0 = self->i_x, y0 = self->i_y;
    move.clampX = maxXGiven && maxXMove >= 0.0f;
    move.clampY = maxYGiven && maxYMove >= 0.0f;
    move.minX = x0 - maxXMove;
    move.maxX = x0 + maxXMove;
    move.minY = y0 - maxYMove;
    move.maxY = y0 + maxYMove;

    const bool slide = !(xoff == 0.0f && yoff == 0.0f);
    float sx = 0.0f, sy = 0.0f;
    if (slide) {
        const float n = std::sqrt(xoff * xoff + yoff * yoff);
        sx = xoff / n;
        sy = yoff / n;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length)) return;
    const float ux = dx / length, uy = dy / length;
    const float step = iterations > 0 ? length / float(iterations) : 0.0f;
    float remaining = length;

    for (int32_t k = 0; k < iterations; ++k) {
        if (remaining <= 0.0f) break;
        const float s = std::fmin(step, remaining);
        if (move.TryMove(self->i_x + s * ux, self->i_y + s * uy)) {
            remaining -= s;
            continue;
        }
        bool moved = false;
        for (int32_t j = 1; j <= iterations - k && !moved; ++j) {
            const float fj = float(j);
            const float reach = s * kHalfSqrt2;
            const float x = self->i_x, y = self->i_y;
            if (!slide) {
                moved = move.TryMove(x + reach * (ux + fj * uy), y + reach * (uy - fj * ux)) ||
                        move.TryMove(x + reach * (ux - fj * uy), y + reach * (uy + fj * ux));
            } else {
                moved = move.TryMove(x + reach * (ux + fj * sx), y + reach * (uy + fj * sy));
            }
            if (moved) remaining -= fj * s;
        }
        if (!moved) break;
    }

    RValueArray_Resize(result.arr, int32_t(move.met.size()));
    for (size_t i = 0; i < move.met.size(); ++i) RValue_SetRefPayload(ArrayRef_ItemAt(result.arr, int32_t(i)), move.met[i]);
}

}  // namespace

void MotionSet(CInstance* instance, double direction, float speed)
{
    if (!RequireInstance(instance)) return;
    double d = std::fmod(direction, 360.0);
    if (d < 0.0) d += 360.0;
    instance->SetDirection(float(d));
    instance->SetSpeed(speed);
}

void Motion_RegisterBuiltins()
{
    Function_Register("motion_set", &F_MotionSet, 2);
    Function_Register("motion_add", &F_MotionAdd, 2);
    Function_Register("move_random", &F_MoveRandom, 2);
    Function_Register("move_wrap", &F_MoveWrap, 3);
    Function_Register("move_and_collide", &F_MoveAndCollide, 5);
    Function_Register("distance_to_point", &F_DistanceToPoint, 2);
    Function_Register("distance_to_object", &F_DistanceToObject, 1);
    Function_Register("place_snapped", &F_PlaceSnapped, 2);
}
