#include "VQAL/src/VQOpenAL/BufferObject.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"

namespace {

struct FormatInfo {
    int32_t code;
    int32_t channels;
    int32_t bytesPerSample;
    bool accepted;
};

constexpr FormatInfo kFormats[] = {
    {0x1100, 1, 1, true},   {0x1101, 1, 2, true},   {0x1102, 2, 1, true},   {0x1103, 2, 2, true},
    {0x1204, 4, 1, false},  {0x1205, 4, 2, false},  {0x1206, 4, 4, false},  {0x120A, 6, 1, false},
    {0x120B, 6, 2, false},  {0x120C, 6, 4, false},  {0x120D, 7, 1, false},  {0x120E, 7, 2, false},
    {0x120F, 7, 4, false},  {0x1210, 8, 1, false},  {0x1211, 8, 2, false},  {0x1212, 8, 4, false},
    {0x10004, 4, 1, false}, {0x10005, 4, 2, false}, {0x10010, 1, 4, true},  {0x10011, 2, 4, true},
    {0x10012, 1, 8, true},  {0x10013, 2, 8, true},
};

const FormatInfo* FindFormat(int32_t code)
{
    for (const FormatInfo& info : kFormats)
        if (info.code == code) return &info;
    return nullptr;
}

// Truncates toward zero into [lowest, highest]; NaN gives 0.
int64_t TruncateClamped(double value, int64_t lowest, int64_t highest)
{
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(lowest)) return lowest;
    if (value >= static_cast<double>(highest)) return highest;
    return static_cast<int64_t>(value);
}

// The checks and the store of vqalBufferData, on a context whose lock is held.
uint32_t BufferDataLocked(AudioContext* context, int32_t id, int32_t format, const void* data, int64_t size,
                          int32_t rate, BufferObject** out)
{
    BufferObject* buffer = context->FindBuffer(id);
    // Null data with a size would be read by the mix; refuse it with the size errors.
    if (!buffer || size <= 0 || size > INT32_MAX || !data) return VQAL_INVALID_VALUE;
    if (!FormatIsAccepted(format)) return VQAL_INVALID_ENUM;
    uint32_t result = buffer->SetData(data, static_cast<int32_t>(size), rate, format);
    if (result == 0 && out) *out = buffer;
    return result;
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void DeleteBuffer(int32_t id)
{
    if (id != 0) vqalDeleteBuffers(1, &id);
}

}  // namespace

// ---- format table ----------------------------------------------------------

int32_t FormatChannels(int32_t format)
{
    const FormatInfo* info = FindFormat(format);
    return info ? info->channels : 0;
}

int32_t FormatBytesPerSample(int32_t format)
{
    const FormatInfo* info = FindFormat(format);
    return info ? info->bytesPerSample : 0;
}

bool FormatIsAccepted(int32_t format)
{
    const FormatInfo* info = FindFormat(format);
    return info && info->accepted;
}

int32_t FormatFromLayout(int32_t channels, int32_t bytesPerSample)
{
    static std::map<std::pair<int32_t, int32_t>, int32_t>* table;
    static std::once_flag built;
    std::call_once(built, [] {
        static std::map<std::pair<int32_t, int32_t>, int32_t> layouts{
            {{1, 1}, 0x1100},  {{1, 2}, 0x1101},  {{1, 4}, 0x10010}, {{1, 8}, 0x10012}, {{2, 1}, 0x1102},
            {{2, 2}, 0x1103},  {{2, 4}, 0x10011}, {{2, 8}, 0x10013}, {{4, 1}, 0x1204},  {{4, 2}, 0x1205},
            {{4, 4}, 0x1206},  {{6, 1}, 0x120A},  {{6, 2}, 0x120B},  {{6, 4}, 0x120C},  {{7, 1}, 0x120D},
            {{7, 2}, 0x120E},  {{7, 4}, 0x120F},  {{8, 1}, 0x1210},  {{8, 2}, 0x1211},  {{8, 4}, 0x1212},
        };
        table = &layouts;
    });
    auto found = table->find({channels, bytesPerSample});
    return found == table->end() ? -1 : found->second;
}

// ---- buffer records --------------------------------------------------------

uint32_t BufferObject::SetData(const void* newData, int32_t newSize, int32_t newRate, int32_t newFormat)
{
    int32_t frameBytes = FormatChannels(newFormat) * FormatBytesPerSample(newFormat);
    if (frameBytes == 0) return VQAL_INVALID_ENUM;
    if (newSize % frameBytes != 0) return VQAL_INVALID_VALUE;
    length = static_cast<uint32_t>(newSize / frameBytes);
    loopStart = 0;
    loopEnd = length;
    data = newData;
    size = newSize;
    format = newFormat;
    rate = newRate;
    return 0;
}

void BufferObject::SetLoopStartSeconds(double seconds)
{
    int64_t a = TruncateClamped(static_cast<double>(rate) * seconds, INT64_MIN, INT64_MAX);
    uint32_t end = loopEnd != 0 ? loopEnd : length;
    uint32_t limit = end >= 1 ? end - 1 : 0;
    // Compared as unsigned: a negative start counts as beyond the limit.
    loopStart = (a < 0 || a > static_cast<int64_t>(limit)) ? limit : static_cast<uint32_t>(a);
}

void BufferObject::SetLoopEndSeconds(double seconds)
{
    int64_t a = TruncateClamped(static_cast<double>(rate) * seconds, INT64_MIN, INT64_MAX);
    if (a == 0) a = length;
    uint32_t low = loopStart + 1 < length ? loopStart + 1 : length;
    // Compared as unsigned: a negative end counts as beyond the length.
    uint64_t wanted = a < 0 ? UINT64_MAX : static_cast<uint64_t>(a);
    uint64_t larger = wanted > low ? wanted : low;
    loopEnd = larger < length ? static_cast<uint32_t>(larger) : length;
}

// ---- buffer entry points ---------------------------------------------------

void vqalGenBuffers(int32_t n, int32_t* ids)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || n <= 0 || !ids) return;
    AudioContextLock lock(context);
    for (int32_t i = 0; i < n; ++i) {
        auto* buffer = new BufferObject;
        buffer->id = context->nextBufferId++;
        buffer->previous = context->buffersTail;
        if (context->buffersTail)
            context->buffersTail->next = buffer;
        else
            context->buffersHead = buffer;
        context->buffersTail = buffer;
        ids[i] = buffer->id;
    }
}

void vqalDeleteBuffers(int32_t n, const int32_t* ids)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || n <= 0 || !ids) return;
    AudioContextLock lock(context);
    BufferObject* buffer = context->buffersHead;
    while (buffer) {
        bool listed = false;
        for (int32_t i = 0; i < n && !listed; ++i) listed = ids[i] == buffer->id;
        if (!listed) {
            buffer = buffer->next;
            continue;
        }
        if (buffer->previous)
            buffer->previous->next = buffer->next;
        else
            context->buffersHead = buffer->next;
        if (buffer->next)
            buffer->next->previous = buffer->previous;
        else
            context->buffersTail = buffer->previous;
        if (buffer->ownsData) VQAL_Free(const_cast<void*>(buffer->data));
        delete buffer;
        buffer = context->buffersHead;
    }
}

bool vqalIsBuffer(int32_t id)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context || id == 0) return false;
    AudioContextLock lock(context);
    return context->FindBuffer(id) != nullptr;
}

void vqalBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t rate)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    uint32_t result = BufferDataLocked(context, id, format, data, size, rate, nullptr);
    if (result != 0) AudioCore_SetError(result);
}

void vqalBufferOwnData(int32_t id)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (BufferObject* buffer = context->FindBuffer(id)) buffer->ownsData = true;
}

void vqalBufferSetName(int32_t id, const char* name)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (BufferObject* buffer = context->FindBuffer(id)) buffer->name = name ? name : "";
}

// ---- data blocks -----------------------------------------------------------

void DataBlock_Init(DataBlock* block, void* data, uint64_t capacity, int32_t bufferId)
{
    block->data = data;
    block->capacity = capacity;
    block->used = 0;
    block->markers.clear();
    block->bufferId = bufferId;
    block->rate = 0;
    block->format = -1;
}

void DataBlock::MoveFrom(DataBlock& other)
{
    data = other.data;
    capacity = other.capacity;
    used = other.used;
    bufferId = other.bufferId;
    rate = other.rate;
    format = other.format;
    markers = std::move(other.markers);
    other.markers.clear();
}

void DataBlock::SetFormat(int32_t newRate, int32_t channels, int32_t bytesPerSample)
{
    rate = newRate;
    format = FormatFromLayout(channels, bytesPerSample);
    if (format == -1) VQAL_Log(2, "Error: Failed to set buffer format\n");
}

void DataBlock::Upload()
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    BufferObject* buffer = nullptr;
    uint32_t result = BufferDataLocked(context, bufferId, format, data, static_cast<int64_t>(used > INT64_MAX ? INT64_MAX : used),
                                       rate, &buffer);
    if (result != 0) {
        AudioCore_SetError(result);
        return;
    }
    buffer->markers = &markers;
}

// ---- builders --------------------------------------------------------------

int32_t CreateBufferFromPcm(const void* data, int32_t size, int32_t channels, int32_t bitsPerSample, float rate)
{
    int32_t id = 0;
    vqalGenBuffers(1, &id);
    // A buffer that cannot be filled is deleted again rather than left behind.
    if (vqalGetError() != 0 || (channels != 1 && channels != 2)) {
        DeleteBuffer(id);
        return 0;
    }
    int32_t format;
    if (bitsPerSample == 8)
        format = channels == 1 ? 0x1100 : 0x1102;
    else if (bitsPerSample == 16)
        format = channels == 1 ? 0x1101 : 0x1103;
    else {
        DeleteBuffer(id);
        return 0;
    }
    vqalBufferData(id, format, data, size, static_cast<int32_t>(TruncateClamped(rate, INT32_MIN, INT32_MAX)));
    if (vqalGetError() != 0) {
        DeleteBuffer(id);
        return 0;
    }
    return id;
}

int32_t CreateBufferFromWavImage(const void* image, uint64_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return 0;
    bool haveFormat = false;
    int32_t channels = 0;
    int32_t bits = 0;
    uint32_t sampleRate = 0;
    uint64_t offset = 12;
    while (offset <= size && size - offset >= 8) {
        const uint8_t* header = bytes + offset;
        uint64_t bodySize = ReadU32(header + 4);
        uint64_t body = offset + 8;
        if (bodySize > size - body) return 0;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (bodySize < 16 || ReadU16(bytes + body) != 1) return 0;
            channels = ReadU16(bytes + body + 2);
            sampleRate = ReadU32(bytes + body + 4);
            bits = ReadU16(bytes + body + 14);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat || bodySize > INT32_MAX) return 0;
            return CreateBufferFromPcm(bytes + body, static_cast<int32_t>(bodySize), channels, bits,
                                       static_cast<float>(sampleRate));
        }
        offset = body + bodySize + (bodySize & 1);
    }
    return 0;
}
