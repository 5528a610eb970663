#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "BuiltinTestSupport.h"
#include "Files/Function/Function_Math.h"
#include "Files/Support/Random.h"

namespace {

// The generator written again from its description, independent of the runtime's.
struct ReferenceWell {
    uint32_t w[16];
    uint32_t i = 0;

    explicit ReferenceWell(uint32_t seed)
    {
        uint32_t x = seed;
        for (int k = 0; k < 16; ++k) {
            x = uint32_t(uint64_t(x) * 214013u + 2531011u) >> 16;
            w[k] = x;
        }
    }
    uint32_t Next()
    {
        uint32_t a = w[i];
        uint32_t c = w[(i + 13) % 16];
        uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        c = w[(i + 9) % 16];
        c = c ^ (c >> 11);
        a = b ^ c;
        w[i] = a;
        uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
        i = (i + 15) % 16;
        a = w[i];
        w[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
        return w[i];
    }
    double Real() { return double(Next()) * 2.3283064365386963e-10; }
    // The 63-bit value of a 64-bit integer draw: low word first.
    int64_t Draw63()
    {
        uint64_t lo = Next();
        uint64_t hi = Next();
        return int64_t(((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull);
    }
};

class RandomTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        RandomSeedReadOnly = false;
        RandomSetSeed(0);
        Random_RegisterBuiltins();
    }
    void TearDown() override
    {
        RandomSeedReadOnly = false;
        RandomSetSeed(0);
        BuiltinTest::TearDown();
    }
    // The runtime's state equals the reference's: same words, same position.
    void ExpectInStep(const ReferenceWell& ref, const char* what)
    {
        RandomState state;
        RandomSaveState(&state);
        EXPECT_EQ(state.index, ref.i) << what;
        EXPECT_EQ(std::memcmp(state.words, ref.w, sizeof ref.w), 0) << what;
    }
};

}  // namespace

TEST_F(RandomTest, SeedZeroGivesSmallWordsAndTheReferenceSequence)
{
    RandomState state;
    RandomSaveState(&state);
    EXPECT_EQ(state.seed, 0u);
    for (uint32_t word : state.words) EXPECT_LT(word, 65536u);

    ReferenceWell ref(0);
    ExpectInStep(ref, "seeded");
    for (int n = 0; n < 64; ++n) ASSERT_EQ(RandomNext(), ref.Next()) << "word " << n;
    // Seeding again replaces the whole state: the same sequence follows.
    RandomSetSeed(0);
    ReferenceWell again(0);
    for (int n = 0; n < 8; ++n) ASSERT_EQ(RandomNext(), again.Next());
}

TEST_F(RandomTest, EachDrawMatchesTheReferenceAndUsesItsWordCount)
{
    ReferenceWell ref(0);
    // random: 1 word; random_range: 1; irandom and irandom_range: 2; choose: 1.
    EXPECT_DOUBLE_EQ(CallReal("random", {Real(10)}), 10 * ref.Real());
    ExpectInStep(ref, "random");
    double r = ref.Real();
    EXPECT_DOUBLE_EQ(CallReal("random_range", {Real(10), Real(0)}), 0 + (10 - 0) * r);
    ExpectInStep(ref, "random_range");
    r = ref.Real();
    EXPECT_DOUBLE_EQ(CallReal("random_range", {Real(-2), Real(6)}), -2 + 8 * r);
    ExpectInStep(ref, "random_range ascending");
    EXPECT_EQ(CallReal("irandom", {Real(5)}), double(ref.Draw63() % 6));
    ExpectInStep(ref, "irandom");
    EXPECT_EQ(CallReal("irandom", {Real(-5)}), double(-(ref.Draw63() % 6)));
    ExpectInStep(ref, "irandom negative");
    EXPECT_EQ(CallReal("irandom_range", {Real(7), Real(3)}), double(3 + ref.Draw63() % 5));
    ExpectInStep(ref, "irandom_range");
    EXPECT_EQ(CallReal("irandom_range", {Real(4), Real(4)}), 4.0);
    ref.Draw63();
    ExpectInStep(ref, "irandom_range of one value still draws two words");
    EXPECT_EQ(CallReal("choose", {Real(10), Real(20), Real(30)}), 10.0 * double(1 + ref.Next() % 3));
    ExpectInStep(ref, "choose");
    EXPECT_EQ(CallReal("choose", {Real(42)}), 42.0);
    ref.Next();
    ExpectInStep(ref, "choose of one value still draws");
    EXPECT_EQ(CallReal("choose", {}), 0.0);
    ExpectInStep(ref, "choose of nothing draws nothing");
    EXPECT_EQ(CallReal("random_get_seed", {}), 0.0);
    ExpectInStep(ref, "random_get_seed draws nothing");
}

TEST_F(RandomTest, DrawsStayInTheirRanges)
{
    for (int n = 0; n < 300; ++n) {
        EXPECT_EQ(CallReal("irandom", {Real(0)}), 0.0);
        double up = CallReal("irandom", {Real(5)});
        EXPECT_TRUE(up >= 0 && up <= 5 && up == std::floor(up)) << up;
        double down = CallReal("irandom", {Real(-5)});
        EXPECT_TRUE(down >= -5 && down <= 0 && down == std::floor(down)) << down;
        double range = CallReal("irandom_range", {Real(7), Real(3)});
        EXPECT_TRUE(range >= 3 && range <= 7) << range;
        double real = CallReal("random_range", {Real(10), Real(0)});
        EXPECT_TRUE(real >= 0 && real < 10) << real;
        double negative = CallReal("random", {Real(-3)});
        EXPECT_TRUE(negative > -3 && negative <= 0) << negative;
        EXPECT_EQ(CallReal("random_range", {Real(5), Real(5)}), 5.0);
    }
}

TEST_F(RandomTest, IRandomTruncatesRealsTowardZero)
{
    RandomState start;
    RandomSaveState(&start);
    double a = CallReal("irandom", {Real(3.7)});
    RandomRestoreState(&start);
    EXPECT_EQ(CallReal("irandom", {Real(3)}), a);
    RandomRestoreState(&start);
    double b = CallReal("irandom", {Real(-3.7)});
    RandomRestoreState(&start);
    EXPECT_EQ(CallReal("irandom", {Real(-3)}), b);
}

// Spans beyond the signed 64-bit range are drawn in unsigned arithmetic.
TEST_F(RandomTest, ExtremeIntegerBoundsDrawWithoutOverflow)
{
    auto int64 = [](int64_t n) {
        RValue v{};
        RValue_InitInt64(&v, n);
        return v;
    };
    for (int n = 0; n < 50; ++n) {
        ReferenceWell ref(0);
        RandomState state;
        RandomSaveState(&state);
        std::memcpy(ref.w, state.words, sizeof ref.w);
        ref.i = state.index;

        // irandom(INT64_MAX): 0 .. INT64_MAX, every 63-bit draw is in range.
        EXPECT_EQ(CallReal("irandom", {int64(INT64_MAX)}), double(ref.Draw63()));
        // irandom(INT64_MIN): INT64_MIN .. 0.
        EXPECT_EQ(CallReal("irandom", {int64(INT64_MIN)}), double(-ref.Draw63()));
        // The whole range: low bound plus the draw, in unsigned arithmetic.
        int64_t v = ref.Draw63();
        EXPECT_EQ(CallReal("irandom_range", {int64(INT64_MAX), int64(INT64_MIN)}),
                  double(int64_t(uint64_t(INT64_MIN) + uint64_t(v))));
        // A span of exactly 2^63 + 1 values.
        v = ref.Draw63();
        EXPECT_EQ(CallReal("irandom_range", {int64(-1), int64(INT64_MAX)}), double(v - 1));
    }
}

TEST_F(RandomTest, SeedsAreStoredUnsignedAndReseedingReplacesTheState)
{
    EXPECT_EQ(CallReal("random_set_seed", {Real(-1)}), 0.0);
    EXPECT_EQ(CallReal("random_get_seed", {}), 4294967295.0);
    ReferenceWell ref(0xFFFFFFFFu);
    ExpectInStep(ref, "seeded with -1");

    CallReal("random", {Real(1)});
    EXPECT_EQ(CallReal("random_set_seed", {Real(12345)}), 0.0);
    ReferenceWell again(12345);
    ExpectInStep(again, "reseeded");

    double seed = CallReal("randomize", {});
    EXPECT_EQ(CallReal("random_get_seed", {}), seed);
    ReferenceWell clock{uint32_t(seed)};
    ExpectInStep(clock, "randomized");
    double seed2 = CallReal("randomise", {});
    EXPECT_EQ(CallReal("random_get_seed", {}), seed2);
}

TEST_F(RandomTest, ReadOnlySeedRefusesReseedingButNotDrawing)
{
    RandomSetSeed(7);
    RandomSeedReadOnly = true;
    ReferenceWell ref(7);
    TestValue result;
    Call(result, "random_set_seed", {Real(1)});
    EXPECT_EQ(TakeError(), "The random number seed is set to be read-only");
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call(result, "randomize", {});
    EXPECT_EQ(TakeError(), "The random number seed is set to be read-only");
    ExpectInStep(ref, "state unchanged");
    EXPECT_EQ(CallReal("random_get_seed", {}), 7.0);
    EXPECT_DOUBLE_EQ(CallReal("random", {Real(1)}), ref.Real());
    EXPECT_EQ(TakeError(), "");
}

TEST_F(RandomTest, RandomRangeReadsItsSecondArgumentFirst)
{
    TestValue result;
    Call(result, "random_range", {Undefined(), Undefined()});
    EXPECT_EQ(TakeError().rfind("random_range argument 1 incorrect type", 0), 0u) << "first report names argument 2";
}

TEST(RandomSeedFromClock, FoldsTheClockReading)
{
    int64_t t = 0x0123456789ABCDEFll;
    uint64_t u = uint64_t(t);
    uint32_t expected = uint32_t((u >> 32) + u) ^ uint32_t((u >> 16) & 0xFFFF) ^ uint32_t(u << 16);
    EXPECT_EQ(RandomSeedFromClock(t), expected);
    // A negative reading shifts arithmetically.
    int64_t negative = -5;
    uint32_t expectedNegative =
        uint32_t(uint64_t(negative >> 32) + uint64_t(negative)) ^ uint32_t(uint64_t(negative >> 16) & 0xFFFF) ^
        uint32_t(uint64_t(negative) << 16);
    EXPECT_EQ(RandomSeedFromClock(negative), expectedNegative);
}

TEST(RandomState, SaveAndRestoreRoundTripAsSeventyTwoBytes)
{
    RandomSetSeed(99);
    RandomNext();
    RandomNext();
    RandomState saved;
    RandomSaveState(&saved);
    unsigned char bytes[72];
    std::memcpy(bytes, &saved, sizeof bytes);
    // Words, then index, then seed, little-endian.
    uint32_t index, seed;
    std::memcpy(&index, bytes + 64, 4);
    std::memcpy(&seed, bytes + 68, 4);
    EXPECT_EQ(index, saved.index);
    EXPECT_EQ(seed, 99u);

    uint32_t a = RandomNext(), b = RandomNext();
    RandomSetSeed(5);
    RandomState restored;
    std::memcpy(&restored, bytes, sizeof bytes);
    RandomRestoreState(&restored);
    EXPECT_EQ(RandomNext(), a);
    EXPECT_EQ(RandomNext(), b);
    EXPECT_EQ(RandomGetSeed(), 99u);
    RandomSetSeed(0);
}

// The direct entries of compiled code and the built-ins give the same values
// and leave the generator in the same place.
TEST_F(RandomTest, DirectEntriesMatchTheirBuiltins)
{
    RandomState start;
    RandomSaveState(&start);
    double builtin[5];
    builtin[0] = CallReal("random", {Real(7)});
    builtin[1] = CallReal("random_range", {Real(3), Real(-4)});
    builtin[2] = CallReal("irandom", {Real(-9)});
    builtin[3] = CallReal("irandom_range", {Real(-20), Real(20)});
    TestValue chosen;
    Call(chosen, "choose", {Real(1), Real(2), Real(3), Real(4)});
    builtin[4] = chosen.v.real;
    RandomState afterBuiltins;
    RandomSaveState(&afterBuiltins);

    RandomRestoreState(&start);
    EXPECT_EQ(RandomReal(7), builtin[0]);
    EXPECT_EQ(RandomRange(3, -4), builtin[1]);
    EXPECT_EQ(IRandom(-9), builtin[2]);
    EXPECT_EQ(IRandomRange(-20, 20), builtin[3]);
    RValue values[4] = {Real(1), Real(2), Real(3), Real(4)};
    RValue* pointers[4] = {&values[0], &values[1], &values[2], &values[3]};
    TestValue direct;
    ChooseValue(&direct.v, 4, pointers);
    EXPECT_EQ(direct.v.real, builtin[4]);
    RandomState afterEntries;
    RandomSaveState(&afterEntries);
    EXPECT_EQ(std::memcmp(&afterBuiltins, &afterEntries, sizeof afterEntries), 0);
}

TEST_F(RandomTest, ChooseCopiesTheChosenValueWithItsReference)
{
    Str text("picked");
    TestValue result;
    Call(result, "choose", {text});
    ASSERT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_STRING));
    EXPECT_EQ(result.v.str, static_cast<const RValue&>(text).str);
    EXPECT_EQ(result.v.str->m_refCount, 2);
}

TEST(WideToNarrowBytes, KeepsTheLowByteOfEachUnit)
{
    const char16_t text[] = {u'A', 0x00E9, 0x20AC, 0};
    char* narrow = WideToNarrowBytes(text);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::strlen(narrow), 3u);
    EXPECT_EQ(uint8_t(narrow[0]), 'A');
    EXPECT_EQ(uint8_t(narrow[1]), 0xE9);
    EXPECT_EQ(uint8_t(narrow[2]), 0xAC);
    MemoryManager_Free(narrow);
    EXPECT_EQ(WideToNarrowBytes(nullptr), nullptr);
}
