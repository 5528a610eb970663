// Playback states of sources: play, pause, stop, fade stop and rebuffer, the
// buffer queue of a source, the reset of a stopping source, and the hand-over
// of decoded blocks from a source's stream into its queue.
#include "VQAL/src/BufferQueue/BufferQueue.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"

namespace {

void Play(AudioContext* context, SourceObject* source)
{
    auto begin = [&] {
        source->listenerMask = context->currentListenerMask.load();
        source->requestTime = AudioCore_GetRequestTime();
        source->restart = true;
        source->startFrames = 0;
    };
    switch (source->state) {
    case VQAL_INITIAL:
    case VQAL_STOPPED:
        begin();
        source->state = VQAL_PENDING;
        source->pendingState = VQAL_PLAYING;
        break;
    case VQAL_PAUSED:
        begin();
        source->state = VQAL_PLAYING;
        context->activeSources.insert(source);
        break;
    case VQAL_PENDING: source->pendingState = VQAL_PLAYING; break;
    default: break;
    }
}

void Pause(AudioContext* context, SourceObject* source)
{
    context->activeSources.erase(source);
    if (source->state == VQAL_PLAYING)
        source->state = VQAL_PAUSED;
    else if (source->state == VQAL_PENDING)
        source->pendingState = VQAL_PAUSED;
}

void Stop(AudioContext* context, SourceObject* source)
{
    context->activeSources.erase(source);
    switch (source->state) {
    case VQAL_PLAYING:
    case VQAL_PAUSED:
    case VQAL_PENDING:
    case VQAL_STOPPING: context->StopSource(source); break;
    default: break;
    }
}

void FadeStop(AudioContext* context, SourceObject* source, bool* stoppedNow)
{
    if (source->state == VQAL_PLAYING && source->currentGain != 0.0f) {
        source->state = VQAL_STOPPING;
        source->targetGain = 0.0f;
        if (stoppedNow) *stoppedNow = false;
    } else if (source->state == VQAL_PLAYING || source->state == VQAL_PAUSED || source->state == VQAL_PENDING) {
        context->StopSource(source);
        if (stoppedNow) *stoppedNow = true;
    }
}

// Appends one buffer to the source's queue; false when the id names none.
bool QueueBuffer(AudioContext* context, SourceObject* source, int32_t bufferId)
{
    BufferObject* buffer = context->FindBuffer(bufferId);
    if (!buffer) return false;
    buffer->queueNext = nullptr;
    buffer->queuePrevious = source->queueTail;
    if (source->queueTail)
        source->queueTail->queueNext = buffer;
    else
        source->queueHead = buffer;
    source->queueTail = buffer;
    ++source->buffersQueued;
    return true;
}

// Applies one transition to every listed source under one hold of the lock.
template <typename Transition>
void ForEachSource(int32_t n, const int32_t* ids, Transition transition)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || n <= 0 || !ids) return;
    AudioContextLock lock(context);
    for (int32_t i = 0; i < n; ++i)
        if (SourceObject* source = context->FindSource(ids[i])) transition(context, source, i);
}

// Leaves pending for the state it was started or paused into.
void EnterPendingState(AudioContext* context, SourceObject* source)
{
    source->state = source->pendingState;
    source->pendingState = 0;
    if (source->state == VQAL_PLAYING) context->activeSources.insert(source);
}

}  // namespace

// ---- transitions -----------------------------------------------------------

void vqalSourcePlay(int32_t id) { vqalSourcePlayv(1, &id); }

void vqalSourcePlayv(int32_t n, const int32_t* ids)
{
    ForEachSource(n, ids, [](AudioContext* c, SourceObject* s, int32_t) { Play(c, s); });
}

void vqalSourcePause(int32_t id) { vqalSourcePausev(1, &id); }

void vqalSourcePausev(int32_t n, const int32_t* ids)
{
    ForEachSource(n, ids, [](AudioContext* c, SourceObject* s, int32_t) { Pause(c, s); });
}

void vqalSourceStop(int32_t id) { vqalSourceStopv(1, &id); }

void vqalSourceStopv(int32_t n, const int32_t* ids)
{
    ForEachSource(n, ids, [](AudioContext* c, SourceObject* s, int32_t) { Stop(c, s); });
}

void vqalSourceFadeStop(int32_t id, bool* stoppedNow)
{
    ForEachSource(1, &id, [stoppedNow](AudioContext* c, SourceObject* s, int32_t) { FadeStop(c, s, stoppedNow); });
}

void vqalSourceFadeStopv(int32_t n, const int32_t* ids, bool* stoppedNow)
{
    ForEachSource(n, ids, [stoppedNow](AudioContext* c, SourceObject* s, int32_t i) {
        FadeStop(c, s, stoppedNow ? &stoppedNow[i] : nullptr);
    });
}

void vqalSourceRebuffer(int32_t id)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) {
        AudioCore_SetError(VQAL_INVALID_NAME);
        return;
    }
    // Decoded-ahead data belongs to the old position: throw it away.
    if (source->bufferQueue) source->bufferQueue->ReturnAllFilled();
    source->buffersProcessed = source->buffersQueued;
    source->UnqueueProcessed();
    source->framePosition = 0;
    source->fraction = 0;
    if (source->state != VQAL_PENDING) {
        context->activeSources.erase(source);
        source->pendingState = source->state;
        source->state = VQAL_PENDING;
    }
}

void vqalSourceQueueBuffers(int32_t id, int32_t n, const int32_t* bufferIds)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    SourceObject* source = context->FindSource(id);
    if (!source) return;
    for (int32_t i = 0; bufferIds && i < n; ++i)
        if (bufferIds[i] != 0) QueueBuffer(context, source, bufferIds[i]);
    if (!source->currentBuffer) source->currentBuffer = source->queueHead;
}

// ---- data hand-over and sync groups ----------------------------------------

void BufferNewData(SourceObject* source)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || !source) return;
    AudioContextLock lock(context);
    if (source->bufferQueue) {
        while (DataBlock* block = source->bufferQueue->PopFilled()) {
            block->Upload();
            CheckALError("Buffering data", "VQAL/src/VQOpenAL/SourceState", "BufferNewData", __LINE__);
            // Queued whatever the upload reported: the source plays what the buffer holds.
            int32_t bufferId = block->GetBufferId();
            vqalSourceQueueBuffers(source->id, 1, &bufferId);
            CheckALError("Queueing buffer", "VQAL/src/VQOpenAL/SourceState", "BufferNewData", __LINE__);
        }
    }
    if (!source->syncMaster && source->syncFollowers.empty()) {
        if (source->state == VQAL_PENDING && source->currentBuffer) EnterPendingState(context, source);
    } else if (source->state == VQAL_PENDING && source->currentBuffer && source->syncMaster) {
        SourceObject::StartSyncGroup(source->syncMaster);
    }
}

void SourceObject::StartSyncGroup(SourceObject* master)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || !master) return;
    auto ready = [](const SourceObject* s) { return s->state == VQAL_PENDING && s->currentBuffer; };
    if (!ready(master)) return;
    for (SourceObject* follower : master->syncFollowers)
        if (!ready(follower)) return;
    EnterPendingState(context, master);
    for (SourceObject* follower : master->syncFollowers) EnterPendingState(context, follower);
}

// ---- finished buffers and streams ------------------------------------------

void SourceObject::UnqueueProcessed()
{
    AudioContext* context = vqalGetCurrentContext();
    while (buffersProcessed > 0) {
        BufferObject* buffer = queueHead;
        if (!buffer) {
            // More processed than queued: nothing left to take.
            buffersProcessed = 0;
            break;
        }
        queueHead = buffer->queueNext;
        if (queueHead)
            queueHead->queuePrevious = nullptr;
        else
            queueTail = nullptr;
        if (currentBuffer == buffer) currentBuffer = nullptr;
        buffer->queueNext = nullptr;
        buffer->queuePrevious = nullptr;
        --buffersQueued;
        --buffersProcessed;
        if (bufferQueue) bufferQueue->Recycle(buffer->id);
        if (notifyBuffers && context) context->processedBuffers[id].push_back(buffer->id);
    }
}

void SourceObject::ReleaseBufferQueue()
{
    if (!bufferQueue) return;
    BufferQueue* queue = bufferQueue;
    bufferQueue = nullptr;
    queue->Release();
}

void AudioContext::StopSource(SourceObject* source)
{
    if (source->sourceType == VQAL_STREAMING) {
        source->buffersProcessed = source->buffersQueued;
        source->UnqueueProcessed();
        source->ReleaseBufferQueue();
    } else {
        source->currentBuffer = nullptr;
    }
    source->state = VQAL_STOPPED;
    source->pendingState = 0;
    source->framePosition = 0;
    source->fraction = 0;
    source->sourceType = VQAL_UNDETERMINED;
    source->bus = nullptr;
    source->syncMaster = nullptr;
    for (SourceObject* follower : source->syncFollowers) follower->syncMaster = nullptr;
    source->syncFollowers.clear();
    activeSources.erase(source);
    stoppedSourceIds.push_back(source->id);
}
