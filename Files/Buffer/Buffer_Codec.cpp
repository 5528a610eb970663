// A buffer's bytes compressed, inflated, hashed, as base64, and to and from
// files.
#include <zlib.h>

#include <cstring>
#include <string>

#include "Files/Buffer/BufferInternal.h"
#include "Files/Buffer/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/FileAreas.h"
#include "Platform/Crc32.h"
#include "Platform/MemoryManager.h"

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    return MemoryManager_Allocate(uint64_t(items) * size, __FILE__, __LINE__, true);
}

void ZFree(voidpf, voidpf block) { MemoryManager_Free(block); }

uint8_t* CopyBlock(const uint8_t* bytes, int64_t length)
{
    auto* copy = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(length > 0 ? length : 1), __FILE__, __LINE__,
                                                              false));
    if (copy != nullptr && length > 0) std::memcpy(copy, bytes, size_t(length));
    return copy;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* outLength)
{
    const BufferRange range = Buffer_UsedRange(this, offset, count);
    if (range.count <= 0) return nullptr;
    uint8_t* source = CopyBlock(data + range.offset, range.count);
    uLongf capacity = uLongf(range.count / 100 + range.count + 12);
    auto* packed = static_cast<uint8_t*>(MemoryManager_Allocate(capacity, __FILE__, __LINE__, false));
    const int result = compress(packed, &capacity, source, uLong(range.count));
    MemoryManager_Free(source);
    if (result != Z_OK) {
        MemoryManager_Free(packed);
        return nullptr;
    }
    uint8_t* shrunk = CopyBlock(packed, int64_t(capacity));
    MemoryManager_Free(packed);
    if (outLength != nullptr) *outLength = int32_t(capacity);
    return shrunk;
}

uint8_t* IBuffer::Decompress(int32_t* outLength)
{
    if (usedSize <= 0) return nullptr;
    z_stream stream{};
    stream.zalloc = &ZAlloc;
    stream.zfree = &ZFree;
    const int started = inflateInit(&stream);
    if (started != Z_OK) {
        DebugConsole_Printf("inflateInit failed with error:%d\n", started);
        return nullptr;
    }
    const int64_t step = 2 * int64_t(usedSize) > 8192 ? 2 * int64_t(usedSize) : 8192;
    int64_t capacity = step > INT32_MAX ? INT32_MAX : step;
    auto* output = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(capacity), __FILE__, __LINE__, false));
    stream.next_in = data;
    stream.avail_in = uInt(usedSize);
    int64_t produced = 0;
    int result = Z_OK;
    while (true) {
        if (produced == capacity) {
            // Each time the output is full it grows by the first size, but
            // never past what a buffer can hold.
            if (capacity >= INT32_MAX) {
                DebugConsole_Printf("inflate failed with error:%d %s\n", Z_MEM_ERROR,
                                    "output exceeds the largest buffer");
                inflateEnd(&stream);
                MemoryManager_Free(output);
                return nullptr;
            }
            const int64_t grown = capacity + step > INT32_MAX ? INT32_MAX : capacity + step;
            auto* larger = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(grown), __FILE__, __LINE__, false));
            std::memcpy(larger, output, size_t(produced));
            MemoryManager_Free(output);
            output = larger;
            capacity = grown;
        }
        stream.next_out = output + produced;
        stream.avail_out = uInt(capacity - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = capacity - stream.avail_out;
        if (result == Z_STREAM_END) break;
        // Progress is Z_OK; a full output with Z_BUF_ERROR just needs room.
        if (result == Z_BUF_ERROR && produced == capacity) continue;
        if (result != Z_OK || (stream.avail_in == 0 && produced < capacity)) {
            // Z_OK with no input left and room to spare: the stream ended early.
            if (result == Z_OK) result = Z_BUF_ERROR;
            DebugConsole_Printf("inflate failed with error:%d %s\n", result, stream.msg != nullptr ? stream.msg : "");
            inflateEnd(&stream);
            MemoryManager_Free(output);
            return nullptr;
        }
    }
    inflateEnd(&stream);
    if (outLength != nullptr) *outLength = int32_t(produced);
    return output;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count)
{
    const BufferRange range = Buffer_UsedRange(this, offset, count);
    const int64_t room = range.count / 3 * 4 + 8;
    char* text = static_cast<char*>(MemoryManager_Allocate(uint64_t(room), __FILE__, __LINE__, false));
    text[0] = '\0';
    if (range.count > 0) base64_encode(data + range.offset, int32_t(range.count), text, int32_t(room));
    RValue_AssignString(out, text);
    MemoryManager_Free(text);
}

bool IBuffer::Base64Decode(const char* text, int32_t offset, int32_t count)
{
    if (text == nullptr) return false;
    const int32_t expected = Base64_DecodedSize(text);
    if (expected <= 0) return false;
    auto* bytes = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(expected), __FILE__, __LINE__, true));
    // Decoding stops at the first character outside the alphabet: only what
    // was decoded is copied.
    const int32_t decoded = base64_decode(text, expected, bytes, false);
    if (decoded <= 0) {
        MemoryManager_Free(bytes);
        return false;
    }
    Buffer_CopyMemory(this, bytes, decoded, 0, count, offset, kind == buffer_grow || size == 0, kind == buffer_wrap,
                      false);
    MemoryManager_Free(bytes);
    return true;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count)
{
    if (size <= 0) return;
    Md5Context context;
    Md5_Init(&context);
    Buffer_ForCapacityRange(this, offset, count,
                            [&](const uint8_t* bytes, int64_t length) { Md5_Update(&context, bytes, size_t(length)); });
    uint8_t digest[16];
    Md5_Final(&context, digest);
    RValue_AssignString(out, Digest_Hex(digest, 16).c_str());
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count)
{
    Sha1Context context;
    Sha1_Init(&context);
    Buffer_ForCapacityRange(this, offset, count,
                            [&](const uint8_t* bytes, int64_t length) { Sha1_Update(&context, bytes, size_t(length)); });
    uint8_t digest[20];
    if (Sha1_Final(&context, digest)) RValue_AssignString(out, Digest_Hex(digest, 20).c_str());
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    Buffer_ForCapacityRange(this, offset, count,
                            [&](const uint8_t* bytes, int64_t length) { crc = Crc32_Update(crc, bytes, size_t(length)); });
    RValue_ReleaseIfRef(out);
    out->flags = 0;
    RValue_InitReal(out, double(crc));
}

bool IBuffer::Save(const char* fileName, int32_t offset, int32_t count)
{
    const BufferRange range = Buffer_UsedRange(this, offset, count);
    uint8_t* bytes = CopyBlock(data + range.offset, range.count);
    const bool written = WriteSaveFile(fileName, bytes, int32_t(range.count));
    MemoryManager_Free(bytes);
    return written;
}

bool IBuffer::Load(const char* fileName, int32_t fileOffset, int32_t count, int32_t bufferOffset)
{
    if (fileName == nullptr || StartsWith(fileName, "http://") || StartsWith(fileName, "https://")) return false;
    int32_t fileSize = 0;
    char* bytes = nullptr;
    if (SaveFileExists(fileName))
        bytes = LoadSaveFile(fileName, &fileSize);
    else if (BundleFileExists(fileName))
        bytes = LoadBundleFile(fileName, &fileSize);
    if (bytes == nullptr) return false;
    bool ok = true;
    if (fileSize > 0) {
        int64_t from = fileOffset < 0 ? 0 : fileOffset;
        if (from > fileSize - 1) from = fileSize - 1;
        int64_t take = count < 0 ? fileSize : count;
        if (take > fileSize - from) take = fileSize - from;
        const int64_t at = bufferOffset < 0 ? 0 : bufferOffset;
        // A grow buffer that would pass what a buffer can hold takes nothing.
        if (kind == buffer_grow && at + take > INT32_MAX) ok = false;
        else if (take > 0)
            Buffer_CopyMemory(this, reinterpret_cast<const uint8_t*>(bytes), fileSize, int32_t(from), int32_t(take),
                              kind == buffer_wrap ? bufferOffset : int32_t(at), kind == buffer_grow,
                              kind == buffer_wrap, false);
    }
    MemoryManager_Free(bytes);
    return ok;
}
