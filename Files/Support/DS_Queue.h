#pragma once
// The queue behind every ds_queue: the slots head .. tail - 1 hold the values,
// the oldest at head. Storage grows by 16 slots at a time and is never shrunk;
// dequeuing compacts the values to the front once head passes 16 and half of
// tail. Main thread only; no lock.
#include <cstdint>

#include "Files/Code/Value.h"

class DS_GCProxy;

class CDS_Queue {
public:
    CDS_Queue() = default;
    // Clear, storage freed, proxy released.
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // False when empty; else the head value moves into `out` (its old content
    // released), its slot becomes the real 0, and the queue may compact.
    bool Dequeue(RValue* out);
    // The value Dequeue would hand out next; null when empty.
    RValue* Head() const { return m_head != m_tail ? &m_items[m_head] : nullptr; }
    // The value enqueued last; null when empty.
    RValue* Tail() const { return m_head != m_tail ? &m_items[m_tail - 1] : nullptr; }
    int32_t Size() const { return m_tail - m_head; }
    bool IsEmpty() const { return m_head == m_tail; }
    // Head and tail 0, every slot released, capacity 0 (the storage is kept for
    // the next enqueue to regrow), proxy released.
    void Clear();
    // Null: Clear. Itself: nothing. Else a copy of the source.
    void Copy(const CDS_Queue* source);

    // Marks values head .. tail - 1 for the collector.
    void MarkValues(VQObjectBase* owner) const;

    // Text form (DS_Text.h): a new text (memory manager; the caller frees it),
    // and the container rebuilt from one. False, with the container unchanged,
    // for a version not of this kind or a text that cannot be right.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};
