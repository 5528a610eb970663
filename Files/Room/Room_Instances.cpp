#include "Files/Room/Room_Instances.h"

#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceDestroy.h"
#include "Files/Object/Object.h"
#include "Files/Object/RoomLink.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/GameHeader.h"

RoomInstanceHooks RoomInstanceHooks_Defaults()
{
    RoomInstanceHooks hooks{};
    hooks.dropCollisionTrees = [] { Collision_DestroyTrees(); };
    hooks.rebuildCollisionTrees = [] { Collision_RebuildTrees(false); };
    hooks.removeFromCollisionTree = [](CInstance* instance) { instance->RemoveFromCollisionTree(); };
    hooks.carryOverHasId = nullptr;
    return hooks;
}

RoomInstanceHooks g_RoomInstanceHooks = RoomInstanceHooks_Defaults();

const char* Rollback_LastStatusText() { return "No error"; }

void InstanceIdMap_Add(CInstance* instance) { CInstance_AddToIdMap(instance); }
void InstanceIdMap_Remove(CInstance* instance) { CInstance_RemoveFromIdMap(instance); }

namespace {

// The room's lists are the truth; the instance layer's view follows them.
// When the view's heads moved (a walk that left the room's code), the room
// takes the lists back first.
void TakeBackLists(CRoom* room)
{
    if (room != Room_Current()) return;
    if (g_RoomLink.activeHead != room->activeInstances.head ||
        g_RoomLink.deactivatedHead != room->deactivatedInstances.head)
        Room_AdoptLink(room);
}

int32_t NewInstanceId()
{
    g_GameHeader.lastInstanceId = uint32_t(g_GameHeader.lastInstanceId + 1u);
    return int32_t(g_GameHeader.lastInstanceId);
}

// An object that takes no part in collisions itself but inherits from one
// that does is made to take part in collision queries.
void InheritCollisionRelevance(CObject* object)
{
    constexpr uint32_t kRelevant = OBJECT_IN_COLLISION_EVENTS | OBJECT_IN_COLLISION_QUERIES;
    if (object == nullptr || (object->flags & kRelevant) != 0) return;
    int32_t guard = 0;
    for (CObject* ancestor = object->parent; ancestor != nullptr && guard < 100000;
         ancestor = ancestor->parent, ++guard) {
        if ((ancestor->flags & kRelevant) != 0) {
            object->flags |= OBJECT_IN_COLLISION_QUERIES;
            return;
        }
    }
}

void RefreshCollision(CInstance* instance)
{
    instance->m_Instflags |= INSTANCE_BBOX_DIRTY;
    instance->MarkCollisionDirty();
}

// Linking shared by creation and CRoom_AddInstance; `layer` null: chosen
// from the instance's layer id or depth.
void Link(CRoom* room, CInstance* instance, CLayer* layer)
{
    TakeBackLists(room);
    GC_AddToRootContainer(instance);
    room->activeInstances.Append(instance);
    instance->m_Instflags &= ~INSTANCE_IN_DEACTIVATED_LIST;
    InstanceIdMap_Add(instance);
    if (layer != nullptr) CRoom_AddInstanceToGivenLayer(room, layer, instance, 0);
    else CRoom_AddInstanceToLayer(room, instance);
    InheritCollisionRelevance(instance->object);
    RefreshCollision(instance);
    Room_SyncLink(room);
}

// Creation up to the link: a new id, the managed check, the instance in its
// object's lists.
CInstance* Make(float x, float y, int32_t objectIndex, bool managedCheck)
{
    const int32_t id = NewInstanceId();
    if (managedCheck && ManagedReadOnlyCount > 0) {
        // Checked before the instance exists, so that an error that ends the
        // script leaves no half-made instance behind.
        const CObject* object = Object_Get(objectIndex == -1 ? 0 : objectIndex);
        if (object != nullptr && (object->flags & OBJECT_MANAGED) != 0)
            RuntimeError(
                "Unable to create managed object during draw or destroy event and before the rollback start "
                "event. %s",
                Rollback_LastStatusText());
    }
    return new CInstance(x, y, id, objectIndex, true);
}

void LeaveObjectLists(CInstance* instance)
{
    if (instance->object != nullptr) CObject::RemoveInstance(instance->object, instance);
    if (instance->previousObject != nullptr) CObject::RemoveInstance(instance->previousObject, instance);
}

// Releases one marked instance of `list` (the sweep's step).
void ReleaseMarked(CRoom* room, RoomInstanceList& list, CInstance* instance, bool treesDropped)
{
    PointerList_Remove(&g_DepthChangeList, instance);
    PointerList_Remove(&g_ActivationChangeList, instance);
    PointerList_Remove(&g_ObjectChangeList, instance);
    CRoom_RemoveInstanceFromLayer(room, instance);
    InstanceIdMap_Remove(instance);
    // With the trees dropped there is no entry to remove (the rebuild makes
    // them from the instances left).
    if (treesDropped) instance->m_Instflags &= ~INSTANCE_IN_COLLISION_TREE;
    else if (g_RoomInstanceHooks.removeFromCollisionTree != nullptr)
        g_RoomInstanceHooks.removeFromCollisionTree(instance);
    LeaveObjectLists(instance);
    instance->object = nullptr;
    instance->previousObject = nullptr;
    GC_RemoveFromRootContainer(instance);
    list.Unlink(instance);
    if (g_RoomLink.markedCount > 0) --g_RoomLink.markedCount;
    instance->FreeObject(false);
}

void SweepList(CRoom* room, RoomInstanceList& list, bool treesDropped)
{
    for (CInstance* instance = list.head; instance != nullptr && g_RoomLink.markedCount > 0;) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_DELETED) != 0) ReleaseMarked(room, list, instance, treesDropped);
        instance = next;
    }
}

// A room-layer element of an instance to the front or the end of its layer.
void MoveElement(CRoom* room, CInstance* instance, bool toFront)
{
    CLayerElement* element = room->instanceElements.GetAs<CLayerElement>(instance->id);
    if (element == nullptr || element->layer == nullptr || element->layer->layerType != LAYER_TYPE_ROOM) return;
    CLayer* layer = element->layer;
    layer->elements.Unlink(element);
    if (toFront) layer->elements.PushHead(element);
    else layer->elements.Append(element);
}

}  // namespace

CInstance* CRoom_CreateInstance(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex)
{
    if (room == nullptr || layer == nullptr) return nullptr;
    CInstance* instance = Make(x, y, objectIndex, true);
    instance->i_depth = float(layer->depth);
    instance->CreatePhysicsBody(room);
    Link(room, instance, layer);
    return instance;
}

CInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex)
{
    if (room == nullptr) return nullptr;
    CInstance* instance = Make(x, y, objectIndex, true);
    instance->i_depth = depth;
    instance->CreatePhysicsBody(room);
    Link(room, instance, nullptr);
    return instance;
}

CInstance* CRoom_CreateInstancePlain(CRoom* room, float x, float y, int32_t objectIndex)
{
    if (room == nullptr) return nullptr;
    CInstance* instance = Make(x, y, objectIndex, false);
    instance->CreatePhysicsBody(room);
    Link(room, instance, nullptr);
    return instance;
}

void CRoom_AddInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    Link(room, instance, nullptr);
}

namespace {

void Remove(CRoom* room, CInstance* instance, bool release, bool removeLayerElement, bool checkMembership,
            bool keepObjectLists)
{
    if (room == nullptr || instance == nullptr) return;
    TakeBackLists(room);
    const bool inDeactivated = (instance->m_Instflags & INSTANCE_IN_DEACTIVATED_LIST) != 0;
    RoomInstanceList& list = inDeactivated ? room->deactivatedInstances : room->activeInstances;
    // Whether the instance is there is known before anything changes; a
    // missing one is left exactly as it was.
    if (checkMembership && !list.Contains(instance)) return;
    if (release || removeLayerElement) CRoom_RemoveInstanceFromLayer(room, instance);
    InstanceIdMap_Remove(instance);
    if (g_RoomInstanceHooks.removeFromCollisionTree != nullptr) g_RoomInstanceHooks.removeFromCollisionTree(instance);
    if (!keepObjectLists) LeaveObjectLists(instance);
    if (release) GC_RemoveFromRootContainer(instance);
    list.Unlink(instance);
    Room_SyncLink(room);
    if (release) {
        instance->object = nullptr;
        instance->previousObject = nullptr;
        instance->FreeObject(false);
    }
}

}  // namespace

void CRoom_RemoveInstance(CRoom* room, CInstance* instance, bool release, bool removeLayerElement,
                          bool checkMembership)
{
    Remove(room, instance, release, removeLayerElement, checkMembership, false);
}

void CRoom_RemoveInstanceKeepObject(CRoom* room, CInstance* instance, bool removeLayerElement)
{
    Remove(room, instance, false, removeLayerElement, true, true);
}

void CRoom_UnlinkInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr) return;
    TakeBackLists(room);
    for (RoomInstanceList* list : {&room->deactivatedInstances, &room->activeInstances}) {
        for (CInstance* i = list->head; i != nullptr;) {
            CInstance* next = i->next;
            if (i == instance) {
                GC_RemoveFromRootContainer(instance);
                list->Unlink(instance);
            }
            i = next;
        }
    }
    Room_SyncLink(room);
}

void CRoom_RemoveDestroyedInstances(CRoom* room, bool includeCurrentFrame)
{
    if (room == nullptr) return;
    // Every walk of the lists starts from the room's own copy of them (taken
    // back only when the view's heads moved: walking 50,000 instances a frame
    // to relink an unchanged list showed in the frame's profile).
    TakeBackLists(room);

    const int64_t frameLimit = includeCurrentFrame ? Rollback_GetCurrentFrame() + 1 : Rollback_GetSyncedFrame();
    if (g_DeferredDestroyCount > 0) {
        for (CInstance* instance = room->activeInstances.head; instance != nullptr && g_DeferredDestroyCount > 0;) {
            CInstance* next = instance->next;
            if ((instance->m_Instflags & INSTANCE_DESTROY_DEFERRED) != 0 && instance->destroyFrame < frameLimit) {
                instance->m_Instflags &= ~INSTANCE_DESTROY_DEFERRED;
                if ((instance->m_Instflags & INSTANCE_DEFERRED_RUNS_DESTROY) != 0) {
                    CInstance_Destroy(instance);
                } else {
                    PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
                    instance->m_Instflags |= INSTANCE_DELETED;
                    ++g_RoomLink.markedCount;
                }
                --g_DeferredDestroyCount;
            }
            instance = next;
        }
        // Events may have changed the lists through the instance layer.
        if (room == Room_Current()) Room_AdoptLink(room);
    }

    // The trees hold the current room's instances: only its sweep may drop
    // and rebuild them.
    const bool dropTrees = g_RoomLink.markedCount > ROOM_SWEEP_REBUILD_THRESHOLD && room == Room_Current() &&
                           g_RoomInstanceHooks.dropCollisionTrees != nullptr &&
                           g_RoomInstanceHooks.rebuildCollisionTrees != nullptr;
    if (dropTrees) g_RoomInstanceHooks.dropCollisionTrees();
    if (g_RoomLink.markedCount > 0) SweepList(room, room->activeInstances, dropTrees);
    if (g_RoomLink.markedCount > 0) SweepList(room, room->deactivatedInstances, dropTrees);
    g_RoomLink.markedCount = 0;
    Room_SyncLink(room);
    if (dropTrees) g_RoomInstanceHooks.rebuildCollisionTrees();
}

void CRoom_ApplyActivationChanges(CRoom* room)
{
    if (room == nullptr) return;
    TakeBackLists(room);
    // Reactivated instances first: they follow every instance active now.
    for (CInstance* instance = room->deactivatedInstances.head; instance != nullptr;) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_DEACTIVATED) == 0) {
            room->deactivatedInstances.Unlink(instance);
            room->activeInstances.Append(instance);
            instance->m_Instflags &= ~INSTANCE_IN_DEACTIVATED_LIST;
            if (instance->object != nullptr) CObject::AddInstance(instance->object, instance);
            MoveElement(room, instance, true);
        }
        instance = next;
    }
    for (CInstance* instance = room->activeInstances.head; instance != nullptr;) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_DEACTIVATED) != 0) {
            room->activeInstances.Unlink(instance);
            room->deactivatedInstances.Append(instance);
            if (instance->object != nullptr) CObject::RemoveInstance(instance->object, instance);
            instance->m_Instflags |= INSTANCE_IN_DEACTIVATED_LIST;
            MoveElement(room, instance, false);
        }
        instance = next;
    }
    Room_SyncLink(room);
}

void CRoom_RunPersistentCleanUp(CRoom* room)
{
    if (room == nullptr) return;
    TakeBackLists(room);
    for (CInstance* instance = room->activeInstances.head; instance != nullptr;) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_PERSISTENT) != 0)
            PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
}
