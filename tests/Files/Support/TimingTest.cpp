#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Files/Run/MainThread.h"
#include "Files/Run/SleepSettings.h"
#include "Files/Support/Timing.h"

namespace {
std::atomic<int> g_pumps{0};
void CountPump() { g_pumps.fetch_add(1); }
}  // namespace

TEST(Timing, SleepLengthIsCutToThreeSeconds)
{
    const std::pair<int64_t, int64_t> cases[] = {
        {-5, 0}, {0, 0}, {1, 1}, {2999999, 2999999}, {3000000, 3000000}, {5000000, 3000000}};
    for (auto [asked, slept] : cases) EXPECT_EQ(Timing_SleepLength(asked), slept) << asked;
}

TEST(Timing, PreciseSleepSplitsIntoTimerAndSpin)
{
    EXPECT_EQ(Timing_PreciseCoarseMillis(12000, 10), 2);  // 2 ms on the timer, the rest spun
    EXPECT_EQ(Timing_PreciseCoarseMillis(8000, 10), 0);   // only spun
    EXPECT_EQ(Timing_PreciseCoarseMillis(10999, 10), 0);
    EXPECT_EQ(Timing_PreciseCoarseMillis(25500, 0), 25);
    EXPECT_EQ(SleepMargin.load(), 10);
}

TEST(Timing, ClockRunsFromInitAndSleepsLastAtLeastTheirLength)
{
    Timing_Init();
    int64_t start = Timing_NowMicros();
    EXPECT_GE(start, 0);
    EXPECT_LT(start, 1000000);

    Timing_Sleep(0, true);
    Timing_Sleep(-20, false);
    EXPECT_LT(Timing_NowMicros() - start, 1000000);  // no sleep at all

    int64_t before = Timing_NowMicros();
    Platform_Sleep(2000, false);
    EXPECT_GE(Timing_NowMicros() - before, 2000);
}

TEST(Timing, PreciseSleepPumpsMessagesOnTheMainThreadOnly)
{
    Runner_SetWindowMessagePump(&CountPump);
    MainThread_Register();
    g_pumps = 0;
    int64_t before = Timing_NowMicros();
    Timing_Sleep(3000, true);
    EXPECT_GE(Timing_NowMicros() - before, 3000);
    EXPECT_GT(g_pumps.load(), 0);

    g_pumps = 0;
    std::thread([] { Timing_Sleep(1000, true); }).join();
    EXPECT_EQ(g_pumps.load(), 0);
    Runner_SetWindowMessagePump(nullptr);
}
