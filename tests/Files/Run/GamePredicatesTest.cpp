// The geometry predicates, sleep and the scheduler resolution, called
// through the built-in table.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Run/GamePredicates.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Support/Timing.h"

namespace {

std::vector<int64_t> g_sleeps;

class GamePredicatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Function_FreeTable();
        GamePredicates_RegisterBuiltins();
        g_sleeps.clear();
        GameSleep_SetSleeper([](int64_t micros) { g_sleeps.push_back(micros); });
    }
    void TearDown() override
    {
        GameSleep_SetSleeper(nullptr);
        Scheduler_Reset();
        Function_FreeTable();
    }
    static double Call(const char* name, std::vector<double> arguments)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Lookup(name, &id)) << name;
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) RValue_InitReal(&args[i], arguments[i]);
        RValue result;
        RValue_InitUndefined(&result);
        BuiltinNameScope scope(name);
        Function_Entry(id)->function(result, nullptr, nullptr, int32_t(args.size()), args.data());
        return RValue_Kind(&result) == VALUE_REAL ? result.real : -999.0;
    }
};

TEST_F(GamePredicatesTest, GeometryTable)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const std::vector<Case> cases = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},  // edges count
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},    // corners not reordered
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"point_in_circle", {0, 0, 0, 0, -1}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},   // the first corner
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},   // an edge from the first corner
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},   // the edge between the other two
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {1, 1, 0, 0, 5, 5, 10, 10}, 0},   // degenerate
        {"point_in_triangle", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1},  // both put in order
        {"rectangle_in_rectangle", {5, 5, 15, 15, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 4, 4}, 2},  // destination inside source
        {"rectangle_in_rectangle", {0, 4, 20, 6, 8, 0, 12, 10}, 2}, // crossing bars
        {"rectangle_in_rectangle", {0, 0, 1, 1, 5, 5, 6, 6}, 0},
        {"rectangle_in_circle", {-100, -100, 100, 100, 0, 0, 5}, 2},  // circle inside
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {10, 10, 20, 20, 0, 0, 5}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-1, -1, 1, 1, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {-5, 4, 20, 6, 0, 0, 10, 0, 0, 10}, 2},  // no corner inside, still crossing
        {"rectangle_in_triangle", {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0},    // on the far edge, outside
        {"rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call(c.name, c.args), c.expected) << c.args[0] << "," << c.args[1];
    }
}

TEST_F(GamePredicatesTest, SleepAsksForAtMostThreeSeconds)
{
    Call("sleep", {5000});
    Call("sleep", {-1});
    Call("sleep", {0});
    Call("sleep", {25});
    ASSERT_EQ(g_sleeps.size(), 2u);
    EXPECT_EQ(Timing_SleepLength(g_sleeps[0]), 3000000);
    EXPECT_EQ(Timing_SleepLength(g_sleeps[1]), 25000);
    // Large counts do not overflow into a negative request.
    Call("sleep", {2147483647.0});
    EXPECT_EQ(Timing_SleepLength(g_sleeps.back()), 3000000);
}

TEST_F(GamePredicatesTest, SchedulerResolutionIsRememberedAndLowersTheMargin)
{
    const int32_t margin = SleepMargin.load();
    EXPECT_EQ(Call("scheduler_resolution_get", {}), -1.0);
    Call("scheduler_resolution_set", {1});
    EXPECT_EQ(Call("scheduler_resolution_get", {}), 1.0);
    EXPECT_EQ(SleepMargin.load(), std::min(margin, 1));
    Call("scheduler_resolution_set", {5000000});  // clamped
    EXPECT_EQ(Call("scheduler_resolution_get", {}), 1000000.0);
    EXPECT_EQ(SleepMargin.load(), margin);
    Call("scheduler_resolution_set", {0});  // releases only
    EXPECT_EQ(Call("scheduler_resolution_get", {}), -1.0);
    EXPECT_EQ(SleepMargin.load(), margin);
}

}  // namespace
