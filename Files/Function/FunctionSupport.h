#pragma once
// Helpers shared by the built-in families of this folder.
#include <cstddef>
#include <cstdint>

#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"

// A value owned by a built-in body's scope.
using ScopedValue = LocalValue;

// The argument array of a built-in as the pointer list the direct entries take.
class ValuePointers {
public:
    ValuePointers(RValue* values, int32_t count);
    ~ValuePointers();
    ValuePointers(const ValuePointers&) = delete;
    ValuePointers& operator=(const ValuePointers&) = delete;
    RValue** data() { return m_pointers; }

private:
    static constexpr int32_t INLINE = 16;
    RValue* m_inline[INLINE];
    RValue** m_pointers;
};

// A text under construction that ends as a new string value. It is freed if it
// never gets there (a script error thrown half way leaks nothing).
class StringBuilder {
public:
    StringBuilder() = default;
    ~StringBuilder() { TextBuffer_Free(&m_buffer); }
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    // Room for `bytes` more; false (reported) when it cannot be had.
    bool Reserve(int64_t bytes) { return TextBuffer_Reserve(&m_buffer, bytes); }
    void Append(const char* bytes, size_t length)
    {
        if (length > 0) TextBuffer_Append(&m_buffer, bytes, length);
    }
    void Append(const char* begin, const char* end) { Append(begin, size_t(end - begin)); }
    void Append(const char* text);
    void AppendChar(uint32_t codePoint);
    // Drops the last `bytes` bytes.
    void Trim(size_t bytes);
    size_t Length() const { return size_t(m_buffer.length); }
    const char* Data() const { return m_buffer.data; }
    char* MutableData() { return m_buffer.data; }
    // The buffer itself, for routines that append to a text buffer.
    TextBuffer* Buffer() { return &m_buffer; }

    // result (old content released) = a new string holding the text; the
    // builder is empty afterwards.
    void MoveInto(RValue* result);

private:
    TextBuffer m_buffer{};
};

// result (old content released) = a new string of `length` bytes of text.
void SetResultText(RValue* result, const char* text, size_t length);
void SetResultText(RValue* result, const char* text);
