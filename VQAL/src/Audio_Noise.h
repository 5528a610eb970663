#pragma once
// A sound that plays: one record per voice, owned by the audio interface and
// reused for every sound started on that voice. Only the record is here; the
// start and configuration of sounds build on it.
#include <cstdint>

#include "VQAL/src/GainFader.h"

class AudioEmitter;

struct AudioNoise {
    bool active = false;
    bool stopping = false;
    bool workerDecoded = false;
    int32_t voiceIndex = -1;
    int32_t noiseId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    bool looping = false;
    GainFader gain{1.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0.0f};
    float startOffset = 0.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
    double loopStart = 0.0;
    double loopEnd = 0.0;
};
