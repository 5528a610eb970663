// Raw runs of bytes: in and out of memory, between buffers, with strides, as
// fills, and resizing. None of these aligns the position.
#include <cstring>

#include "Files/Buffer/BufferInternal.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ScriptError.h"
#include "Platform/MemoryManager.h"

namespace {

// A destination of a run copy: its bytes and, for a buffer, whose used size to
// raise.
struct CopyTarget {
    uint8_t* data;
    int64_t size;
    IBuffer* owner;
};

// Copies the runs once both sides are settled: the source offset is inside
// the source, the destination offset inside the destination.
int32_t CopyRuns(CopyTarget target, int64_t destinationOffset, const uint8_t* source, int64_t sourceLength,
                 int64_t sourceOffset, int64_t count, bool wrapDestination, bool wrapSource)
{
    int64_t at = destinationOffset;
    int64_t from = sourceOffset;
    int64_t left = count;
    while (left > 0) {
        int64_t run = left;
        if (run > target.size - at) run = target.size - at;
        if (run > sourceLength - from) run = sourceLength - from;
        if (run <= 0) break;
        std::memmove(target.data + at, source + from, size_t(run));
        at += run;
        from += run;
        left -= run;
        if (target.owner != nullptr) target.owner->RaiseUsedSize(at);
        if (left == 0) break;
        if (at >= target.size) {
            if (!wrapDestination) break;
            at = 0;
        }
        if (from >= sourceLength) {
            if (!wrapSource) break;
            from = 0;
        }
    }
    return int32_t(at);
}

// Settles the source side: a wrapped offset, or a clamped offset and a cut
// count. Returns the count.
int64_t SettleSource(int64_t sourceLength, int64_t* sourceOffset, int32_t count, bool wrapSource)
{
    int64_t left = count < 0 ? sourceLength : count;
    if (wrapSource) {
        *sourceOffset = Buffer_Wrap(*sourceOffset, sourceLength);
    } else {
        if (*sourceOffset < 0) *sourceOffset = 0;
        if (*sourceOffset > sourceLength - 1) *sourceOffset = sourceLength - 1;
        if (left > sourceLength - *sourceOffset) left = sourceLength - *sourceOffset;
    }
    return left;
}

// Settles a destination that does not grow; false when nothing can be copied.
bool SettleDestination(int64_t destinationSize, int64_t* destinationOffset, int64_t* count, bool wrapDestination)
{
    if (destinationSize <= 0) return false;
    if (wrapDestination) {
        *destinationOffset = Buffer_Wrap(*destinationOffset, destinationSize);
        return true;
    }
    if (*destinationOffset < 0) *destinationOffset = 0;
    if (*destinationOffset >= destinationSize) return false;
    if (*count > destinationSize - *destinationOffset) *count = destinationSize - *destinationOffset;
    return true;
}

}  // namespace

int32_t Buffer_CopyMemory(IBuffer* destination, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destinationOffset, bool mayGrow, bool wrapDestination,
                          bool wrapSource)
{
    if (destination == nullptr || source == nullptr || sourceLength <= 0) return -1;
    int64_t from = sourceOffset;
    int64_t left = SettleSource(sourceLength, &from, count, wrapSource);
    int64_t at = destinationOffset;
    if (mayGrow && destination->kind == buffer_grow) {
        if (at < 0) at = 0;
        const int64_t end = at + left;
        if (end > destination->size) {
            // Past what a buffer can hold: nothing is written.
            if (end > INT32_MAX) return -1;
            destination->Resize(int32_t(end));
            if (destination->size < end) return -1;
        }
        if (destination->size <= 0) return -1;
        // A copy that grew the buffer ends exactly at its end.
        wrapDestination = false;
    } else if (!SettleDestination(destination->size, &at, &left, wrapDestination)) {
        return -1;
    }
    return CopyRuns({destination->data, destination->size, destination}, at, source, sourceLength, from, left,
                    wrapDestination, wrapSource);
}

int32_t Buffer_CopyBlocks(uint8_t* destination, int32_t destinationLength, const uint8_t* source,
                          int32_t sourceLength, int32_t sourceOffset, int32_t count, int32_t destinationOffset,
                          bool wrapDestination, bool wrapSource)
{
    if (destination == nullptr || source == nullptr || sourceLength <= 0) return -1;
    int64_t from = sourceOffset;
    int64_t left = SettleSource(sourceLength, &from, count, wrapSource);
    int64_t at = destinationOffset;
    if (!SettleDestination(destinationLength, &at, &left, wrapDestination)) return -1;
    return CopyRuns({destination, destinationLength, nullptr}, at, source, sourceLength, from, left, wrapDestination,
                    wrapSource);
}

int32_t IBuffer::WriteArray(int32_t dataType, const uint8_t* bytes, int32_t count)
{
    if (dataType != buffer_u8) return BUFFER_U8_ONLY;
    if (count < 0) return BUFFER_NO_ROOM;
    const int64_t end = int64_t(position) + count;
    if (end > size) {
        if (kind != buffer_grow || end > INT32_MAX) return BUFFER_NO_ROOM;
        int64_t grown = int64_t(size) * 2;
        if (grown < end) grown = end;
        if (grown > INT32_MAX) grown = end;
        Resize(int32_t(grown));
        if (end > size) return BUFFER_NO_ROOM;
    }
    if (count > 0) std::memcpy(data + position, bytes, size_t(count));
    position = int32_t(end);
    RaiseUsedSize(end);
    return BUFFER_OK;
}

int32_t IBuffer::WriteBytes(const void* bytes, int32_t itemSize, int32_t itemCount)
{
    const int64_t total = int64_t(itemSize) * itemCount;
    if (total <= 0) {
        RaiseUsedSize(position);
        return 0;
    }
    if (total > INT32_MAX) return 0;
    const auto* from = static_cast<const uint8_t*>(bytes);
    int64_t at = position < 0 ? 0 : position;
    if (kind == buffer_grow) {
        if (at + total > size) {
            if (at + total > INT32_MAX) return 0;
            Resize(int32_t(at + total));
            if (at + total > size) return 0;
        }
        std::memcpy(data + at, from, size_t(total));
        position = int32_t(at + total);
        RaiseUsedSize(position);
        return int32_t(total);
    }
    if (size <= 0) return 0;
    if (kind == buffer_wrap) {
        at = Buffer_Wrap(at, size);
        int64_t done = 0;
        while (done < total) {
            const int64_t run = total - done < size - at ? total - done : size - at;
            std::memcpy(data + at, from + done, size_t(run));
            done += run;
            RaiseUsedSize(at + run);
            at = Buffer_Wrap(at + run, size);
        }
        position = int32_t(at);
        return int32_t(total);
    }
    if (at >= size) return 0;
    const int64_t n = total < size - at ? total : size - at;
    std::memcpy(data + at, from, size_t(n));
    position = int32_t(at + n);
    RaiseUsedSize(position);
    return int32_t(n);
}

int32_t IBuffer::ReadBytes(void* out, int32_t itemSize, int32_t itemCount)
{
    const int64_t total = int64_t(itemSize) * itemCount;
    if (total <= 0 || size <= 0 || total > INT32_MAX) return 0;
    auto* to = static_cast<uint8_t*>(out);
    if (kind == buffer_wrap) {
        int64_t at = Buffer_Wrap(position, size);
        int64_t done = 0;
        while (done < total) {
            const int64_t run = total - done < size - at ? total - done : size - at;
            std::memcpy(to + done, data + at, size_t(run));
            done += run;
            at = Buffer_Wrap(at + run, size);
        }
        position = int32_t(at);
        return int32_t(total);
    }
    const int64_t at = position < 0 ? 0 : position;
    if (at >= size) return 0;
    const int64_t n = total < size - at ? total : size - at;
    std::memcpy(to, data + at, size_t(n));
    position = int32_t(at + n);
    return int32_t(n);
}

void IBuffer::CopyTo(int32_t offset, int32_t count, IBuffer* destination, int32_t destinationOffset,
                     bool limitToUsed)
{
    if (destination == nullptr) return;
    if (limitToUsed) {
        const int64_t from = offset < usedSize ? offset : usedSize;
        const int64_t left = int64_t(usedSize) - from;
        if ((int64_t(count) < left ? int64_t(count) : left) == 0) return;
    }
    const bool mayGrow = destination->kind == buffer_grow || destination->size == 0;
    Buffer_CopyMemory(destination, data, size, offset, count, destinationOffset, mayGrow,
                      destination->kind == buffer_wrap, kind == buffer_wrap);
}

void Buffer_CopyStride(IBuffer* source, int32_t sourceOffset, int32_t itemSize, int32_t sourceStride,
                       int32_t count, IBuffer* destination, int32_t destinationOffset, int32_t destinationStride)
{
    if (itemSize < 0) {
        RuntimeError("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        RuntimeError("Count cannot be a negative number");
        return;
    }
    if (source == destination) {
        RuntimeError("Source and Destination buffers can't be the same");
        return;
    }
    // Empty buffers first: a negative offset is reduced modulo the size below.
    if (itemSize == 0 || count == 0 || source->size <= 0 || destination->size <= 0) return;
    int64_t from = sourceOffset < 0 ? Buffer_Wrap(sourceOffset, source->size) : sourceOffset;
    int64_t to = destinationOffset < 0 ? Buffer_Wrap(destinationOffset, destination->size) : destinationOffset;

    if (destination->kind == buffer_grow) {
        const int64_t last = to + int64_t(destinationStride) * (count - 1);
        const int64_t need = (last > to ? last : to) + itemSize;
        if (need > destination->size) {
            // Past what a buffer can hold: nothing is written.
            if (need > INT32_MAX) return;
            destination->Resize(int32_t(need));
            if (need > destination->size) return;
        }
    }
    const bool wrapSource = source->kind == buffer_wrap;
    const bool wrapDestination = destination->kind == buffer_wrap;
    for (int64_t i = 0; i < count; ++i) {
        for (int64_t j = 0; j < itemSize; ++j) {
            int64_t s = from + i * sourceStride + j;
            int64_t d = to + i * destinationStride + j;
            if (s < 0 || s >= source->size) {
                if (!wrapSource) return;
                s = Buffer_Wrap(s, source->size);
            }
            if (d < 0 || d >= destination->size) {
                if (!wrapDestination) return;
                d = Buffer_Wrap(d, destination->size);
            }
            destination->data[d] = source->data[s];
            destination->RaiseUsedSize(d + 1);
        }
    }
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t dataType, const RValue* value, int32_t stride,
                   bool zeroGaps)
{
    if (size <= 0 || dataType < buffer_u8 || dataType > buffer_text) return;
    EncodedValue encoded;
    if (Buffer_EncodeValue(dataType, value, &encoded) != BUFFER_OK) return;
    int64_t left = count < 0 ? size : count;
    int64_t start = offset;
    if (kind == buffer_wrap) {
        start = Buffer_Wrap(start, size);
    } else {
        if (start < 0 || start >= size) return;
        if (left > size - start) left = size - start;
    }
    const int64_t itemLength =
        stride > 0 && encoded.length > stride ? int64_t(stride) : int64_t(encoded.length);
    if (itemLength <= 0) return;
    const int64_t end = start + left;
    const int64_t a = alignment;
    // Items start every stride from the offset, or (no stride) at every
    // multiple of the alignment counted from the buffer's start.
    auto nextStart = [&](int64_t at) {
        if (stride > 0) return start + (at - start + stride - 1) / stride * stride;
        return (at + a - 1) / a * a;
    };
    const bool wrap = kind == buffer_wrap;
    int64_t at = start;
    while (end - at >= itemLength) {
        if (at == nextStart(at)) {
            for (int64_t i = 0; i < itemLength; ++i) data[wrap ? Buffer_Wrap(at + i, size) : at + i] = encoded.bytes[i];
            RaiseUsedSize(wrap && at + itemLength > size ? size : at + itemLength);
            at += itemLength;
            continue;
        }
        int64_t next = nextStart(at);
        if (next > end) next = end;
        if (zeroGaps) {
            for (int64_t i = at; i < next; ++i) data[wrap ? Buffer_Wrap(i, size) : i] = 0;
            RaiseUsedSize(wrap && next > size ? size : next);
        }
        at = next;
    }
}

int32_t IBuffer::Resize(int32_t newSize)
{
    // A negative size is refused rather than allocated.
    if (newSize < 0) return usedSize;
    const uint32_t newBlockSize = uint32_t(newSize) + uint32_t(alignment);
    void* newBlock = MemoryManager_Allocate(newBlockSize, __FILE__, __LINE__, false);
    if (newBlock == nullptr) return usedSize;
    uint8_t* newData = Buffer_AlignUp(newBlock, alignment);
    const int32_t kept = size < newSize ? size : newSize;
    if (data != nullptr && kept > 0) std::memcpy(newData, data, size_t(kept));
    if (newSize > kept) std::memset(newData + kept, 0, size_t(newSize - kept));
    if (ownsData && block != nullptr) MemoryManager_Free(block);
    block = newBlock;
    blockSize = newBlockSize;
    data = newData;
    size = newSize;
    ownsData = true;
    if (position >= size) {
        position = 0;
        wrapPhase = 0;
    }
    const int32_t raised = usedSize > position ? usedSize : position;
    usedSize = raised < size ? raised : size;
    return usedSize;
}
