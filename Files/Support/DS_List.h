#pragma once
// The growable array of runtime values behind every ds_list.
//
// Slots from the count up to the capacity always hold the real 0: growth
// zero-fills and removal and clearing restore it, so a slot that joins the
// list by Set beyond the end reads as 0. Values may carry the nested-structure
// marks in their kind word (bit 31 map, bit 30 list).
//
// Lists run on the main thread without a lock, except Clear, which takes
// "DsMutex" because its cascade changes the handle tables.
#include <cstdint>

#include "Files/Code/Value.h"

class DS_GCProxy;

class CDS_List {
public:
    CDS_List() = default;
    // Clear, then the storage freed and the proxy released.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Null outside 0 .. count - 1.
    RValue* GetItem(int32_t index) const { return index >= 0 && index < m_count ? &m_items[index] : nullptr; }

    // Appends a copy; a full list grows by max(16, capacity / 8) slots.
    void Add(const RValue* value);
    // Index 0 .. count inclusive: the values from the index on move up and a
    // copy takes the index; any other index does nothing.
    void Insert(int32_t index, const RValue* value);
    // Stores at any index >= 0, lengthening the list as needed (the gap reads as
    // 0); `out` receives the slot's previous value. A negative index raises
    // "DS_LIST index is negative (%d)\n".
    void Set(int32_t index, const RValue* value, RValue* out = nullptr);
    // Index 0 .. count - 1, else "ds_list_replace :: Trying to access an
    // out-of-bounds index [| %d]".
    void Replace(int32_t index, const RValue* value);
    // Index 0 .. count - 1: removed and the gap closed; else nothing.
    void Delete(int32_t index);
    // The first index whose value compares equal with DsPrecision; -1 when none.
    int32_t FindIndex(const RValue* value) const;
    // Cascade for every marked value, every value released, every slot the real
    // 0, count 0, proxy released; the storage stays.
    void Clear();
    // Null source: Clear. Itself: nothing. Else a copy of the source, marks
    // included (nested structures are shared).
    void Copy(const CDS_List* source);
    // In place by RValue_Compare with DsPrecision (descending: the reverse).
    // Any comparison results, NaNs and mixed kinds included, give a
    // permutation of the values; when a comparison raises, the list is left as
    // it was.
    void Sort(bool ascending);
    // 8 x count swaps of two positions drawn below count.
    void Shuffle();

    // Marks values 0 .. count - 1 for the collector (the proxy's marking).
    void MarkValues(VQObjectBase* owner) const;

    // Text form (DS_Text.h): a new text (memory manager; the caller frees it),
    // and the container rebuilt from one. False, with the container unchanged,
    // for a version not of this kind or a text that cannot be right.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    int32_t m_destroyStamp = 0;
    DS_GCProxy* m_proxy = nullptr;
    // Set while this list is being cleared or destroyed (see CDS_Map::m_busy).
    bool m_busy = false;

private:
    bool GrowTo(int64_t capacity);
};
