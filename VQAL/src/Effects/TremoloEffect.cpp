#include "VQAL/src/Effects/TremoloEffect.h"

#include <cmath>
#include <cstdlib>

#include "VQAL/src/VQALOps.h"

namespace {

// Built on the main thread before any mixing thread can see an oscillator;
// only read afterwards.
double* g_tables[LFO::kShapes] = {};
bool g_tablesBuilt = false;
bool g_releaseAtExit = false;

double Wave(int32_t shape, double x)
{
    switch (shape) {
    case 0: return 1.0 - x;
    case 1: return x;
    case 2: return (std::sin(6.283185307179586 * x - 1.5707963267948966) + 1.0) * 0.5;
    case 3: return x < 0.5 ? 0.0 : 1.0;
    default: return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
    }
}

void BuildTables()
{
    if (g_tablesBuilt) return;
    if (!g_releaseAtExit) {
        g_releaseAtExit = true;
        std::atexit(LFO_ReleaseWaveTables);
    }
    for (int32_t shape = 0; shape < LFO::kShapes; ++shape) {
        if (g_tables[shape]) continue;
        auto* table = static_cast<double*>(VQAL_Allocate(LFO::kTableSize * sizeof(double)));
        if (!table) return;  // the flag stays clear: the next Init tries again
        for (int32_t i = 0; i < LFO::kTableSize; ++i) table[i] = Wave(shape, i * 0.001953125);
        g_tables[shape] = table;
    }
    g_tablesBuilt = true;
}

}  // namespace

const double* LFO_WaveTable(int32_t shape) { return shape >= 0 && shape < LFO::kShapes ? g_tables[shape] : nullptr; }

void LFO_ReleaseWaveTables()
{
    for (double*& table : g_tables) {
        VQAL_Free(table);
        table = nullptr;
    }
    g_tablesBuilt = false;
}

// ---- oscillator ------------------------------------------------------------

void LFO::Init()
{
    m_sampleRate.store(48000, std::memory_order_relaxed);
    m_shape.store(0, std::memory_order_relaxed);
    m_frequency.store(1.0, std::memory_order_relaxed);
    m_phase.store(0.0, std::memory_order_relaxed);
    m_increment.store(0.0, std::memory_order_relaxed);
    m_offset = 0.0;
    BuildTables();
}

double LFO::Tick()
{
    const double* table = LFO_WaveTable(m_shape.load(std::memory_order_relaxed));
    if (!table) return 1.0;
    double phase = m_phase.load(std::memory_order_relaxed);
    double p = phase * kTableSize;
    int32_t i = static_cast<int32_t>(p);
    double f = p - i;
    double s0 = table[i >= kTableSize ? i - kTableSize : i];
    double s1 = table[i + 1 >= kTableSize ? i + 1 - kTableSize : i + 1];
    phase += m_increment.load(std::memory_order_relaxed);
    while (phase >= 1.0) phase -= 1.0;
    m_phase.store(phase, std::memory_order_relaxed);
    return s0 + (s1 - s0) * f;
}

void LFO::UpdateIncrement()
{
    // No sample rate (no output device): the oscillator stands still instead
    // of stepping by an infinite increment, which would never wrap.
    int32_t rate = m_sampleRate.load(std::memory_order_relaxed);
    m_increment.store(rate > 0 ? m_frequency.load(std::memory_order_relaxed) / rate : 0.0,
                      std::memory_order_relaxed);
}

void LFO::SetFrequency(double hertz)
{
    double x = hertz > 20.0 ? 20.0 : hertz;
    m_frequency.store(x > 0.0 ? x : 0.0, std::memory_order_relaxed);
    UpdateIncrement();
}

void LFO::SetSampleRate(int32_t rate)
{
    m_sampleRate.store(rate, std::memory_order_relaxed);
    UpdateIncrement();
}

void LFO::SetPhase(double phase, bool addOffset)
{
    if (addOffset) phase += m_offset;
    double fraction = std::fmod(phase, 1.0);
    if (fraction < 0.0) fraction += 1.0;
    m_phase.store(fraction, std::memory_order_relaxed);
}

void LFO::SetOffset(double offset)
{
    double phase = m_phase.load(std::memory_order_relaxed) + (offset - m_offset);
    m_offset = offset;
    while (phase >= 1.0) phase -= 1.0;
    while (phase < 0.0) phase += 1.0;
    m_phase.store(phase, std::memory_order_relaxed);
}

void LFO::SetShape(int32_t shape) { m_shape.store(shape < 0 ? 0 : shape > 4 ? 4 : shape, std::memory_order_relaxed); }

// ---- tremolo ---------------------------------------------------------------

TremoloEffect::TremoloEffect(const double* params, const AudioOutputFormat& format)
{
    for (LFO& oscillator : m_oscillators) oscillator.Init();
    OnFormatChange(format);
    SetBypass(params[0]);
    SetRate(params[1]);
    SetOffset(params[3]);
    SetShape(params[4]);
    m_intensity.SetBoth(ClampEffectParameter(kEffectTremolo, 2, params[2]));
}

void TremoloEffect::OnFormatChange(const AudioOutputFormat& format)
{
    for (LFO& oscillator : m_oscillators) oscillator.SetSampleRate(format.frequency);
    double phase = m_oscillators[0].GetPhase();
    for (LFO& oscillator : m_oscillators) oscillator.SetPhase(phase, true);
}

void TremoloEffect::SetRate(double value)
{
    double rate = ClampEffectParameter(kEffectTremolo, 1, value);
    for (LFO& oscillator : m_oscillators) oscillator.SetFrequency(rate);
}

void TremoloEffect::SetOffset(double value)
{
    double offset = ClampEffectParameter(kEffectTremolo, 3, value);
    for (int32_t c = 1; c < 8; c += 2) m_oscillators[c].SetOffset(offset);
}

void TremoloEffect::SetShape(double value)
{
    // Truncated, not clamped by the descriptor: the oscillator clamps.
    double whole = std::trunc(value);
    int32_t shape = whole > 4.0 ? 4 : whole > 0.0 ? static_cast<int32_t>(whole) : 0;
    for (LFO& oscillator : m_oscillators) oscillator.SetShape(shape);
}

void TremoloEffect::SetParameter(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: SetRate(value); break;
    case 2: m_intensity.SetTarget(ClampEffectParameter(kEffectTremolo, 2, value)); break;
    case 3: SetOffset(value); break;
    case 4: SetShape(value); break;
    default: break;
    }
}

void TremoloEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    int32_t n = channels < 8 ? channels : 8;
    if (n <= 0) return;
    for (int32_t f = 0; f < frames; ++f) {
        const bool bypass = GetBypass();
        double intensity = m_intensity.Advance();
        float* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(n);
        for (int32_t c = 0; c < n; ++c) {
            double m = m_oscillators[c].Tick();
            if (bypass) continue;
            double x = frame[c];
            frame[c] = static_cast<float>(static_cast<float>((1.0 - intensity) * x) + x * m * intensity);
        }
    }
}
