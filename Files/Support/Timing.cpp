#include "Files/Support/Timing.h"

#include <cerrno>
#include <ctime>

#include <atomic>

#include "Files/Run/MainThread.h"
#include "Files/Run/SleepSettings.h"

namespace {

constexpr int64_t kLongestSleep = 3000000;

std::atomic<int64_t> g_startNanos{0};

int64_t MonotonicNanos()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A relative sleep; a signal that interrupts it does not shorten it.
void SleepRelative(int64_t micros)
{
    timespec left{static_cast<time_t>(micros / 1000000), static_cast<long>((micros % 1000000) * 1000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

}  // namespace

void Timing_Init() { g_startNanos.store(MonotonicNanos(), std::memory_order_relaxed); }

int64_t Timing_StartCounter() { return g_startNanos.load(std::memory_order_relaxed); }

int64_t Timing_NowMicros() { return (MonotonicNanos() - g_startNanos.load(std::memory_order_relaxed)) / 1000; }

int64_t Timing_SleepLength(int64_t micros)
{
    if (micros <= 0) return 0;
    return micros > kLongestSleep ? kLongestSleep : micros;
}

int64_t Timing_PreciseCoarseMillis(int64_t micros, int32_t marginMillis)
{
    int64_t millis = (micros - int64_t(marginMillis) * 1000) / 1000;
    return millis > 0 ? millis : 0;
}

void Timing_Sleep(int64_t micros, bool precise)
{
    int64_t length = Timing_SleepLength(micros);
    if (length == 0) return;
    if (!precise) {
        SleepRelative(length);
        return;
    }
    int64_t start = Timing_NowMicros();
    int64_t coarse = Timing_PreciseCoarseMillis(length, SleepMargin.load(std::memory_order_relaxed));
    if (coarse > 0) SleepRelative(coarse * 1000);
    bool mainThread = MainThread_IsCurrent();
    for (;;) {
        if (mainThread) Runner_PumpWindowMessages();
        int64_t elapsed = Timing_NowMicros() - start;
        if (elapsed >= length || elapsed < 0) break;
    }
}

void Platform_Sleep(int64_t micros, bool precise) { Timing_Sleep(micros, precise); }
