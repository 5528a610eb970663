#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/CodeAllocation.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/RecursionSet.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/StructToString.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/ValueText.h"
#include "ValueTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/NamedAssets.h"

namespace {

class ValueTextTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Objects_DestroyAllForTests();
        // Printing leaves the process-wide state as it found it.
        EXPECT_EQ(g_ValueTextNesting, 0);
        EXPECT_EQ(RecursionSet_Count(), 0);
    }
    ConsoleCapture m_console;
};

std::string FixedTwoDecimals(double d)
{
    char text[400];
    snprintf(text, sizeof text, "%.2f", d);
    return text;
}

TEST_F(ValueTextTest, NumberTexts)
{
    const double two63 = 9223372036854775808.0;
    struct Case {
        double value;
        std::string expected;
    } cases[] = {
        {5.0, "5"},
        {5.5, "5.50"},
        {-0.25, "-0.25"},
        {0.125, "0.12"},
        {-0.0, "0"},
        {1e300, FixedTwoDecimals(1e300)},
        {std::numeric_limits<double>::max(), FixedTwoDecimals(std::numeric_limits<double>::max())},
        {std::nan(""), "NaN"},
        {-INFINITY, "-inf"},
        {INFINITY, "inf"},
        {-two63, "-9223372036854775808"},
        {two63, "9223372036854775808.00"},
        {9007199254740992.0, "9007199254740992"},
        {1e15 + 0.5, "1000000000000000.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(Real(c.value)), c.expected) << c.expected;
    EXPECT_GT(FixedTwoDecimals(1e300).size(), 256u);  // longer than the scratch buffer
}

TEST_F(ValueTextTest, TextsOfTheOtherKinds)
{
    int object = 0;
    struct Case {
        RValue value;
        std::string expected;
    } cases[] = {
        {Int32(-7), "-7"},
        {OfKind(VALUE_INT64, uint64_t(INT64_MIN)), "-9223372036854775808"},
        {Bool(true), "1"},
        {Bool(false), "0"},
        {OfKind(VALUE_BOOL, 0x3FE0000000000000ull), "1"},  // 0.5 is not 0.0
        {OfKind(VALUE_UNDEFINED), "undefined"},
        {OfKind(VALUE_PTR), "null"},
        {OfKind(VALUE_OBJECT), "null"},
        {OfKind(VALUE_STRING), ""},
        {OfKind(VALUE_VEC3), ""},
        {OfKind(VALUE_VEC4), ""},
        {OfKind(VALUE_VEC44), ""},
        {OfKind(VALUE_ACCESSOR), ""},
        {OfKind(VALUE_NULL), ""},
        {OfKind(VALUE_ITERATOR), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.value), c.expected) << c.value.kind;

    char pointer[32];
    snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(&object));
    EXPECT_EQ(TextOf(OfKind(VALUE_PTR, reinterpret_cast<uintptr_t>(&object))), pointer);

    TestValue text;
    RValue_InitString(&text.v, "plain");
    EXPECT_EQ(TextOf(text.v), "plain");  // not quoted at the top level
}

TEST_F(ValueTextTest, ArraysNestedPastTheLimitAreCutShort)
{
    // [[[...[1]...]]] with one level more than values are read with.
    RValue value{};
    RValue_InitReal(&value, 1);
    for (int32_t level = 0; level <= VALUE_NESTING_LIMIT; ++level) {
        ArrayRef* array = ArrayRef_Create();
        RValueArray_Resize(array, 1);
        array->items[0] = value;
        value = RValue{};
        value.arr = array;
        value.kind = VALUE_ARRAY;
    }
    const std::string text = TextOf(value);
    std::string expected;
    for (int32_t level = 0; level < VALUE_NESTING_LIMIT; ++level) expected += "[ ";
    expected += "\"Warning: array nesting too deep\"";
    for (int32_t level = 0; level < VALUE_NESTING_LIMIT; ++level) expected += " ]";
    EXPECT_EQ(text, expected);
}

TEST_F(ValueTextTest, UnsetRaisesAndAppendsNothing)
{
    RuntimeError_ClearLast();
    EXPECT_EQ(TextOf(OfKind(VALUE_UNSET)), "");
    EXPECT_STREQ(RuntimeError_LastMessage(), "STRING argument is unset");
}

TEST_F(ValueTextTest, NestedArraysQuoteTheirStrings)
{
    TestArrays arrays;
    TestValue a;
    RValue_InitString(&a.v, "a");
    RValue inner = arrays.Make({Bool(true)});
    RValue outer = arrays.Make({Real(1), a.v, inner});
    EXPECT_EQ(TextOf(outer), "[ 1,\"a\",[ 1 ] ]");
    EXPECT_EQ(TextOf(arrays.Make({})), "[  ]");
    EXPECT_EQ(TextOf(OfKind(VALUE_ARRAY)), "\"Warning: recursive array found\"");
    EXPECT_EQ(TextOf(a.v), "a");  // the nesting ended with the array
}

TEST_F(ValueTextTest, AnArrayThatContainsItself)
{
    TestArrays arrays;
    RValue self = arrays.Make({Real(1), Real(0)});
    self.arr->items[1] = self;
    EXPECT_EQ(TextOf(self), "[ 1,\"Warning: recursive array found\" ]");
    // The same array twice side by side is no recursion.
    RValue twice = arrays.Make({Real(2)});
    RValue pair = arrays.Make({twice, twice});
    EXPECT_EQ(TextOf(pair), "[ [ 2 ],[ 2 ] ]");
}

// Struct texts: the struct's "toString" member, found along the prototype
// chain, is called; a run hook stands in for the method's code.
RValue g_structText;
RValue* ReturnStructText(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_Assign(result, &g_structText);
    return result;
}

// Gives `object` a prototype whose "toString" is a method value of `body`.
void GiveToString(VQObjectBase* object, VQObjectBase* prototype, ScriptFunction body)
{
    TestValue method;
    Method_Create(&method.v, body, nullptr);
    prototype->SetPropertyValue("toString", &method.v, 6);
    object->m_prototype = prototype;
}

TEST_F(ValueTextTest, StructsContributeTheirToStringText)
{
    RValue_InitString(&g_structText, "{ x : 1 }");
    VQObjectBase object;
    RValue structValue = OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(TextOf(structValue), "");  // no "toString" anywhere
    VQObjectBase prototype;
    GiveToString(&object, &prototype, &ReturnStructText);
    EXPECT_EQ(TextOf(structValue), "{ x : 1 }");
    TestArrays arrays;
    EXPECT_EQ(TextOf(arrays.Make({structValue})), "[ { x : 1 } ]");  // the struct's text is not quoted
    RValue_ReleaseIfRef(&g_structText);

    g_structText = Real(12);
    EXPECT_EQ(TextOf(structValue), "");  // a number result contributes nothing
    g_structText = OfKind(VALUE_STRING);
    EXPECT_EQ(TextOf(structValue), "");
    // A member that is no method is not called.
    TestValue number;
    number.v = Real(1);
    prototype.SetPropertyValue("toString", &number.v, 6);
    g_structText = OfKind(VALUE_UNDEFINED);
    EXPECT_EQ(TextOf(structValue), "");
}

RValue* PrintStringAndSelf(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    // Strings printed inside toString are top-level again; printing the
    // struct itself meets the recursion guard.
    TestValue s;
    RValue_InitString(&s.v, "s");
    RValue selfValue = OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(AsObject(self)));
    std::string text = TextOf(s.v) + "|" + TextOf(selfValue);
    RValue_AssignString(result, text.c_str());
    return result;
}

TEST_F(ValueTextTest, ToStringRunsUnnestedAndMeetsTheRecursionGuard)
{
    VQObjectBase object;
    VQObjectBase prototype;
    GiveToString(&object, &prototype, &PrintStringAndSelf);
    RValue structValue = OfKind(VALUE_OBJECT, reinterpret_cast<uintptr_t>(&object));
    TestArrays arrays;
    EXPECT_EQ(TextOf(arrays.Make({structValue})), "[ s|\"Warning: recursive struct found\" ]");
}

TEST_F(ValueTextTest, RefTexts)
{
    NamedAssets assets;
    ASSERT_TRUE(assets.Objects({{3, "oPlayer"}}));
    auto ref = [](uint32_t tag, int32_t index) {
        return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index));
    };
    EXPECT_EQ(TextOf(ref(0x1000000, 3)), "ref object oPlayer");
    EXPECT_EQ(TextOf(ref(0x1000000, 7)), "ref object 7");
    EXPECT_EQ(TextOf(ref(0x1000001, -1)), "ref sprite -1");
    EXPECT_EQ(TextOf(ref(0x4000001, 100001)), "ref instance 100001");
    EXPECT_EQ(TextOf(ref(0x2000002, 3)), "ref ds_map 3");
    EXPECT_EQ(TextOf(ref(0x9999, 5)), "ref unknown 5");
    RValue asset{};
    RValue_InitAssetRef(&asset, 3);
    EXPECT_EQ(TextOf(asset), "ref object oPlayer");
}

TEST_F(ValueTextTest, AppendGrowsToTwiceTheCapacityOrTheNeed)
{
    struct Case {
        const char* piece;
        int32_t capacity;
    } cases[] = {
        {"abcdefghij", 32},   // 10 + 10 + 1 > 16: twice 16
        {"abcde", 16},        // fits
        {"abcdefghijklmnopqrstuvwxyz0123", 42},  // need 41: need + 1
    };
    for (const Case& c : cases) {
        int32_t capacity = 16;
        auto* start = static_cast<char*>(Code_Allocate(16));
        std::memcpy(start, "0123456789", 11);
        char* position = start + 10;
        TestValue piece;
        RValue_InitString(&piece.v, c.piece);
        RValue_AppendText(&position, &start, &capacity, &piece.v);
        EXPECT_EQ(capacity, c.capacity) << c.piece;
        EXPECT_EQ(std::string(start), std::string("0123456789") + c.piece);
        EXPECT_EQ(position, start + 10 + std::strlen(c.piece));
        MemoryManager_FreeBlock(start);
    }
}

TEST_F(ValueTextTest, TextBufferGrowsByHalf)
{
    TextBuffer buffer{};
    struct Step {
        const char* piece;
        int32_t capacity;
    } steps[] = {
        {"a", 2},              // 3/2 of 1 is 1, which leaves no room for the NUL
        {"bcdefghijk", 16},    // 3/2 of 2 falls short of 11: 3/2 of 11
        {"lmno", 16},          // exactly fills it, NUL included
        {"p", 24},             // 3/2 of 16
    };
    std::string expected;
    for (const Step& s : steps) {
        TextBuffer_Append(&buffer, s.piece);
        expected += s.piece;
        EXPECT_EQ(buffer.capacity, s.capacity) << s.piece;
        EXPECT_EQ(buffer.length, int32_t(expected.size()));
        EXPECT_EQ(std::string(buffer.data), expected);
    }
    TextBuffer_Free(&buffer);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    EXPECT_EQ(buffer.length, 0);
}

TEST_F(ValueTextTest, TextBufferAppendsValuesLongerThanItsScratch)
{
    TextBuffer buffer{};
    TextBuffer_Append(&buffer, "x=");
    RValue big = Real(1e300);
    TextBuffer_AppendValue(&buffer, &big);
    EXPECT_EQ(std::string(buffer.data), "x=" + FixedTwoDecimals(1e300));
    TextBuffer_Free(&buffer);
}

TEST_F(ValueTextTest, RecursionSetKeepsPointersSorted)
{
    int cells[12];
    const int order[12] = {5, 1, 9, 0, 11, 3, 7, 2, 10, 4, 8, 6};
    for (int i : order) RecursionSet_Insert(&cells[i]);  // past the first capacity of 10
    RecursionSet_Insert(&cells[4]);                      // a second entry of the same pointer
    EXPECT_EQ(RecursionSet_Count(), 13);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(RecursionSet_Contains(&cells[i]));
    for (int i = 11; i >= 0; --i) RecursionSet_Remove(&cells[i]);
    EXPECT_TRUE(RecursionSet_Contains(&cells[4]));
    RecursionSet_Remove(&cells[4]);
    EXPECT_FALSE(RecursionSet_Contains(&cells[4]));
    EXPECT_EQ(m_console.text(), "");
    RecursionSet_Remove(&cells[4]);
    EXPECT_EQ(m_console.text(), "This should not happen\n");
}

}  // namespace
