#pragma once
// The collector's view of a data-structure container.
//
// Containers (maps, lists, grids, stacks, queues, priority queues) are plain
// runner objects the collector cannot see. The first time one stores an array,
// struct, method or accessor it makes a DS_GCProxy: a collected object that
// sits in the root container and, when marked, marks every live value of its
// container. The proxy is also the holder of the write barrier while a value is
// copied into the container, so every store goes through the helpers below.
#include <cstdint>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/Value.h"

// The container kinds a proxy serves.
enum DsKind : int32_t {
    DS_KIND_RELEASED = -1,
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

class DS_GCProxy : public GCRootProxy {
public:
    // Registered in the object table, kind "object container", entered in the
    // root container.
    DS_GCProxy(int32_t dsKind, void* structure);
    // A proxy freed while still attached (a test teardown that frees every
    // object) detaches from its container so the container never keeps a
    // dangling proxy.
    ~DS_GCProxy() override;

    // The base marking, then every live value of the container.
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    int32_t m_dsKind;
    void* m_structure;
};

// Array, struct or method, accessor: the kinds that need a proxy.
inline bool DS_IsCollectedKind(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    return kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
}

// Makes the proxy when a value about to be stored (either of two stored
// together) is of a collected kind and the container has none yet.
void DS_EnsureProxy(DS_GCProxy** proxy, int32_t dsKind, void* structure, const RValue* value,
                    const RValue* second = nullptr);
// Makes the proxy when the container has none (container copies whose source
// has one).
void DS_MakeProxy(DS_GCProxy** proxy, int32_t dsKind, void* structure);
// Detaches the proxy: it leaves the root container and marks nothing more; the
// collector frees it later. The field becomes null.
void DS_ReleaseProxy(DS_GCProxy** proxy);

// Copies into a slot that holds no live value, the proxy being the barrier's
// holder. Kind word (marks included) and flags are copied.
inline void DS_StoreFresh(DS_GCProxy* proxy, RValue* slot, const RValue* value)
{
    if (proxy == nullptr) {
        RValue_CopyConstruct(slot, value);
        return;
    }
    ContextStack_Push(proxy);
    RValue_CopyConstruct(slot, value);
    ContextStack_Pop(1);
}

// Releases the slot's live value, then copies. Storing a slot onto itself
// changes nothing.
inline void DS_StoreOver(DS_GCProxy* proxy, RValue* slot, const RValue* value)
{
    if (slot == value) return;
    if (proxy == nullptr) {
        RValue_ReleaseAndCopy(slot, value);
        return;
    }
    ContextStack_Push(proxy);
    RValue_ReleaseAndCopy(slot, value);
    ContextStack_Pop(1);
}

// Releases a slot's value and leaves it undefined, telling the collector the
// generation of an array, struct or accessor that lost the reference.
inline void DS_ReleaseSlot(RValue* slot)
{
    RValue undefinedValue;
    undefinedValue.bits = 0;
    undefinedValue.flags = 0;
    undefinedValue.kind = VALUE_UNDEFINED;
    RValue_ReleaseAndCopy(slot, &undefinedValue);
}

// Moves a value out of a slot into `out` (whose old content is released); the
// slot becomes the real 0 and holds nothing any more.
inline void DS_MoveOut(RValue* slot, RValue* out)
{
    RValue taken = *slot;
    RValue_ReleaseIfRef(out);
    *out = taken;
    slot->bits = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

// The nested-structure marks in a stored value's kind word (bits 24-31 are
// never part of the kind).
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_BITS = 0xFF000000u;

// Resizes a container's slot array to `capacity` slots through the memory
// manager (new slots read as the real 0). False, with the array unchanged,
// when the memory manager refuses; a capacity beyond the int32 range is
// refused the same way instead of wrapping.
bool DS_ResizeSlots(RValue** items, int64_t capacity);
