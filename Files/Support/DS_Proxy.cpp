#include "Files/Support/DS_Proxy.h"

#include "Files/Code/ObjectContainer.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"

DS_GCProxy::DS_GCProxy(int32_t dsKind, void* structure) : m_dsKind(dsKind), m_structure(structure) {}

namespace {

// The container's proxy field, or null for a released proxy.
DS_GCProxy** ProxyField(int32_t dsKind, void* structure)
{
    if (structure == nullptr) return nullptr;
    switch (dsKind) {
    case DS_KIND_MAP: return &static_cast<CDS_Map*>(structure)->m_proxy;
    case DS_KIND_LIST: return &static_cast<CDS_List*>(structure)->m_proxy;
    case DS_KIND_STACK: return &static_cast<CDS_Stack*>(structure)->m_proxy;
    case DS_KIND_QUEUE: return &static_cast<CDS_Queue*>(structure)->m_proxy;
    case DS_KIND_GRID: return &static_cast<CDS_Grid*>(structure)->m_proxy;
    case DS_KIND_PRIORITY: return &static_cast<CDS_Priority*>(structure)->m_proxy;
    default: return nullptr;
    }
}

}  // namespace

DS_GCProxy::~DS_GCProxy()
{
    DS_GCProxy** field = ProxyField(m_dsKind, m_structure);
    if (field != nullptr && *field == this) *field = nullptr;
    m_dsKind = DS_KIND_RELEASED;
    m_structure = nullptr;
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    bool go = VQObjectBase::Mark(bitmap, bitCount);
    if (!go || m_structure == nullptr) return go;
    switch (m_dsKind) {
    case DS_KIND_MAP: static_cast<const CDS_Map*>(m_structure)->MarkValues(this); break;
    case DS_KIND_LIST: static_cast<const CDS_List*>(m_structure)->MarkValues(this); break;
    case DS_KIND_STACK: static_cast<const CDS_Stack*>(m_structure)->MarkValues(this); break;
    case DS_KIND_QUEUE: static_cast<const CDS_Queue*>(m_structure)->MarkValues(this); break;
    case DS_KIND_GRID: static_cast<const CDS_Grid*>(m_structure)->MarkValues(this); break;
    case DS_KIND_PRIORITY: static_cast<const CDS_Priority*>(m_structure)->MarkValues(this); break;
    default: break;
    }
    return go;
}

void DS_MakeProxy(DS_GCProxy** proxy, int32_t dsKind, void* structure)
{
    if (*proxy == nullptr) *proxy = new DS_GCProxy(dsKind, structure);
}

void DS_EnsureProxy(DS_GCProxy** proxy, int32_t dsKind, void* structure, const RValue* value, const RValue* second)
{
    if (*proxy != nullptr) return;
    if (DS_IsCollectedKind(value) || (second != nullptr && DS_IsCollectedKind(second)))
        *proxy = new DS_GCProxy(dsKind, structure);
}

void DS_ReleaseProxy(DS_GCProxy** proxy)
{
    DS_GCProxy* released = *proxy;
    if (released == nullptr) return;
    released->m_dsKind = DS_KIND_RELEASED;
    released->m_structure = nullptr;
    GC_RemoveFromRootContainer(released);
    *proxy = nullptr;
}

bool DS_ResizeSlots(RValue** items, int64_t capacity)
{
    if (capacity <= 0) {
        MemoryManager_Free(*items);
        *items = nullptr;
        return true;
    }
    // Beyond the int32 range the request is one no memory manager serves: it
    // reports the failure and keeps the old block.
    uint64_t bytes = capacity > INT32_MAX ? UINT64_MAX : uint64_t(capacity) * sizeof(RValue);
    return MemoryManager_ResizeInPlace(reinterpret_cast<void**>(items), bytes, __FILE__, __LINE__) != nullptr;
}
