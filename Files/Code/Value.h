#pragma once
// The tagged value every piece of compiled code and the runner passes around,
// and its ownership rules.
//
// Only strings, arrays and structs hold references. Initialise operations never
// release what the storage held; set operations release first; assign copies
// the source aside before releasing, so a source that lives inside the
// destination's own array or struct stays valid. The hot operations are inline
// so that compiled code expands them in place.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/String.h"

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,  // struct, method or instance
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,  // a slot that was never written
};

// The deepest nesting of arrays in arrays that a saved value is read with and
// that a value is printed with. Each level is a nested call, so a damaged or
// hostile save of a few hundred kilobytes could otherwise run the stack out;
// no game data comes near it.
constexpr int32_t VALUE_NESTING_LIMIT = 256;

constexpr uint32_t RVALUE_KIND_MASK = 0x00FFFFFF;
// Bit (kind mod 32) is set for exactly the reference kinds: string, array, struct.
constexpr uint32_t RVALUE_REF_KIND_MASK = 0x46;
// Flag of a ptr value: the value owns the object the pointer points to.
constexpr uint32_t RVALUE_FLAG_OWNS_PTR = 0x8;

// Objects that a ptr value may own (flag RVALUE_FLAG_OWNS_PTR); releasing the
// value destroys them through this virtual destructor.
class RValueOwnedObject {
public:
    virtual ~RValueOwnedObject() = default;
};

struct RValue {
    union {
        double real;         // real, bool
        int32_t v32;         // int32 (low 32 bits)
        int64_t v64;         // int64
        uint64_t bits;       // the payload as raw bits (ref: tag << 32 | index)
        void* ptr;           // ptr
        StringRef* str;      // string, may be null
        ArrayRef* arr;       // array, may be null
        VQObjectBase* obj;   // struct, method, instance, accessor
    };
    uint32_t flags;
    uint32_t kind;  // RValueKind in the low 24 bits; the upper 8 bits are 0
};
static_assert(sizeof(RValue) == 16);
static_assert(offsetof(RValue, bits) == 0);
static_assert(offsetof(RValue, flags) == 8);
static_assert(offsetof(RValue, kind) == 12);

inline uint32_t RValue_Kind(const RValue* value) { return value->kind & RVALUE_KIND_MASK; }

inline bool RValue_IsRefKind(uint32_t kind) { return ((RVALUE_REF_KIND_MASK >> (kind & 31)) & 1) != 0; }

// ---- Initialise: the old content is ignored; only payload and kind are written.

inline void RValue_InitUnset(RValue* value)
{
    value->bits = 0;
    value->kind = VALUE_UNSET;
}
inline void RValue_InitReal(RValue* value, double real)
{
    value->real = real;
    value->kind = VALUE_REAL;
}
inline void RValue_InitRealFromInt(RValue* value, int32_t number)
{
    value->real = double(number);
    value->kind = VALUE_REAL;
}
inline void RValue_InitRealFromFloat(RValue* value, float number)
{
    value->real = double(number);
    value->kind = VALUE_REAL;
}
inline void RValue_InitBool(RValue* value, bool truth)
{
    value->real = truth ? 1.0 : 0.0;
    value->kind = VALUE_BOOL;
}
inline void RValue_InitInt64(RValue* value, int64_t number)
{
    value->v64 = number;
    value->kind = VALUE_INT64;
}
inline void RValue_InitObject(RValue* value, VQObjectBase* object)
{
    value->obj = object;
    value->kind = VALUE_OBJECT;
}
// A ref value: the handle's type tag in the high word of the payload, its
// index in the low word (negative indices such as noone keep their bits).
inline void RValue_InitRefPayload(RValue* value, uint64_t payload)
{
    value->bits = payload;
    value->flags = 0;
    value->kind = VALUE_REF;
}
inline void RValue_InitRef(RValue* value, uint32_t tag, int32_t index)
{
    RValue_InitRefPayload(value, (uint64_t(tag) << 32) | uint64_t(uint32_t(index)));
}
// A ref value from an asset constant of compiled code: asset type number in the
// top byte, index in the low 24 bits; type 14 names an instance.
void RValue_InitAssetRef(RValue* value, int32_t assetConstant);

// Fresh storage made undefined with flags 0; nothing is released.
inline void RValue_InitUndefined(RValue* value)
{
    value->bits = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// ---- Release

// Drops the reference the value holds. A string value keeps kind 1 with payload
// 0; an array value keeps its payload (its storage belongs to its collector
// node); a ptr value that owns its object destroys it.
inline void RValue_Release(RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        if (value->str != nullptr) StringRef_Release(value->str);
        value->bits = 0;
        break;
    case VALUE_ARRAY:
        if (g_ArrayCopyOnWrite && value->arr != nullptr) {
            ArrayRef* array = value->arr;
            array->refCount = int32_t(uint32_t(array->refCount) - 1u);
            if (array->ownerStamp == 0) array->ownerStamp = g_ArrayCurrentOwnerStamp;
        }
        break;
    case VALUE_PTR:
        if ((value->flags & RVALUE_FLAG_OWNS_PTR) != 0 && value->ptr != nullptr)
            delete static_cast<RValueOwnedObject*>(value->ptr);
        break;
    default:
        break;
    }
}

// The destructor of every local value at every scope exit of compiled code.
inline void RValue_ReleaseIfRef(RValue* value)
{
    if (RValue_IsRefKind(value->kind)) RValue_Release(value);
}

// A value owned by a C++ scope of the runner: starts undefined and is
// released at every exit, exceptions included.
struct LocalValue {
    LocalValue() { RValue_InitUndefined(&v); }
    ~LocalValue() { RValue_ReleaseIfRef(&v); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
    RValue v;
};

// ---- Set: release first, then as the initialise operation.

inline void RValue_SetReal(RValue* value, double real)
{
    RValue_ReleaseIfRef(value);
    RValue_InitReal(value, real);
}
inline void RValue_SetRealFromInt(RValue* value, int32_t number)
{
    RValue_ReleaseIfRef(value);
    RValue_InitRealFromInt(value, number);
}
inline void RValue_SetRealFromFloat(RValue* value, float number)
{
    RValue_ReleaseIfRef(value);
    RValue_InitRealFromFloat(value, number);
}
inline void RValue_SetBool(RValue* value, bool truth)
{
    RValue_ReleaseIfRef(value);
    RValue_InitBool(value, truth);
}
inline void RValue_SetInt64(RValue* value, int64_t number)
{
    RValue_ReleaseIfRef(value);
    RValue_InitInt64(value, number);
}
inline void RValue_SetObject(RValue* value, VQObjectBase* object)
{
    RValue_ReleaseIfRef(value);
    RValue_InitObject(value, object);
}
inline void RValue_SetRefPayload(RValue* value, uint64_t payload)
{
    RValue_ReleaseIfRef(value);
    RValue_InitRefPayload(value, payload);
}
inline void RValue_SetRef(RValue* value, uint32_t tag, int32_t index)
{
    RValue_ReleaseIfRef(value);
    RValue_InitRef(value, tag, index);
}

// ---- Copy

// Copies the payload of a reference kind, taking a new reference; kind and
// flags are not touched. Arrays and structs pass the write barrier with the
// top of the context stack as holder.
inline void RValue_CopyPayload(RValue* destination, const RValue* source)
{
    switch (RValue_Kind(source)) {
    case VALUE_STRING: {
        StringRef* record = source->str;
        if (record != nullptr) record->m_refCount = int32_t(uint32_t(record->m_refCount) + 1u);
        destination->str = record;
        break;
    }
    case VALUE_ARRAY: {
        ArrayRef* array = source->arr;
        destination->arr = array;
        if (array == nullptr) break;
        if (g_ArrayCopyOnWrite) {
            array->refCount = int32_t(uint32_t(array->refCount) + 1u);
            if (array->ownerStamp == 0) array->ownerStamp = g_ArrayCurrentOwnerStamp;
        }
        GC_WriteBarrier(ContextStack_Top(), array->owner);
        break;
    }
    case VALUE_OBJECT: {
        VQObjectBase* object = source->obj;
        destination->obj = object;
        if (object == nullptr) break;
        GC_WriteBarrier(ContextStack_Top(), object);
        break;
    }
    default:
        break;
    }
}

// For fresh storage: kind and flags from the source, then the payload.
inline RValue* RValue_CopyConstruct(RValue* destination, const RValue* source)
{
    destination->kind = source->kind;
    destination->flags = source->flags;
    if (RValue_IsRefKind(source->kind))
        RValue_CopyPayload(destination, source);
    else
        destination->bits = source->bits;
    return destination;
}

// For storage whose old content was already released. Storing undefined over
// an array, struct or accessor tells the collector the generation of the
// object that lost the reference.
inline void RValue_CopyInto(RValue* destination, const RValue* source)
{
    uint32_t oldKind = RValue_Kind(destination);
    destination->kind = source->kind;
    destination->flags = source->flags;
    if (RValue_IsRefKind(source->kind)) {
        RValue_CopyPayload(destination, source);
        return;
    }
    if (RValue_Kind(source) == VALUE_UNDEFINED) {
        if (oldKind == VALUE_ARRAY) {
            if (destination->arr != nullptr && destination->arr->owner != nullptr)
                GC_NoteGeneration(destination->arr->owner->m_generation);
        } else if (oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR) {
            if (destination->obj != nullptr) GC_NoteGeneration(destination->obj->m_generation);
        }
    }
    destination->bits = source->bits;
}

// destination = source. Assigning a value to itself changes nothing.
inline RValue* RValue_Assign(RValue* destination, const RValue* source)
{
    if (destination == source) return destination;
    RValue aside;
    std::memcpy(&aside, source, sizeof aside);
    RValue_ReleaseIfRef(destination);
    RValue_CopyInto(destination, &aside);
    return destination;
}

// Release, then copy. No same-address test: the source must not live in the
// destination (compiled code passes a copy it made aside).
inline void RValue_ReleaseAndCopy(RValue* destination, const RValue* source)
{
    RValue_ReleaseIfRef(destination);
    RValue_CopyInto(destination, source);
}

// "number", "string", ... ; "method" for a struct holding a method value;
// "unknown" for unset and any kind that does not exist.
const char* RValue_KindName(const RValue* value);

// Member slots, through the object's virtual operations: the own slot, created
// when missing; and the own slot, else the first along the prototype chain,
// else a new own slot.
RValue* VQObjectBase_FindOrAddSlot(VQObjectBase* object, int32_t slotId);
RValue* VQObjectBase_FindSlotInherited(VQObjectBase* object, int32_t slotId);
