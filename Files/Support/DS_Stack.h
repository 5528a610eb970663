#pragma once
// The stack behind every ds_stack: values bottom first, the top at count - 1.
// Storage grows by 16 slots at a time. Main thread only; no lock.
//
// Slots at and above the count hold no value (the real 0): a popped value moves
// out to the caller and its slot is reset, so a later copy of every slot never
// meets a value that belongs to someone else.
#include <cstdint>

#include "Files/Code/Value.h"

class DS_GCProxy;

class CDS_Stack {
public:
    CDS_Stack() = default;
    // Clear, proxy released.
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // False when empty; else the top value moves into `out` (its old content
    // released) and the stack no longer holds it.
    bool Pop(RValue* out);
    // The top slot, null when empty; the caller copies it at once.
    RValue* Top() const { return m_count > 0 ? &m_items[m_count - 1] : nullptr; }
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Values released, count and capacity 0, storage freed, proxy released.
    void Clear();
    // Null: Clear. Itself: nothing. Else a copy of the source.
    void Copy(const CDS_Stack* source);

    // Marks values 0 .. count - 1 for the collector.
    void MarkValues(VQObjectBase* owner) const;

    // Text form (DS_Text.h): a new text (memory manager; the caller frees it),
    // and the container rebuilt from one. False, with the container unchanged,
    // for a version not of this kind or a text that cannot be right.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};
