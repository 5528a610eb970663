// The deterministic generator against its formulas worked out here in plain
// integer arithmetic, the hash finaliser, and the weighted choice.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/game/GameScriptTest.h"

PKX_BUILTIN_REF_NAMED(randomTest_int64, "int64");

namespace {

const pkx::Value kUndefined;
constexpr uint64_t kTwo32 = uint64_t(1) << 32;

uint32_t Lcg(uint32_t state) { return uint32_t((uint64_t(1664525) * state + 1013904223u) % kTwo32); }

uint32_t Fmix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Days since 2025-01-01 UTC of a date.
int64_t DayNumber(int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    std::tm start{};
    start.tm_year = 125;
    start.tm_mday = 1;
    return (int64_t(timegm(&t)) - int64_t(timegm(&start))) / 86400;
}

using RandomScriptsTest = GameScriptTest;

TEST_F(RandomScriptsTest, GeneratorFollowsItsFormulas)
{
    ASSERT_EQ(DayNumber(2026, 1, 1), 365);
    std::vector<uint32_t> seeds = {0, 1, 4294967295u};
    for (int64_t day : {int64_t(0), int64_t(1), DayNumber(2026, 1, 1)}) seeds.push_back(Fmix32(uint32_t(day)));
    // The worked values of the description.
    EXPECT_EQ(Lcg(0), 1013904223u);
    EXPECT_EQ(Lcg(Lcg(0)), 1196435762u);
    EXPECT_EQ(Lcg(Lcg(Lcg(0))), 3519870697u);
    EXPECT_EQ(Lcg(1), 1015568748u);
    EXPECT_EQ(Lcg(4294967295u), 1012239698u);

    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seeds as the daily scripts pass them: fmix32 results are 64-bit integers.
        const pkx::Value seedValue = randomTest_int64(double(seed));
        Call("deterministic_random_set_seed", seedValue);
        uint32_t state = seed;
        for (int i = 0; i < 3; ++i) {
            state = Lcg(state);
            EXPECT_DOUBLE_EQ(Call("deterministic_random_lcg").toReal(), double(state));
        }
        EXPECT_DOUBLE_EQ(Get(self, game::deterministic_random_seed).toReal(), double(state));

        // Each drawing function steps the state once.
        Call("deterministic_random_set_seed", seedValue);
        state = seed;
        state = Lcg(state);
        EXPECT_DOUBLE_EQ(Call("deterministic_random").toReal(), double(state) / double(kTwo32));
        state = Lcg(state);
        EXPECT_DOUBLE_EQ(Call("deterministic_random", 50).toReal(), double(state) / double(kTwo32) * 50);
        state = Lcg(state);
        EXPECT_DOUBLE_EQ(Call("deterministic_random_range", 10, 20).toReal(), double(state) / double(kTwo32) * 10 + 10);
        state = Lcg(state);
        EXPECT_DOUBLE_EQ(Call("deterministic_irandom", 9).toReal(), double((uint64_t(state) * 10) >> 32));
        state = Lcg(state);
        EXPECT_DOUBLE_EQ(Call("deterministic_irandom_range", 1, 6).toReal(), double((uint64_t(state) * 6) >> 32) + 1);
        state = Lcg(state);
        EXPECT_DOUBLE_EQ(Call("deterministic_irandom_range", -3, 3).toReal(),
                         double((uint64_t(state) * 7) >> 32) - 3);
    }

    // With seed 0: about 0.236068, 2 and 2.
    for (const char* draw : {"deterministic_irandom", "deterministic_irandom_range"}) {
        Call("deterministic_random_set_seed", 0);
        const pkx::Value got = std::string(draw) == "deterministic_irandom" ? Call(draw, 9) : Call(draw, 1, 6);
        EXPECT_DOUBLE_EQ(got.toReal(), 2) << draw;
    }
    Call("deterministic_random_set_seed", 0);
    EXPECT_NEAR(Call("deterministic_random").toReal(), 0.236068, 1e-6);
    // The top state gives n itself.
    Call("deterministic_random_set_seed", 0);
    Set(self, game::deterministic_random_seed, 653637408.0);  // Lcg of it is 2^32 - 1
    ASSERT_EQ(Lcg(653637408u), 4294967295u);
    EXPECT_DOUBLE_EQ(Call("deterministic_irandom", 5).toReal(), 5);
}

TEST_F(RandomScriptsTest, InstancesKeepTheirOwnStates)
{
    CInstance* other = harness.Create("oThing");
    Call("deterministic_random_set_seed", 77);
    harness.Call("deterministic_random_set_seed", other, {77});
    std::vector<double> mine, theirs;
    for (int i = 0; i < 4; ++i) mine.push_back(Call("deterministic_irandom", 100).toReal());
    EXPECT_DOUBLE_EQ(Get(other, game::deterministic_random_seed).toReal(), 77);
    for (int i = 0; i < 4; ++i) theirs.push_back(harness.Call("deterministic_irandom", other, {100}).toReal());
    EXPECT_EQ(mine, theirs);
    // Unseeded: the unset variable's error.
    CInstance* fresh = harness.Create("oThing");
    harness.Call("deterministic_random", fresh);
    EXPECT_NE(harness.LastError().find("not set before reading"), std::string::npos) << harness.LastError();
}

TEST_F(RandomScriptsTest, Fmix32KeepsTheLowWord)
{
    struct Hash {
        pkx::Value input;
        uint32_t expected;
    };
    for (const Hash& c : std::vector<Hash>{{0, 0},
                                           {1, 1364076727u},
                                           {7, 415870660u},
                                           {100, 4258159850u},
                                           {126, 474548090u},
                                           {4294967295.0, 2180083513u},
                                           {4294967296.0, 0},
                                           {1.9, 1364076727u},
                                           {-1, 2180083513u},
                                           {365, Fmix32(365)}}) {
        const pkx::Value got = Call("fmix32", c.input);
        EXPECT_EQ(got.kind(), VALUE_INT64) << c.input.toString();
        EXPECT_EQ(got.toInt64(), int64_t(c.expected)) << c.input.toString();
    }
    // The self-test at load passed: no message box.
    EXPECT_TRUE(harness.Messages().empty());
    EXPECT_EQ(harness.Log().find("Bitwise math"), std::string::npos);
}

TEST_F(RandomScriptsTest, WeightedChoiceAndRandomCalls)
{
    const pkx::Value empty = pkx::makeArray({});
    EXPECT_DOUBLE_EQ(Call("weightedChoice", empty).toReal(), -1);
    EXPECT_NE(harness.Log().find("ERROR: weightedChoice called with an empty weight list"), std::string::npos);
    EXPECT_DOUBLE_EQ(Call("weightedChoice", 5).toReal(), -1);

    const pkx::Value zeroes = pkx::makeArray({0, 0, 0});
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 90; ++i) {
        const int got = Call("weightedChoice", zeroes).toInt();
        ASSERT_TRUE(got >= 0 && got <= 2) << got;
        ++seen[size_t(got)];
    }
    for (int count : seen) EXPECT_GT(count, 0);
    EXPECT_NE(harness.Log().find("WARNING: weightedChoice called with a weight list of all zeroes"), std::string::npos);

    const pkx::Value second = pkx::makeArray({0, 5});
    const pkx::Value single = pkx::makeArray({1});
    const pkx::Value skipZero = pkx::makeArray({2, 0, 2});
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Call("weightedChoice", second).toInt(), 1);
        EXPECT_EQ(Call("weightedChoice", single).toInt(), 0);
        EXPECT_NE(Call("weightedChoice", skipZero).toInt(), 1);
    }
    EXPECT_TRUE(Call("callRandomFunc").isUndefined());
    EXPECT_EQ(harness.LastError(), "");
}

}  // namespace
