#include "Files/Code/String.h"

#include <cstring>

#include "Files/Code/CodeAllocation.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/TextBuffer.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

const char g_EmptyText[1] = {'\0'};

namespace {

// A text longer than the 31-bit length field cannot be a string.
bool FitsLength(uint64_t length)
{
    if (length < STRINGREF_LITERAL) return true;
    RuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n", (unsigned long long)(length + 1));
    return false;
}

// The record of a string value, null for any other kind.
const StringRef* RecordOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_STRING ? value->str : nullptr;
}

// A new owned record over `text` (already a private copy, or null); kind 1.
void InstallOwned(RValue* value, char* text)
{
    int32_t length = text != nullptr ? int32_t(std::strlen(text)) : 0;
    value->str = new StringRef(text, 1, length);
    value->kind = VALUE_STRING;
}

}  // namespace

StringRef::~StringRef()
{
    if (m_refCount <= 0) return;
    MemoryManager_Lock();
    m_refCount = int32_t(uint32_t(m_refCount) - 1u);
    if (m_refCount == 0) {
        if (!IsLiteral()) MemoryManager_FreeBlock(m_text);
        m_text = nullptr;
        m_length = 0;
    }
    MemoryManager_Unlock();
}

void StringRef_Release(StringRef* record)
{
    if (record == nullptr) return;
    MemoryManager_Lock();
    int32_t count = record->m_refCount;
    record->m_refCount = int32_t(uint32_t(count) - 1u);
    if (count == 1) {
        if (!record->IsLiteral()) MemoryManager_FreeBlock(record->m_text);
        record->m_text = nullptr;
        record->m_length = 0;
        delete record;
    }
    MemoryManager_Unlock();
}

void StringRef_Concat(RValue* target, const RValue* source)
{
    const StringRef* first = RecordOf(target);
    const StringRef* second = RecordOf(source);
    const char* text1 = first != nullptr ? first->m_text : nullptr;
    const char* text2 = second != nullptr ? second->m_text : nullptr;
    uint64_t length1 = text1 != nullptr ? uint64_t(first->Length()) : 0;
    uint64_t length2 = text2 != nullptr ? uint64_t(second->Length()) : 0;
    if (!FitsLength(length1 + length2)) return;

    auto* text = static_cast<char*>(Code_Allocate(length1 + length2 + 1));
    if (text == nullptr) return;
    if (text1 != nullptr) std::memcpy(text, text1, length1);
    if (text2 != nullptr) std::memcpy(text + length1, text2, length2);
    text[length1 + length2] = '\0';

    // The old content goes after the new text is built, which makes a value
    // concatenated with itself safe.
    RValue old;
    std::memcpy(&old, target, sizeof old);
    target->str = new StringRef(text, 1, int32_t(length1 + length2));
    target->kind = VALUE_STRING;
    RValue_ReleaseIfRef(&old);
}

void RValue_InitConstString(RValue* value, const char* literal)
{
    int32_t length = literal != nullptr ? int32_t(uint32_t(std::strlen(literal)) | STRINGREF_LITERAL) : 0;
    value->str = new StringRef(const_cast<char*>(literal), 1, length);
    value->kind = VALUE_STRING;
}

void RValue_InitString(RValue* value, const char* text)
{
    InstallOwned(value, String_Duplicate(text));
}

void RValue_AssignString(RValue* value, const char* text)
{
    // Copied before the old content goes: the text may belong to it.
    char* copy = String_Duplicate(text);
    RValue_ReleaseIfRef(value);
    value->bits = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
    InstallOwned(value, copy);
}

void RValue_SetDirectoryString(RValue* value, const char* path)
{
    size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\')) {
        RValue_AssignString(value, path);
        return;
    }
    TextBuffer buffer{};
    TextBuffer_Append(&buffer, path != nullptr ? path : "", length);
    TextBuffer_Append(&buffer, "\\", 1);
    RValue_AssignString(value, buffer.data);
    TextBuffer_Free(&buffer);
}

void RValue_RepeatString(RValue* number, const RValue* string)
{
    const StringRef* record = RecordOf(string);
    const char* text = record != nullptr ? record->m_text : nullptr;
    size_t length = text != nullptr ? size_t(record->Length()) : 0;
    int32_t count = RValue_ToInt32(number);

    struct OwnedBuffer {
        ~OwnedBuffer() { TextBuffer_Free(&buffer); }
        TextBuffer buffer{};
    } result;
    if (length > 0 && count > 0) {
        // One reservation for the whole text: a result beyond the length field
        // is refused once rather than on every piece.
        if (TextBuffer_Reserve(&result.buffer, int64_t(length) * count)) {
            for (int32_t i = 0; i < count; ++i) TextBuffer_Append(&result.buffer, text, length);
        }
    }
    RValue_ReleaseIfRef(number);
    number->bits = 0;
    number->flags = 0;
    number->kind = VALUE_UNDEFINED;
    RValue_AssignString(number, result.buffer.data != nullptr ? result.buffer.data : g_EmptyText);
}

const char* RValue_StringText(const RValue* value)
{
    const StringRef* record = RecordOf(value);
    return record != nullptr ? record->m_text : nullptr;
}

const char* RValue_StringTextOrEmpty(const RValue* value)
{
    const char* text = RValue_StringText(value);
    return text != nullptr ? text : g_EmptyText;
}

char* String_Duplicate(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Code_Allocate(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

size_t String_BoundedLength(const char* text, size_t n)
{
    if (text == nullptr) return 0;
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\0') return i;
    return n;
}
