// Buffers of outside bytes: inflating them (buffer_decompress), decoding
// them as base64 text (buffer_base64_decode), and reading typed values, texts
// and peeks through every kind, as a script does after buffer_load.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16)) return -1;
    Fuzz_QuietRuntime();
    {
        Buffer_Standard whole(int32_t(size), buffer_fixed, 1);
        if (size > 0) std::memcpy(whole.data, data, size);
        whole.usedSize = int32_t(size);
        int32_t length = 0;
        if (uint8_t* inflated = whole.Decompress(&length)) MemoryManager_Free(inflated);

        const std::string text(reinterpret_cast<const char*>(data), size);
        Buffer_Standard decoded;
        decoded.Base64Decode(text.c_str(), 0, -1);
        Buffer_Standard wrapped(7, buffer_wrap, 4);
        wrapped.Base64Decode(text.c_str(), -3, 5);

        // The first bytes choose the kind and alignment; the rest are read as
        // a sequence of typed values, with the type codes taken from the data.
        if (size >= 2) {
            const uint32_t kind = data[0] % 5;
            const int32_t alignment = 1 << (data[1] % 4);
            Buffer_Standard standard(int32_t(size - 2), kind == buffer_fast ? buffer_fixed : kind, alignment);
            Buffer_Fast fast(int32_t(size - 2), buffer_fast, alignment);
            for (IBuffer* buffer : {static_cast<IBuffer*>(&standard), static_cast<IBuffer*>(&fast)}) {
                if (size > 2) std::memcpy(buffer->data, data + 2, size - 2);
                buffer->usedSize = buffer->size;
                RValue value{0, 0, VALUE_UNDEFINED};
                for (size_t i = 2; i < size && i < 256; ++i) {
                    const int32_t type = int32_t(data[i] % 15);
                    if (buffer->Read(type, &value) != BUFFER_OK) buffer->Seek(buffer_seek_relative, int32_t(data[i]) - 128);
                    buffer->Peek(int32_t(data[i]) * 3 - 64, type, &value);
                }
                RValue_ReleaseIfRef(&value);
            }
        }
    }
    Nursery_Reset();
    return 0;
}
