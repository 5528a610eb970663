#include "Files/Object/InstanceDestroy.h"

#include "Files/Code/ScriptError.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"

int32_t ManagedReadOnlyCount = 0;
bool g_RollbackActive = false;
int64_t g_RollbackCurrentFrame = 0;
int32_t g_DeferredDestroyCount = 0;

bool Rollback_IsActive() { return g_RollbackActive; }
int64_t Rollback_GetCurrentFrame() { return g_RollbackCurrentFrame; }

namespace {

void MarkForSweep(CInstance* instance)
{
    instance->m_Instflags |= INSTANCE_DELETED;
    ++g_RoomLink.markedCount;
}

}  // namespace

void CInstance_Destroy(CInstance* instance)
{
    if (instance == nullptr) {
        RuntimeError("not an instance");
        return;
    }
    if ((instance->m_Instflags & INSTANCE_DESTROYING) != 0) return;
    instance->m_Instflags |= INSTANCE_DESTROYING;
    PerformEventSafe(instance, instance, EVENT_DESTROY, 0);
    PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
    MarkForSweep(instance);
    if ((instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) g_InstanceListsChanged = true;
    else g_InstanceListsChangedForDraw = true;
}

void DestroyInstances(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent, bool deferred)
{
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* instance = it.Next(); instance != nullptr; it.Advance(), instance = it.Next()) {
        if (instance->object != nullptr && (instance->object->flags & OBJECT_MANAGED) != 0 && ManagedReadOnlyCount != 0)
            RuntimeError(
                "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
        if ((instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DEACTIVATED)) != 0) continue;
        if (!deferred && (instance->m_Instflags & INSTANCE_MANAGED) != 0 && Rollback_IsActive()) {
            if ((instance->m_Instflags & INSTANCE_DESTROY_DEFERRED) == 0) {
                instance->m_Instflags |= INSTANCE_DESTROY_DEFERRED;
                ++g_DeferredDestroyCount;
                instance->destroyFrame = Rollback_GetCurrentFrame();
                if (runDestroyEvent) instance->m_Instflags |= INSTANCE_DEFERRED_RUNS_DESTROY;
                else instance->m_Instflags &= ~INSTANCE_DEFERRED_RUNS_DESTROY;
            }
            continue;
        }
        if (runDestroyEvent) {
            CInstance_Destroy(instance);
            continue;
        }
        PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
        MarkForSweep(instance);
    }
}

namespace {

// Takes the marked instances out of one room list; returns them chained
// through next.
CInstance* TakeMarked(CInstance*& head)
{
    CInstance* taken = nullptr;
    CInstance** link = &head;
    while (*link != nullptr) {
        CInstance* instance = *link;
        if ((instance->m_Instflags & INSTANCE_DELETED) == 0) {
            link = &instance->next;
            continue;
        }
        *link = instance->next;
        if (instance->next != nullptr) instance->next->prev = instance->prev;
        instance->prev = nullptr;
        instance->next = taken;
        taken = instance;
    }
    return taken;
}

void Release(CInstance* instance)
{
    if (instance->object != nullptr) CObject::RemoveInstance(instance->object, instance);
    if (instance->previousObject != nullptr) CObject::RemoveInstance(instance->previousObject, instance);
    instance->object = nullptr;
    instance->previousObject = nullptr;
    CInstance_RemoveFromIdMap(instance);
    instance->next = nullptr;
    instance->FreeObject(false);
}

}  // namespace

void Instances_RemoveDestroyed()
{
    if (g_RoomLink.exists && g_RoomLink.room != nullptr && g_RoomLink.sweepRoom != nullptr) {
        g_RoomLink.sweepRoom(g_RoomLink.room);
        return;
    }
    if (!g_RoomLink.exists || g_RoomLink.markedCount == 0) return;
    // Both lists are taken apart first so that nothing walks a list while an
    // instance of it is being freed.
    CInstance* active = TakeMarked(g_RoomLink.activeHead);
    CInstance* deactivated = TakeMarked(g_RoomLink.deactivatedHead);
    for (CInstance* list : {active, deactivated}) {
        while (list != nullptr) {
            CInstance* next = list->next;
            Release(list);
            list = next;
        }
    }
    g_RoomLink.markedCount = 0;
}
