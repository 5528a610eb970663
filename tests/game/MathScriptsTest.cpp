// The pure numeric scripts: easing and rounding, angles and the guarded
// arithmetic, each through the scripts as the game calls them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const pkx::Value kUndefined;

struct NumberCase {
    std::string script;
    std::vector<pkx::Value> args;
    double expected;
};

class MathScriptsTest : public GameScriptTest {
protected:
    pkx::Value CallWith(const std::string& script, const std::vector<pkx::Value>& args)
    {
        switch (args.size()) {
        case 0: return harness.Call(script, self);
        case 1: return harness.Call(script, self, {args[0]});
        case 2: return harness.Call(script, self, {args[0], args[1]});
        case 3: return harness.Call(script, self, {args[0], args[1], args[2]});
        case 4: return harness.Call(script, self, {args[0], args[1], args[2], args[3]});
        case 5: return harness.Call(script, self, {args[0], args[1], args[2], args[3], args[4]});
        default: return harness.Call(script, self, {args[0], args[1], args[2], args[3], args[4], args[5]});
        }
    }
    void ExpectNumbers(const std::vector<NumberCase>& cases, double tolerance = 1e-9)
    {
        for (const NumberCase& c : cases) {
            const pkx::Value got = CallWith(c.script, c.args);
            std::string shown = c.script + "(";
            for (const pkx::Value& a : c.args) shown += a.toString() + ",";
            shown += ")";
            EXPECT_EQ(harness.LastError(), "") << shown;
            ASSERT_TRUE(got.isNumber() || got.kind() == VALUE_BOOL) << shown << " gave " << got.toString();
            if (std::isinf(c.expected))
                EXPECT_EQ(got.toReal(), c.expected) << shown;
            else
                EXPECT_NEAR(got.toReal(), c.expected, tolerance) << shown;
        }
    }
};

TEST_F(MathScriptsTest, EasingInterpolationAndRounding)
{
    ExpectNumbers({
        {"easeValue", {0, 10, 4}, 2.5},
        {"easeValue", {10, 10, 4}, 10},
        {"easeValue", {2, 10, 1}, 10},
        {"easeValue", {0, 10, 0.0}, kInf},
        {"smoothStep", {0, 100, 0}, 0},
        {"smoothStep", {0, 100, 0.25}, 15.625},
        {"smoothStep", {0, 100, 0.5}, 50},
        {"smoothStep", {0, 100, 1}, 100},
        {"smoothStep", {0, 100, 2}, -400},
        {"inverseFunction", {0}, 1},
        {"inverseFunction", {600}, 2.5},
        {"inverseFunction", {600, kUndefined, kUndefined, kUndefined, 6}, 62.5},
        {"inverseFunction", {60, 10, 1, 0}, 5},
        {"clamp_loop", {-1, 0, 3}, 3},
        {"clamp_loop", {4, 0, 3}, 0},
        {"clamp_loop", {10, 0, 3}, 0},
        {"clamp_loop", {2, 0, 3}, 2},
        {"clamp_loop", {0, 0, 3}, 0},
        {"clamp_loop", {3, 0, 3}, 3},
        {"clamp_loop", {-0.000005, 0, 3}, -0.000005},
        {"roundToInteger", {2.5}, 3},
        {"roundToInteger", {-2.5}, -2},
        {"roundToInteger", {-2.6}, -3},
        {"roundToInteger", {-0.4}, 0},
        {"roundToMultiple", {7, 5}, 5},
        {"roundToMultiple", {7.5, 5}, 10},
        {"roundToMultiple", {-7.5, 5}, -5},
        {"roundToDivisor", {1.26, 10}, 1.3},
        {"roundToDivisor", {1.25, 10}, 1.3},
        {"roundToDivisor", {0.3, 4}, 0.25},
    });
    for (const char* empty : {"pulseChain", "resetCalibrate"}) EXPECT_TRUE(harness.Call(empty, self).isUndefined());
}

TEST_F(MathScriptsTest, AnglesTranslationAndHexagon)
{
    const double pi = 3.141592653589793;
    ExpectNumbers(
        {
            {"mirrorAngleHorizontal", {30}, 150},
            {"mirrorAngleHorizontal", {0}, 180},
            {"mirrorAngleHorizontal", {270}, 270},
            {"mirrorAngleHorizontal", {-300}, 480},
            {"mirrorAngleHorizontal", {pi / 4, true}, 3 * pi / 4},
            {"mirrorAngleVertical", {30}, 330},
            {"mirrorAngleVertical", {90}, 270},
            {"mirrorAngleVertical", {0}, 360},
            {"mirrorAngleVertical", {360}, 360},
            {"mirrorAngleVertical", {-90}, 450},
            {"transform2d_x", {100, 0, 10, 5}, 110},
            {"transform2d_y", {50, 0, 10, 5}, 45},
            {"translate", {5, 0, 10, 100, 200}, 150},
            {"translate", {15, 0, 10, 100, 200}, 250},
            {"translate", {15, 0, 10, 100, 200, true}, 200},
            {"translate", {5, 10, 0, 0, 1}, 0.5},
        },
        1e-5);
    struct Hex {
        double px, py;
        bool inside;
    };
    for (const Hex& c : std::vector<Hex>{{50, 0, true}, {0, 25, true}, {100, 50, true}, {0, 0, false}, {0, 24, false},
                                         {101, 50, false}}) {
        const pkx::Value got = Call("point_in_hexagon", c.px, c.py, 0, 0, 100, 100);
        EXPECT_EQ(got.kind(), VALUE_BOOL);
        EXPECT_EQ(got.toBool(), c.inside) << c.px << "," << c.py;
    }
}

TEST_F(MathScriptsTest, TurnScriptsKeepDiffAndTurn)
{
    EXPECT_DOUBLE_EQ(Call("turnAngleTowards", 350, 10, 5).toReal(), 5);
    EXPECT_DOUBLE_EQ(Get(self, game::diff).toReal(), 20);
    EXPECT_DOUBLE_EQ(Get(self, game::turn).toReal(), 5);
    for (auto [from, to] : std::vector<std::pair<int, int>>{{0, 180}, {180, 0}}) {
        EXPECT_DOUBLE_EQ(Call("turnAngleTowards", from, to, 10).toReal(), -10);
        EXPECT_DOUBLE_EQ(Get(self, game::diff).toReal(), -180);
    }
    EXPECT_DOUBLE_EQ(Call("turnAngleTowards", 0, 90, -3).toReal(), -3);
    EXPECT_DOUBLE_EQ(Call("turnAngleTowards", kNaN, 90, 3).toReal(), 0);

    // The worked example: 0.8, then 1.532 with the heading moved on by 0.8.
    Set(self, game::diff, 0);
    Set(self, game::turn, 0);
    EXPECT_NEAR(Call("accelAngleTowards", 0, 90, 4, 0.01).toReal(), 0.8, 1e-9);
    EXPECT_NEAR(Call("accelAngleTowards", 0.8, 90, 4, 0.01, 1).toReal(), 1.532, 1e-5);
    // A negative stiffness runs on the fallback damping of 2, without an error.
    Set(self, game::diff, 0);
    Set(self, game::turn, 0);
    EXPECT_NEAR(Call("accelAngleTowards", 0, 90, 4, -1).toReal(), 4, 1e-9);
    EXPECT_EQ(harness.LastError(), "");
    // A time step of 0 with an unchanged difference gives NaN: turned into 0.
    Set(self, game::turn, 0);
    EXPECT_DOUBLE_EQ(Call("accelAngleTowards", 0, 90, 4, 0.0, 0).toReal(), 0);
}

TEST_F(MathScriptsTest, FacingFollowsTheView)
{
    CInstance* outside = harness.Create("oThing", -10, -10);
    Set(outside, game::direction, 45);
    harness.Call("positionDirection", outside);
    EXPECT_DOUBLE_EQ(Get(outside, game::direction).toReal(), 270);
    EXPECT_DOUBLE_EQ(Get(outside, game::image_angle).toReal(), 270);

    CInstance* edge = harness.Create("oThing", 1920, 500);
    Set(edge, game::direction, 33);
    Set(edge, game::image_angle, 0);
    harness.Call("positionDirection", edge);
    EXPECT_DOUBLE_EQ(Get(edge, game::direction).toReal(), 33);
    EXPECT_DOUBLE_EQ(Get(edge, game::image_angle).toReal(), 33);

    struct Wild {
        double x, y, low, high, side;
    };
    for (const Wild& c : std::vector<Wild>{{2000, 500, 165, 195, 1}, {500, 1200, 75, 105, 3}, {500, -5, 255, 285, 2}}) {
        CInstance* comet = harness.Create("oThing", c.x, c.y);
        harness.Call("positionDirectionWild", comet);
        const double dir = Get(comet, game::direction).toReal();
        EXPECT_GE(dir, c.low);
        EXPECT_LT(dir, c.high);
        EXPECT_DOUBLE_EQ(Get(comet, game::dirOrigin).toReal(), c.side);
        EXPECT_NEAR(Get(comet, game::image_angle).toReal(), dir, 1e-4);
    }
    CInstance* left = harness.Create("oThing", -5, 500);
    harness.Call("positionDirectionWild", left);
    const double dir = Get(left, game::direction).toReal();
    EXPECT_TRUE((dir >= 345 && dir < 360) || (dir >= 0 && dir < 15)) << dir;
    EXPECT_DOUBLE_EQ(Get(left, game::dirOrigin).toReal(), 0);

    // -1 points at the view centre; 0 leaves the heading.
    CInstance* hive = harness.Create("oThing", 960, 1040);
    Set(hive, game::direction, 0);
    harness.Call("normalizeFacing", hive, {0});
    EXPECT_NEAR(Get(hive, game::direction).toReal(), 0, 1e-4);
    harness.Call("normalizeFacing", hive, {-1});
    EXPECT_NEAR(Get(hive, game::direction).toReal(), 90, 1e-3);
}

TEST_F(MathScriptsTest, GuardedArithmetic)
{
    const double negativeZero = -0.0;
    ExpectNumbers({
        {"powerSafe", {2, 0.5}, std::sqrt(2.0)},
        {"powerSafe", {-2, 3}, -8},
        {"powerSafe", {-8, 1.0 / 3}, 1},
        {"powerSafe", {0, 0}, 1},
        {"powerSafe", {4, 0.5, 7}, 2},
        {"powerSafe", {-4, 0.5, 7}, 7},
        {"powerSafe", {-kInf, 0.5}, 1},
        {"powerSafe", {negativeZero, 0.5, 3}, 3},
        {"powerSafe", {2, kInf}, kInf},
        {"powerSafe", {10, 400}, kInf},
        {"powerSafe", {0, -1}, kInf},
        {"sqrtSafe", {9}, 3},
        {"sqrtSafe", {-4}, 1},
        {"sqrtSafe", {-4, 0}, 0},
        {"sqrtSafe", {0}, 0},
        {"sqrtSafe", {-0.000001}, 0},
        {"sqrtSafe", {negativeZero, 5}, 5},
        {"sqrtSafe", {-kInf}, 1},
        {"sqrtSafe", {kInf}, kInf},
        // NaN takes the fallback instead of sqrt's script error.
        {"sqrtSafe", {kNaN, 2}, 2},
    });
    // The fallback comes back as it was given.
    EXPECT_EQ(Call("sqrtSafe", -1, "none").toString(), "none");
    EXPECT_TRUE(harness.Messages().empty()) << "no controller: the developer flag counts as off";

    struct Safe {
        pkx::Value value;
        bool safe;
    };
    for (const Safe& c : std::vector<Safe>{{3, true},
                                           {true, true},
                                           {pkx::object(game::oPlayer), true},
                                           {"3", false},
                                           {kUndefined, false},
                                           {kNaN, false},
                                           {kInf, false},
                                           {-kInf, false}}) {
        const pkx::Value got = Call("isSafeNumber", c.value);
        EXPECT_EQ(got.kind(), VALUE_BOOL);
        EXPECT_EQ(got.toBool(), c.safe) << c.value.toString();
    }
}

TEST_F(MathScriptsTest, DeveloperFlagShowsTheUnsafeValue)
{
    CInstance* controller = harness.Create("oController");
    CInstance* player = harness.Create("oPlayer");
    Set(controller, game::cheats, -1);
    EXPECT_DOUBLE_EQ(harness.Call("sqrtSafe", player, {-4}).toReal(), 1);
    EXPECT_TRUE(harness.Messages().empty());

    Set(controller, game::cheats, 1);
    EXPECT_DOUBLE_EQ(harness.Call("sqrtSafe", player, {-4}).toReal(), 1);
    ASSERT_EQ(harness.Messages().size(), 1u);
    EXPECT_EQ(harness.Messages()[0],
              "Sqrt math on object: oPlayer will result in an unsafe value! Value: -4. Falling back on: 1");
    EXPECT_DOUBLE_EQ(harness.Call("powerSafe", player, {0, 0}).toReal(), 1);
    ASSERT_EQ(harness.Messages().size(), 2u);
    EXPECT_EQ(harness.Messages()[1],
              "Power math on object: oPlayer will result in an unsafe value! Base: 0 Exponent: 0. Falling back on: 1");
}

}  // namespace
