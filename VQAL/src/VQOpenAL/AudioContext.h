#pragma once
// The audio core's context: every source, buffer and listener value lives here,
// guarded by the (re-entrant) context lock. Also the engine-wide last error and
// the two time stamps the mix step and the source states share.
#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VQAL/src/VQOpenAL/BufferObject.h"
#include "VQAL/src/VQOpenAL/SourceObject.h"
#include "VQAL/src/VQOpenAL/vqal.h"

class AudioContext {
public:
    ALCdevice_struct* device = nullptr;
    int32_t distanceModel = 0;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    std::atomic<uint32_t> currentListenerMask{1};
    void* lock = nullptr;
    std::vector<SourceObject*> sources;
    int32_t nextSourceId = 1;
    std::vector<SourceObject*> freeSources;
    std::unordered_set<SourceObject*> activeSources;
    std::vector<int32_t> stoppedSourceIds;
    std::unordered_map<int32_t, std::deque<int32_t>> processedBuffers;
    BufferObject* buffersHead = nullptr;
    BufferObject* buffersTail = nullptr;
    int32_t nextBufferId = 1;

    ALCdevice_struct* GetDevice() const { return device; }
    void SetDevice(ALCdevice_struct* newDevice) { device = newDevice; }
    // Stores mask in the current context; nothing without one. Takes no lock.
    static void SetListenerMask(uint32_t mask);

    // Lookups; the lock must be held. Id 0 never names a buffer.
    SourceObject* FindSource(int32_t id) const;
    BufferObject* FindBuffer(int32_t id) const;

    // The reset of a source that stops; lock held.
    void StopSource(SourceObject* source);
};

// Holds the context lock for a scope.
class AudioContextLock {
public:
    explicit AudioContextLock(AudioContext* context);
    ~AudioContextLock();
    AudioContextLock(const AudioContextLock&) = delete;
    AudioContextLock& operator=(const AudioContextLock&) = delete;

private:
    AudioContext* m_context;
};

// Stores code as the last error (replacing one not yet read).
void AudioCore_SetError(uint32_t code);

// Nanosecond time stamps of the steady clock (0 = not yet set).
int64_t AudioCore_GetLastMixTime();
void AudioCore_SetLastMixTime(int64_t nanoseconds);
int64_t AudioCore_GetRequestTime();
void AudioCore_SetRequestTime(int64_t nanoseconds);

// The body of the thread that loads an audio group: prepares the group's sounds,
// then sets the group's load-finished flag. The caller keeps the request alive
// until the flag is set.
struct AudioGroupLoadRequest {
    void (*prepareSounds)(void* group);
    void* group;
    std::atomic<int32_t>* loadFinished;
};
int AudioGroupLoaderThread(void* request);
