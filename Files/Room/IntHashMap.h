#pragma once
// Integer-keyed maps from an id to a pointer: open addressing with linear
// probing and Robin Hood displacement. Rooms find their layers, layer elements
// and the layer elements of instances through three of them, many times per
// frame, so lookups touch only the slot array and stop early (on an empty slot,
// or as soon as the probe distance shows that the key would have been placed
// earlier).
//
// A slot holds a value, a key and a stored hash; a stored hash of 0 marks an
// empty slot. The 32-bit hash is (key * 0x1E3779B1 + 1) & 0x7FFFFFFF, one-to-one
// for keys 0 .. 2^31-1, so a lookup compares hashes only. The capacity is a
// power of two; an insert doubles it first when the count has passed
// capacity * 0.6 (computed in single precision, truncated). The capacity stays
// when the map is released, so a room's map that grew stays large.
//
// Int64HashMap has the same shape with 64-bit keys and the hash
// (low 32 bits of key + 1) with bit 31 cleared.
#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename Key>
struct IntHashSlotT {
    void* value;
    Key key;
    int32_t hash;  // 0: empty
};

template <typename Key>
struct IntHashKeyTraits;

template <>
struct IntHashKeyTraits<int32_t> {
    static int32_t Hash(int32_t key) { return int32_t((uint32_t(key) * 0x1E3779B1u + 1u) & 0x7FFFFFFFu); }
    // The hash is one-to-one over the keys the maps use.
    static bool SameKey(int32_t, int32_t) { return true; }
};

template <>
struct IntHashKeyTraits<int64_t> {
    static int32_t Hash(int64_t key) { return int32_t(uint32_t(uint64_t(key) + 1u) & 0x7FFFFFFFu); }
    static bool SameKey(int64_t a, int64_t b) { return a == b; }
};

template <typename Key>
class IntHashMapT {
public:
    using Slot = IntHashSlotT<Key>;
    // Called for a slot whose value is dropped (replaced, removed, released).
    using ReleaseFn = void (*)(Key* key, void** value);

    explicit IntHashMapT(int32_t initialCapacity = 8) : capacity(initialCapacity) { Init(); }
    ~IntHashMapT() { Free(); }
    IntHashMapT(const IntHashMapT&) = delete;
    IntHashMapT& operator=(const IntHashMapT&) = delete;

    // A new empty table of the current capacity. An earlier table must have
    // been released (Release or Free) first; Init does not free it.
    void Init()
    {
        if (capacity < 1 || (capacity & (capacity - 1)) != 0) capacity = RoundUpPowerOfTwo(capacity);
        mask = capacity - 1;
        slots = static_cast<Slot*>(MemoryManager_Allocate(uint64_t(capacity) * sizeof(Slot), __FILE__, __LINE__, true));
        count = 0;
        growThreshold = Threshold(capacity);
    }

    // The slot that holds the key, or null.
    Slot* Find(Key key) const
    {
        if (slots == nullptr) return nullptr;
        const int32_t h = IntHashKeyTraits<Key>::Hash(key);
        int32_t i = h & mask;
        for (int32_t d = 0;; ++d) {
            Slot& s = slots[i];
            if (s.hash == 0) return nullptr;
            if (s.hash == h && IntHashKeyTraits<Key>::SameKey(s.key, key)) return &s;
            if (d > ProbeDistance(i, s.hash)) return nullptr;
            i = (i + 1) & mask;
        }
    }

    // The value under the key, or null.
    void* Get(Key key) const
    {
        const Slot* s = Find(key);
        return s != nullptr ? s->value : nullptr;
    }
    template <typename T>
    T* GetAs(Key key) const
    {
        return static_cast<T*>(Get(key));
    }

    // Adds the key or replaces its value.
    void Insert(Key key, void* value)
    {
        if (slots == nullptr) Init();
        if (growThreshold < count) Grow();
        ++count;
        Place(key, value, IntHashKeyTraits<Key>::Hash(key), true);
    }

    // Removes the key when present.
    void Remove(Key key)
    {
        Slot* s = Find(key);
        if (s == nullptr) return;
        if (release != nullptr) release(&s->key, &s->value);
        int32_t i = int32_t(s - slots);
        for (;;) {
            const int32_t next = (i + 1) & mask;
            const Slot& n = slots[next];
            if (n.hash == 0 || ProbeDistance(next, n.hash) == 0) break;
            slots[i] = n;
            i = next;
        }
        slots[i] = Slot{nullptr, Key(0), 0};
        --count;
    }

    // Every occupied slot goes to the release callback (when set), then the
    // table is freed; the capacity stays. Init makes the map usable again.
    void Release()
    {
        if (slots != nullptr && release != nullptr)
            for (int32_t i = 0; i < capacity; ++i)
                if (slots[i].hash > 0) release(&slots[i].key, &slots[i].value);
        Free();
    }

    // Release followed by Init: empty and usable, at the same capacity.
    void Reset()
    {
        Release();
        Init();
    }

    // Frees the table without calling the release callback.
    void Free()
    {
        MemoryManager_Free(slots);
        slots = nullptr;
        count = 0;
    }

    // Calls visit(key, value) for every entry, in table order. The map must
    // not change during the walk.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        if (slots == nullptr) return;
        for (int32_t i = 0; i < capacity; ++i)
            if (slots[i].hash > 0) visit(slots[i].key, slots[i].value);
    }

    static int32_t Threshold(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

    int32_t capacity = 8;
    int32_t count = 0;
    int32_t mask = 7;
    int32_t growThreshold = 4;
    Slot* slots = nullptr;
    ReleaseFn release = nullptr;

private:
    static int32_t RoundUpPowerOfTwo(int32_t n)
    {
        int32_t p = 1;
        while (p < n && p < (1 << 30)) p <<= 1;
        return p;
    }

    int32_t ProbeDistance(int32_t i, int32_t hash) const { return (capacity + i - (hash & mask)) & mask; }

    // Places an entry whose count has already been taken. With `mayReplace`
    // an entry of the same key takes the new value (and the count is given
    // back).
    void Place(Key key, void* value, int32_t h, bool mayReplace)
    {
        int32_t i = h & mask;
        int32_t d = 0;
        while (slots[i].hash != 0) {
            Slot& s = slots[i];
            const int32_t e = ProbeDistance(i, s.hash);
            if (e < d) {
                // The richer entry yields its slot; the one it held moves on.
                Slot displaced = s;
                s = Slot{value, key, h};
                key = displaced.key;
                value = displaced.value;
                h = displaced.hash;
                d = e;
                mayReplace = false;  // the entry being placed now is already in the map once
            } else if (mayReplace && e == d && s.hash == h && IntHashKeyTraits<Key>::SameKey(s.key, key)) {
                if (release != nullptr) release(&s.key, &s.value);
                s.value = value;
                s.key = key;
                --count;
                return;
            }
            i = (i + 1) & mask;
            ++d;
        }
        slots[i] = Slot{value, key, h};
    }

    void Grow()
    {
        Slot* old = slots;
        const int32_t oldCapacity = capacity;
        capacity = oldCapacity * 2;
        Init();
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash <= 0) continue;
            ++count;
            Place(old[i].key, old[i].value, old[i].hash, false);
        }
        MemoryManager_Free(old);
        growThreshold = Threshold(capacity);
    }
};

using IntHashMap = IntHashMapT<int32_t>;
using Int64HashMap = IntHashMapT<int64_t>;
