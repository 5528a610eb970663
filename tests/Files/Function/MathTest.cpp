#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BuiltinTestSupport.h"
#include "Files/Code/Operators.h"
#include "Files/Function/Function_Math.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");

class MathTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        g_MathEpsilon = 1e-05;
        Math_RegisterBuiltins();
    }
    void TearDown() override
    {
        g_MathEpsilon = 1e-05;
        BuiltinTest::TearDown();
    }
};

struct RealCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

}  // namespace

TEST_F(MathTest, RealResultsTable)
{
    const RealCase cases[] = {
        // Rounding: ties to even, infinities unchanged, far values to the integer indefinite.
        {"round", {0.5}, 0}, {"round", {1.5}, 2}, {"round", {-0.5}, 0}, {"round", {2.5}, 2},
        {"round", {-2.5}, -2}, {"round", {2.6}, 3}, {"round", {INF}, INF}, {"round", {-INF}, -INF},
        {"round", {1e19}, -9223372036854775808.0}, {"round", {-1e19}, -9223372036854775808.0},
        {"floor", {-1.5}, -2}, {"ceil", {-1.5}, -1}, {"frac", {-2.25}, -0.25}, {"frac", {3.75}, 0.75},
        {"abs", {-3}, 3}, {"sign", {-0.1}, -1}, {"sign", {0}, 0}, {"sign", {5}, 1}, {"sign", {NaN}, -1},
        {"sqr", {-3}, 9}, {"sqrt", {9}, 3}, {"sqrt", {-0.000001}, 0}, {"power", {2, 10}, 1024},
        {"exp", {0}, 1}, {"ln", {1}, 0}, {"log2", {8}, 3}, {"log2", {536870912}, 29.000000000000004},
        {"log10", {1000}, 3}, {"logn", {3, 81}, 4},
        {"arccos", {1.000001}, 0}, {"arcsin", {0.1}, std::asin(double(0.1f))},
        {"darcsin", {1}, 90}, {"darccos", {-1.000001}, 180}, {"darctan", {1}, 45}, {"darctan2", {1, -1}, 135},
        {"arctan2", {1, 0}, std::atan2(1.0, 0.0)},
        {"dsin", {90}, 1}, {"dcos", {180}, -1}, {"degtorad", {180}, 3.141592653589793}, {"radtodeg", {3.141592653589793}, 180},
        {"mean", {}, 0}, {"mean", {1, 2, 6}, 3},
        {"median", {}, 0}, {"median", {1, 2, 3, 4}, 3}, {"median", {5, 1, 3}, 3}, {"median", {4, 3, 2, 1}, 3},
        {"clamp", {5, 0, 3}, 3}, {"clamp", {-5, 0, 3}, 0}, {"clamp", {2, 5, 1}, 1},
        {"lerp", {10, 20, 0.25}, 12.5},
        {"point_distance", {0, 0, 3, 4}, 5}, {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7},
        {"point_direction", {0, 0, 0, 5}, 270}, {"point_direction", {0, 0, 0, -5}, 90},
        {"point_direction", {0, 0, 0, 0}, 0}, {"point_direction", {0, 0, 5, 0}, 0},
        {"point_direction", {0, 0, -5, 0}, 180}, {"point_direction", {0, 0, 1, -1}, 45},
        {"lengthdir_x", {10, 90}, 0}, {"lengthdir_y", {10, 90}, -10}, {"lengthdir_x", {10, 180}, -10},
        {"lengthdir_y", {10, 0}, 0},
        {"dot_product", {1, 2, 3, 4}, 11}, {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {2, 0, 0, 3}, 0}, {"dot_product_normalized", {2, 0, 5, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -7}, -1},
        {"angle_difference", {10, 350}, 20}, {"angle_difference", {350, 10}, -20},
        {"angle_difference", {0, 180}, -180}, {"angle_difference", {180, 0}, -180},
    };
    for (const RealCase& c : cases) {
        Args args;
        for (double a : c.args) args.Add(Real(a));
        TestValue result;
        Call(result, c.name, args);
        std::string where = std::string(c.name) + " of " + std::to_string(c.args.empty() ? 0 : c.args[0]);
        ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL)) << where;
        EXPECT_EQ(result.v.real, c.expected) << where;
        EXPECT_EQ(TakeError(), "") << where;
    }
}

TEST_F(MathTest, DomainErrorsKeepARealResult)
{
    struct Case {
        const char* name;
        double x;
        const char* message;
    } cases[] = {
        {"sqrt", -0.001, "Cannot apply sqrt to negative number."},
        {"sqrt", NaN, "Cannot apply sqrt to NaN"},
        {"arccos", 1.1, "Error in function arccos()."},
        {"darccos", -1.1, "Error in function arccos()."},
        {"arcsin", NaN, "Error in function arcsin()."},
        {"darcsin", 2, "Error in function arcsin()."},
    };
    for (const Case& c : cases) {
        TestValue result;
        Call(result, c.name, {Real(c.x)});
        EXPECT_EQ(TakeError(), c.message) << c.name;
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL)) << c.name;
    }
}

TEST_F(MathTest, EpsilonSetsTheDomainOfSqrtAndIgnoresBadValues)
{
    EXPECT_EQ(CallReal("math_get_epsilon", {}), 1e-05);
    TestValue result;
    Call(result, "math_set_epsilon", {Real(0)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(CallReal("math_get_epsilon", {}), 1e-11);
    for (double bad : {2.0, 1.0, -0.5, NaN}) {
        Call(result, "math_set_epsilon", {Real(bad)});
        EXPECT_EQ(CallReal("math_get_epsilon", {}), 1e-11) << bad;
    }
    EXPECT_EQ(TakeError(), "");
    Call(result, "math_set_epsilon", {Real(0.01)});
    EXPECT_EQ(g_MathEpsilon, 0.01);
    EXPECT_EQ(CallReal("sqrt", {Real(-0.005)}), 0.0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(MathTest, MinAndMaxReturnTheWinningArgumentItself)
{
    Str three("3");
    Str seven("7");
    TestValue result;
    Call(result, "max", {Real(1), three, Real(2)});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING));
    EXPECT_STREQ(RValue_StringText(&result.v), "3");
    Call(result, "min", {Real(4), three, Real(2)});
    EXPECT_EQ(result.v.real, 2.0);

    // Ties keep the earlier argument; NaN never wins and, first, is never replaced.
    Call(result, "max", {Int32(5), Real(5)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_INT32));
    Call(result, "min", {Real(5), Int32(5)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL));
    Call(result, "max", {Real(1), Real(NaN), Real(0)});
    EXPECT_EQ(result.v.real, 1.0);
    Call(result, "min", {Real(NaN), Real(-100)});
    EXPECT_TRUE(std::isnan(result.v.real));
    EXPECT_EQ(CallReal("max", {}), 0.0);

    // Type errors name the offending position.
    Call(result, "max", {Real(1), Undefined()});
    EXPECT_EQ(TakeError().rfind("max argument 2 incorrect type (undefined)", 0), 0u);

    // The direct entries agree, but name argument 0 (1 when printed) whatever the position.
    RValue values[3] = {Real(3), seven, Real(5)};
    RValue* pointers[3] = {&values[0], &values[1], &values[2]};
    TestValue direct;
    MaxOfValues(&direct.v, 3, pointers);
    EXPECT_STREQ(RValue_StringText(&direct.v), "7");
    MinOfValues(&direct.v, 3, pointers);
    EXPECT_EQ(direct.v.real, 3.0);
    MinOfValues(&direct.v, 0, pointers);
    EXPECT_EQ(direct.v.real, 0.0);
    RValue bad[2] = {Real(1), Undefined()};
    RValue* badPointers[2] = {&bad[0], &bad[1]};
    MaxOfValues(&direct.v, 2, badPointers);
    EXPECT_EQ(TakeError().find("argument 1 incorrect type"), std::string("Unknown Function ").size());
}

TEST_F(MathTest, NaNAndInfinityTests)
{
    Str abc("abc");
    Str twelve("12");
    Str empty("");
    Str inf("inf");
    Str huge("1e999");
    struct Case {
        const char* name;
        RValue value;
        bool expected;
    } cases[] = {
        {"is_nan", abc, true},          {"is_nan", twelve, false},   {"is_nan", empty, true},
        {"is_nan", Undefined(), true},  {"is_nan", Real(NaN), true}, {"is_nan", Real(1), false},
        {"is_nan", MakeArray({}), true}, {"is_nan", OfKind(VALUE_PTR), false}, {"is_nan", Int32(3), false},
        {"is_infinity", inf, false},    {"is_infinity", huge, true}, {"is_infinity", Real(-INF), true},
        {"is_infinity", Real(1e308), false}, {"is_infinity", Undefined(), false},
        {"is_infinity", MakeArray({}), false}, {"is_infinity", Real(NaN), false},
    };
    for (const Case& c : cases) {
        TestValue result;
        Call(result, c.name, {c.value});
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL)) << c.name << " of " << TextOf(c.value);
        EXPECT_EQ(result.v.real, c.expected ? 1.0 : 0.0) << c.name << " of " << TextOf(c.value);
    }
    EXPECT_EQ(TakeError(), "") << "the tests raise no error";
    EXPECT_FALSE(g_ErrorPending) << "the silenced reads leave no trace";
}

TEST(MathDirectEntries, EdgeCases)
{
    EXPECT_EQ(LengthdirX(10, 90), 0.0f);
    EXPECT_EQ(LengthdirY(10, 90), -10.0f);
    EXPECT_EQ(PointDirection(0, 0, 0, 5), 270.0f);
    EXPECT_EQ(PointDirection(0, 0, -5, 0), 180.0f);
    EXPECT_EQ(MathSign(NaN), -1.0);
    EXPECT_EQ(MathClamp(5, 10, 1), 1.0);
    EXPECT_TRUE(std::isnan(MathClamp(NaN, 0, 1)));
    EXPECT_EQ(MathAbs(-2.5), 2.5);
    EXPECT_EQ(MathCos(0), 1.0);
    EXPECT_EQ(DegToRad(90), 90 * 3.141592653589793 / 180);
    // Only values just past an integer toward larger magnitude snap.
    EXPECT_EQ(Math_SnapToInteger(2.00005f), 2.0f);
    EXPECT_EQ(Math_SnapToInteger(-2.00005f), -2.0f);
    EXPECT_EQ(Math_SnapToInteger(1.99995f), 1.99995f);
    EXPECT_EQ(Math_SnapToInteger(2.5f), 2.5f);
}
