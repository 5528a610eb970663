#include "VQAL/src/VQOpenAL/SourceObject.h"

#include <cmath>

#include "VQAL/src/BufferQueue/BufferQueue.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"

namespace {

// Truncation of a property for the integer getter; values beyond int32 saturate
// (the default maximum distance is the largest float) and NaN reads as 0.
int32_t TruncateToInt(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Frame index for an offset: the smaller of length and the truncated value.
uint32_t OffsetFrames(float frames, uint32_t length)
{
    if (!(frames < static_cast<float>(length))) return length;
    return static_cast<uint32_t>(frames);
}

bool InRange(float value, float low, float high) { return value >= low && value <= high; }

bool PlayingOrPaused(const SourceObject* source)
{
    return source->state == VQAL_PLAYING || source->state == VQAL_PAUSED;
}

}  // namespace

float SourceObject::GetSecondsOffset() const
{
    if (!currentBuffer || state == VQAL_INITIAL || state == VQAL_STOPPED || state == VQAL_STOPPING) return 0.0f;
    if (currentBuffer->rate == 0) return 0.0f;
    float rate = static_cast<float>(currentBuffer->rate);
    if (sourceType != VQAL_STATIC && currentBuffer->markers && !currentBuffer->markers->empty()) {
        const DataMarker* chosen = &currentBuffer->markers->front();
        for (const DataMarker& marker : *currentBuffer->markers)
            if (marker.frame <= framePosition) chosen = &marker;
        // A first marker beyond the position (never written by the fillers) reads as it.
        if (chosen->frame > framePosition) return static_cast<float>(chosen->streamPosition) / rate;
        return static_cast<float>(chosen->streamPosition + framePosition - chosen->frame) / rate;
    }
    return static_cast<float>(framePosition) / rate;
}

// ---- creation and deletion -------------------------------------------------

void vqalGenSources(int32_t n, int32_t* ids)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || n <= 0 || !ids) return;
    AudioContextLock lock(context);
    for (int32_t i = 0; i < n; ++i) {
        SourceObject* source;
        if (!context->freeSources.empty()) {
            // A pooled record comes back as it was deleted, id and all.
            source = context->freeSources.back();
            context->freeSources.pop_back();
        } else {
            source = new SourceObject;
            source->id = context->nextSourceId++;
        }
        context->sources.push_back(source);
        ids[i] = source->id;
    }
}

void vqalDeleteSources(int32_t n, const int32_t* ids)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || n <= 0 || !ids) return;
    AudioContextLock lock(context);
    std::vector<SourceObject*> kept;
    kept.reserve(context->sources.size());
    for (SourceObject* source : context->sources) {
        bool listed = false;
        for (int32_t i = 0; i < n && !listed; ++i) listed = ids[i] == source->id;
        if (listed)
            context->freeSources.push_back(source);
        else
            kept.push_back(source);
    }
    context->sources.swap(kept);
}

// ---- setters ---------------------------------------------------------------

void vqalSourcef(int32_t id, int32_t code, float value)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) return;
    float* target = nullptr;
    bool valid = false;
    switch (code) {
    case VQAL_CONE_INNER_ANGLE: target = &source->coneInnerAngle; valid = InRange(value, 0, 360); break;
    case VQAL_CONE_OUTER_ANGLE: target = &source->coneOuterAngle; valid = InRange(value, 0, 360); break;
    case VQAL_PITCH: target = &source->pitch; valid = value >= 0; break;
    case VQAL_GAIN:
        // A fade-out in progress cannot be undone.
        if (value >= 0 && source->state == VQAL_STOPPING) return;
        target = &source->targetGain;
        valid = value >= 0;
        break;
    case VQAL_MIN_GAIN: target = &source->minGain; valid = InRange(value, 0, 1); break;
    case VQAL_MAX_GAIN: target = &source->maxGain; valid = InRange(value, 0, 1); break;
    case VQAL_REFERENCE_DISTANCE: target = &source->referenceDistance; valid = value >= 0; break;
    case VQAL_ROLLOFF_FACTOR: target = &source->rolloffFactor; valid = value >= 0; break;
    case VQAL_CONE_OUTER_GAIN: target = &source->coneOuterGain; valid = InRange(value, 0, 1); break;
    case VQAL_MAX_DISTANCE: target = &source->maxDistance; valid = value >= 0; break;
    case VQAL_DOPPLER_FACTOR: target = &source->dopplerFactor; valid = InRange(value, 0, 1); break;
    case VQAL_SEC_OFFSET:
        if (!(value >= 0)) break;
        if (BufferObject* buffer = source->currentBuffer)
            source->framePosition = OffsetFrames(static_cast<float>(buffer->rate) * value, buffer->length);
        return;
    case VQAL_SAMPLE_OFFSET:
        if (!(value >= 0)) break;
        if (BufferObject* buffer = source->currentBuffer) source->framePosition = OffsetFrames(value, buffer->length);
        return;
    case VQAL_BYTE_OFFSET:
        if (value >= 0) return;
        break;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
    if (!valid || !target) {
        AudioCore_SetError(VQAL_INVALID_VALUE);
        return;
    }
    *target = value;
}

void vqalSourcei(int32_t id, int32_t code, int32_t value)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) return;
    switch (code) {
    case VQAL_SOURCE_RELATIVE:
    case VQAL_LOOPING:
    case VQAL_NOTIFY_BUFFERS:
        if (value != 0 && value != 1) break;
        (code == VQAL_SOURCE_RELATIVE ? source->relative
                                      : code == VQAL_LOOPING ? source->looping : source->notifyBuffers) = value == 1;
        return;
    case VQAL_BUFFER:
        if (source->state != VQAL_INITIAL && source->state != VQAL_STOPPED) break;
        source->currentBuffer = value != 0 ? context->FindBuffer(value) : nullptr;
        if (!source->currentBuffer) source->buffersProcessed = 0;
        source->framePosition = 0;
        return;
    case VQAL_SOURCE_TYPE:
        if (value != VQAL_STATIC && value != VQAL_STREAMING && value != VQAL_UNDETERMINED) break;
        source->sourceType = value;
        return;
    case VQAL_SYNC_MASTER: {
        SourceObject* master = context->FindSource(value);
        if (!master) break;
        if (source->syncMaster) source->syncMaster->syncFollowers.erase(source);
        if (master == source) {
            source->syncMaster = nullptr;
        } else {
            source->syncMaster = master;
            master->syncFollowers.insert(source);
        }
        return;
    }
    case VQAL_DISTANCE_MODEL: source->distanceModel = value; return;
    case VQAL_NON_POSITIONAL: source->nonPositional = value != 0; return;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
    AudioCore_SetError(VQAL_INVALID_VALUE);
}

void vqalSource3f(int32_t id, int32_t code, float x, float y, float z)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) return;
    float* target;
    switch (code) {
    case VQAL_POSITION: target = source->position; break;
    case VQAL_DIRECTION: target = source->direction; break;
    case VQAL_VELOCITY: target = source->velocity; break;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void vqalSourcePointer(int32_t id, int32_t code, void* pointer)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) {
        AudioCore_SetError(VQAL_INVALID_NAME);
        return;
    }
    switch (code) {
    case VQAL_BUS: source->bus = static_cast<AudioBus*>(pointer); return;
    case VQAL_BUFFER_QUEUE: {
        auto* queue = static_cast<BufferQueue*>(pointer);
        if (queue) queue->AddRef();
        // A source holds one stream at a time; a reference it still held is
        // given back rather than keeping that queue from its pool for good.
        source->ReleaseBufferQueue();
        source->bufferQueue = queue;
        return;
    }
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
}

void vqalSourceListenerMask(int32_t id, uint32_t mask)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (SourceObject* source = context->FindSource(id)) source->listenerMask = mask;
}

void vqalSourceLoopPoint(int32_t id, int32_t code, double seconds)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) return;
    if (code != VQAL_LOOP_START && code != VQAL_LOOP_END) {
        AudioCore_SetError(VQAL_INVALID_ENUM);
        return;
    }
    BufferObject* buffer = source->currentBuffer;
    if (!buffer) return;
    if (code == VQAL_LOOP_START)
        buffer->SetLoopStartSeconds(seconds);
    else
        buffer->SetLoopEndSeconds(seconds);
}

// ---- getters ---------------------------------------------------------------

void vqalGetSourcef(int32_t id, int32_t code, float* out)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (!out) {
        AudioCore_SetError(VQAL_INVALID_VALUE);
        return;
    }
    SourceObject* source = context->FindSource(id);
    if (!source) {
        AudioCore_SetError(VQAL_INVALID_NAME);
        return;
    }
    switch (code) {
    case VQAL_CONE_INNER_ANGLE: *out = source->coneInnerAngle; return;
    case VQAL_CONE_OUTER_ANGLE: *out = source->coneOuterAngle; return;
    case VQAL_PITCH: *out = source->pitch; return;
    case VQAL_GAIN: *out = source->currentGain; return;
    case VQAL_MIN_GAIN: *out = source->minGain; return;
    case VQAL_MAX_GAIN: *out = source->maxGain; return;
    case VQAL_REFERENCE_DISTANCE: *out = source->referenceDistance; return;
    case VQAL_ROLLOFF_FACTOR: *out = source->rolloffFactor; return;
    case VQAL_CONE_OUTER_GAIN: *out = source->coneOuterGain; return;
    case VQAL_MAX_DISTANCE: *out = source->maxDistance; return;
    case VQAL_SEC_OFFSET: *out = source->GetSecondsOffset(); return;
    case VQAL_SAMPLE_OFFSET:
        *out = PlayingOrPaused(source) ? static_cast<float>(source->framePosition) : 0.0f;
        return;
    case VQAL_BYTE_OFFSET: *out = 0.0f; return;
    case VQAL_DOPPLER_FACTOR: *out = source->dopplerFactor; return;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
}

void vqalGetSourcei(int32_t id, int32_t code, int32_t* out)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (!out) {
        AudioCore_SetError(VQAL_INVALID_VALUE);
        return;
    }
    SourceObject* source = context->FindSource(id);
    if (!source) {
        AudioCore_SetError(VQAL_INVALID_NAME);
        return;
    }
    switch (code) {
    case VQAL_SOURCE_RELATIVE: *out = source->relative; return;
    case VQAL_CONE_INNER_ANGLE: *out = TruncateToInt(source->coneInnerAngle); return;
    case VQAL_CONE_OUTER_ANGLE: *out = TruncateToInt(source->coneOuterAngle); return;
    case VQAL_LOOPING: *out = source->looping; return;
    case VQAL_BUFFER: *out = source->currentBuffer ? 1 : 0; return;
    case VQAL_SOURCE_STATE: *out = source->state; return;
    case VQAL_BUFFERS_QUEUED: *out = source->buffersQueued; return;
    case VQAL_BUFFERS_PROCESSED: *out = source->buffersProcessed; return;
    case VQAL_PENDING_STATE: *out = source->pendingState; return;
    case VQAL_REFERENCE_DISTANCE: *out = TruncateToInt(source->referenceDistance); return;
    case VQAL_ROLLOFF_FACTOR: *out = TruncateToInt(source->rolloffFactor); return;
    case VQAL_MAX_DISTANCE: *out = TruncateToInt(source->maxDistance); return;
    case VQAL_SEC_OFFSET: *out = TruncateToInt(source->GetSecondsOffset()); return;
    case VQAL_SAMPLE_OFFSET:
        *out = PlayingOrPaused(source) ? static_cast<int32_t>(source->framePosition) : 0;
        return;
    case VQAL_BYTE_OFFSET: *out = 0; return;
    case VQAL_SOURCE_TYPE: *out = source->sourceType; return;
    case VQAL_SYNC_MASTER: *out = source->syncMaster ? source->syncMaster->id : -1; return;
    case VQAL_NOTIFY_BUFFERS: *out = source->notifyBuffers; return;
    case VQAL_DOPPLER_FACTOR: *out = TruncateToInt(source->dopplerFactor); return;
    case VQAL_DISTANCE_MODEL: *out = source->distanceModel; return;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
}
