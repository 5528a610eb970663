#include "Files/Run/FrameTimer.h"

#include <algorithm>

#include "Files/Support/Timing.h"

FrameTimer g_FrameTimer;

namespace {
constexpr double kLongestFrame = 86400.0 * 1000000.0;
std::atomic<RunnerClockNow> g_clockNow{nullptr};
std::atomic<RunnerClockSleep> g_clockSleep{nullptr};
}  // namespace

int64_t RunnerClock_Now()
{
    RunnerClockNow now = g_clockNow.load(std::memory_order_acquire);
    return now != nullptr ? now() : Timing_NowMicros();
}

void RunnerClock_Sleep(int64_t micros, bool precise)
{
    RunnerClockSleep sleep = g_clockSleep.load(std::memory_order_acquire);
    if (sleep != nullptr)
        sleep(micros, precise);
    else
        Timing_Sleep(micros, precise);
}

void RunnerClock_Set(RunnerClockNow now, RunnerClockSleep sleep)
{
    g_clockNow.store(now, std::memory_order_release);
    g_clockSleep.store(sleep, std::memory_order_release);
}

double FrameTimer_GetFPS()
{
    const double speed = g_FrameTimer.speed.load();
    if (speed > 0.0) return speed;
    const int64_t length = g_FrameTimer.frameLength.load();
    if (length > 0) return 1000000.0 / double(length);
    return 30.0;
}

void FrameTimer_SetFPS(double speed)
{
    g_FrameTimer.speed.exchange(speed);
    FrameTimer_Reset();
}

void FrameTimer_Reset()
{
    g_FrameTimer.elapsed.exchange(0);
    g_FrameTimer.lastTick.exchange(g_FrameTimer.speed.load() > 0.0 ? RunnerClock_Now() : 0);
    g_FrameTimer.frameLength.exchange(0);
}

void FrameTimer_Update()
{
    const double speed = g_FrameTimer.speed.load();
    const int64_t last = g_FrameTimer.lastTick.load();
    // While a speed is set the timer moves by the nominal frame length, not by
    // the time that really passed.
    int64_t next = 0;
    if (!(speed > 0.0)) {
        next = RunnerClock_Now();
    } else {
        // A speed so small that its frame outlasts a day is held at a day, so
        // the tick stays inside its range.
        const double nominal = std::min(1000000.0 / speed, kLongestFrame);
        next = last + int64_t(nominal);
    }
    const int64_t length = next - last;
    g_FrameTimer.frameLength.exchange(length);
    g_FrameTimer.elapsed.fetch_add(length);
    g_FrameTimer.lastTick.exchange(next);
}
