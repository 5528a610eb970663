#include "Files/Support/DS_List.h"

#include <cstring>

#include "Files/Code/Operators.h"
#include "Files/Code/ScriptError.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Proxy.h"
#include "Files/Support/DS_Random.h"
#include "Files/Support/DS_Sort.h"
#include "Platform/MemoryManager.h"

namespace {

// A value to store that may live inside the list's own storage, which growth
// moves and stores overwrite: such a value is held by an owned copy for the
// duration of the operation.
class StoreSource {
public:
    StoreSource(const RValue* value, const CDS_List* list)
    {
        const RValue* begin = list->m_items;
        m_inside = begin != nullptr && value >= begin && value < begin + list->m_capacity;
        if (m_inside) {
            RValue_CopyConstruct(&m_copy, value);
            m_value = &m_copy;
        } else {
            m_value = value;
        }
    }
    ~StoreSource()
    {
        if (m_inside) RValue_ReleaseIfRef(&m_copy);
    }
    StoreSource(const StoreSource&) = delete;
    StoreSource& operator=(const StoreSource&) = delete;
    const RValue* get() const { return m_value; }

private:
    RValue m_copy;
    const RValue* m_value;
    bool m_inside;
};

void SetRealZero(RValue* slot)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

}  // namespace

CDS_List::~CDS_List()
{
    m_busy = true;
    Clear();
    MemoryManager_Free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    DS_ReleaseProxy(&m_proxy);
}

bool CDS_List::GrowTo(int64_t capacity)
{
    // The memory manager zero-fills the new tail: every new slot reads as 0.
    if (!DS_ResizeSlots(&m_items, capacity)) return false;
    m_capacity = int32_t(capacity);
    return true;
}

void CDS_List::Add(const RValue* value)
{
    StoreSource source(value, this);
    if (m_count >= m_capacity) {
        int32_t step = m_capacity >> 3;
        if (!GrowTo(int64_t(m_count) + (step > 16 ? step : 16))) return;
    }
    DS_EnsureProxy(&m_proxy, DS_KIND_LIST, this, source.get());
    DS_StoreFresh(m_proxy, &m_items[m_count], source.get());
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_count) return;
    StoreSource source(value, this);
    if (m_count >= m_capacity && !GrowTo(int64_t(m_count) + 16)) return;
    std::memmove(static_cast<void*>(&m_items[index + 1]), &m_items[index], sizeof(RValue) * size_t(m_count - index));
    DS_EnsureProxy(&m_proxy, DS_KIND_LIST, this, source.get());
    DS_StoreFresh(m_proxy, &m_items[index], source.get());
    ++m_count;
}

void CDS_List::Set(int32_t index, const RValue* value, RValue* out)
{
    if (index < 0) {
        RuntimeError("DS_LIST index is negative (%d)\n", index);
        return;
    }
    StoreSource source(value, this);
    int64_t count = index >= m_count ? int64_t(index) + 1 : m_count;
    if (count >= m_capacity && !GrowTo(count + 16)) return;
    m_count = int32_t(count);
    if (out != nullptr) RValue_Assign(out, &m_items[index]);
    DS_EnsureProxy(&m_proxy, DS_KIND_LIST, this, source.get());
    DS_StoreOver(m_proxy, &m_items[index], source.get());
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index < 0 || index >= m_count) {
        RuntimeError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
        return;
    }
    DS_EnsureProxy(&m_proxy, DS_KIND_LIST, this, value);
    DS_StoreOver(m_proxy, &m_items[index], value);
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count) return;
    DS_ReleaseSlot(&m_items[index]);
    std::memmove(static_cast<void*>(&m_items[index]), &m_items[index + 1], sizeof(RValue) * size_t(m_count - index - 1));
    --m_count;
    SetRealZero(&m_items[m_count]);
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_items[i], value, DsPrecision, COMPARE_EQUALITY) == 0) return i;
    return -1;
}

void CDS_List::Clear()
{
    DsLock lock;
    bool wasBusy = m_busy;
    m_busy = true;
    for (int32_t i = 0; i < m_count; ++i) {
        RValue* slot = &m_items[i];
        if ((slot->kind & (DS_MARK_MAP | DS_MARK_LIST)) != 0) DS_CascadeMarked(slot);
        slot->kind &= ~DS_MARK_BITS;
        DS_ReleaseSlot(slot);
    }
    if (m_items != nullptr) std::memset(static_cast<void*>(m_items), 0, sizeof(RValue) * size_t(m_capacity));
    m_count = 0;
    DS_ReleaseProxy(&m_proxy);
    m_busy = wasBusy;
}

void CDS_List::Copy(const CDS_List* source)
{
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    for (int32_t i = 0; i < m_count; ++i) DS_ReleaseSlot(&m_items[i]);
    m_count = 0;
    if (!DS_ResizeSlots(&m_items, source->m_capacity)) return;
    m_capacity = source->m_capacity;
    m_count = source->m_count;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_LIST, this);
    // Every slot, so the tail keeps reading as 0 and marks travel with values.
    for (int32_t i = 0; i < m_capacity; ++i) DS_StoreFresh(m_proxy, &m_items[i], &source->m_items[i]);
}

void CDS_List::Sort(bool ascending)
{
    int32_t sign = ascending ? 1 : -1;
    DS_MergeSort(m_items, m_count, [sign](const RValue& a, const RValue& b) {
        return RValue_Compare(&a, &b, DsPrecision, COMPARE_EQUALITY) * sign < 0;
    });
}

void CDS_List::Shuffle()
{
    if (m_count <= 0) return;
    int64_t swaps = int64_t(m_count) * 8;
    for (int64_t i = 0; i < swaps; ++i) {
        uint32_t a = DS_RandomIntBelow(m_count);
        uint32_t b = DS_RandomIntBelow(m_count);
        RValue held = m_items[a];
        m_items[a] = m_items[b];
        m_items[b] = held;
    }
}

void CDS_List::MarkValues(VQObjectBase* owner) const
{
    for (int32_t i = 0; i < m_count; ++i) GC_QueueMarkValue(&m_items[i], owner);
}
