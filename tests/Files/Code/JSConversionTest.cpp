#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/Conversion.h"
#include "Files/Code/JSNumber.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptRef.h"
#include "ObjectTestSupport.h"

namespace {

using JSConversionTest = ObjectRuntimeTest;

std::string StringOf(const RValue& value)
{
    TestValue text;
    EXPECT_EQ(JS_ToString(&text.v, &value), JS_STATUS_OK);
    EXPECT_EQ(RValue_Kind(&text.v), uint32_t(VALUE_STRING));
    const char* t = RValue_StringText(&text.v);
    return t != nullptr ? t : "";
}

TEST_F(JSConversionTest, NumbersBecomeTheirShortestText)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1.25e22, "12500000000000000000000"},  // k = 23 is not above n + 20
        {1.5e22, "1.5e+22"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {0.0000123, "0.0000123"},
        {-0.0, "0"},
        {0.0, "0"},
        {-2.5, "-2.5"},
        {123.456, "123.456"},
        {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-1.2345e-30, "-1.2345e-30"},
        {std::nan(""), "NaN"},
        {HUGE_VAL, "Infinity"},
        {-HUGE_VAL, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringOf(Real(c.value)), c.text) << c.value;

    // Integers, references and bools.
    EXPECT_EQ(StringOf(Int32(5)), "5");
    EXPECT_EQ(StringOf(Int32(-7)), "-7");
    RValue wide{};
    RValue_InitInt64(&wide, int64_t(1) << 53);
    EXPECT_EQ(StringOf(wide), "9007199254740992");
    EXPECT_EQ(StringOf(OfKind(VALUE_REF, (uint64_t(0x1000001) << 32) | 12u)), "12");
    EXPECT_EQ(StringOf(Bool(true)), "true");
    EXPECT_EQ(StringOf(Bool(false)), "false");
    EXPECT_EQ(StringOf(OfKind(VALUE_UNDEFINED)), "undefined");
    EXPECT_EQ(StringOf(OfKind(VALUE_NULL)), "null");
    EXPECT_EQ(StringOf(OfKind(VALUE_PTR)), "[[unknown]]");

    // A string comes back as the same record with one more reference.
    TestValue s;
    RValue_InitString(&s.v, "text");
    int32_t before = s.v.str->m_refCount;
    {
        TestValue copy;
        EXPECT_EQ(JS_ToString(&copy.v, &s.v), JS_STATUS_OK);
        EXPECT_EQ(copy.v.str, s.v.str);
        EXPECT_EQ(s.v.str->m_refCount, before + 1);
    }
    EXPECT_EQ(s.v.str->m_refCount, before);
}

TEST_F(JSConversionTest, NumberToTextChecksItsBufferAndPrecision)
{
    char text[64];
    EXPECT_EQ(JS_NumberToText(text, 1.5, 0, 9), nullptr);  // below precision + 10
    char* end = JS_NumberToText(text, 1.5, 0, 10);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(end, text + 3);
    EXPECT_EQ(JS_NumberToText(text, 1.5, 5, 14), nullptr);
    // The text must fit whole: twenty zeros do not fit into 16 bytes.
    EXPECT_EQ(JS_NumberToText(text, 1e20, 0, 16), nullptr);
    EXPECT_NE(JS_NumberToText(text, 1e20, 0, 22), nullptr);
    EXPECT_STREQ(text, "100000000000000000000");
    EXPECT_EQ(JS_NumberToText(text, 0.000001234, 0, 10), nullptr);
    EXPECT_NE(JS_NumberToText(text, 0.000001234, 0, 12), nullptr);
    EXPECT_STREQ(text, "0.000001234");

    // Zero keeps its sign here; only the string conversion drops it.
    JS_NumberToText(text, -0.0, 0, sizeof text);
    EXPECT_STREQ(text, "-0");

    struct Case {
        double value;
        int32_t precision;
        const char* text;
    } cases[] = {
        {3.14159, 3, "3.14"},
        {2.5, 1, "2"},  // an exact tie rounds to even
        {1234.5678, 2, "1200"},
        {0.000123456, 2, "0.00012"},
        {1.0, 5, "1"},  // trailing zeros dropped
        {9.99, 2, "10"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(JS_NumberToText(text, c.value, c.precision, sizeof text), nullptr);
        EXPECT_STREQ(text, c.text) << c.value << " " << c.precision;
    }
}

TEST_F(JSConversionTest, TextsBecomeNumbersByTheGrammar)
{
    struct Case {
        const char* text;
        bool want64;
        uint32_t kind;
        double real;  // NaN expected when NaN
        int64_t wide;
    } cases[] = {
        {"  12  ", false, VALUE_REAL, 12, 0},
        {"12a", false, VALUE_REAL, NAN, 0},
        {"0x1F", false, VALUE_REAL, 31, 0},
        {"0x", false, VALUE_REAL, NAN, 0},
        {"-Infinity", false, VALUE_REAL, -HUGE_VAL, 0},
        {"+Infinity", false, VALUE_REAL, HUGE_VAL, 0},
        {"Infinity", false, VALUE_REAL, HUGE_VAL, 0},
        {"Infinityx", false, VALUE_REAL, NAN, 0},
        {"", false, VALUE_REAL, 0, 0},
        {"   ", false, VALUE_REAL, 0, 0},
        {"0xFFFFFFFF", false, VALUE_INT64, 0, 4294967295LL},  // outside the int32 range
        {"0x10", true, VALUE_INT64, 0, 16},
        {"-1.5e3", false, VALUE_REAL, -1500, 0},
        {".5", false, VALUE_REAL, 0.5, 0},
        {"abc", false, VALUE_REAL, NAN, 0},
        {"\xE3\x80\x80" "7\xEF\xBB\xBF", false, VALUE_REAL, 7, 0},  // U+3000 before, U+FEFF after
        {"\t\n\v\f\r 8", false, VALUE_REAL, 8, 0},
    };
    for (const Case& c : cases) {
        TestValue text;
        RValue_InitString(&text.v, c.text);
        RValue out = Real(-1);
        EXPECT_EQ(JS_ToNumber(&out, &text.v, c.want64), JS_STATUS_OK);
        ASSERT_EQ(RValue_Kind(&out), c.kind) << c.text;
        if (c.kind == VALUE_INT64)
            EXPECT_EQ(out.v64, c.wide) << c.text;
        else if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(out.real)) << c.text;
        else
            EXPECT_EQ(out.real, c.real) << c.text;
    }

    struct Other {
        RValue value;
        double real;
    } others[] = {
        {Real(2.5), 2.5}, {Bool(true), 1}, {Int32(-3), -3}, {OfKind(VALUE_NULL), 0}, {OfKind(VALUE_UNDEFINED), 0},
        {OfKind(VALUE_REF, (uint64_t(0x1000001) << 32) | 9u), 9},
    };
    for (const Other& o : others) {
        RValue out{};
        EXPECT_EQ(JS_ToNumber(&out, &o.value, false), JS_STATUS_OK);
        EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_REAL));
        EXPECT_EQ(out.real, o.real);
    }
    // Kinds that are no number leave out as it was.
    RValue out = Real(42);
    RValue pointer = OfKind(VALUE_PTR);
    JS_ToNumber(&out, &pointer, false);
    EXPECT_EQ(out.real, 42);
}

TEST_F(JSConversionTest, WhiteSpaceAndDigitsOfRadix)
{
    struct Case {
        uint32_t code;
        bool space;
    } cases[] = {
        {9, true},        {13, true},      {32, true},      {160, true},      {0x2028, true},  {0x3000, true},
        {0xFEFF, true},   {0x00AD, true},  {0x0903, true},  {0xD800, true},   {0xE000, true},  {0x10FFFD, true},
        {'A', false},     {0x0085, false},  // a control code point below 161: not in the first list
        {8, false},       {14, false},     {0x4E00, false}, {0x10FFFF, false}, {0x110000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_IsWhiteSpace(c.code), c.space) << std::hex << c.code;

    EXPECT_TRUE(IsDigitOfRadix('7', 8));
    EXPECT_FALSE(IsDigitOfRadix('8', 8));
    EXPECT_TRUE(IsDigitOfRadix('f', 16));
    EXPECT_TRUE(IsDigitOfRadix('F', 16));
    EXPECT_FALSE(IsDigitOfRadix('g', 16));
    EXPECT_TRUE(IsDigitOfRadix('v', 32));
    EXPECT_FALSE(IsDigitOfRadix('w', 36));  // the lower-case list ends at 'v'
    EXPECT_TRUE(IsDigitOfRadix('Z', 36));

    EXPECT_TRUE(Double_IsNonFinite(HUGE_VAL));
    EXPECT_TRUE(Double_IsNonFinite(std::nan("")));
    EXPECT_FALSE(Double_IsNonFinite(std::numeric_limits<double>::max()));
}

// ---- Structs through "valueOf" and "toString".

RValue g_valueOfResult;
int g_calls = 0;

// The compiled member functions of these tests: each call is counted and
// answers g_valueOfResult.
RValue* AnswerCode(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_calls;
    RValue_Assign(result, &g_valueOfResult);
    return result;
}

class JSPrimitiveTest : public JSConversionTest {
protected:
    void SetUp() override
    {
        JSConversionTest::SetUp();
        g_calls = 0;
        g_valueOfResult = OfKind(VALUE_UNDEFINED);
    }
    void TearDown() override
    {
        RValue_ReleaseIfRef(&g_valueOfResult);
        g_valueOfResult = OfKind(VALUE_UNDEFINED);
        JSConversionTest::TearDown();
    }

    // A plain object with a method member `name`.
    static VQObjectBase* ObjectWithMethod(RValue* holder, const char* name)
    {
        JS_NewObject(holder);
        TestValue method;
        Method_Create(&method.v, &AnswerCode, nullptr);
        holder->obj->SetPropertyValue(name, &method.v, JS_PROPERTY_DEFAULT);
        return holder->obj;
    }
};

TEST_F(JSPrimitiveTest, StructsConvertThroughValueOf)
{
    TestValue object;
    ObjectWithMethod(&object.v, "valueOf");

    struct Case {
        RValue result;
        double number;  // NaN when the conversion gives NaN
    } cases[] = {
        {Real(12.5), 12.5},
        {Bool(true), 1},
        {OfKind(VALUE_NULL), 0},
        {OfKind(VALUE_UNDEFINED), 0},
        {OfKind(VALUE_PTR), NAN},  // no primitive: NaN, "toString" not tried
    };
    for (const Case& c : cases) {
        g_valueOfResult = c.result;
        RValue out{};
        EXPECT_EQ(JS_ToNumber(&out, &object.v, false), JS_STATUS_OK);
        ASSERT_EQ(RValue_Kind(&out), uint32_t(VALUE_REAL));
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(out.real));
        else
            EXPECT_EQ(out.real, c.number);
    }

    // "valueOf" returning a struct gives NaN under a number hint.
    g_valueOfResult = object.v;
    RValue out{};
    EXPECT_EQ(JS_ToNumber(&out, &object.v, false), JS_STATUS_OK);
    EXPECT_TRUE(std::isnan(out.real));
    g_valueOfResult = OfKind(VALUE_UNDEFINED);

    // A text result is read by the text grammar, hexadecimal included.
    RValue_InitString(&g_valueOfResult, " 0x10 ");
    EXPECT_EQ(JS_ToNumber(&out, &object.v, false), JS_STATUS_OK);
    EXPECT_EQ(out.real, 16);
    // The runtime's own conversions reach it too.
    EXPECT_EQ(RValue_ToInt32(&object.v), 16);

    // An object without "valueOf" is NaN; its "toString" is not asked.
    TestValue plain;
    ObjectWithMethod(&plain.v, "toString");
    g_calls = 0;
    EXPECT_EQ(JS_ToNumber(&out, &plain.v, false), JS_STATUS_OK);
    EXPECT_TRUE(std::isnan(out.real));
    EXPECT_EQ(g_calls, 0);
}

TEST_F(JSPrimitiveTest, StringHintTriesToStringThenValueOf)
{
    // The root prototype's "toString" gives the struct text.
    TestValue plain;
    JS_NewObject(&plain.v);
    plain.v.obj->SetPropertyReal("a", 1, JS_PROPERTY_DEFAULT);
    EXPECT_EQ(StringOf(plain.v), "{ a : 1 }");

    // "toString" answering with a struct falls back to "valueOf".
    TestValue object;
    VQObjectBase* o = ObjectWithMethod(&object.v, "toString");
    TestValue valueOf;
    Method_Create(&valueOf.v, &AnswerCode, nullptr);
    o->SetPropertyValue("valueOf", &valueOf.v, JS_PROPERTY_DEFAULT);
    g_valueOfResult = object.v;
    g_calls = 0;
    TestValue out;
    EXPECT_EQ(JS_ToString(&out.v, &object.v), JS_STATUS_FAILED);  // neither gives a primitive
    EXPECT_EQ(g_calls, 2);
    g_valueOfResult = Real(3);
    EXPECT_EQ(StringOf(object.v), "3");

    // An unexpected member kind is reported.
    TestValue odd;
    JS_NewObject(&odd.v);
    RValue pointer = OfKind(VALUE_PTR);
    odd.v.obj->SetPropertyValue("valueOf", &pointer, JS_PROPERTY_DEFAULT);
    RuntimeError_ClearLast();
    RValue number{};
    EXPECT_EQ(JS_ToNumber(&number, &odd.v, false), JS_STATUS_FAILED);
    EXPECT_STREQ(RuntimeError_LastMessage(), "unhandled type for JS_IsCallable 3");

    // Kinds that are neither primitive nor struct cannot be made primitive.
    TestValue primitive;
    RValue vector = OfKind(VALUE_VEC3);
    EXPECT_EQ(F_JS_ToPrimitive(&primitive.v, &vector, JS_HINT_NUMBER), JS_STATUS_FAILED);
    EXPECT_STREQ(RuntimeError_LastMessage(), "unhandled type for F_JS_ToPrimitive (4)");
}

}  // namespace
