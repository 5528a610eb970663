#pragma once
// Tremolo: each channel's amplitude follows a low-frequency oscillator. The
// oscillators read five wave tables shared by the whole engine, built by the
// first oscillator ever made and freed when the program ends.
#include <atomic>
#include <cstdint>

#include "VQAL/src/Effects/AudioEffect.h"

class LFO {
public:
    static constexpr int32_t kTableSize = 512;
    static constexpr int32_t kShapes = 5;

    // Sets the starting fields and builds the wave tables still missing
    // (stopping at the first that cannot be allocated; a later Init retries).
    void Init();
    // The current value (1 when the shape's table is missing, the phase then
    // standing still) and the phase moved on by one frame.
    double Tick();
    void SetFrequency(double hertz);
    void SetSampleRate(int32_t rate);
    void SetPhase(double phase, bool addOffset);
    void SetOffset(double offset);
    void SetShape(int32_t shape);
    double GetPhase() const { return m_phase.load(std::memory_order_relaxed); }
    int32_t GetShape() const { return m_shape.load(std::memory_order_relaxed); }
    double GetFrequency() const { return m_frequency.load(std::memory_order_relaxed); }
    double GetIncrement() const { return m_increment.load(std::memory_order_relaxed); }

private:
    void UpdateIncrement();

    std::atomic<int32_t> m_sampleRate{48000};
    std::atomic<int32_t> m_shape{0};
    std::atomic<double> m_frequency{1.0};
    // Moved by the mixing thread, shifted by offset changes on the main thread.
    std::atomic<double> m_phase{0.0};
    std::atomic<double> m_increment{0.0};
    double m_offset = 0.0;
};

// The table of a shape, or null while it is not built.
const double* LFO_WaveTable(int32_t shape);
// Frees the tables (they are rebuilt by the next LFO::Init). Runs at exit.
void LFO_ReleaseWaveTables();

class TremoloEffect : public AudioEffect {
public:
    TremoloEffect(const double* params, const AudioOutputFormat& format);

    // Re-rates the oscillators and brings them back in step with the first.
    void OnFormatChange(const AudioOutputFormat& format) override;
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParameter(int32_t index, double value) override;

    const LFO& GetOscillator(int32_t channel) const { return m_oscillators[channel]; }

private:
    void SetRate(double value);
    // Shifts the odd channels' oscillators; the even ones keep offset 0.
    void SetOffset(double value);
    void SetShape(double value);

    SmoothedValue m_intensity;
    LFO m_oscillators[8];
};
