#include "Files/Code/SlotMap.h"

#include <cstring>
#include <mutex>

#include "Files/Code/Collector.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kInitialBuckets = 8;

int32_t ThresholdFor(int32_t capacity) { return int32_t(float(capacity) * 0.6f); }

// Distance of a resident from its home bucket.
int32_t ProbeDistance(int32_t capacity, int32_t mask, int32_t index, int32_t hash)
{
    return (capacity + index - (hash & mask)) & mask;
}

}  // namespace

// ---- Member map.

int32_t VarSlotMap_Hash(int32_t slotId)
{
    // 0 marks an empty bucket; the ids that would hash to it (-1 and the
    // largest id) take 1 instead and are told apart by their key.
    int32_t hash = int32_t((uint32_t(slotId) + 1u) & 0x7FFFFFFFu);
    return hash == 0 ? 1 : hash;
}

// A new map and its first buckets are one block, so that a member lookup
// meets the map's fields and the buckets in neighbouring cache lines rather
// than in two places; once the map grows, its buckets live apart.
namespace {
struct VarSlotMapBlock {
    VarSlotMap map;
    VarSlotBucket first[kInitialBuckets];
};

// Whether `buckets` are the map's first ones, made with it.
bool AreFirstBuckets(const VarSlotMap* map, const VarSlotBucket* buckets)
{
    return buckets == reinterpret_cast<const VarSlotMapBlock*>(map)->first;
}
}  // namespace

VarSlotMap* VarSlotMap_Init()
{
    auto* block =
        static_cast<VarSlotMapBlock*>(MemoryManager_Allocate(sizeof(VarSlotMapBlock), __FILE__, __LINE__, true));
    VarSlotMap* map = &block->map;
    map->buckets = block->first;
    map->capacity = kInitialBuckets;
    map->mask = kInitialBuckets - 1;
    map->threshold = ThresholdFor(kInitialBuckets);
    map->count = 0;
    return map;
}

void VarSlotMap_Free(VarSlotMap* map)
{
    if (map == nullptr) return;
    if (!AreFirstBuckets(map, map->buckets)) MemoryManager_Free(map->buckets);
    MemoryManager_Free(map);
}

void VarSlotMap::AllocateBuckets(int32_t newCapacity)
{
    buckets = static_cast<VarSlotBucket*>(
        MemoryManager_Allocate(uint64_t(newCapacity) * sizeof(VarSlotBucket), __FILE__, __LINE__, true));
    capacity = newCapacity;
    mask = newCapacity - 1;
    threshold = ThresholdFor(newCapacity);
}

RValue* VarSlotMap::Find(int32_t slotId) const
{
    int32_t unused = 0;
    return FindWithBucket(slotId, &unused);
}

RValue* VarSlotMap::FindWithBucket(int32_t slotId, int32_t* found) const
{
    int32_t hash = VarSlotMap_Hash(slotId);
    int32_t index = hash & mask;
    for (int32_t distance = 0; distance <= mask; ++distance) {
        const VarSlotBucket& bucket = buckets[index];
        if (bucket.hash == 0) return nullptr;
        if (bucket.hash == hash && bucket.key == slotId) {
            *found = index;
            return bucket.cell;
        }
        if (ProbeDistance(capacity, mask, index, bucket.hash) < distance) return nullptr;
        index = (index + 1) & mask;
    }
    return nullptr;
}

void VarSlotMap::Insert(int32_t slotId, RValue* cell)
{
    if (count > threshold) {
        VarSlotBucket* old = buckets;
        int32_t oldCapacity = capacity;
        AllocateBuckets(capacity * 2);
        count = 0;
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash > 0) Insert(old[i].key, old[i].cell);
        if (!AreFirstBuckets(this, old)) MemoryManager_Free(old);
    }
    VarSlotBucket carried{cell, slotId, VarSlotMap_Hash(slotId)};
    int32_t index = carried.hash & mask;
    int32_t distance = 0;
    for (;;) {
        VarSlotBucket& bucket = buckets[index];
        if (bucket.hash == 0) {
            bucket = carried;
            ++count;
            return;
        }
        if (bucket.hash == carried.hash && bucket.key == carried.key) {
            bucket.cell = carried.cell;
            return;
        }
        int32_t residentDistance = ProbeDistance(capacity, mask, index, bucket.hash);
        if (residentDistance < distance) {
            VarSlotBucket displaced = bucket;
            bucket = carried;
            carried = displaced;
            distance = residentDistance;
        }
        index = (index + 1) & mask;
        ++distance;
    }
}

RValue* VarSlotMap::Remove(int32_t slotId)
{
    const int32_t hash = VarSlotMap_Hash(slotId);
    int32_t index = hash & mask;
    for (int32_t distance = 0;; ++distance) {
        const VarSlotBucket& bucket = buckets[index];
        if (bucket.hash == 0 || distance > mask) return nullptr;
        if (ProbeDistance(capacity, mask, index, bucket.hash) < distance) return nullptr;
        if (bucket.hash == hash && bucket.key == slotId) break;
        index = (index + 1) & mask;
    }
    RValue* cell = buckets[index].cell;
    for (;;) {
        const int32_t next = (index + 1) & mask;
        const VarSlotBucket& following = buckets[next];
        if (following.hash == 0 || ProbeDistance(capacity, mask, next, following.hash) == 0) break;
        buckets[index] = following;
        index = next;
    }
    buckets[index] = VarSlotBucket{nullptr, 0, 0};
    --count;
    return cell;
}

// ---- Pointer-keyed set.

int32_t ObjectPtrMap_Hash(const VQObjectBase* key)
{
    uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(key));
    int32_t hash = int32_t(uint32_t(((bits >> 6) * 7u + 1u) & 0x7FFFFFFFu));
    return hash == 0 ? 1 : hash;
}

ObjectPtrMap* ObjectPtrMap_Create(int32_t capacity)
{
    auto* map = static_cast<ObjectPtrMap*>(MemoryManager_Allocate(sizeof(ObjectPtrMap), __FILE__, __LINE__, true));
    map->buckets = static_cast<ObjectPtrBucket*>(
        MemoryManager_Allocate(uint64_t(capacity) * sizeof(ObjectPtrBucket), __FILE__, __LINE__, true));
    map->capacity = capacity;
    map->mask = capacity - 1;
    map->threshold = ThresholdFor(capacity);
    map->count = 0;
    map->onRemove = nullptr;
    return map;
}

void ObjectPtrMap_Free(ObjectPtrMap* map)
{
    if (map == nullptr) return;
    MemoryManager_Free(map->buckets);
    MemoryManager_Free(map);
}

VQObjectBase* ObjectPtrMap::Find(VQObjectBase* key) const
{
    int32_t hash = ObjectPtrMap_Hash(key);
    int32_t index = hash & mask;
    for (int32_t distance = 0; distance <= mask; ++distance) {
        const ObjectPtrBucket& bucket = buckets[index];
        if (bucket.hash == 0) return nullptr;
        if (bucket.hash == hash && bucket.key == key) return bucket.value;
        if (ProbeDistance(capacity, mask, index, bucket.hash) < distance) return nullptr;
        index = (index + 1) & mask;
    }
    return nullptr;
}

bool ObjectPtrMap::Contains(VQObjectBase* key) const { return key != nullptr && Find(key) != nullptr; }

void ObjectPtrMap::Rehash(int32_t newCapacity)
{
    MemoryManager_Free(RehashInto(static_cast<ObjectPtrBucket*>(MemoryManager_Allocate(
                                      uint64_t(newCapacity) * sizeof(ObjectPtrBucket), __FILE__, __LINE__, true)),
                                  newCapacity));
}

ObjectPtrBucket* ObjectPtrMap::RehashInto(ObjectPtrBucket* fresh, int32_t newCapacity)
{
    ObjectPtrBucket* old = buckets;
    int32_t oldCapacity = capacity;
    int32_t left = count;
    buckets = fresh;
    capacity = newCapacity;
    mask = newCapacity - 1;
    threshold = ThresholdFor(newCapacity);
    count = 0;
    // Moving entries replaces nothing, so the callback stays quiet.
    Callback callback = onRemove;
    onRemove = nullptr;
    // A mostly empty map (one shrunk after its members moved on) is scanned
    // only up to its last member.
    for (int32_t i = 0; i < oldCapacity && left > 0; ++i) {
        if (old[i].hash <= 0) continue;
        Insert(old[i].key, old[i].value);
        --left;
    }
    onRemove = callback;
    return old;
}

void ObjectPtrMap::Insert(VQObjectBase* key, VQObjectBase* value)
{
    if (count > threshold) Rehash(capacity * 2);
    ObjectPtrBucket carried{value, key, ObjectPtrMap_Hash(key)};
    int32_t index = carried.hash & mask;
    int32_t distance = 0;
    for (;;) {
        ObjectPtrBucket& bucket = buckets[index];
        if (bucket.hash == 0) {
            bucket = carried;
            ++count;
            return;
        }
        if (bucket.hash == carried.hash && bucket.key == carried.key) {
            if (onRemove != nullptr) onRemove(bucket.key, bucket.value);
            bucket.value = carried.value;
            return;
        }
        int32_t residentDistance = ProbeDistance(capacity, mask, index, bucket.hash);
        if (residentDistance < distance) {
            ObjectPtrBucket displaced = bucket;
            bucket = carried;
            carried = displaced;
            distance = residentDistance;
        }
        index = (index + 1) & mask;
        ++distance;
    }
}

bool ObjectPtrMap::Remove(VQObjectBase* key)
{
    int32_t hash = ObjectPtrMap_Hash(key);
    int32_t index = hash & mask;
    int32_t distance = 0;
    for (;; index = (index + 1) & mask, ++distance) {
        if (distance > mask) return false;
        ObjectPtrBucket& bucket = buckets[index];
        if (bucket.hash == 0) return false;
        if (bucket.hash == hash && bucket.key == key) break;
        if (ProbeDistance(capacity, mask, index, bucket.hash) < distance) return false;
    }
    if (onRemove != nullptr) onRemove(buckets[index].key, buckets[index].value);
    // Backward shift: pull every displaced follower one bucket back.
    for (;;) {
        int32_t next = (index + 1) & mask;
        const ObjectPtrBucket& follower = buckets[next];
        if (follower.hash == 0 || ProbeDistance(capacity, mask, next, follower.hash) == 0) break;
        buckets[index] = follower;
        index = next;
    }
    buckets[index] = ObjectPtrBucket{nullptr, nullptr, 0};
    --count;
    return true;
}

// ---- Value cells.

namespace {

constexpr uint64_t kCellBlockBytes = 1048608;  // 1 MiB + 32 bytes
constexpr int32_t kCellsPerBlock = 65535;

struct CellPool {
    std::mutex lock;            // the locked part may be used by the collector's thread
    RValue* lockedFree = nullptr;
    int64_t lockedFreeCount = 0;
    void* blocks = nullptr;     // every block, linked through its first word
};

CellPool& Pool()
{
    static CellPool pool;
    return pool;
}

// The main thread's free list, used without the lock.
RValue* g_mainFree = nullptr;
int64_t g_mainFreeCount = 0;

RValue* NextCell(RValue* cell) { return static_cast<RValue*>(cell->ptr); }

}  // namespace

RValue* SlotCellPool_Alloc()
{
    if (g_mainFree != nullptr) {
        RValue* cell = g_mainFree;
        g_mainFree = NextCell(cell);
        --g_mainFreeCount;
        return cell;
    }
    CellPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.lockedFree == nullptr) {
        auto* block = static_cast<unsigned char*>(MemoryManager_Allocate(kCellBlockBytes, __FILE__, __LINE__, false));
        std::memset(block, 0x78, kCellBlockBytes);
        std::memcpy(block, &pool.blocks, sizeof(void*));
        pool.blocks = block;
        uintptr_t first = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + 15u) & ~uintptr_t(15);
        auto* cells = reinterpret_cast<RValue*>(first);
        for (int32_t i = kCellsPerBlock - 1; i >= 0; --i) {
            cells[i].ptr = pool.lockedFree;
            pool.lockedFree = &cells[i];
        }
        pool.lockedFreeCount += kCellsPerBlock;
    }
    RValue* cell = pool.lockedFree;
    pool.lockedFree = NextCell(cell);
    --pool.lockedFreeCount;
    return cell;
}

void RValuePool_Free(RValue* cell, GCDeferralList* deferrals)
{
    if (deferrals != nullptr) {
        GCDeferralList_AddCell(deferrals, cell);
        return;
    }
    cell->ptr = g_mainFree;
    g_mainFree = cell;
    ++g_mainFreeCount;
}

void RValuePool_FreeList(RValue* head, RValue* tail, int32_t count)
{
    if (head == nullptr) return;
    tail->ptr = g_mainFree;
    g_mainFree = head;
    g_mainFreeCount += count;
}

int64_t RValuePool_GetBytes()
{
    CellPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return 16 * (pool.lockedFreeCount + g_mainFreeCount);
}
