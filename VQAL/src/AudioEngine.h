#pragma once
// The engine-wide debug signal and its switch: while debug mode is on, every
// mixed output block is published for a reader on the main thread. (The rest of
// the engine state joins these here as it is built.)
#include "VQAL/src/AudioBuffer.h"

void AudioEngine_SetDebugMode(bool on);
// Read once per mix pass on the mixing thread.
bool AudioEngine_IsDebugMode();
void AudioEngine_PublishDebugSignal(const AudioBuffer& mixed);
AudioBuffer& AudioEngine_AcquireDebugSignal();
void AudioEngine_ReleaseDebugSignal();
