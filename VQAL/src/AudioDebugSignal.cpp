#include "VQAL/src/AudioDebugSignal.h"

#include <cstring>

#include "VQAL/src/VQALOps.h"

AudioDebugSignal::AudioDebugSignal() { m_lock = VQAL_MutexOps().create(); }

AudioDebugSignal::~AudioDebugSignal() { VQAL_MutexOps().destroy(m_lock); }

void AudioDebugSignal::Publish(const AudioBuffer& mixed)
{
    // No lock for the copy: the reader never holds the write buffer.
    AudioBuffer& target = m_buffers[m_writeIndex];
    target.Resize(mixed.GetChannels(), mixed.GetFrames());
    size_t samples = static_cast<size_t>(mixed.GetChannels()) * static_cast<size_t>(mixed.GetFrames());
    if (target.GetData() && mixed.GetData() && samples != 0)
        std::memcpy(target.GetData(), mixed.GetData(), samples * sizeof(float));
    VQALScopedLock lock(m_lock);
    if (m_readIndex == -1) m_writeIndex ^= 1;
}

AudioBuffer& AudioDebugSignal::Acquire()
{
    VQALScopedLock lock(m_lock);
    m_readIndex = m_writeIndex ^ 1;
    return m_buffers[m_readIndex];
}

void AudioDebugSignal::Release()
{
    VQALScopedLock lock(m_lock);
    m_readIndex = -1;
}
