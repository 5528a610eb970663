#pragma once
// The effect framework: the base every effect derives from, the output format
// handed to effects, parameter descriptors and clamping, the two kinds of
// parameter smoothing, and the factory that makes an effect from a type code.
//
// Threads: effects are made, changed and destroyed on the main thread and
// processed on the mixing thread while parameters may change; every value the
// mixing thread reads is a single atomic word (relaxed order is enough, and a
// group of derived values may be seen half old, half new for one frame).
#include <atomic>
#include <cstdint>
#include <memory>

struct AudioOutputFormat {
    int32_t frequency = 0;
    int32_t channels = 0;
};

// Objects that depend on the output format.
class DeviceDependent {
public:
    virtual void OnFormatChange(const AudioOutputFormat& format) = 0;

protected:
    ~DeviceDependent() = default;
};

struct EffectParamDesc {
    const char* name;
    double min;
    double max;  // the largest finite double stands for no upper limit
    double defaultValue;
    int32_t isInteger;
};

constexpr double kNoUpperLimit = 1.7976931348623157e308;

// Effect type codes.
enum : int32_t {
    kEffectBitcrusher = 0,
    kEffectDelay = 1,
    kEffectGain = 2,
    kEffectHPF2 = 3,
    kEffectLPF2 = 4,
    kEffectReverb1 = 5,
    kEffectTremolo = 6,
    kEffectPeakEQ = 7,
    kEffectHiShelf = 8,
    kEffectLoShelf = 9,
    kEffectEQ = 10,
    kEffectCompressor = 11,
};

// The parameter descriptors of a type, in index order; null (and count 0) for a
// type with no effect class.
const EffectParamDesc* AudioEffect_GetParamDescs(int32_t type, int32_t* count);
// The parameters of a bus: bypass and gain.
const EffectParamDesc* AudioBus_GetParamDescs(int32_t* count);

// x clamped to the descriptor's range (NaN gives min); integers truncated.
double ClampParameter(const EffectParamDesc& desc, double x);
// The value clamped to the range of parameter index of an effect type.
double ClampEffectParameter(int32_t type, int32_t index, double value);

class AudioEffect : public DeviceDependent {
public:
    AudioEffect();
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // samples: one block of interleaved floats, processed in place.
    virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
    // Index 0 is bypass; indices the type does not have are ignored.
    virtual void SetParameter(int32_t index, double value) = 0;

    int32_t GetHandle() const { return m_handle; }
    // Any positive value turns bypass on; 0, negative values and NaN turn it off.
    void SetBypass(double value);
    bool GetBypass() const { return m_bypass.load(std::memory_order_relaxed); }

protected:
    std::atomic<bool> m_bypass{false};

private:
    int32_t m_handle;
};

// Handles come from one counter for the life of the process.
int32_t AudioEffect_PeekNextHandle();

// A value that moves towards its target by a fixed share once per frame
// (double precision).
class SmoothedValue {
public:
    SmoothedValue();
    void SetTarget(double target) { m_target.store(target, std::memory_order_relaxed); }
    void SetBoth(double value)
    {
        m_target.store(value, std::memory_order_relaxed);
        m_current.store(value, std::memory_order_relaxed);
    }
    double Target() const { return m_target.load(std::memory_order_relaxed); }
    double Current() const { return m_current.load(std::memory_order_relaxed); }
    // Once per frame, before the frame: moves current and returns it.
    double Advance()
    {
        double next = m_oneMinusA * m_target.load(std::memory_order_relaxed) +
                      m_a * m_current.load(std::memory_order_relaxed);
        m_current.store(next, std::memory_order_relaxed);
        return next;
    }

private:
    std::atomic<double> m_target{0.0};
    double m_oneMinusA;
    double m_a;
    std::atomic<double> m_current{0.0};
};

// A value that glides linearly to its target over 720 frames (single precision).
class RampedValue {
public:
    static constexpr int32_t kLength = 720;

    void SetBoth(float value);
    // Starts a glide from the current value.
    void SetTarget(double value);
    // Once per frame, before use: moves current and returns it.
    float Advance();
    float Current() const { return m_current.load(std::memory_order_relaxed); }

private:
    std::atomic<float> m_target{0.0f};
    std::atomic<float> m_current{0.0f};
    std::atomic<float> m_step{0.0f};
    std::atomic<int32_t> m_remaining{0};
};

// A new effect of the type, prepared for the format, from exactly as many
// initial values as the type has parameters (null params: the defaults); an
// empty reference for a type without an effect class, using up no handle.
std::shared_ptr<AudioEffect> CreateAudioEffect(int32_t type, const double* params, const AudioOutputFormat& format);
