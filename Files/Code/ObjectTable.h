#pragma once
// The table of every tracked collected object, indexed by the object's table
// index. Freed indices are recycled: a freed index goes on the recycled-range
// list and is handed out again before anything else.
#include <cstdint>

class VQObjectBase;

struct GCObjectRange {
    int32_t first;
    int32_t last;
};

class GCObjectTable {
public:
    GCObjectTable();
    GCObjectTable(const GCObjectTable&) = delete;
    GCObjectTable& operator=(const GCObjectTable&) = delete;

    // Stores the object at a free index (never inside the range the collector
    // is sweeping) and returns that index.
    int32_t Add(VQObjectBase* object);
    // Clears the entry and puts its index at the head of the recycled ranges.
    void Recycle(int32_t index);

    VQObjectBase* At(int32_t index) const
    {
        return index >= 0 && index < m_capacity ? m_entries[index] : nullptr;
    }
    int32_t Capacity() const { return m_capacity; }
    int32_t Used() const { return m_used; }
    int32_t ScanHint() const { return m_scanHint; }
    int32_t RangeCount() const { return m_rangeCount; }
    const GCObjectRange& RangeAt(int32_t i) const { return m_ranges[i]; }

    // Compaction: moves the object at `from` to the empty entry `to`.
    void Move(int32_t from, int32_t to);
    // Compaction: the recycled ranges become the single range [first, last]
    // (none when last < first).
    void SetFreeRange(int32_t first, int32_t last);

    // Back to the start state (capacity 128, one recycled range {0, 127});
    // the objects themselves are the caller's.
    void Reset();

private:
    void Grow(int32_t reserved);
    void PushRange(int32_t first, int32_t last);
    int32_t TakeRecycled(int32_t sweepLo, int32_t sweepHi);
    int32_t Scan(int32_t sweepLo, int32_t sweepHi, int32_t reserved) const;
    void Release();

    VQObjectBase** m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_used = 0;
    int32_t m_scanHint = 0;  // lowest index that may be free
    GCObjectRange* m_ranges = nullptr;
    int32_t m_rangeCount = 0;
    int32_t m_rangeCapacity = 0;
};

extern GCObjectTable g_GCObjectTable;
