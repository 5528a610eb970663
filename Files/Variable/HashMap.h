#pragma once
// The small maps of the variable and script tables: open addressing with
// linear probing and Robin Hood displacement, a stored 31-bit hash where 0
// means an empty entry, a power-of-two capacity that doubles when the count
// before an insertion is above 0.6 of it.
//
// Traits give `static int32_t Hash(const K&)` (31 bits) and
// `static bool Equal(const K&, const K&)`. Keys and values are stored as they
// are; the map owns neither.
#include <cstdint>
#include <cstring>

#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

template <typename K, typename V, typename Traits>
class RobinHoodMap {
public:
    struct Entry {
        V value;
        K key;
        int32_t hash;  // 0 = empty
    };

    explicit RobinHoodMap(int32_t capacity = 8) { Init(capacity); }
    ~RobinHoodMap() { MemoryManager_Free(m_entries); }
    RobinHoodMap(const RobinHoodMap&) = delete;
    RobinHoodMap& operator=(const RobinHoodMap&) = delete;

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    const Entry& At(int32_t i) const { return m_entries[i]; }

    // The value stored under the key, or null when the key is absent.
    V* Find(const K& key) const
    {
        int32_t hash = HashOf(key);
        int32_t slot = hash & m_mask;
        for (int32_t distance = 0;; ++distance) {
            Entry& entry = m_entries[slot];
            if (entry.hash == 0) return nullptr;
            if (Distance(entry.hash, slot) < distance) return nullptr;
            if (entry.hash == hash && Traits::Equal(entry.key, key)) return &entry.value;
            slot = (slot + 1) & m_mask;
        }
    }

    // Enters key -> value; an equal key already present gets the new value.
    void Insert(const K& key, const V& value)
    {
        if (m_count > m_threshold) Grow();
        Place(key, value, HashOf(key));
    }

    // Removes the key's entry (the entries after it move back); false when absent.
    bool Remove(const K& key)
    {
        int32_t hash = HashOf(key);
        int32_t slot = hash & m_mask;
        for (int32_t distance = 0;; ++distance) {
            Entry& entry = m_entries[slot];
            if (entry.hash == 0 || Distance(entry.hash, slot) < distance) return false;
            if (entry.hash == hash && Traits::Equal(entry.key, key)) break;
            slot = (slot + 1) & m_mask;
        }
        for (;;) {
            int32_t next = (slot + 1) & m_mask;
            Entry& following = m_entries[next];
            if (following.hash == 0 || Distance(following.hash, next) == 0) break;
            m_entries[slot] = following;
            slot = next;
        }
        m_entries[slot].hash = 0;
        --m_count;
        return true;
    }

    // Forgets every entry, keeping the capacity.
    void Clear()
    {
        std::memset(static_cast<void*>(m_entries), 0, sizeof(Entry) * size_t(m_capacity));
        m_count = 0;
    }

private:
    static int32_t HashOf(const K& key)
    {
        int32_t hash = Traits::Hash(key) & 0x7FFFFFFF;
        return hash != 0 ? hash : 1;
    }

    int32_t Distance(int32_t hash, int32_t slot) const { return (slot - (hash & m_mask)) & m_mask; }

    void Init(int32_t capacity)
    {
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_count = 0;
        m_threshold = int32_t(float(capacity) * 0.6f);
        m_entries = static_cast<Entry*>(
            MemoryManager_Allocate(sizeof(Entry) * size_t(capacity), __FILE__, __LINE__, true));
    }

    void Grow()
    {
        Entry* old = m_entries;
        int32_t oldCapacity = m_capacity;
        Init(oldCapacity * 2);
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash != 0) Place(old[i].key, old[i].value, old[i].hash);
        MemoryManager_Free(old);
    }

    void Place(K key, V value, int32_t hash)
    {
        int32_t slot = hash & m_mask;
        for (int32_t distance = 0;; ++distance) {
            Entry& entry = m_entries[slot];
            if (entry.hash == 0) {
                entry.value = value;
                entry.key = key;
                entry.hash = hash;
                ++m_count;
                return;
            }
            if (entry.hash == hash && Traits::Equal(entry.key, key)) {
                entry.value = value;
                return;
            }
            int32_t resident = Distance(entry.hash, slot);
            if (resident < distance) {
                // The resident is nearer its home: the travelling entry takes
                // its place and the resident travels on.
                Entry displaced = entry;
                entry.value = value;
                entry.key = key;
                entry.hash = hash;
                value = displaced.value;
                key = displaced.key;
                hash = displaced.hash;
                distance = resident;
            }
            slot = (slot + 1) & m_mask;
        }
    }

    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
};

// Keys: integers (HashInt32), pointers ((address >> 8) + 1) and texts (Murmur3).
struct IntKeyTraits {
    static int32_t Hash(int32_t key) { return int32_t(HashInt32(key) & 0x7FFFFFFF); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};
struct PointerKeyTraits {
    static int32_t Hash(const void* key) { return int32_t(((uintptr_t(key) >> 8) + 1) & 0x7FFFFFFF); }
    static bool Equal(const void* a, const void* b) { return a == b; }
};
struct TextKeyTraits {
    static int32_t Hash(const char* key) { return int32_t(HashBytes_Murmur3(key, std::strlen(key), 0) & 0x7FFFFFFF); }
    static bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};
