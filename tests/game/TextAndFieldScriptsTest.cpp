// Text, number and time utilities, and the play-field edge scripts.
#include <string>
#include <vector>

#include "Files/Object/Instance.h"
#include "tests/game/GameScriptTest.h"

namespace {

const pkx::Value kUndefined;

using TextAndFieldScriptsTest = GameScriptTest;

TEST_F(TextAndFieldScriptsTest, ExtractFormatAndRealTexts)
{
    struct Extract {
        const char* str;
        int index;
        const char* expected;
    };
    for (const Extract& c : std::vector<Extract>{{"a,b,c", 0, "a"},
                                                 {"a,b,c", 1, "b"},
                                                 {"a,b,c", 2, "c"},
                                                 {"a,b,c", 3, "c"},
                                                 {"a,b,c", 7, "c"},
                                                 {"abc", 0, "abc"},
                                                 {"a,,c", 1, ""},
                                                 {"a,b", -1, "a"}})
        EXPECT_EQ(Call("string_extract", c.str, ",", c.index).toString(), c.expected) << c.str << " " << c.index;
    for (int index : {2, 3, 9}) EXPECT_EQ(Call("string_extract", "ab--cd--ef", "--", index).toString(), "ef") << index;
    EXPECT_EQ(Call("string_extract", "ab--cd--ef", "--", 1).toString(), "cd");

    EXPECT_EQ(Call("string_format_safe", 3.14159, 3, 2).toString(), "  3.14");
    EXPECT_EQ(Call("string_format_safe", "abc", 3, 2).toString(), "abc");
    EXPECT_EQ(Call("string_format_safe", kUndefined, 3, 2).toString(), "undefined");

    for (const char* yes : {"0", "42", "-7", "3.5", "-0.25", ".5", "5.", "-.5"}) {
        const pkx::Value got = Call("isStringReal", yes);
        EXPECT_EQ(got.kind(), VALUE_BOOL);
        EXPECT_TRUE(got.toBool()) << yes;
    }
    for (const char* no : {"", "-", ".", "-.", "1.2.3", "--1", "1-2", "+5", " 5", "1e5", "12a"})
        EXPECT_FALSE(Call("isStringReal", no).toBool()) << no;
}

TEST_F(TextAndFieldScriptsTest, DigitGroupsAndClockText)
{
    struct Group {
        double value;
        const char* text;
    };
    for (const Group& c : std::vector<Group>{
             {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {1234.5, "1,234.50"}, {0, "0"}, {100000, "100,000"},
             {-123456, "-123,456"}, {-1234567, "-1,234,567"}, {-12, "-12"}})
        EXPECT_EQ(Call("groupDigits", c.value).toString(), c.text) << c.value;

    struct Clock {
        double ms;
        double h, m, s, c;
        const char* text;
    };
    for (const Clock& c : std::vector<Clock>{{3723450, 1, 2, 3, 45, "01:02:03.45"},
                                             {0, 0, 0, 0, 0, "00:00:00.00"},
                                             {36000000, 10, 0, 0, 0, "10:00:00.00"},
                                             {360000000, 100, 0, 0, 0, "100:00:00.00"},
                                             {999, 0, 0, 0, 99, "00:00:00.99"},
                                             {999.9, 0, 0, 0, 99, "00:00:00.99"}}) {
        EXPECT_TRUE(Call("calculateTime", c.ms).isUndefined());
        EXPECT_DOUBLE_EQ(Get(self, game::hours).toReal(), c.h);
        EXPECT_DOUBLE_EQ(Get(self, game::minutes).toReal(), c.m);
        EXPECT_DOUBLE_EQ(Get(self, game::seconds).toReal(), c.s);
        EXPECT_DOUBLE_EQ(Get(self, game::hundrethSeconds).toReal(), c.c);
        EXPECT_EQ(Call("calculateTimeString").toString(), c.text);
        EXPECT_EQ(Get(self, game::strTime).toString(), c.text);
    }
}

TEST_F(TextAndFieldScriptsTest, OutsideTestsAndDestruction)
{
    SetView(100, 50, 1920, 1080);
    CInstance* edge = harness.Create("oThing", 100 + 1920 + 128, 500);
    EXPECT_TRUE(harness.Call("destroyOutside", edge).isUndefined());
    EXPECT_NE(edge->m_Instflags & INSTANCE_DELETED, INSTANCE_DELETED);
    CInstance* beyond = harness.Create("oThing", 100 + 1920 + 128.001, 500);
    const pkx::Value destroyed = harness.Call("destroyOutside", beyond);
    EXPECT_EQ(destroyed.kind(), VALUE_BOOL);
    EXPECT_TRUE(destroyed.toBool());
    EXPECT_EQ(beyond->m_Instflags & INSTANCE_DELETED, INSTANCE_DELETED);
    CInstance* inside = harness.Create("oThing", 500, 500);
    EXPECT_TRUE(harness.Call("destroyOutside", inside).isUndefined());
    CInstance* above = harness.Create("oThing", 500, 20);
    EXPECT_TRUE(harness.Call("destroyOutside", above, {10}).toBool());

    const pkx::Value in = harness.Call("checkOutside", inside);
    EXPECT_EQ(in.kind(), VALUE_BOOL);
    EXPECT_FALSE(in.toBool());
    CInstance* high = harness.Create("oThing", 500, 50 - 130);
    EXPECT_TRUE(harness.Call("checkOutside", high).toBool());
    CInstance* hair = harness.Create("oThing", 99.99, 500);
    EXPECT_TRUE(harness.Call("checkOutside", hair, {0}).toBool());
    CInstance* onEdge = harness.Create("oThing", 100.000001, 500);
    EXPECT_FALSE(harness.Call("checkOutside", onEdge, {0}).toBool());

    CInstance* leftEdge = harness.Create("oThing", 100, 500);
    EXPECT_TRUE(harness.Call("onScreen", leftEdge).isUndefined());
    CInstance* justIn = harness.Create("oThing", 101, 500);
    EXPECT_TRUE(harness.Call("onScreen", justIn).toBool());
}

TEST_F(TextAndFieldScriptsTest, WrappingAndMargins)
{
    SetView(0, 0, 1920, 1080);
    CInstance* ship = harness.Create("oThing", 1920 + 41, 500);
    Set(ship, game::wrapBuffer, 40);
    Set(ship, game::hspeed, 3);
    EXPECT_TRUE(harness.Call("wrapWithMargin", ship).toBool());
    EXPECT_DOUBLE_EQ(Get(ship, game::x).toReal(), -40);
    EXPECT_DOUBLE_EQ(Get(ship, game::hspeed).toReal(), 3);
    // On the opposite threshold it stays.
    const pkx::Value again = harness.Call("wrapWithMargin", ship);
    EXPECT_EQ(again.kind(), VALUE_BOOL);
    EXPECT_FALSE(again.toBool());
    CInstance* stays = harness.Create("oThing", 1920 + 40, 500);
    EXPECT_FALSE(harness.Call("wrapWithMargin", stays, {40}).toBool());
    EXPECT_DOUBLE_EQ(Get(stays, game::x).toReal(), 1960);
    CInstance* corner = harness.Create("oThing", -50, 1200);
    EXPECT_TRUE(harness.Call("wrapWithMargin", corner, {40}).toBool());
    EXPECT_DOUBLE_EQ(Get(corner, game::x).toReal(), 1960);
    EXPECT_DOUBLE_EQ(Get(corner, game::y).toReal(), -40);

    EXPECT_DOUBLE_EQ(Call("getWrapBuffer", 100, 100).toReal(), 66);
    EXPECT_DOUBLE_EQ(Call("getWrapBuffer", 64, 32).toReal(), 40);
    Set(self, game::sizeBuffer, 10);
    EXPECT_DOUBLE_EQ(Call("getWrapBuffer", 64, 32).toReal(), 50);

    struct Offset {
        double value, expected;
    };
    for (const Offset& c : std::vector<Offset>{{-600, 400}, {500, 500}, {2000, 1000}, {-500, -500}, {501, -499}})
        EXPECT_DOUBLE_EQ(Call("boundaryWrapValue", c.value, 1000).toReal(), c.expected) << c.value;
}

TEST_F(TextAndFieldScriptsTest, DistancesAndSprings)
{
    EXPECT_DOUBLE_EQ(Call("getDistFromFieldEdge").toReal(), 540);
    CInstance* left = harness.Create("oThing", -10, 540);
    EXPECT_DOUBLE_EQ(harness.Call("getDistFromFieldEdge", left).toReal(), -10);

    EXPECT_NEAR(Call("getEdgeDistance", 960, 540, 0, 100).toReal(), 860, 1e-4);
    EXPECT_NEAR(Call("getEdgeDistance", 960, 540, 90, 100).toReal(), 440, 1e-4);
    EXPECT_NEAR(Call("getEdgeDistance", 960, 540, 45, 100).toReal(), 622.25, 0.1);
    EXPECT_LT(Call("getEdgeDistance", 2000, 540, 0, 100).toReal(), 0);

    // Within a hair of the centre nothing changes.
    Set(self, game::hspeed, 0);
    Set(self, game::vspeed, 0);
    harness.Call("centerVelocity", self, {0.5});
    EXPECT_DOUBLE_EQ(Get(self, game::hspeed).toReal(), 0);
    CInstance* drifting = harness.Create("oThing", 860, 540);
    harness.Call("centerVelocity", drifting, {0.0001});
    EXPECT_NEAR(Get(drifting, game::hspeed).toReal(), 0.01, 1e-9);
    EXPECT_NEAR(Get(drifting, game::vspeed).toReal(), 0, 1e-9);
    // Approaching fast enough: neither pulled nor braked.
    CInstance* fast = harness.Create("oThing", 860, 540);
    Set(fast, game::hspeed, 5);
    harness.Call("centerVelocity", fast, {0.0001});
    EXPECT_DOUBLE_EQ(Get(fast, game::hspeed).toReal(), 5);

    // Inside the inner field (inset 216) nothing is touched, whatever the speed.
    CInstance* inner = harness.Create("oThing", 300, 300);
    Set(inner, game::hspeed, -20);
    harness.Call("centerVelocityEdge", inner, {-1});
    EXPECT_EQ(harness.LastError(), "");
    EXPECT_DOUBLE_EQ(Get(inner, game::hspeed).toReal(), -20);
    CInstance* outer = harness.Create("oThing", 116, 540);
    harness.Call("centerVelocityEdge", outer, {0.0001});
    EXPECT_NEAR(Get(outer, game::hspeed).toReal(), 0.01, 1e-9);
    // A negative stiffness outside the inner field is sqrt's script error.
    harness.Call("centerVelocityEdge", outer, {-1});
    EXPECT_NE(harness.LastError().find("sqrt"), std::string::npos) << harness.LastError();
}

}  // namespace
