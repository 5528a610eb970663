#include <gtest/gtest.h>

#include <functional>

#include "BuiltinTestSupport.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/Operators.h"
#include "Files/Function/ArrayRange.h"
#include "Files/Function/Function_Array.h"
#include "Files/Support/Random.h"

namespace {

// The script function every method value of these tests runs.
std::function<void(RValue* result, int32_t argc, RValue** args)> g_script;
std::string g_calls;

RValue* RunScript(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (g_script) g_script(result, argc, args);
    return result;
}

class ArrayBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_MathEpsilon = 1e-05;
        Array_RegisterBuiltins();
        Method_Create(&m_method, &RunScript, nullptr);
        g_calls.clear();
    }
    void TearDown() override
    {
        g_script = nullptr;
        g_MathEpsilon = 1e-05;
        RandomSetSeed(0);
        BuiltinTest::TearDown();
    }
    const RValue& Script(std::function<void(RValue*, int32_t, RValue**)> body)
    {
        g_script = std::move(body);
        return m_method;
    }
    // A script that records "value@index;" and answers `answer(value)`.
    const RValue& Recorder(std::function<double(double)> answer)
    {
        return Script([answer](RValue* result, int32_t, RValue** args) {
            g_calls += TextOf(*args[0]) + "@" + TextOf(*args[1]) + ";";
            RValue_SetReal(result, answer(args[0]->real));
        });
    }

    RValue m_method{};
};

std::string Show(const RValue& value) { return TextOf(value); }

RValue Reals(std::initializer_list<double> values)
{
    std::vector<RValue> items;
    for (double d : values) items.push_back(Real(d));
    return MakeArray(items);
}

}  // namespace

TEST(ArrayRangeRule, OffsetsAndLengths)
{
    struct Case {
        int32_t n;
        double offset, length;
        int32_t start, step, count;
    } cases[] = {
        {5, 10, 5, 4, 1, 1},    {5, -2, 5, 3, 1, 2},   {5, -10, 5, 0, 1, 5},  {5, 4, -2, 4, -1, 2},
        {5, 3, 100, 3, 1, 2},   {0, 0, 5, 0, 1, 0},    {5, std::nan(""), 1, 0, 1, 1},
        {5, 2, std::nan(""), 2, -1, 3}, {5, 2.9, 1.9, 2, 1, 1}, {5, 1, -100, 1, -1, 2}, {5, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        ArrayRange r = ArrayRange_Make(c.n, c.offset, c.length);
        EXPECT_EQ(r.start, c.start) << c.offset << "," << c.length;
        EXPECT_EQ(r.count, c.count) << c.offset << "," << c.length;
        if (c.count > 0) {
            EXPECT_EQ(r.step, c.step) << c.offset << "," << c.length;
        }
    }
}

TEST_F(ArrayBuiltinsTest, CreateAndCopy)
{
    TestValue result;
    Call(result, "array_create", {Real(3)});
    EXPECT_EQ(Show(result.v), "[ 0,0,0 ]");
    Call(result, "array_create", {Real(0), Real(1)});
    EXPECT_EQ(Show(result.v), "[  ]");
    Call(result, "array_create", {Real(-1)});
    EXPECT_EQ(ArrayRef_Length(result.v.arr), 0);
    Call(result, "array_create", {});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_ARRAY));
    RValue inner = Reals({7});
    Call(result, "array_create", {Real(2), inner});
    ASSERT_EQ(ArrayRef_Length(result.v.arr), 2);
    EXPECT_EQ(ArrayRef_ItemAt(result.v.arr, 0)->arr, inner.arr);  // copies share the array
    EXPECT_EQ(ArrayRef_ItemAt(result.v.arr, 1)->arr, inner.arr);

    Call(result, "array_create_ext", {Real(3), Script([](RValue* r, int32_t argc, RValue**) {
                                          RValue_SetReal(r, argc);
                                      })});
    EXPECT_EQ(Show(result.v), "[ 1,1,1 ]") << "one argument per call";
    g_script = [](RValue* r, int32_t, RValue** args) { RValue_SetReal(r, args[0]->real * 10); };
    Call(result, "array_create_ext", {Real(3), m_method});
    EXPECT_EQ(Show(result.v), "[ 0,10,20 ]");
    Call(result, "array_create_ext", {Real(3), Real(-55)});  // no such function
    EXPECT_EQ(Show(result.v), "[  ]");
    TakeError();

    RValue s = MakeArray({Str("a"), Str("b"), Str("c"), Str("d")});
    RValue d = Reals({9, 9, 9, 9});
    Call(result, "array_copy", {d, Real(0), s, Real(2), Real(-3)});
    EXPECT_EQ(Show(d), "[ \"c\",\"b\",\"a\",9 ]");
    RValue grow = Reals({1});
    Call(result, "array_copy", {grow, Real(3), s, Real(0), Real(2)});
    EXPECT_EQ(Show(grow), "[ 1,0,0,\"a\",\"b\" ]");
    RValue self = Reals({1, 2, 3, 4});
    Call(result, "array_copy", {self, Real(1), self, Real(0), Real(3)});
    EXPECT_EQ(Show(self), "[ 1,1,2,3 ]");  // toward higher indices within one array
    Call(result, "array_copy", {self, Real(-1), self, Real(0), Real(1)});
    EXPECT_EQ(Show(self), "[ 1,1,2,1 ]");
    EXPECT_EQ(TakeError(), "");
    Call(result, "array_copy", {self, Real(0), self, Real(0)});
    EXPECT_EQ(TakeError(), "array_copy :: takes 5 arguments");
}

TEST_F(ArrayBuiltinsTest, GrowAndShrink)
{
    TestValue result;
    RValue a = Reals({1, 2});
    Call(result, "array_push", {a, Real(3), Real(4)});
    EXPECT_EQ(Show(a), "[ 1,2,3,4 ]");
    Call(result, "array_pop", {a});
    EXPECT_EQ(result.v.real, 4.0);
    Call(result, "array_shift", {a});
    EXPECT_EQ(result.v.real, 1.0);
    EXPECT_EQ(Show(a), "[ 2,3 ]");
    Call(result, "array_resize", {a, Real(4)});
    EXPECT_EQ(Show(a), "[ 2,3,0,0 ]");
    Call(result, "array_resize", {a, Real(-3)});
    EXPECT_EQ(Show(a), "[  ]");
    Call(result, "array_pop", {a});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "array_shift", {a});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "array_first", {a});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));

    Str x("x");
    const struct {
        double index;
        const char* expected;
    } inserts[] = {{1, "[ \"a\",\"x\",\"b\",\"c\" ]"}, {-1, "[ \"a\",\"b\",\"x\",\"c\" ]"},
                   {5, "[ \"a\",\"b\",\"c\",0,0,\"x\" ]"}, {-3, "[ \"x\",\"a\",\"b\",\"c\" ]"},
                   {3, "[ \"a\",\"b\",\"c\",\"x\" ]"}};
    for (const auto& c : inserts) {
        RValue abc = MakeArray({Str("a"), Str("b"), Str("c")});
        Call(result, "array_insert", {abc, Real(c.index), x});
        EXPECT_EQ(Show(abc), c.expected) << c.index;
    }
    RValue two = MakeArray({Str("a"), Str("b")});
    Call(result, "array_insert", {two, Real(1), Real(1), Real(2)});
    EXPECT_EQ(Show(two), "[ \"a\",1,2,\"b\" ]");

    const struct {
        double index, number;
        const char* expected;
    } deletes[] = {{2, -2, "[ \"a\",\"d\" ]"}, {5, 1, "[ \"a\",\"b\",\"c\" ]"}, {0, 10, "[  ]"}, {-1, 1, "[ \"a\",\"b\",\"c\" ]"},
                   {1, 2, "[ \"a\",\"d\" ]"}};
    for (const auto& c : deletes) {
        RValue abcd = MakeArray({Str("a"), Str("b"), Str("c"), Str("d")});
        Call(result, "array_delete", {abcd, Real(c.index), Real(c.number)});
        EXPECT_EQ(Show(abcd), c.expected) << c.index << "," << c.number;
    }
    RValue last = MakeArray({Str("a"), Str("b")});
    Call(result, "array_last", {last});
    EXPECT_STREQ(RValue_StringText(&result.v), "b");
    Call(result, "array_first", {last});
    EXPECT_STREQ(RValue_StringText(&result.v), "a");
    EXPECT_EQ(TakeError(), "");

    Call(result, "array_insert", {last, Real(0)});
    EXPECT_EQ(TakeError(), "array_insert :: takes at least 3 arguments.");
    Call(result, "array_delete", {last, Real(0)});
    EXPECT_EQ(TakeError(), "array_delete :: takes 3 arguments.");
    Call(result, "array_push", {Real(1), Real(2)});
    EXPECT_EQ(TakeError(), "array_push :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinsTest, ImmutableArraysAreRefusedByTheChangingBuiltins)
{
    RValue frozen = Reals({1, 2});
    frozen.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    TestValue result;
    for (const char* name : {"array_push", "array_pop", "array_resize", "array_sort", "array_reverse_ext"}) {
        Call(result, name, {frozen, Real(1)});
        EXPECT_EQ(TakeError(), std::string(name) + " :: argument 0 cannot be an immutable array");
    }
    EXPECT_EQ(Show(frozen), "[ 1,2 ]");
    Call(result, "array_reverse", {frozen});
    EXPECT_EQ(Show(result.v), "[ 2,1 ]");
}

TEST_F(ArrayBuiltinsTest, EqualsAndSort)
{
    TestValue result;
    RValue a = MakeArray({Real(1), Reals({2, 3})});
    RValue b = MakeArray({Real(1), Reals({2, 3.000001})});
    Call(result, "array_equals", {a, b});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 1.0);
    Call(result, "array_equals", {Reals({1}), Reals({1, 2})});
    EXPECT_EQ(result.v.real, 0.0);
    Call(result, "array_equals", {MakeArray({Real(1), Reals({2})}), MakeArray({Real(1), Reals({4})})});
    EXPECT_EQ(result.v.real, 0.0);
    Call(result, "array_equals", {Reals({1}), Real(1)});
    EXPECT_EQ(result.v.real, 0.0);
    // Arrays that hold themselves compare without endless recursion.
    RValue loopA = Reals({1, 0});
    RValue loopB = Reals({1, 0});
    RValue_Assign(ArrayRef_ItemAt(loopA.arr, 1), &loopA);
    RValue_Assign(ArrayRef_ItemAt(loopB.arr, 1), &loopB);
    Call(result, "array_equals", {loopA, loopB});
    EXPECT_EQ(result.v.real, 1.0);
    Call(result, "array_equals", {loopA});
    EXPECT_EQ(TakeError(), "array_equals :: takes 2 arguments");

    RValue values = Reals({3, 1, 2});
    Call(result, "array_sort", {values, Bool(true)});
    EXPECT_EQ(Show(values), "[ 1,2,3 ]");
    Call(result, "array_sort", {values, Bool(false)});
    EXPECT_EQ(Show(values), "[ 3,2,1 ]");
    // A function's answer is truncated: 0.5 means equal, so the order stays.
    RValue pairs = Reals({5, 4, 3});
    Call(result, "array_sort", {pairs, Script([](RValue* r, int32_t, RValue**) { RValue_SetReal(r, 0.5); })});
    EXPECT_EQ(Show(pairs), "[ 5,4,3 ]");
    Call(result, "array_sort", {pairs, Script([](RValue* r, int32_t, RValue** args) {
                                   RValue_SetReal(r, args[0]->real - args[1]->real);
                               })});
    EXPECT_EQ(Show(pairs), "[ 3,4,5 ]");
    // An inconsistent comparator neither fails nor loses elements.
    RValue noisy = Reals({5, 1, 4, 2, 3, 9, 7, 8, 6, 0});
    Call(result, "array_sort", {noisy, Script([](RValue* r, int32_t, RValue**) {
                                    RValue_SetReal(r, double(int32_t(RandomNext() % 3)) - 1);
                                })});
    double sum = 0;
    for (int32_t i = 0; i < 10; ++i) sum += ArrayRef_ItemAt(noisy.arr, i)->real;
    EXPECT_EQ(sum, 45.0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ArrayBuiltinsTest, WalkingWithAFunction)
{
    TestValue result;
    RValue three = Reals({1, 2, 3});
    Call(result, "array_map", {three, Recorder([](double v) { return v * 10; }), Real(-1), Real(-2)});
    EXPECT_EQ(Show(result.v), "[ 30,20 ]");
    EXPECT_EQ(g_calls, "3@2;2@1;");

    RValue four = Reals({1, 2, 3, 4});
    Call(result, "array_filter_ext", {four, Recorder([](double v) { return double(int(v) % 2 == 0); })});
    EXPECT_EQ(result.v.real, 2.0);
    EXPECT_EQ(Show(four), "[ 2,4,3,4 ]");

    g_calls.clear();
    Call(result, "array_filter", {Reals({1, 2, 3, 4}), Recorder([](double v) { return double(v > 2); })});
    EXPECT_EQ(Show(result.v), "[ 3,4 ]");
    Call(result, "array_map_ext", {four, Recorder([](double v) { return -v; }), Real(1)});
    EXPECT_EQ(result.v.real, 3.0);
    EXPECT_EQ(Show(four), "[ 2,-4,-3,-4 ]");
    Call(result, "array_find_index", {Reals({5, 6, 7}), Recorder([](double v) { return double(v > 5); })});
    EXPECT_EQ(result.v.real, 1.0);
    Call(result, "array_find_index", {Reals({5}), Recorder([](double) { return 0; })});
    EXPECT_EQ(result.v.real, -1.0);
    Call(result, "array_copy_while", {Reals({1, 2, 9, 3}), Recorder([](double v) { return double(v < 5); })});
    EXPECT_EQ(Show(result.v), "[ 1,2 ]");

    g_calls.clear();
    Call(result, "array_any", {Reals({}), Recorder([](double) { return 1; })});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 0.0);
    Call(result, "array_all", {Reals({}), Recorder([](double) { return 0; })});
    EXPECT_EQ(result.v.real, 1.0);
    EXPECT_EQ(g_calls, "") << "empty walks call nothing";
    Call(result, "array_any", {Reals({1, 2, 3}), Recorder([](double v) { return double(v == 2); })});
    EXPECT_EQ(result.v.real, 1.0);
    EXPECT_EQ(g_calls, "1@0;2@1;") << "stops at the first true";
    Call(result, "array_all", {Reals({1, 2, 3}), Recorder([](double v) { return double(v < 2); })});
    EXPECT_EQ(result.v.real, 0.0);

    g_calls.clear();
    Call(result, "array_foreach", {Reals({4, 5, 6}), Recorder([](double) { return 0; }), Real(1)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(g_calls, "5@1;6@2;");

    Call(result, "array_map", {three});
    EXPECT_EQ(TakeError(), "array_map : requires at least 2 arguments");
    EXPECT_EQ(Show(result.v), "[  ]");
    Call(result, "array_map", {three, Str("nothing")});
    EXPECT_EQ(TakeError(), "array_map :: argument 1 is neither a method or a function");
    EXPECT_EQ(Show(result.v), "[  ]");
}

TEST_F(ArrayBuiltinsTest, ReduceAndCallbacksThatShrinkTheArray)
{
    TestValue result;
    auto sum = [](RValue* r, int32_t argc, RValue** args) {
        ASSERT_EQ(argc, 3);
        g_calls += TextOf(*args[2]) + ";";
        RValue_SetReal(r, args[0]->real + args[1]->real);
    };
    Call(result, "array_reduce", {Reals({}), Script(sum)});
    EXPECT_EQ(TakeError(), "array_reduce :: called with both empty array and no initial value");
    Call(result, "array_reduce", {Reals({}), Script(sum), Real(5)});
    EXPECT_EQ(result.v.real, 5.0);
    Call(result, "array_reduce", {Reals({7}), Script(sum)});
    EXPECT_EQ(result.v.real, 7.0);
    EXPECT_EQ(g_calls, "");
    Call(result, "array_reduce", {Reals({1, 2, 3, 4}), Script(sum), Real(100), Real(3), Real(-2)});
    EXPECT_EQ(result.v.real, 107.0);
    EXPECT_EQ(g_calls, "3;2;");

    // A callback that empties the array it walks ends the walk there.
    RValue shrinking = Reals({1, 2, 3, 4});
    g_calls.clear();
    Call(result, "array_map", {shrinking, Script([&](RValue* r, int32_t, RValue** args) {
                                   g_calls += TextOf(*args[0]) + ";";
                                   RValueArray_Resize(shrinking.arr, 1);
                                   RValue_SetReal(r, 0);
                               })});
    EXPECT_EQ(g_calls, "1;");
    EXPECT_EQ(Show(result.v), "[ 0 ]");
}

TEST_F(ArrayBuiltinsTest, SearchingReversingShuffling)
{
    TestValue result;
    RValue values = MakeArray({Real(1), Str("a"), Real(2.000001), Real(1)});
    Call(result, "array_get_index", {values, Real(2)});
    EXPECT_EQ(result.v.real, 2.0);
    Call(result, "array_get_index", {values, Real(1), Real(1)});
    EXPECT_EQ(result.v.real, 3.0);
    Call(result, "array_get_index", {values, Real(9)});
    EXPECT_EQ(result.v.real, -1.0);
    Call(result, "array_contains", {values, Str("a")});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 1.0);
    Call(result, "array_contains", {values, Str("a"), Real(2)});
    EXPECT_EQ(result.v.real, 0.0);

    const struct {
        RValue array, values;
        bool all;
        bool expected;
    } contains[] = {
        {Reals({1, 2}), Reals({}), false, true},   {Reals({1, 2, 3}), Reals({1, 2}), true, true},
        {Reals({1, 3}), Reals({1, 2}), true, false}, {Reals({1, 3}), Reals({5, 3}), false, true},
        {Reals({}), Reals({1}), false, false},
    };
    for (const auto& c : contains) {
        Call(result, "array_contains_ext", {c.array, c.values, Bool(c.all)});
        EXPECT_EQ(result.v.real, c.expected ? 1.0 : 0.0) << Show(c.array) << " " << Show(c.values);
    }

    Call(result, "array_reverse", {Reals({1, 2, 3})});
    EXPECT_EQ(Show(result.v), "[ 3,2,1 ]");
    Call(result, "array_reverse", {Reals({1, 2, 3}), Real(2), Real(-2)});
    EXPECT_EQ(Show(result.v), "[ 2,3 ]");
    RValue four = Reals({1, 2, 3, 4});
    Call(result, "array_reverse_ext", {four});
    EXPECT_EQ(result.v.real, 4.0);
    EXPECT_EQ(Show(four), "[ 4,3,2,1 ]");
    Call(result, "array_reverse_ext", {four, Real(3), Real(-3)});
    EXPECT_EQ(Show(four), "[ 4,1,2,3 ]");

    // A one-element range draws 16 numbers and gives a copy.
    RandomSetSeed(3);
    RandomState before;
    RandomSaveState(&before);
    Call(result, "array_shuffle", {Reals({8}), Real(0), Real(1)});
    EXPECT_EQ(Show(result.v), "[ 8 ]");
    RandomState after;
    RandomSaveState(&after);
    RandomRestoreState(&before);
    for (int i = 0; i < 16; ++i) RandomNext();
    RandomState expected;
    RandomSaveState(&expected);
    EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0);

    // Offset 2, length -3 on five elements shuffles positions 0..2 only.
    RValue five = Reals({10, 11, 12, 13, 14});
    for (int round = 0; round < 5; ++round) {
        Call(result, "array_shuffle_ext", {five, Real(2), Real(-3)});
        EXPECT_EQ(ArrayRef_ItemAt(five.arr, 3)->real, 13.0);
        EXPECT_EQ(ArrayRef_ItemAt(five.arr, 4)->real, 14.0);
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += ArrayRef_ItemAt(five.arr, i)->real;
        EXPECT_EQ(sum, 33.0);
    }
    // The same generator state gives the same permutation (8 x count random transpositions).
    RandomSetSeed(11);
    Call(result, "array_shuffle", {Reals({1, 2, 3, 4, 5})});
    std::string first = Show(result.v);
    RandomSetSeed(11);
    Call(result, "array_shuffle", {Reals({1, 2, 3, 4, 5})});
    EXPECT_EQ(Show(result.v), first);
    RandomSetSeed(11);
    std::vector<int> reference = {1, 2, 3, 4, 5};
    for (int n = 0; n < 40; ++n) {
        uint32_t i = RandomNext() % 5;
        uint32_t j = RandomNext() % 5;
        std::swap(reference[i], reference[j]);
    }
    std::string expectedText = "[ ";
    for (int i = 0; i < 5; ++i) expectedText += (i ? "," : "") + std::to_string(reference[size_t(i)]);
    EXPECT_EQ(first, expectedText + " ]");
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ArrayBuiltinsTest, SetOperations)
{
    TestValue result;
    Call(result, "array_unique", {Reals({1, 1, 2, 1})});
    EXPECT_EQ(Show(result.v), "[ 1,2 ]");
    Call(result, "array_unique", {MakeArray({Int32(1), Real(1), Real(-0.0), Real(0.0)})});
    EXPECT_EQ(ArrayRef_Length(result.v.arr), 4) << "int32 1 and real 1, and 0 and -0, are different keys";
    RValue dupes = Reals({3, 1, 3, 2, 1});
    Call(result, "array_unique_ext", {dupes});
    EXPECT_EQ(result.v.real, 3.0);
    EXPECT_EQ(Show(dupes), "[ 3,1,2,2,1 ]");
    RValue downward = Reals({1, 2, 1, 2});
    Call(result, "array_unique_ext", {downward, Real(3), Real(-4)});
    EXPECT_EQ(Show(downward), "[ 1,2,1,2 ]");

    Call(result, "array_union", {Reals({1, 2}), Reals({2, 3})});
    EXPECT_EQ(Show(result.v), "[ 1,2,3 ]");
    Call(result, "array_intersection", {Reals({1, 2, 2, 3}), Reals({2, 3, 4}), Reals({3, 2})});
    EXPECT_EQ(Show(result.v), "[ 2,3 ]");
    Call(result, "array_intersection", {Reals({1, 2}), Reals({2, 2, 1}), Reals({2})});
    EXPECT_EQ(Show(result.v), "[ 2 ]");
    Call(result, "array_intersection", {Reals({1}), Reals({})});
    EXPECT_EQ(Show(result.v), "[  ]");
    Call(result, "array_concat", {Reals({1}), Reals({}), Reals({2, 3})});
    EXPECT_EQ(Show(result.v), "[ 1,2,3 ]");
    Call(result, "array_union", {MakeArray({Str("a"), Str("b")}), MakeArray({Str("a"), Str("c")})});
    EXPECT_EQ(Show(result.v), "[ \"a\",\"b\",\"c\" ]");
    EXPECT_EQ(TakeError(), "");

    for (const char* name : {"array_concat", "array_union", "array_intersection"}) {
        TestValue none;
        Call(none, name, {Reals({1})});
        EXPECT_EQ(TakeError(), std::string(name) + " :: needs at least 2 arguments to operate on");
        EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_UNDEFINED));
        Call(none, name, {Reals({1}), Real(2)});
        EXPECT_EQ(TakeError(), std::string(name) + " :: argument 1 is not an array");
    }
}

// Two different texts with one CRC-32 stay two values in every set operation.
TEST_F(ArrayBuiltinsTest, StringsWhoseChecksumsCollideStayApart)
{
    Str plumless("plumless");
    Str buckeroo("buckeroo");
    ASSERT_EQ(RValue_Hash(&static_cast<const RValue&>(plumless)), RValue_Hash(&static_cast<const RValue&>(buckeroo)));
    TestValue result;
    Call(result, "array_unique", {MakeArray({plumless, buckeroo, plumless})});
    EXPECT_EQ(Show(result.v), "[ \"plumless\",\"buckeroo\" ]");
    Call(result, "array_union", {MakeArray({plumless}), MakeArray({buckeroo})});
    EXPECT_EQ(Show(result.v), "[ \"plumless\",\"buckeroo\" ]");
    Call(result, "array_intersection", {MakeArray({plumless, buckeroo}), MakeArray({buckeroo})});
    EXPECT_EQ(Show(result.v), "[ \"buckeroo\" ]");
    // A string is never the same as a number whose payload equals its checksum.
    Call(result, "array_unique", {MakeArray({Str(""), Real(0)})});
    EXPECT_EQ(ArrayRef_Length(result.v.arr), 2);
}

TEST_F(ArrayBuiltinsTest, ElementAccess)
{
    TestValue result;
    RValue pair = Reals({1, 2});
    Call(result, "array_get", {pair, Real(1)});
    EXPECT_EQ(result.v.real, 2.0);
    Call(result, "array_get", {pair, Real(5)});
    EXPECT_EQ(TakeError(), "array_get :: Index [5] out of range [2]");
    Call(result, "array_get", {Real(5), Real(0)});
    EXPECT_EQ(TakeError(), "array_get :: argument 0 is not an array 0(00000000)");
    Call(result, "array_get", {Str("s"), Real(0)});
    EXPECT_EQ(TakeError(), "array_get :: argument 0 is not an array 1(00000001)");
    // With the write flag the result refers to the element, which becomes an array.
    Call(result, "array_get", {pair, Real(3), Bool(true)});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_PTR));
    EXPECT_EQ(result.v.ptr, ArrayRef_ItemAt(pair.arr, 3));
    EXPECT_EQ(Show(pair), "[ 1,2,0,[  ] ]");

    RValue a = Reals({1, 2});
    Call(result, "array_set", {a, Real(4), Str("v")});
    EXPECT_EQ(Show(a), "[ 1,2,0,0,\"v\" ]");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "array_set", {a, Real(-1), Real(0)});
    EXPECT_EQ(TakeError(), "array_set :: variable Index [-1] out of range [5]");
    Call(result, "array_set", {a, Real(0)});
    EXPECT_EQ(TakeError(), "array_set :: takes 3 arguments");
    Call(result, "array_set", {Real(0), Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_set :: argument 0 is not an array");
    Call(result, "array_set_pre", {a, Real(0), Real(9)});
    EXPECT_EQ(result.v.real, 9.0);
    Call(result, "array_set_post", {a, Real(0), Real(7)});
    EXPECT_EQ(result.v.real, 9.0);
    EXPECT_EQ(ArrayRef_ItemAt(a.arr, 0)->real, 7.0);
    RValue b = Reals({1, 2});
    Call(result, "array_set_post", {b, Real(2), Real(3)});
    EXPECT_EQ(TakeError(), "array_set_post :: variable Index [2] out of range [2]");
    EXPECT_EQ(Show(b), "[ 1,2 ]");

    // A reference to an array variable, as compiled code passes one, is followed.
    RValue reference{};
    reference.ptr = &b;
    reference.kind = VALUE_PTR;
    Call(result, "array_set", {reference, Real(0), Real(5)});
    EXPECT_EQ(Show(b), "[ 5,2 ]");
    TestValue direct;
    ArrayGet(&direct.v, &reference, 1);
    EXPECT_EQ(direct.v.real, 2.0);
    ArrayGet(&direct.v, &b, 7);
    EXPECT_EQ(TakeError(), "array_get :: Index [7] out of range [2]");
    RValue undefined = Undefined();
    ArrayGet(&direct.v, &undefined, 0);
    EXPECT_EQ(RValue_Kind(&direct.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(ArrayBuiltinsTest, TwoDimensionalAccessAndLengths)
{
    TestValue result;
    RValue grid = MakeArray({Reals({1, 2}), Real(3)});
    EXPECT_EQ(CallReal("array_length", {grid}), 2.0);
    EXPECT_EQ(CallReal("array_length_1d", {grid}), 2.0);
    EXPECT_EQ(CallReal("array_length", {Real(4)}), 0.0);
    EXPECT_EQ(CallReal("array_length_2d", {grid, Real(0)}), 2.0);
    EXPECT_EQ(CallReal("array_length_2d", {grid, Real(1)}), 0.0);
    EXPECT_EQ(CallReal("array_length_2d", {grid, Real(-1)}), 0.0);
    EXPECT_EQ(CallReal("array_height_2d", {grid}), 2.0);
    EXPECT_EQ(CallReal("array_height_2d", {grid, grid}), 0.0);

    Call(result, "array_get_2D", {grid, Real(0), Real(1)});
    EXPECT_EQ(result.v.real, 2.0);
    Call(result, "array_get_2D", {grid, Real(1), Real(0)});
    EXPECT_EQ(TakeError(), "array_get_2D :: first referenced entry is not an array");
    Call(result, "array_get_2D", {grid, Real(0), Real(5)});
    EXPECT_EQ(TakeError(), "array_get_2d :: variable Index [5] out of range [2]");
    Call(result, "array_get_2D", {grid, Real(0)});
    EXPECT_EQ(TakeError(), "array_get_2D :: takes 3 arguments");
    Call(result, "array_get_2D", {Real(1), Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_get_2D :: argument 0 is not an array");

    // A number at row i becomes an array holding the value at j.
    Call(result, "array_set_2D", {grid, Real(1), Real(2), Str("v")});
    EXPECT_EQ(Show(grid), "[ [ 1,2 ],[ 0,0,\"v\" ] ]");
    Call(result, "array_set_2D_pre", {grid, Real(0), Real(0), Real(8)});
    EXPECT_EQ(result.v.real, 8.0);
    Call(result, "array_set_2D_post", {grid, Real(0), Real(0), Real(6)});
    EXPECT_EQ(result.v.real, 8.0);
    // A column equal to the row's length appends, then reports.
    Call(result, "array_set_2D_post", {grid, Real(0), Real(2), Real(4)});
    EXPECT_EQ(TakeError(), "array_set_2d_post :: variable Index [2] out of range [2]");
    EXPECT_EQ(Show(grid), "[ [ 6,2,4 ],[ 0,0,\"v\" ] ]");
    Call(result, "array_set_2D", {grid, Real(0), Real(-1), Real(0)});
    EXPECT_EQ(TakeError(), "array_set_2d :: variable Index [-1] out of range [3]");
    Call(result, "array_set_2D", {grid, Real(-1), Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_set_2D :: first referenced entry is not an array");
    Call(result, "array_set_2D", {grid, Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_set_2d :: takes 4 arguments");
    Call(result, "array_set_2D", {Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_set_2d :: argument 0 is not an array");
    Call(result, "array_set_2D_pre", {Real(0), Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_set_2d_pre :: argument 0 is not an array");
    Call(result, "array_set_2D_post", {grid, Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_set_2d_post :: takes 4 arguments");

    Call(result, "@@array_set_owner@@", {Real(77)});
    EXPECT_EQ(g_ArrayCurrentOwnerStamp, 77);
    g_ArrayCurrentOwnerStamp = 0;
}

// With errors thrown, a half-done built-in leaves nothing behind.
TEST_F(ArrayBuiltinsTest, ErrorsThrownFromCallbacksLeakNothing)
{
    VariableNames_SetTablesExistForTests(true);
    TestValue result;
    auto failing = [](RValue*, int32_t, RValue**) { RuntimeError("callback failed"); };
    RValue values = MakeArray({Str("a"), Str("b"), Str("c")});
    EXPECT_THROW(Call(result, "array_map", {values, Script(failing)}), VQPKXException);
    EXPECT_THROW(Call(result, "array_sort", {values, Script(failing)}), VQPKXException);
    EXPECT_EQ(Show(values), "[ \"a\",\"b\",\"c\" ]") << "a failed sort leaves the array as it was";
    EXPECT_THROW(Call(result, "array_reduce", {values, Script(failing)}), VQPKXException);
    EXPECT_THROW(Call(result, "array_create_ext", {Real(3), Script(failing)}), VQPKXException);
}
