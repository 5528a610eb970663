#include "VQAL/src/CaptureRingBuffer.h"

#include <cstring>

#include "VQAL/src/VQALOps.h"

bool CaptureRingBuffer::Create(uint64_t size)
{
    Destroy();
    m_lock = VQAL_MutexOps().create();
    m_data = static_cast<uint8_t*>(VQAL_Allocate(static_cast<size_t>(size)));
    m_size = m_data ? size : 0;
    m_readIndex = m_writeIndex = 0;
    return m_data != nullptr;
}

void CaptureRingBuffer::Destroy()
{
    VQAL_Free(m_data);
    m_data = nullptr;
    m_size = 0;
    if (m_lock) VQAL_MutexOps().destroy(m_lock);
    m_lock = nullptr;
}

uint64_t CaptureRingBuffer::Readable() const
{
    if (!m_lock || m_size == 0) return 0;
    VQALScopedLock lock(m_lock);
    return (m_size + m_writeIndex - m_readIndex) % m_size;
}

uint64_t CaptureRingBuffer::Read(void* destination, uint64_t len)
{
    if (!destination) return 0;
    // Only the reader moves the read index, so what was readable here can only
    // have grown by the time of the copy.
    uint64_t readable = Readable();
    if (readable == 0) return 0;
    VQALScopedLock lock(m_lock);
    uint64_t n = readable < len ? readable : len;
    auto* out = static_cast<uint8_t*>(destination);
    uint64_t first = m_size - m_readIndex < n ? m_size - m_readIndex : n;
    std::memcpy(out, m_data + m_readIndex, first);
    std::memcpy(out + first, m_data, n - first);
    m_readIndex = (m_readIndex + n) % m_size;
    return n;
}

uint64_t CaptureRingBuffer::Write(const void* source, uint64_t len, uint64_t unit)
{
    if (!source || !m_lock || m_size == 0) return 0;
    uint64_t space;
    {
        VQALScopedLock lock(m_lock);
        space = (m_size + m_readIndex - m_writeIndex - 1) % m_size;
    }
    VQALScopedLock lock(m_lock);
    uint64_t n = space < len ? space : len;
    if (unit > 1) n -= n % unit;
    if (n == 0) return 0;
    const auto* in = static_cast<const uint8_t*>(source);
    uint64_t first = m_size - m_writeIndex < n ? m_size - m_writeIndex : n;
    std::memcpy(m_data + m_writeIndex, in, first);
    std::memcpy(m_data, in + first, n - first);
    m_writeIndex = (m_writeIndex + n) % m_size;
    return n;
}
