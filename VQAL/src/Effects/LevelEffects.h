#pragma once
// The level-shaping effects: gain (also every bus's gain stage), bitcrusher and
// compressor.
#include <atomic>
#include <cstdint>

#include "VQAL/src/Effects/AudioEffect.h"

class GainEffect : public AudioEffect {
public:
    // The bus form: gain 1, bypass off.
    GainEffect();
    // From the two parameter values (bypass, gain).
    explicit GainEffect(const double* params);

    void OnFormatChange(const AudioOutputFormat&) override {}
    // Works on every channel of the block.
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    // The gain changes at once (target and current alike).
    void SetGain(double value);
    float GetGain() const { return static_cast<float>(m_gain.Target()); }

private:
    SmoothedValue m_gain;
};

class BitcrusherEffect : public AudioEffect {
public:
    explicit BitcrusherEffect(const double* params);

    void OnFormatChange(const AudioOutputFormat&) override {}
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    int32_t GetHoldCounter() const { return m_holdCounter; }

private:
    SmoothedValue m_gain;
    std::atomic<int32_t> m_factor{20};
    std::atomic<int32_t> m_resolution{8};
    RampedValue m_mix;
    double m_held[8] = {};
    int32_t m_holdCounter = 0;
};

// Attack and release coefficients of a level envelope.
class EnvelopeFollower {
public:
    void Init(int32_t rate, double attack, double release);
    void SetAttack(double seconds);
    void SetRelease(double seconds);
    double Process(double input, double previous) const
    {
        double coef = input > previous ? m_attackCoef : m_releaseCoef;
        return input + (previous - input) * coef;
    }

private:
    double m_attackCoef = 0.0;
    int32_t m_attackRate = 0;
    double m_releaseCoef = 0.0;
    int32_t m_releaseRate = 0;
    double m_attackTime = 0.0;
    double m_releaseTime = 0.0;
};

class CompressorEffect : public AudioEffect {
public:
    CompressorEffect(const double* params, const AudioOutputFormat& format);

    // Keeps the sample rate it was built with.
    void OnFormatChange(const AudioOutputFormat&) override {}
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    double GetEnvelope() const { return m_envelope; }

private:
    SmoothedValue m_ingain;
    std::atomic<double> m_threshold{0.125};
    std::atomic<double> m_ratio{4.0};
    std::atomic<double> m_attack{0.05};
    std::atomic<double> m_release{0.25};
    SmoothedValue m_outgain;
    double m_envelope = 0.0;
    EnvelopeFollower m_follower;
};
