#include "VQAL/src/Effects/AudioEffect.h"

#include <cmath>

#include "VQAL/src/Effects/FilterEffects.h"
#include "VQAL/src/Effects/LevelEffects.h"
#include "VQAL/src/Effects/TimeEffects.h"
#include "VQAL/src/Effects/TremoloEffect.h"

namespace {

// Only the main thread constructs effects, but buses (with their gain stage)
// may be made by tests on other threads; an atomic costs nothing here.
std::atomic<int32_t> g_nextHandle{0};

constexpr EffectParamDesc kBitcrusherParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"gain", 0, kNoUpperLimit, 1.0, 0},
    {"factor", 1, 100, 20, 1},
    {"resolution", 2, 16, 8, 1},
    {"mix", 0, 1, 0.8, 0},
};

constexpr EffectParamDesc kGainParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"gain", 0, kNoUpperLimit, 0.5, 0},
};

constexpr EffectParamDesc kCompressorParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"ingain", 0, kNoUpperLimit, 1, 0},
    {"threshold", 0.001, 1, 0.125, 0},
    {"ratio", 1, kNoUpperLimit, 4, 0},
    {"attack", 0.001, 0.1, 0.05, 0},
    {"release", 0.01, 1, 0.25, 0},
    {"outgain", 0, kNoUpperLimit, 1, 0},
};

constexpr EffectParamDesc kDelayParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"time", 0, 5, 0.2, 0},
    {"feedback", 0, 1, 0.5, 0},
    {"mix", 0, 1, 0.35, 0},
};

constexpr EffectParamDesc kHPF2Params[] = {
    {"bypass", 0, 1, 0, 1},
    {"cutoff", 10, 21600, 1500, 0},
    {"q", 1, 100, 1.5, 0},
};

constexpr EffectParamDesc kLPF2Params[] = {
    {"bypass", 0, 1, 0, 1},
    {"cutoff", 10, 21600, 500, 0},
    {"q", 1, 100, 1.5, 0},
};

constexpr EffectParamDesc kReverb1Params[] = {
    {"bypass", 0, 1, 0, 1},
    {"size", 0, 1, 0.7, 0},
    {"damp", 0, 1, 0.1, 0},
    {"mix", 0, 1, 0.35, 0},
};

constexpr EffectParamDesc kTremoloParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"rate", 0, 20, 5, 0},
    {"intensity", 0, 1, 1, 0},
    {"offset", 0, 1, 0, 0},
    {"shape", 0, 4, 0, 1},
};

constexpr EffectParamDesc kPeakEQParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"freq", 10, 21600, 1500, 0},
    {"q", 1, 100, 1, 0},
    {"gain", 0.000001, kNoUpperLimit, 0.01, 0},
};

constexpr EffectParamDesc kHiShelfParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"freq", 10, 21600, 5000, 0},
    {"q", 1, 100, 1, 0},
    {"gain", 0.000001, kNoUpperLimit, 0.01, 0},
};

constexpr EffectParamDesc kLoShelfParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"freq", 10, 21600, 500, 0},
    {"q", 1, 100, 1, 0},
    {"gain", 0.000001, kNoUpperLimit, 0.01, 0},
};

constexpr EffectParamDesc kEQParams[] = {
    {"bypass", 0, 1, 0, 1},
};

constexpr EffectParamDesc kBusParams[] = {
    {"bypass", 0, 1, 0, 1},
    {"gain", 0, kNoUpperLimit, 1.0, 0},
};

template <size_t N>
const EffectParamDesc* Table(const EffectParamDesc (&table)[N], int32_t* count)
{
    if (count) *count = static_cast<int32_t>(N);
    return table;
}

}  // namespace

const EffectParamDesc* AudioEffect_GetParamDescs(int32_t type, int32_t* count)
{
    switch (type) {
    case kEffectBitcrusher: return Table(kBitcrusherParams, count);
    case kEffectDelay: return Table(kDelayParams, count);
    case kEffectGain: return Table(kGainParams, count);
    case kEffectHPF2: return Table(kHPF2Params, count);
    case kEffectLPF2: return Table(kLPF2Params, count);
    case kEffectReverb1: return Table(kReverb1Params, count);
    case kEffectTremolo: return Table(kTremoloParams, count);
    case kEffectPeakEQ: return Table(kPeakEQParams, count);
    case kEffectHiShelf: return Table(kHiShelfParams, count);
    case kEffectLoShelf: return Table(kLoShelfParams, count);
    case kEffectEQ: return Table(kEQParams, count);
    case kEffectCompressor: return Table(kCompressorParams, count);
    default:
        if (count) *count = 0;
        return nullptr;
    }
}

const EffectParamDesc* AudioBus_GetParamDescs(int32_t* count) { return Table(kBusParams, count); }

double ClampParameter(const EffectParamDesc& desc, double x)
{
    double v = x > desc.max ? desc.max : x;
    v = v > desc.min ? v : desc.min;
    if (desc.isInteger) v = std::trunc(v);
    return v;
}

double ClampEffectParameter(int32_t type, int32_t index, double value)
{
    int32_t count = 0;
    const EffectParamDesc* descs = AudioEffect_GetParamDescs(type, &count);
    if (!descs || index < 0 || index >= count) return value;
    return ClampParameter(descs[index], value);
}

// ---- base ------------------------------------------------------------------

AudioEffect::AudioEffect() : m_handle(g_nextHandle.fetch_add(1)) {}

AudioEffect::~AudioEffect() = default;

void AudioEffect::SetBypass(double value)
{
    static constexpr EffectParamDesc kBypass{"bypass", 0, 1, 0, 1};
    // Clamped without truncation: any positive value counts.
    double v = value > kBypass.max ? kBypass.max : value;
    v = v > kBypass.min ? v : kBypass.min;
    m_bypass.store(v != 0.0, std::memory_order_relaxed);
}

int32_t AudioEffect_PeekNextHandle() { return g_nextHandle.load(); }

// ---- smoothing -------------------------------------------------------------

SmoothedValue::SmoothedValue()
{
    // The exponent is the single-precision value of pi/120, widened.
    m_a = std::exp(-static_cast<double>(static_cast<float>(3.14159265358979323846 / 120.0)));
    m_oneMinusA = 1.0 - m_a;
}

void RampedValue::SetBoth(float value)
{
    m_target.store(value, std::memory_order_relaxed);
    m_current.store(value, std::memory_order_relaxed);
    m_step.store(0.0f, std::memory_order_relaxed);
    m_remaining.store(0, std::memory_order_relaxed);
}

void RampedValue::SetTarget(double value)
{
    float target = static_cast<float>(value);
    float current = m_current.load(std::memory_order_relaxed);
    m_target.store(target, std::memory_order_relaxed);
    m_step.store(static_cast<float>(static_cast<double>(target - current) / kLength), std::memory_order_relaxed);
    m_remaining.store(kLength, std::memory_order_relaxed);
}

float RampedValue::Advance()
{
    int32_t remaining = m_remaining.load(std::memory_order_relaxed);
    float current;
    if (remaining > 0) {
        m_remaining.store(remaining - 1, std::memory_order_relaxed);
        current = m_current.load(std::memory_order_relaxed) + m_step.load(std::memory_order_relaxed);
    } else {
        current = m_target.load(std::memory_order_relaxed);
        m_step.store(0.0f, std::memory_order_relaxed);
    }
    m_current.store(current, std::memory_order_relaxed);
    return current;
}

// ---- factory ---------------------------------------------------------------

std::shared_ptr<AudioEffect> CreateAudioEffect(int32_t type, const double* params, const AudioOutputFormat& format)
{
    int32_t count = 0;
    const EffectParamDesc* descs = AudioEffect_GetParamDescs(type, &count);
    if (!descs) return {};
    double defaults[8];
    if (!params) {
        for (int32_t i = 0; i < count; ++i) defaults[i] = descs[i].defaultValue;
        params = defaults;
    }
    switch (type) {
    case kEffectBitcrusher: return std::make_shared<BitcrusherEffect>(params);
    case kEffectDelay: return std::make_shared<DelayEffect>(params, format);
    case kEffectGain: return std::make_shared<GainEffect>(params);
    case kEffectHPF2: return std::make_shared<HPF2Effect>(params, format);
    case kEffectLPF2: return std::make_shared<LPF2Effect>(params, format);
    case kEffectReverb1: return std::make_shared<Reverb1Effect>(params, format);
    case kEffectTremolo: return std::make_shared<TremoloEffect>(params, format);
    case kEffectPeakEQ: return std::make_shared<PeakEQEffect>(params, format);
    case kEffectHiShelf: return std::make_shared<HiShelfEffect>(params, format);
    case kEffectLoShelf: return std::make_shared<LoShelfEffect>(params, format);
    case kEffectEQ: return std::make_shared<EQEffect>(params);
    case kEffectCompressor: return std::make_shared<CompressorEffect>(params, format);
    default: return {};
    }
}
