#include <gtest/gtest.h>

#include "VQAL/src/AudioBuffer.h"
#include "VQAL/src/AudioClock.h"
#include "VQAL/src/AudioDebugSignal.h"
#include "VQAL/src/GainFader.h"

namespace {

// ---- sample buffers --------------------------------------------------------

TEST(AudioBuffers, ResizeClampsToOneAndZeroes)
{
    AudioBuffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    buffer.Resize(0, 0);
    EXPECT_EQ(buffer.GetChannels(), 1);
    EXPECT_EQ(buffer.GetFrames(), 1);
    EXPECT_EQ(buffer.GetSample(0, 0), 0.0f);
    buffer.Resize(-5, 3);
    EXPECT_EQ(buffer.GetChannels(), 1);
    EXPECT_EQ(buffer.GetFrames(), 3);
}

TEST(AudioBuffers, CapacityIsKeptPerDimension)
{
    AudioBuffer buffer;
    buffer.Resize(2, 100);
    buffer.SetSample(1, 99, 0.5f);
    EXPECT_EQ(buffer.GetSample(1, 99), 0.5f);
    EXPECT_EQ(buffer.GetData()[1 + 99 * 2], 0.5f) << "interleaved: channel + frame * channels";
    float* block = buffer.GetData();
    buffer.Resize(1, 50);
    EXPECT_EQ(buffer.GetData(), block) << "smaller: same block";
    EXPECT_EQ(buffer.GetCapacityFrames(), 100);
    for (int f = 0; f < 50; ++f) ASSERT_EQ(buffer.GetSample(0, f), 0.0f) << "cleared";
    buffer.Resize(4, 10);  // 40 samples fit in 200, but 4 channels exceed 2
    EXPECT_EQ(buffer.GetCapacityChannels(), 4);
    EXPECT_EQ(buffer.GetCapacityFrames(), 10) << "capacity becomes exactly the request";
}

TEST(AudioBuffers, OutOfRangeSamplesReadZeroAndIgnoreWrites)
{
    AudioBuffer buffer;
    buffer.Resize(2, 4);
    for (auto [c, f] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 4}}) {
        buffer.SetSample(c, f, 9.0f);
        EXPECT_EQ(buffer.GetSample(c, f), 0.0f);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer.GetData()[i], 0.0f);
}

// ---- the clock -------------------------------------------------------------

TEST(AudioClock, CounterConvertsToNanoseconds)
{
    EXPECT_EQ(AudioClock_CountToNanoseconds(12345, 10000000), 1234500);
    EXPECT_EQ(AudioClock_CountToNanoseconds(3 * 3579545 + 1, 3579545), 3000000000LL + 279);
    EXPECT_EQ(AudioClock_CountToNanoseconds(5, 1000000000), 5);
}

// ---- gain faders -----------------------------------------------------------

// A counter the test moves by hand, at 10 MHz (100 ns per count).
class GainFaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        counter = 0;
        AudioClockSource source{[](void*) { return counter; }, 10000000, nullptr};
        AudioClock_SetSource(&source);
    }
    void TearDown() override
    {
        GainFader_Unlink(&a);
        GainFader_Unlink(&b);
        AudioClock_SetSource(nullptr);
    }
    static void AtMs(int64_t ms) { counter = ms * 10000; }

    static inline int64_t counter = 0;
    GainFader a{};
    GainFader b{};
};

TEST_F(GainFaders, FadeFollowsTheClockExactly)
{
    GainFader_Init(&a, 1.0f);
    AtMs(1000);
    GainFader_Set(&a, 0.0f, 200);
    EXPECT_EQ(a.startTime, 1000000000);
    EXPECT_EQ(a.endTime, 1200000000);
    EXPECT_TRUE(GainFader_IsRunning(&a));
    EXPECT_EQ(GainFader_Get(&a), 1.0f) << "nothing moves before an update";

    AtMs(1050);
    EXPECT_TRUE(GainFader_Update(&a));
    EXPECT_EQ(GainFader_Get(&a), 50000000.0f * (1.0f / 200000000.0f) * -1.0f + 1.0f);
    EXPECT_FLOAT_EQ(GainFader_Get(&a), 0.75f);
    AtMs(1150);
    EXPECT_TRUE(GainFader_Update(&a));
    EXPECT_FLOAT_EQ(GainFader_Get(&a), 0.25f);
    AtMs(1200);
    EXPECT_FALSE(GainFader_Update(&a));
    EXPECT_EQ(GainFader_Get(&a), 0.0f) << "exactly the target at the end";
}

TEST_F(GainFaders, ZeroOrNegativeTimeSetsAtOnce)
{
    GainFader_Init(&a, 0.2f);
    AtMs(10);
    GainFader_Set(&a, 0.9f, 100);
    for (int64_t ms : {0, -50}) {
        AtMs(20);
        GainFader_Set(&a, 0.6f, ms);
        EXPECT_EQ(GainFader_Get(&a), 0.6f);
        EXPECT_EQ(a.endTime, 20000000);
        EXPECT_EQ(a.startTime, 10000000) << "the start of the cancelled fade stays";
        EXPECT_FALSE(GainFader_IsRunning(&a));
        EXPECT_EQ(GainFader_RunningCount(), 0);
    }
}

TEST_F(GainFaders, RetargetingARunningFadeStartsFromTheValueReached)
{
    GainFader_Init(&a, 0.0f);
    AtMs(0);
    GainFader_Set(&a, 1.0f, 100);
    AtMs(40);
    GainFader_UpdateRunning();
    EXPECT_FLOAT_EQ(GainFader_Get(&a), 0.4f);
    GainFader_Set(&a, 0.0f, 100);
    EXPECT_EQ(GainFader_RunningCount(), 1) << "one entry per fader";
    EXPECT_FLOAT_EQ(a.start, 0.4f);
    AtMs(90);
    GainFader_UpdateRunning();
    EXPECT_FLOAT_EQ(GainFader_Get(&a), 0.2f);
}

TEST_F(GainFaders, TickUnlinksFinishedFadesOnly)
{
    GainFader_Init(&a, 0.0f);
    GainFader_Init(&b, 0.0f);
    AtMs(0);
    GainFader_Set(&a, 1.0f, 10);
    GainFader_Set(&b, 1.0f, 30);
    EXPECT_EQ(GainFader_RunningCount(), 2);
    AtMs(20);
    GainFader_UpdateRunning();
    EXPECT_FALSE(GainFader_IsRunning(&a));
    EXPECT_TRUE(GainFader_IsRunning(&b));
    EXPECT_EQ(GainFader_Get(&a), 1.0f);
    AtMs(30);
    GainFader_UpdateRunning();
    EXPECT_EQ(GainFader_RunningCount(), 0);
    EXPECT_EQ(GainFader_Get(&b), 1.0f);
}

// ---- debug signal ----------------------------------------------------------

AudioBuffer* Block(AudioBuffer& buffer, float value)
{
    buffer.Resize(2, 3);
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 2; ++c) buffer.SetSample(c, f, value);
    return &buffer;
}

TEST(AudioDebugSignals, AcquireBeforeAnyPublishIsEmpty)
{
    AudioDebugSignal signal;
    AudioBuffer& held = signal.Acquire();
    EXPECT_EQ(held.GetData(), nullptr);
    EXPECT_EQ(held.GetChannels(), 0);
    EXPECT_EQ(held.GetFrames(), 0);
    signal.Release();
}

TEST(AudioDebugSignals, HeldBlockNeverChangesUnderTheReader)
{
    AudioDebugSignal signal;
    AudioBuffer mixed;
    signal.Publish(*Block(mixed, 1.0f));
    AudioBuffer& held = signal.Acquire();
    EXPECT_EQ(held.GetSample(1, 2), 1.0f);
    signal.Publish(*Block(mixed, 2.0f));
    signal.Publish(*Block(mixed, 3.0f));
    EXPECT_EQ(held.GetSample(1, 2), 1.0f);
    EXPECT_EQ(held.GetChannels(), 2);
    signal.Release();
    signal.Publish(*Block(mixed, 4.0f));
    EXPECT_EQ(signal.Acquire().GetSample(0, 0), 4.0f);
    signal.Release();
}

}  // namespace
