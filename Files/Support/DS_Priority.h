#pragma once
// The priority queue behind every ds_priority: entry i is values[i] with
// priorities[i] as its priority; priorities may be of any kind and compare with
// RValue_Compare and DsPrecision. Entries keep no order beyond their positions:
// adding appends, removing moves the last entry into the freed position, and
// among equal priorities the lowest position wins every search. Main thread
// only; no lock.
#include <cstdint>

#include "Files/Code/Value.h"

class DS_GCProxy;

class CDS_Priority {
public:
    CDS_Priority() = default;
    // Clear, proxy released.
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value is equal gets the new priority.
    void ChangePriority(const RValue* value, const RValue* priority);
    // Removes the first entry whose value is equal.
    void DeleteValue(const RValue* value);
    // `out` becomes the real 0, then, when not empty, receives the value of the
    // highest (lowest) priority entry, which is removed.
    void DeleteMax(RValue* out);
    void DeleteMin(RValue* out);
    // The value of the highest (lowest) priority entry; null when empty.
    RValue* FindMax() const;
    RValue* FindMin() const;
    // The priority of the first entry whose value is equal; null when none.
    RValue* FindPriority(const RValue* value) const;
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Every slot released, both arrays freed, proxy released.
    void Clear();
    // Null: Clear. Itself: nothing. Else a copy of the source.
    void Copy(const CDS_Priority* source);

    // Marks values 0 .. count - 1, then priorities 0 .. count - 1.
    void MarkValues(VQObjectBase* owner) const;

    // Text form (DS_Text.h): a new text (memory manager; the caller frees it),
    // and the container rebuilt from one. False, with the container unchanged,
    // for a version not of this kind or a text that cannot be right.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_proxy = nullptr;

private:
    int32_t FindValue(const RValue* value) const;
    int32_t FindExtreme(bool maximum) const;
    void RemoveAt(int32_t position);
};
