#include "VQAL/src/AudioClock.h"

#include <time.h>

#include <atomic>

namespace {

int64_t ReadMonotonic(void*)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

constexpr AudioClockSource kSystemClock{ReadMonotonic, 1000000000LL, nullptr};

// The source is replaced only while nothing reads it (start-up, tests), but the
// reader may run on the mixing thread, so the pointer itself is atomic.
AudioClockSource g_installed = kSystemClock;
std::atomic<const AudioClockSource*> g_source{&kSystemClock};

}  // namespace

void AudioClock_SetSource(const AudioClockSource* source)
{
    if (!source || !source->readCounter || source->frequency < 1) {
        g_source.store(&kSystemClock);
        return;
    }
    g_installed = *source;
    g_source.store(&g_installed);
}

int64_t AudioClock_CountToNanoseconds(int64_t count, int64_t frequency)
{
    if (frequency == 10000000) return count * 100;
    if (frequency <= 0) return 0;
    return (count / frequency) * 1000000000LL + (count % frequency) * 1000000000LL / frequency;
}

int64_t AudioClock_Now()
{
    const AudioClockSource* source = g_source.load();
    return AudioClock_CountToNanoseconds(source->readCounter(source->user), source->frequency);
}
