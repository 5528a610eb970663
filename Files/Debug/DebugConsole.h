#pragma once
// The runner's debug console: every diagnostic line of the runtime goes here.
//
// This is the least form the runtime needs until the consoles of the debugger
// area are built; they replace the body of DebugConsole.cpp, keeping this header.
#include <cstdarg>

class TConsole {
public:
    using Callback = void (*)(void* user, const char* text);

    // printf-style; formats into a 4096-byte buffer (longer texts are cut);
    // a null format writes nothing. The text goes to the installed callback
    // and, unless standard output is off, to stdout with CR LF turned into LF.
    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);

    void SetOutputCallback(Callback cb, void* user) { m_callback = cb; m_user = user; }
    void SetStdoutEnabled(bool on) { m_stdout = on; }

private:
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_stdout = true;
};

TConsole& DebugConsole();
TConsole& StartupLog();

// printf into a 1024-byte buffer (longer texts are cut), then to the debug console.
void DebugConsole_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
