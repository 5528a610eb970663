#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Files/Code/ObjectTable.h"
#include "ObjectTestSupport.h"

namespace {

using ArrayTest = ObjectRuntimeTest;

// An array value of the given reals.
void MakeReals(RValue* out, std::initializer_list<double> reals)
{
    RValue_InitNewArray(out, int32_t(reals.size()));
    int32_t i = 0;
    for (double d : reals) RValue_InitReal(&out->arr->items[i++], d);
}

std::vector<double> Reals(const RValue& array)
{
    std::vector<double> reals;
    for (int32_t i = 0; i < array.arr->length; ++i) reals.push_back(array.arr->items[i].real);
    return reals;
}

TEST_F(ArrayTest, WritingPastTheEndGrowsWithRealZeros)
{
    RValue seven = Real(7);
    std::function<void(RValue*)> writers[] = {
        [](RValue* v) { RValue_InitReal(RValueArray_WriteElement(v, 5), 7); },
        [&](RValue* v) { RValueArray_SetElement(v, &seven, nullptr, 5); },
        [](RValue* v) {
            TestValue out;
            ASSERT_TRUE(RValueArray_GetElement(&out.v, v, nullptr, 5, true, true));
            ASSERT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_PTR));
            RValue value = Real(7);
            RValue_Assign(static_cast<RValue*>(out.v.ptr), &value);
        },
    };
    for (size_t w = 0; w < std::size(writers); ++w) {
        TestValue variable;  // undefined: becomes an array
        writers[w](&variable.v);
        ASSERT_EQ(RValue_Kind(&variable.v), uint32_t(VALUE_ARRAY)) << w;
        ArrayRef* array = variable.v.arr;
        ASSERT_EQ(array->length, 6) << w;
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(array->items[i].kind, uint32_t(VALUE_REAL)) << w << " " << i;
            EXPECT_EQ(array->items[i].real, 0.0);
            EXPECT_EQ(array->items[i].flags, 0u);
        }
        EXPECT_EQ(array->items[5].real, 7.0) << w;
    }
}

TEST_F(ArrayTest, ANegativeIndexStoresNothing)
{
    TestValue fresh;
    EXPECT_EQ(RValueArray_WriteElement(&fresh.v, -1), nullptr);
    ASSERT_EQ(RValue_Kind(&fresh.v), uint32_t(VALUE_ARRAY));  // still became an array
    EXPECT_EQ(fresh.v.arr->length, 0);

    TestValue pair;
    MakeReals(&pair.v, {1, 2});
    EXPECT_EQ(RValueArray_WriteElement(&pair.v, -1), nullptr);
    EXPECT_EQ(pair.v.arr->length, 2);

    RValue nine = Real(9);
    g_PendingIndexError = PendingIndexError{0, 0, 0, 0, -1};
    EXPECT_EQ(RValueArray_SetElement(&pair.v, &nine, nullptr, -1), 2);
    EXPECT_EQ(g_PendingIndexError.set, 1);
    EXPECT_EQ(g_PendingIndexError.index, -1);
    EXPECT_EQ(g_PendingIndexError.secondIndex, 0);
    EXPECT_EQ(g_PendingIndexError.length, 2);
    EXPECT_EQ(g_PendingIndexError.minusOne, -1);
    EXPECT_EQ(Reals(pair.v), (std::vector<double>{1, 2}));
}

TEST_F(ArrayTest, WritingAnElementOfANonArrayReplacesIt)
{
    TestValue number;
    number.v = Real(3);
    RValue_InitReal(RValueArray_WriteElement(&number.v, 0), 1);
    ASSERT_EQ(RValue_Kind(&number.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(number.v.arr->length, 1);

    TestValue text;
    RValue_InitString(&text.v, "held");
    TestValue variable;
    RValue_CopyConstruct(&variable.v, &text.v);
    ASSERT_EQ(text.v.str->m_refCount, 2);
    RValue one = Real(1);
    RValueArray_SetElement(&variable.v, &one, nullptr, 2);
    EXPECT_EQ(text.v.str->m_refCount, 1);
    ASSERT_EQ(RValue_Kind(&variable.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(Reals(variable.v), (std::vector<double>{0, 0, 1}));

    // Storing a string variable into an element of itself keeps the string.
    RValueArray_SetElement(&text.v, &text.v, nullptr, 0);
    ASSERT_EQ(RValue_Kind(&text.v), uint32_t(VALUE_ARRAY));
    EXPECT_STREQ(RValue_StringText(&text.v.arr->items[0]), "held");
}

TEST_F(ArrayTest, WithoutCopyOnWriteHoldersShareEveryWrite)
{
    g_ArrayCurrentOwnerStamp = 7;
    TestValue first;
    MakeReals(&first.v, {1, 2, 3});
    TestValue second;
    RValue_CopyConstruct(&second.v, &first.v);
    g_ArrayCurrentOwnerStamp = 8;
    RValue_InitReal(RValueArray_WriteElement(&second.v, 1), 5);
    RValue six = Real(6);
    RValueArray_SetElement(&second.v, &six, nullptr, 3);
    EXPECT_EQ(first.v.arr, second.v.arr);
    EXPECT_EQ(Reals(first.v), (std::vector<double>{1, 5, 3, 6}));
    EXPECT_EQ(first.v.arr->refCount, 0);  // counts are not kept
}

TEST_F(ArrayTest, CopyOnWriteGivesTheWriterAPrivateCloneOfASharedArray)
{
    g_ArrayCopyOnWrite = true;
    g_ArrayCurrentOwnerStamp = 1;
    TestValue original;
    MakeReals(&original.v, {1, 2});
    ArrayRef* shared = original.v.arr;
    EXPECT_EQ(shared->refCount, 1);

    struct Writer {
        const char* name;
        std::function<void(RValue*)> write;
    } writers[] = {
        {"write element", [](RValue* v) { RValue_InitReal(RValueArray_WriteElement(v, 0), 9); }},
        {"set element", [](RValue* v) {
             RValue nine = Real(9);
             RValueArray_SetElement(v, &nine, nullptr, 0);
         }},
    };
    int64_t stamp = 1;
    for (const Writer& writer : writers) {
        g_ArrayCurrentOwnerStamp = stamp;
        TestValue copy;
        RValue_CopyConstruct(&copy.v, &original.v);
        ASSERT_EQ(shared->refCount, 2);
        g_ArrayCurrentOwnerStamp = ++stamp;  // another owner writes
        writer.write(&copy.v);
        EXPECT_NE(copy.v.arr, shared) << writer.name;
        EXPECT_EQ(shared->refCount, 1) << writer.name;
        EXPECT_EQ(copy.v.arr->refCount, 1);
        EXPECT_EQ(copy.v.arr->ownerStamp, stamp);
        EXPECT_EQ(Reals(copy.v), (std::vector<double>{9, 2})) << writer.name;
        EXPECT_EQ(Reals(original.v), (std::vector<double>{1, 2})) << writer.name;
        // The clone is the writer's own now: further writes go into it.
        ArrayRef* clone = copy.v.arr;
        RValue_InitReal(RValueArray_WriteElement(&copy.v, 1), 8);
        EXPECT_EQ(copy.v.arr, clone);
    }

    // An array held once is written in place whatever its stamp.
    g_ArrayCurrentOwnerStamp = 50;
    RValue_InitReal(RValueArray_WriteElement(&original.v, 0), 4);
    EXPECT_EQ(original.v.arr, shared);
    EXPECT_EQ(Reals(original.v), (std::vector<double>{4, 2}));

    // The general path copies before it grows, so other holders keep their length.
    TestValue grower;
    RValue_CopyConstruct(&grower.v, &original.v);
    g_ArrayCurrentOwnerStamp = 51;
    TestValue out;
    ASSERT_TRUE(RValueArray_GetElement(&out.v, &grower.v, nullptr, 4, true, true));
    EXPECT_NE(grower.v.arr, shared);
    EXPECT_EQ(grower.v.arr->length, 5);
    EXPECT_EQ(shared->length, 2);
}

TEST_F(ArrayTest, CompiledReadsReportOutOfRangeAndNonArrays)
{
    TestValue three;
    MakeReals(&three.v, {1, 2, 3});
    EXPECT_EQ(RValueArray_ReadElement(&three.v, 2), &three.v.arr->items[2]);
    struct Case {
        int32_t index;
        const char* message;
    } cases[] = {
        {3, "index out of bounds request 3 maximum size is 3"},
        {-1, "index out of bounds request -1 maximum size is 3"},
    };
    for (const Case& c : cases) {
        RuntimeError_ClearLast();
        EXPECT_EQ(RValueArray_ReadElement(&three.v, c.index), nullptr);
        EXPECT_STREQ(RuntimeError_LastMessage(), c.message);
    }
    RValue number = Real(1);
    EXPECT_EQ(RValueArray_ReadElement(&number, 0), &number);
    EXPECT_STREQ(RuntimeError_LastMessage(), "trying to index variable that is not an array");

    // Once the game data is loaded the error does not return.
    VariableNames_SetTablesExistForTests(true);
    EXPECT_THROW(RValueArray_ReadElement(&three.v, 3), VQPKXException);
}

TEST_F(ArrayTest, StoringAnElementOfTheSameArrayPastItsEnd)
{
    TestValue array;
    RValue_InitNewArray(&array.v, 2);
    RValue_InitString(&array.v.arr->items[0], "first");
    RValue_InitString(&array.v.arr->items[1], "second");
    RValueArray_SetElement(&array.v, &array.v.arr->items[0], nullptr, 1000);
    ASSERT_EQ(array.v.arr->length, 1001);
    EXPECT_STREQ(RValue_StringText(&array.v.arr->items[1000]), "first");
    EXPECT_EQ(array.v.arr->items[0].str, array.v.arr->items[1000].str);
    EXPECT_EQ(array.v.arr->items[0].str->m_refCount, 2);

    RValueArray_StoreElement(&array.v, &array.v.arr->items[1], nullptr, 5000);
    EXPECT_STREQ(RValue_StringText(&array.v.arr->items[5000]), "second");
}

TEST_F(ArrayTest, ResizeReleasesDroppedElementsAndFreesTheStorageAtZero)
{
    TestValue text;
    RValue_InitString(&text.v, "shared");
    TestValue array;
    RValue_InitNewArray(&array.v, 3);
    for (int32_t i = 0; i < 3; ++i) RValue_Assign(&array.v.arr->items[i], &text.v);
    ASSERT_EQ(text.v.str->m_refCount, 4);

    RValueArray_Resize(array.v.arr, 1);
    EXPECT_EQ(array.v.arr->length, 1);
    EXPECT_EQ(text.v.str->m_refCount, 2);
    RValueArray_Resize(array.v.arr, 1);  // equal length: nothing
    EXPECT_EQ(text.v.str->m_refCount, 2);
    RValueArray_Resize(array.v.arr, 0);
    EXPECT_EQ(array.v.arr->length, 0);
    EXPECT_EQ(array.v.arr->items, nullptr);
    EXPECT_EQ(text.v.str->m_refCount, 1);
    RValueArray_Resize(array.v.arr, 3);
    EXPECT_EQ(Reals(array.v), (std::vector<double>{0, 0, 0}));
    RValueArray_Resize(array.v.arr, -4);
    EXPECT_EQ(array.v.arr->length, 0);
}

TEST_F(ArrayTest, CloneRangeStaysInsideTheSource)
{
    TestValue source;
    MakeReals(&source.v, {0, 1, 2, 3, 4});
    struct Case {
        int32_t start;
        int32_t count;
        std::vector<double> expected;
    } cases[] = {
        {1, 2, {1, 2}},
        {0, ARRAY_COUNT_ALL, {0, 1, 2, 3, 4}},
        {3, 10, {3, 4}},  // past the end: clamped
        {7, 2, {}},
        {-2, 4, {0, 1}},
        {2, 0, {}},
        {2, -3, {}},
    };
    for (const Case& c : cases) {
        TestValue clone;
        clone.v.arr = ArrayRef_CloneRange(source.v.arr, 3, c.start, c.count);
        clone.v.kind = VALUE_ARRAY;
        EXPECT_EQ(clone.v.arr->ownerStamp, 3);
        EXPECT_EQ(Reals(clone.v), c.expected) << c.start << " " << c.count;
    }
    EXPECT_EQ(ArrayRef_CloneRange(nullptr, 0, 0, 1), nullptr);

    g_ArrayCopyOnWrite = true;
    source.v.arr->refCount = 2;
    TestValue clone;
    clone.v.arr = ArrayRef_CloneRange(source.v.arr, 0, 0, ARRAY_COUNT_ALL);
    clone.v.kind = VALUE_ARRAY;
    EXPECT_EQ(clone.v.arr->refCount, 1);
    EXPECT_EQ(source.v.arr->refCount, 1);
}

TEST_F(ArrayTest, GeneralAccessRecordsIndexErrorsInsteadOfReporting)
{
    TestValue three;
    MakeReals(&three.v, {1, 2, 3});
    TestValue out;
    RValue_InitString(&out.v, "old");
    RuntimeError_ClearLast();
    EXPECT_FALSE(RValueArray_GetElement(&out.v, &three.v, nullptr, 5, false, false));
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_REAL));
    EXPECT_EQ(out.v.real, 0.0);
    EXPECT_EQ(g_PendingIndexError.set, 1);
    EXPECT_EQ(g_PendingIndexError.index, 5);
    EXPECT_EQ(g_PendingIndexError.length, 3);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");

    EXPECT_TRUE(RValueArray_GetElement(&out.v, &three.v, nullptr, 1, false, false));
    EXPECT_EQ(out.v.real, 2.0);
    EXPECT_EQ(g_LastElementOwner, nullptr);
    EXPECT_TRUE(RValueArray_GetElement(&out.v, &three.v, nullptr, ARRAY_INDEX_NONE, false, false));
    EXPECT_EQ(out.v.arr, three.v.arr);

    RValue number = Real(4);
    EXPECT_TRUE(RValueArray_GetElement(&out.v, &number, nullptr, 0, false, false));
    EXPECT_STREQ(RuntimeError_LastMessage(), "trying to index a variable which is not an array");
    EXPECT_EQ(out.v.real, 4.0);

    // A write prepares the element as an array and hands out its address.
    EXPECT_TRUE(RValueArray_GetElement(&out.v, &three.v, nullptr, 0, true, false));
    ASSERT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_PTR));
    EXPECT_EQ(out.v.ptr, &three.v.arr->items[0]);
    EXPECT_EQ(RValue_Kind(&three.v.arr->items[0]), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(g_LastElementOwner, three.v.arr->owner);
    // Writing past the end without the grow flag is an index error.
    EXPECT_FALSE(RValueArray_GetElement(&out.v, &three.v, nullptr, 3, true, false));
}

TEST_F(ArrayTest, ImmutableArraysReportWritesAndPeekNeverGrows)
{
    TestValue array;
    MakeReals(&array.v, {1});
    array.v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    RuntimeError_ClearLast();
    RValue_InitReal(RValueArray_WriteElement(&array.v, 0), 2);
    EXPECT_STREQ(RuntimeError_LastMessage(), "Unable to write to immutable array");
    EXPECT_EQ(Reals(array.v), (std::vector<double>{2}));  // the write goes on

    RuntimeError_ClearLast();
    EXPECT_EQ(RValueArray_PeekElement(&array.v, 0), &array.v.arr->items[0]);
    EXPECT_EQ(RValueArray_PeekElement(&array.v, 1), nullptr);
    RValue number = Real(1);
    EXPECT_EQ(RValueArray_PeekElement(&number, 0), nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(), "");
    RValue unset = OfKind(VALUE_UNSET);
    EXPECT_EQ(RValueArray_PeekElement(&unset, 0), nullptr);
    EXPECT_STREQ(RuntimeError_LastMessage(), "ARRAY argument is unset");
    EXPECT_EQ(array.v.arr->length, 1);
}

TEST_F(ArrayTest, WriteElementInContextPushesTheArraysNode)
{
    TestValue variable;
    RValue* element = RValueArray_WriteElementInContext(&variable.v, 2);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(ContextStack_Top(), variable.v.arr->owner);
    EXPECT_EQ(ContextStack_Pop(1), 0);
}

// Accessors: the calls the getter and setter received.
struct AccessorCallRecord {
    int calls = 0;
    VQObjectBase* self = nullptr;
    int32_t argc = -1;
    RValue value{};
    RValue index{};
};
AccessorCallRecord g_getterCall;
AccessorCallRecord g_setterCall;
VQObjectBase* g_getterReturns = nullptr;

RValue* TestGetter(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    ++g_getterCall.calls;
    g_getterCall.self = AsObject(self);
    g_getterCall.argc = argc;
    g_getterCall.index = *args[0];
    if (g_getterReturns != nullptr)
        RValue_InitObject(result, g_getterReturns);
    else
        RValue_InitReal(result, 11);
    return result;
}

RValue* TestSetter(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    ++g_setterCall.calls;
    g_setterCall.self = AsObject(self);
    g_setterCall.argc = argc;
    g_setterCall.value = *args[0];
    g_setterCall.index = *args[1];  // beyond the count
    return result;
}

TEST_F(ArrayTest, AccessorsPassTheIndexAsAnInt64)
{
    g_getterCall = {};
    g_setterCall = {};
    g_getterReturns = nullptr;
    VQObjectBase* owner = NewStruct();
    VQObjectBase* self = NewStruct();
    RValue accessor = StructValue(PropertyObject_Create(owner, &TestGetter, &TestSetter));
    TestValue out;

    EXPECT_TRUE(RValueArray_GetElement(&out.v, &accessor, AsInstance(self), 4, false, false));
    EXPECT_EQ(out.v.real, 11.0);
    EXPECT_EQ(g_getterCall.self, owner);
    EXPECT_EQ(g_getterCall.argc, 1);
    EXPECT_EQ(RValue_Kind(&g_getterCall.index), uint32_t(VALUE_INT64));
    EXPECT_EQ(g_getterCall.index.v64, 4);
    RValueArray_GetElement(&out.v, &accessor, AsInstance(self), ARRAY_INDEX_NONE, false, false);
    EXPECT_EQ(g_getterCall.index.v64, int64_t(INT32_MIN));

    RValue value = Real(3);
    RValueArray_SetElement(&accessor, &value, AsInstance(self), 6);
    EXPECT_EQ(g_setterCall.calls, 1);
    EXPECT_EQ(g_setterCall.self, owner);
    EXPECT_EQ(g_setterCall.argc, 1);
    EXPECT_EQ(g_setterCall.value.real, 3.0);
    EXPECT_EQ(RValue_Kind(&g_setterCall.index), uint32_t(VALUE_INT64));
    EXPECT_EQ(g_setterCall.index.v64, 6);
    EXPECT_EQ(RValue_Kind(&accessor), uint32_t(VALUE_OBJECT));  // the accessor stays

    // A getter's struct result passes the barrier with the context top as holder.
    VQObjectBase* holder = NewStruct();
    g_getterReturns = NewStruct();
    {
        ContextStackScope scope(holder);
        RValueArray_GetElement(&out.v, &accessor, nullptr, 0, false, false);
    }
    EXPECT_EQ(out.v.obj, g_getterReturns);
    EXPECT_EQ(GC_LastBarrierHolder(), holder);
    EXPECT_EQ(GC_LastBarrierStored(), g_getterReturns);
    g_getterReturns = nullptr;
}

TEST_F(ArrayTest, AccessorsWithoutFunctionOrSelfCallNothing)
{
    g_getterCall = {};
    g_setterCall = {};
    VQObjectBase* self = NewStruct();
    struct Case {
        ScriptFunction getter;
        ScriptFunction setter;
        VQObjectBase* callSelf;
        bool read;
        const char* message;
    } cases[] = {
        {&TestGetter, nullptr, self, false, "Unable to set property"},
        {nullptr, &TestSetter, self, true, "Unable to get property"},
        {&TestGetter, &TestSetter, nullptr, true, "Dynamically bound property called with NULL self"},
        {&TestGetter, &TestSetter, nullptr, false, "Dynamically bound property called with NULL self"},
    };
    for (const Case& c : cases) {
        RValue accessor = StructValue(PropertyObject_Create(nullptr, c.getter, c.setter));
        RuntimeError_ClearLast();
        TestValue out;
        RValue value = Real(1);
        if (c.read)
            RValue_LoadViaAccessor(&out.v, &accessor, AsInstance(c.callSelf), 0);
        else
            RValue_StoreViaAccessor(&accessor, &value, AsInstance(c.callSelf), 0);
        EXPECT_STREQ(RuntimeError_LastMessage(), c.message);
    }
    EXPECT_EQ(g_getterCall.calls, 0);
    EXPECT_EQ(g_setterCall.calls, 0);

    // A prototype as self reads nothing.
    VQObjectBase* prototype = NewStruct();
    prototype->m_kind = OBJECT_KIND_PROTOTYPE;
    RValue accessor = StructValue(PropertyObject_Create(nullptr, &TestGetter, nullptr));
    TestValue out;
    RValue_LoadViaAccessor(&out.v, &accessor, AsInstance(prototype), 0);
    EXPECT_EQ(g_getterCall.calls, 0);
    EXPECT_EQ(RValue_Kind(&out.v), uint32_t(VALUE_UNDEFINED));
}

}  // namespace
