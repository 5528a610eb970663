#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <variant>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "ValueTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

// The message of the script error raised since the last call, or "".
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_StrictNumberParsing = true;
        RuntimeError_ClearLast();
    }
    void TearDown() override { g_StrictNumberParsing = true; }
    ConsoleCapture console;
};

RValue Int64(int64_t n)
{
    RValue v{};
    RValue_InitInt64(&v, n);
    return v;
}

RValue Ref(uint32_t tag, int32_t index)
{
    return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index));
}

enum class To { Bool, Int32, Int64, Real, Pointer };

struct Case {
    const char* text;  // when set, the value is this string
    RValue value;      // otherwise this value
    To to;
    bool strict;
    double expected;   // bools as 0/1; integers exactly representable
    const char* error; // expected message, "" for none
};

RValue N(double d) { return Real(d); }
const RValue kNone = OfKind(VALUE_UNDEFINED);
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double Convert(const RValue* v, To to)
{
    switch (to) {
    case To::Bool: return RValue_ToBool(v) ? 1 : 0;
    case To::Int32: return RValue_ToInt32(v);
    case To::Int64: return double(RValue_ToInt64(v));
    case To::Real: return RValue_ToReal(v);
    case To::Pointer: return double(RValue_ToPointer(v));
    }
    return 0;
}

TEST_F(ConversionTest, ConversionTable)
{
    const Case cases[] = {
        // Out-of-range and non-finite reals.
        {nullptr, N(3e9), To::Int32, true, -2147483648.0, ""},
        {nullptr, N(3e9), To::Int64, true, 3000000000.0, ""},
        {nullptr, N(-7.9), To::Int32, true, -7, ""},
        {nullptr, N(kNaN), To::Int32, true, -2147483648.0, ""},
        {nullptr, N(kInf), To::Int64, true, 9223372036854775807.0, ""},
        {nullptr, N(-kInf), To::Int64, true, -9223372036854775808.0, ""},
        {nullptr, N(kNaN), To::Int64, true, 0, ""},
        {nullptr, N(1e30), To::Int64, true, -9223372036854775808.0, ""},
        // Hexadecimal, binary and separators.
        {"0x1F", kNone, To::Real, true, 31, ""},
        {"0b1010", kNone, To::Real, true, 10, ""},
        {"0xFF_FF", kNone, To::Real, true, 65535, ""},
        {"0xff_ff", kNone, To::Real, true, 255, "unable to convert string \"0xff_ff\" to number"},
        {"0xff_ff", kNone, To::Real, false, 255, ""},
        {"0x1__F", kNone, To::Int64, true, 31, ""},
        {"0b1_", kNone, To::Int64, true, 1, "unable to convert string \"0b1_\" to int64"},
        {"1_000", kNone, To::Real, false, 1, ""},
        {"1_000", kNone, To::Real, true, 1, "unable to convert string \"1_000\" to number"},
        {"1_000", kNone, To::Int32, true, 1000, ""},
        {"1_000", kNone, To::Int64, true, 1000, ""},
        {"0X1F", kNone, To::Int32, true, 0, "unable to convert string \"0X1F\" to integer"},
        {"99999999999", kNone, To::Int32, true, 2147483647, ""},
        {"ref 12", kNone, To::Real, true, 12, ""},
        {"", kNone, To::Real, true, 0, "unable to convert string \"\" to number"},
        {"12abc", kNone, To::Int32, true, 12, "unable to convert string \"12abc\" to integer"},
        {"12abc", kNone, To::Int32, false, 12, "unable to convert string \"12abc\" to integer"},
        {"12abc", kNone, To::Int64, false, 12, ""},
        {"12abc", kNone, To::Int64, true, 12, "unable to convert string \"12abc\" to int64"},
        {"-5", kNone, To::Int64, true, -5, ""},
        {"ff", kNone, To::Pointer, true, 255, ""},
        // Texts as truth values.
        {"TRUE", kNone, To::Bool, true, 1, ""},
        {"0.75", kNone, To::Bool, true, 1, ""},
        {"False", kNone, To::Bool, true, 0, ""},
        {"0.25", kNone, To::Bool, true, 0, ""},
        {"yes", kNone, To::Bool, true, 0, "unable to convert string \"yes\" to bool"},
        // Kinds without a number.
        {nullptr, OfKind(VALUE_UNDEFINED), To::Real, true, 0, "REAL argument incorrect type undefined"},
        {nullptr, OfKind(VALUE_UNDEFINED), To::Bool, true, 0, ""},
        {nullptr, OfKind(VALUE_UNDEFINED), To::Int32, true, 0, "I32 argument is undefined"},
        {nullptr, OfKind(VALUE_UNDEFINED), To::Int64, true, 0, "I64 argument is undefined"},
        {nullptr, OfKind(VALUE_UNDEFINED), To::Pointer, true, 0, "PTR argument is undefined"},
        {nullptr, OfKind(VALUE_UNSET), To::Bool, true, 0, "bool argument is unset"},
        {nullptr, OfKind(VALUE_UNSET), To::Int32, true, 0, "I32 argument is unset"},
        {nullptr, OfKind(VALUE_UNSET), To::Int64, true, 0, "I64 argument is unset"},
        {nullptr, OfKind(VALUE_UNSET), To::Real, true, 0, "REAL argument is unset"},
        {nullptr, OfKind(VALUE_UNSET), To::Pointer, true, 0, "PTR argument is unset"},
        {nullptr, OfKind(VALUE_VEC3), To::Bool, true, 0, "bool argument incorrect type 4"},
        {nullptr, OfKind(VALUE_NULL), To::Int32, true, 0, "I32 argument incorrect type 12"},
        {nullptr, OfKind(VALUE_ACCESSOR), To::Int64, true, 0, "I64 argument incorrect type 11"},
        {nullptr, OfKind(VALUE_ITERATOR), To::Pointer, true, 0, "PTR argument incorrect type 14"},
        {nullptr, OfKind(VALUE_PTR, 0x1234), To::Real, true, 0, "REAL argument incorrect type ptr"},
        // Integers and refs: low 32 bits, sign-extended where widened.
        {nullptr, Int32(-5), To::Int64, true, -5, ""},
        {nullptr, Int32(-5), To::Pointer, true, -5, ""},
        {nullptr, Int64(0x1'0000'0007), To::Int32, true, 7, ""},
        {nullptr, Ref(0x1000001, -1), To::Int64, true, -1, ""},
        {nullptr, Ref(0x1000001, 3), To::Real, true, 3, ""},
        {nullptr, Ref(0x1000001, 3), To::Bool, true, 1, ""},
        {nullptr, Int64(-2), To::Bool, true, 0, ""},
        {nullptr, Bool(true), To::Int32, true, 1, ""},
        {nullptr, OfKind(VALUE_PTR, 0), To::Bool, true, 0, ""},
        {nullptr, OfKind(VALUE_PTR, 8), To::Bool, true, 1, ""},
    };
    for (const Case& c : cases) {
        g_StrictNumberParsing = c.strict;
        TestValue text;
        const RValue* value = &c.value;
        if (c.text != nullptr) {
            RValue_InitString(&text.v, c.text);
            value = &text.v;
        }
        std::string label = c.text != nullptr ? std::string("\"") + c.text + "\"" : TextOf(c.value);
        label += " to " + std::to_string(int(c.to)) + (c.strict ? " strict" : " lenient");
        EXPECT_EQ(Convert(value, c.to), c.expected) << label;
        EXPECT_EQ(TakeError(), c.error) << label;
    }
}

TEST_F(ConversionTest, ArraysRaiseTheirOwnMessages)
{
    TestArrays arrays;
    RValue array = arrays.Make({Real(1)});
    EXPECT_FALSE(RValue_ToBool(&array));
    EXPECT_EQ(TakeError(), "bool argument is array");
    EXPECT_EQ(RValue_ToInt32(&array), 0);
    EXPECT_EQ(TakeError(), "I32 argument is array");
    EXPECT_EQ(RValue_ToInt64(&array), 0);
    EXPECT_EQ(TakeError(), "INT64 argument is array");
    EXPECT_EQ(RValue_ToReal(&array), 0.0);
    EXPECT_EQ(TakeError(), "REAL argument incorrect type array");
    EXPECT_EQ(RValue_ToPointer(&array), intptr_t(array.arr));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ConversionTest, NullStringsConvertSilentlyToZero)
{
    RValue empty = OfKind(VALUE_STRING, 0);
    EXPECT_FALSE(RValue_ToBool(&empty));
    EXPECT_EQ(RValue_ToInt32(&empty), 0);
    EXPECT_EQ(RValue_ToInt64(&empty), 0);
    EXPECT_EQ(RValue_ToReal(&empty), 0.0);
    EXPECT_EQ(RValue_ToPointer(&empty), 0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ConversionTest, StructsConvertThroughTheObjectModelsNumber)
{
    // Without the object model's conversion a struct has no "valueOf": NaN.
    VQObjectBase object;
    RValue value{};
    RValue_InitObject(&value, &object);
    EXPECT_EQ(RValue_ToInt32(&value), INT32_MIN);
    EXPECT_EQ(RValue_ToInt64(&value), 0);
    EXPECT_TRUE(std::isnan(RValue_ToReal(&value)));
    EXPECT_TRUE(RValue_ToBool(&value));
}

TEST_F(ConversionTest, ParsersKeepWhatTheyReadOnFailure)
{
    double real = -1;
    EXPECT_FALSE(String_ParseNumber("abc", &real));
    EXPECT_EQ(real, 0.0);
    int64_t wide = -1;
    EXPECT_FALSE(String_ParseInt64("0x", &wide));
    EXPECT_EQ(wide, 0);
    int32_t narrow = -1;
    EXPECT_FALSE(String_ParseInt32("7 ", &narrow));
    EXPECT_EQ(narrow, 7);
    // A separator group beyond 64 bits wraps instead of overflowing.
    EXPECT_TRUE(String_ParseInt64("0xFFFFFFFFFFFFFFFF_FFFF", &wide));
    EXPECT_EQ(wide, -1);
    EXPECT_TRUE(String_ParseInt32("0x7FFFFFFF_FF", &narrow));
    EXPECT_EQ(narrow, INT32_MIN);
}

TEST_F(ConversionTest, RefTypes)
{
    EXPECT_STREQ(RefType_Name(0x1000005), "script");
    EXPECT_STREQ(RefType_Name(0x9999), "unknown");
    EXPECT_EQ(RefType_FromName("ds_map"), 0x2000002);
    EXPECT_EQ(RefType_FromName("DS_MAP"), -1);
    EXPECT_EQ(RefType_FromName(nullptr), -1);
}

TEST_F(ConversionTest, Hashes)
{
    TestValue abc;
    RValue_InitString(&abc.v, "abc");
    EXPECT_EQ(RValue_Hash(&abc.v), 0xCADBBE3Du);
    EXPECT_EQ(RValue_Hash32(&abc.v), 0xCADBBE3Du);
    RValue nullString = OfKind(VALUE_STRING, 0);
    EXPECT_EQ(RValue_Hash(&nullString), 0u);
    RValue undefined = OfKind(VALUE_UNDEFINED, 77);
    EXPECT_EQ(RValue_Hash(&undefined), 1u);
    EXPECT_EQ(RValue_Hash32(&undefined), 1u);
    RValue minusOne = Int32(-1);
    EXPECT_EQ(RValue_Hash(&minusOne), ~uint64_t(0));
    RValue real = Real(-3.7);
    uint64_t bits;
    std::memcpy(&bits, &real.real, 8);
    EXPECT_EQ(RValue_Hash(&real), bits);
    EXPECT_EQ(RValue_Hash32(&real), uint32_t(-3));
    RValue unset = OfKind(VALUE_UNSET, 0x1'0000'0005);
    EXPECT_EQ(RValue_Hash32(&unset), 5u);
    EXPECT_EQ(TakeError(), "HASH argument is unset");
    TestArrays arrays;
    RValue array = arrays.Make({Real(1)});
    EXPECT_EQ(RValue_Hash32(&array), uint32_t(reinterpret_cast<uintptr_t>(array.arr->items)));

    EXPECT_EQ(HashInt(0), 1u);
    EXPECT_EQ(HashInt(1), 0x9E3779B2u);
    EXPECT_EQ(HashInt(-1), 0x61C8864Fu + 1u);
}

// ---- Serialised form

TEST_F(ConversionTest, Int32IsWrittenAsKindThenValue)
{
    IBuffer buffer(0, buffer_grow, 1);
    RValue seven = Int32(7);
    RValue_WriteToBuffer(&seven, &buffer);
    ASSERT_EQ(buffer.usedSize, 8);
    const uint8_t expected[8] = {7, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buffer.data, expected, 8), 0);

    buffer.Seek(buffer_seek_start, 0);
    RValue back = Real(99);
    ASSERT_TRUE(RValue_ReadFromBuffer(&back, &buffer));
    EXPECT_EQ(back.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(back.v32, 7);
}

TEST_F(ConversionTest, EveryScalarAndStringKindRoundTrips)
{
    TestValue text;
    RValue_InitString(&text.v, "h\xC3\xA9llo");
    TestValue empty;
    RValue_InitString(&empty.v, "");
    const RValue values[] = {
        Real(-0.1), Real(std::numeric_limits<double>::infinity()), Bool(true), Bool(false), Int32(INT32_MIN),
        Int64(INT64_MIN), Int64(0x123456789ABCDEF0), OfKind(VALUE_PTR, 0xDEADBEEFCAFE), Ref(0x1000001, 42),
        OfKind(VALUE_UNDEFINED), OfKind(VALUE_NULL), OfKind(VALUE_UNSET), text.v, empty.v,
    };
    IBuffer buffer(16, buffer_grow, 1);
    for (const RValue& v : values) RValue_WriteToBuffer(&v, &buffer);
    buffer.Seek(buffer_seek_start, 0);
    for (const RValue& v : values) {
        TestValue back;
        back.v.flags = RVALUE_FLAG_OWNS_PTR;  // a stale flag must not survive the read
        ASSERT_TRUE(RValue_ReadFromBuffer(&back.v, &buffer)) << TextOf(v);
        EXPECT_EQ(back.v.kind, v.kind) << TextOf(v);
        EXPECT_EQ(back.v.flags, 0u);
        if (RValue_Kind(&v) == VALUE_STRING) {
            EXPECT_STREQ(RValue_StringText(&back.v), RValue_StringText(&v));
            EXPECT_NE(back.v.str, v.str);  // a new record
        } else if (RValue_Kind(&v) == VALUE_UNDEFINED || RValue_Kind(&v) == VALUE_NULL ||
                   RValue_Kind(&v) == VALUE_UNSET) {
            EXPECT_EQ(back.v.bits, 0u);
        } else if (RValue_Kind(&v) == VALUE_INT32) {
            EXPECT_EQ(back.v.v32, v.v32);
        } else {
            EXPECT_EQ(back.v.bits, v.bits) << TextOf(v);
        }
    }
    EXPECT_EQ(buffer.position, buffer.usedSize);
}

TEST_F(ConversionTest, StructsComeBackWithoutTheirObject)
{
    VQObjectBase object;
    RValue value{};
    RValue_InitObject(&value, &object);
    IBuffer buffer(0, buffer_grow, 1);
    RValue_WriteToBuffer(&value, &buffer);
    EXPECT_EQ(buffer.usedSize, 4);
    buffer.Seek(buffer_seek_start, 0);
    RValue back = Real(1);
    ASSERT_TRUE(RValue_ReadFromBuffer(&back, &buffer));
    EXPECT_EQ(back.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(back.obj, nullptr);
}

TEST_F(ConversionTest, ArrayOfTwoStringsRoundTripsIntoNewRecords)
{
    TestArrays arrays;
    TestValue a, b;
    RValue_InitString(&a.v, "first");
    RValue_InitString(&b.v, "second");
    RValue array = arrays.Make({a.v, b.v});
    IBuffer buffer(0, buffer_grow, 1);
    RValue_WriteToBuffer(&array, &buffer);
    // kind, length, then each element's kind and text.
    EXPECT_EQ(buffer.usedSize, 4 + 4 + (4 + 6) + (4 + 7));

    buffer.Seek(buffer_seek_start, 0);
    RValue back{};
    ASSERT_TRUE(RValue_ReadFromBuffer(&back, &buffer));
    ASSERT_EQ(RValue_Kind(&back), uint32_t(VALUE_ARRAY));
    ASSERT_NE(back.arr, nullptr);
    EXPECT_NE(back.arr, array.arr);
    ASSERT_EQ(back.arr->length, 2);
    EXPECT_STREQ(RValue_StringText(&back.arr->items[0]), "first");
    EXPECT_STREQ(RValue_StringText(&back.arr->items[1]), "second");
    EXPECT_NE(back.arr->items[0].str, a.v.str);
    // The collector owns new arrays; without it the test frees the node.
    back.arr->owner->FreeObject(false);
}

TEST_F(ConversionTest, ArraysNestedPastTheLimitFailTheRead)
{
    // Each level: kind 2 (array), length 1; a real 1.5 at the bottom.
    auto nested = [](int32_t levels, IBuffer& buffer) {
        RValue field{};
        field.kind = VALUE_INT32;
        for (int32_t level = 0; level < levels; ++level) {
            field.v32 = VALUE_ARRAY;
            buffer.Write(buffer_s32, &field);
            field.v32 = 1;
            buffer.Write(buffer_s32, &field);
        }
        RValue bottom = Real(1.5);
        RValue_WriteToBuffer(&bottom, &buffer);
        buffer.Seek(buffer_seek_start, 0);
    };
    {
        IBuffer buffer(0, buffer_grow, 1);
        nested(VALUE_NESTING_LIMIT, buffer);
        TestValue back;
        ASSERT_TRUE(RValue_ReadFromBuffer(&back.v, &buffer));
        const RValue* at = &back.v;
        for (int32_t level = 0; level < VALUE_NESTING_LIMIT; ++level) {
            ASSERT_EQ(RValue_Kind(at), uint32_t(VALUE_ARRAY));
            at = &at->arr->items[0];
        }
        EXPECT_EQ(at->real, 1.5);
    }
    // One level more, and 20,000 levels (160 KB, which once ran the stack out).
    for (int32_t levels : {VALUE_NESTING_LIMIT + 1, 20000}) {
        IBuffer buffer(0, buffer_grow, 1);
        nested(levels, buffer);
        TestValue back;
        EXPECT_FALSE(RValue_ReadFromBuffer(&back.v, &buffer)) << levels;
    }
    Objects_DestroyAllForTests();
}

TEST_F(ConversionTest, NullArrayWritesOnlyItsKind)
{
    RValue array = OfKind(VALUE_ARRAY, 0);
    IBuffer buffer(0, buffer_grow, 1);
    RValue_WriteToBuffer(&array, &buffer);
    EXPECT_EQ(buffer.usedSize, 4);
}

TEST_F(ConversionTest, DamagedFormsGiveUndefinedInsteadOfGarbage)
{
    // A kind word cut short.
    IBuffer shortBuffer(2, buffer_fixed, 1);
    RValue back = Real(5);
    EXPECT_FALSE(RValue_ReadFromBuffer(&back, &shortBuffer));
    EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED));

    // A real whose payload is missing.
    IBuffer realBuffer(6, buffer_fixed, 1);
    RValue kind = Int32(VALUE_REAL);
    realBuffer.Write(buffer_s32, &kind);
    realBuffer.Seek(buffer_seek_start, 0);
    EXPECT_FALSE(RValue_ReadFromBuffer(&back, &realBuffer));
    EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED));

    // An array claiming more elements than the buffer could hold.
    IBuffer arrayBuffer(0, buffer_grow, 1);
    RValue arrayKind = Int32(VALUE_ARRAY);
    RValue length = Int32(0x7FFFFFFF);
    arrayBuffer.Write(buffer_s32, &arrayKind);
    arrayBuffer.Write(buffer_s32, &length);
    arrayBuffer.Seek(buffer_seek_start, 0);
    EXPECT_FALSE(RValue_ReadFromBuffer(&back, &arrayBuffer));
    EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED));
}

}  // namespace
