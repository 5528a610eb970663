#include "VQAL/src/Effects/TimeEffects.h"

#include <cstring>

#include "VQAL/src/VQALOps.h"

namespace {

// Freeverb's tunings in frames, the same at every sample rate; odd channels
// use the even set plus 23 frames.
constexpr int32_t kCombLengths[Reverb1Effect::kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int32_t kAllpassLengths[Reverb1Effect::kAllpasses] = {556, 441, 341, 225};
constexpr int32_t kStereoSpread = 23;

// Zero and subnormal values (exponent bits all zero) read as 0, so decaying
// memories end in true zeros instead of slow denormal arithmetic.
inline float FlushDenormal(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7F800000u) == 0 ? 0.0f : value;
}

inline float Clamp01(float value)
{
    float v = value > 1.0f ? 1.0f : value;
    return v > 0.0f ? v : 0.0f;
}

float* NewMemory(int32_t length) { return static_cast<float*>(VQAL_Allocate(static_cast<size_t>(length) * sizeof(float))); }

}  // namespace

// ---- delay line --------------------------------------------------------------

DelayLine::~DelayLine() { VQAL_Free(m_positions); }

void DelayLine::Resize(int32_t channels, int32_t frames)
{
    int32_t c = channels > 1 ? channels : 1;
    if (!m_positions || c > m_positionCapacity) {
        VQAL_Free(m_positions);
        m_positions = static_cast<int32_t*>(VQAL_Allocate(static_cast<size_t>(c) * sizeof(int32_t)));
        m_positionCapacity = m_positions ? c : 0;
    }
    AudioBuffer::Resize(c, frames > 1 ? frames : 1);
    // Kept positions stay inside a line that got shorter (a lower sample rate).
    if (m_positions && m_frames > 0)
        for (int32_t j = 0; j < m_positionCapacity; ++j) m_positions[j] %= m_frames;
}

// ---- delay -----------------------------------------------------------------

DelayEffect::DelayEffect(const double* params, const AudioOutputFormat& format)
{
    SetBypass(params[0]);
    m_time.SetBoth(static_cast<float>(ClampEffectParameter(kEffectDelay, 1, params[1])));
    m_feedback.SetBoth(static_cast<float>(ClampEffectParameter(kEffectDelay, 2, params[2])));
    m_mix.SetBoth(static_cast<float>(ClampEffectParameter(kEffectDelay, 3, params[3])));
    OnFormatChange(format);
}

void DelayEffect::OnFormatChange(const AudioOutputFormat& format)
{
    // Five seconds and one frame: 240001 frames at 48 kHz.
    m_line.Resize(format.channels, 1 - static_cast<int32_t>(static_cast<float>(format.frequency) * -5.0f));
    m_sampleRate = format.frequency;
}

void DelayEffect::SetParameter(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_time.SetTarget(ClampEffectParameter(kEffectDelay, 1, value)); break;
    case 2: m_feedback.SetTarget(ClampEffectParameter(kEffectDelay, 2, value)); break;
    case 3: m_mix.SetTarget(ClampEffectParameter(kEffectDelay, 3, value)); break;
    default: break;
    }
}

void DelayEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    int32_t* positions = m_line.GetPositions();
    float* line = m_line.GetData();
    const int32_t length = m_line.GetFrames();
    const int32_t lineChannels = m_line.GetChannels();
    int32_t n = channels < lineChannels ? channels : lineChannels;
    if (!positions || !line || n <= 0) return;
    const bool bypass = GetBypass();
    const double rate = m_sampleRate;
    auto at = [line, lineChannels](int32_t channel, int32_t frame) -> float& {
        return line[static_cast<size_t>(channel) + static_cast<size_t>(frame) * static_cast<size_t>(lineChannels)];
    };
    for (int32_t f = 0; f < frames; ++f) {
        float t = m_time.Advance();
        float g = m_feedback.Advance();
        float m = m_mix.Advance();
        float w = bypass ? 0.0f : m;
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(channels);
        for (int32_t j = 0; j < n; ++j) {
            double e = rate * t;
            int32_t whole = static_cast<int32_t>(e);
            int32_t r0 = positions[j] - whole;
            int32_t r1 = r0 - 1;
            while (r0 < 0) r0 += length;
            while (r1 < 0) r1 += length;
            float s0 = at(j, r0);
            float s1 = at(j, r1);
            positions[j] = (positions[j] + 1) % length;
            float wet = static_cast<float>(s0 + (s1 - s0) * (e - whole));
            float in = frame[j];
            at(j, positions[j]) = static_cast<float>(wet * g + in);
            frame[j] = static_cast<float>(static_cast<float>(in * (1.0f - w)) + wet * w);
        }
    }
}

// ---- reverb ----------------------------------------------------------------

Reverb1Effect::Reverb1Effect(const double* params, const AudioOutputFormat& format)
{
    SetBypass(params[0]);
    SetSize(params[1]);
    SetDamp(params[2]);
    m_mix.SetBoth(static_cast<float>(ClampEffectParameter(kEffectReverb1, 3, params[3])));
    OnFormatChange(format);
}

Reverb1Effect::~Reverb1Effect()
{
    for (int32_t c = 0; c < m_channelCount; ++c) FreeChannel(c);
}

void Reverb1Effect::SetSize(double value)
{
    // The single-precision values of 0.28 and 0.7.
    float size = static_cast<float>(ClampEffectParameter(kEffectReverb1, 1, value) * 0.2800000011920929 +
                                    0.699999988079071);
    m_roomSize.store(size, std::memory_order_relaxed);
    for (int32_t i = 0; i < m_channelCount * kCombs; ++i)
        m_combs[i].feedback.store(Clamp01(size), std::memory_order_relaxed);
}

void Reverb1Effect::SetDamp(double value)
{
    float damping = static_cast<float>(ClampEffectParameter(kEffectReverb1, 2, value) * 0.4000000059604645);
    m_damping.store(damping, std::memory_order_relaxed);
    float damp1 = Clamp01(damping);
    for (int32_t i = 0; i < m_channelCount * kCombs; ++i) {
        m_combs[i].damp1.store(damp1, std::memory_order_relaxed);
        m_combs[i].damp2.store(1.0f - damp1, std::memory_order_relaxed);
    }
}

void Reverb1Effect::SetParameter(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: SetSize(value); break;
    case 2: SetDamp(value); break;
    case 3: m_mix.SetTarget(ClampEffectParameter(kEffectReverb1, 3, value)); break;
    default: break;
    }
}

void Reverb1Effect::FreeChannel(int32_t channel)
{
    for (int32_t k = 0; k < kCombs; ++k) {
        ReverbComb& comb = m_combs[channel * kCombs + k];
        VQAL_Free(comb.buffer);
        comb.buffer = nullptr;
        comb.length = comb.index = 0;
        comb.damp1.store(0.0f, std::memory_order_relaxed);
        comb.damp2.store(0.0f, std::memory_order_relaxed);
        comb.feedback.store(0.0f, std::memory_order_relaxed);
        comb.filterStore = 0.0f;
    }
    for (int32_t k = 0; k < kAllpasses; ++k) {
        ReverbAllpass& allpass = m_allpasses[channel * kAllpasses + k];
        VQAL_Free(allpass.buffer);
        allpass = ReverbAllpass{};
    }
}

void Reverb1Effect::OnFormatChange(const AudioOutputFormat& format)
{
    int32_t n = format.channels < 8 ? format.channels : 8;
    if (n < 0) n = 0;
    const float feedback = Clamp01(m_roomSize.load(std::memory_order_relaxed));
    const float damp1 = Clamp01(m_damping.load(std::memory_order_relaxed));
    for (int32_t c = m_channelCount; c < n; ++c) {
        const int32_t spread = (c & 1) ? kStereoSpread : 0;
        for (int32_t k = 0; k < kCombs; ++k) {
            ReverbComb& comb = m_combs[c * kCombs + k];
            VQAL_Free(comb.buffer);
            comb.length = kCombLengths[k] + spread;
            comb.buffer = NewMemory(comb.length);
            comb.index = 0;
            comb.filterStore = 0.0f;
            comb.feedback.store(feedback, std::memory_order_relaxed);
            comb.damp1.store(damp1, std::memory_order_relaxed);
            comb.damp2.store(1.0f - damp1, std::memory_order_relaxed);
        }
        for (int32_t k = 0; k < kAllpasses; ++k) {
            ReverbAllpass& allpass = m_allpasses[c * kAllpasses + k];
            VQAL_Free(allpass.buffer);
            allpass.length = kAllpassLengths[k] + spread;
            allpass.buffer = NewMemory(allpass.length);
            allpass.index = 0;
            allpass.feedback = 0.5f;
        }
    }
    for (int32_t c = n; c < m_channelCount; ++c) FreeChannel(c);
    m_channelCount = n;
}

void Reverb1Effect::Process(float* samples, int32_t channels, int32_t frames)
{
    int32_t n = channels < m_channelCount ? channels : m_channelCount;
    if (n <= 0) return;
    // A memory that could not be allocated leaves its channel dry.
    bool ready[8];
    for (int32_t c = 0; c < n; ++c) {
        ready[c] = true;
        for (int32_t k = 0; k < kCombs; ++k) ready[c] = ready[c] && m_combs[c * kCombs + k].buffer;
        for (int32_t k = 0; k < kAllpasses; ++k) ready[c] = ready[c] && m_allpasses[c * kAllpasses + k].buffer;
    }
    const bool bypass = GetBypass();
    for (int32_t f = 0; f < frames; ++f) {
        float m = m_mix.Advance();
        float w = bypass ? 0.0f : m;
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(channels);
        for (int32_t c = 0; c < n; ++c) {
            if (!ready[c]) continue;
            float x = frame[c];
            float input = x * 0.015f;
            float sum = 0.0f;
            for (int32_t k = 0; k < kCombs; ++k) {
                ReverbComb& comb = m_combs[c * kCombs + k];
                float y = FlushDenormal(comb.buffer[comb.index]);
                comb.filterStore = FlushDenormal(y * comb.damp2.load(std::memory_order_relaxed) +
                                                 comb.filterStore * comb.damp1.load(std::memory_order_relaxed));
                comb.buffer[comb.index] = comb.filterStore * comb.feedback.load(std::memory_order_relaxed) + input;
                if (++comb.index >= comb.length) comb.index = 0;
                sum += y;
            }
            float v = sum;
            for (int32_t k = 0; k < kAllpasses; ++k) {
                ReverbAllpass& allpass = m_allpasses[c * kAllpasses + k];
                float b = FlushDenormal(allpass.buffer[allpass.index]);
                allpass.buffer[allpass.index] = b * allpass.feedback + v;
                v = b - v;
                if (++allpass.index >= allpass.length) allpass.index = 0;
            }
            frame[c] = (1.0f - w) * x + v * w;
        }
    }
}
