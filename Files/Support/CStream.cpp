#include "Files/Support/CStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"

CStream::CStream(int64_t startCapacity)
{
    if (startCapacity > 0) {
        bytes = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(startCapacity), __FILE__, __LINE__, true));
        if (bytes != nullptr) capacity = startCapacity;
    }
}

CStream::CStream(uint8_t* data, int64_t size) : external(true), capacity(size), bytes(data) {}

void CStream::Free()
{
    if (external) return;
    if (bytes != nullptr) MemoryManager_Free(bytes);
    bytes = nullptr;
    capacity = 0;
}

bool CStream::Reserve(int64_t needed)
{
    if (position < 0) return false;
    if (capacity - position >= needed) return true;
    if (external) return false;
    int64_t size = std::max(capacity * 2, position + needed);
    auto* grown = static_cast<uint8_t*>(MemoryManager_Resize(bytes, uint64_t(size), __FILE__, __LINE__));
    if (grown == nullptr) return false;
    std::memset(grown + capacity, 0, size_t(size - capacity));
    bytes = grown;
    capacity = size;
    return true;
}

void CStream::WriteLittle(uint64_t value, int32_t size)
{
    if (!Reserve(size)) return;
    for (int32_t i = 0; i < size; ++i) bytes[position + i] = uint8_t(value >> (8 * i));
    position += size;
}

void CStream::WriteInt32(int32_t value) { WriteLittle(uint32_t(value), 4); }
void CStream::WriteInt64(int64_t value) { WriteLittle(uint64_t(value), 8); }

void CStream::WriteDouble(double value)
{
    uint64_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    WriteLittle(raw, 8);
}

int64_t CStream::WriteBytes(const void* data, int64_t n)
{
    if (data == nullptr || n <= 0 || !Reserve(n)) return 0;
    std::memcpy(bytes + position, data, size_t(n));
    position += n;
    return n;
}

void CStream::WriteString(const char* text)
{
    int32_t count = text != nullptr ? int32_t(std::strlen(text)) : 0;
    WriteInt32(count);
    WriteBytes(text, count);
}

uint64_t CStream::ReadLittle(int32_t size)
{
    int64_t available = Remaining();
    if (available <= 0) {
        // Past the end too: a reader checks the position to tell a value it never had.
        if (position >= 0) position += size;
        return 0;
    }
    int32_t take = int32_t(std::min<int64_t>(size, available));
    uint64_t value = 0;
    for (int32_t i = 0; i < take; ++i) value |= uint64_t(bytes[position + i]) << (8 * i);
    position += size;
    return value;
}

int32_t CStream::ReadInt32() { return int32_t(uint32_t(ReadLittle(4))); }
int64_t CStream::ReadInt64() { return int64_t(ReadLittle(8)); }

double CStream::ReadDouble()
{
    uint64_t raw = ReadLittle(8);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

char* CStream::ReadString()
{
    // The count: what remains of its 4 bytes, the position advancing by what
    // was read.
    int64_t available = Remaining();
    int32_t countBytes = int32_t(std::min<int64_t>(4, available));
    uint32_t raw = 0;
    for (int32_t i = 0; i < countBytes; ++i) raw |= uint32_t(bytes[position + i]) << (8 * i);
    position += countBytes;
    int32_t count = int32_t(raw);
    if (count <= 0) return nullptr;
    int64_t copy = std::min<int64_t>(count, Remaining());
    auto* text = static_cast<char*>(MemoryManager_Allocate(uint64_t(copy) + 1, __FILE__, __LINE__, true));
    if (text == nullptr) return nullptr;
    if (copy > 0) std::memcpy(text, bytes + position, size_t(copy));
    position += copy;
    return text;
}

int64_t CStream::ReadBytes(void* out, int64_t n)
{
    int64_t take = std::min(n, Remaining());
    if (take <= 0) return 0;
    std::memcpy(out, bytes + position, size_t(take));
    position += take;
    return take;
}

int64_t CStream::Seek(int64_t offset, int32_t base)
{
    switch (base) {
    case 0: position = offset; break;
    case 1: position += offset; break;
    case 2: position = capacity + offset; break;
    default: break;
    }
    return position;
}

char* CStream::ToHex() const
{
    if (position <= 0) return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    int64_t length = std::min(position, capacity);
    auto* text = static_cast<char*>(MemoryManager_Allocate(uint64_t(length) * 2 + 1, __FILE__, __LINE__, true));
    if (text == nullptr) return nullptr;
    for (int64_t i = 0; i < length; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[2 * length] = '\0';
    return text;
}

namespace {

int32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void CStream::FromHex(const char* text)
{
    if (text == nullptr || text[0] == '\0') return;
    int64_t pairs = 0;
    while (HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0) ++pairs;
    if (external) {
        bytes = nullptr;
        capacity = 0;
        external = false;
    }
    if (pairs == 0) {
        Free();
    } else {
        auto* block = static_cast<uint8_t*>(MemoryManager_Resize(bytes, uint64_t(pairs), __FILE__, __LINE__));
        if (block == nullptr) return;
        bytes = block;
        for (int64_t i = 0; i < pairs; ++i)
            bytes[i] = uint8_t(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    }
    capacity = pairs;
    position = 0;
}

// ---- zlib.

namespace {

constexpr uInt kInflateChunk = 16384;

voidpf InflateAlloc(voidpf, uInt items, uInt size)
{
    uint64_t total = uint64_t(items) * uint64_t(size);
    return MemoryManager_Allocate(total, __FILE__, __LINE__, true);
}

void InflateFree(voidpf, voidpf block) { MemoryManager_Free(block); }

}  // namespace

int32_t CStream_Inflate(CStream* input, CStream* output)
{
    z_stream zs{};
    zs.zalloc = InflateAlloc;
    zs.zfree = InflateFree;
    int code = inflateInit(&zs);
    if (code != Z_OK) return code;
    auto* window = static_cast<uint8_t*>(MemoryManager_Allocate(kInflateChunk, __FILE__, __LINE__, false));
    int32_t result = -3;
    do {
        int64_t available = std::min<int64_t>(kInflateChunk, input->Remaining());
        if (available <= 0) break;  // the input ended before the stream did
        zs.next_in = input->bytes + input->position;
        zs.avail_in = uInt(available);
        input->position += available;
        do {
            zs.next_out = window;
            zs.avail_out = kInflateChunk;
            code = inflate(&zs, Z_NO_FLUSH);
            if (code == Z_NEED_DICT) {
                code = Z_DATA_ERROR;
                result = -3;
                goto done;
            }
            if (code == Z_DATA_ERROR || code == Z_MEM_ERROR || code == Z_STREAM_ERROR) {
                result = code;
                goto done;
            }
            int64_t produced = int64_t(kInflateChunk - zs.avail_out);
            if (produced > 0 && output->WriteBytes(window, produced) != produced) {
                result = -1;
                goto done;
            }
        } while (zs.avail_out == 0);
    } while (code != Z_STREAM_END);
    if (code == Z_STREAM_END) result = 0;
done:
    inflateEnd(&zs);
    MemoryManager_Free(window);
    return result;
}

CStream* ZDecompressStream(CStream* source)
{
    int32_t length = source->ReadInt32();
    CStream* input = nullptr;
    if (length != 0) {
        // The stored length is outside input: it must lie inside the source.
        if (length < 0 || int64_t(length) > source->Remaining()) return nullptr;
        input = new CStream(source->bytes + source->position, length);
        source->position += length;
    } else {
        input = new CStream(source->capacity);
        if (source->capacity > 0) std::memcpy(input->bytes, source->bytes, size_t(source->capacity));
        source->position = source->capacity;
    }
    DebugConsole_Printf("ZDecompressStream %d\n", length);
    auto* output = new CStream(0);
    if (CStream_Inflate(input, output) != 0) {
        delete output;
        delete input;
        return nullptr;
    }
    DebugConsole_Printf("Done ZDecompressStream\n");
    delete input;
    output->position = 0;
    return output;
}
