#include "Files/Support/DS_Queue.h"

#include <cstring>

#include "Files/Support/DS_Proxy.h"

namespace {

// Dequeuing compacts once head passes this and half of tail.
constexpr int32_t kCompactAfter = 16;

void SetRealZero(RValue* slot)
{
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

}  // namespace

CDS_Queue::~CDS_Queue()
{
    Clear();
    DS_ResizeSlots(&m_items, 0);
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Queue::Enqueue(const RValue* value)
{
    RValue held;
    RValue_CopyConstruct(&held, value);  // the value may live in the storage the resize moves
    bool room = true;
    if (m_tail >= m_capacity) {
        room = DS_ResizeSlots(&m_items, int64_t(m_tail) + 16);
        if (room) m_capacity = m_tail + 16;
    }
    if (room) {
        DS_EnsureProxy(&m_proxy, DS_KIND_QUEUE, this, &held);
        DS_StoreFresh(m_proxy, &m_items[m_tail++], &held);
    }
    RValue_ReleaseIfRef(&held);
}

bool CDS_Queue::Dequeue(RValue* out)
{
    if (m_head == m_tail) return false;
    DS_MoveOut(&m_items[m_head], out);
    ++m_head;
    if (m_head > kCompactAfter && m_head > m_tail / 2) {
        int32_t live = m_tail - m_head;
        std::memmove(static_cast<void*>(m_items), &m_items[m_head], sizeof(RValue) * size_t(live));
        for (int32_t i = live; i < m_tail; ++i) SetRealZero(&m_items[i]);
        m_tail = live;
        m_head = 0;
    }
    return true;
}

void CDS_Queue::Clear()
{
    // Slots outside head .. tail - 1 hold no reference, so releasing every slot
    // drops exactly the live values.
    for (int32_t i = 0; i < m_capacity; ++i) DS_ReleaseSlot(&m_items[i]);
    m_head = 0;
    m_tail = 0;
    m_capacity = 0;
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    for (int32_t i = 0; i < m_capacity; ++i) DS_ReleaseSlot(&m_items[i]);
    m_head = 0;
    m_tail = 0;
    m_capacity = 0;
    if (!DS_ResizeSlots(&m_items, source->m_capacity)) return;
    m_capacity = source->m_capacity;
    m_head = source->m_head;
    m_tail = source->m_tail;
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_QUEUE, this);
    for (int32_t i = 0; i < m_capacity; ++i) DS_StoreFresh(m_proxy, &m_items[i], &source->m_items[i]);
}

void CDS_Queue::MarkValues(VQObjectBase* owner) const
{
    for (int32_t i = m_head; i < m_tail; ++i) GC_QueueMarkValue(&m_items[i], owner);
}
