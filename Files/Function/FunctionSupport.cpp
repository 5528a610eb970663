#include "Files/Function/FunctionSupport.h"

#include <cstring>

#include "Files/Code/CodeAllocation.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Support/Utf8.h"
#include "Platform/MemoryManager.h"

ValuePointers::ValuePointers(RValue* values, int32_t count) : m_pointers(m_inline)
{
    if (count > INLINE)
        m_pointers = static_cast<RValue**>(
            MemoryManager_Allocate(uint64_t(count) * sizeof(RValue*), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < count; ++i) m_pointers[i] = &values[i];
}

ValuePointers::~ValuePointers()
{
    if (m_pointers != m_inline) MemoryManager_Free(m_pointers);
}

void StringBuilder::Append(const char* text) { Append(text, std::strlen(text)); }

void StringBuilder::AppendChar(uint32_t codePoint)
{
    char bytes[4];
    Append(bytes, size_t(UTF8_EncodeChar(bytes, codePoint)));
}

void StringBuilder::Trim(size_t bytes)
{
    if (m_buffer.data == nullptr) return;
    if (bytes > size_t(m_buffer.length)) bytes = size_t(m_buffer.length);
    m_buffer.length -= int32_t(bytes);
    m_buffer.data[m_buffer.length] = '\0';
}

void StringBuilder::MoveInto(RValue* result)
{
    if (m_buffer.data == nullptr) {
        RValue_AssignString(result, g_EmptyText);
        return;
    }
    char* text = m_buffer.data;
    int32_t length = m_buffer.length;
    m_buffer = TextBuffer{};
    RValue_ReleaseIfRef(result);
    result->flags = 0;
    result->str = new StringRef(text, 1, length);
    result->kind = VALUE_STRING;
}

void SetResultText(RValue* result, const char* text, size_t length)
{
    // One block of exactly the text's size: the many short pieces of a split
    // each cost one allocation and one record.
    if (length >= STRINGREF_LITERAL) {
        StringBuilder refused;
        refused.Reserve(int64_t(length));  // reports the failed allocation
        return;
    }
    auto* copy = static_cast<char*>(Code_Allocate(length + 1));
    if (copy == nullptr) return;
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    RValue_ReleaseIfRef(result);
    result->flags = 0;
    result->str = new StringRef(copy, 1, int32_t(length));
    result->kind = VALUE_STRING;
}

void SetResultText(RValue* result, const char* text) { SetResultText(result, text, std::strlen(text)); }
