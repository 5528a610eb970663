#pragma once
// A byte ring between one writer (a capture thread) and one reader (the main
// thread). It holds at most size - 1 bytes; what does not fit is refused.
#include <cstdint>

class CaptureRingBuffer {
public:
    // A ring of size zeroed bytes (empty on an allocation failure).
    bool Create(uint64_t size);
    void Destroy();
    ~CaptureRingBuffer() { Destroy(); }

    uint64_t Readable() const;
    // Copies up to len bytes out; returns the bytes read.
    uint64_t Read(void* destination, uint64_t len);
    // Copies up to len bytes in, rounded down to a multiple of unit (whole
    // samples); returns the bytes written.
    uint64_t Write(const void* source, uint64_t len, uint64_t unit = 1);

private:
    void* m_lock = nullptr;
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_readIndex = 0;
    uint64_t m_writeIndex = 0;
};
