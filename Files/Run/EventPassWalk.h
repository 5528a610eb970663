#pragma once
// The walk every per-step event pass makes: a pass value taken from the
// instance pass counter, then every instance, not skipped and not made during
// the pass, of every object on an event's object list.
#include <cstdint>

#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceWalkAhead.h"
#include "Files/Object/Object.h"

// Takes a pass value: the counter's value, which then rises by one.
inline int64_t TakePassValue() { return g_InstancePassCounter++; }

inline bool TakesPart(const CInstance* instance, int64_t pass, uint32_t skipMask)
{
    return (instance->m_Instflags & skipMask) == 0 && instance->passStamp <= pass;
}

// A pass raised every step may bring its own walk ahead (for the list nodes
// and for the instances).
struct PassWalkAhead {
    InstanceWalkAhead nodes{sizeof(InstanceListNode)};
    InstanceWalkAhead instances{kInstanceFirstLineBytes};
};

// The walk of a pass over every object on the event's object list, object by
// object and each object's instances head to tail, the next instance taken
// before the current one is visited. perObject(objectIndex, object) is asked
// once per object for what to call on each of its instances that takes part.
template <typename PerObject>
void WalkPass(int32_t type, int32_t number, int64_t pass, uint32_t skipMask, PassWalkAhead* ahead,
              PerObject&& perObject)
{
    const EventObjectList* list = EventObjectList_Get(type, number);
    if (list == nullptr) return;
    if (ahead != nullptr) {
        ahead->nodes.Begin();
        ahead->instances.Begin();
    }
    for (int32_t i = 0; i < list->count; ++i) {
        const int32_t objectIndex = list->indices[i];
        CObject* object = Object_Get(objectIndex);
        if (object == nullptr) continue;
        auto visit = perObject(objectIndex, object);
        for (InstanceListNode* node = object->instances.head; node != nullptr;) {
            InstanceListNode* next = node->next;
            CInstance* instance = node->instance;
            if (ahead != nullptr) {
                ahead->nodes.Visit(node);
                ahead->instances.Visit(Instance_HotBlock(instance));
            }
            if (TakesPart(instance, pass, skipMask)) visit(instance);
            node = next;
        }
    }
    if (ahead != nullptr) {
        ahead->nodes.End();
        ahead->instances.End();
    }
}

// Calls fn on every instance, not skipped, of every object on the event's
// object list, in the pass's order.
template <typename Fn>
void ForEachInPass(int32_t type, int32_t number, int64_t pass, uint32_t skipMask, Fn&& fn)
{
    WalkPass(type, number, pass, skipMask, nullptr, [&fn](int32_t, CObject*) {
        return [&fn](CInstance* instance) { fn(instance); };
    });
}

// The event on every instance of every object that has it, self and other
// being the instance. The object's event is found once per object: the
// instances of an object's list are normally of that object (one whose
// object changed during the pass finds its own).
inline void RaiseOnEvery(int32_t type, int32_t number, uint32_t skipMask = INSTANCE_GONE,
                         PassWalkAhead* ahead = nullptr)
{
    const int64_t pass = TakePassValue();
    WalkPass(type, number, pass, skipMask, ahead, [type, number](int32_t objectIndex, CObject* object) {
        CEvent* event = object->GetEvent(type, number);
        return [=](CInstance* instance) {
            if (instance->i_objectindex == objectIndex) PerformFoundEventSafe(instance, event, type, number);
            else PerformEventSafe(instance, instance, type, number);
        };
    });
}
