#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Files/Code/Conversion.h"
#include "Files/Code/Operators.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "ValueTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/TestFiles.h"

namespace {

class OperatorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_StrictNumberParsing = true;
        g_MathEpsilon = 1e-05;
        RuntimeError_ClearLast();
    }
    void TearDown() override { g_MathEpsilon = 1e-05; }
    ConsoleCapture console;
};

RValue Ref(uint32_t tag, int32_t index) { return OfKind(VALUE_REF, (uint64_t(tag) << 32) | uint32_t(index)); }

RValue Int64(int64_t n)
{
    RValue v{};
    RValue_InitInt64(&v, n);
    return v;
}

// A value given as a text is a string value; otherwise the value itself.
struct Operand {
    Operand(const RValue& v) : value(v) {}  // NOLINT: tables read better without wrappers
    Operand(const char* text) : isText(true), text(text) {}
    RValue value{};
    bool isText = false;
    const char* text = nullptr;
};

// Makes the operand's value in `storage` (released by its owner).
const RValue* Materialise(const Operand& operand, TestValue& storage)
{
    if (!operand.isText) return &operand.value;
    RValue_InitString(&storage.v, operand.text);
    return &storage.v;
}

using Binary = RValue* (*)(RValue*, const RValue*, const RValue*);

struct ArithmeticCase {
    const char* name;
    Binary operation;
    Operand left;
    Operand right;
    uint32_t kind;         // kind of the result
    double number;         // its number (ints exactly), unless a text is expected
    const char* text;      // expected string result, or null
    const char* error;     // expected message, "" for none
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(OperatorsTest, ArithmeticTable)
{
    const ArithmeticCase cases[] = {
        {"7/2", RValue_Div, Int32(7), Int32(2), VALUE_INT32, 3, nullptr, ""},
        {"-7/2", RValue_Div, Int32(-7), Int32(2), VALUE_INT32, -3, nullptr, ""},
        {"-7%2", RValue_Mod, Int32(-7), Int32(2), VALUE_INT32, -1, nullptr, ""},
        {"7.0/2", RValue_Div, Real(7), Int32(2), VALUE_REAL, 3.5, nullptr, ""},
        {"max+1", RValue_Add, Int32(INT32_MAX), Int32(1), VALUE_INT32, INT32_MIN, nullptr, ""},
        {"min-1", RValue_Sub, Int32(INT32_MIN), Int32(1), VALUE_INT32, INT32_MAX, nullptr, ""},
        {"max*2", RValue_Mul, Int32(INT32_MAX), Int32(2), VALUE_INT32, -2, nullptr, ""},
        {"i64 max+1", RValue_Add, Int64(INT64_MAX), Int64(1), VALUE_INT64, -9223372036854775808.0, nullptr, ""},
        {"i64 min*-1", RValue_Mul, Int64(INT64_MIN), Int32(-1), VALUE_INT64, -9223372036854775808.0, nullptr, ""},
        // The smallest integer by -1 wraps instead of trapping; its remainder is 0.
        {"min/-1", RValue_Div, Int32(INT32_MIN), Int32(-1), VALUE_INT32, INT32_MIN, nullptr, ""},
        {"min%-1", RValue_Mod, Int32(INT32_MIN), Int32(-1), VALUE_INT32, 0, nullptr, ""},
        {"i64 min/-1", RValue_Div, Int64(INT64_MIN), Int64(-1), VALUE_INT64, -9223372036854775808.0, nullptr, ""},
        {"i64 min%-1", RValue_Mod, Int64(INT64_MIN), Int64(-1), VALUE_INT64, 0, nullptr, ""},
        {"i64 min/i32 -1", RValue_Div, Int64(INT64_MIN), Int32(-1), VALUE_INT64, -9223372036854775808.0, nullptr, ""},
        {"i64 min%i32 -1", RValue_Mod, Int64(INT64_MIN), Int32(-1), VALUE_INT64, 0, nullptr, ""},
        // int64 wins over int32.
        {"5+i64 3", RValue_Add, Int32(5), Int64(3), VALUE_INT64, 8, nullptr, ""},
        {"-5*i64 3", RValue_Mul, Int32(-5), Int64(3), VALUE_INT64, -15, nullptr, ""},
        {"-6/i64 3", RValue_Div, Int32(-6), Int64(3), VALUE_INT64, -2, nullptr, ""},
        {"-7%i64 2", RValue_Mod, Int32(-7), Int64(2), VALUE_INT64, -1, nullptr, ""},
        {"i64 7-2", RValue_Sub, Int64(7), Int32(2), VALUE_INT64, 5, nullptr, ""},
        // Reals and bools.
        {"5+0.5", RValue_Add, Int32(5), Real(0.5), VALUE_REAL, 5.5, nullptr, ""},
        {"5+true", RValue_Add, Int32(5), Bool(true), VALUE_INT32, 6, nullptr, ""},
        {"true+true", RValue_Add, Bool(true), Bool(true), VALUE_REAL, 2, nullptr, ""},
        {"i64 3*0.5", RValue_Mul, Int64(3), Real(0.5), VALUE_REAL, 1.5, nullptr, ""},
        {"i32 3*true", RValue_Mul, Int32(3), Bool(true), VALUE_REAL, 3, nullptr, ""},
        {"true/2", RValue_Div, Bool(true), Int32(2), VALUE_REAL, 0.5, nullptr, ""},
        // Strings.
        {"ab+cd", RValue_Add, "ab", "cd", VALUE_STRING, 0, "abcd", ""},
        {"ab+1", RValue_Add, "ab", Int32(1), VALUE_STRING, 0, "ab", "unable to add a number to string"},
        {"3*ab", RValue_Mul, Int32(3), "ab", VALUE_STRING, 0, "ababab", ""},
        {"true*ab", RValue_Mul, Bool(true), "ab", VALUE_STRING, 0, "ab", ""},
        {"ab*3", RValue_Mul, "ab", Int32(3), VALUE_STRING, 0, "ab",
         "invalid type for *= lhs=ab (type=1), rhs=3 (type=7)"},
        {"'10'-4", RValue_Sub, "10", Int32(4), VALUE_REAL, 6, nullptr, ""},
        {"'x'-4", RValue_Sub, "x", Int32(4), VALUE_REAL, -4, nullptr, "unable to convert string \"x\" to number"},
        {"'9'/2", RValue_Div, "9", Real(2), VALUE_REAL, 4.5, nullptr, ""},
        {"'9'%4", RValue_Mod, "9", Int32(4), VALUE_REAL, 1, nullptr, ""},
        {"5+'2'", RValue_Add, Int32(5), "2", VALUE_INT32, 7, nullptr, ""},
        // Division and remainder by zero.
        {"1.0/0.0", RValue_Div, Real(1), Real(0), VALUE_REAL, kInf, nullptr, ""},
        {"1/0", RValue_Div, Int32(1), Int32(0), VALUE_INT32, 1, nullptr, "divide by zero"},
        {"1/i64 0", RValue_Div, Int32(1), Int64(0), VALUE_INT32, 1, nullptr, "divide by zero"},
        {"i64 1/0", RValue_Div, Int64(1), Int32(0), VALUE_INT64, 1, nullptr, "divide by zero"},
        {"5.5%2", RValue_Mod, Real(5.5), Real(2), VALUE_REAL, 1.5, nullptr, ""},
        {"-5.5%2", RValue_Mod, Real(-5.5), Real(2), VALUE_REAL, -1.5, nullptr, ""},
        {"5.5%0", RValue_Mod, Real(5.5), Real(0), VALUE_REAL, kNaN, nullptr, "unable to mod by 0"},
        {"5.5%nan", RValue_Mod, Real(5.5), Real(kNaN), VALUE_REAL, kNaN, nullptr, "unable to mod by 0"},
        {"5%0", RValue_Mod, Int32(5), Int32(0), VALUE_INT32, 5, nullptr, "unable to mod by 0"},
        {"i64 5%0", RValue_Mod, Int64(5), Int64(0), VALUE_INT64, 5, nullptr, "unable to mod by 0"},
        // Kinds an operator does not take.
        {"undef+1", RValue_Add, OfKind(VALUE_UNDEFINED), Int32(1), VALUE_UNDEFINED, 0, nullptr,
         "invalid type for += lhs=undefined (type=5), rhs=1 (type=7)"},
        {"i64/ptr", RValue_Div, Int64(4), OfKind(VALUE_PTR, 0), VALUE_INT64, 4, nullptr,
         "invalid type for /= lhs=4 (type=10), rhs=null (type=3)"},
        {"i32%ptr", RValue_Mod, Int32(4), OfKind(VALUE_PTR, 0), VALUE_INT32, 4, nullptr,
         "invalid type for %= lhs=4 (type=7), rhs=null (type=3)"},
    };
    for (const ArithmeticCase& c : cases) {
        TestValue leftStorage, rightStorage, result;
        const RValue* left = Materialise(c.left, leftStorage);
        const RValue* right = Materialise(c.right, rightStorage);
        c.operation(&result.v, left, right);
        EXPECT_EQ(TakeError(), c.error) << c.name;
        ASSERT_EQ(RValue_Kind(&result.v), c.kind) << c.name;
        if (c.text != nullptr) {
            EXPECT_STREQ(RValue_StringText(&result.v), c.text) << c.name;
        } else if (c.kind == VALUE_INT32) {
            EXPECT_EQ(result.v.v32, int32_t(c.number)) << c.name;
        } else if (c.kind == VALUE_INT64) {
            EXPECT_EQ(double(result.v.v64), c.number) << c.name;
        } else if (c.kind == VALUE_REAL) {
            if (std::isnan(c.number))
                EXPECT_TRUE(std::isnan(result.v.real)) << c.name;
            else
                EXPECT_EQ(result.v.real, c.number) << c.name;
        }
    }
}

TEST_F(OperatorsTest, IncrementAndDecrement)
{
    RValue i = Int32(INT32_MAX);
    RValue_Increment(&i);
    EXPECT_EQ(i.v32, INT32_MIN);
    RValue_Decrement(&i);
    EXPECT_EQ(i.v32, INT32_MAX);
    RValue w = Int64(INT64_MAX);
    RValue_Increment(&w);
    EXPECT_EQ(w.v64, INT64_MIN);
    RValue b = Bool(true);
    RValue_Increment(&b);
    EXPECT_EQ(b.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(b.real, 2.0);
    TestValue s;
    RValue_InitString(&s.v, "41");
    RValue_Increment(&s.v);
    EXPECT_EQ(s.v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(s.v.real, 42.0);
    RValue u = OfKind(VALUE_UNDEFINED);
    RValue_Decrement(&u);
    EXPECT_EQ(TakeError(), "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");
}

TEST_F(OperatorsTest, NumberOnOneSideVariants)
{
    TestValue r;
    RValue left = Int32(5);
    RValue_AddReal(&r.v, &left, 0.25);
    EXPECT_EQ(r.v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(r.v.real, 5.25);
    RValue_AddInt(&r.v, &left, INT32_MAX);
    EXPECT_EQ(r.v.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(r.v.v32, int32_t(0x80000004));
    RValue_ModInt(&r.v, &left, 3);
    EXPECT_EQ(r.v.v32, 2);
    // The plain number on the left is a real.
    RValue_IntSub(&r.v, 10, &left);
    EXPECT_EQ(r.v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(r.v.real, 5.0);
    RValue_RealDiv(&r.v, 1.0, &left);
    EXPECT_EQ(r.v.real, 0.2);
    RValue_DivReal(&r.v, &left, 0.0);
    EXPECT_EQ(r.v.real, kInf);
    RValue_AddFloat(&r.v, &left, 0.5f);
    EXPECT_EQ(r.v.real, 5.5);

    RValue acc = Int32(1);
    RValue_AddAssignInt(&acc, -2);
    EXPECT_EQ(acc.v32, -1);
    RValue_AddAssignReal(&acc, 0.5);
    EXPECT_EQ(acc.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(acc.real, -0.5);
    TestValue s;
    RValue_InitString(&s.v, "a");
    RValue_AddAssignInt(&s.v, 1);
    EXPECT_EQ(TakeError(), "unable to add a number to string");
    RValue n = OfKind(VALUE_NULL);
    RValue_AddAssignReal(&n, 1.5);
    EXPECT_EQ(TakeError(), "invalid type for += lhs= (type=12), rhs=1.50 (type=0)");
}

TEST_F(OperatorsTest, AStringMinusItselfReadsItsTextFirst)
{
    TestValue s;
    RValue_InitString(&s.v, "10");
    RValue_SubAssign(&s.v, &s.v);
    EXPECT_EQ(s.v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(s.v.real, 0.0);
}

struct CompareCase {
    const char* name;
    Operand a;
    Operand b;
    int32_t equality;         // RValue_Compare in mode 0
    int32_t relational;       // in mode 1
    const char* relationalError;
};

TEST_F(OperatorsTest, CompareTable)
{
    VQObjectBase first, second;
    RValue structA{}, structB{};
    RValue_InitObject(&structA, &first);
    RValue_InitObject(&structB, &second);
    int32_t structOrder = &first < &second ? 1 : -1;
    TestArrays arrays;
    RValue array = arrays.Make({Real(1)});
    RValue otherArray = arrays.Make({Real(1)});

    const CompareCase cases[] = {
        {"0.100001~0.1", Real(0.100001), Real(0.1), 0, 0, ""},
        {"0.1<0.2", Real(0.1), Real(0.2), -1, -1, ""},
        {"max>-1", Int32(INT32_MAX), Int32(-1), 1, 1, ""},
        {"real~i32 as floats", Real(16777217), Int32(16777216), 0, 0, ""},
        {"real>i64", Real(16777217), Int64(16777216), 1, 1, ""},
        {"i64<real", Int64(1), Real(1.5), -1, -1, ""},
        {"undef vs 0", OfKind(VALUE_UNDEFINED), Real(0), -2, -2, ""},
        {"0 vs undef", Int32(0), OfKind(VALUE_UNDEFINED), -2, -2, ""},
        {"undef==undef", OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED), 0, 0, ""},
        {"struct vs struct", structA, structB, structOrder, structOrder, ""},
        {"struct vs itself", structA, structA, 0, 0, ""},
        {"'10'==10", "10", Int32(10), 0, 0, ""},
        {"'abc' vs 10", "abc", Int32(10), 1, 1, "unable to convert string \"abc\" to int64"},
        {"10 vs 'abc'", Int32(10), "abc", 1, 1, "unable to convert string \"abc\" to int64"},
        {"'9'<10", "9", Int32(10), -1, -1, ""},
        {"10>'9'", Int32(10), "9", 1, 1, ""},
        {"'2.5'>2.4", "2.5", Real(2.4), 1, 1, ""},
        {"'x' vs 2.4", "x", Real(2.4), 1, 1, "unable to convert string \"x\" to float"},
        {"'true'==true", "true", Bool(true), 0, 0, ""},
        {"false<'true'", Bool(false), "true", -1, -1, ""},
        {"'maybe' vs true", "maybe", Bool(true), 1, 1, "unable to convert string \"maybe\" to bool"},
        {"array vs 1", array, Int32(1), 1, 1, "Illegal array use"},
        {"1 vs array", Real(1), array, 1, 1, "Illegal array use"},
        {"array==itself", array, array, 0, 0, ""},
        {"array vs other", array, otherArray, 1, 1, ""},
        {"array vs undef", array, OfKind(VALUE_UNDEFINED), 1, 1, ""},
        {"null array==undef", OfKind(VALUE_ARRAY, 0), OfKind(VALUE_UNDEFINED), 0, 0, ""},
        {"NaN vs NaN", Real(kNaN), Real(kNaN), 1, 1, ""},
        {"inf==inf", Real(kInf), Real(kInf), 0, 0, ""},
        {"-inf==-inf", Real(-kInf), Real(-kInf), 0, 0, ""},
        {"inf>-inf", Real(kInf), Real(-kInf), 1, 1, ""},
        {"true==1.0", Bool(true), Real(1), 0, 0, ""},
        {"true vs i32 1", Bool(true), Int32(1), 0, 0, ""},
        {"ref vs ref", Ref(0x1000001, 1), Ref(0x1000002, 1), -1, -1, ""},
        {"ref==i32", Ref(0x1000001, 4), Int32(4), 0, 0, ""},
        {"'abc'<'abd'", "abc", "abd", -1, -1, ""},
        {"high bytes", "\xC3", "a", 1, 1, ""},
        {"null==''", OfKind(VALUE_STRING, 0), "", 0, 0, ""},
        {"'' ==null", "", OfKind(VALUE_STRING, 0), 0, 0, ""},
        {"'a' vs null", "a", OfKind(VALUE_STRING, 0), 1, 1, ""},
        {"ptr lower", OfKind(VALUE_PTR, 16), OfKind(VALUE_PTR, 32), 1, 1, ""},
        {"ptr higher", OfKind(VALUE_PTR, 32), OfKind(VALUE_PTR, 16), -1, -1, ""},
        {"real vs ptr", Real(1), OfKind(VALUE_PTR, 16), -1, -1, ""},
        {"null vs null", OfKind(VALUE_NULL), OfKind(VALUE_NULL), 1, 1, ""},
        {"string vs undef", "a", OfKind(VALUE_UNDEFINED), 1, 1, ""},
    };
    for (const CompareCase& c : cases) {
        TestValue aStorage, bStorage;
        const RValue* a = Materialise(c.a, aStorage);
        const RValue* b = Materialise(c.b, bStorage);
        EXPECT_EQ(RValue_Compare(a, b, g_MathEpsilon, COMPARE_EQUALITY), c.equality) << c.name;
        EXPECT_EQ(TakeError(), "") << c.name << " (equality tests raise nothing)";
        EXPECT_EQ(RValue_Compare(a, b, g_MathEpsilon, COMPARE_RELATIONAL), c.relational) << c.name;
        EXPECT_EQ(TakeError(), c.relationalError) << c.name;
    }
}

TEST_F(OperatorsTest, UnsetComparesEqualAfterItsReport)
{
    RValue unset = OfKind(VALUE_UNSET);
    EXPECT_EQ(RValue_Compare(&unset, &unset, g_MathEpsilon, COMPARE_EQUALITY), 0);
    EXPECT_EQ(TakeError(), "Cannot compare unset variables");
    RValue one = Real(1);
    EXPECT_EQ(RValue_Compare(&one, &unset, g_MathEpsilon, COMPARE_EQUALITY), 0);
    EXPECT_EQ(TakeError(), "Cannot compare unset variables");
    // Unset against a string is one of the other pairs: different, silently.
    TestValue s;
    RValue_InitString(&s.v, "a");
    EXPECT_EQ(RValue_Compare(&unset, &s.v, g_MathEpsilon, COMPARE_EQUALITY), 1);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(OperatorsTest, ComparisonWrappers)
{
    RValue undefined = OfKind(VALUE_UNDEFINED);
    RValue zero = Real(0);
    EXPECT_FALSE(RValue_Equal(&undefined, &zero));
    EXPECT_TRUE(RValue_NotEqual(&undefined, &zero));
    EXPECT_FALSE(RValue_Less(&undefined, &zero));
    EXPECT_FALSE(RValue_LessEqual(&undefined, &zero));
    EXPECT_FALSE(RValue_Greater(&undefined, &zero));
    EXPECT_FALSE(RValue_GreaterEqual(&undefined, &zero));

    RValue two = Int32(2);
    EXPECT_TRUE(RValue_EqualInt(&two, 2));
    EXPECT_TRUE(RValue_LessInt(&two, 3));
    EXPECT_TRUE(RValue_LessEqualReal(&two, 2.000001));
    EXPECT_TRUE(RValue_GreaterReal(&two, 1.5));
    EXPECT_TRUE(RValue_GreaterEqualInt64(&two, 2));
    EXPECT_TRUE(RValue_NotEqualInt64(&two, 3));

    // The epsilon is the process-wide one.
    RValue a = Real(1.0), b = Real(1.05);
    EXPECT_FALSE(RValue_Equal(&a, &b));
    g_MathEpsilon = 0.1;
    EXPECT_TRUE(RValue_Equal(&a, &b));
    EXPECT_FALSE(RValue_Less(&a, &b));
}

}  // namespace
