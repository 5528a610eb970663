// The array built-ins.
#include "Files/Function/Function_Array.h"

#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/Operators.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/ArrayRange.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Support/Random.h"

namespace {

// ---- Reading arguments.

// The array of argument i; false (reported) when it is none, or when it is
// immutable and the built-in changes it. The record may be null (an array
// value without storage), which counts as empty.
bool ReadArray(RValue* args, int32_t i, bool mutableOnly, ArrayRef** out)
{
    *out = ArgAsArray(args, i, mutableOnly);
    if (RValue_Kind(&args[i]) != VALUE_ARRAY) return false;
    ArrayRef* array = args[i].arr;
    return !(mutableOnly && array != nullptr && (array->flags & ARRAY_FLAG_IMMUTABLE) != 0);
}

// The optional offset and length at arguments `first` and `first` + 1.
ArrayRange RangeArgs(const ArrayRef* array, int32_t argc, RValue* args, int32_t first)
{
    int32_t n = ArrayRef_Length(array);
    double offset = argc > first ? ArgAsReal(args, first) : 0.0;
    double length = argc > first + 1 ? ArgAsReal(args, first + 1) : double(n);
    return ArrayRange_Make(n, offset, length);
}

// A pointer value that compiled code passes for an array variable refers to that variable.
RValue* FollowReference(RValue* value)
{
    if (RValue_Kind(value) == VALUE_PTR && value->ptr != nullptr) return static_cast<RValue*>(value->ptr);
    return value;
}

// ---- Writing elements.

// False (reported as the failed allocation it would be) for a length beyond
// what an array can hold.
bool LengthFits(int64_t length)
{
    if (length <= INT32_MAX) return true;
    RuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                 (unsigned long long)(uint64_t(length) * sizeof(RValue)));
    return false;
}

// array[index] = a copy of value, growing the array (with real 0) to reach the
// index. The value may live in the array's own storage.
void StoreCopy(ArrayRef* array, int32_t index, const RValue* value)
{
    ScopedValue aside;
    if (index >= array->length) {
        RValue_Assign(&aside.v, value);
        value = &aside.v;
        RValueArray_Resize(array, index + 1);
        if (array->length <= index) return;
    }
    ContextStackScope holder(array->owner);
    RValue_Assign(ArrayRef_ItemAt(array, index), value);
}

// result (old content released) = a new array of `length` real zeros.
ArrayRef* NewArrayResult(RValue* result, int32_t length)
{
    RValue_ReleaseIfRef(result);
    RValue_InitNewArray(result, length > 0 ? length : 0);
    return result->arr;
}

// Removes `count` elements from `from` on, moving the rest down.
void RemoveElements(ArrayRef* array, int32_t from, int32_t count)
{
    if (count <= 0) return;
    int32_t length = array->length;
    for (int32_t i = from; i < from + count; ++i) RValue_ReleaseIfRef(ArrayRef_ItemAt(array, i));
    std::memmove(ArrayRef_ItemAt(array, from), ArrayRef_ItemAt(array, from + count),
                 size_t(length - from - count) * sizeof(RValue));
    // The vacated tail holds stale copies; clear them before the shrink releases it.
    for (int32_t i = length - count; i < length; ++i) RValue_InitReal(ArrayRef_ItemAt(array, i), 0.0);
    RValueArray_Resize(array, length - count);
}

// ---- Calling script functions.

// Calls `function` with copies of the given values: a method bound to a struct
// or instance runs with that as self, others with the caller's self and other.
class Callback {
public:
    Callback(CInstance* self, CInstance* other, RValue* function) : m_self(self), m_other(other), m_function(function)
    {
    }
    // result = function(values...).
    void Call(RValue* result, std::initializer_list<const RValue*> values)
    {
        ScopedValue copies[3];
        RValue* pointers[3];
        int32_t n = 0;
        for (const RValue* value : values) {
            RValue_Assign(&copies[n].v, value);
            pointers[n] = &copies[n].v;
            ++n;
        }
        Method_Call(m_self, m_other, result, n, m_function, pointers);
    }
    // function(element, index) with element i of the array.
    void CallWithElement(RValue* result, ArrayRef* array, int32_t index)
    {
        RValue position;
        position.flags = 0;
        RValue_InitReal(&position, double(index));
        Call(result, {ArrayRef_ItemAt(array, index), &position});
    }
    bool Predicate(ArrayRef* array, int32_t index)
    {
        ScopedValue result;
        CallWithElement(&result.v, array, index);
        return RValue_ToBool(&result.v);
    }

private:
    CInstance* m_self;
    CInstance* m_other;
    RValue* m_function;
};

// ---- Value identity of the set operations.

// Values keyed by their 64-bit hash. Equal keys mean the same value, except
// that a string is the same only as a string with the same text: two texts
// whose checksums collide stay apart.
class ValueIdentities {
public:
    // The entry of a value seen before, or -1.
    int32_t Find(const RValue* value) const
    {
        uint64_t key = RValue_Hash(value);
        const char* text = TextOf(value);
        auto [first, last] = m_byKey.equal_range(key);
        for (auto it = first; it != last; ++it) {
            const Entry& entry = m_entries[size_t(it->second)];
            if ((entry.text == nullptr) != (text == nullptr)) continue;
            if (text == nullptr || std::strcmp(entry.text, text) == 0) return it->second;
        }
        return -1;
    }
    // The entry of the value, added (count 0) when new; *added says which.
    int32_t FindOrAdd(const RValue* value, bool* added)
    {
        int32_t found = Find(value);
        *added = found < 0;
        if (found >= 0) return found;
        int32_t index = int32_t(m_entries.size());
        m_entries.push_back(Entry{TextOf(value), 0});
        m_byKey.emplace(RValue_Hash(value), index);
        return index;
    }
    int32_t& Count(int32_t entry) { return m_entries[size_t(entry)].count; }

private:
    struct Entry {
        const char* text;  // a string's text, null for other values
        int32_t count;
    };
    static const char* TextOf(const RValue* value)
    {
        return RValue_Kind(value) == VALUE_STRING ? RValue_StringTextOrEmpty(value) : nullptr;
    }
    std::vector<Entry> m_entries;
    std::unordered_multimap<uint64_t, int32_t> m_byKey;
};

// ---- Core.

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t size = argc > 0 ? ArgAsInt32(args, 0) : 0;
    ArrayRef* array = NewArrayResult(&result, size);
    if (argc > 1 && size > 0) {
        ContextStackScope holder(array->owner);
        for (int32_t i = 0; i < array->length; ++i) RValue_Assign(ArrayRef_ItemAt(array, i), &args[1]);
    }
}

void F_ArrayCreateExt(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ArrayRef* array = NewArrayResult(&result, 0);
    RValue* function = ArgAsCallable(args, 1, self, other);
    if (function == nullptr) return;
    int32_t size = ArgAsInt32(args, 0);
    if (size <= 0) return;
    RValueArray_Resize(array, size);
    Callback callback(self, other, function);
    for (int32_t i = 0; i < size && i < array->length; ++i) {
        ScopedValue value;
        RValue index;
        index.flags = 0;
        RValue_InitReal(&index, double(i));
        callback.Call(&value.v, {&index});
        StoreCopy(array, i, &value.v);
    }
}

void F_ArrayCopy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 5) {
        RuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    ArrayRef* destination;
    ArrayRef* source;
    if (!ReadArray(args, 0, true, &destination) || !ReadArray(args, 2, false, &source)) return;
    double destinationIndex = ArgAsReal(args, 1);
    ArrayRange range = RangeArgs(source, argc, args, 3);
    if (destination == nullptr || range.count == 0) return;
    if (destinationIndex < 0) destinationIndex += double(destination->length);
    if (!(destinationIndex > 0)) destinationIndex = 0;  // also NaN
    if (!LengthFits(int64_t(destinationIndex < 4e9 ? destinationIndex : 4e9) + range.count)) return;
    int32_t at = int32_t(destinationIndex);
    // The stores run from the last to the first: the destination grows once,
    // and a copy within one array toward higher indices reads every element
    // before it is overwritten.
    if (at + range.count > destination->length) RValueArray_Resize(destination, at + range.count);
    for (int32_t k = range.count - 1; k >= 0; --k) {
        int32_t from = range.At(k);
        if (from >= source->length || at + k >= destination->length) continue;
        ContextStackScope holder(destination->owner);
        RValue_Assign(ArrayRef_ItemAt(destination, at + k), ArrayRef_ItemAt(source, from));
    }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array)) return;
    int32_t length = ArgAsInt32(args, 1);
    RValueArray_Resize(array, length);
}

void F_ArrayPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array) || array == nullptr || argc < 2) return;
    int32_t at = array->length;
    int32_t count = argc - 1;
    if (!LengthFits(int64_t(at) + count)) return;
    RValueArray_Resize(array, at + count);
    if (array->length < at + count) return;
    ContextStackScope holder(array->owner);
    for (int32_t i = count - 1; i >= 0; --i) RValue_Assign(ArrayRef_ItemAt(array, at + i), &args[1 + i]);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array) || array == nullptr || array->length == 0) return;
    RValue_Assign(&result, ArrayRef_ItemAt(array, array->length - 1));
    RValueArray_Resize(array, array->length - 1);
}

void F_ArrayShift(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array) || array == nullptr || array->length == 0) return;
    RValue_Assign(&result, ArrayRef_ItemAt(array, 0));
    RemoveElements(array, 0, 1);
}

void F_ArrayInsert(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array)) return;
    if (argc < 3) {
        RuntimeError("array_insert :: takes at least 3 arguments.");
        return;
    }
    if (array == nullptr) return;
    int32_t index = ArgAsInt32(args, 1);
    int32_t length = array->length;
    if (index < 0) index = index <= -length ? 0 : length + index;
    int32_t count = argc - 2;
    int64_t newLength = index > length ? int64_t(index) + count : int64_t(length) + count;
    if (!LengthFits(newLength)) return;
    RValueArray_Resize(array, int32_t(newLength));
    if (array->length != newLength) return;
    if (index < length) {
        std::memmove(ArrayRef_ItemAt(array, index + count), ArrayRef_ItemAt(array, index),
                     size_t(length - index) * sizeof(RValue));
        for (int32_t i = index; i < index + count; ++i) RValue_InitReal(ArrayRef_ItemAt(array, i), 0.0);
    }
    ContextStackScope holder(array->owner);
    for (int32_t i = count - 1; i >= 0; --i) RValue_Assign(ArrayRef_ItemAt(array, index + i), &args[2 + i]);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array)) return;
    if (argc < 3) {
        RuntimeError("array_delete :: takes 3 arguments.");
        return;
    }
    if (array == nullptr || array->length == 0) return;
    double number = ArgAsReal(args, 2);
    ArrayRange range = ArrayRange_Make(array->length, ArgAsReal(args, 1), number);
    int32_t from = range.step > 0 ? range.start : range.start - range.count + 1;
    RemoveElements(array, from, range.count);
}

void F_ArrayFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array) || ArrayRef_Length(array) == 0) return;
    RValue_Assign(&result, ArrayRef_ItemAt(array, 0));
}

void F_ArrayLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array) || ArrayRef_Length(array) == 0) return;
    RValue_Assign(&result, ArrayRef_ItemAt(array, array->length - 1));
}

// Deep equality without recursion: arrays met again while being compared (a
// cycle) count as equal at that point.
bool ArraysEqual(ArrayRef* a, ArrayRef* b)
{
    struct Frame {
        ArrayRef* a;
        ArrayRef* b;
        int32_t next;
    };
    if (ArrayRef_Length(a) != ArrayRef_Length(b)) return false;
    std::vector<Frame> stack{Frame{a, b, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= ArrayRef_Length(top.a) || top.next >= ArrayRef_Length(top.b)) {
            if (ArrayRef_Length(top.a) != ArrayRef_Length(top.b)) return false;
            stack.pop_back();
            continue;
        }
        RValue* x = ArrayRef_ItemAt(top.a, top.next);
        RValue* y = ArrayRef_ItemAt(top.b, top.next);
        ++top.next;
        if (RValue_Kind(x) == VALUE_ARRAY && RValue_Kind(y) == VALUE_ARRAY) {
            ArrayRef* nestedA = x->arr;
            ArrayRef* nestedB = y->arr;
            if (ArrayRef_Length(nestedA) != ArrayRef_Length(nestedB)) return false;
            bool open = false;
            for (const Frame& f : stack) open = open || (f.a == nestedA && f.b == nestedB);
            if (!open && ArrayRef_Length(nestedA) > 0) stack.push_back(Frame{nestedA, nestedB, 0});
            continue;
        }
        if (RValue_Compare(x, y, g_MathEpsilon, COMPARE_EQUALITY) != 0) return false;
    }
    return true;
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetBool(&result, false);
    if (argc != 2) {
        RuntimeError("array_equals :: takes 2 arguments");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || RValue_Kind(&args[1]) != VALUE_ARRAY) return;
    RValue_SetBool(&result, ArraysEqual(args[0].arr, args[1].arr));
}

// A stable merge sort of positions that stays inside its buffers whatever the
// comparator answers (it need not be a consistent order). `before(x, y)` says
// whether position y must come before position x.
template <typename Before>
void MergeSortPositions(std::vector<int32_t>& order, Before before)
{
    size_t n = order.size();
    std::vector<int32_t> scratch(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t start = 0; start < n; start += 2 * width) {
            size_t middle = start + width < n ? start + width : n;
            size_t end = start + 2 * width < n ? start + 2 * width : n;
            size_t i = start, j = middle, k = start;
            while (i < middle && j < end) scratch[k++] = before(order[i], order[j]) ? order[j++] : order[i++];
            while (i < middle) scratch[k++] = order[i++];
            while (j < end) scratch[k++] = order[j++];
        }
        order.swap(scratch);
    }
}

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array) || array == nullptr) return;
    int32_t length = array->length;
    std::vector<int32_t> order(size_t(length > 0 ? length : 0));
    for (int32_t i = 0; i < length; ++i) order[size_t(i)] = i;

    // The positions are sorted, not the records: a comparison that throws
    // leaves the array as it was, and one that changes the array cannot make
    // the sort read outside it.
    auto element = [array](int32_t i, RValue* out) {
        if (i < array->length) RValue_Assign(out, ArrayRef_ItemAt(array, i));
    };
    if (RValue_Kind(&args[1]) == VALUE_BOOL) {
        bool ascending = args[1].real != 0.0;
        MergeSortPositions(order, [&](int32_t x, int32_t y) {
            int32_t c = RValue_Compare(ArrayRef_ItemAt(array, y), ArrayRef_ItemAt(array, x), g_MathEpsilon,
                                       COMPARE_EQUALITY);
            return ascending ? c < 0 : -c < 0;
        });
    } else {
        RValue* function = ArgAsCallable(args, 1, self, other);
        if (function == nullptr) return;
        Callback callback(self, other, function);
        MergeSortPositions(order, [&](int32_t x, int32_t y) {
            ScopedValue a, b, answer;
            element(y, &a.v);
            element(x, &b.v);
            callback.Call(&answer.v, {&a.v, &b.v});
            // Truncated toward zero: 0.5 means equal.
            return ArgAsInt32(&answer.v, 0) < 0;
        });
    }
    if (array->length != length || length == 0) return;
    // A permutation of the records as they are now: every reference stays counted once.
    std::vector<RValue> sorted(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        std::memcpy(&sorted[size_t(i)], ArrayRef_ItemAt(array, order[size_t(i)]), sizeof(RValue));
    std::memcpy(ArrayRef_ItemAt(array, 0), sorted.data(), size_t(length) * sizeof(RValue));
}

// ---- Walking with a function.

// The array, the function and the walk of a walking built-in; false when the
// array or the function is missing.
struct Walk {
    ArrayRef* array = nullptr;
    RValue* function = nullptr;
    ArrayRange range{0, 1, 0};

    bool Read(RValue* args, int32_t argc, CInstance* self, CInstance* other, bool mutableOnly, int32_t rangeArg = 2)
    {
        if (!ReadArray(args, 0, mutableOnly, &array)) return false;
        function = ArgAsCallable(args, 1, self, other);
        if (function == nullptr) return false;
        range = RangeArgs(array, argc, args, rangeArg);
        return true;
    }
    // The index of step k, or -1 once a callback has taken it out of the array.
    int32_t IndexAt(int32_t k) const
    {
        int32_t index = range.At(k);
        return index < ArrayRef_Length(array) ? index : -1;
    }
};

void F_ArrayForeach(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Walk walk;
    if (!walk.Read(args, argc, self, other, false)) return;
    Callback callback(self, other, walk.function);
    for (int32_t k = 0; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        ScopedValue ignored;
        callback.CallWithElement(&ignored.v, walk.array, index);
    }
}

void F_ArrayMap(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    NewArrayResult(&result, 0);
    if (argc < 2) {
        RuntimeError("array_map : requires at least 2 arguments");
        return;
    }
    Walk walk;
    if (!walk.Read(args, argc, self, other, false)) return;
    ArrayRef* out = result.arr;
    RValueArray_Resize(out, walk.range.count);
    Callback callback(self, other, walk.function);
    int32_t done = 0;
    for (; done < walk.range.count; ++done) {
        int32_t index = walk.IndexAt(done);
        if (index < 0) break;
        ScopedValue mapped;
        callback.CallWithElement(&mapped.v, walk.array, index);
        StoreCopy(out, done, &mapped.v);
    }
    RValueArray_Resize(out, done);
}

void F_ArrayMapExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    Walk walk;
    if (!walk.Read(args, argc, self, other, true)) return;
    Callback callback(self, other, walk.function);
    int32_t done = 0;
    for (; done < walk.range.count; ++done) {
        int32_t index = walk.IndexAt(done);
        if (index < 0) break;
        ScopedValue mapped;
        callback.CallWithElement(&mapped.v, walk.array, index);
        if (index < walk.array->length) StoreCopy(walk.array, index, &mapped.v);
    }
    RValue_SetReal(&result, double(done));
}

void F_ArrayFilter(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    ArrayRef* out = NewArrayResult(&result, 0);
    Walk walk;
    if (!walk.Read(args, argc, self, other, false)) return;
    RValueArray_Resize(out, walk.range.count);
    Callback callback(self, other, walk.function);
    int32_t kept = 0;
    for (int32_t k = 0; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        ScopedValue element;
        RValue_Assign(&element.v, ArrayRef_ItemAt(walk.array, index));
        if (callback.Predicate(walk.array, index)) StoreCopy(out, kept++, &element.v);
    }
    RValueArray_Resize(out, kept);
}

void F_ArrayFilterExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    Walk walk;
    if (!walk.Read(args, argc, self, other, true)) return;
    Callback callback(self, other, walk.function);
    int32_t kept = 0;
    for (int32_t k = 0; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        ScopedValue element;
        RValue_Assign(&element.v, ArrayRef_ItemAt(walk.array, index));
        if (!callback.Predicate(walk.array, index)) continue;
        // Kept elements go back from the walk's first index in its direction.
        int32_t at = walk.range.At(kept++);
        if (at >= 0 && at < walk.array->length) StoreCopy(walk.array, at, &element.v);
    }
    RValue_SetReal(&result, double(kept));
}

void F_ArrayReduce(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Walk walk;
    if (!walk.Read(args, argc, self, other, false, 3)) return;
    ScopedValue accumulator;
    int32_t k = 0;
    if (argc >= 3) {
        RValue_Assign(&accumulator.v, &args[2]);
    } else {
        if (walk.range.count == 0) {
            RuntimeError("array_reduce :: called with both empty array and no initial value");
            return;
        }
        RValue_Assign(&accumulator.v, ArrayRef_ItemAt(walk.array, walk.range.At(0)));
        k = 1;
    }
    Callback callback(self, other, walk.function);
    for (; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        ScopedValue next;
        RValue position;
        position.flags = 0;
        RValue_InitReal(&position, double(index));
        callback.Call(&next.v, {&accumulator.v, ArrayRef_ItemAt(walk.array, index), &position});
        RValue_Assign(&accumulator.v, &next.v);
    }
    RValue_Assign(&result, &accumulator.v);
}

void F_ArrayFindIndex(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    Walk walk;
    if (!walk.Read(args, argc, self, other, false)) return;
    Callback callback(self, other, walk.function);
    for (int32_t k = 0; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        if (callback.Predicate(walk.array, index)) return RValue_SetReal(&result, double(index));
    }
}

// array_any (stop on the first true) and array_all (stop on the first false).
void AnyOrAll(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args, bool stopOn)
{
    RValue_SetBool(&result, !stopOn);
    Walk walk;
    if (!walk.Read(args, argc, self, other, false)) return;
    Callback callback(self, other, walk.function);
    for (int32_t k = 0; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        if (callback.Predicate(walk.array, index) == stopOn) return RValue_SetBool(&result, stopOn);
    }
}

void F_ArrayAny(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    AnyOrAll(result, self, other, argc, args, true);
}
void F_ArrayAll(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    AnyOrAll(result, self, other, argc, args, false);
}

void F_ArrayCopyWhile(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    ArrayRef* out = NewArrayResult(&result, 0);
    Walk walk;
    if (!walk.Read(args, argc, self, other, false)) return;
    RValueArray_Resize(out, walk.range.count);
    Callback callback(self, other, walk.function);
    int32_t kept = 0;
    for (int32_t k = 0; k < walk.range.count; ++k) {
        int32_t index = walk.IndexAt(k);
        if (index < 0) break;
        ScopedValue element;
        RValue_Assign(&element.v, ArrayRef_ItemAt(walk.array, index));
        if (!callback.Predicate(walk.array, index)) break;
        StoreCopy(out, kept++, &element.v);
    }
    RValueArray_Resize(out, kept);
}

// ---- Searching by value, reversing, shuffling.

bool EqualValues(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, g_MathEpsilon, COMPARE_EQUALITY) == 0;
}

void F_ArrayGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 2);
    for (int32_t k = 0; k < range.count; ++k)
        if (EqualValues(ArrayRef_ItemAt(array, range.At(k)), &args[1])) return RValue_SetReal(&result, range.At(k));
}

void F_ArrayContains(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetBool(&result, false);
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 2);
    for (int32_t k = 0; k < range.count; ++k)
        if (EqualValues(ArrayRef_ItemAt(array, range.At(k)), &args[1])) return RValue_SetBool(&result, true);
}

void F_ArrayContainsExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetBool(&result, false);
    ArrayRef* array;
    ArrayRef* values;
    if (!ReadArray(args, 0, false, &array) || !ReadArray(args, 1, false, &values)) return;
    int32_t valueCount = ArrayRef_Length(values);
    if (valueCount == 0) return RValue_SetBool(&result, true);
    bool all = argc > 2 && ArgAsBool(args, 2);
    ArrayRange range = RangeArgs(array, argc, args, 3);
    int32_t matching = 0;
    for (int32_t k = 0; k < range.count; ++k) {
        const RValue* element = ArrayRef_ItemAt(array, range.At(k));
        for (int32_t v = 0; v < valueCount; ++v) {
            if (!EqualValues(element, ArrayRef_ItemAt(values, v))) continue;
            if (!all) return RValue_SetBool(&result, true);
            ++matching;
            break;
        }
    }
    if (all) RValue_SetBool(&result, matching == valueCount);
}

void F_ArrayReverse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* out = NewArrayResult(&result, 0);
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 1);
    RValueArray_Resize(out, range.count);
    ContextStackScope holder(out->owner);
    for (int32_t k = 0; k < range.count && k < out->length; ++k)
        RValue_Assign(ArrayRef_ItemAt(out, range.count - 1 - k), ArrayRef_ItemAt(array, range.At(k)));
}

void F_ArrayReverseExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 1);
    for (int32_t k = 0; k < range.count / 2; ++k)
        std::swap(*ArrayRef_ItemAt(array, range.At(k)), *ArrayRef_ItemAt(array, range.At(range.count - 1 - k)));
    RValue_SetReal(&result, double(range.count));
}

// 8 x count random transpositions of the elements items[0 .. count - 1].
void Shuffle(ArrayRef* array, int32_t first, int32_t count)
{
    if (count <= 0) return;
    for (int64_t n = 0; n < int64_t(count) * 8; ++n) {
        int32_t i = int32_t(RandomIntBelow(count));
        int32_t j = int32_t(RandomIntBelow(count));
        std::swap(*ArrayRef_ItemAt(array, first + i), *ArrayRef_ItemAt(array, first + j));
    }
}

// The range's positions in ascending order: its first and its count.
int32_t LowestPosition(const ArrayRange& range) { return range.step > 0 ? range.start : range.start - range.count + 1; }

void F_ArrayShuffle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* out = NewArrayResult(&result, 0);
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 1);
    if (range.count == 0) return;
    int32_t first = LowestPosition(range);
    RValueArray_Resize(out, range.count);
    {
        ContextStackScope holder(out->owner);
        for (int32_t k = 0; k < range.count; ++k) RValue_Assign(ArrayRef_ItemAt(out, k), ArrayRef_ItemAt(array, first + k));
    }
    Shuffle(out, 0, range.count);
}

void F_ArrayShuffleExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 1);
    Shuffle(array, LowestPosition(range), range.count);
}

// ---- Set operations.

void F_ArrayUnique(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRef* out = NewArrayResult(&result, 0);
    ArrayRef* array;
    if (!ReadArray(args, 0, false, &array)) return;
    ArrayRange range = RangeArgs(array, argc, args, 1);
    RValueArray_Resize(out, range.count);
    ValueIdentities seen;
    int32_t kept = 0;
    {
        ContextStackScope holder(out->owner);
        for (int32_t k = 0; k < range.count; ++k) {
            const RValue* element = ArrayRef_ItemAt(array, range.At(k));
            bool added;
            seen.FindOrAdd(element, &added);
            if (added) RValue_Assign(ArrayRef_ItemAt(out, kept++), element);
        }
    }
    RValueArray_Resize(out, kept);
}

void F_ArrayUniqueExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, 0.0);
    ArrayRef* array;
    if (!ReadArray(args, 0, true, &array) || array == nullptr) return;
    ArrayRange range = RangeArgs(array, argc, args, 1);
    ValueIdentities seen;
    // Copies of the distinct elements, held while they are written back over the range.
    struct Kept {
        ~Kept()
        {
            for (RValue& v : values) RValue_ReleaseIfRef(&v);
        }
        std::vector<RValue> values;
    } kept;
    for (int32_t k = 0; k < range.count; ++k) {
        const RValue* element = ArrayRef_ItemAt(array, range.At(k));
        bool added;
        seen.FindOrAdd(element, &added);
        if (!added) continue;
        RValue copy;
        RValue_CopyConstruct(&copy, element);
        kept.values.push_back(copy);
    }
    ContextStackScope holder(array->owner);
    for (size_t k = 0; k < kept.values.size(); ++k)
        RValue_Assign(ArrayRef_ItemAt(array, range.At(int32_t(k))), &kept.values[k]);
    RValue_SetReal(&result, double(kept.values.size()));
}

// The arrays of all arguments; false (reported) when there are fewer than two
// or one is not an array.
bool ReadAllArrays(int32_t argc, RValue* args, const char* countMessage, std::vector<ArrayRef*>* arrays)
{
    if (argc < 2) {
        RuntimeError("%s", countMessage);
        return false;
    }
    for (int32_t i = 0; i < argc; ++i) {
        ArrayRef* array;
        if (!ReadArray(args, i, false, &array)) return false;
        arrays->push_back(array);
    }
    return true;
}

void F_ArrayConcat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<ArrayRef*> arrays;
    if (!ReadAllArrays(argc, args, "array_concat :: needs at least 2 arguments to operate on", &arrays)) return;
    int64_t total = 0;
    for (ArrayRef* array : arrays) total += ArrayRef_Length(array);
    if (!LengthFits(total)) return;
    ArrayRef* out = NewArrayResult(&result, int32_t(total));
    if (out->length != total) return;
    ContextStackScope holder(out->owner);
    int32_t at = int32_t(total);
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it)
        for (int32_t i = ArrayRef_Length(*it) - 1; i >= 0; --i) RValue_Assign(ArrayRef_ItemAt(out, --at), ArrayRef_ItemAt(*it, i));
}

void F_ArrayUnion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<ArrayRef*> arrays;
    if (!ReadAllArrays(argc, args, "array_union :: needs at least 2 arguments to operate on", &arrays)) return;
    ValueIdentities seen;
    std::vector<const RValue*> kept;
    for (ArrayRef* array : arrays) {
        for (int32_t i = 0; i < ArrayRef_Length(array); ++i) {
            bool added;
            seen.FindOrAdd(ArrayRef_ItemAt(array, i), &added);
            if (added) kept.push_back(ArrayRef_ItemAt(array, i));
        }
    }
    ArrayRef* out = NewArrayResult(&result, int32_t(kept.size()));
    ContextStackScope holder(out->owner);
    for (int32_t i = 0; i < out->length; ++i) RValue_Assign(ArrayRef_ItemAt(out, i), kept[size_t(i)]);
}

void F_ArrayIntersection(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<ArrayRef*> arrays;
    if (!ReadAllArrays(argc, args, "array_intersection :: needs at least 2 arguments to operate on", &arrays))
        return;
    int32_t n = int32_t(arrays.size());
    ValueIdentities counts;
    int32_t shortest = ArrayRef_Length(arrays[1]);
    for (int32_t p = 1; p < n; ++p) {
        if (ArrayRef_Length(arrays[size_t(p)]) < shortest) shortest = ArrayRef_Length(arrays[size_t(p)]);
        for (int32_t i = 0; i < ArrayRef_Length(arrays[size_t(p)]); ++i) {
            bool added;
            int32_t entry = counts.FindOrAdd(ArrayRef_ItemAt(arrays[size_t(p)], i), &added);
            int32_t& count = counts.Count(entry);
            // A key missing from one argument falls behind for good; repeats
            // within one argument count once.
            if (p == 1)
                count = 1;
            else if (count == p - 1)
                count = p;
        }
    }
    ArrayRef* first = arrays[0];
    int32_t capacity = ArrayRef_Length(first) < shortest ? ArrayRef_Length(first) : shortest;
    ArrayRef* out = NewArrayResult(&result, capacity);
    int32_t kept = 0;
    {
        ContextStackScope holder(out->owner);
        for (int32_t i = 0; i < ArrayRef_Length(first) && kept < out->length; ++i) {
            const RValue* element = ArrayRef_ItemAt(first, i);
            int32_t entry = counts.Find(element);
            if (entry < 0 || counts.Count(entry) != n - 1) continue;
            counts.Count(entry) = -1;
            RValue_Assign(ArrayRef_ItemAt(out, kept++), element);
        }
    }
    RValueArray_Resize(out, kept);
}

// ---- Element access.

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, RValue_Kind(&args[0]) == VALUE_ARRAY ? double(ArrayRef_Length(args[0].arr)) : 0.0);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t n = ArgAsInt32(args, 1);
    double length = 0.0;
    if (RValue_Kind(&args[0]) == VALUE_ARRAY && n >= 0 && n < ArrayRef_Length(args[0].arr)) {
        RValue* row = ArrayRef_ItemAt(args[0].arr, n);
        if (RValue_Kind(row) == VALUE_ARRAY) length = double(ArrayRef_Length(row->arr));
    }
    RValue_SetReal(&result, length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    bool one = argc == 1 && RValue_Kind(&args[0]) == VALUE_ARRAY;
    RValue_SetReal(&result, one ? double(ArrayRef_Length(args[0].arr)) : 0.0);
}

void ClearPendingIndexError() { g_PendingIndexError.set = 0; }

void RaiseIndexError(const char* format)
{
    RuntimeError(format, g_PendingIndexError.index, g_PendingIndexError.length);
}

void F_ArrayGet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue* value = FollowReference(&args[0]);
    if (RValue_Kind(value) != VALUE_ARRAY) {
        RuntimeError("array_get :: argument 0 is not an array %d(%08x)", int32_t(RValue_Kind(value)),
                     RValue_Kind(value));
        return;
    }
    int32_t index = ArgAsInt32(args, 1);
    bool write = argc > 2 && ArgAsBool(args, 2);
    if (!write) return ArrayGet(&result, value, index);
    ClearPendingIndexError();
    RValueArray_GetElement(&result, value, self, index, true, true);
    if (g_PendingIndexError.set != 0) RaiseIndexError("array_get :: Index [%d] out of range [%d]");
}

// The messages of one form of array_set.
struct SetForm {
    const char* countMessage;
    const char* kindMessage;
    const char* indexMessage;
    bool resultIsValue;
};

void ArraySet(RValue& result, CInstance* self, int32_t argc, RValue* args, const SetForm& form)
{
    RValue* target = argc > 0 ? FollowReference(&args[0]) : nullptr;
    bool isArray = target != nullptr && RValue_Kind(target) == VALUE_ARRAY;
    if (argc != 3 || !isArray) {
        RuntimeError("%s", isArray ? form.countMessage : form.kindMessage);
        return;
    }
    int32_t index = ArgAsInt32(args, 1);
    ClearPendingIndexError();
    RValueArray_SetElement(target, &args[2], self, index);
    if (g_PendingIndexError.set != 0) return RaiseIndexError(form.indexMessage);
    if (form.resultIsValue) RValue_Assign(&result, &args[2]);
}

void F_ArraySet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    static const SetForm form{"array_set :: takes 3 arguments", "array_set :: argument 0 is not an array",
                              "array_set :: variable Index [%d] out of range [%d]", false};
    ArraySet(result, self, argc, args, form);
}

void F_ArraySetPre(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    static const SetForm form{"array_set_pre :: takes 3 arguments", "array_set_pre :: argument 0 is not an array",
                              "array_set_pre :: variable Index [%d] out of range [%d]", true};
    ArraySet(result, self, argc, args, form);
}

void F_ArraySetPost(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    RValue* target = FollowReference(&args[0]);
    int32_t index = ArgAsInt32(args, 1);
    ClearPendingIndexError();
    RValueArray_GetElement(&result, target, self, index, false, false);
    if (g_PendingIndexError.set != 0) return RaiseIndexError("array_set_post :: variable Index [%d] out of range [%d]");
    RValueArray_SetElement(target, &args[2], self, index);
}

void F_ArrayGet2D(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue* value = argc > 0 ? FollowReference(&args[0]) : nullptr;
    bool isArray = value != nullptr && RValue_Kind(value) == VALUE_ARRAY;
    if (argc != 3 || !isArray) {
        RuntimeError(isArray ? "array_get_2D :: takes 3 arguments" : "array_get_2D :: argument 0 is not an array");
        return;
    }
    int32_t i = ArgAsInt32(args, 1);
    int32_t j = ArgAsInt32(args, 2);
    ScopedValue row;
    RValueArray_GetElement(&row.v, value, self, i, false, false);
    if (RValue_Kind(&row.v) != VALUE_ARRAY) {
        RuntimeError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    ClearPendingIndexError();
    RValueArray_GetElement(&result, &row.v, self, j, false, false);
    if (g_PendingIndexError.set != 0) RaiseIndexError("array_get_2d :: variable Index [%d] out of range [%d]");
}

enum class Set2DResult { None, Value, OldElement };

struct Set2DForm {
    const char* countMessage;   // wrong count, the value an array (or always, for the plain form)
    const char* kindMessage;    // not an array
    const char* rowMessage;
    const char* indexMessage;
    Set2DResult result;
};

void ArraySet2D(RValue& result, CInstance* self, int32_t argc, RValue* args, const Set2DForm& form)
{
    if (argc != 4) {
        bool isArray = argc > 0 && RValue_Kind(FollowReference(&args[0])) == VALUE_ARRAY;
        RuntimeError("%s", isArray || form.result == Set2DResult::None ? form.countMessage : form.kindMessage);
        return;
    }
    int32_t j = ArgAsInt32(args, 2);
    int32_t i = ArgAsInt32(args, 1);
    RValue* value = FollowReference(&args[0]);
    if (RValue_Kind(value) != VALUE_ARRAY) {
        RuntimeError("%s", form.kindMessage);
        return;
    }
    // A write access: the outer array grows to reach i, and a row that is no
    // array becomes an empty one.
    ScopedValue reference;
    RValueArray_GetElement(&reference.v, value, self, i, true, true);
    RValue* row = RValue_Kind(&reference.v) == VALUE_PTR ? static_cast<RValue*>(reference.v.ptr) : nullptr;
    if (row == nullptr || RValue_Kind(row) != VALUE_ARRAY) {
        RuntimeError("%s", form.rowMessage);
        return;
    }
    ClearPendingIndexError();
    if (form.result == Set2DResult::OldElement) RValueArray_GetElement(&result, row, self, j, false, false);
    bool readFailed = g_PendingIndexError.set != 0;
    PendingIndexError readError = g_PendingIndexError;
    ClearPendingIndexError();
    RValueArray_SetElement(row, &args[3], self, j);
    if (g_PendingIndexError.set == 0 && readFailed) g_PendingIndexError = readError;
    if (g_PendingIndexError.set != 0) return RaiseIndexError(form.indexMessage);
    if (form.result == Set2DResult::Value) RValue_Assign(&result, &args[3]);
}

void F_ArraySet2D(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    static const Set2DForm form{"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                                "array_set_2D :: first referenced entry is not an array",
                                "array_set_2d :: variable Index [%d] out of range [%d]", Set2DResult::None};
    ArraySet2D(result, self, argc, args, form);
}

void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    static const Set2DForm form{"array_set_2d_pre :: takes 4 arguments", "array_set_2d_pre :: argument 0 is not an array",
                                "array_set_2D_pre :: first referenced entry is not an array",
                                "array_set_2d_pre :: variable Index [%d] out of range [%d]", Set2DResult::Value};
    ArraySet2D(result, self, argc, args, form);
}

void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    static const Set2DForm form{"array_set_2d_post :: takes 4 arguments",
                                "array_set_2d_post :: argument 0 is not an array",
                                "array_set_2D_post :: first referenced entry is not an array",
                                "array_set_2d_post :: variable Index [%d] out of range [%d]", Set2DResult::OldElement};
    ArraySet2D(result, self, argc, args, form);
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_ArrayCurrentOwnerStamp = ArgAsInt64(args, 0);
}

}  // namespace

void ArrayGet(RValue* result, RValue* array, int32_t index)
{
    RValue* value = FollowReference(array);
    if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) {
        RValue_ReleaseIfRef(result);
        result->bits = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        return;
    }
    ClearPendingIndexError();
    RValueArray_GetElement(result, value, nullptr, index, false, false);
    if (g_PendingIndexError.set != 0) RaiseIndexError("array_get :: Index [%d] out of range [%d]");
}

void Array_RegisterBuiltins()
{
    Function_Register("array_create", F_ArrayCreate, -1);
    Function_Register("array_create_ext", F_ArrayCreateExt, 2);
    Function_Register("array_copy", F_ArrayCopy, 5);
    Function_Register("array_resize", F_ArrayResize, 2);
    Function_Register("array_push", F_ArrayPush, -1);
    Function_Register("array_pop", F_ArrayPop, 1);
    Function_Register("array_shift", F_ArrayShift, 1);
    Function_Register("array_insert", F_ArrayInsert, -1);
    Function_Register("array_delete", F_ArrayDelete, 3);
    Function_Register("array_first", F_ArrayFirst, 1);
    Function_Register("array_last", F_ArrayLast, 1);
    Function_Register("array_equals", F_ArrayEquals, 2);
    Function_Register("array_sort", F_ArraySort, 2);

    Function_Register("array_foreach", F_ArrayForeach, -1);
    Function_Register("array_map", F_ArrayMap, -1);
    Function_Register("array_map_ext", F_ArrayMapExt, -1);
    Function_Register("array_filter", F_ArrayFilter, -1);
    Function_Register("array_filter_ext", F_ArrayFilterExt, -1);
    Function_Register("array_reduce", F_ArrayReduce, -1);
    Function_Register("array_find_index", F_ArrayFindIndex, -1);
    Function_Register("array_any", F_ArrayAny, -1);
    Function_Register("array_all", F_ArrayAll, -1);
    Function_Register("array_copy_while", F_ArrayCopyWhile, -1);
    Function_Register("array_get_index", F_ArrayGetIndex, -1);
    Function_Register("array_contains", F_ArrayContains, -1);
    Function_Register("array_contains_ext", F_ArrayContainsExt, -1);
    Function_Register("array_reverse", F_ArrayReverse, -1);
    Function_Register("array_reverse_ext", F_ArrayReverseExt, -1);
    Function_Register("array_shuffle", F_ArrayShuffle, -1);
    Function_Register("array_shuffle_ext", F_ArrayShuffleExt, -1);
    Function_Register("array_unique", F_ArrayUnique, -1);
    Function_Register("array_unique_ext", F_ArrayUniqueExt, -1);
    Function_Register("array_concat", F_ArrayConcat, -1);
    Function_Register("array_union", F_ArrayUnion, -1);
    Function_Register("array_intersection", F_ArrayIntersection, -1);

    Function_Register("array_length", F_ArrayLength, 1);
    Function_Register("array_length_1d", F_ArrayLength, 1);
    Function_Register("array_length_2d", F_ArrayLength2D, 2);
    Function_Register("array_height_2d", F_ArrayHeight2D, 1);
    Function_Register("array_get", F_ArrayGet, 2);
    Function_Register("array_set", F_ArraySet, 3);
    Function_Register("array_set_pre", F_ArraySetPre, 3);
    Function_Register("array_set_post", F_ArraySetPost, 3);
    Function_Register("array_get_2D", F_ArrayGet2D, 2);
    Function_Register("array_set_2D", F_ArraySet2D, 3);
    Function_Register("array_set_2D_pre", F_ArraySet2DPre, 3);
    Function_Register("array_set_2D_post", F_ArraySet2DPost, 3);
    Function_Register("@@array_set_owner@@", F_ArraySetOwner, 1);
}
