#include "Files/Support/BufferedFile.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/String.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

IBuffer* AdoptBlock(char* block, int32_t size)
{
    auto* buffer = new IBuffer();
    buffer->block = block;
    buffer->data = reinterpret_cast<uint8_t*>(block);
    buffer->size = size;
    buffer->blockSize = uint32_t(size) + 1;
    buffer->usedSize = size;
    buffer->position = 0;
    buffer->ownsData = true;
    return buffer;
}

BufferedFile* NewFile(IBuffer* buffer)
{
    auto* file = new BufferedFile();
    file->buffer = buffer;
    file->textMode = false;
    file->path = nullptr;
    file->writable = 0;
    return file;
}

// Room for `end` bytes. The capacity grows by doubling so that writing a file
// a byte at a time costs linear time.
bool Reserve(IBuffer* buffer, int64_t end)
{
    if (end <= buffer->size) return true;
    if (end > INT32_MAX) return false;
    int64_t capacity = buffer->size < 64 ? 64 : int64_t(buffer->size) * 2;
    if (capacity < end) capacity = end;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    buffer->Resize(int32_t(capacity));
    return buffer->size >= end;
}

locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool IsCSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Bytes that may take part in a number as strtod reads one (decimal and
// hexadecimal digits, signs, points, exponents, "inf", "nan(...)").
bool MayBeInNumber(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-' || c == '(' || c == ')' || c == '_';
}

}  // namespace

BufferedFile* BufferedFile_Open(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr) return nullptr;
    bool read = std::strchr(mode, 'r') != nullptr;
    bool write = std::strchr(mode, 'w') != nullptr;
    bool append = std::strchr(mode, 'a') != nullptr;
    bool plus = std::strchr(mode, '+') != nullptr;
    bool text = std::strchr(mode, 't') != nullptr;

    BufferedFile* file = nullptr;
    if (read || append) {
        int32_t size = 0;
        char* data = LoadBundleFile(path, &size);
        if (data == nullptr) data = LoadSaveFile(path, &size);
        if (data != nullptr) {
            file = NewFile(AdoptBlock(data, size));
            const auto* bytes = reinterpret_cast<const uint8_t*>(data);
            if (text && size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) file->buffer->position = 3;
        }
    }
    if (write || append || plus) {
        if (file != nullptr) {
            if (append) file->buffer->position = file->buffer->usedSize;
        } else {
            file = NewFile(new IBuffer());
        }
        file->path = String_Duplicate(path);
        file->writable = 1;
    }
    if (file != nullptr) file->textMode = text;
    return file;
}

BufferedFile* BufferedFile_FromBytes(const void* bytes, int32_t size)
{
    if (size < 0) size = 0;
    auto* block = static_cast<char*>(MemoryManager_Allocate(uint64_t(size) + 1, "BufferedFile", __LINE__, false));
    if (block == nullptr) return nullptr;
    if (size > 0) std::memcpy(block, bytes, size_t(size));
    block[size] = '\0';
    return NewFile(AdoptBlock(block, size));
}

bool BufferedFile_Close(BufferedFile* file)
{
    if (file == nullptr) return false;
    bool written = false;
    if (file->writable != 0 && file->path != nullptr)
        written = WriteSaveFile(file->path, file->buffer->data, file->buffer->usedSize);
    BufferedFile_Discard(file);
    return written;
}

void BufferedFile_Discard(BufferedFile* file)
{
    if (file == nullptr) return;
    delete file->buffer;
    MemoryManager_Free(file->path);
    delete file;
}

int32_t BufferedFile_Read(BufferedFile* file, void* destination, int32_t size, int32_t count)
{
    IBuffer* buffer = file->buffer;
    int64_t total = int64_t(size) * count;
    if (total <= 0) return 0;
    if (buffer->position < 0) buffer->position = 0;
    if (buffer->position >= buffer->usedSize) return 0;
    int64_t available = buffer->usedSize - buffer->position;
    int32_t n = int32_t(total < available ? total : available);
    std::memcpy(destination, buffer->data + buffer->position, size_t(n));
    buffer->position += n;
    return n;
}

int32_t BufferedFile_Write(BufferedFile* file, const void* source, int32_t size, int32_t count)
{
    IBuffer* buffer = file->buffer;
    int64_t total = int64_t(size) * count;
    if (total <= 0) return 0;
    if (buffer->position < 0) buffer->position = 0;
    int64_t end = int64_t(buffer->position) + total;
    if (!Reserve(buffer, end)) return 0;
    std::memcpy(buffer->data + buffer->position, source, size_t(total));
    buffer->position = int32_t(end);
    if (end > buffer->usedSize) buffer->usedSize = int32_t(end);
    return int32_t(total);
}

int32_t BufferedFile_Seek(BufferedFile* file, int32_t offset, int32_t origin)
{
    IBuffer* buffer = file->buffer;
    switch (origin) {
    case 0:
        buffer->position = offset < 0 ? 0 : offset;
        break;
    case 1: {
        int64_t moved = int64_t(buffer->position) + offset;
        buffer->position = moved < 0 ? 0 : moved > INT32_MAX ? INT32_MAX : int32_t(moved);
        break;
    }
    case 2: {
        int32_t back = offset < 0 ? 0 : offset;
        if (back > buffer->usedSize) back = buffer->usedSize;
        buffer->position = buffer->usedSize - back;
        break;
    }
    default:
        break;
    }
    return buffer->position;
}

int32_t BufferedFile_Tell(const BufferedFile* file) { return file->buffer->position; }

int32_t BufferedFile_Size(const BufferedFile* file) { return file->buffer->usedSize; }

bool BufferedFile_AtEnd(const BufferedFile* file) { return file->buffer->position >= file->buffer->usedSize; }

uint8_t BufferedFile_ReadChar(BufferedFile* file)
{
    IBuffer* buffer = file->buffer;
    if (buffer->position >= 0 && buffer->position < buffer->usedSize) return buffer->data[buffer->position++];
    if (buffer->position < INT32_MAX) ++buffer->position;
    return 0xFF;
}

bool BufferedFile_AtLineEnd(const BufferedFile* file)
{
    const IBuffer* buffer = file->buffer;
    if (buffer->position < 0 || buffer->position >= buffer->usedSize) return buffer->position >= buffer->usedSize;
    uint8_t next = buffer->data[buffer->position];
    return next == '\r' || next == '\n';
}

double BufferedFile_ReadReal(BufferedFile* file)
{
    IBuffer* buffer = file->buffer;
    if (buffer->position < 0) buffer->position = 0;
    while (buffer->position < buffer->usedSize && IsCSpace(buffer->data[buffer->position])) ++buffer->position;
    int32_t start = buffer->position;
    int32_t end = start;
    while (end < buffer->usedSize && MayBeInNumber(buffer->data[end])) ++end;
    if (end == start) return 0.0;
    // A zero-terminated copy keeps the parser from looking past the data.
    std::string token(reinterpret_cast<const char*>(buffer->data + start), size_t(end - start));
    char* stop = nullptr;
    double value = strtod_l(token.c_str(), &stop, CLocale());
    size_t used = size_t(stop - token.c_str());
    if (used == 0) return 0.0;
    buffer->position = start + int32_t(used);
    return value;
}

int32_t BufferedFile_WriteText(BufferedFile* file, const char* text)
{
    if (text == nullptr) return 0;
    std::string out;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return BufferedFile_Write(file, out.data(), 1, int32_t(out.size()));
}
