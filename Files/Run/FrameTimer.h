#pragma once
// The game-speed timer and the clock the main loop runs on.
//
// FrameTimer advances by the nominal frame length (1,000,000 / speed
// microseconds) at every main-loop turn while a speed is set, and by the real
// time otherwise. Other threads read it, so every write is atomic.
//
// The main loop reads the time and sleeps only through RunnerClock_Now and
// RunnerClock_Sleep; tests put a clock of their own in place of the runner's.
#include <atomic>
#include <cstdint>

struct FrameTimer {
    std::atomic<int64_t> elapsed{0};      // microseconds: the sum of frame lengths
    std::atomic<int64_t> lastTick{0};     // microseconds on the runner clock
    std::atomic<double> speed{0.0};       // frames per second; 0 means no limit
    std::atomic<int64_t> frameLength{0};  // microseconds: the length of the last frame
};

extern FrameTimer g_FrameTimer;

// The speed when above 0; else 1,000,000 / frame length when that is above 0;
// else 30.
double FrameTimer_GetFPS();
// Stores the speed, then resets the timer.
void FrameTimer_SetFPS(double speed);
// elapsed = 0; last tick = now when the speed is above 0, else 0; frame length = 0.
void FrameTimer_Reset();
// One turn: next tick = last tick + trunc(1,000,000 / speed) while a speed is
// set, else now; frame length = next - last; elapsed grows by it; last = next.
void FrameTimer_Update();

// ---- The main loop's clock.

// Microseconds on the runner clock.
int64_t RunnerClock_Now();
// Sleeps (precise: coarse sleep up to the sleep margin, then a spin).
void RunnerClock_Sleep(int64_t micros, bool precise);

// Null puts the runner's own clock and sleep back (Timing_NowMicros, Timing_Sleep).
using RunnerClockNow = int64_t (*)();
using RunnerClockSleep = void (*)(int64_t micros, bool precise);
void RunnerClock_Set(RunnerClockNow now, RunnerClockSleep sleep);
