#pragma once
// The small maps behind objects: the member map keyed by slot id, the
// pointer-keyed set used by containers and remembered sets, and the pool of
// 16-byte value cells that holds member values.
//
// Both maps are open-addressing with linear probing and Robin Hood
// displacement, a stored 31-bit hash where 0 means empty, a power-of-two
// capacity, doubling when the count before an insertion passes 0.6 of it.
#include <cstdint>

struct RValue;
struct GCDeferralList;
class VQObjectBase;

// ---- Member map.

struct VarSlotBucket {
    RValue* cell;  // the member's value cell
    int32_t key;   // slot id
    int32_t hash;  // 0 = empty
};
static_assert(sizeof(VarSlotBucket) == 16);

struct VarSlotMap {
    int32_t capacity;   // a power of two
    int32_t count;
    int32_t mask;       // capacity - 1
    int32_t threshold;  // int(capacity x 0.6)
    VarSlotBucket* buckets;

    // The value cell of a slot id, or null.
    RValue* Find(int32_t slotId) const;
    // Find that also gives the bucket the id sits in (untouched when absent).
    RValue* FindWithBucket(int32_t slotId, int32_t* bucket) const;
    // The cell of `slotId` when bucket `bucket` holds it, else null, without
    // probing. A caller that remembers where an id sat (objects that gained
    // their members in the same order share the place) finds it in one look;
    // the bucket's own content is the check, so a remembered place that a
    // removal, a growth or another object made stale only costs a Find.
    RValue* FindAt(int32_t slotId, int32_t bucket) const
    {
        if (uint32_t(bucket) > uint32_t(mask)) return nullptr;
        const VarSlotBucket& entry = buckets[bucket];
        return entry.key == slotId && entry.hash != 0 ? entry.cell : nullptr;
    }
    // Enters a cell; an entry with the same id is overwritten in place.
    void Insert(int32_t slotId, RValue* cell);
    // Takes a slot id's entry out by backward shift: each following entry that
    // is away from its home moves back one place. Returns the entry's cell
    // (the caller's to free), or null when the id has no entry.
    RValue* Remove(int32_t slotId);
    // Replaces the buckets by `newCapacity` zeroed ones (the entries are not moved).
    void AllocateBuckets(int32_t newCapacity);
};

// The hash a slot id is stored under.
int32_t VarSlotMap_Hash(int32_t slotId);
// A new empty map of 8 buckets.
VarSlotMap* VarSlotMap_Init();
// Frees the buckets and the map; the cells are the caller's.
void VarSlotMap_Free(VarSlotMap* map);

// ---- Pointer-keyed set.

struct ObjectPtrBucket {
    VQObjectBase* value;
    VQObjectBase* key;
    int32_t hash;  // 0 = empty
};

struct ObjectPtrMap {
    using Callback = void (*)(VQObjectBase* key, VQObjectBase* value);

    int32_t capacity;
    int32_t count;
    int32_t mask;
    int32_t threshold;
    ObjectPtrBucket* buckets;
    Callback onRemove;  // called on an entry that is removed or replaced; may be null

    VQObjectBase* Find(VQObjectBase* key) const;
    bool Contains(VQObjectBase* key) const;
    void Insert(VQObjectBase* key, VQObjectBase* value);
    // True when the key was present.
    bool Remove(VQObjectBase* key);
    // Rebuilds the buckets at `newCapacity` (a power of two >= count), keeping the entries.
    void Rehash(int32_t newCapacity);
    // The same into `fresh`, `newCapacity` zeroed buckets that the map takes;
    // gives back the old bucket array, which becomes the caller's.
    ObjectPtrBucket* RehashInto(ObjectPtrBucket* fresh, int32_t newCapacity);
};

int32_t ObjectPtrMap_Hash(const VQObjectBase* key);
// A new empty set of `capacity` buckets (a power of two).
ObjectPtrMap* ObjectPtrMap_Create(int32_t capacity);
void ObjectPtrMap_Free(ObjectPtrMap* map);

// ---- Value cells.

// A 16-byte cell; its content is the caller's to set.
RValue* SlotCellPool_Alloc();
// Returns a cell: to the deferral list's cell chain when one is given,
// otherwise to the main thread's free list.
void RValuePool_Free(RValue* cell, GCDeferralList* deferrals);
// Main thread: puts a list of cells linked through their payload, head to tail,
// in front of the pool at once.
void RValuePool_FreeList(RValue* head, RValue* tail, int32_t count);
// Bytes held by free cells (both free lists).
int64_t RValuePool_GetBytes();
