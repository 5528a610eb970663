#include "Files/Code/ObjectTable.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Run/MainThread.h"
#include "Platform/MemoryManager.h"

GCObjectTable g_GCObjectTable;

namespace {
constexpr int32_t kInitialCapacity = 128;
}

GCObjectTable::GCObjectTable() { Reset(); }

void GCObjectTable::Release()
{
    MemoryManager_Free(m_entries);
    MemoryManager_Free(m_ranges);
    m_entries = nullptr;
    m_ranges = nullptr;
}

void GCObjectTable::Reset()
{
    Release();
    m_capacity = kInitialCapacity;
    m_entries = static_cast<VQObjectBase**>(
        MemoryManager_Allocate(uint64_t(m_capacity) * sizeof(VQObjectBase*), __FILE__, __LINE__, true));
    m_used = 0;
    m_scanHint = 0;
    m_rangeCapacity = kInitialCapacity;
    m_ranges = static_cast<GCObjectRange*>(
        MemoryManager_Allocate(uint64_t(m_rangeCapacity) * sizeof(GCObjectRange), __FILE__, __LINE__, true));
    m_rangeCount = 0;
    PushRange(0, kInitialCapacity - 1);
}

void GCObjectTable::PushRange(int32_t first, int32_t last)
{
    if (m_rangeCount == m_rangeCapacity) {
        // Every listed index is free, so the list outgrows the table only
        // through repeated recycling; make room rather than lose an index.
        int32_t grown = m_rangeCapacity * 2;
        m_ranges = static_cast<GCObjectRange*>(
            MemoryManager_Resize(m_ranges, uint64_t(grown) * sizeof(GCObjectRange), __FILE__, __LINE__));
        m_rangeCapacity = grown;
    }
    m_ranges[m_rangeCount++] = GCObjectRange{first, last};
}

void GCObjectTable::Grow(int32_t reserved)
{
    int32_t oldCapacity = m_capacity;
    int32_t newCapacity = int32_t((int64_t(oldCapacity) + reserved) * 3 / 2);
    m_entries = static_cast<VQObjectBase**>(
        MemoryManager_Resize(m_entries, uint64_t(newCapacity) * sizeof(VQObjectBase*), __FILE__, __LINE__));
    std::memset(m_entries + oldCapacity, 0, size_t(newCapacity - oldCapacity) * sizeof(VQObjectBase*));
    m_capacity = newCapacity;
    if (m_rangeCapacity < newCapacity) {
        m_ranges = static_cast<GCObjectRange*>(
            MemoryManager_Resize(m_ranges, uint64_t(newCapacity) * sizeof(GCObjectRange), __FILE__, __LINE__));
        m_rangeCapacity = newCapacity;
    }
    PushRange(oldCapacity, newCapacity - 1);
}

int32_t GCObjectTable::TakeRecycled(int32_t sweepLo, int32_t sweepHi)
{
    while (m_rangeCount > 0) {
        GCObjectRange& range = m_ranges[m_rangeCount - 1];
        int32_t candidate = range.first;
        ++range.first;
        if (range.first > range.last) --m_rangeCount;
        bool swept = candidate >= sweepLo && candidate < sweepHi;
        if (!swept && candidate < m_capacity && m_entries[candidate] == nullptr) return candidate;
    }
    return -1;
}

int32_t GCObjectTable::Scan(int32_t sweepLo, int32_t sweepHi, int32_t reserved) const
{
    int32_t hint = m_scanHint;
    // Below the swept range.
    for (int32_t i = hint; i < std::min(m_capacity, sweepLo); ++i)
        if (m_entries[i] == nullptr) return i;
    // From above the swept range around the table.
    int32_t start = std::max(hint, sweepHi);
    int64_t steps = int64_t(m_capacity) + sweepHi - start - reserved;
    int32_t i = start;
    for (int64_t n = 0; n < steps; ++n) {
        if (i >= m_capacity) i = 0;
        if (m_entries[i] == nullptr && !(i >= sweepLo && i < sweepHi)) return i;
        ++i;
    }
    // Between the swept range's end and the hint.
    for (int32_t j = sweepHi; j < std::min(m_capacity, hint); ++j)
        if (m_entries[j] == nullptr) return j;
    return -1;
}

int32_t GCObjectTable::Add(VQObjectBase* object)
{
    MainThread_Check(
        "You are allocating a struct/array on a thread - this can also be caused by putting an "
        "object\\array into a data structure (i.e. a ds_map) on a thread");
    int32_t sweepLo = g_GCRangeLo;
    int32_t sweepHi = g_GCRangeHi;
    int32_t reserved = sweepHi > sweepLo ? sweepHi - sweepLo : 0;
    if (reserved == 0) sweepLo = sweepHi = 0;
    if (m_used >= m_capacity - reserved) Grow(reserved);
    int32_t index = TakeRecycled(sweepLo, sweepHi);
    if (index < 0) index = Scan(sweepLo, sweepHi, reserved);
    if (index < 0) {
        // The count says there is room outside the swept range; should the
        // entries disagree, grow rather than overwrite a live object.
        Grow(reserved);
        index = TakeRecycled(sweepLo, sweepHi);
    }
    m_entries[index] = object;
    ++m_used;
    m_scanHint = index;
    return index;
}

void GCObjectTable::Recycle(int32_t index)
{
    if (index < 0 || index >= m_capacity || m_entries[index] == nullptr) return;
    m_entries[index] = nullptr;
    PushRange(index, index);
    --m_used;
    m_scanHint = std::min(m_scanHint, index);
}

void GCObjectTable::Move(int32_t from, int32_t to)
{
    if (from < 0 || from >= m_capacity || to < 0 || to >= m_capacity || from == to) return;
    if (m_entries[to] != nullptr) return;  // never overwrite a live object
    m_entries[to] = m_entries[from];
    m_entries[from] = nullptr;
}

void GCObjectTable::SetFreeRange(int32_t first, int32_t last)
{
    m_rangeCount = 0;
    if (last >= first) PushRange(first, last);
}
