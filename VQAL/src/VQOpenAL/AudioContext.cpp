#include "VQAL/src/VQOpenAL/AudioContext.h"

#include "VQAL/src/VQALOps.h"

namespace {

std::atomic<AudioContext*> g_currentContext{nullptr};
std::atomic<uint32_t> g_lastError{0};
std::atomic<int64_t> g_lastMixTime{0};
std::atomic<int64_t> g_requestTime{0};

}  // namespace

// ---- context ---------------------------------------------------------------

AudioContext* vqalCreateContext(ALCdevice_struct* device)
{
    auto* context = new AudioContext;
    context->lock = VQAL_MutexOps().create();
    context->device = device;
    return context;
}

bool vqalSetCurrentContext(AudioContext* context)
{
    g_currentContext.store(context);
    return true;
}

AudioContext* vqalGetCurrentContext() { return g_currentContext.load(); }

void vqalDestroyContext(AudioContext* context)
{
    if (!context) return;
    // The context owns its source and buffer records: nothing can name them once
    // it is gone, so they go with it rather than being lost at shut-down.
    for (SourceObject* source : context->sources) delete source;
    for (SourceObject* source : context->freeSources) delete source;
    for (BufferObject* buffer = context->buffersHead; buffer;) {
        BufferObject* next = buffer->next;
        if (buffer->ownsData) VQAL_Free(const_cast<void*>(buffer->data));
        delete buffer;
        buffer = next;
    }
    context->processedBuffers.clear();
    context->stoppedSourceIds.clear();
    context->activeSources.clear();
    context->freeSources.clear();
    context->sources.clear();
    VQAL_MutexOps().destroy(context->lock);
    if (g_currentContext.load() == context) g_currentContext.store(nullptr);
    delete context;
}

void AudioContext::SetListenerMask(uint32_t mask)
{
    if (AudioContext* context = vqalGetCurrentContext()) context->currentListenerMask.store(mask);
}

SourceObject* AudioContext::FindSource(int32_t id) const
{
    for (SourceObject* source : sources)
        if (source->id == id) return source;
    return nullptr;
}

BufferObject* AudioContext::FindBuffer(int32_t id) const
{
    if (id == 0) return nullptr;
    for (BufferObject* buffer = buffersHead; buffer; buffer = buffer->next)
        if (buffer->id == id) return buffer;
    return nullptr;
}

AudioContextLock::AudioContextLock(AudioContext* context) : m_context(context)
{
    VQAL_MutexOps().lock(m_context->lock);
}

AudioContextLock::~AudioContextLock() { VQAL_MutexOps().unlock(m_context->lock); }

// ---- errors ----------------------------------------------------------------

void AudioCore_SetError(uint32_t code) { g_lastError.store(code); }

uint32_t vqalGetError() { return g_lastError.exchange(0); }

const char* vqalGetErrorName(uint32_t code)
{
    switch (code) {
    case 0: return "No error";
    case 0xA001: return "Invalid name";
    case 0xA002: return "Invalid enum";
    case 0xA003: return "Invalid value";
    case 0xA004: return "Invalid operation";
    case 0xA005: return "Out of memory";
    default: return "Unknown error";
    }
}

void vqalDistanceModel(int32_t model)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (model == 0 || (model >= 0xD001 && model <= 0xD008))
        context->distanceModel = model;
    else
        AudioCore_SetError(VQAL_INVALID_VALUE);
}

// ---- engine time stamps ----------------------------------------------------

int64_t AudioCore_GetLastMixTime() { return g_lastMixTime.load(); }
void AudioCore_SetLastMixTime(int64_t nanoseconds) { g_lastMixTime.store(nanoseconds); }
int64_t AudioCore_GetRequestTime() { return g_requestTime.load(); }
void AudioCore_SetRequestTime(int64_t nanoseconds) { g_requestTime.store(nanoseconds); }

// ---- audio group loading ---------------------------------------------------

int AudioGroupLoaderThread(void* argument)
{
    auto* request = static_cast<AudioGroupLoadRequest*>(argument);
    if (!request) return 0;
    if (request->prepareSounds) request->prepareSounds(request->group);
    if (request->loadFinished) request->loadFinished->exchange(1);
    return 0;
}
