#include "VQAL/src/AudioEngine.h"

#include "VQAL/src/AudioDebugSignal.h"
#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/BufferQueue/BufferQueue.h"
#include "VQAL/src/SyncGroup.h"

namespace {

std::atomic<AudioEngine*> g_engine{nullptr};

// What a reader without an engine state gets: nothing mixed.
AudioBuffer& EmptySignal()
{
    static AudioBuffer empty;
    return empty;
}

}  // namespace

AudioEngine::AudioEngine()
    : pool(std::make_unique<BufferQueuePool>()),
      decoder(std::make_unique<AudioDecoder>()),
      debugSignal(std::make_unique<AudioDebugSignal>())
{
}

AudioEngine::~AudioEngine()
{
    debugSignal.reset();
    syncGroups.clear();  // a group that still plays is force-stopped first
    decoder.reset();
    pool.reset();
}

std::atomic<AudioEngine*>* AudioEngine_Create()
{
    if (!g_engine.load()) g_engine.store(new AudioEngine);
    return &g_engine;
}

void AudioEngine_Destroy()
{
    AudioEngine* engine = g_engine.exchange(nullptr);
    delete engine;
}

AudioEngine* AudioEngine_Get() { return g_engine.load(); }

uint64_t AudioEngine_GetNumVoices()
{
    AudioEngine* engine = AudioEngine_Get();
    return engine ? engine->numVoices : 0;
}

void AudioEngine_SetNumVoices(uint64_t count)
{
    AudioEngine* engine = AudioEngine_Get();
    if (!engine) return;
    engine->decoder->Clear();
    uint64_t queues = count >= 64 ? count / 2 : count <= 32 ? count : 32;
    engine->pool->Resize(queues);
    engine->decoder->Refill();
    engine->numVoices = count;
}

bool AudioEngine_IsSuspended() { return false; }

AudioDecoder* AudioEngine_GetDecoder()
{
    AudioEngine* engine = AudioEngine_Get();
    return engine ? engine->decoder.get() : nullptr;
}

void AudioEngine_AddDecodeTask(DecodeTask* task)
{
    if (AudioDecoder* decoder = AudioEngine_GetDecoder())
        decoder->AddTask(task);
    else
        delete task;
}

void AudioEngine_PostDecodeMessage(int32_t soundId, const DecodeCommand& command)
{
    if (AudioDecoder* decoder = AudioEngine_GetDecoder()) decoder->PostMessage(soundId, command);
}

BufferQueue* AudioEngine_AcquireBufferQueue()
{
    AudioEngine* engine = AudioEngine_Get();
    return engine ? engine->pool->Acquire() : nullptr;
}

// ---- sync groups -----------------------------------------------------------

int32_t SyncGroup_Create(bool loop)
{
    AudioEngine* engine = AudioEngine_Get();
    if (!engine) return -1;
    auto& groups = engine->syncGroups;
    for (size_t i = 0; i < groups.size(); ++i)
        if (!groups[i]) {
            groups[i] = std::make_unique<SyncGroup>(loop);
            return static_cast<int32_t>(i);
        }
    groups.push_back(std::make_unique<SyncGroup>(loop));
    return static_cast<int32_t>(groups.size() - 1);
}

bool SyncGroup_Free(int32_t index)
{
    AudioEngine* engine = AudioEngine_Get();
    if (!engine || index < 0 || static_cast<size_t>(index) >= engine->syncGroups.size()) return false;
    if (!engine->syncGroups[static_cast<size_t>(index)]) return false;
    engine->syncGroups[static_cast<size_t>(index)].reset();
    return true;
}

SyncGroup* SyncGroup_GetByIndex(int32_t index)
{
    AudioEngine* engine = AudioEngine_Get();
    if (!engine || index < 0 || static_cast<size_t>(index) >= engine->syncGroups.size()) return nullptr;
    return engine->syncGroups[static_cast<size_t>(index)].get();
}

void SyncGroup_UpdateAll()
{
    AudioEngine* engine = AudioEngine_Get();
    if (!engine) return;
    for (auto& group : engine->syncGroups)
        if (group) group->Update();
}

// ---- debug signal ----------------------------------------------------------

void AudioEngine_SetDebugMode(bool on)
{
    if (AudioEngine* engine = AudioEngine_Get()) engine->debugMode.store(on);
}

bool AudioEngine_IsDebugMode()
{
    AudioEngine* engine = AudioEngine_Get();
    return engine && engine->debugMode.load();
}

void AudioEngine_PublishDebugSignal(const AudioBuffer& mixed)
{
    if (AudioEngine* engine = AudioEngine_Get()) engine->debugSignal->Publish(mixed);
}

AudioBuffer& AudioEngine_AcquireDebugSignal()
{
    AudioEngine* engine = AudioEngine_Get();
    return engine ? engine->debugSignal->Acquire() : EmptySignal();
}

void AudioEngine_ReleaseDebugSignal()
{
    if (AudioEngine* engine = AudioEngine_Get()) engine->debugSignal->Release();
}
