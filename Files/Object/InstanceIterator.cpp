#include "Files/Object/InstanceIterator.h"

#include "Files/Code/FunctionTypes.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Variable/GlobalObject.h"

bool Instance_BelongsTo(CInstance* instance, int32_t objectIndex)
{
    if (instance == nullptr || instance->object == nullptr) return false;
    return instance->object->index == objectIndex || Object_IsDescendantOf(instance->object, objectIndex);
}

void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool includeDeactivated)
{
    *it = InstanceIterator{};
    it->target = target;
    it->includeDeactivated = includeDeactivated;
    switch (target) {
    case -1: it->single = self; return;
    case -2: it->single = other; return;
    case -5: it->single = AsInstance(g_GlobalObject); return;
    case -3:
        if (g_RoomLink.exists) {
            it->allCursor = g_RoomLink.activeHead;
            it->state = -2;
        }
        return;
    default: break;
    }
    if (target >= 100000) {
        it->single = CInstance_FindById(target);
        return;
    }
    if (target < 0) return;  // noone and unknown specials name nothing
    it->object = Object_Get(target);
    if (it->object == nullptr) return;  // state -1 with no single instance: empty
    it->state = 0;
    it->objectCursor = it->object->instancesRecursive.head;
    if (it->objectCursor == nullptr || it->objectCursor->instance == nullptr) it->state = 1;
}

CInstance* InstanceIterator::Next()
{
    switch (state) {
    case -1: return single;
    case -2: return allCursor;
    case 0: return objectCursor != nullptr ? objectCursor->instance : nullptr;
    default: break;
    }
    if (state == 1) {
        for (; position < g_ObjectChangeList.count; ++position)
            if (Instance_BelongsTo(g_ObjectChangeList.items[position], target))
                return g_ObjectChangeList.items[position];
        state = 2;
        position = 0;
    }
    if (state == 2) {
        for (; position < g_ActivationChangeList.count; ++position) {
            CInstance* instance = g_ActivationChangeList.items[position];
            if (Instance_BelongsTo(instance, target) && (instance->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) != 0)
                return instance;
        }
        if (!includeDeactivated || !g_RoomLink.exists) {
            state = 4;  // over
            return nullptr;
        }
        state = 3;
        deactivatedCursor = g_RoomLink.deactivatedHead;
    }
    if (state == 3) {
        while (deactivatedCursor != nullptr && !Instance_BelongsTo(deactivatedCursor, target))
            deactivatedCursor = deactivatedCursor->next;
        return deactivatedCursor;
    }
    return nullptr;
}

void InstanceIterator::Advance()
{
    switch (state) {
    case -1: single = nullptr; break;
    case -2:
        if (allCursor != nullptr) allCursor = allCursor->next;
        break;
    case 0:
        objectCursor = objectCursor != nullptr ? objectCursor->next : nullptr;
        if (objectCursor == nullptr || objectCursor->instance == nullptr) {
            state = 1;
            position = 0;
        }
        break;
    case 1:
    case 2: {
        int32_t count = state == 1 ? g_ObjectChangeList.count : g_ActivationChangeList.count;
        if (position < count) ++position;
        else {
            ++state;
            position = 0;
        }
        break;
    }
    case 3:
        if (deactivatedCursor != nullptr) deactivatedCursor = deactivatedCursor->next;
        break;
    default: break;
    }
}
