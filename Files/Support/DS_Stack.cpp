#include "Files/Support/DS_Stack.h"

#include "Files/Support/DS_Proxy.h"

CDS_Stack::~CDS_Stack()
{
    Clear();
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Stack::Push(const RValue* value)
{
    if (m_count >= m_capacity) {
        // The value may be the stack's own top, which the resize moves.
        RValue held;
        RValue_CopyConstruct(&held, value);
        if (DS_ResizeSlots(&m_items, int64_t(m_count) + 16)) {
            m_capacity = m_count + 16;
            DS_EnsureProxy(&m_proxy, DS_KIND_STACK, this, &held);
            DS_StoreFresh(m_proxy, &m_items[m_count++], &held);
        }
        RValue_ReleaseIfRef(&held);
        return;
    }
    DS_EnsureProxy(&m_proxy, DS_KIND_STACK, this, value);
    DS_StoreFresh(m_proxy, &m_items[m_count++], value);
}

bool CDS_Stack::Pop(RValue* out)
{
    if (m_count <= 0) return false;
    --m_count;
    DS_MoveOut(&m_items[m_count], out);
    return true;
}

void CDS_Stack::Clear()
{
    for (int32_t i = 0; i < m_count; ++i) DS_ReleaseSlot(&m_items[i]);
    m_count = 0;
    m_capacity = 0;
    DS_ResizeSlots(&m_items, 0);
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Stack::Copy(const CDS_Stack* source)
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
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_STACK, this);
    for (int32_t i = 0; i < m_capacity; ++i) DS_StoreFresh(m_proxy, &m_items[i], &source->m_items[i]);
}

void CDS_Stack::MarkValues(VQObjectBase* owner) const
{
    for (int32_t i = 0; i < m_count; ++i) GC_QueueMarkValue(&m_items[i], owner);
}
