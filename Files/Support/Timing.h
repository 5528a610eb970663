#pragma once
// The runner's clock and sleeps.
#include <cstdint>

// Starts the clock; runs at start-up before anything reads it.
void Timing_Init();
// Microseconds since Timing_Init (monotonic).
int64_t Timing_NowMicros();
// The raw clock reading (monotonic nanoseconds) taken by Timing_Init; `randomize` mixes it in.
int64_t Timing_StartCounter();

// Sleeps for the given microseconds, at most 3 seconds. A precise sleep sleeps
// coarsely up to the sleep margin (SleepMargin, milliseconds) before the end and
// spins the rest, pumping the window messages when called on the main thread.
void Timing_Sleep(int64_t micros, bool precise);
void Platform_Sleep(int64_t micros, bool precise);

// The microseconds a sleep request actually sleeps: 0 for none, cut to 3 000 000.
int64_t Timing_SleepLength(int64_t micros);
// The coarse part of a precise sleep of the given (already cut) length, in whole
// milliseconds; 0 when the whole sleep is spun.
int64_t Timing_PreciseCoarseMillis(int64_t micros, int32_t marginMillis);
