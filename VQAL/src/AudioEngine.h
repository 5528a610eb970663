#pragma once
// The engine-wide state beside the context: the voice count, the buffer-queue
// pool, the decoder with its workers, the sync-group table and the debug signal
// with its switch. One instance, made when the audio library starts.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "VQAL/src/AudioBuffer.h"

class AudioDebugSignal;
class AudioDecoder;
class BufferQueue;
class BufferQueuePool;
class DecodeTask;
class SyncGroup;
struct DecodeCommand;

struct AudioEngine {
    uint64_t numVoices = 128;
    std::unique_ptr<BufferQueuePool> pool;
    std::unique_ptr<AudioDecoder> decoder;
    std::vector<std::unique_ptr<SyncGroup>> syncGroups;
    std::unique_ptr<AudioDebugSignal> debugSignal;
    // Written on the main thread, read once per mix pass on the mixing thread.
    std::atomic<bool> debugMode{false};

    AudioEngine();
    ~AudioEngine();
};

// Builds the state when there is none; answers the process-wide pointer's address.
std::atomic<AudioEngine*>* AudioEngine_Create();
// Clears the pointer, then destroys the debug signal, the sync groups, the
// decoder and the pool, in that order.
void AudioEngine_Destroy();
AudioEngine* AudioEngine_Get();

uint64_t AudioEngine_GetNumVoices();
// Only while no sound plays: rebuilds the decoder and sizes the pool for count.
void AudioEngine_SetNumVoices(uint64_t count);
bool AudioEngine_IsSuspended();

AudioDecoder* AudioEngine_GetDecoder();
void AudioEngine_AddDecodeTask(DecodeTask* task);
void AudioEngine_PostDecodeMessage(int32_t soundId, const DecodeCommand& command);
BufferQueue* AudioEngine_AcquireBufferQueue();

// Sync groups by index. Create reuses the first empty slot; Free answers false
// for an index outside the table or an empty slot; GetByIndex gives null there.
int32_t SyncGroup_Create(bool loop);
bool SyncGroup_Free(int32_t index);
SyncGroup* SyncGroup_GetByIndex(int32_t index);
void SyncGroup_UpdateAll();

// While debug mode is on every mixed output block is published for a reader
// on the main thread. Without an engine state there is no debug mode.
void AudioEngine_SetDebugMode(bool on);
bool AudioEngine_IsDebugMode();
void AudioEngine_PublishDebugSignal(const AudioBuffer& mixed);
AudioBuffer& AudioEngine_AcquireDebugSignal();
void AudioEngine_ReleaseDebugSignal();
