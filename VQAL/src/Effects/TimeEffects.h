#pragma once
// The time-based effects: a feedback delay with a fractional delay time, and a
// reverberator of eight damped combs and four all-passes per channel.
//
// Both work on the smaller of the block's channel count and the count they were
// prepared for, stepping through the block by the block's count, so a block
// made for another format (a device change between preparation and mixing)
// never takes them outside the block or their own memory.
#include <atomic>
#include <cstdint>

#include "VQAL/src/AudioBuffer.h"
#include "VQAL/src/Effects/AudioEffect.h"

// A sample buffer with one write position per channel.
class DelayLine : public AudioBuffer {
public:
    ~DelayLine() override;
    // At least one channel and one frame; every sample cleared. Positions are
    // kept unless the channel count outgrows the array (a new one is zero).
    void Resize(int32_t channels, int32_t frames) override;

    int32_t* GetPositions() const { return m_positions; }

private:
    int32_t* m_positions = nullptr;
    int32_t m_positionCapacity = 0;
};

class DelayEffect : public AudioEffect {
public:
    DelayEffect(const double* params, const AudioOutputFormat& format);

    // A new line for the format: echoes in flight are lost.
    void OnFormatChange(const AudioOutputFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    const DelayLine& GetLine() const { return m_line; }

private:
    RampedValue m_time;
    RampedValue m_feedback;
    RampedValue m_mix;
    DelayLine m_line;
    int32_t m_sampleRate = 0;
};

struct ReverbComb {
    float* buffer = nullptr;
    int32_t length = 0;
    int32_t index = 0;
    std::atomic<float> damp1{0.0f};
    std::atomic<float> damp2{0.0f};
    std::atomic<float> feedback{0.0f};
    float filterStore = 0.0f;
};

struct ReverbAllpass {
    float* buffer = nullptr;
    int32_t length = 0;
    int32_t index = 0;
    float feedback = 0.0f;
};

class Reverb1Effect : public AudioEffect {
public:
    static constexpr int32_t kCombs = 8;
    static constexpr int32_t kAllpasses = 4;

    Reverb1Effect(const double* params, const AudioOutputFormat& format);
    ~Reverb1Effect() override;

    // Prepares the channels the format adds and frees those it drops; channels
    // prepared before keep their memories (the tail goes on).
    void OnFormatChange(const AudioOutputFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;
    void SetSize(double value);
    void SetDamp(double value);

    int32_t GetChannelCount() const { return m_channelCount; }
    const ReverbComb& GetComb(int32_t i) const { return m_combs[i]; }
    const ReverbAllpass& GetAllpass(int32_t i) const { return m_allpasses[i]; }

private:
    void FreeChannel(int32_t channel);

    ReverbComb m_combs[8 * kCombs];
    ReverbAllpass m_allpasses[8 * kAllpasses];
    RampedValue m_mix;
    std::atomic<float> m_roomSize{0.0f};
    std::atomic<float> m_damping{0.0f};
    int32_t m_channelCount = 0;
};
