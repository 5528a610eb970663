#pragma once
// A source: one voice of the audio core, playing one buffer (static) or a queue
// of buffers (streaming) with its gain, pitch, spatial properties and bus.
#include <cfloat>
#include <cstdint>
#include <unordered_set>

struct BufferObject;
class BufferQueue;
class AudioBus;

class SourceObject {
public:
    BufferObject* queueHead = nullptr;
    BufferObject* queueTail = nullptr;
    BufferQueue* bufferQueue = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    bool notifyBuffers = false;
    uint32_t listenerMask = 1;
    int32_t id = 0;
    int32_t state = 0x1011;
    int32_t pendingState = 0;
    bool restart = false;
    bool nonPositional = false;
    float mixParams[9] = {};
    float mixPitchFactor = 0.0f;
    int64_t requestTime = 0;
    int32_t startFrames = 0;
    float pitch = 1.0f;
    float currentGain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = FLT_MAX;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = 0xD002;
    uint32_t framePosition = 0;
    uint32_t fraction = 0;  // of a frame, in 1/16384
    float dopplerFactor = 1.0f;
    BufferObject* currentBuffer = nullptr;
    int32_t sourceType = 0x1030;
    float samplerPitch = 0.0f;
    AudioBus* bus = nullptr;  // null: the main bus
    SourceObject* syncMaster = nullptr;
    std::unordered_set<SourceObject*> syncFollowers;

    float GetSecondsOffset() const;
    // These run with the context lock held.
    static void StartSyncGroup(SourceObject* master);
    void UnqueueProcessed();
    void ReleaseBufferQueue();
};

// Moves decoded blocks from the source's stream into its queue and starts it
// once it has data (and its sync group is ready). Called by the mix step for
// every source that is neither initial nor stopped, with the context lock held.
void BufferNewData(SourceObject* source);
