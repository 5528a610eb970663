#include "VQAL/src/AudioMixer.h"

#include <algorithm>
#include <atomic>

#include "VQAL/src/AudioVoices.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/ALCdevice.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"

namespace {

std::atomic<AudioMixer*> g_mixer{nullptr};
// Bus handles are never reused while the process runs. The main bus is made
// first and has 0, also when the engine's mixer is made again.
std::atomic<int32_t> g_nextBusHandle{1};
std::atomic<int32_t> g_defaultListenerMask{1};

// Runs body under the engine mixer's lock (or bare when there is no mixer).
template <typename Body>
void UnderMixerLock(Body body)
{
    AudioMixer* mixer = AudioMixer_Get();
    if (!mixer) {
        body();
        return;
    }
    VQALScopedLock lock(mixer->GetLock());
    body();
}

size_t Samples(const AudioBuffer& buffer)
{
    return static_cast<size_t>(buffer.GetChannels()) * static_cast<size_t>(buffer.GetFrames());
}

}  // namespace

// ---- emitters --------------------------------------------------------------

void AudioEmitter_SetDefaultListenerMask(int32_t mask) { g_defaultListenerMask.store(mask); }
int32_t AudioEmitter_GetDefaultListenerMask() { return g_defaultListenerMask.load(); }

void AudioEmitter_Init(AudioEmitter* emitter)
{
    if (!emitter) return;
    emitter->bus = nullptr;
    emitter->Reset();
}

void AudioEmitter::Reset()
{
    for (int i = 0; i < 3; ++i) position[i] = velocity[i] = 0.0f;
    active = false;
    falloffReference = 100.0f;
    falloffMax = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = AudioEmitter_GetDefaultListenerMask();
    noises.clear();
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->RouteEmitterToMain(this);
}

int32_t AudioEmitter::AddNoise(AudioNoise* noise)
{
    for (size_t i = 0; i < noises.size(); ++i) {
        if (!noises[i] || !noises[i]->active) {
            noises[i] = noise;
            return static_cast<int32_t>(i);
        }
    }
    noises.push_back(noise);
    return static_cast<int32_t>(noises.size() - 1);
}

void AudioEmitter::RemoveNoise(AudioNoise* noise)
{
    if (!noise) return;
    for (AudioNoise*& slot : noises) {
        if (slot == noise) {
            slot = nullptr;
            break;
        }
    }
    noise->emitter = nullptr;
}

void AudioEmitter::SetBus(AudioBus* newBus)
{
    bus = newBus;
    for (AudioNoise* noise : noises) {
        if (!noise) continue;
        int32_t sourceId = 0;
        if (!AudioVoices_GetSourceId(noise->voiceIndex, &sourceId)) continue;
        vqalSourcePointer(sourceId, VQAL_BUS, newBus);
    }
}

// ---- buses -----------------------------------------------------------------

AudioBus::AudioBus() : m_handle(g_nextBusHandle.fetch_add(1)) {}

AudioBus::AudioBus(MainTag) : m_handle(0) {}

void AudioBus::SetBypass(bool bypass)
{
    UnderMixerLock([&] { m_bypass.store(bypass, std::memory_order_relaxed); });
}

std::shared_ptr<AudioEffect> AudioBus::GetEffect(int32_t slot) const
{
    if (slot < 0 || slot >= kSlots) return {};
    return m_slots[slot];
}

void AudioBus::SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect)
{
    if (slot < 0 || slot >= kSlots) return;
    std::shared_ptr<AudioEffect> previous;
    UnderMixerLock([&] {
        previous = std::move(m_slots[slot]);
        m_slots[slot] = std::move(effect);
    });
    // The previous effect is released here, outside the lock.
}

void AudioBus::RunEffects(int32_t channels, int32_t frames)
{
    float* samples = m_buffer.GetData();
    if (!samples || Samples(m_buffer) < static_cast<size_t>(channels) * static_cast<size_t>(frames)) return;
    for (const std::shared_ptr<AudioEffect>& effect : m_slots)
        if (effect) effect->Process(samples, channels, frames);
    m_gain.Process(samples, channels, frames);
}

// ---- mixer -----------------------------------------------------------------

AudioMixer::AudioMixer()
{
    m_lock = VQAL_MutexOps().create();
    m_mainBus = new AudioBus(AudioBus::MainTag{});
    m_effects.max_load_factor(1.0f);
    m_effects.rehash(8);
}

AudioMixer::~AudioMixer()
{
    for (AudioBus* bus : m_buses) delete bus;
    m_buses.clear();
    delete m_mainBus;
    m_effects.clear();
    VQAL_MutexOps().destroy(m_lock);
}

int32_t AudioMixer::CreateBus()
{
    VQALScopedLock lock(m_lock);
    auto* bus = new AudioBus;
    m_buses.push_back(bus);
    return bus->GetId();
}

void AudioMixer::DestroyBus(AudioBus* bus)
{
    auto found = std::find(m_buses.begin(), m_buses.end(), bus);
    if (!bus || found == m_buses.end()) return;
    VQALScopedLock lock(m_lock);
    for (AudioEmitter* emitter : bus->m_emitters) emitter->SetBus(m_mainBus);
    // A source routed here by other means than an emitter would keep a pointer
    // to the freed bus; it goes back to the main bus as well.
    if (AudioContext* context = vqalGetCurrentContext()) {
        AudioContextLock contextLock(context);
        for (SourceObject* source : context->sources)
            if (source->bus == bus) source->bus = m_mainBus;
    }
    m_buses.erase(found);
    delete bus;
}

AudioBus* AudioMixer::FindBus(int32_t handle) const
{
    if (m_mainBus && m_mainBus->GetId() == handle) return m_mainBus;
    for (AudioBus* bus : m_buses)
        if (bus->GetId() == handle) return bus;
    return nullptr;
}

int32_t AudioMixer::AddEffect(int32_t type, const double* parameters)
{
    std::shared_ptr<AudioEffect> effect = CreateAudioEffect(type, parameters, AudioMixer_CurrentOutputFormat());
    if (!effect) return -1;
    int32_t handle = effect->GetHandle();
    m_effects[handle] = std::move(effect);
    return handle;
}

void AudioMixer::RemoveEffect(int32_t handle) { m_effects.erase(handle); }

std::shared_ptr<AudioEffect> AudioMixer::FindEffect(int32_t handle) const
{
    auto found = m_effects.find(handle);
    return found == m_effects.end() ? std::shared_ptr<AudioEffect>() : found->second;
}

void AudioMixer::NotifyFormatChange(const AudioOutputFormat& format)
{
    VQALScopedLock lock(m_lock);
    for (auto& [handle, effect] : m_effects)
        if (effect) effect->OnFormatChange(format);
}

void AudioMixer::RouteEmitter(AudioEmitter* emitter, AudioBus* bus)
{
    if (!emitter || !bus || emitter->bus == bus) return;
    VQALScopedLock lock(m_lock);
    if (AudioBus* old = emitter->bus) {
        auto found = std::find(old->m_emitters.begin(), old->m_emitters.end(), emitter);
        if (found != old->m_emitters.end()) old->m_emitters.erase(found);
    }
    if (std::find(bus->m_emitters.begin(), bus->m_emitters.end(), emitter) == bus->m_emitters.end())
        bus->m_emitters.push_back(emitter);
    emitter->SetBus(bus);
}

void AudioMixer::ResizeBuffers(int32_t scratchChannels, int32_t busChannels, int32_t frames)
{
    m_scratch.Resize(scratchChannels, frames);
    m_mainBus->m_buffer.Resize(busChannels, frames);
    for (AudioBus* bus : m_buses) bus->m_buffer.Resize(busChannels, frames);
}

void AudioMixer::MixBuses(float* output, int32_t channels, int32_t frames)
{
    size_t count = static_cast<size_t>(channels) * static_cast<size_t>(frames);
    AudioBuffer& main = m_mainBus->m_buffer;
    if (!output || !main.GetData() || Samples(main) < count) return;
    float* mainData = main.GetData();
    for (AudioBus* bus : m_buses) {
        if (!bus->GetBypass() && !bus->m_emitters.empty()) bus->RunEffects(channels, frames);
        const float* data = bus->m_buffer.GetData();
        if (!data || Samples(bus->m_buffer) < count) continue;
        for (size_t i = 0; i < count; ++i) mainData[i] += data[i];
    }
    if (!m_mainBus->GetBypass()) m_mainBus->RunEffects(channels, frames);
    for (size_t i = 0; i < count; ++i) output[i] += mainData[i];
}

// ---- the engine's mixer ----------------------------------------------------

AudioMixer* AudioMixer_Create()
{
    AudioMixer* mixer = g_mixer.load();
    if (mixer) return mixer;
    mixer = new AudioMixer;
    g_mixer.store(mixer);
    return mixer;
}

AudioMixer* AudioMixer_Get() { return g_mixer.load(); }

void AudioMixer_Destroy()
{
    AudioMixer* mixer = g_mixer.exchange(nullptr);
    delete mixer;
}

AudioOutputFormat AudioMixer_CurrentOutputFormat()
{
    AudioOutputFormat format;
    AudioContext* context = vqalGetCurrentContext();
    if (context && context->GetDevice()) {
        format.frequency = static_cast<int32_t>(context->GetDevice()->frequency);
        format.channels = context->GetDevice()->channelCount;
    }
    return format;
}
