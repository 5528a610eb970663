#include "Files/Support/DS_Priority.h"

#include "Files/Code/Operators.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Proxy.h"

namespace {

bool Equal(const RValue* a, const RValue* b) { return RValue_Compare(a, b, DsPrecision, COMPARE_EQUALITY) == 0; }

void SetRealZero(RValue* slot)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

}  // namespace

CDS_Priority::~CDS_Priority()
{
    Clear();
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    RValue heldValue, heldPriority;
    // Either may live in the storage the resize moves.
    RValue_CopyConstruct(&heldValue, value);
    RValue_CopyConstruct(&heldPriority, priority);
    bool room = true;
    if (m_count >= m_valueCapacity) {
        int64_t capacity = int64_t(m_count) + 16;
        room = DS_ResizeSlots(&m_values, capacity);
        if (room) m_valueCapacity = int32_t(capacity);
        room = room && DS_ResizeSlots(&m_priorities, capacity);
        if (room) m_priorityCapacity = int32_t(capacity);
    }
    if (room) {
        DS_EnsureProxy(&m_proxy, DS_KIND_PRIORITY, this, &heldValue, &heldPriority);
        DS_StoreFresh(m_proxy, &m_values[m_count], &heldValue);
        DS_StoreFresh(m_proxy, &m_priorities[m_count], &heldPriority);
        ++m_count;
    }
    RValue_ReleaseIfRef(&heldValue);
    RValue_ReleaseIfRef(&heldPriority);
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (Equal(&m_values[i], value)) return i;
    return -1;
}

int32_t CDS_Priority::FindExtreme(bool maximum) const
{
    if (m_count <= 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int32_t order = RValue_Compare(&m_priorities[i], &m_priorities[best], DsPrecision, COMPARE_EQUALITY);
        // For the minimum the not-comparable answer counts as "before".
        if (maximum ? order > 0 : order < 0) best = i;
    }
    return best;
}

void CDS_Priority::RemoveAt(int32_t position)
{
    DS_ReleaseSlot(&m_values[position]);
    DS_ReleaseSlot(&m_priorities[position]);
    int32_t last = m_count - 1;
    if (position != last) {
        m_values[position] = m_values[last];
        m_priorities[position] = m_priorities[last];
    }
    // The vacated last slots hold nothing, so a copy or clear of every slot
    // never meets a value twice.
    SetRealZero(&m_values[last]);
    SetRealZero(&m_priorities[last]);
    m_count = last;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    int32_t position = FindValue(value);
    if (position < 0) return;
    DS_EnsureProxy(&m_proxy, DS_KIND_PRIORITY, this, priority);
    DS_StoreOver(m_proxy, &m_priorities[position], priority);
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    int32_t position = FindValue(value);
    if (position >= 0) RemoveAt(position);
}

static void TakeExtreme(CDS_Priority* queue, int32_t position, RValue* out)
{
    RValue_SetReal(out, 0.0);
    if (position < 0) return;
    RValue_Assign(out, &queue->m_values[position]);
}

void CDS_Priority::DeleteMax(RValue* out)
{
    int32_t position = FindExtreme(true);
    TakeExtreme(this, position, out);
    if (position >= 0) RemoveAt(position);
}

void CDS_Priority::DeleteMin(RValue* out)
{
    int32_t position = FindExtreme(false);
    TakeExtreme(this, position, out);
    if (position >= 0) RemoveAt(position);
}

RValue* CDS_Priority::FindMax() const
{
    int32_t position = FindExtreme(true);
    return position >= 0 ? &m_values[position] : nullptr;
}

RValue* CDS_Priority::FindMin() const
{
    int32_t position = FindExtreme(false);
    return position >= 0 ? &m_values[position] : nullptr;
}

RValue* CDS_Priority::FindPriority(const RValue* value) const
{
    int32_t position = FindValue(value);
    return position >= 0 ? &m_priorities[position] : nullptr;
}

void CDS_Priority::Clear()
{
    m_count = 0;
    for (int32_t i = 0; i < m_valueCapacity; ++i) DS_ReleaseSlot(&m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) DS_ReleaseSlot(&m_priorities[i]);
    DS_ResizeSlots(&m_values, 0);
    DS_ResizeSlots(&m_priorities, 0);
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_PRIORITY, this);
    for (int32_t i = 0; i < m_valueCapacity; ++i) DS_ReleaseSlot(&m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) DS_ReleaseSlot(&m_priorities[i]);
    m_count = 0;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
    if (!DS_ResizeSlots(&m_values, source->m_valueCapacity)) return;
    m_valueCapacity = source->m_valueCapacity;
    if (!DS_ResizeSlots(&m_priorities, source->m_priorityCapacity)) return;
    m_priorityCapacity = source->m_priorityCapacity;
    m_count = source->m_count;
    for (int32_t i = 0; i < m_valueCapacity; ++i) DS_StoreFresh(m_proxy, &m_values[i], &source->m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i)
        DS_StoreFresh(m_proxy, &m_priorities[i], &source->m_priorities[i]);
}

void CDS_Priority::MarkValues(VQObjectBase* owner) const
{
    for (int32_t i = 0; i < m_count; ++i) GC_QueueMarkValue(&m_values[i], owner);
    for (int32_t i = 0; i < m_count; ++i) GC_QueueMarkValue(&m_priorities[i], owner);
}
