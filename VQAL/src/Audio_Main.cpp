#include "VQAL/src/Audio_Main.h"

#include <memory>
#include <vector>

#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/AudioMixer.h"
#include "VQAL/src/AudioVoices.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

// Least form: every table is a plain array of records the caller keeps alive.
template <typename T>
struct Table {
    std::vector<T*> slots;
    T* Get(int64_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < slots.size() ? slots[static_cast<size_t>(index)] : nullptr;
    }
    void Set(int64_t index, T* item)
    {
        if (index < 0) return;
        if (static_cast<size_t>(index) >= slots.size()) slots.resize(static_cast<size_t>(index) + 1, nullptr);
        slots[static_cast<size_t>(index)] = item;
    }
};

Table<AudioAsset> g_assets[4];  // sound assets, buffer sounds, audio queues, streams
Table<AudioGroup> g_groups;
Table<AudioEmitter> g_emitters;
int32_t g_falloffModel = 0;
int32_t g_nextNoiseId = 400001;

std::vector<int32_t> g_voiceSources;
std::vector<std::unique_ptr<AudioNoise>> g_noises;

int TableOf(int32_t soundId)
{
    int kind = soundId / 100000;
    return kind >= 1 && kind <= 3 ? kind : 0;
}

}  // namespace

AudioAsset* GetAudioAsset(int32_t soundId)
{
    if (soundId < 0) return nullptr;
    return g_assets[TableOf(soundId)].Get(soundId % 100000);
}

void Audio_SetSoundAsset(int32_t soundId, AudioAsset* asset)
{
    if (soundId < 0) return;
    g_assets[TableOf(soundId)].Set(soundId % 100000, asset);
}

bool Audio_IsQueueSoundId(int32_t soundId) { return soundId >= 200000 && soundId <= 299999; }

AudioGroup* AudioGroup_Find(int32_t group) { return g_groups.Get(group); }

float AudioGroup_GetGain(AudioGroup* group) { return group ? GainFader_Get(&group->gain) : 1.0f; }

bool AudioGroup_IsLoaded(int32_t group)
{
    if (group == 0) return true;
    AudioGroup* found = AudioGroup_Find(group);
    return found && found->state == 2;
}

void Audio_SetGroup(int32_t index, AudioGroup* group) { g_groups.Set(index, group); }

AudioEmitter* Audio_GetEmitter(int32_t index) { return g_emitters.Get(index); }

AudioEmitter* Audio_FindEmitter(int32_t index)
{
    AudioEmitter* emitter = g_emitters.Get(index);
    return emitter && emitter->active ? emitter : nullptr;
}

void Audio_SetEmitter(int32_t index, AudioEmitter* emitter) { g_emitters.Set(index, emitter); }

int32_t Audio_GetFalloffModelCode()
{
    if (g_falloffModel == 0) return 0;
    if (g_falloffModel >= 1 && g_falloffModel <= 8) return 0xD000 + g_falloffModel;
    VQAL_Log(2, "Audio falloff is an unknown model\n");
    return -1;
}

void Audio_SetFalloffModel(int32_t model) { g_falloffModel = model; }

void Audio_CreateVoices(int32_t count)
{
    Audio_DestroyVoices();
    if (count <= 0) return;
    g_voiceSources.assign(static_cast<size_t>(count), 0);
    vqalGenSources(count, g_voiceSources.data());
    for (int32_t i = 0; i < count; ++i) {
        g_noises.push_back(std::make_unique<AudioNoise>());
        AudioNoise_Init(g_noises.back().get());
    }
    AudioVoices_SetTable(g_voiceSources.data(), count);
}

void Audio_DestroyVoices()
{
    AudioVoices_SetTable(nullptr, 0);
    if (!g_voiceSources.empty()) vqalDeleteSources(static_cast<int32_t>(g_voiceSources.size()), g_voiceSources.data());
    for (auto& noise : g_noises) noise->CancelFades();
    g_voiceSources.clear();
    g_noises.clear();
}

int32_t Audio_GetVoiceCount() { return static_cast<int32_t>(g_noises.size()); }

AudioNoise* Audio_GetNoise(int32_t voiceIndex)
{
    return voiceIndex >= 0 && static_cast<size_t>(voiceIndex) < g_noises.size()
               ? g_noises[static_cast<size_t>(voiceIndex)].get()
               : nullptr;
}

int32_t AudioNoise_GetSource(const AudioNoise* noise)
{
    int32_t source = 0;
    if (!noise || !AudioVoices_GetSourceId(noise->voiceIndex, &source)) return 0;
    return source;
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t, float)
{
    for (size_t i = 0; i < g_noises.size(); ++i) {
        AudioNoise* noise = g_noises[i].get();
        if (noise->active) continue;
        noise->voiceIndex = static_cast<int32_t>(i);
        return noise;
    }
    return nullptr;
}

void AudioNoise_Release(AudioNoise* noise)
{
    if (!noise) return;
    noise->active = false;
    noise->stopping = false;
    if (noise->emitter) {
        noise->emitter->RemoveNoise(noise);
        noise->emitter = nullptr;
    }
}

int32_t Audio_NextNoiseId() { return g_nextNoiseId++; }
void Audio_ResetNoiseIds() { g_nextNoiseId = 400001; }

// ---- the tick's decode step ------------------------------------------------

namespace {

void HandleFailedDecodingTask(const DecodeTask& task)
{
    VQAL_Log(2, "Error: %s", task.GetErrorText().c_str());
    for (auto& owned : g_noises) {
        AudioNoise* noise = owned.get();
        if (!noise->active || noise->stopping || noise->noiseId != task.GetSoundId()) continue;
        if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->MarkStopped(noise->voiceIndex);
        vqalSourceStop(AudioNoise_GetSource(noise));
        CheckALError("Stopping source", "VQAL/src/Audio_Main", "HandleFailedDecodingTask", __LINE__);
        AudioNoise_Release(noise);
        break;
    }
}

}  // namespace

void Audio_HandleFinishedDecodeTasks()
{
    AudioDecoder* decoder = AudioEngine_GetDecoder();
    if (!decoder) return;
    std::vector<DecodeTask*> finished;
    decoder->CollectFinished(finished);
    for (DecodeTask* task : finished)
        if (task->GetState() == DecodeTask::kFailed) HandleFailedDecodingTask(*task);
    for (DecodeTask* task : finished) delete task;
}
