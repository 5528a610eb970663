#pragma once
// What the script views of sequence and curve objects share: the accessor
// arguments (the element index of a getter's first argument and a setter's
// second), the refusal of an index on a scalar property, and new arrays of
// struct values.
#include <cstdint>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/FunctionTypes.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Sequence/SequenceBase.h"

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

// ---- Field accessors by member pointer: numbers read as reals, text as new
// strings, flags as 1.0 and 0.0; every one refuses an array index.

template <typename T>
struct MemberOf;
template <typename C, typename V>
struct MemberOf<V C::*> {
    using Class = C;
};
template <auto F>
using ClassOf = typename MemberOf<decltype(F)>::Class;

template <auto F>
RValue* GetNumber(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, double(Self<ClassOf<F>>(self)->*F));
    return result;
}
template <auto F>
RValue* SetFloat(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[1]))) Self<ClassOf<F>>(self)->*F = float(RValue_ToReal(args[0]));
    return result;
}
template <auto F>
RValue* SetInt(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[1]))) Self<ClassOf<F>>(self)->*F = RValue_ToInt32(args[0]);
    return result;
}
template <auto F>
RValue* GetFlag(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, Self<ClassOf<F>>(self)->*F ? 1.0 : 0.0);
    return result;
}
template <auto F>
RValue* SetFlag(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[1]))) Self<ClassOf<F>>(self)->*F = RValue_ToBool(args[0]);
    return result;
}
template <auto F>
RValue* GetText(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) SetText(result, Self<ClassOf<F>>(self)->*F);
    return result;
}
// A private copy of the value as text; the old text is freed.
template <auto F>
RValue* SetTextCopy(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    char* copy = Sequence_CopyText(ArgAsString(args[0], 0));
    Sequence_FreeText(Self<ClassOf<F>>(self)->*F);
    Self<ClassOf<F>>(self)->*F = copy;
    return result;
}
// An int32 value (kind 7) rather than a real.
inline void SetInt32Value(RValue* result, int32_t v)
{
    RValue_ReleaseIfRef(result);
    result->v64 = 0;
    result->v32 = v;
    result->flags = 0;
    result->kind = VALUE_INT32;
}

template <size_t Count>
constexpr int32_t CountOf(const PropertyAccessorEntry (&)[Count])
{
    return int32_t(Count);
}

}  // namespace script_view
