#pragma once
// The input bytes as a fixed buffer at position 0, as a reader of saved data
// is handed them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Files/Buffer/IBuffer.h"

inline std::unique_ptr<IBuffer> Fuzz_BufferOf(const uint8_t* data, size_t size)
{
    auto buffer = std::make_unique<IBuffer>(int32_t(size), buffer_fixed, 1);
    if (size > 0) std::memcpy(buffer->data, data, size);
    buffer->usedSize = int32_t(size);
    buffer->Seek(buffer_seek_start, 0);
    return buffer;
}
