#include "Files/Code/Array.h"

#include <cstring>

#include "Files/Code/Collector.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/GlobalObject.h"
#include "Platform/MemoryManager.h"

bool g_ArrayCopyOnWrite = false;
int64_t g_ArrayCurrentOwnerStamp = 0;
PendingIndexError g_PendingIndexError = {0, 0, 0, 0, -1};
VQObjectBase* g_LastElementOwner = nullptr;

namespace {

// The holder a new or cloned array is recorded against.
VQObjectBase* BarrierHolder()
{
    VQObjectBase* top = ContextStack_Top();
    return top != nullptr ? top : g_GlobalObject;
}

void SetRealZero(RValue* value)
{
    value->bits = 0;
    value->kind = VALUE_REAL;
}

// Sets the length, growing the storage with real zeros or shrinking it (to
// nothing at 0). Elements beyond a new, smaller length must be released by
// the caller first. False, with the array unchanged, when the storage cannot
// be had.
bool SetLength(ArrayRef* array, int64_t length)
{
    if (length > INT32_MAX) {
        RuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                     (unsigned long long)(uint64_t(length) * sizeof(RValue)));
        return false;
    }
    int32_t old = array->length;
    if (length == 0) {
        MemoryManager_Free(array->items);
        array->items = nullptr;
    } else if (length != old) {
        auto* items = static_cast<RValue*>(
            MemoryManager_Resize(array->items, uint64_t(length) * sizeof(RValue), __FILE__, __LINE__));
        if (items == nullptr) return false;
        if (length > old) std::memset(items + old, 0, size_t(length - old) * sizeof(RValue));
        array->items = items;
    }
    array->length = int32_t(length);
    return true;
}

// The variable becomes a new empty array (its old content already released).
ArrayRef* MakeNewArray(RValue* variable)
{
    ArrayRef* array = ArrayRef_Create();
    variable->arr = array;
    variable->flags = 0;
    variable->kind = VALUE_ARRAY;
    return array;
}

// Copy-on-write: the variable gets a private copy of a shared array.
ArrayRef* CloneForWrite(RValue* variable, ArrayRef* shared)
{
    ArrayRef* clone = ArrayRef_Create();
    clone->ownerStamp = g_ArrayCurrentOwnerStamp;
    if (!SetLength(clone, shared->length)) return shared;
    {
        ContextStackScope holder(clone->owner);
        for (int32_t i = 0; i < shared->length; ++i) RValue_CopyInto(&clone->items[i], &shared->items[i]);
    }
    shared->refCount = int32_t(uint32_t(shared->refCount) - 1u);
    variable->arr = clone;
    GC_WriteBarrier(BarrierHolder(), clone->owner);
    return clone;
}

// The store steps shared by RValueArray_SetElement and RValueArray_StoreElement.
int32_t StoreInto(ArrayRef* array, RValue* value, CInstance* self, int32_t index)
{
    if (array->ownerStamp == 0) array->ownerStamp = g_ArrayCurrentOwnerStamp;
    if ((array->flags & ARRAY_FLAG_IMMUTABLE) != 0) RuntimeError("Unable to write to immutable array");
    if (index >= array->length) {
        // A value taken from this array's own storage moves with it.
        uintptr_t oldStart = reinterpret_cast<uintptr_t>(array->items);
        uintptr_t at = reinterpret_cast<uintptr_t>(value);
        bool inside = oldStart != 0 && at >= oldStart && at < oldStart + uintptr_t(array->length) * sizeof(RValue);
        if (!SetLength(array, int64_t(index) + 1)) return ContextStack_Depth();
        if (inside) value = reinterpret_cast<RValue*>(reinterpret_cast<uintptr_t>(array->items) + (at - oldStart));
    }
    if (index < 0) {
        g_PendingIndexError = PendingIndexError{1, index, 0, array->length, -1};
        return array->length;
    }
    ContextStackScope holder(array->owner);
    RValue_StoreViaAccessor(&array->items[index], value, self, index);
    return holder.Pop();
}

struct AccessorCall {
    VQObjectBase* self;
    ScriptFunction function;
};

// The accessor's function in own slot `functionSlot` and the self to call it
// with (its owner, else the given self); reports and gives no function when
// the call cannot be made.
bool PrepareAccessorCall(VQObjectBase* accessor, int32_t functionSlot, CInstance* self, const char* missingText,
                         AccessorCall* call)
{
    RValue* ownerSlot = accessor->FindSlot(0);
    RValue* functionValue = accessor->FindSlot(functionSlot);
    // A setter call needs both slots and is skipped quietly without them.
    if (functionSlot == 2 && (ownerSlot == nullptr || functionValue == nullptr)) return false;
    call->function = functionValue != nullptr ? reinterpret_cast<ScriptFunction>(functionValue->ptr) : nullptr;
    if (call->function == nullptr) {
        RuntimeError_Text(missingText);
        return false;
    }
    call->self = ownerSlot != nullptr ? static_cast<VQObjectBase*>(ownerSlot->ptr) : nullptr;
    if (call->self == nullptr) call->self = AsObject(self);
    if (call->self == nullptr) {
        RuntimeError("Dynamically bound property called with NULL self");
        return false;
    }
    return true;
}

}  // namespace

// ---- The collector's node.

GCArrayThing::GCArrayThing() : VQObjectBase(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND)
{
    m_array = static_cast<ArrayRef*>(MemoryManager_Allocate(sizeof(ArrayRef), __FILE__, __LINE__, true));
    m_array->owner = this;
    Register();
    m_kind = OBJECT_KIND_ARRAY;
}

GCArrayThing::~GCArrayThing()
{
    ArrayRef* array = m_array;
    for (int32_t i = 0; i < array->length; ++i) RValue_ReleaseIfRef(&array->items[i]);
    MemoryManager_Free(array->items);
    MemoryManager_Free(array);
}

bool GCArrayThing::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < m_array->length; ++i) GC_QueueMarkValue(&m_array->items[i], this);
    return true;
}

void GCArrayThing::Free(bool keepMap)
{
    (void)keepMap;
    delete this;
}

void GCArrayThing::FreeDeferred(bool keepMap, GCDeferralList* deferrals)
{
    (void)keepMap;
    // The elements' strings and arrays are counted on the main thread only.
    if (deferrals != nullptr)
        GCDeferralList_AddArray(deferrals, this);
    else
        delete this;
}

// ---- Records.

ArrayRef* ArrayRef_Create()
{
    auto* thing = new GCArrayThing();
    ArrayRef* array = thing->m_array;
    if (g_ArrayCopyOnWrite) {
        array->refCount = 1;
        array->ownerStamp = 0;
    }
    return array;
}

RValue* RValue_InitNewArray(RValue* out, int32_t length)
{
    ArrayRef* array = MakeNewArray(out);
    if (length > 0) SetLength(array, length);
    return out;
}

ArrayRef* ArrayRef_CloneRange(ArrayRef* source, int64_t ownerStamp, int32_t start, int32_t count)
{
    if (source == nullptr) return nullptr;
    if (count == ARRAY_COUNT_ALL) count = source->length;
    // Keep the range inside the source: a range past its end would read
    // beyond the storage.
    int64_t first = start;
    int64_t n = count;
    if (first < 0) {
        n += first;
        first = 0;
    }
    if (first > source->length) first = source->length;
    if (n > source->length - first) n = source->length - first;
    if (n < 0) n = 0;
    ArrayRef* clone = ArrayRef_Create();
    clone->ownerStamp = ownerStamp;
    if (SetLength(clone, n)) {
        ContextStackScope holder(clone->owner);
        for (int64_t i = 0; i < n; ++i) RValue_CopyInto(&clone->items[i], &source->items[first + i]);
    }
    if (g_ArrayCopyOnWrite) source->refCount = int32_t(uint32_t(source->refCount) - 1u);
    return clone;
}

void RValueArray_Resize(ArrayRef* array, int32_t length)
{
    if (array == nullptr) return;
    if (length < 0) length = 0;
    if (length < array->length) {
        for (int32_t i = length; i < array->length; ++i) {
            RValue_ReleaseIfRef(&array->items[i]);
            RValue_InitUndefined(&array->items[i]);
        }
        SetLength(array, length);
    } else if (length > array->length) {
        SetLength(array, length);
    }
}

// ---- Element access from compiled code.

RValue* RValueArray_ReadElement(RValue* value, int32_t index)
{
    if (RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr) {
        ArrayRef* array = value->arr;
        if (index >= 0 && index < array->length) return &array->items[index];
        RuntimeError("index out of bounds request %d maximum size is %d", index, array->length);
        return nullptr;
    }
    RuntimeError("trying to index variable that is not an array");
    return value;
}

RValue* RValueArray_PeekElement(RValue* value, int32_t index)
{
    uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_UNSET) {
        RuntimeError("ARRAY argument is unset");
        return nullptr;
    }
    if (kind != VALUE_ARRAY || value->arr == nullptr) return nullptr;
    if (index < 0 || index >= value->arr->length) return nullptr;
    return &value->arr->items[index];
}

RValue* RValueArray_WriteElement(RValue* variable, int32_t index)
{
    ArrayRef* array = RValue_Kind(variable) == VALUE_ARRAY ? variable->arr : nullptr;
    if (array == nullptr) {
        RValue_ReleaseIfRef(variable);
        variable->bits = 0;
        array = MakeNewArray(variable);
        array->ownerStamp = g_ArrayCurrentOwnerStamp;
        GC_WriteBarrier(BarrierHolder(), array->owner);
    } else if (g_ArrayCopyOnWrite && array->ownerStamp != g_ArrayCurrentOwnerStamp && array->refCount != 1) {
        array = CloneForWrite(variable, array);
    }
    if ((array->flags & ARRAY_FLAG_IMMUTABLE) != 0) RuntimeError("Unable to write to immutable array");
    if (index >= array->length && !SetLength(array, int64_t(index) + 1)) return nullptr;
    if (index < 0) return nullptr;
    return &array->items[index];
}

RValue* RValueArray_WriteElementInContext(RValue* variable, int32_t index)
{
    RValue* element = RValueArray_WriteElement(variable, index);
    ContextStack_Push(variable->arr->owner);
    return element;
}

// ---- The runner's general element access.

bool RValueArray_GetElement(RValue* out, RValue* value, CInstance* self, int32_t index, bool write, bool grow)
{
    if (index == ARRAY_INDEX_NONE) {
        if (RValue_IsAccessorObject(value)) {
            RValue_LoadViaAccessor(out, value, self, index);
        } else if (out != value) {
            RValue_ReleaseIfRef(out);
            RValue_CopyInto(out, value);
        }
        return true;
    }
    if (RValue_Kind(value) != VALUE_ARRAY) {
        if (!write) {
            if (!RValue_IsAccessorObject(value)) RuntimeError("trying to index a variable which is not an array");
            RValue_LoadViaAccessor(out, value, self, index);
            return true;
        }
        RValue_ReleaseIfRef(value);
        value->bits = 0;
        ArrayRef* made = MakeNewArray(value);
        GC_WriteBarrier(g_CurrentMemberOwner != nullptr ? g_CurrentMemberOwner : g_GlobalObject, made->owner);
    }
    ArrayRef* array = value->arr;
    if (array != nullptr && array->ownerStamp == 0) array->ownerStamp = g_ArrayCurrentOwnerStamp;
    if (index >= 0 && array != nullptr) {
        if (write && grow) {
            // A shared array is copied before it grows, so that its other
            // holders never see the growth.
            if (g_ArrayCopyOnWrite && array->ownerStamp != g_ArrayCurrentOwnerStamp) {
                array = ArrayRef_CloneRange(array, g_ArrayCurrentOwnerStamp, 0, ARRAY_COUNT_ALL);
                value->arr = array;
            }
            if (index >= array->length) SetLength(array, int64_t(index) + 1);
        }
        if (index < array->length) {
            RValue* element = &array->items[index];
            if (!write) {
                RValue_LoadViaAccessor(out, element, self, index);
                g_LastElementOwner = nullptr;
                return true;
            }
            if (RValue_Kind(element) != VALUE_ARRAY) {
                RValue_ReleaseIfRef(element);
                element->bits = 0;
                ArrayRef* made = MakeNewArray(element);
                GC_WriteBarrier(array->owner, made->owner);
            }
            RValue_ReleaseIfRef(out);
            out->ptr = element;
            out->flags = 0;
            out->kind = VALUE_PTR;
            g_LastElementOwner = array->owner;
            return true;
        }
    }
    g_PendingIndexError = PendingIndexError{1, index, 0, array != nullptr ? array->length : 0, -1};
    RValue_ReleaseIfRef(out);
    SetRealZero(out);
    return false;
}

int32_t RValueArray_SetElement(RValue* variable, RValue* value, CInstance* self, int32_t index)
{
    bool isArray = RValue_Kind(variable) == VALUE_ARRAY;
    if ((index == ARRAY_INDEX_NONE && !isArray) || RValue_IsAccessorObject(variable)) {
        RValue_StoreViaAccessor(variable, value, self, index);
        return ContextStack_Depth();
    }
    if (isArray && index == ARRAY_INDEX_NONE) {
        RValue_Assign(variable, value);
        return ContextStack_Depth();
    }
    ArrayRef* array;
    LocalValue kept;
    if (isArray) {
        array = variable->arr;
        if (array == nullptr) {
            array = MakeNewArray(variable);
            GC_WriteBarrier(ContextStack_Top(), array->owner);
        } else if (g_ArrayCopyOnWrite && array->ownerStamp != g_ArrayCurrentOwnerStamp && array->refCount != 1) {
            array = CloneForWrite(variable, array);
        }
    } else {
        // Storing a variable into an element of itself: keep its old content
        // alive past the release.
        if (value == variable) {
            RValue_CopyConstruct(&kept.v, value);
            value = &kept.v;
        }
        RValue_ReleaseIfRef(variable);
        variable->bits = 0;
        array = MakeNewArray(variable);
        GC_WriteBarrier(ContextStack_Top(), array->owner);
    }
    return StoreInto(array, value, self, index);
}

int32_t RValueArray_StoreElement(RValue* variable, RValue* value, CInstance* self, int32_t index)
{
    if (RValue_Kind(variable) != VALUE_ARRAY || variable->arr == nullptr) return ContextStack_Depth();
    return StoreInto(variable->arr, value, self, index);
}

// ---- Accessors.

bool RValue_IsAccessorObject(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_ACCESSOR;
}

void RValue_StoreViaAccessor(RValue* destination, RValue* value, CInstance* self, int32_t index)
{
    if (RValue_IsAccessorObject(destination)) {
        AccessorCall call;
        if (!PrepareAccessorCall(destination->obj, 2, self, "Unable to set property", &call)) return;
        LocalValue result;
        RValue indexValue;
        indexValue.flags = 0;
        RValue_InitInt64(&indexValue, index);
        // The index travels as a second argument beyond the count.
        RValue* args[2] = {value, &indexValue};
        call.function(AsInstance(call.self), AsInstance(call.self), &result.v, 1, args);
        return;
    }
    if (destination == value) return;
    RValue_Assign(destination, value);
}

void RValue_LoadViaAccessor(RValue* out, RValue* source, CInstance* self, int32_t index)
{
    if (RValue_IsAccessorObject(source)) {
        AccessorCall call;
        if (!PrepareAccessorCall(source->obj, 1, self, "Unable to get property", &call)) return;
        if (call.self->m_kind == OBJECT_KIND_PROTOTYPE) return;
        RValue_ReleaseIfRef(out);
        RValue_InitUndefined(out);
        RValue indexValue;
        indexValue.flags = 0;
        RValue_InitInt64(&indexValue, index);
        RValue* args[1] = {&indexValue};
        call.function(AsInstance(call.self), AsInstance(call.self), out, 1, args);
        uint32_t kind = RValue_Kind(out);
        if (kind == VALUE_ARRAY && out->arr != nullptr)
            GC_WriteBarrier(ContextStack_Top(), out->arr->owner);
        else if (kind == VALUE_OBJECT && out->obj != nullptr)
            GC_WriteBarrier(ContextStack_Top(), out->obj);
        return;
    }
    if (out == source) return;
    RValue_Assign(out, source);
}

VQObjectBase* PropertyObject_Create(VQObjectBase* owner, ScriptFunction getter, ScriptFunction setter)
{
    VQObjectBase* accessor =
        VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_ACCESSOR, false);
    accessor->m_className = "Property";
    accessor->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    accessor->m_prototype = nullptr;
    void* parts[3] = {owner, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
    for (int32_t slot = 0; slot < 3; ++slot) {
        RValue* cell = accessor->FindOrAddSlot(slot);
        RValue_ReleaseIfRef(cell);
        cell->ptr = parts[slot];
        cell->flags = 0;
        cell->kind = VALUE_PTR;
    }
    GC_WriteBarrier(accessor, JS_RootPrototype());
    accessor->SetStructHooks();
    return accessor;
}
