#pragma once
// The engine's steady clock: a high-resolution counter turned into nanoseconds.
// Gain fades, the request and mix time stamps all read it. The counter can be
// replaced (tests drive it step by step).
#include <cstdint>

struct AudioClockSource {
    int64_t (*readCounter)(void* user);
    int64_t frequency;  // counts per second, > 0
    void* user;
};

// Installs a counter; null (or a source without a reader or with a frequency
// below 1) puts the system's monotonic counter back.
void AudioClock_SetSource(const AudioClockSource* source);

// Counter value to nanoseconds: counts * 100 at exactly 10 MHz, otherwise
// whole seconds and the remainder converted apart so the product cannot overflow.
int64_t AudioClock_CountToNanoseconds(int64_t count, int64_t frequency);

int64_t AudioClock_Now();
