#pragma once
// Second-order (biquad) filters: high-pass, low-pass, peaking, high shelf and
// low shelf, and the equaliser that runs up to eight of them (or any effects)
// as bands.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "VQAL/src/AudioBuffer.h"
#include "VQAL/src/Effects/AudioEffect.h"

// What the five filters share: the frequency, q and (for the gain filters)
// gain parameters, the normalised coefficients and four history values per
// channel. Coefficients are computed in double each time a parameter or the
// sample rate changes.
class BiquadEffect : public AudioEffect {
public:
    void OnFormatChange(const AudioOutputFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    double GetFrequency() const { return m_frequency.load(std::memory_order_relaxed); }
    double GetQ() const { return m_q.load(std::memory_order_relaxed); }
    double GetGain() const { return m_gain.load(std::memory_order_relaxed); }
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    Coefficients GetCoefficients() const;

protected:
    // params: the type's values (bypass, frequency, q and, with gain, gain).
    BiquadEffect(int32_t type, const double* params, const AudioOutputFormat& format);

private:
    void SetFrequency(double value);
    // The class's design: its coefficients from the stored parameters.
    void Recompute();

    int32_t m_type;
    bool m_hasGain;
    std::atomic<int32_t> m_sampleRate{0};
    std::atomic<double> m_frequency{0.0};
    std::atomic<double> m_q{1.0};
    std::atomic<double> m_gain{1.0};
    std::atomic<double> m_b0{1.0}, m_b1{0.0}, m_b2{0.0}, m_a1{0.0}, m_a2{0.0};
    float m_x1[8] = {}, m_x2[8] = {}, m_y1[8] = {}, m_y2[8] = {};
};

// The five designs differ only in their coefficients.
template <int32_t Type>
class BiquadOf : public BiquadEffect {
public:
    BiquadOf(const double* params, const AudioOutputFormat& format) : BiquadEffect(Type, params, format) {}
};

class HPF2Effect : public BiquadOf<kEffectHPF2> {
public:
    using BiquadOf::BiquadOf;
};
class LPF2Effect : public BiquadOf<kEffectLPF2> {
public:
    using BiquadOf::BiquadOf;
};
class PeakEQEffect : public BiquadOf<kEffectPeakEQ> {
public:
    using BiquadOf::BiquadOf;
};
class HiShelfEffect : public BiquadOf<kEffectHiShelf> {
public:
    using BiquadOf::BiquadOf;
};
class LoShelfEffect : public BiquadOf<kEffectLoShelf> {
public:
    using BiquadOf::BiquadOf;
};

// Runs its bands in order on the block; bypassed, it still runs them (they keep
// their state) but hands back the block exactly as it came.
class EQEffect : public AudioEffect {
public:
    static constexpr int32_t kBands = 8;

    explicit EQEffect(const double* params);

    // Its bands are effects of their own, told about the format by the mixer.
    void OnFormatChange(const AudioOutputFormat&) override {}
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    // Keeps a weak reference to the effect in band index (0 to 7; others are
    // ignored); the caller keeps ownership.
    void SetBand(int32_t index, const std::shared_ptr<AudioEffect>& effect);

private:
    // Bands are set on the main thread while the mixing thread reads them; the
    // lock is held only to copy the references.
    std::mutex m_bandLock;
    std::weak_ptr<AudioEffect> m_bands[kBands];
    AudioBuffer m_dry;
    bool m_processing = false;  // mixing thread only
};
