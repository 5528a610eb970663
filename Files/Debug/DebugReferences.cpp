// The debug reference table and reading and writing through references.
#include "Files/Debug/DebugReferences.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Code/WeakRef.h"
#include "Files/Variable/VariableAccess.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<DbgRef*> g_refs;

char* NameWithIndex(const char* base, int32_t index)
{
    std::string name = base != nullptr ? base : "";
    if (index >= 0) name += "@" + std::to_string(index);
    return String_Duplicate(name.c_str());
}

char* NameWithRef(const char* base, const DbgRef* indexRef)
{
    std::string name = base != nullptr ? base : "";
    name += "@";
    name += indexRef->name != nullptr ? indexRef->name : "";
    return String_Duplicate(name.c_str());
}

DbgRef* NewRoot(VQObjectBase* owner, int32_t slot)
{
    auto* ref = new DbgRef();
    ref->owner = new CWeakRef();
    WeakRef_Point(ref->owner, owner);
    GC_AddToRootContainer(ref->owner);
    ref->slot = slot;
    return ref;
}

// The element at `index` of an array value; false outside it.
bool ReadElement(RValue* array, int32_t index, RValue* out)
{
    if (RValue_Kind(array) != VALUE_ARRAY || array->arr == nullptr) return false;
    if (index == DBGREF_NO_INDEX) {
        RValue_Assign(out, array);
        return true;
    }
    if (index < 0 || index >= ArrayRef_Length(array->arr)) return false;
    RValue_Assign(out, ArrayRef_ItemAt(array->arr, index));
    return true;
}

bool WriteElement(RValue* array, int32_t index, RValue* value)
{
    if (RValue_Kind(array) != VALUE_ARRAY || array->arr == nullptr) return false;
    if (index < 0 || index >= ArrayRef_Length(array->arr)) return false;
    ContextStackScope scope(array->arr->owner);
    RValue_Assign(ArrayRef_ItemAt(array->arr, index), value);
    return true;
}

bool IndexOf(const DbgRef* ref, int32_t& index)
{
    index = ref->arrayIndex;
    if (ref->indexRef == nullptr) return true;
    LocalValue value;
    if (!DbgRef_Read(ref->indexRef, &value.v)) return ref->parent == nullptr;
    index = RValue_ToInt32(&value.v);
    return true;
}

}  // namespace

int32_t DbgRef_Register(DbgRef* ref)
{
    const auto empty = std::find(g_refs.begin(), g_refs.end(), nullptr);
    if (empty != g_refs.end()) {
        *empty = ref;
        return int32_t(empty - g_refs.begin());
    }
    if (g_refs.size() == g_refs.capacity()) g_refs.reserve(std::max<size_t>(g_refs.size(), 10) * 3 / 2);
    g_refs.push_back(ref);
    return int32_t(g_refs.size() - 1);
}

int32_t DbgRef_Create(const char* name, VQObjectBase* owner, int32_t slot, int32_t arrayIndex)
{
    DbgRef* ref = NewRoot(owner, slot);
    ref->arrayIndex = arrayIndex < 0 ? DBGREF_NO_INDEX : arrayIndex;
    ref->name = NameWithIndex(name, arrayIndex);
    return DbgRef_Register(ref);
}

int32_t DbgRef_CreateWithIndexRef(const char* name, VQObjectBase* owner, int32_t slot, int32_t indexHandle)
{
    DbgRef* indexRef = DbgRef_Get(indexHandle);
    if (indexRef == nullptr) return -1;
    DbgRef* ref = NewRoot(owner, slot);
    ref->indexRef = indexRef;
    ref->name = NameWithRef(name, indexRef);
    return DbgRef_Register(ref);
}

int32_t DbgRef_CreateElement(int32_t base, int32_t arrayIndex) { return DbgRef_CreateMember(base, -1, arrayIndex); }

int32_t DbgRef_CreateMember(int32_t base, int32_t slot, int32_t arrayIndex)
{
    DbgRef* parent = DbgRef_Get(base);
    if (parent == nullptr) return -1;
    auto* ref = new DbgRef();
    ref->parent = parent;
    ref->slot = slot;
    ref->arrayIndex = arrayIndex < 0 ? DBGREF_NO_INDEX : arrayIndex;
    ref->name = NameWithIndex(parent->name, arrayIndex);
    return DbgRef_Register(ref);
}

int32_t DbgRef_CreateIndexedByRef(int32_t base, int32_t indexHandle)
{
    DbgRef* parent = DbgRef_Get(base);
    DbgRef* indexRef = DbgRef_Get(indexHandle);
    if (parent == nullptr || indexRef == nullptr) return -1;
    auto* ref = new DbgRef();
    ref->parent = parent;
    ref->indexRef = indexRef;
    ref->name = NameWithRef(parent->name, indexRef);
    return DbgRef_Register(ref);
}

DbgRef* DbgRef_Get(int32_t handle)
{
    return handle >= 0 && size_t(handle) < g_refs.size() ? g_refs[size_t(handle)] : nullptr;
}

int32_t DbgRef_Count() { return int32_t(g_refs.size()); }

namespace {

// Where a reference's value lives: an element of an array value, or a
// variable of an instance or struct.
struct Place {
    LocalValue array;
    VQObjectBase* object = nullptr;
    int32_t slot = -1;
    int32_t index = DBGREF_NO_INDEX;
};

bool Resolve(const DbgRef* ref, Place& place)
{
    if (ref == nullptr) return false;
    if (ref->parent == nullptr) {
        IndexOf(ref, place.index);
        place.object = ref->owner != nullptr ? ref->owner->m_target : nullptr;
        place.slot = ref->slot;
        return place.object != nullptr;
    }
    LocalValue parent;
    if (!DbgRef_Read(ref->parent, &parent.v) || !IndexOf(ref, place.index)) return false;
    if (ref->indexRef != nullptr || ref->slot < 0 || RValue_Kind(&parent.v) == VALUE_ARRAY) {
        RValue_Assign(&place.array.v, &parent.v);
        return true;
    }
    if (RValue_Kind(&parent.v) != VALUE_OBJECT || parent.v.obj == nullptr) return false;
    place.object = parent.v.obj;
    place.slot = ref->slot;
    return true;
}

}  // namespace

bool DbgRef_Read(const DbgRef* ref, RValue* out)
{
    Place place;
    if (!Resolve(ref, place)) return false;
    if (place.object == nullptr) return ReadElement(&place.array.v, place.index, out);
    return Variable_GetOnObject(place.object, place.slot, place.index, out, false, false);
}

bool DbgRef_Write(const DbgRef* ref, RValue* value)
{
    Place place;
    if (!Resolve(ref, place)) return false;
    if (place.object == nullptr) return WriteElement(&place.array.v, place.index, value);
    return Variable_SetOnObject(place.object, place.slot, place.index, value);
}

void DbgRef_FreeAll()
{
    for (DbgRef* ref : g_refs) {
        if (ref == nullptr) continue;
        if (ref->owner != nullptr) GC_RemoveFromRootContainer(ref->owner);
        MemoryManager_Free(ref->name);
        delete ref;
    }
    g_refs.clear();
}
