#pragma once
// Captures what the consoles print while the capture is alive, and keeps it
// off stdout so test logs stay readable.
#include <mutex>
#include <string>

#include "Files/Debug/DebugConsole.h"

class ConsoleCapture {
public:
    ConsoleCapture()
    {
        for (TConsole* console : {&g_RunnerConsole, &g_DebugConsole, &g_VerboseConsole}) {
            console->SetOutputCallback(&ConsoleCapture::Append, this);
            console->SetStdoutEnabled(false);
        }
    }
    ~ConsoleCapture()
    {
        for (TConsole* console : {&g_RunnerConsole, &g_DebugConsole, &g_VerboseConsole}) {
            console->SetOutputCallback(nullptr, nullptr);
            console->SetStdoutEnabled(true);
        }
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.clear();
    }

private:
    static void Append(void* user, const char* text)
    {
        auto* self = static_cast<ConsoleCapture*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_text += text;
    }
    mutable std::mutex m_mutex;
    std::string m_text;
};
