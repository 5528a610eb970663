// The per-event object lists the frame update walks, and the set of object
// pairs linked by Collision events that physics consults.
#include <unordered_set>

#include "Files/Debug/DebugConsole.h"
#include "Files/Object/Object.h"
#include "Files/Support/Timing.h"

namespace {

EventObjectList g_EventLists[EVENT_TYPE_COUNT][EVENT_NUMBER_COUNT];
std::unordered_set<uint64_t> g_CollisionPairs;

void List_Append(EventObjectList& list, int32_t index)
{
    if (list.count == list.capacity) {
        int32_t capacity = list.capacity + 5;
        auto* grown = new int32_t[size_t(capacity)];
        for (int32_t i = 0; i < list.count; ++i) grown[i] = list.indices[i];
        delete[] list.indices;
        list.indices = grown;
        list.capacity = capacity;
    }
    list.indices[list.count++] = index;
}

void FillRow(int32_t type, int32_t lastNumber)
{
    for (EventObjectList& list : g_EventLists[type]) list.count = 0;
    for (int32_t number = 0; number <= lastNumber; ++number) {
        for (int32_t index = 0; index < Object_Count(); ++index) {
            CObject* object = Object_Get(index);
            if (object == nullptr) continue;
            CEvent* event = object->GetEvent(type, number);
            // An alarm counts without code: it still has to count down.
            if (event != nullptr && (event->code != nullptr || type == EVENT_ALARM))
                List_Append(g_EventLists[type][number], index);
        }
    }
}

uint64_t PairKey(int32_t a, int32_t b)
{
    int32_t larger = a > b ? a : b;
    int32_t smaller = a > b ? b : a;
    return (uint64_t(uint32_t(larger)) << 32) | uint32_t(smaller);
}

}  // namespace

void EventObjectLists_Build(uint64_t headerFeatures)
{
    FillRow(EVENT_CREATE, 0);
    FillRow(EVENT_DESTROY, 0);
    FillRow(EVENT_PRECREATE, 0);
    FillRow(EVENT_ALARM, 12);
    FillRow(EVENT_STEP, 16);
    for (int32_t type : {EVENT_KEYBOARD, EVENT_MOUSE, EVENT_OTHER, EVENT_KEYPRESS, EVENT_KEYRELEASE, EVENT_GESTURE})
        FillRow(type, 128);
    FillRow(EVENT_DRAW, 77);
    CreateColPairs(headerFeatures);
}

void CreateColPairs(uint64_t headerFeatures)
{
    int64_t start = Timing_NowMicros();
    bool anyPhysics = false;
    Object_ForEach([&](CObject* object) { anyPhysics = anyPhysics || object->usesPhysics; });
    bool wantPairs = Object_AnyManaged() || anyPhysics || ((headerFeatures >> 57) & 1) != 0;
    int32_t owners = 0;
    for (int32_t index = 0; index < Object_Count(); ++index) {
        CObject* object = Object_Get(index);
        if (object == nullptr) continue;
        bool owns = false;
        for (int32_t i = 0; i < object->events.Capacity(); ++i) {
            const auto& entry = object->events.At(i);
            if (entry.hash == 0 || int32_t(entry.key >> 32) != EVENT_COLLISION) continue;
            owns = true;
            object->flags |= OBJECT_IN_COLLISION_EVENTS;
            int32_t otherIndex = int32_t(uint32_t(entry.key));
            CObject* other = Object_Get(otherIndex);
            if (other == nullptr) continue;
            other->flags |= OBJECT_IN_COLLISION_EVENTS;
            if (wantPairs) g_CollisionPairs.insert(PairKey(index, otherIndex));
        }
        if (owns && wantPairs) ++owners;
    }
    int64_t elapsed = Timing_NowMicros() - start;
    g_DebugConsole.Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final size %d\n",
        double(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), Object_Count(), 0, owners, 0,
        int32_t(g_CollisionPairs.size()));
}

void EventObjectLists_Free()
{
    for (auto& row : g_EventLists) {
        for (EventObjectList& list : row) {
            delete[] list.indices;
            list = EventObjectList{};
        }
    }
    g_CollisionPairs.clear();
}

const EventObjectList* EventObjectList_Get(int32_t type, int32_t number)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0 || number >= EVENT_NUMBER_COUNT) return nullptr;
    return &g_EventLists[type][number];
}

bool CollisionPairs_Contains(int32_t a, int32_t b) { return g_CollisionPairs.count(PairKey(a, b)) != 0; }
int32_t CollisionPairs_Count() { return int32_t(g_CollisionPairs.size()); }
