#include "VQAL/src/Effects/LevelEffects.h"

#include <cmath>

namespace {

double Clamp(int32_t type, int32_t index, double value) { return ClampEffectParameter(type, index, value); }

// e^(-1 / (rate * seconds)). Without a sample rate (an effect made while no
// output device exists) the follower tracks its input at once instead of
// dividing by zero.
double FollowerCoefficient(int32_t rate, double seconds)
{
    double samples = static_cast<double>(rate) * seconds;
    if (!(samples > 0.0)) return 0.0;
    return std::exp(-1.0 / samples);
}

}  // namespace

// ---- gain ------------------------------------------------------------------

GainEffect::GainEffect() { m_gain.SetBoth(1.0); }

GainEffect::GainEffect(const double* params)
{
    SetBypass(params[0]);
    m_gain.SetBoth(Clamp(kEffectGain, 1, params[1]));
}

void GainEffect::SetGain(double value) { m_gain.SetBoth(Clamp(kEffectGain, 1, value)); }

void GainEffect::SetParameter(int32_t index, double value)
{
    if (index == 0)
        SetBypass(value);
    else if (index == 1)
        SetGain(value);
}

void GainEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    bool bypass = GetBypass();
    for (int32_t f = 0; f < frames; ++f) {
        double gain = m_gain.Advance();
        if (bypass) continue;
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(channels);
        for (int32_t c = 0; c < channels; ++c) frame[c] = static_cast<float>(frame[c] * gain);
    }
}

// ---- bitcrusher ------------------------------------------------------------

BitcrusherEffect::BitcrusherEffect(const double* params)
{
    SetBypass(params[0]);
    m_gain.SetBoth(Clamp(kEffectBitcrusher, 1, params[1]));
    m_factor.store(static_cast<int32_t>(Clamp(kEffectBitcrusher, 2, params[2])));
    m_resolution.store(static_cast<int32_t>(Clamp(kEffectBitcrusher, 3, params[3])));
    m_mix.SetBoth(static_cast<float>(Clamp(kEffectBitcrusher, 4, params[4])));
}

void BitcrusherEffect::SetParameter(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_gain.SetTarget(Clamp(kEffectBitcrusher, 1, value)); break;
    case 2: m_factor.store(static_cast<int32_t>(Clamp(kEffectBitcrusher, 2, value)), std::memory_order_relaxed); break;
    case 3:
        m_resolution.store(static_cast<int32_t>(Clamp(kEffectBitcrusher, 3, value)), std::memory_order_relaxed);
        break;
    case 4: m_mix.SetTarget(Clamp(kEffectBitcrusher, 4, value)); break;
    default: break;
    }
}

void BitcrusherEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = channels < 8 ? channels : 8;
    if (n <= 0) return;
    const bool bypass = GetBypass();
    for (int32_t f = 0; f < frames; ++f) {
        double gain = m_gain.Advance();
        float mix = m_mix.Advance();
        double levels = std::pow(2.0, m_resolution.load(std::memory_order_relaxed) - 1);
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(n);
        for (int32_t c = 0; c < n; ++c) {
            float in = frame[c];
            if (m_holdCounter == 0) {
                double x = in * gain;
                x = x > 1.0 ? 1.0 : x;
                x = x > -1.0 ? x : -1.0;
                m_held[c] = x;
            }
            if (bypass) continue;
            double scale = m_held[c] > 0 ? levels - 1 : levels;
            m_held[c] = std::round(m_held[c] * scale) / scale;
            frame[c] = static_cast<float>(static_cast<float>((1.0f - mix) * in) + mix * m_held[c]);
        }
        int32_t factor = m_factor.load(std::memory_order_relaxed);
        m_holdCounter = (m_holdCounter + 1) % (factor > 0 ? factor : 1);
    }
}

// ---- compressor ------------------------------------------------------------

void EnvelopeFollower::Init(int32_t rate, double attack, double release)
{
    m_attackRate = rate;
    m_releaseRate = rate;
    m_attackCoef = FollowerCoefficient(rate, attack);
    m_releaseCoef = FollowerCoefficient(rate, release);
    m_attackTime = attack;
    m_releaseTime = release;
}

void EnvelopeFollower::SetAttack(double seconds)
{
    if (seconds == m_attackTime) return;
    m_attackCoef = FollowerCoefficient(m_attackRate, seconds);
    m_attackTime = seconds;
}

void EnvelopeFollower::SetRelease(double seconds)
{
    if (seconds == m_releaseTime) return;
    m_releaseCoef = FollowerCoefficient(m_releaseRate, seconds);
    m_releaseTime = seconds;
}

CompressorEffect::CompressorEffect(const double* params, const AudioOutputFormat& format)
{
    m_follower.Init(format.frequency, 0.05, 0.25);
    SetBypass(params[0]);
    m_threshold.store(Clamp(kEffectCompressor, 2, params[2]));
    m_ratio.store(Clamp(kEffectCompressor, 3, params[3]));
    m_attack.store(Clamp(kEffectCompressor, 4, params[4]));
    m_release.store(Clamp(kEffectCompressor, 5, params[5]));
    m_ingain.SetBoth(Clamp(kEffectCompressor, 1, params[1]));
    m_outgain.SetBoth(Clamp(kEffectCompressor, 6, params[6]));
}

void CompressorEffect::SetParameter(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_ingain.SetTarget(Clamp(kEffectCompressor, 1, value)); break;
    case 2: m_threshold.exchange(Clamp(kEffectCompressor, 2, value)); break;
    case 3: m_ratio.exchange(Clamp(kEffectCompressor, 3, value)); break;
    case 4: m_attack.exchange(Clamp(kEffectCompressor, 4, value)); break;
    case 5: m_release.exchange(Clamp(kEffectCompressor, 5, value)); break;
    case 6: m_outgain.SetTarget(Clamp(kEffectCompressor, 6, value)); break;
    default: break;
    }
}

void CompressorEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t n = channels < 8 ? channels : 8;
    if (n <= 0) return;
    const bool bypass = GetBypass();
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(n);
        double gainIn = m_ingain.Advance();
        double x[8] = {};
        double peak = 0.0;
        for (int32_t c = 0; c < n; ++c) {
            x[c] = frame[c] * gainIn;
            double magnitude = std::fabs(x[c]);
            if (magnitude > peak) peak = magnitude;
        }
        double threshold = m_threshold.load();
        double level = 20.0 * std::log10(peak) - 20.0 * std::log10(threshold);
        double over = level > 0 ? level : 0;
        m_follower.SetAttack(m_attack.load());
        m_follower.SetRelease(m_release.load());
        m_envelope = m_follower.Process(over, m_envelope);
        if (bypass) continue;
        double ratio = m_ratio.load();
        double reduction = std::pow(10.0, (m_envelope / ratio - m_envelope) / 20.0);
        double gainOut = m_outgain.Advance();
        for (int32_t c = 0; c < n; ++c) frame[c] = static_cast<float>(x[c] * reduction * gainOut);
    }
}
