#pragma once
// What the script views of sequence and curve objects share: the accessor
// arguments (the element index of a getter's first argument and a setter's
// second), the refusal of an index on a scalar property, and new arrays of
// struct values.
#include <cstdint>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"

namespace script_view {

template <typename T>
T* Self(CInstance* self)
{
    return static_cast<T*>(AsObject(self));
}

inline int64_t IndexOf(const RValue* index) { return index != nullptr ? index->v64 : ARRAY_INDEX_NONE; }

inline bool RefuseIndex(int64_t index)
{
    if (index == ARRAY_INDEX_NONE) return false;
    RuntimeError("trying to index a property which is not an array");
    return true;
}

inline void SetText(RValue* result, const char* text) { RValue_AssignString(result, text != nullptr ? text : ""); }

// result = a new array of `count` values filled by fill(item, i).
template <typename Fill>
void SetNewArray(RValue* result, int32_t count, Fill&& fill)
{
    ArrayRef* array = ArrayRef_Create();
    RValueArray_Resize(array, count);
    for (int32_t i = 0; i < count; ++i) fill(ArrayRef_ItemAt(array, i), i);
    RValue_ReleaseIfRef(result);
    result->arr = array;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
}

template <typename Item>
void SetObjectArray(RValue* result, const std::vector<Item*>& list)
{
    SetNewArray(result, int32_t(list.size()), [&](RValue* item, int32_t i) { RValue_SetObject(item, list[size_t(i)]); });
}

// The items of an array value; false for a value that is not an array.
inline bool ArrayItems(const RValue* value, ArrayRef*& array, int32_t& length)
{
    if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return false;
    array = value->arr;
    length = ArrayRef_Length(array);
    return true;
}

}  // namespace script_view
