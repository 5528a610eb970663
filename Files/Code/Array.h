#pragma once
// Arrays: the record an array value points to, its collector node and the
// process-wide copy-on-write state.
//
// Least form: the record, its collector node, the copy-on-write switch and the
// current owner stamp, and element access for reads inside the array.
#include <cstdint>

#include "Files/Code/ObjectBase.h"

struct RValue;
class CInstance;
class GCArrayThing;

struct ArrayRef {
    GCArrayThing* owner;   // the collector node that owns this record
    RValue* items;         // element storage (length elements); null while empty
    int64_t ownerStamp;    // current owner stamp when created or first written; 0 = none yet
    int32_t refCount;      // values holding the array; kept only while copy-on-write is on
    uint32_t flags;        // bit 0: immutable
    int32_t length;
};

constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;

// Copy-on-write switch (from the game's option flags) and the current owner stamp.
extern bool g_ArrayCopyOnWrite;
extern int64_t g_ArrayCurrentOwnerStamp;

// The collector's node for one array; it owns the record and, when it dies, the
// elements and their storage.
class GCArrayThing : public VQObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;
    GCArrayThing(const GCArrayThing&) = delete;
    GCArrayThing& operator=(const GCArrayThing&) = delete;

    ArrayRef* m_array;
};

// The runner's general element access: reads element `index` of `value` into
// `out` and returns whether it was found.
bool RValueArray_GetElement(RValue* out, RValue* value, CInstance* self, int32_t index, bool write, bool grow);
