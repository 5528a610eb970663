#pragma once
// Hands the last mixed output block from the mixing thread to a reader on the
// main thread through two buffers, so that the two never touch the same one.
#include <cstdint>

#include "VQAL/src/AudioBuffer.h"

class AudioDebugSignal {
public:
    AudioDebugSignal();
    ~AudioDebugSignal();
    AudioDebugSignal(const AudioDebugSignal&) = delete;
    AudioDebugSignal& operator=(const AudioDebugSignal&) = delete;

    // Mixing thread: copies the block into the write buffer and, unless a
    // reader holds a buffer, makes it the newest complete block.
    void Publish(const AudioBuffer& mixed);
    // Main thread: the newest complete block, held until Release.
    AudioBuffer& Acquire();
    void Release();

private:
    AudioBuffer m_buffers[2];
    void* m_lock = nullptr;
    int32_t m_readIndex = -1;
    int32_t m_writeIndex = 0;
};
