#include "VQAL/src/AudioEngine.h"

#include <atomic>

#include "VQAL/src/AudioDebugSignal.h"

namespace {

std::atomic<bool> g_debugMode{false};

AudioDebugSignal& Signal()
{
    static AudioDebugSignal signal;
    return signal;
}

}  // namespace

void AudioEngine_SetDebugMode(bool on) { g_debugMode.store(on); }
bool AudioEngine_IsDebugMode() { return g_debugMode.load(); }
void AudioEngine_PublishDebugSignal(const AudioBuffer& mixed) { Signal().Publish(mixed); }
AudioBuffer& AudioEngine_AcquireDebugSignal() { return Signal().Acquire(); }
void AudioEngine_ReleaseDebugSignal() { Signal().Release(); }
