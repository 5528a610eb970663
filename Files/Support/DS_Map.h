#pragma once
// The hash map behind every ds_map: runtime values as keys and values.
//
// A key is found by a 32-bit CRC of the key and then by value comparison with
// DsPrecision, so the real 1, the int32 1, the int64 1 and true are one key
// while the string "1" is another. The bucket count is fixed when the map is
// made; there is no rehashing. Iteration runs over the buckets in order and,
// inside a bucket, in insertion order.
//
// Callers hold "DsMutex" (DS_Handles.h); Clear takes it itself because its
// cascade changes the handle tables.
#include <cstdint>

#include "Files/Code/Value.h"

class DS_GCProxy;

// The key, then the value; both owned copies.
struct MapEntry {
    RValue key;
    RValue value;
};

struct ValueHashNode {
    ValueHashNode* previous;
    ValueHashNode* next;
    int32_t hash;
    MapEntry* entry;
};

struct ValueHashBucket {
    ValueHashNode* first;
    ValueHashNode* last;
};

struct ValueHashTable {
    ValueHashBucket* buckets;  // mask + 1 buckets
    int32_t mask;
    int32_t count;
};

class CDS_Map {
public:
    // 256 buckets.
    CDS_Map();
    // n buckets (mask n - 1); a count below 1 gives one bucket.
    explicit CDS_Map(int32_t buckets);
    // Destroy, unless that already ran.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The CRC-32 register over the key's bytes (see the .cpp for which bytes).
    static uint32_t HashKey(const RValue* key);

    MapEntry* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // False, with no change, when the key is present.
    bool Add(const RValue* key, const RValue* value);
    // Present: the value is replaced (the stored key stays), true. Absent:
    // added, false.
    bool Replace(const RValue* key, const RValue* value);
    // Adds or overwrites key and value; `out`, when given, receives the old
    // value, or the new one when the key was absent. An illegal key kind raises
    // "Illegal key type for ds_map".
    void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
    // Removes the first matching entry; marked values are not cascaded.
    void Delete(const RValue* key);

    int32_t Size() const { return m_hash != nullptr ? m_hash->count : 0; }
    bool IsEmpty() const { return Size() == 0; }

    // Iteration order.
    MapEntry* FindFirst() const;
    MapEntry* FindLast() const;
    // The entry after the first whose key compares equal and hashes alike.
    MapEntry* FindNext(const RValue* key) const;
    // The entry before the first whose key compares equal (no hash test).
    MapEntry* FindPrevious(const RValue* key) const;

    // Cascade for every marked value, entries released and freed, proxy
    // released; the buckets stay.
    void Clear();
    // Clear, then the buckets and table freed.
    void Destroy();
    // This map becomes a copy of the source in the source's iteration order,
    // marks included (nested structures are shared). Copying onto itself does
    // nothing.
    void Copy(const CDS_Map* source);

    // A string key with a string value (text given) or a real value (null text).
    bool AddKeyValue(const char* key, double real, const char* text);

    // Marks every key and value for the collector (the proxy's marking).
    void MarkValues(VQObjectBase* owner) const;

    // Text form (DS_Text.h): a new text (memory manager; the caller frees it),
    // and the map cleared and refilled from one (the current form or the
    // legacy map text). False for a version not of maps or a text that cannot
    // be right; the map is then left empty.
    char* WriteText() const;
    bool ReadText(const char* text);

    // Calls visit(entry) for every entry in iteration order.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        if (m_hash == nullptr) return;
        for (int32_t b = 0; b <= m_hash->mask; ++b)
            for (ValueHashNode* node = m_hash->buckets[b].first; node != nullptr; node = node->next)
                visit(node->entry);
    }

    int32_t BucketCount() const { return m_hash != nullptr ? m_hash->mask + 1 : 0; }
    // The bucket an entry's key lives in (tests).
    int32_t BucketOf(const RValue* key) const { return int32_t(HashKey(key) & uint32_t(m_hash->mask)); }

    ValueHashTable* m_hash = nullptr;
    int32_t m_destroyStamp = 0;
    DS_GCProxy* m_proxy = nullptr;
    // Set while this map is being cleared or destroyed: a cascade that meets a
    // mark naming it again leaves it alone.
    bool m_busy = false;

private:
    ValueHashNode* FindNode(const RValue* key, uint32_t hash) const;
    void Append(const RValue* key, const RValue* value, uint32_t hash);
    void Unlink(ValueHashNode* node);
    void FreeEntries(bool cascade);
};

// A map with 256 buckets and `count` string-keyed entries, each given as three
// arguments: key text, real, value text or null (null: the real is the value).
// A repeated key keeps its first value. The map takes the first free map slot
// under the lock; returns its index.
int32_t CreateDsMap(int32_t count, ...);

// Under the lock: false when the key is null or the index names no live map;
// else adds (string key, real or bool value) and true whether or not the key
// was new.
bool DsMap_AddRealChecked(int32_t mapIndex, const char* key, double real);
bool DsMap_AddBoolChecked(int32_t mapIndex, const char* key, bool truth);
// Destroys the map when the index names a live one.
void DsMapDestroyIfExists(int32_t mapIndex);
