#include "Files/Code/TextBuffer.h"

#include <cstdint>
#include <cstring>

#include "Files/Code/CodeAllocation.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ValueText.h"

bool TextBuffer_Reserve(TextBuffer* buffer, int64_t need)
{
    int64_t capacity = buffer->capacity;
    int64_t length = buffer->length;
    if (capacity - length - 1 >= need) return true;
    // The length is a 32-bit count: a text that would not fit is refused like
    // any other allocation that cannot be served.
    if (need < 0 || length + need + 1 > INT32_MAX) {
        RuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                     (unsigned long long)(length + need + 1));
        return false;
    }
    int64_t grown = (capacity == 0 ? need : capacity) * 3 / 2;
    if (grown < length + need) grown = (length + need) * 3 / 2;
    // Growing by half can fall one short of the terminating NUL for the
    // smallest texts; never hand out less than the text and its NUL.
    if (grown < length + need + 1) grown = length + need + 1;
    if (grown > INT32_MAX) grown = INT32_MAX;
    auto* data = static_cast<char*>(Code_Allocate(uint64_t(grown)));
    if (data == nullptr) return false;
    if (buffer->data != nullptr) {
        std::memcpy(data, buffer->data, size_t(capacity));
        MemoryManager_FreeBlock(buffer->data);
    }
    buffer->data = data;
    buffer->capacity = int32_t(grown);
    // A buffer reserved but never appended to still reads as its text.
    buffer->data[buffer->length] = '\0';
    return true;
}

void TextBuffer_Append(TextBuffer* buffer, const char* text, size_t length)
{
    if (!TextBuffer_Reserve(buffer, int64_t(length))) return;
    std::memcpy(buffer->data + buffer->length, text, length);
    buffer->length += int32_t(length);
    buffer->data[buffer->length] = '\0';
}

void TextBuffer_Append(TextBuffer* buffer, const char* text)
{
    if (text != nullptr) TextBuffer_Append(buffer, text, std::strlen(text));
}

void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value)
{
    constexpr int32_t SCRATCH = 256;
    struct Scratch {
        Scratch() : start(static_cast<char*>(Code_Allocate(SCRATCH))) {}
        ~Scratch() { MemoryManager_FreeBlock(start); }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        char* start;
        int32_t capacity = SCRATCH;
    } scratch;
    if (scratch.start == nullptr) return;
    scratch.start[0] = '\0';
    char* position = scratch.start;
    RValue_AppendText(&position, &scratch.start, &scratch.capacity, value);
    TextBuffer_Append(buffer, scratch.start, size_t(position - scratch.start));
}

void TextBuffer_Free(TextBuffer* buffer)
{
    MemoryManager_FreeBlock(buffer->data);
    buffer->data = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
}
