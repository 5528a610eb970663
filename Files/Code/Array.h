#pragma once
// Arrays: the record an array value points to, its collector node, element
// reads and writes, growth on writes past the end (new items are the real 0),
// copy-on-write when the game's options switch it on, whole-array copies and
// resizing, and the accessor objects that let a value stand for a getter and
// setter pair.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"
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
// The index that means "no index": the whole value.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
// ArrayRef_CloneRange's count for "the whole source".
constexpr int32_t ARRAY_COUNT_ALL = 0x7FFFFFFF;

// Copy-on-write switch (bit 29 of the game's option flags) and the current
// owner stamp (changed only by the interpreter's call machinery).
extern bool g_ArrayCopyOnWrite;
extern int64_t g_ArrayCurrentOwnerStamp;

// Filled by the general element paths instead of raising an index error; the
// caller reports it.
struct PendingIndexError {
    uint8_t set;
    int32_t index;
    int32_t secondIndex;  // always 0 here
    int32_t length;       // the array's length, 0 when the value was not an array
    int32_t minusOne;     // always -1
};
extern PendingIndexError g_PendingIndexError;

// The array node that holds the element last returned for writing by
// RValueArray_GetElement; null after a read. The interpreter's next store uses
// it as holder.
extern VQObjectBase* g_LastElementOwner;

// The collector's node for one array; it owns the record and, when it dies,
// the elements and their storage.
class GCArrayThing : public VQObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;

    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Deletes the node, releasing the elements.
    void Free(bool keepMap) override;
    // Leaves the node, with its elements, to the main thread.
    void FreeDeferred(bool keepMap, GCDeferralList* deferrals) override;

    ArrayRef* m_array;
};

// Element i lies at the item storage + i x 16.
inline RValue* ArrayRef_ItemAt(ArrayRef* array, int32_t index)
{
    return reinterpret_cast<RValue*>(reinterpret_cast<char*>(array->items) + int64_t(index) * 16);
}
inline int32_t ArrayRef_Length(const ArrayRef* array) { return array != nullptr ? array->length : 0; }

// A new empty record in a new node; copy-on-write: count 1, owner stamp 0.
ArrayRef* ArrayRef_Create();
// out (fresh storage) = a new array of `length` real zeros.
RValue* RValue_InitNewArray(RValue* out, int32_t length);

// Compiled code's element read: the element, or null (index out of range,
// reported) or the value itself (not an array, reported).
RValue* RValueArray_ReadElement(RValue* value, int32_t index);
// The element or null; never grows, reports only an unset value.
RValue* RValueArray_PeekElement(RValue* value, int32_t index);
// Compiled code's element write: makes the variable an array when it is none,
// clones a shared array under copy-on-write, grows past the end; null for a
// negative index.
RValue* RValueArray_WriteElement(RValue* variable, int32_t index);
// As RValueArray_WriteElement, then pushes the array's node on the context
// stack; the caller stores into the element and pops.
RValue* RValueArray_WriteElementInContext(RValue* variable, int32_t index);
// The runner's general element access; false (with PendingIndexError filled
// and out the real 0) when the index is out of range.
bool RValueArray_GetElement(RValue* out, RValue* value, CInstance* self, int32_t index, bool write, bool grow);
// Stores the value at the index (or into the whole variable); returns the
// array length when a negative index was refused, else the context depth.
int32_t RValueArray_SetElement(RValue* variable, RValue* value, CInstance* self, int32_t index);
// The store steps of RValueArray_SetElement for a variable that holds an array.
int32_t RValueArray_StoreElement(RValue* variable, RValue* value, CInstance* self, int32_t index);
// Stores through an accessor's setter, or copies the value in.
void RValue_StoreViaAccessor(RValue* destination, RValue* value, CInstance* self, int32_t index);
// Reads through an accessor's getter, or copies the value out.
void RValue_LoadViaAccessor(RValue* out, RValue* source, CInstance* self, int32_t index);
// A new record (in a new node) holding copies of `count` elements from
// `start`; ARRAY_COUNT_ALL means the whole source. The range is clamped to the
// source.
ArrayRef* ArrayRef_CloneRange(ArrayRef* source, int64_t ownerStamp, int32_t start, int32_t count);
// Shrinking releases the dropped elements; growing adds real zeros.
void RValueArray_Resize(ArrayRef* array, int32_t length);

// A new accessor object (kind 4, class "Property") whose own slots 0, 1 and 2
// hold the owner, the getter and the setter.
VQObjectBase* PropertyObject_Create(VQObjectBase* owner, ScriptFunction getter, ScriptFunction setter);
// True for a struct value whose object is an accessor.
bool RValue_IsAccessorObject(const RValue* value);
