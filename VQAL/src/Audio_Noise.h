#pragma once
// A sound that plays: one record per voice, owned by the audio library and
// reused for every sound started on that voice. A start request becomes the
// record's values and, through ConfigureSource, every property of the voice's
// source; loop changes of a playing sound go to its decode task or its buffer.
#include <cstdint>

#include "VQAL/src/GainFader.h"

class AudioBus;
class AudioEmitter;
struct AudioAsset;
struct AudioPlayParams;

struct NoiseStartRequest {
    enum Kind : int32_t { kPlain = 0, kPositioned = 1, kOnEmitter = 2 };
    int32_t kind = kPlain;
    float x = 0, y = 0, z = 0;
    float falloffReference = 0;
    float falloffMax = 1.0f;
    float falloffFactor = 1.0f;
    AudioAsset* asset = nullptr;
    int32_t soundId = 0;
    AudioEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0;
    bool loop = false;
    float gain = 1.0f;
    float offset = -1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;

    void Fill(int32_t soundId, int32_t emitterIndex, double priority, bool loop);
    // True when the sound cannot be started (logged, except for a missing sound).
    bool CheckPlayable() const;
};

void NoiseStartRequest_ForSound(NoiseStartRequest* request, int32_t soundId, double priority, bool loop);
void NoiseStartRequest_FromParams(NoiseStartRequest* request, const AudioPlayParams& params);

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

    // Fills the record from the request (a new noise id) and configures the source.
    void Start(const NoiseStartRequest& request);

    double GetLoopStart() const;
    double GetLoopEnd() const;
    bool GetLoopState() const;
    double GetEffectiveLoopEnd() const;
    float GetEffectiveGain() const;
    float GetClippedPitch() const;
    float GetStartOffset() const;
    AudioBus* GetBus() const;
    uint32_t GetListenerMask() const { return listenerMask; }
    void CancelFades() { GainFader_Unlink(&gain); }

private:
    // Active, not stopping and on a voice: loop changes apply.
    bool IsLive() const { return active && !stopping && voiceIndex >= 0; }
};

void AudioNoise_Init(AudioNoise* noise);
void ConfigureSource(AudioNoise* noise, const NoiseStartRequest& request);
void SetLoopStart(AudioNoise* noise, double seconds);
void SetLoopEnd(AudioNoise* noise, double seconds);
void SetLoopState(AudioNoise* noise, bool loop);
