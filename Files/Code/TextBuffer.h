#pragma once
// A growable byte buffer for building texts (error messages, repetition, JSON,
// network code). Its data stays NUL-terminated once anything was appended.
#include <cstddef>
#include <cstdint>

struct RValue;

struct TextBuffer {
    char* data;
    int32_t capacity;
    int32_t length;
};

// Makes room for `need` more bytes and the NUL after them, growing by half.
// False, with the buffer unchanged, when the memory cannot be had (a text
// beyond the 32-bit length is reported as a failed allocation).
bool TextBuffer_Reserve(TextBuffer* buffer, int64_t need);
// Appends `length` bytes of text; nothing when the room cannot be had.
void TextBuffer_Append(TextBuffer* buffer, const char* text, size_t length);
void TextBuffer_Append(TextBuffer* buffer, const char* text);
// Appends the value's text as RValue_AppendText prints it.
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value);
// Frees the data; capacity and length become 0.
void TextBuffer_Free(TextBuffer* buffer);
