#include "VQAL/src/Effects/FilterEffects.h"

#include <cmath>
#include <cstring>

namespace {

// The textbook (cookbook) designs: b0, b1, b2, a0, a1, a2 before normalising,
// from cos w0, sin w0, alpha and (gain filters) A = sqrt(gain).
void Design(int32_t type, double cs, double alpha, double A, double* b, double* a)
{
    double beta = 2 * std::sqrt(A) * alpha;
    switch (type) {
    case kEffectHPF2:
        a[0] = 1 + alpha;
        b[0] = (1 + cs) / 2;
        b[1] = -(1 + cs);
        b[2] = (1 + cs) / 2;
        a[1] = -2 * cs;
        a[2] = 1 - alpha;
        break;
    case kEffectLPF2:
        a[0] = 1 + alpha;
        b[0] = (1 - cs) / 2;
        b[1] = 1 - cs;
        b[2] = (1 - cs) / 2;
        a[1] = -2 * cs;
        a[2] = 1 - alpha;
        break;
    case kEffectPeakEQ:
        a[0] = 1 + alpha / A;
        b[0] = 1 + alpha * A;
        b[1] = -2 * cs;
        b[2] = 1 - alpha * A;
        a[1] = -2 * cs;
        a[2] = 1 - alpha / A;
        break;
    case kEffectLoShelf:
        a[0] = (A + 1) + (A - 1) * cs + beta;
        b[0] = A * ((A + 1) - (A - 1) * cs + beta);
        b[1] = 2 * A * ((A - 1) - (A + 1) * cs);
        b[2] = A * ((A + 1) - (A - 1) * cs - beta);
        a[1] = -2 * ((A - 1) + (A + 1) * cs);
        a[2] = (A + 1) + (A - 1) * cs - beta;
        break;
    default:  // high shelf
        a[0] = (A + 1) - (A - 1) * cs + beta;
        b[0] = A * ((A + 1) + (A - 1) * cs + beta);
        b[1] = -2 * A * ((A - 1) + (A + 1) * cs);
        b[2] = A * ((A + 1) + (A - 1) * cs - beta);
        a[1] = 2 * ((A - 1) - (A + 1) * cs);
        a[2] = (A + 1) - (A - 1) * cs - beta;
        break;
    }
}

}  // namespace

// ---- the shared filter -----------------------------------------------------

BiquadEffect::BiquadEffect(int32_t type, const double* params, const AudioOutputFormat& format)
    : m_type(type), m_hasGain(type != kEffectHPF2 && type != kEffectLPF2)
{
    m_sampleRate.store(format.frequency, std::memory_order_relaxed);
    SetBypass(params[0]);
    m_q.store(ClampEffectParameter(m_type, 2, params[2]), std::memory_order_relaxed);
    if (m_hasGain) m_gain.store(ClampEffectParameter(m_type, 3, params[3]), std::memory_order_relaxed);
    SetFrequency(params[1]);
}

void BiquadEffect::SetFrequency(double value)
{
    // The ceiling follows the sample rate instead of the descriptor; written so
    // that NaN falls through to the floor.
    double limit = 0.45 * m_sampleRate.load(std::memory_order_relaxed);
    double v = value > limit ? limit : value;
    m_frequency.store(v > 10.0 ? v : 10.0, std::memory_order_relaxed);
    Recompute();
}

void BiquadEffect::SetParameter(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: SetFrequency(value); break;
    case 2:
        m_q.store(ClampEffectParameter(m_type, 2, value), std::memory_order_relaxed);
        Recompute();
        break;
    case 3:
        if (!m_hasGain) break;
        m_gain.store(ClampEffectParameter(m_type, 3, value), std::memory_order_relaxed);
        Recompute();
        break;
    default: break;
    }
}

void BiquadEffect::OnFormatChange(const AudioOutputFormat& format)
{
    // The stored frequency is kept as it is, even above the new rate's ceiling.
    m_sampleRate.store(format.frequency, std::memory_order_relaxed);
    Recompute();
}

void BiquadEffect::Recompute()
{
    int32_t rate = m_sampleRate.load(std::memory_order_relaxed);
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    if (rate > 0) {
        // 2 pi rounded to single precision.
        double w0 = m_frequency.load(std::memory_order_relaxed) * 6.2831854820251465 / rate;
        double cs = std::cos(w0);
        double sn = std::sin(w0);
        double alpha = sn / (2.0 * m_q.load(std::memory_order_relaxed));
        double A = m_hasGain ? std::sqrt(m_gain.load(std::memory_order_relaxed)) : 1.0;
        double b[3];
        double a[3];
        Design(m_type, cs, alpha, A, b, a);
        b0 = b[0] / a[0];
        b1 = b[1] / a[0];
        b2 = b[2] / a[0];
        a1 = a[1] / a[0];
        a2 = a[2] / a[0];
    }
    // Without a sample rate (no output device) the filter passes its input
    // through rather than computing coefficients from a division by zero.
    m_b0.store(b0, std::memory_order_relaxed);
    m_b1.store(b1, std::memory_order_relaxed);
    m_b2.store(b2, std::memory_order_relaxed);
    m_a1.store(a1, std::memory_order_relaxed);
    m_a2.store(a2, std::memory_order_relaxed);
}

BiquadEffect::Coefficients BiquadEffect::GetCoefficients() const
{
    return {m_b0.load(std::memory_order_relaxed), m_b1.load(std::memory_order_relaxed),
            m_b2.load(std::memory_order_relaxed), m_a1.load(std::memory_order_relaxed),
            m_a2.load(std::memory_order_relaxed)};
}

void BiquadEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    int32_t n = channels < 8 ? channels : 8;
    if (n <= 0) return;
    const bool bypass = GetBypass();
    const Coefficients k = GetCoefficients();
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(n);
        for (int32_t c = 0; c < n; ++c) {
            float x = frame[c];
            double y = x * k.b0 + m_x1[c] * k.b1 + m_x2[c] * k.b2 - m_y1[c] * k.a1 - m_y2[c] * k.a2;
            m_x2[c] = m_x1[c];
            m_y2[c] = m_y1[c];
            m_x1[c] = x;
            m_y1[c] = static_cast<float>(y);
            if (!bypass) frame[c] = static_cast<float>(y);
        }
    }
}

// ---- the equaliser ---------------------------------------------------------

EQEffect::EQEffect(const double* params) { SetBypass(params[0]); }

void EQEffect::SetParameter(int32_t index, double value)
{
    if (index == 0) SetBypass(value);
}

void EQEffect::SetBand(int32_t index, const std::shared_ptr<AudioEffect>& effect)
{
    if (index < 0 || index >= kBands) return;
    std::lock_guard<std::mutex> lock(m_bandLock);
    m_bands[index] = effect;
}

void EQEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    int32_t n = channels < 8 ? channels : 8;
    // An equaliser reached again through its own bands (a band loop) would
    // recurse without end; the inner visit does nothing.
    if (n <= 0 || frames <= 0 || m_processing) return;
    const bool bypass = GetBypass();
    size_t count = static_cast<size_t>(n) * static_cast<size_t>(frames);
    m_dry.Resize(n, frames);
    // Without room for the dry copy a bypassed equaliser could not give the
    // block back unchanged; it leaves it alone instead.
    if (!m_dry.GetData() && bypass) return;
    if (m_dry.GetData()) std::memcpy(m_dry.GetData(), samples, count * sizeof(float));

    std::weak_ptr<AudioEffect> bands[kBands];
    {
        std::lock_guard<std::mutex> lock(m_bandLock);
        for (int32_t i = 0; i < kBands; ++i) bands[i] = m_bands[i];
    }
    m_processing = true;
    for (auto& band : bands) {
        if (std::shared_ptr<AudioEffect> effect = band.lock()) effect->Process(samples, n, frames);
    }
    m_processing = false;
    if (bypass) std::memcpy(samples, m_dry.GetData(), count * sizeof(float));
}
