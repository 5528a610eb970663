#pragma once
// The console that assembles error reports in memory.
#include <cstdarg>
#include <cstdint>

#include "Files/Debug/IConsole.h"

class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool Query() override { return true; }
    // Formats into a 16 KB scratch buffer (longer texts are cut) and appends.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    const char* Text() const { return m_text; }
    int32_t Length() const { return m_length; }
    int32_t Capacity() const { return m_capacity; }

private:
    int32_t m_capacity;
    int32_t m_length = 0;
    char* m_text;
};
