#include "Files/Run/InstanceCommands.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Files/Code/Collector.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Object/Collision.h"
#include "Files/Object/BoundingBox.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Run/RunnerState.h"
#include "Files/Code/SlotMap.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/DS_List.h"
#include "Files/Variable/VariableAccess.h"

namespace {

constexpr uint32_t kSequenceCreatedFlags = 0x830000;
constexpr double kPi = 3.14159265358979323846;

bool IsInstance(const CInstance* self)
{
    return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE;
}

bool TakesPart(const CInstance* instance) { return (instance->m_Instflags & INSTANCE_GONE) == 0; }

int32_t SpaceOf(const CInstance* instance)
{
    if ((instance->m_Instflags & INSTANCE_COLLISION_SPACE2) != 0) return 2;
    if ((instance->m_Instflags & INSTANCE_COLLISION_SPACE1) != 0) return 1;
    return 0;
}

// Calls fn(instance) for each instance the target names, in list order,
// taking each successor before the call; fn returns false to stop.
template <typename Fn>
void ForEachOfTarget(int32_t target, Fn&& fn)
{
    if (!g_RoomLink.exists) return;
    if (target == COMMAND_TARGET_ALL) {
        for (CInstance* instance = g_RoomLink.activeHead; instance != nullptr;) {
            CInstance* next = instance->next;
            if (!fn(instance)) return;
            instance = next;
        }
        return;
    }
    if (target >= COMMAND_FIRST_INSTANCE_ID) {
        if (CInstance* instance = CInstance_FindById(target)) fn(instance);
        return;
    }
    if (target < 0) return;
    CObject* object = Object_Get(target);
    if (object == nullptr) return;
    for (InstanceListNode* node = object->instancesRecursive.head; node != nullptr;) {
        InstanceListNode* next = node->next;
        if (!fn(node->instance)) return;
        node = next;
    }
}

void Append(CDS_List* list, CInstance* instance)
{
    RValue value;
    RValue_InitObject(&value, AsObject(instance));
    list->Add(&value);
}

// Whether an instance is one the target names (the tree visitors' filter).
bool MatchesTarget(const CInstance* instance, int32_t target)
{
    if (target == COMMAND_TARGET_ALL) return true;
    if (target >= COMMAND_FIRST_INSTANCE_ID) return instance->id == target;
    return target >= 0 && Instance_BelongsTo(const_cast<CInstance*>(instance), target);
}

// Where a query's candidates come from.
enum class Candidates { None, Trees, Lists };

Candidates CandidatesFor(int32_t target)
{
    CObject* object = nullptr;
    switch (Command_ResolveCollisionTarget(target, &object)) {
    case COLLISION_TARGET_NONE:
        return Candidates::None;
    case COLLISION_TARGET_TREES:
        Collision_ProcessDirty();
        return Candidates::Trees;
    default:
        return Candidates::Lists;
    }
}

// Calls fn(instance) for each tree entry overlapping the rectangle, in the
// tree of `space` or, for -1, in all three; fn returns false to stop.
template <typename Fn>
void ForEachInTrees(int32_t space, float minX, float minY, float maxX, float maxY, Fn&& fn)
{
    // The rectangle is widened by a pixel: with the pixel-inclusive option a
    // box reaches one pixel further than the rectangle it is stored under.
    const float min[2] = {minX - 1.0f, minY - 1.0f};
    const float max[2] = {maxX + 1.0f, maxY + 1.0f};
    struct State {
        std::remove_reference_t<Fn>* fn;
        bool stopped;
    } state{&fn, false};
    auto visit = [](CInstance* instance, void* user) {
        auto* s = static_cast<State*>(user);
        s->stopped = !(*s->fn)(instance);
        return !s->stopped;
    };
    const int32_t first = space < 0 ? 0 : space;
    const int32_t last = space < 0 ? COLLISION_SPACE_COUNT - 1 : space;
    for (int32_t s = first; s <= last && !state.stopped; ++s) Collision_GetTree(s)->Search(min, max, visit, &state);
}

// The query forms that always walk the target's lists.
constexpr auto kNoTreeSearch = [](auto&&) {};

// A shape query: the candidates of the target (from the trees through
// `searchTrees`, else from the target's lists), `hits` testing one instance.
template <typename SearchTrees, typename Hits>
CInstance* ShapeQuery(CInstance* self, int32_t target, bool notMe, int32_t space, CDS_List* list,
                      Candidates candidates, SearchTrees&& searchTrees, Hits&& hits)
{
    if (!g_RoomLink.exists || candidates == Candidates::None) return nullptr;
    if (notMe && self != nullptr && target == self->id) return nullptr;
    CInstance* found = nullptr;
    auto consider = [&](CInstance* instance) {
        if (!TakesPart(instance)) return true;
        if (notMe && instance == self) return true;
        if (space >= 0 && SpaceOf(instance) != space) return true;
        if (!hits(instance)) return true;
        if (list == nullptr) {
            found = instance;
            return false;
        }
        Append(list, instance);
        return true;
    };
    if (candidates == Candidates::Trees)
        searchTrees([&](CInstance* instance) { return !MatchesTarget(instance, target) || consider(instance); });
    else
        ForEachOfTarget(target, consider);
    return list == nullptr ? found : nullptr;
}

// The place tests share this walk: the target's instances of self's space
// that take part, never self, filtered by `accept`.
template <typename Accept>
CInstance* PlaceWalk(CInstance* self, float x, float y, int32_t target, CDS_List* list, Candidates candidates,
                     Accept&& accept)
{
    if (candidates == Candidates::None) return nullptr;
    const int32_t space = SpaceOf(self);
    TrialPosition trial(self, x, y);
    CInstance* found = nullptr;
    auto consider = [&](CInstance* instance) {
        if (instance == self || !TakesPart(instance) || SpaceOf(instance) != space || !accept(instance)) return true;
        if (!CInstance::Collides(self, instance, true)) return true;
        if (list == nullptr) {
            found = instance;
            return false;
        }
        Append(list, instance);
        return true;
    };
    if (candidates == Candidates::Trees) {
        const float* box = self->i_bbox;
        ForEachInTrees(space, std::fmin(box[0], box[2]), std::fmin(box[1], box[3]), std::fmax(box[0], box[2]),
                       std::fmax(box[1], box[3]),
                       [&](CInstance* instance) { return !MatchesTarget(instance, target) || consider(instance); });
    } else {
        ForEachOfTarget(target, consider);
    }
    return list == nullptr ? found : nullptr;
}

void AttachSequence(CInstance* instance, VQObjectBase* sequenceInstance)
{
    if (sequenceInstance == nullptr) return;
    instance->m_Instflags |= kSequenceCreatedFlags;
    instance->sequenceInstance = sequenceInstance;
    GC_WriteBarrier(AsObject(instance), sequenceInstance);
}

// The steps after PreCreate: variables, created flag, Create.
void FinishCreation(CInstance* instance, VQObjectBase* initStruct)
{
    Command_ApplyInitStruct(instance, initStruct);
    instance->m_Instflags |= INSTANCE_CREATED;
    PerformEventSafe(instance, instance, EVENT_CREATE, 0);
}

CInstance* CreateOnLayer(int32_t objectIndex, float x, float y, CLayer* layer, VQObjectBase* sequenceInstance,
                         VQObjectBase* initStruct)
{
    CInstance* instance = InstanceCommands_RoomCreate(Room_Current(), x, y, layer, objectIndex);
    if (instance == nullptr) return nullptr;
    AttachSequence(instance, sequenceInstance);
    if (PerformEventSafe(instance, instance, EVENT_PRECREATE, 0)) FinishCreation(instance, initStruct);
    return instance;
}

bool ObjectMissing(int32_t objectIndex)
{
    if (Object_Exists(objectIndex)) return false;
    RuntimeError("Creating instance for non-existing object: %d", objectIndex);
    return true;
}

bool PlaceClear(CInstance* self, float x, float y, bool all)
{
    return all ? CInstance_PlaceEmpty(self, x, y, COMMAND_TARGET_ALL) : CInstance_PlaceFree(self, x, y);
}

int32_t StepCount(float distance)
{
    if (!(distance > 0.0f)) return 1000;
    const float steps = std::nearbyint(distance);
    return steps >= 2147483647.0f ? INT32_MAX : int32_t(steps);
}

// One-pixel steps along a direction in degrees, and how many of them a
// maximum distance allows.
struct PixelSteps {
    float dx, dy;
    int32_t count;
};
PixelSteps PixelStepsAlong(float direction, float maxDistance)
{
    const double radians = double(direction) * kPi / 180.0;
    return {float(std::cos(radians)), float(-std::sin(radians)), StepCount(maxDistance)};
}

// Destroy once, as CInstance_Destroy does.
void DestroyOne(CInstance* instance)
{
    if (!IsInstance(instance)) {
        RuntimeError("not an instance");
        return;
    }
    CInstance_Destroy(instance);
}

}  // namespace

// ---- Creation.

namespace {

// A new method value running what `source` runs, bound to `boundSelf`.
CScriptRef* CopyMethodBoundTo(const CScriptRef* source, VQObjectBase* boundSelf)
{
    auto* method = new CScriptRef(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND);
    method->m_className = source->m_className;
    method->m_flags |= source->m_flags & OBJECT_FLAG_CONSTRUCTOR;
    method->m_script = source->m_script;
    method->m_nativeEntry = source->m_nativeEntry;
    method->m_nativeArgCount = source->m_nativeArgCount;
    method->m_function = source->m_function;
    method->m_hasInstanceHook = source->m_hasInstanceHook;
    method->m_constructHook = source->m_constructHook;
    {
        // The frame a method encloses is shared, as a copied value would be.
        ContextStackScope holder(method);
        RValue_CopyInto(&method->m_extra, &source->m_extra);
    }
    method->m_staticStruct = source->m_staticStruct;
    if (method->m_staticStruct != nullptr) GC_WriteBarrier(method, method->m_staticStruct);
    RValue_InitObject(&method->m_boundSelf, boundSelf);
    GC_WriteBarrier(method, boundSelf);
    return method;
}

}  // namespace

void Command_ApplyInitStruct(CInstance* instance, VQObjectBase* initStruct)
{
    if (instance == nullptr || initStruct == nullptr || initStruct->m_slotMap == nullptr) return;
    VQObjectBase* target = AsObject(instance);
    if (initStruct == target) return;
    const VarSlotMap* members = initStruct->m_slotMap;
    for (int32_t i = 0; i < members->capacity; ++i) {
        const VarSlotBucket& bucket = members->buckets[i];
        if (bucket.hash == 0 || RValue_Kind(bucket.cell) == VALUE_UNSET) continue;
        if (!Variable_SetOnObject(target, bucket.key, ARRAY_INDEX_NONE, bucket.cell)) continue;
        RValue* held = target->FindSlot(bucket.key);
        if (held == nullptr || RValue_Kind(held) != VALUE_OBJECT || held->obj == nullptr ||
            held->obj->m_kind != OBJECT_KIND_SCRIPTREF)
            continue;
        auto* method = static_cast<CScriptRef*>(held->obj);
        if (RValue_Kind(&method->m_boundSelf) != VALUE_OBJECT || method->m_boundSelf.obj != initStruct) continue;
        RValue_SetObject(held, CopyMethodBoundTo(method, target));
        GC_WriteBarrier(target, held->obj);
        RValue_SetObject(&method->m_boundSelf, target);
        GC_WriteBarrier(method, target);
    }
}

namespace {

// Brings the tree entry of an instance up to date, unless the rebuild mask
// keeps it out (already in a tree, gone, deactivated) or it has no mask.
void EnterIntoTree(CInstance* instance)
{
    if ((instance->m_Instflags & g_CollisionRebuildMask) != 0) return;
    if (CInstance_GetCollisionSprite(instance) == nullptr) return;
    instance->ComputeBoundingBox(true);
}

constexpr uint32_t kTakesPartInCollisions = OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES;

}  // namespace

int32_t Command_ResolveCollisionTarget(int32_t target, CObject** object)
{
    if (object != nullptr) *object = nullptr;
    if (target >= COMMAND_FIRST_INSTANCE_ID) return COLLISION_TARGET_LISTS;
    CObject* found = target >= 0 ? Object_Get(target) : nullptr;
    if (object != nullptr) *object = found;
    if (found != nullptr && ManagedObjectMode != 0 && (found->flags & OBJECT_MANAGED) != 0)
        return COLLISION_TARGET_LISTS;
    if (target == COMMAND_TARGET_ALL) {
        if (g_CollisionQueriedAll) return COLLISION_TARGET_TREES;
        g_CollisionQueriedAll = true;
        Object_ForEach([](CObject* each) {
            if ((each->flags & kTakesPartInCollisions) != 0) return;
            each->flags |= OBJECT_IN_COLLISION_QUERIES;
            for (InstanceListNode* node = each->instances.head; node != nullptr; node = node->next)
                EnterIntoTree(node->instance);
        });
        return COLLISION_TARGET_TREES;
    }
    if (found == nullptr || found->instancesRecursive.count == 0) return COLLISION_TARGET_NONE;
    if ((found->flags & kTakesPartInCollisions) != 0 || g_CollisionQueriedAll) return COLLISION_TARGET_TREES;
    found->EnableInCollisionQueries();
    for (InstanceListNode* node = found->instancesRecursive.head; node != nullptr; node = node->next)
        EnterIntoTree(node->instance);
    return COLLISION_TARGET_TREES;
}

CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, int32_t depth,
                                       VQObjectBase* sequenceInstance, VQObjectBase* initStruct)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    CInstance* instance = InstanceCommands_RoomCreateAtDepth(room, x, y, float(depth), objectIndex);
    if (instance == nullptr) return nullptr;
    AttachSequence(instance, sequenceInstance);
    PerformEventSafe(instance, instance, EVENT_PRECREATE, 0);
    FinishCreation(instance, initStruct);
    return instance;
}

CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId,
                                       VQObjectBase* sequenceInstance, VQObjectBase* initStruct)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    CLayer* layer = CRoom_FindLayer(room, layerId);
    if (layer == nullptr) {
        RuntimeError("instance_create_layer :: specified layer (%d) does not exist", layerId);
        return nullptr;
    }
    return CreateOnLayer(objectIndex, x, y, layer, sequenceInstance, initStruct);
}

CInstance* Command_CreateInstanceLayerNamed(int32_t objectIndex, float x, float y, const char* layerName,
                                            VQObjectBase* sequenceInstance, VQObjectBase* initStruct)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    if (layerName == nullptr) layerName = "";
    CLayer* layer = CRoom_FindLayerByName(room, layerName);
    if (layer == nullptr) {
        RuntimeError("instance_create_layer :: specified layer \"%s\" does not exist", layerName);
        return nullptr;
    }
    return CreateOnLayer(objectIndex, x, y, layer, sequenceInstance, initStruct);
}

CInstance* Command_CopyInstance(CInstance* self, bool runEvents, bool* noRoom)
{
    CRoom* room = Room_Current();
    if (noRoom != nullptr) *noRoom = room == nullptr;
    if (room == nullptr) return nullptr;
    if (!IsInstance(self)) {
        RuntimeError("instance_copy : source is not an instance");
        return nullptr;
    }
    const int32_t id = InstanceCommands_NextInstanceId();
    auto* copy = new CInstance(self->i_x, self->i_y, id, self->i_objectindex, false);
    copy->CopyFrom(self, true);
    copy->id = id;
    // A new instance is not being destroyed even when its source is (a copy
    // made in a Destroy event): with those flags it could never be destroyed.
    copy->m_Instflags &= ~(INSTANCE_ON_LAYER | INSTANCE_DESTROYING | INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED |
                           INSTANCE_DEFERRED_RUNS_DESTROY);
    InstanceCommands_RoomAdd(room, copy);
    if (runEvents) {
        PerformEventSafe(copy, copy, EVENT_PRECREATE, 0);
        copy->m_Instflags |= INSTANCE_CREATED;
        PerformEventSafe(copy, copy, EVENT_CREATE, 0);
    }
    return copy;
}

// ---- Change and destruction.

void CInstance_ChangeObject(CInstance* self, int32_t objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        RuntimeError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    if (!IsInstance(self)) {
        RuntimeError("not an instance");
        return;
    }
    if (self->i_objectindex == objectIndex) return;
    if (!performEvents || (self->m_Instflags & INSTANCE_DESTROYING) != 0) {
        self->ChangeObjectCore(objectIndex);
        if (!performEvents) return;
    } else {
        PerformEventSafe(self, self, EVENT_DESTROY, 0);
        PerformEventSafe(self, self, EVENT_CLEANUP, 0);
        self->ChangeObjectCore(objectIndex);
    }
    PerformEventSafe(self, self, EVENT_PRECREATE, 0);
    PerformEventSafe(self, self, EVENT_CREATE, 0);
}

void Command_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents)
{
    if (!g_RoomLink.exists) return;
    if (!Object_Exists(objectIndex)) {
        RuntimeError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    ForEachOfTarget(COMMAND_TARGET_ALL, [&](CInstance* instance) {
        if (instance->i_objectindex != objectIndex && instance->CollisionPoint(x, y, true))
            CInstance_ChangeObject(instance, objectIndex, performEvents);
        return true;
    });
}

void Command_DestroyAtPosition(float x, float y)
{
    ForEachOfTarget(COMMAND_TARGET_ALL, [&](CInstance* instance) {
        if (instance->CollisionPoint(x, y, true)) DestroyOne(instance);
        return true;
    });
}

// ---- Counting and finding.

int32_t Command_InstanceNumber(int32_t target)
{
    if (!g_RoomLink.exists) return 0;
    if (target == COMMAND_TARGET_ALL) {
        int32_t count = 0;
        ForEachOfTarget(target, [&](CInstance* instance) {
            if (TakesPart(instance)) ++count;
            return true;
        });
        return count;
    }
    if (target >= COMMAND_FIRST_INSTANCE_ID) {
        CInstance* instance = CInstance_FindById(target);
        return instance != nullptr && TakesPart(instance) ? 1 : 0;
    }
    if (target < 0 || Object_Get(target) == nullptr) return 0;
    int32_t count = 0;
    ForEachOfTarget(target, [&](CInstance* instance) {
        if (TakesPart(instance) && (instance->m_Instflags & INSTANCE_OBJECT_CHANGED) == 0) ++count;
        return true;
    });
    // Changed into the object this step: its lists hold them only after the
    // list changes are applied.
    for (int32_t i = 0; i < g_ObjectChangeList.count; ++i) {
        CInstance* instance = g_ObjectChangeList.items[i];
        if (TakesPart(instance) && Instance_BelongsTo(instance, target)) ++count;
    }
    // Activated this step, still on the room's deactivated list.
    for (int32_t i = 0; i < g_ActivationChangeList.count; ++i) {
        CInstance* instance = g_ActivationChangeList.items[i];
        if (TakesPart(instance) && (instance->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) != 0 &&
            (instance->m_Instflags & INSTANCE_OBJECT_CHANGED) == 0 && Instance_BelongsTo(instance, target))
            ++count;
    }
    return count;
}

namespace {

template <typename Better>
CInstance* ByDistance(float x, float y, int32_t target, float start, Better&& better)
{
    if (target != COMMAND_TARGET_ALL && (target < 0 || target >= COMMAND_FIRST_INSTANCE_ID)) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    ForEachOfTarget(target, [&](CInstance* instance) {
        if (!TakesPart(instance)) return true;
        const float dx = instance->i_x - x;
        const float dy = instance->i_y - y;
        const float distance = dx * dx + dy * dy;
        if (better(distance, bestDistance)) {
            bestDistance = distance;
            best = instance;
        }
        return true;
    });
    return best;
}

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t target)
{
    return ByDistance(x, y, target, std::numeric_limits<float>::max(), [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target)
{
    return ByDistance(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

CInstance* Command_InstanceFind(int32_t target, int32_t n)
{
    if (n < 0) return nullptr;
    CInstance* found = nullptr;
    int32_t seen = 0;
    ForEachOfTarget(target, [&](CInstance* instance) {
        if (!TakesPart(instance)) return true;
        if (seen++ == n) {
            found = instance;
            return false;
        }
        return true;
    });
    return found;
}

// ---- Queries.

CInstance* Command_InstancePosition(float x, float y, int32_t space, int32_t target, CDS_List* list)
{
    return ShapeQuery(nullptr, target, false, space, list, Candidates::Lists, kNoTreeSearch,
                      [&](CInstance* instance) { return instance->CollisionPoint(x, y, true); });
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list)
{
    return ShapeQuery(
        self, target, notMe, -1, list, CandidatesFor(target),
        [&](auto&& visit) { ForEachInTrees(-1, x, y, x, y, visit); },
        [&](CInstance* instance) { return instance->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                      int32_t target, bool precise, bool notMe, CDS_List* list)
{
    Collision_ProcessDirty();
    return ShapeQuery(
        self, target, notMe, space, list, CandidatesFor(target),
        [&](auto&& visit) {
            ForEachInTrees(space, std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2), visit);
        },
        [&](CInstance* instance) { return instance->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list)
{
    return ShapeQuery(self, target, notMe, -1, list, Candidates::Lists, kNoTreeSearch,
                      [&](CInstance* instance) { return instance->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                 int32_t target, bool precise, bool notMe, CDS_List* list)
{
    Collision_ProcessDirty();
    return ShapeQuery(
        self, target, notMe, space, list, CandidatesFor(target),
        [&](auto&& visit) {
            // The point with the smaller x first.
            const CollisionLine line = x1 <= x2 ? CollisionLine{x1, y1, x2 - x1, y2 - y1}
                                                : CollisionLine{x2, y2, x1 - x2, y1 - y2};
            auto call = [](CInstance* instance, void* user, const CollisionTree::Rect&) {
                return (*static_cast<std::remove_reference_t<decltype(visit)>*>(user))(instance);
            };
            const int32_t first = space < 0 ? 0 : space;
            const int32_t last = space < 0 ? COLLISION_SPACE_COUNT - 1 : space;
            int32_t counter = 0;
            for (int32_t s = first; s <= last; ++s)
                if (!Collision_SearchLine(Collision_GetTree(s), line, counter, call, &visit)) return;
        },
        [&](CInstance* instance) { return instance->CollisionLine(x1, y1, x2, y2, precise); });
}

// ---- Place tests.

CInstance* CInstance_PlaceList(CInstance* self, float x, float y, int32_t target, CDS_List* list)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return nullptr;
    }
    if (!g_RoomLink.exists) return nullptr;
    return PlaceWalk(self, x, y, target, list, CandidatesFor(target), [](CInstance*) { return true; });
}

bool CInstance_PlaceMeetingObject(CInstance* self, int32_t target, float x, float y)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return false;
    }
    return CInstance_PlaceList(self, x, y, target, nullptr) != nullptr;
}

bool CInstance_PlaceEmpty(CInstance* self, float x, float y, int32_t target)
{
    if (!g_RoomLink.exists) return true;
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return true;
    }
    return PlaceWalk(self, x, y, target, nullptr, CandidatesFor(target), [](CInstance*) { return true; }) == nullptr;
}

bool CInstance_PlaceFree(CInstance* self, float x, float y)
{
    if (!g_RoomLink.exists) return true;
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return true;
    }
    // Solid instances always take part in collisions, so the trees hold them
    // without a query having to ask for all.
    Collision_ProcessDirty();
    return PlaceWalk(self, x, y, COMMAND_TARGET_ALL, nullptr, Candidates::Trees, [](CInstance* instance) {
               return (instance->m_Instflags & INSTANCE_SOLID) != 0;
           }) == nullptr;
}

// ---- Movement.

void CInstance_MoveContact(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return;
    }
    const PixelSteps step = PixelStepsAlong(direction, maxDistance);
    if (!PlaceClear(self, self->i_x, self->i_y, all)) return;
    for (int32_t i = 0; i < step.count; ++i) {
        const float nx = self->i_x + step.dx;
        const float ny = self->i_y + step.dy;
        if (!PlaceClear(self, nx, ny, all)) break;
        self->SetPosition(nx, ny);
    }
}

void CInstance_MoveOutside(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return;
    }
    const PixelSteps step = PixelStepsAlong(direction, maxDistance);
    if (PlaceClear(self, self->i_x, self->i_y, all)) return;
    for (int32_t i = 0; i < step.count; ++i) {
        self->SetPosition(self->i_x + step.dx, self->i_y + step.dy);
        if (PlaceClear(self, self->i_x, self->i_y, all)) break;
    }
}

void CInstance_MoveBounce(CInstance* self, bool advanced, bool all)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return;
    }
    bool collided = false;
    if (!PlaceClear(self, self->i_x, self->i_y, all)) {
        self->SetPosition(self->i_xprevious, self->i_yprevious);
        collided = true;
    }
    const float x = self->i_x;
    const float y = self->i_y;
    if (!advanced) {
        const float hs = self->i_hspeed;
        const float vs = self->i_vspeed;
        const bool horizontalFree = PlaceClear(self, x + hs, y, all);
        const bool verticalFree = PlaceClear(self, x, y + vs, all);
        const bool diagonalFree = PlaceClear(self, x + hs, y + vs, all);
        if (!horizontalFree) {
            self->SetHSpeed(-hs);
            if (!verticalFree) self->SetVSpeed(-vs);
        } else if (verticalFree && !diagonalFree) {
            self->SetHSpeed(-hs);
            self->SetVSpeed(-vs);
        } else if (!verticalFree) {
            self->SetVSpeed(-vs);
        }
        return;
    }
    const float speed = self->i_speed;
    const float d = std::nearbyint(self->i_direction / 10.0f) * 10.0f;
    auto freeAt = [&](float angle) {
        const double radians = double(angle) * kPi / 180.0;
        return PlaceClear(self, x + speed * float(std::cos(radians)), y - speed * float(std::sin(radians)), all);
    };
    float lower = d;
    for (int32_t i = 1; i <= 35; ++i) {
        lower = d - 10.0f * float(i);
        if (freeAt(lower)) break;
        collided = true;
    }
    float higher = d;
    bool higherRanOut = true;
    for (int32_t i = 1; i <= 35; ++i) {
        higher = d + 10.0f * float(i);
        if (freeAt(higher)) {
            higherRanOut = false;
            break;
        }
        collided = true;
    }
    if (higherRanOut || collided) self->SetDirection(lower + higher + 180.0f - d);
}

void CInstance_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return;
    }
    self->SetHSpeed(x - self->i_x);
    self->SetVSpeed(y - self->i_y);
    self->SetSpeed(speed);
}

void CInstance_MoveSnap(CInstance* self, float hstep, float vstep)
{
    if (!IsInstance(self)) {
        RuntimeError("current self is not an instance");
        return;
    }
    float x = self->i_x;
    float y = self->i_y;
    if (hstep > 0.0f) x = std::nearbyint(x / hstep) * hstep;
    if (vstep > 0.0f) y = std::nearbyint(y / vstep) * vstep;
    self->SetPosition(x, y);
}
