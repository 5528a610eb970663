#include "Files/Room/Room_Class.h"

#include <cstring>

#include "Files/Code/ObjectContainer.h"
#include "Files/Code/String.h"
#include "Files/Object/Collision.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_LayerLoad.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

// ---- CView

void CView::ResetToDefaults()
{
    const int32_t keptSurface = surface_id;
    *this = CView();
    surface_id = keptSurface;
}

// ---- Lists

void RoomInstanceList::Append(CInstance* instance)
{
    instance->prev = tail;
    instance->next = nullptr;
    if (tail != nullptr) tail->next = instance;
    else head = instance;
    tail = instance;
    ++count;
}

void RoomInstanceList::Unlink(CInstance* instance)
{
    if (instance->prev != nullptr) instance->prev->next = instance->next;
    else head = instance->next;
    if (instance->next != nullptr) instance->next->prev = instance->prev;
    else tail = instance->prev;
    instance->next = nullptr;
    instance->prev = nullptr;
    --count;
}

bool RoomInstanceList::Contains(const CInstance* instance) const
{
    for (const CInstance* i = head; i != nullptr; i = i->next)
        if (i == instance) return true;
    return false;
}

void RoomIdList::Append(int32_t id, int32_t firstCapacity, int32_t growBy)
{
    if (count >= capacity) {
        int32_t grown = capacity == 0 ? firstCapacity : (growBy > 0 ? capacity + growBy : capacity * 2);
        if (grown <= count) grown = count + 1;
        items = static_cast<int32_t*>(
            MemoryManager_Resize(items, uint64_t(grown) * sizeof(int32_t), __FILE__, __LINE__));
        capacity = grown;
    }
    items[count++] = id;
}

void RoomIdList::RemoveSwapLast(int32_t id)
{
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != id) continue;
        items[i] = items[count - 1];
        --count;
        return;
    }
}

bool RoomIdList::Contains(int32_t id) const
{
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == id) return true;
    return false;
}

void RoomIdList::Free()
{
    MemoryManager_Free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
}

// ---- Depth

namespace {
float g_drawDepth = 0.0f;
}

float ClampDepth(float depth)
{
    if (depth < -16000.0f) return -16000.0f;
    if (depth > 16000.0f) return 16000.0f;
    return depth;
}

void SetDrawDepth(float depth) { g_drawDepth = ClampDepth(depth); }
float GetDrawDepth() { return g_drawDepth; }

// ---- CRoom

CRoom::CRoom()
{
    for (CView*& view : views) view = new CView();
    ResetToDefaults();
    layerIds.Init();
    elementIds.Init();
    instanceElements.Init();
}

CRoom::~CRoom()
{
    // A room is torn down by Clear before it is released; whatever is left
    // (a room released without Clear) still goes.
    for (CView*& view : views) {
        delete view;
        view = nullptr;
    }
    pendingCreation.Free();
    sequenceElementIds.Free();
    effectLayerIds.Free();
    ReleaseOwnBlocks();
    MemoryManager_Free(caption);
    MemoryManager_Free(creationCodeText);
    MemoryManager_Free(name);
    Physics_DestroyWorld(physics);
}

void CRoom::ReleaseOwnBlocks()
{
    // A duplicate owns its record and placements; a room made at run time
    // its record; a room to which a script added placements its block.
    const bool duplicate = ownsRecord && record != nullptr;
    if (duplicate || ownsPlacementBlock) MemoryManager_Free(placements);
    if (duplicate || ownsRuntimeRecord) MemoryManager_Free(record);
    placements = nullptr;
    record = nullptr;
    ownsPlacementBlock = 0;
    ownsRuntimeRecord = 0;
}

RoomPlacement* CRoom::Placement(int32_t index) const
{
    if (placements == nullptr || index < 0 || index >= placements->count) return nullptr;
    return placements->items[index];
}

void CRoom::ResetToDefaults()
{
    width = 640;
    height = 480;
    speed = 30;
    persistent = 0;
    enableViews = 0;
    clearViewportBackground = 0;
    clearDisplayBuffer = 0;
    // What the room owns goes with it; what it shares is only forgotten.
    MemoryManager_Free(caption);
    MemoryManager_Free(creationCodeText);
    caption = nullptr;
    creationCodeText = nullptr;
    ReleaseOwnBlocks();
    physicsWorld = 0;

    for (CView* view : views)
        if (view != nullptr) view->ResetToDefaults();

    DeleteActiveInstances();
    DeleteDeactivatedInstances();

    pendingCreation.Free();

    RoomLayers_DestroyAll(this);

    layerIds.Release();
    elementIds.Release();
    instanceElements.Release();
    lastElement = nullptr;
    sequenceElementIds.count = 0;

    // No instance is left, so no tree may keep one; every object again takes
    // part in collisions only as its own flags say.
    Collision_RebuildTrees(false);
    g_CollisionQueriedAll = false;
}

void CRoom::Clear()
{
    CRoom* previous = Room_Current();
    RoomTable_SetCurrent(this);

    // CleanUp of the instances that end with the room. Persistent instances
    // and those of UI layers live on elsewhere.
    constexpr uint32_t kOnUiLayer = 0x2000000;
    constexpr uint32_t kActiveSkip = INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT | kOnUiLayer;
    constexpr uint32_t kDeactivatedSkip = INSTANCE_DELETED | INSTANCE_PERSISTENT | kOnUiLayer;
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t skip = pass == 0 ? kActiveSkip : kDeactivatedSkip;
        for (CInstance* instance = pass == 0 ? activeInstances.head : deactivatedInstances.head; instance != nullptr;) {
            CInstance* next = instance->next;
            if ((instance->m_Instflags & skip) == 0) {
                instance->m_Instflags |= INSTANCE_DESTROYING;
                PerformEventSafe(instance, instance, EVENT_CLEANUP, 0);
            }
            instance = next;
        }
    }

    // Instances carried to the next room leave this room's lists without
    // being released.
    Room_DetachPersistentInstances(this);

    ReleaseOwnBlocks();
    MemoryManager_Free(caption);
    MemoryManager_Free(creationCodeText);
    caption = nullptr;
    creationCodeText = nullptr;

    ResetToDefaults();

    for (CView*& view : views) {
        delete view;
        view = nullptr;
    }
    Physics_DestroyWorld(physics);
    physics = nullptr;

    // Every field zero: nothing holds storage any more.
    MemoryManager_Free(name);
    name = nullptr;
    speed = width = height = 0;
    creationCode = nullptr;
    physicsGravityX = physicsGravityY = 0;
    physicsPixToMeters = 0.0f;
    activeInstances = RoomInstanceList{};
    deactivatedInstances = RoomInstanceList{};
    pendingCreation.Free();
    ownsRecord = 0;
    layers = RoomLayerList{};
    for (IntHashMap* map : {&layerIds, &elementIds, &instanceElements}) {
        map->Free();
        map->capacity = 0;
        map->mask = 0;
        map->growThreshold = 0;
        map->release = nullptr;
    }
    lastElement = nullptr;
    sequenceElementIds.Free();
    effectLayerIds.Free();

    RoomTable_SetCurrent(previous == this ? nullptr : previous);
}

void CRoom::RemoveOne(RoomInstanceList& list, CInstance* instance, bool active)
{
    RemoveInstanceFromLayer(instance);
    CInstance_RemoveFromIdMap(instance);
    if (instance->object != nullptr) CObject::RemoveInstance(instance->object, instance);
    if (instance->previousObject != nullptr) CObject::RemoveInstance(instance->previousObject, instance);
    instance->object = nullptr;
    instance->previousObject = nullptr;
    list.Unlink(instance);
    if (active) {
        for (InstanceList* pending : {&g_ActivationChangeList, &g_ObjectChangeList, &g_DepthChangeList})
            PointerList_Remove(pending, instance);
    }
    // The room's reference was the instance's root: it goes with it.
    GC_RemoveFromRootContainer(instance);
    instance->FreeObject(false);
}

void CRoom::DeleteInstances(RoomInstanceList& list, bool active)
{
    Room_AdoptLink(this);
    for (CInstance* instance = list.head; instance != nullptr;) {
        CInstance* next = instance->next;
        RemoveOne(list, instance, active);
        instance = next;
    }
    list = RoomInstanceList{};
    Room_SyncLink(this);
}

void CRoom::DeleteActiveInstances() { DeleteInstances(activeInstances, true); }
void CRoom::DeleteDeactivatedInstances() { DeleteInstances(deactivatedInstances, false); }

void CRoom::DeleteManagedInstances()
{
    Room_AdoptLink(this);
    for (CInstance* instance = activeInstances.head; instance != nullptr;) {
        CInstance* next = instance->next;
        if ((instance->m_Instflags & INSTANCE_MANAGED) != 0) {
            instance->m_Instflags &= ~INSTANCE_PERSISTENT;
            RemoveOne(activeInstances, instance, true);
        }
        instance = next;
    }
    Room_SyncLink(this);
}

void CRoom::AddSequenceElementId(int32_t id) { sequenceElementIds.Append(id, 1, 0); }
void CRoom::RemoveSequenceElementId(int32_t id) { sequenceElementIds.RemoveSwapLast(id); }

void CRoom::AddUniqueLayerId(int32_t id)
{
    if (!effectLayerIds.Contains(id)) effectLayerIds.Append(id, 1, 0);
}
void CRoom::RemoveEffectLayerId(int32_t id) { effectLayerIds.RemoveSwapLast(id); }
void CRoom::ClearEffectLayerIds() { effectLayerIds.count = 0; }

void CRoom::AddPendingCreation(int32_t instanceId, int32_t hint)
{
    pendingCreation.Append(instanceId, hint > 0 ? hint : 256, 256);
}
