#include "Files/Code/ErrStreamConsole.h"

#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {
constexpr int32_t kInitialCapacity = 102400;
constexpr size_t kScratchBytes = 16 * 1024;
}  // namespace

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity),
      m_text(static_cast<char*>(MemoryManager_Allocate(uint64_t(kInitialCapacity), __FILE__, __LINE__, true)))
{
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...)
{
    if (format == nullptr) return;
    static thread_local char scratch[kScratchBytes];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    if (n <= 0) return;
    int32_t added = n < int(sizeof scratch) ? n : int32_t(sizeof scratch - 1);
    if (m_length + added + 2 >= m_capacity) {
        int32_t grown = m_capacity + added + 1024;
        m_text = static_cast<char*>(MemoryManager_Resize(m_text, uint64_t(grown), __FILE__, __LINE__));
        m_capacity = grown;
    }
    std::memcpy(m_text + m_length, scratch, size_t(added));
    m_length += added;
    m_text[m_length] = '\0';
}
