#include "Files/Code/ObjectContainer.h"

#include "Files/Code/Collector.h"
#include "Files/Code/SlotMap.h"
#include "Files/Run/RunnerState.h"

namespace {
GCObjectContainer* g_rootContainer = nullptr;
constexpr int32_t kContainerBuckets = 8;
}  // namespace

GCObjectContainer::GCObjectContainer()
    : VQObjectBase(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND), m_map(ObjectPtrMap_Create(kContainerBuckets))
{
    Register();
    m_kind = OBJECT_KIND_CONTAINER;
}

GCRootProxy::GCRootProxy() : VQObjectBase(0, OBJECT_DEFAULT_SLOT_KIND)
{
    Register();
    m_kind = OBJECT_KIND_CONTAINER;
    GC_AddToRootContainer(this);
}

void GCRootProxy::Free(bool keepMap)
{
    (void)keepMap;
    FreeSlots(false, nullptr);
    delete this;
}

void GCRootProxy::FreeDeferred(bool keepMap, GCDeferralList* deferrals)
{
    (void)keepMap;
    FreeSlots(false, deferrals);
    delete this;
}

GCObjectContainer::~GCObjectContainer()
{
    if (this == g_rootContainer) g_rootContainer = nullptr;
    ObjectPtrMap_Free(m_map);
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < m_map->capacity; ++i)
        if (m_map->buckets[i].hash != 0) GC_QueueMark(m_map->buckets[i].key, false, this);
    return true;
}

void GCObjectContainer::Free(bool keepMap)
{
    (void)keepMap;
    delete this;
}

void GCObjectContainer::FreeDeferred(bool keepMap, GCDeferralList* deferrals)
{
    (void)keepMap;
    (void)deferrals;
    delete this;
}

void GCObjectContainer::Add(VQObjectBase* object)
{
    if (object == nullptr) return;
    m_map->Insert(object, object);
    GC_WriteBarrier(this, object);
}

bool GCObjectContainer::Remove(VQObjectBase* object) { return object != nullptr && m_map->Remove(object); }

bool GCObjectContainer::Contains(VQObjectBase* object) const { return m_map->Contains(object); }

GCObjectContainer* GC_CreateRootContainer(VQObjectBase* globalObject)
{
    auto* container = new GCObjectContainer();
    g_rootContainer = container;
    if (globalObject != nullptr) globalObject->SetPropertyObject("@@ObjectContainer@@", container, 0);
    return container;
}

GCObjectContainer* GC_RootContainer() { return g_rootContainer; }

void GC_DropRootContainer() { g_rootContainer = nullptr; }

void GC_AddToRootContainer(VQObjectBase* object)
{
    if (g_rootContainer != nullptr) g_rootContainer->Add(object);
}

void GC_RemoveFromRootContainer(VQObjectBase* object)
{
    // An instance's physics body goes with it once instances have one.
    ObjectPtrMap* map = g_rootContainer != nullptr ? g_rootContainer->m_map : nullptr;
    if (map == nullptr || !g_rootContainer->Remove(object)) return;
    if (map->count * 4 >= map->capacity) return;
    int32_t wanted = int32_t(double(map->count) * 1.6666666);
    int32_t capacity = 8;
    while (capacity < wanted) capacity *= 2;
    if (capacity < map->capacity) map->Rehash(capacity);
}

void GC_RootIfCollecting(VQObjectBase* object)
{
    if (GC_IsEnabled()) GC_AddToRootContainer(object);
}

void GC_ReleaseOrDelete(VQObjectBase* object)
{
    if (object == nullptr) return;
    if (GC_IsEnabled()) GC_RemoveFromRootContainer(object);
    else delete object;
}
