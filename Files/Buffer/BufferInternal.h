#pragma once
// Helpers shared by the buffer sources; not for other areas.
#include <cstdint>

#include "Files/Buffer/IBuffer.h"

// value brought into 0 .. size - 1 (0 for an empty range).
int64_t Buffer_Wrap(int64_t value, int64_t size);

inline uint8_t* Buffer_AlignUp(void* block, int32_t alignment)
{
    auto address = reinterpret_cast<uintptr_t>(block);
    uintptr_t mask = uintptr_t(alignment) - 1;
    return reinterpret_cast<uint8_t*>((address + mask) & ~mask);
}

// A value's bytes as a typed write stores them: fixed-size types in `fixed`,
// texts in place (the argument getter's copy, alive until the next frame).
struct EncodedValue {
    uint8_t fixed[8];
    const uint8_t* bytes;
    int32_t length;
};
int32_t Buffer_EncodeValue(int32_t dataType, const RValue* value, EncodedValue* out);

// The used range: offset clamped to 0 .. usedSize - 1, a negative count means
// usedSize, the count cut at usedSize; no wrapping. Empty without used bytes.
struct BufferRange {
    int64_t offset;
    int64_t count;
};
inline BufferRange Buffer_UsedRange(const IBuffer* buffer, int32_t offset, int32_t count)
{
    const int64_t used = buffer->usedSize;
    if (used <= 0) return {0, 0};
    int64_t o = offset < 0 ? 0 : offset;
    if (o > used - 1) o = used - 1;
    int64_t c = count < 0 ? used : count;
    if (o + c > used) c = used - o;
    return {o, c};
}

// Calls visit(bytes, length) for each run of the capacity range: a negative
// count means the size; a wrap buffer wraps the offset and continues at its
// start for as long as the count lasts; other kinds clamp and cut.
template <typename Visit>
void Buffer_ForCapacityRange(const IBuffer* buffer, int32_t offset, int32_t count, Visit visit)
{
    const int64_t size = buffer->size;
    if (size <= 0) return;
    int64_t left = count < 0 ? size : count;
    if (buffer->kind == buffer_wrap) {
        int64_t at = Buffer_Wrap(offset, size);
        while (left > 0) {
            const int64_t run = left < size - at ? left : size - at;
            visit(buffer->data + at, run);
            left -= run;
            at = 0;
        }
        return;
    }
    int64_t at = offset < 0 ? 0 : offset;
    if (at > size - 1) at = size - 1;
    if (left > size - at) left = size - at;
    if (left > 0) visit(buffer->data + at, left);
}
