#pragma once
// Paths through a sequence's object tree and the maps keyed by them.
//
// A walk over a sequence's tracks keeps the objects it is inside of on one
// global stack (the sequence, tracks, keyframes, keys, nested sequences); a
// copy of the stack is a path. A sequence shown twice through nested sequence
// tracks gives two paths to the same key, so what a sequence instance made
// (instances, sounds, particle systems) is filed under the path, not the key.
#include <cstdint>
#include <utility>
#include <vector>

struct TrackPath {
    std::vector<const void*> items;
    bool operator==(const TrackPath& other) const { return items == other.items; }
};

// XOR of each item's low 32 bits rotated by (position + 7) mod 32, top bit cleared.
uint32_t TrackPath_Hash(const TrackPath& path);

void SequenceEvalStack_Push(const void* object);
// Never below empty.
void SequenceEvalStack_Pop();
TrackPath SequenceEvalStack_GetPath();
int32_t SequenceEvalStack_Count();
// Whether the object is on the stack (a sequence already being walked).
bool SequenceEvalStack_Contains(const void* object);

// Open addressing with robin-hood probing; capacity a power of two from 8,
// doubling when the count passes 0.6 of it. A stored hash of 0 marks an empty
// bucket (a path hashing to 0 is filed under 1).
template <typename V>
class TrackPathMap {
public:
    struct Bucket {
        V value{};
        TrackPath key;
        uint32_t hash = 0;
    };

    TrackPathMap() : m_buckets(8) {}

    int32_t Count() const { return m_count; }

    V* Find(const TrackPath& key)
    {
        const uint32_t h = HashOf(key);
        const uint32_t mask = Mask();
        for (uint32_t probe = 0, b = h & mask;; ++probe, b = (b + 1) & mask) {
            Bucket& bucket = m_buckets[b];
            if (bucket.hash == 0 || Distance(bucket.hash, b) < probe) return nullptr;
            if (bucket.hash == h && bucket.key == key) return &bucket.value;
        }
    }

    V* Insert(TrackPath key, V value)
    {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
            return existing;
        }
        if (m_count > int32_t(double(m_buckets.size()) * 0.6)) Grow();
        ++m_count;
        const uint32_t h = HashOf(key);  // before the key is moved away
        return Place(h, std::move(key), std::move(value));
    }

    bool Erase(const TrackPath& key)
    {
        const uint32_t h = HashOf(key);
        const uint32_t mask = Mask();
        for (uint32_t probe = 0, b = h & mask;; ++probe, b = (b + 1) & mask) {
            Bucket& bucket = m_buckets[b];
            if (bucket.hash == 0 || Distance(bucket.hash, b) < probe) return false;
            if (bucket.hash != h || !(bucket.key == key)) continue;
            // Shift the following entries back while they are away from home.
            uint32_t hole = b;
            for (uint32_t n = (hole + 1) & mask; m_buckets[n].hash != 0 && Distance(m_buckets[n].hash, n) > 0;
                 n = (n + 1) & mask) {
                m_buckets[hole] = std::move(m_buckets[n]);
                hole = n;
            }
            m_buckets[hole] = Bucket{};
            --m_count;
            return true;
        }
    }

    template <typename Fn>
    void ForEach(Fn&& fn)
    {
        for (Bucket& b : m_buckets)
            if (b.hash != 0) fn(b.key, b.value);
    }

    void Clear()
    {
        m_buckets.assign(8, Bucket{});
        m_count = 0;
    }

private:
    static uint32_t HashOf(const TrackPath& key)
    {
        const uint32_t h = TrackPath_Hash(key);
        return h != 0 ? h : 1u;
    }
    uint32_t Mask() const { return uint32_t(m_buckets.size()) - 1; }
    uint32_t Distance(uint32_t hash, uint32_t bucket) const
    {
        return (uint32_t(m_buckets.size()) + bucket - (hash & Mask())) & Mask();
    }
    V* Place(uint32_t h, TrackPath key, V value)
    {
        const uint32_t mask = Mask();
        Bucket entry{std::move(value), std::move(key), h};
        V* placed = nullptr;
        for (uint32_t probe = 0, b = h & mask;; ++probe, b = (b + 1) & mask) {
            Bucket& bucket = m_buckets[b];
            if (bucket.hash == 0) {
                bucket = std::move(entry);
                return placed != nullptr ? placed : &bucket.value;
            }
            const uint32_t d = Distance(bucket.hash, b);
            if (d < probe) {
                std::swap(bucket, entry);
                if (placed == nullptr) placed = &bucket.value;
                probe = d;
            }
        }
    }
    void Grow()
    {
        std::vector<Bucket> old(m_buckets.size() * 2);
        old.swap(m_buckets);
        for (Bucket& b : old)
            if (b.hash != 0) Place(b.hash, std::move(b.key), std::move(b.value));
    }

    std::vector<Bucket> m_buckets;
    int32_t m_count = 0;
};

struct SequenceSoundSlot {
    int32_t sound = -1;
    int32_t direction = 1;
    int32_t emitter = -1;
};

struct SequenceInstanceSlot {
    const void* key = nullptr;
    int32_t object = -1;
    int32_t instance = -1;
    bool owned = false;
};

struct SequenceParticleSlot {
    const void* key = nullptr;
    int32_t system = -1;
};
