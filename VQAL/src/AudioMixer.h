#pragma once
// The bus graph: a main bus, the buses scripts create, and the effect table by
// handle. Every playing source mixes into one bus; after the sources, each
// created bus runs its effects and gain and is summed into the main bus, which
// runs its own and is summed into the output block. Emitters are the positional
// sound sources scripts place; each is routed to exactly one bus.
//
// Lock order: the mixer lock, then the context lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VQAL/src/AudioBuffer.h"
#include "VQAL/src/Effects/AudioEffect.h"
#include "VQAL/src/Effects/LevelEffects.h"

class AudioBus;
struct AudioNoise;

class AudioEmitter {
public:
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<AudioNoise*> noises;  // slot index = the sound's place on the emitter
    AudioBus* bus = nullptr;

    // Stores the noise in the first empty slot or one holding an inactive sound,
    // else a new slot; returns the slot index.
    int32_t AddNoise(AudioNoise* noise);
    // Empties the noise's slot and clears the noise's emitter link.
    void RemoveNoise(AudioNoise* noise);
    AudioBus* GetBus() const { return bus; }
    // Sets the bus and moves the source of every sound on the emitter onto it.
    void SetBus(AudioBus* newBus);
    // Defaults for a reused entry; routed back to the main bus.
    void Reset();
};

// Defaults, empty noise list, routed to the main bus.
void AudioEmitter_Init(AudioEmitter* emitter);

// The process-wide default listener mask new emitters take (1 at start-up).
void AudioEmitter_SetDefaultListenerMask(int32_t mask);
int32_t AudioEmitter_GetDefaultListenerMask();

class AudioBus {
public:
    static constexpr int32_t kSlots = 8;

    AudioBus();
    AudioBus(const AudioBus&) = delete;
    AudioBus& operator=(const AudioBus&) = delete;

    int32_t GetId() const { return m_handle; }
    bool GetBypass() const { return m_bypass.load(std::memory_order_relaxed); }
    // Written under the mixer lock.
    void SetBypass(bool bypass);
    float GetGain() const { return m_gain.GetGain(); }
    void SetGain(float gain) { m_gain.SetGain(gain); }
    std::shared_ptr<AudioEffect> GetEffect(int32_t slot) const;
    // Stores the effect in the slot under the mixer lock (empty clears it); a
    // slot outside 0..7 only drops the passed reference.
    void SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect);
    const std::vector<AudioEmitter*>& GetEmitters() const { return m_emitters; }
    AudioBuffer& GetBuffer() { return m_buffer; }

    // Runs the slots in order, then the gain, over the block.
    void RunEffects(int32_t channels, int32_t frames);

private:
    friend class AudioMixer;
    struct MainTag {};
    explicit AudioBus(MainTag);

    int32_t m_handle;
    std::atomic<bool> m_bypass{false};
    GainEffect m_gain;
    std::shared_ptr<AudioEffect> m_slots[kSlots];
    AudioBuffer m_buffer;
    std::vector<AudioEmitter*> m_emitters;
};

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int32_t CreateBus();
    // The audio interface refuses the main bus before calling.
    void DestroyBus(AudioBus* bus);
    AudioBus* FindBus(int32_t handle) const;
    AudioBus* GetMainBus() const { return m_mainBus; }
    AudioBuffer& GetScratchBuffer() { return m_scratch; }
    const std::vector<AudioBus*>& GetBuses() const { return m_buses; }

    // Main thread only, no lock.
    int32_t AddEffect(int32_t type, const double* parameters);
    void RemoveEffect(int32_t handle);
    std::shared_ptr<AudioEffect> FindEffect(int32_t handle) const;
    // Tells every effect of the table about a new output format.
    void NotifyFormatChange(const AudioOutputFormat& format);

    void RouteEmitter(AudioEmitter* emitter, AudioBus* bus);
    void RouteEmitterToMain(AudioEmitter* emitter) { RouteEmitter(emitter, m_mainBus); }

    // Mixing thread, mixer lock held by the caller.
    void ResizeBuffers(int32_t scratchChannels, int32_t busChannels, int32_t frames);
    void MixBuses(float* output, int32_t channels, int32_t frames);

    void* GetLock() const { return m_lock; }

private:
    void* m_lock = nullptr;
    AudioBus* m_mainBus = nullptr;
    std::vector<AudioBus*> m_buses;
    AudioBuffer m_scratch;
    std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> m_effects;
};

// The engine's one mixer: made when there is none, destroyed at shut-down.
AudioMixer* AudioMixer_Create();
AudioMixer* AudioMixer_Get();
void AudioMixer_Destroy();

// The output format of the current context's device (zeros without one).
AudioOutputFormat AudioMixer_CurrentOutputFormat();
